#pragma once

#include <utility>

// Marks where one thread hands its work over to another through Qt (queued and blocking
// queued calls). Qt orders those with its own futex-based locks, which ThreadSanitizer does not
// see; without these marks it would take every access on either side of a hand-over for a race.
// They compile to nothing in any other build.

#if defined(__SANITIZE_THREAD__)
#define TROVEX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TROVEX_THREAD_SANITIZER 1
#endif
#endif

#ifdef TROVEX_THREAD_SANITIZER
extern "C" void __tsan_acquire(void *AAddress);
extern "C" void __tsan_release(void *AAddress);
#endif

// The handing side, before the hand-over: what it wrote becomes visible to the taker.
inline void HandOverRelease([[maybe_unused]] const void *AKey)
{
#ifdef TROVEX_THREAD_SANITIZER
    __tsan_release(const_cast<void *>(AKey));
#endif
}

// The taking side, once it runs: it sees what the hander wrote before HandOverRelease.
inline void HandOverAcquire([[maybe_unused]] const void *AKey)
{
#ifdef TROVEX_THREAD_SANITIZER
    __tsan_acquire(const_cast<void *>(AKey));
#endif
}

// A method given to Qt for another thread (a queued or blocking queued call). Qt moves it into
// a call object that the handing thread builds, the taking thread runs, and either frees. The
// marks sit at the method's own address, which both sides know without reading the object:
// each move marks the hand-over after everything written so far (the call object around the
// method included, as the method is its last member); the run marks the taking before it reads
// anything, then the end of the run for a hander that waits for it; the destruction marks the
// taking for whichever thread frees the call object.
template <class TMethod>
class HandedOver
{
public:
    explicit HandedOver(TMethod AMethod)
        : FMethod(std::move(AMethod))
    {
        HandOverRelease(this);
    }
    HandedOver(HandedOver &&AOther)
        : FMethod(std::move(AOther.FMethod))
    {
        HandOverRelease(this);
    }
    HandedOver(const HandedOver &) = delete;
    HandedOver &operator=(const HandedOver &) = delete;
    HandedOver &operator=(HandedOver &&) = delete;
    ~HandedOver() { HandOverAcquire(this); }

    void operator()()
    {
        HandOverAcquire(this);
        FMethod();
        HandOverRelease(this);
    }

private:
    TMethod FMethod;
};
