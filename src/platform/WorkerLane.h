#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// Jobs on the worker pool, at most a given number at once. The others wait in order, and each
// runs on the thread of a job that ended, which takes it without sleeping or waking another:
// a crawl's fetch threads go on with the next pages while the main thread looks at the last.
class WorkerLane : public std::enable_shared_from_this<WorkerLane>
{
public:
    explicit WorkerLane(int AMaxRunning);
    WorkerLane(const WorkerLane &) = delete;
    WorkerLane &operator=(const WorkerLane &) = delete;

    // At least 1; a lower limit lets the jobs running now end first.
    void SetMaxRunning(int AValue);
    void Start(std::function<void()> AJob);

private:
    void Serve(std::function<void()> AJob);

    std::mutex FLock;
    std::deque<std::function<void()>> FWaiting;
    int FRunning = 0;
    int FMaxRunning;
};
