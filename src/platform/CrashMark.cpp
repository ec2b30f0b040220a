#include "platform/CrashMark.h"

#include <QFile>

#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kAltStackBytes = 64 * 1024;

// Set before the handlers are installed; read by them.
char gFileName[PATH_MAX] = {};
struct sigaction gPrevious[std::size(kCrashSignals)] = {};

// constinit: a handler must reach it without running an initialiser.
constinit thread_local const char *tMark = nullptr;

// The stack the handler runs on when the thread's own is used up. Released with the thread.
class AltStack
{
public:
    AltStack()
    {
        stack_t current{};
        if (sigaltstack(nullptr, &current) != 0 || !(current.ss_flags & SS_DISABLE))
            return;
        FMemory = std::make_unique<char[]>(kAltStackBytes);
        stack_t stack{};
        stack.ss_sp = FMemory.get();
        stack.ss_size = kAltStackBytes;
        if (sigaltstack(&stack, nullptr) != 0)
            FMemory.reset();
    }
    ~AltStack()
    {
        if (!FMemory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
    }
    AltStack(const AltStack &) = delete;
    AltStack &operator=(const AltStack &) = delete;

private:
    std::unique_ptr<char[]> FMemory;
};

thread_local AltStack tAltStack;

// Async-signal-safe calls only: the process is in an unknown state.
void OnCrash(int ASignal, siginfo_t *AInfo, void *)
{
    if (const char *line = tMark; line && *line) {
        const int handle = open(gFileName, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (handle >= 0) {
            [[maybe_unused]] const ssize_t written = write(handle, line, std::strlen(line));
            close(handle);
        }
    }
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
        if (kCrashSignals[i] == ASignal)
            sigaction(ASignal, &gPrevious[i], nullptr);
    }
    // A fault repeats when the handler returns and meets the handler before; a signal that was
    // sent (abort, kill) is sent again.
    if (AInfo->si_code <= 0)
        raise(ASignal);
}

}

void SetCrashMarkFile(const QString &AFileName)
{
    const QByteArray name = QFile::encodeName(AFileName);
    if (size_t(name.size()) >= sizeof(gFileName))
        return;
    std::memcpy(gFileName, name.constData(), size_t(name.size()) + 1);
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = OnCrash;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kCrashSignals); ++i)
            sigaction(kCrashSignals[i], &action, &gPrevious[i]);
    });
}

CrashMark::CrashMark(const QByteArray &ALine)
    : FOuter(tMark)
{
    // Made on the thread's first mark.
    static_cast<void>(&tAltStack);
    tMark = ALine.constData();
}

CrashMark::~CrashMark()
{
    tMark = FOuter;
}
