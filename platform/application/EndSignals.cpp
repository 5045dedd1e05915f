/*
 * Turns SIGTERM and SIGINT into an orderly exit. The handler marks the process as ending and
 * writes one byte into a socket pair. A notifier on the event loop then drains it and calls
 * exitProcess(0) on the main thread.
 */
#include "platform/application/EndSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>

#include "platform/core/ProcessEnding.h"
#include "platform/gui/ExitProcess.h"

namespace platform::application {
namespace {

// The handler may only make async-signal-safe calls: it sets the mark and
// wakes the event loop through this socket pair.
int endSocket[2] = {-1, -1};

extern "C" void onEndSignal(int) {
    // write may change errno under the interrupted code, so it is saved here and restored
    // afterwards.
    const int savedErrno = errno;
    markProcessEnding();
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(endSocket[0], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void installEndSignals() {
    // Nonblocking, so that a handler hitting a full buffer does not hang; close-on-exec keeps the
    // pair out of child processes.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, endSocket) != 0) {
        std::perror("certificaat-installer: end signals");
        return;
    }
    auto* notifier = new QSocketNotifier(endSocket[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        [[maybe_unused]] const ssize_t drained = ::read(endSocket[1], bytes, sizeof bytes);
        gui::exitProcess(0);
    });
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT}) {
        if (::sigaction(signal, &action, nullptr) != 0) {
            std::perror("certificaat-installer: end signals");
        }
    }
}

}  // namespace platform::application
