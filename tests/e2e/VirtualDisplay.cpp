/*
 * Starts Xvfb as a child process and lets the server choose a free display itself, reporting the
 * number back through a pipe. The display is named ":N" from that report. Shell commands run with
 * DISPLAY exported to it, and the destructor terminates and reaps the server.
 */
#include "tests/e2e/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/TempNssDatabase.h"

extern char** environ;

namespace e2e {

bool VirtualDisplay::available() {
    return ::access("/usr/bin/Xvfb", X_OK) == 0;
}

VirtualDisplay::VirtualDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
    // Xvfb writes the display number it chose to this descriptor once it
    // accepts clients.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe's write end becomes descriptor 3 in the child, the number passed after -displayfd;
    // Xvfb's own stdout and stderr go to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char xvfb[] = "/usr/bin/Xvfb", displayfd[] = "-displayfd", fd[] = "3", screen[] = "-screen",
         zero[] = "0", size[] = "1024x768x24", nolisten[] = "-nolisten", tcp[] = "tcp";
    char* argv[] = {xvfb, displayfd, fd, screen, zero, size, nolisten, tcp, nullptr};
    // The parent closes its write end at once, so that a dying Xvfb makes the read side report end
    // of file instead of leaving poll waiting.
    const int spawned = posix_spawn(&pid_, xvfb, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        throw std::runtime_error("cannot start Xvfb");
    }

    std::string number;
    // Each poll waits up to 10 s for the next byte; reading stops at the newline, at end of file,
    // on an error or on a timeout, and an empty number means none of the digits came.
    pollfd wait = {ready[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait, 1, 10000) == 1 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    // The child is killed and reaped before throwing, since no destructor runs for a half-built
    // object.
    if (number.empty()) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not report a display within 10 s");
    }
    name_ = ":" + number;
}

// SIGTERM followed by waitpid ends and reaps the server, which also ends every X client still
// connected to it.
VirtualDisplay::~VirtualDisplay() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

std::string VirtualDisplay::run(const std::string& command, int* status) const {
    return testing_support::runCommand("export DISPLAY=" + name_ + "; " + command, status);
}

}  // namespace e2e
