// Linked into the test programs of the ThreadSanitizer build only.
//
// QProcess starts a program through clone with CLONE_VM | CLONE_VFORK: the child borrows the
// parent's memory until it calls exec. The clone interceptor of gcc 12's ThreadSanitizer
// runtime treats every clone as a fork and runs its after-fork code for the child in that
// borrowed memory, so the parent itself ends up marked as a child of a multi-threaded fork:
// from then on its thread ignores every access and reports nothing, and its next new thread
// aborts the process ("starting new threads after multi-threaded fork"). A clone that shares
// the memory creates no second copy of it, so it goes to the C library directly; any other
// clone still passes through the interceptor.

#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>

#include <cstdarg>

namespace {

using CloneFunction = int (*)(int (*)(void *), void *, int, void *, ...);

CloneFunction LibcClone()
{
    static const auto function = reinterpret_cast<CloneFunction>(
        dlsym(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD), "clone"));
    return function;
}

CloneFunction InterceptedClone()
{
    static const auto function = reinterpret_cast<CloneFunction>(dlsym(RTLD_NEXT, "clone"));
    return function;
}

}

extern "C" int clone(int (*AFunction)(void *), void *AStack, int AFlags, void *AArgument, ...)
{
    // The optional arguments are read whether given or not, as the C library's own clone
    // does; the kernel looks only at those its flags ask for.
    va_list rest;
    va_start(rest, AArgument);
    auto *parentTid = va_arg(rest, pid_t *);
    void *tls = va_arg(rest, void *);
    auto *childTid = va_arg(rest, pid_t *);
    va_end(rest);
    const CloneFunction target = (AFlags & CLONE_VM) ? LibcClone() : InterceptedClone();
    return target(AFunction, AStack, AFlags, AArgument, parentTid, tls, childTid);
}
