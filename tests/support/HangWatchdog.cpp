/*
 * A listener records the name and start second of each running test under a lock, and a detached
 * thread checks that record every second. Once a test has run for the limit, the thread prints the
 * test's name, has gdb attach to this process to print every thread's backtrace, and aborts.
 */
#include "support/HangWatchdog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Below CTest's time-out for the normal build, far above the slowest test.
constexpr auto Limit = std::chrono::seconds(240);

std::mutex gLock;
// Zero means no test is running; OnTestEnd sets it back to zero.
long long gTestStart = 0;
std::string gTestName;

long long Now()
{
    // Whole seconds of the steady clock, which changes to the system time do not move.
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class StartRecorder : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo &AInfo) override
    {
        const std::lock_guard lock(gLock);
        gTestName = std::string(AInfo.test_suite_name()) + '.' + AInfo.name();
        gTestStart = Now();
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        const std::lock_guard lock(gLock);
        gTestStart = 0;
    }
};

void Watch()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        std::unique_lock lock(gLock);
        // The lock stays held through the dump and the abort, so a test that ends meanwhile cannot
        // reset the record.
        if (gTestStart == 0 || Now() - gTestStart < Limit.count())
            continue;
        std::fprintf(stderr, "\n%s runs for over %lld s; the stacks of its threads:\n", gTestName.c_str(),
                     static_cast<long long>(Limit.count()));
        std::fflush(stderr);
        const std::string command = "gdb -p " + std::to_string(getpid())
                                    + " -batch -nx -ex 'thread apply all bt' 1>&2 2>/dev/null";
        // The redirections send gdb's backtraces to stderr and its own messages to /dev/null; a
        // non-zero status only adds a note, and abort follows either way.
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "(gdb is not at hand)\n");
        std::abort();
    }
}

}

void InstallHangWatchdog()
{
    // gdb is a child of this process, which a hardened kernel lets trace only its own children.
    prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StartRecorder);
    // Detached, so the watching thread never holds up the program's exit.
    std::thread(Watch).detach();
}
