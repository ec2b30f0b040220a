/*
 * Example: retry 3 with Retry-After 10 waits max(3000, 10000) = 10000 ms. Retry-After 500 is
 * capped at 120000 ms.
 */
#include "download/RetryDelay.h"

qint64 RetryAfterMs(int ARetryAfterSeconds)
{
    return qint64(qBound(0, ARetryAfterSeconds, kMaxRetryAfterSeconds)) * 1000;
}

qint64 RetryDelayMs(int ARetry, int ARetryAfterSeconds)
{
    const qint64 growing = qint64(qMax(1, ARetry)) * 1000;
    return qMax(growing, RetryAfterMs(ARetryAfterSeconds));
}
