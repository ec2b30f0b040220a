#pragma once

#include <QtGlobal>

#include <functional>

class QObject;

// The time the download engine waits by: the gap before a retry and a host's pause. The
// program runs on the system's steady clock; a test puts in one that skips the waits, so a
// retry costs no real time while every wait still holds in the time this clock tells.
class TyaClock
{
public:
    virtual ~TyaClock();

    // Milliseconds of a steady clock; only differences mean anything. Any thread.
    virtual qint64 NowMs() const = 0;
    // Calls AFunction on AContext's thread once AMs have passed on this clock, unless AContext
    // is gone by then. The thread of AContext only.
    virtual void CallAfter(qint64 AMs, QObject *AContext, std::function<void()> AFunction) = 0;
};

// The system's steady clock with Qt's timers.
TyaClock &SystemClock();
