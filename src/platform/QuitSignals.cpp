#include "platform/QuitSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <iterator>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read by the event loop: a handler may do no more than write().
int gWakeWrite = -1;
// The signals handled here; one the process was started ignoring (nohup) stays ignored.
bool gHandled[std::size(kStopSignals)] = {};

void OnStopSignal(int)
{
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        if (gHandled[i])
            std::signal(kStopSignals[i], SIG_DFL);
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gWakeWrite, &byte, 1);
}

}

void QuitOnStopSignals()
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return;
    gWakeWrite = ends[0];
    auto *notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        notifier->setEnabled(false);
        // Not quit(): a window may refuse that (asking whether to stop a run) with nobody there
        // to answer; exit() leaves the loop, and the windows end as their objects go.
        QCoreApplication::exit(0);
    });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kStopSignals); ++i) {
        struct sigaction old = {};
        sigaction(kStopSignals[i], nullptr, &old);
        gHandled[i] = old.sa_handler != SIG_IGN;
        if (gHandled[i])
            sigaction(kStopSignals[i], &action, nullptr);
    }
}
