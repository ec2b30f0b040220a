/*
 * Keeps pending calls ordered by due time, and each CallAfter posts one RunNext. RunNext takes the
 * earliest call, moves the clock forward by whatever time it still lacked, and runs the call only
 * if its context object still exists.
 */
#include "support/InstantClock.h"

#include <QMetaObject>

qint64 InstantClock::NowMs() const
{
    return SystemClock().NowMs() + FSkipped.load();
}

void InstantClock::CallAfter(qint64 AMs, QObject *AContext, std::function<void()> AFunction)
{
    // A negative delay counts as zero, so the call is never due before now.
    FCalls.emplace(NowMs() + qMax<qint64>(0, AMs), Call{AContext, std::move(AFunction)});
    QMetaObject::invokeMethod(this, [this] { RunNext(); }, Qt::QueuedConnection);
}

void InstantClock::RunNext()
{
    if (FCalls.empty())
        return;
    auto next = FCalls.begin();
    const qint64 due = next->first;
    const Call call = std::move(next->second);
    FCalls.erase(next);
    const qint64 ahead = due - NowMs();
    if (ahead > 0)
        FSkipped += ahead;
    if (call.Context)
        call.Function();
}
