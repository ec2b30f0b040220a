/*
 * Provides the program's one steady clock, with Qt single-shot timers for its waits. SystemClock
 * returns the same static instance on every call.
 */
#include "platform/Clock.h"

#include <QTimer>

#include <chrono>

namespace {

class TyaSystemClock final : public TyaClock
{
public:
    qint64 NowMs() const override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    void CallAfter(qint64 AMs, QObject *AContext, std::function<void()> AFunction) override
    {
        // A negative delay is clamped to zero, so the function runs on a later turn of AContext's
        // event loop.
        QTimer::singleShot(std::chrono::milliseconds(qMax<qint64>(0, AMs)), AContext, std::move(AFunction));
    }
};

}

TyaClock::~TyaClock() = default;

TyaClock &SystemClock()
{
    static TyaSystemClock clock;
    return clock;
}
