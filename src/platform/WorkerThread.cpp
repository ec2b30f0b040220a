#include "platform/WorkerThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/ThreadHandOver.h"
#include "platform/WorkerLane.h"
#include "platform/WorkerPool.h"

namespace {

std::atomic<int> gLiveCount{0};

// Workers whose run ended and whose end notification has not been delivered yet, oldest first.
// The notifications go to the main thread in batches: one queued call for the ends that come
// while the main thread is busy, not a wake-up of its event loop for each; a crawl ends a
// worker per page.
std::mutex gEndedLock;
std::deque<WorkerThread *> gEnded;
bool gEndsPosted = false;

}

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
    {
        std::lock_guard lock(gEndedLock);
        const auto ended = std::find(gEnded.begin(), gEnded.end(), this);
        if (ended != gEnded.end())
            gEnded.erase(ended);
    }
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
    if (FLane)
        FLane->Start([this] { Run(); });
    else
        WorkerPool::Instance().Start([this] { Run(); });
}

void WorkerThread::SetLane(std::shared_ptr<WorkerLane> ALane)
{
    FLane = std::move(ALane);
}

void WorkerThread::Run()
{
    try {
        Execute();
    } catch (...) {
        // Workers report their own failures; nothing may escape the thread.
    }
    // Queued before the run is marked ended: once it is, the owner may delete the object,
    // which also takes it off the queue.
    QueueEnd(this);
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

void WorkerThread::QueueEnd(WorkerThread *AWorker)
{
    {
        std::lock_guard lock(gEndedLock);
        gEnded.push_back(AWorker);
        if (gEndsPosted)
            return;
        gEndsPosted = true;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver([] { DeliverEnds(); }), Qt::QueuedConnection);
}

void WorkerThread::DeliverEnds()
{
    // Guarded once taken off the queue: a handler may free another worker of the batch. A
    // handler may also run the event loop, which then delivers the ends queued meanwhile.
    std::vector<QPointer<WorkerThread>> batch;
    {
        std::lock_guard lock(gEndedLock);
        batch.assign(gEnded.begin(), gEnded.end());
        gEnded.clear();
        gEndsPosted = false;
    }
    for (const QPointer<WorkerThread> &worker : batch) {
        if (worker)
            worker->DoTerminate();
    }
}

void WorkerThread::DoTerminate()
{
    if (OnTerminate)
        OnTerminate(this);
    // Not deleteLater: a deferred delete posted here waits for the event loop level it was
    // posted from, so a WaitForAll called deeper (from a close handler) would never see it run.
    // A queued call runs at any level; the guard covers an owner that deletes the worker first.
    if (FFreeOnTerminate)
        FreeLater(this);
}

void WorkerThread::FreeLater(WorkerThread *AWorker)
{
    // The workers that end in one pass of the event loop are freed by one queued call: a crawl
    // ends a worker per page, and a wake-up of the loop for each was a measurable share.
    static std::vector<QPointer<WorkerThread>> ended;
    ended.emplace_back(AWorker);
    if (ended.size() > 1)
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            std::vector<QPointer<WorkerThread>> batch;
            batch.swap(ended);
            for (const QPointer<WorkerThread> &worker : batch)
                delete worker.data();
        },
        Qt::QueuedConnection);
}
