#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/WorkerLane.h"
#include "platform/WorkerPool.h"

using namespace std::chrono_literals;

namespace {

// Pools of these tests outlive the test (their threads may still be leaving), as the process's
// own pool does.
WorkerPool &ShortLivedPool()
{
    static auto *pool = new WorkerPool(20ms, 4096);
    return *pool;
}

bool WaitUntil(const std::function<bool()> &ACondition)
{
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!ACondition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Short jobs that note how many of them ran at once.
struct ConcurrencyProbe
{
    std::atomic<int> Running{0};
    std::atomic<int> Most{0};
    std::atomic<int> Done{0};

    std::function<void()> Job()
    {
        return [this] {
            const int now = ++Running;
            int seen = Most.load();
            while (now > seen && !Most.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(2ms);
            --Running;
            ++Done;
        };
    }
};

}

// Workers block on the network and on each other's results: a job never waits for a free
// thread, however many run at once.
TEST(WorkerPool, EveryJobRunsAtOnceAndIdleThreadsLeave)
{
    WorkerPool &pool = ShortLivedPool();
    constexpr int kJobs = 40;
    std::mutex lock;
    std::condition_variable allStarted;
    int started = 0;
    std::atomic<int> finished{0};
    for (int i = 0; i < kJobs; ++i) {
        pool.Start([&] {
            std::unique_lock guard(lock);
            ++started;
            allStarted.notify_all();
            // Each job waits until every job has begun: a pool that made one wait would hang here.
            allStarted.wait_for(guard, 10s, [&] { return started == kJobs; });
            ++finished;
        });
    }
    ASSERT_TRUE(WaitUntil([&] { return finished.load() == kJobs; }));
    EXPECT_EQ(started, kJobs);
    EXPECT_GE(pool.ThreadCount(), kJobs);
    // Idle threads leave after the expiry, and the pool still runs what comes later.
    ASSERT_TRUE(WaitUntil([&] { return pool.ThreadCount() == 0; }));
    std::atomic<bool> ran{false};
    pool.Start([&] { ran = true; });
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }));
}

// Starts that meet a thread just as its idle time runs out lose no job: rounds of forty
// threads going idle together, then forty starts near their expiry.
TEST(WorkerPool, NoJobIsLostToAnExpiringThread)
{
    WorkerPool &pool = ShortLivedPool();
    constexpr int kThreads = 40;
    for (int round = 0; round < 40; ++round) {
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<int> done{0};
        for (int i = 0; i < kThreads; ++i) {
            pool.Start([&] {
                ++ready;
                while (!go.load())
                    std::this_thread::sleep_for(100us);
                ++done;
            });
        }
        ASSERT_TRUE(WaitUntil([&] { return ready.load() == kThreads; }));
        go = true;
        ASSERT_TRUE(WaitUntil([&] { return done.load() == kThreads; }));
        std::this_thread::sleep_for(18ms + round * 100us);
        std::atomic<int> ran{0};
        for (int i = 0; i < kThreads; ++i)
            pool.Start([&] { ++ran; });
        ASSERT_TRUE(WaitUntil([&] { return ran.load() == kThreads; })) << "round " << round;
    }
}

// Past its bound (or when the system gives no more threads) a job waits for a thread that ends
// its job, and runs then.
TEST(WorkerPool, JobsPastTheBoundWaitForAThread)
{
    static auto *pool = new WorkerPool(20ms, 2);
    ConcurrencyProbe probe;
    constexpr int kJobs = 8;
    for (int i = 0; i < kJobs; ++i)
        pool->Start(probe.Job());
    ASSERT_TRUE(WaitUntil([&] { return probe.Done.load() == kJobs; }));
    EXPECT_EQ(probe.Most.load(), 2);
    EXPECT_LE(pool->ThreadCount(), 2);
}

// A lane runs its jobs on the pool, never more at once than its limit, and every job it was
// given runs, the waiting ones on the threads of those that end.
TEST(WorkerLane, RunsEveryJobAndNoMoreAtOnceThanItsLimit)
{
    for (const int limit : {1, 3}) {
        auto lane = std::make_shared<WorkerLane>(limit);
        ConcurrencyProbe probe;
        constexpr int kJobs = 30;
        for (int i = 0; i < kJobs; ++i)
            lane->Start(probe.Job());
        EXPECT_TRUE(WaitUntil([&] { return probe.Done.load() == kJobs; })) << "limit " << limit;
        EXPECT_EQ(probe.Most.load(), limit);
    }
}
