#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class WorkerLane;

// A worker in the manner of the Windows design: created suspended and started by its owner,
// asked to stop with Terminate, reporting to the main thread through Synchronize, with an end
// notification delivered on the main thread, and optionally freeing itself when done.
// The object itself lives on the main thread; only Execute runs on a worker. Workers run on a
// shared pool of threads, so a crawl of thousands of pages does not create thousands of them.
class WorkerThread : public QObject
{
    Q_OBJECT

public:
    WorkerThread();
    ~WorkerThread() override;

    // Runs Execute on a thread of the pool, or of the lane when it has one.
    void Start();
    // The lane the worker runs in; set before the start. Started, it may wait there for
    // another worker of the lane to end: it counts as running, and WaitFor waits for that too.
    void SetLane(std::shared_ptr<WorkerLane> ALane);
    // Asks Execute to stop; it checks Terminated at its own pace.
    void Terminate();
    bool Terminated() const;
    // The flag behind Terminated, for clients that abort a blocking transfer on it.
    const std::atomic<bool> *TerminatedFlag() const;
    // Blocks until a started Execute has returned. Never called on the main thread while the
    // worker may be waiting in Synchronize.
    void WaitFor();

    // When set, the worker deletes itself (by a queued call) after its end notification.
    bool FreeOnTerminate() const;
    void SetFreeOnTerminate(bool AValue);

    // Runs on the main thread once Execute has returned.
    std::function<void(WorkerThread *)> OnTerminate;

    // Workers constructed and not yet destroyed, in the whole process; a program waits
    // for it to reach 0 before it ends, so no worker runs into torn-down globals.
    static int LiveCount();
    // Lets the main thread's event loop run until LiveCount is 0 and the ended workers are
    // deleted: the end of a program's run, stopped or done.
    static void WaitForAll();

    // Runs AMethod on the main thread and waits for it; inline when already there.
    // The main thread must never block waiting for a worker, or this deadlocks.
    static void Synchronize(const std::function<void()> &AMethod);

protected:
    // Runs AReport on the main thread, not waited for: after the reports this worker posted
    // before and before its end notification. Every worker's reports and ends reach the main
    // thread through one queue, drained by one queued call for all that came meanwhile. A
    // report still waiting when the worker is destroyed is dropped.
    void PostToMain(std::function<void()> AReport);

    // Runs AMethod on the main thread with the object ATarget points to, unless the worker was
    // told to stop or lost its target. The pointer is read on the main thread, where a target
    // that is being freed cuts its workers off (clears their pointer) first.
    template <class TTarget, class TMethod>
    void SynchronizeWith(TTarget *const &ATarget, const TMethod &AMethod);

    // The worker's job. An escaping exception is caught and ends the run quietly;
    // subclasses catch and report their own errors.
    virtual void Execute() = 0;

private:
    void Run();
    void DoTerminate();
    // Queues AReport of AWorker, or its end when AReport is empty.
    static void HandOver(WorkerThread *AWorker, std::function<void()> AReport);
    static void DeliverHandOvers();
    static void FreeLater(WorkerThread *AWorker);

    std::shared_ptr<WorkerLane> FLane;
    std::atomic<bool> FTerminated{false};
    bool FFreeOnTerminate = false;
    std::mutex FRunLock;
    std::condition_variable FRunEnded;
    bool FStarted = false;
    bool FRunning = false;
};

template <class TTarget, class TMethod>
void WorkerThread::SynchronizeWith(TTarget *const &ATarget, const TMethod &AMethod)
{
    Synchronize([&] {
        if (!Terminated() && ATarget)
            AMethod(ATarget);
    });
}
