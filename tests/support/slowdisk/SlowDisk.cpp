// A slow disk for tests, loaded with LD_PRELOAD: fsync and fdatasync on files
// whose path contains SLOWDISK_MATCH (every file when unset) wait
// SLOWDISK_DELAY_MS milliseconds before syncing, on every SLOWDISK_EVERY-th
// such call (every call when unset).
//
//   SLOWDISK_LOG         a file that gets one line "<pid> <path>" per matching
//                        sync, before its wait (appended with O_APPEND, so
//                        several processes can share it)
//   SLOWDISK_HOLD_MATCH  the first sync of a file whose path contains this
//                        creates SLOWDISK_HOLD_FILE, then waits
//                        SLOWDISK_HOLD_MS milliseconds: a test waits for the
//                        file to know that the process is in the middle of
//                        its writes
//
// Not built with the sanitizers: it is preloaded into programs that are
// (with ASAN_OPTIONS=verify_asan_link_order=0) and into ones that are not.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long numberSetting(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

bool pathContains(const char* path, const char* name) {
    const char* wanted = std::getenv(name);
    return !wanted || !*wanted || std::strstr(path, wanted);
}

void sleepMilliseconds(long ms) {
    if (ms <= 0) return;
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) == -1 && errno == EINTR) {
    }
}

void appendLine(const char* file, const char* text) {
    int fd = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ssize_t ignored = write(fd, text, std::strlen(text));
    (void)ignored;
    close(fd);
}

std::atomic<long> matchingSyncs{0};
std::atomic<bool> held{false};

void slowDown(int fd) {
    int savedErrno = errno;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0) {
        errno = savedErrno;
        return;
    }
    path[length] = '\0';

    const char* holdMatch = std::getenv("SLOWDISK_HOLD_MATCH");
    const char* holdFile = std::getenv("SLOWDISK_HOLD_FILE");
    if (holdMatch && *holdMatch && holdFile && *holdFile && std::strstr(path, holdMatch) &&
        !held.exchange(true)) {
        appendLine(holdFile, "held\n");
        sleepMilliseconds(numberSetting("SLOWDISK_HOLD_MS", 0));
    }

    if (pathContains(path, "SLOWDISK_MATCH")) {
        if (const char* log = std::getenv("SLOWDISK_LOG"); log && *log) {
            char line[4200];
            std::snprintf(line, sizeof line, "%d %s\n", static_cast<int>(getpid()), path);
            appendLine(log, line);
        }
        long every = numberSetting("SLOWDISK_EVERY", 1);
        if (every < 1) every = 1;
        if (matchingSyncs.fetch_add(1) % every == 0) {
            sleepMilliseconds(numberSetting("SLOWDISK_DELAY_MS", 0));
        }
    }
    errno = savedErrno;
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    slowDown(fd);
    return real(fd);
}

extern "C" int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    slowDown(fd);
    return real(fd);
}
