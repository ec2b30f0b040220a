#pragma once

#include <QtGlobal>

// One budget of bytes a second that every transfer of the process shares (--limit-rate): the
// sum of all downloads keeps to it, not each download. Any thread.

// ABytesPerSecond 0 or less: no limit.
void SetTransferRateLimit(qint64 ABytesPerSecond);
// Takes ABytes that just arrived from the budget; the milliseconds the caller then waits before
// it receives more, so that all transfers together stay within the limit. 0 without a limit.
qint64 SpendTransferBudget(qint64 ABytes);
