#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <map>

#include "platform/Clock.h"

// A clock for tests that skips every wait: a call asked for after AMs runs as soon as the
// event loop turns, and the clock jumps ahead to its time. It otherwise runs with the steady
// clock, so a wait it skipped still shows in full between the times it tells (a TestSite set
// to it records them), and no code or test has to wait for it. Main thread, but NowMs.
class InstantClock : public QObject, public TyaClock
{
public:
    qint64 NowMs() const override;
    void CallAfter(qint64 AMs, QObject *AContext, std::function<void()> AFunction) override;

private:
    struct Call {
        QPointer<QObject> Context;
        std::function<void()> Function;
    };

    // Runs the call due first: one waits for no other asked for later but due sooner.
    void RunNext();

    std::atomic<qint64> FSkipped{0};
    std::multimap<qint64, Call> FCalls;
};
