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

// What workers hand to the main thread, oldest first: their reports, and their ends (an entry
// without a report). The entries go to the main thread in batches: one queued call for those
// that come while the main thread is busy, not a wake-up of its event loop for each; a crawl
// ends a worker per page, a run of small files a worker per file.
struct HandedReport {
    WorkerThread *Worker;
    std::function<void()> Report;
};
std::mutex gHandOverLock;
std::deque<HandedReport> gHandOvers;
bool gHandOverPosted = false;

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
    // Freed outside the lock: a report may hold the last reference to a file.
    std::vector<HandedReport> dropped;
    {
        std::lock_guard lock(gHandOverLock);
        const auto mine = std::stable_partition(gHandOvers.begin(), gHandOvers.end(),
                                                [this](const HandedReport &AEntry) { return AEntry.Worker != this; });
        dropped.assign(std::make_move_iterator(mine), std::make_move_iterator(gHandOvers.end()));
        gHandOvers.erase(mine, gHandOvers.end());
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
    HandOver(this, {});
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

void WorkerThread::PostToMain(std::function<void()> AReport)
{
    HandOver(this, std::move(AReport));
}

void WorkerThread::HandOver(WorkerThread *AWorker, std::function<void()> AReport)
{
    {
        std::lock_guard lock(gHandOverLock);
        gHandOvers.push_back({AWorker, std::move(AReport)});
        if (gHandOverPosted)
            return;
        gHandOverPosted = true;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), HandedOver([] { DeliverHandOvers(); }), Qt::QueuedConnection);
}

void WorkerThread::DeliverHandOvers()
{
    // Those queued from now on post a call of their own; this one takes the entries queued so
    // far, so the event loop gets its turn between batches.
    std::size_t left = 0;
    {
        std::lock_guard lock(gHandOverLock);
        gHandOverPosted = false;
        left = gHandOvers.size();
    }
    // One entry at a time off the shared queue: a handler may free a worker (which takes its
    // entries off) or run the event loop, which then goes on with the queue in order, so a
    // worker's end never overtakes its reports.
    for (; left > 0; --left) {
        HandedReport next;
        {
            std::lock_guard lock(gHandOverLock);
            if (gHandOvers.empty())
                return;
            next = std::move(gHandOvers.front());
            gHandOvers.pop_front();
        }
        if (next.Report)
            next.Report();
        else
            next.Worker->DoTerminate();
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
