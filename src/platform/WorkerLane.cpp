/*
 * Caps how many jobs run on WorkerPool at once. Start either takes a running count under FLock or
 * queues the job. Serve runs a job, then takes the next waiting one on the same pool thread.
 */
#include "platform/WorkerLane.h"

#include <algorithm>

#include "platform/WorkerPool.h"

WorkerLane::WorkerLane(int AMaxRunning)
    : FMaxRunning(std::max(AMaxRunning, 1))
{
}

void WorkerLane::SetMaxRunning(int AValue)
{
    std::lock_guard lock(FLock);
    FMaxRunning = std::max(AValue, 1);
}

void WorkerLane::Start(std::function<void()> AJob)
{
    {
        std::lock_guard lock(FLock);
        if (FRunning >= FMaxRunning) {
            FWaiting.push_back(std::move(AJob));
            return;
        }
        ++FRunning;
    }
    // shared_from_this keeps the lane alive until its last job ends, so the lane must be owned by
    // a shared_ptr.
    WorkerPool::Instance().Start(
        [self = shared_from_this(), job = std::move(AJob)]() mutable { self->Serve(std::move(job)); });
}

void WorkerLane::Serve(std::function<void()> AJob)
{
    for (;;) {
        AJob();
        AJob = nullptr;
        std::lock_guard lock(FLock);
        // After the limit is lowered, finishing threads leave until the count fits again.
        if (FWaiting.empty() || FRunning > FMaxRunning) {
            --FRunning;
            return;
        }
        AJob = std::move(FWaiting.front());
        FWaiting.pop_front();
    }
}
