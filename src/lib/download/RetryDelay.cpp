#include "download/RetryDelay.h"

qint64 RetryDelayMs(int ARetry, int ARetryAfterSeconds)
{
    const qint64 growing = qint64(qMax(1, ARetry)) * 1000;
    const qint64 asked = qint64(qMin(ARetryAfterSeconds, kMaxRetryAfterSeconds)) * 1000;
    return qMax(growing, asked);
}
