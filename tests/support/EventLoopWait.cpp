/*
 * Waits on the main thread by turning its event loop in slices of at most 10 ms. WaitForWorkers
 * waits until no WorkerThread is alive, then delivers pending deferred deletions.
 */
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "platform/WorkerThread.h"

bool WaitFor(const std::function<bool()> &ACondition, int AMs)
{
    QDeadlineTimer deadline(AMs);
    while (!ACondition() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Checked once more so that a condition met in the last slice still counts.
    return ACondition();
}

bool WaitForWorkers(int AMs)
{
    const bool ended = WaitFor([] { return WorkerThread::LiveCount() == 0; }, AMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ended;
}
