/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into one call of stop on the Qt event loop, through a
 * byte written to a self-pipe that a QSocketNotifier watches. A second such signal does not wait
 * for the loop: it kills every tool process group, then ends the process by that same signal.
 * EndBySignal lets the program end the same way once its stop is done.
 */
#include "platform/StopSignals.h"

#include "platform/ToolProcess.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler does only a one-byte write here; the reading end is watched on the event loop, where
// stop can do real work.
int stopPipe[2] = {-1, -1};
volatile std::sig_atomic_t stopsSeen = 0;
volatile std::sig_atomic_t firstStop = 0;

void OnStopSignal(int signal)
{
    // Only the first signal is queued; any later one takes the immediate path below.
    if (stopsSeen == 0) {
        stopsSeen = 1;
        firstStop = signal;
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(stopPipe[1], &byte, 1);
        return;
    }
    ToolProcess::KillAllGroupsNow();
    // Ended by the signal itself, so whoever started us sees how we ended.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

void StopOnSignals(QCoreApplication &app, std::function<void()> stop)
{
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier, stop = std::move(stop)] {
        // The notifier is disabled, so stop runs once even though the byte is never read from the
        // pipe.
        notifier->setEnabled(false);
        stop();
    });
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        // A signal already ignored when this runs stays ignored.
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

int FirstStopSignal()
{
    return firstStop;
}

void EndBySignal(int signal)
{
    std::fflush(nullptr);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, signal);
    // The signal is unblocked so that raise delivers it now, even if the caller had it masked.
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    ::raise(signal);
    // Only if the signal could not end us: the status a shell gives a program it ended.
    ::_exit(128 + signal);
}
