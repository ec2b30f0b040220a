#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The threads workers run on. Workers block in network calls, so a job never waits for another:
// the pool grows up to a bound far above any run's needs and keeps an idle thread for a while for
// reuse. Past the bound, or when the system gives no more threads, a job waits for a thread that
// ends its job.
// Each thread waits on its own condition and a start wakes the one it picks, so a start costs
// one wake-up and an ending thread contends with nobody; a crawl starts a job per page.
class WorkerPool
{
public:
    // The process's pool; it is never destroyed, as its threads may outlive main.
    static WorkerPool &Instance();

    WorkerPool(std::chrono::milliseconds AIdleExpiry, int AMaxThreads);
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;

    // Runs AJob on an idle thread, or on a new one when none is idle.
    void Start(std::function<void()> AJob);
    // Threads of the pool, busy or idle.
    int ThreadCount() const;

private:
    struct Slot;

    void Serve(const std::shared_ptr<Slot> &ASlot);
    // The thread's next job; none when it has been idle too long and leaves the pool.
    std::function<void()> WaitForJob(const std::shared_ptr<Slot> &ASlot);

    const std::chrono::milliseconds FIdleExpiry;
    const int FMaxThreads;
    mutable std::mutex FLock;
    std::vector<std::shared_ptr<Slot>> FIdle;
    std::deque<std::function<void()>> FWaiting;
    int FThreadCount = 0;
};
