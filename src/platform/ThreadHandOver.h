#pragma once

// Marks where one thread hands its work over to another through Qt (the thread pool's start,
// queued and blocking queued calls). Qt orders those with its own futex-based locks, which
// ThreadSanitizer does not see; without these marks it would take every access on either side
// of a hand-over for a race. They compile to nothing in any other build.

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
