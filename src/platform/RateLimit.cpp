#include "platform/RateLimit.h"

#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

std::mutex gLock;
qint64 gBytesPerSecond = 0;
// When the bytes spent so far are paid for. A budget left unused is not saved up: after a
// pause the limit holds from the first byte.
Clock::time_point gPaidUntil;

}

void SetTransferRateLimit(qint64 ABytesPerSecond)
{
    const std::lock_guard lock(gLock);
    gBytesPerSecond = qMax<qint64>(0, ABytesPerSecond);
    gPaidUntil = Clock::now();
}

qint64 SpendTransferBudget(qint64 ABytes)
{
    const std::lock_guard lock(gLock);
    if (gBytesPerSecond <= 0 || ABytes <= 0)
        return 0;
    const Clock::time_point now = Clock::now();
    gPaidUntil = std::max(gPaidUntil, now) + std::chrono::microseconds(ABytes * 1000000 / gBytesPerSecond);
    return std::chrono::duration_cast<std::chrono::milliseconds>(gPaidUntil - now).count();
}
