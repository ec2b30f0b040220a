#include "platform/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <system_error>
#include <thread>
#include <utility>

// One thread. Its lock is held only to hand a job over: an idle thread offers itself before it
// takes the lock, so a start rarely finds it held.
struct WorkerPool::Slot
{
    std::mutex Lock;
    std::condition_variable Wake;
    std::function<void()> Job;
};

WorkerPool &WorkerPool::Instance()
{
    static auto *pool = new WorkerPool(std::chrono::seconds(30), 4096);
    return *pool;
}

WorkerPool::WorkerPool(std::chrono::milliseconds AIdleExpiry, int AMaxThreads)
    : FIdleExpiry(AIdleExpiry)
    , FMaxThreads(AMaxThreads)
{
}

void WorkerPool::Start(std::function<void()> AJob)
{
    std::shared_ptr<Slot> slot;
    {
        std::lock_guard lock(FLock);
        if (!FIdle.empty()) {
            slot = std::move(FIdle.back());
            FIdle.pop_back();
        } else if (FThreadCount >= FMaxThreads) {
            FWaiting.push_back(std::move(AJob));
            return;
        } else {
            ++FThreadCount;
        }
    }
    if (slot) {
        {
            std::lock_guard lock(slot->Lock);
            slot->Job = std::move(AJob);
        }
        slot->Wake.notify_one();
        return;
    }
    slot = std::make_shared<Slot>();
    slot->Job = std::move(AJob);
    try {
        std::thread([this, slot] { Serve(slot); }).detach();
    } catch (const std::system_error &) {
        // A process limit: the job waits as it would past the bound, not an end of the program.
        std::lock_guard lock(FLock);
        --FThreadCount;
        FWaiting.push_back(std::move(slot->Job));
    }
}

int WorkerPool::ThreadCount() const
{
    std::lock_guard lock(FLock);
    return FThreadCount;
}

void WorkerPool::Serve(const std::shared_ptr<Slot> &ASlot)
{
    // The first job was given before the thread began.
    std::function<void()> job = std::move(ASlot->Job);
    while (job) {
        job();
        // What the job holds goes before the thread is offered again.
        job = nullptr;
        job = WaitForJob(ASlot);
    }
}

std::function<void()> WorkerPool::WaitForJob(const std::shared_ptr<Slot> &ASlot)
{
    {
        std::lock_guard lock(FLock);
        if (!FWaiting.empty()) {
            std::function<void()> job = std::move(FWaiting.front());
            FWaiting.pop_front();
            return job;
        }
        FIdle.push_back(ASlot);
    }
    const auto hasJob = [&ASlot] { return bool(ASlot->Job); };
    std::unique_lock lock(ASlot->Lock);
    if (!ASlot->Wake.wait_for(lock, FIdleExpiry, hasJob)) {
        std::lock_guard idleLock(FLock);
        const auto idle = std::find(FIdle.begin(), FIdle.end(), ASlot);
        if (idle != FIdle.end()) {
            FIdle.erase(idle);
            --FThreadCount;
            return {};
        }
        // A start took this thread just as it expired: its job follows.
    }
    ASlot->Wake.wait(lock, hasJob);
    return std::exchange(ASlot->Job, nullptr);
}
