#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/WorkerLane.h"

using namespace std::chrono_literals;

// A lane runs its jobs on the pool, never more at once than its limit, and every job it was
// given runs, the waiting ones on the threads of those that end.
TEST(WorkerLane, RunsEveryJobAndNoMoreAtOnceThanItsLimit)
{
    for (const int limit : {1, 3}) {
        auto lane = std::make_shared<WorkerLane>(limit);
        std::atomic<int> running{0};
        std::atomic<int> most{0};
        std::atomic<int> done{0};
        constexpr int kJobs = 30;
        for (int i = 0; i < kJobs; ++i) {
            lane->Start([&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(2ms);
                --running;
                ++done;
            });
        }
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (done.load() < kJobs && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(done.load(), kJobs) << "limit " << limit;
        EXPECT_EQ(most.load(), limit);
    }
}
