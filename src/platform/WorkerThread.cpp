#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include "platform/ThreadHandOver.h"

namespace {

std::atomic<int> gLiveCount{0};

// Workers block in network calls and in Synchronize, so the pool must never make one wait
// for another: it grows as far as needed and keeps idle threads for a while for reuse.
QThreadPool *WorkerPool()
{
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool;
        threads->setMaxThreadCount(4096);
        threads->setExpiryTimeout(30000);
        return threads;
    }();
    return pool;
}

}

// Runs a started worker on a thread of the pool. Built by the starting thread, which marks the
// hand-over once the runner is complete; the pool thread marks the taking at the runner's
// address before it reads anything of it.
class WorkerThread::Runner : public QRunnable
{
public:
    explicit Runner(WorkerThread *AWorker)
        : FWorker(AWorker)
    {
    }

    void run() override
    {
        HandOverAcquire(this);
        FWorker->Run();
    }

private:
    WorkerThread *FWorker;
};

WorkerThread::WorkerThread()
{
    ++gLiveCount;
}

WorkerThread::~WorkerThread()
{
    // Destroyed after its run ended (self-freeing workers) or by an owner that stopped it;
    // waiting here keeps a running worker from touching freed memory.
    Terminate();
    WaitFor();
    --gLiveCount;
}

int WorkerThread::LiveCount()
{
    return gLiveCount.load();
}

void WorkerThread::WaitForAll()
{
    while (LiveCount() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WorkerThread::Start()
{
    {
        std::lock_guard lock(FRunLock);
        if (FStarted)
            return;
        FStarted = true;
        FRunning = true;
    }
    auto *runner = new Runner(this);
    HandOverRelease(runner);
    WorkerPool()->start(runner);
}

void WorkerThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // Workers report their own failures; nothing may escape the thread.
    }
    // Posted before the run is marked ended: once it is, the owner may delete the object,
    // which also drops this pending call.
    QMetaObject::invokeMethod(this, HandedOver([this] { DoTerminate(); }), Qt::QueuedConnection);
    std::lock_guard lock(FRunLock);
    FRunning = false;
    FRunEnded.notify_all();
}

void WorkerThread::WaitFor()
{
    std::unique_lock lock(FRunLock);
    FRunEnded.wait(lock, [this] { return !FRunning; });
}

void WorkerThread::Terminate()
{
    FTerminated.store(true);
}

bool WorkerThread::Terminated() const
{
    return FTerminated.load();
}

const std::atomic<bool> *WorkerThread::TerminatedFlag() const
{
    return &FTerminated;
}

bool WorkerThread::FreeOnTerminate() const
{
    return FFreeOnTerminate;
}

void WorkerThread::SetFreeOnTerminate(bool AValue)
{
    FFreeOnTerminate = AValue;
}

void WorkerThread::Synchronize(const std::function<void()> &AMethod)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        AMethod();
        return;
    }
    QMetaObject::invokeMethod(app, HandedOver([&AMethod] { AMethod(); }), Qt::BlockingQueuedConnection);
}

void WorkerThread::DoTerminate()
{
    if (OnTerminate)
        OnTerminate(this);
    // Not deleteLater: a deferred delete posted here waits for the event loop level it was
    // posted from, so a WaitForAll called deeper (from a close handler) would never see it run.
    // A queued call runs at any level; the guard covers an owner that deletes the worker first.
    if (FFreeOnTerminate)
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self = QPointer<WorkerThread>(this)] { delete self.data(); },
            Qt::QueuedConnection);
}
