#pragma once

#include <QThread>

#include <atomic>
#include <functional>

// A worker thread in the manner of the Windows design: created suspended and started by its
// owner, asked to stop with Terminate, reporting to the main thread through Synchronize, with
// an end notification delivered on the main thread, and optionally freeing itself when done.
// The object itself lives on the main thread; only Execute runs on the worker.
class WorkerThread : public QThread
{
    Q_OBJECT

public:
    WorkerThread();
    ~WorkerThread() override;

    // Starts Execute on a new thread.
    void Start();
    // Asks Execute to stop; it checks Terminated at its own pace.
    void Terminate();
    bool Terminated() const;
    // The flag behind Terminated, for clients that abort a blocking transfer on it.
    const std::atomic<bool> *TerminatedFlag() const;

    // When set, the thread deletes itself (deleteLater) after its end notification.
    bool FreeOnTerminate() const;
    void SetFreeOnTerminate(bool AValue);

    // Runs on the main thread once Execute has returned.
    std::function<void(WorkerThread *)> OnTerminate;

    // Worker threads constructed and not yet destroyed, in the whole process; a program waits
    // for it to reach 0 before it ends, so no worker runs into torn-down globals.
    static int LiveCount();

    // Runs AMethod on the main thread and waits for it; inline when already there.
    // The main thread must never block waiting for a worker, or this deadlocks.
    static void Synchronize(const std::function<void()> &AMethod);

protected:
    // The thread's work. An escaping exception is caught and ends the run quietly;
    // subclasses catch and report their own errors.
    virtual void Execute() = 0;

private:
    void run() final;
    void DoTerminate();

    std::atomic<bool> FTerminated{false};
    bool FFreeOnTerminate = false;
};
