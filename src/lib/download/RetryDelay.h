#pragma once

#include <QtGlobal>

// The longest wait a server's Retry-After may impose on one entry, or on all entries of its host.
constexpr int kMaxRetryAfterSeconds = 120;

// The wait a server asked for in Retry-After (ARetryAfterSeconds, below 0 when it asked for
// nothing), capped; 0 when it asked for nothing.
qint64 RetryAfterMs(int ARetryAfterSeconds);

// How long an entry waits before its retry number ARetry (1 for the first): a second more for
// each retry, so a failing server is not asked again at once, and at least what the server
// asked for in Retry-After (ARetryAfterSeconds, below 0 when it asked for nothing), capped.
qint64 RetryDelayMs(int ARetry, int ARetryAfterSeconds);
