/*
 * Runs code in separate processes for the keychain tests. runUnprivileged forks a child that, when
 * the test runs as root, drops to the user nobody before calling work. The child reports back
 * through a pipe with a one-byte tag: "S" for a failed switch, or "O" followed by the result.
 * ForeignLock forks a child that takes a POSIX write lock over SQLite's lock bytes and holds it
 * until the parent closes the release pipe. Both parents read through readUntilEnd with a
 * deadline, so a stuck child cannot hang the test.
 */
#include "tests/keychain/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>

namespace keychain_test {
namespace {

constexpr uid_t kNobody = 65534;

// Loops because write may accept only part of the text; on an error or a zero-byte write it gives
// up silently, and the reader sees truncated text.
void writeAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// Reads until end of file or the deadline; false on the deadline.
bool readUntilEnd(int fd, std::chrono::steady_clock::time_point deadline, std::string& out) {
    // The time left is recomputed each round, so the total wait never passes the deadline; a poll
    // timeout or interruption loops back to that check. A read of 0 (every writer closed) or an
    // error counts as ended.
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

// Changes the folder and every entry under it; lchown changes a symlink itself, not its target.
// Stops at the first failure.
bool handToNobody(const std::filesystem::path& folder) {
    if (chown(folder.c_str(), kNobody, kNobody) != 0) return false;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (lchown(entry.path().c_str(), kNobody, kNobody) != 0) return false;
    }
    return true;
}

}  // namespace

ChildOutcome runUnprivileged(const std::filesystem::path& folder,
                             const std::function<std::string()>& work, std::chrono::seconds limit) {
    ChildOutcome outcome;
    // Only root can give files away or switch users; anyone else runs the child as themselves.
    const bool asRoot = geteuid() == 0;
    if (asRoot && !handToNobody(folder)) {
        outcome.skipReason = "cannot hand the store to the user nobody";
        return outcome;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.skipReason = "pipe failed";
        return outcome;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        outcome.skipReason = "fork failed";
        return outcome;
    }
    if (child == 0) {
        close(fds[0]);
        // setgroups, then setgid, then setuid: once the uid is nobody, the process could no longer
        // change its groups.
        if (asRoot &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            writeAll(fds[1], "S");
            // _exit skips the atexit handlers and stdio flushing inherited from the parent, which
            // would otherwise run a second time in the child.
            _exit(0);
        }
        std::string result;
        // Only std::exception is caught; it becomes output instead of ending the child without
        // writing a tag.
        try {
            result = work();
        } catch (const std::exception& error) {
            result = std::string("exception: ") + error.what();
        }
        writeAll(fds[1], "O" + result);
        _exit(0);
    }
    // The parent must drop its own write end, or end of file never comes and readUntilEnd waits
    // out the whole limit.
    close(fds[1]);
    std::string received;
    const bool ended = readUntilEnd(fds[0], std::chrono::steady_clock::now() + limit, received);
    close(fds[0]);
    // On the deadline the child is killed so waitpid below cannot block.
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child always exits 0 itself, so a signal or a missed deadline makes finished false.
    outcome.finished = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // If no tag arrived (the child died before writing), both skipReason and output stay empty.
    if (received.starts_with("S")) {
        outcome.skipReason = "cannot switch to the user nobody (no CAP_SETUID?)";
    } else if (received.starts_with("O")) {
        outcome.output = received.substr(1);
    }
    return outcome;
}

// ready carries one byte from child to parent; the child blocks reading release until the parent
// closes its write end. If pipe fails, held_ stays false.
ForeignLock::ForeignLock(const std::filesystem::path& databaseFile) {
    int ready[2];
    int release[2];
    if (pipe(ready) != 0) return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    child_ = fork();
    if (child_ == 0) {
        close(ready[0]);
        close(release[1]);
        // SQLite's lock bytes: the pending byte at 1 GiB, the reserved byte
        // after it, then 510 shared bytes. A write lock over all of them is
        // what a connection holding an EXCLUSIVE lock owns; POSIX locks belong
        // to a process, hence the child.
        const int fd = open(databaseFile.c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000000;
        lock.l_len = 512;
        // F_SETLK does not wait: a conflicting lock makes it fail at once, and the child reports
        // "F".
        const bool locked = fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0;
        writeAll(ready[1], locked ? "L" : "F");
        close(ready[1]);
        char ignored = 0;
        // read returns 0 once every write end of release is closed, in practice the parent's in
        // release(); exiting then drops the lock.
        while (read(release[0], &ignored, 1) > 0) {
        }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    releasePipe_ = release[1];
    std::string answer;
    // child_ below zero means fork failed: no answer is read, so held_ ends false.
    if (child_ > 0) {
        readUntilEnd(ready[0], std::chrono::steady_clock::now() + std::chrono::seconds(10), answer);
    }
    close(ready[0]);
    held_ = answer == "L";
}

ForeignLock::~ForeignLock() {
    release();
}

// Closing the pipe ends the child's read, and waitpid waits for its exit, so the lock is gone when
// this returns. Resetting the fields makes a second call, as from the destructor, do nothing.
void ForeignLock::release() {
    if (releasePipe_ >= 0) close(releasePipe_);
    releasePipe_ = -1;
    if (child_ > 0) waitpid(child_, nullptr, 0);
    child_ = -1;
    held_ = false;
}

}  // namespace keychain_test
