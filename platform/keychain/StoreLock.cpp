#include "platform/keychain/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/ProcessEnding.h"
#include "platform/core/Settings.h"

namespace platform::keychain {
namespace {

constexpr std::chrono::milliseconds kRetryInterval(25);

// A file as /proc/locks names it: "MAJOR:MINOR:INODE", the device numbers in
// hexadecimal (zero-padded).
struct LockedFile {
    unsigned long major = 0, minor = 0;
    unsigned long long inode = 0;
    bool operator==(const LockedFile&) const = default;
};

std::optional<LockedFile> parseLockedFile(const std::string& text) {
    unsigned long major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(text.c_str(), "%lx:%lx:%llu", &major, &minor, &inode) != 3) return {};
    return LockedFile{major, minor, inode};
}

// Whether another process holds a write lock (SQLite's RESERVED, PENDING or
// EXCLUSIVE) on the store's database files.
bool anotherProgramWrites(const std::filesystem::path& folder) {
    std::vector<LockedFile> databases;
    for (const char* name : {"cert9.db", "key4.db"}) {
        struct stat info {};
        if (stat((folder / name).c_str(), &info) == 0) {
            databases.push_back({major(info.st_dev), minor(info.st_dev),
                                 static_cast<unsigned long long>(info.st_ino)});
        }
    }
    if (databases.empty()) return false;
    std::ifstream locks("/proc/locks");
    const std::string ownPid = std::to_string(getpid());
    for (std::string line; std::getline(locks, line);) {
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters are
        // listed as "1: -> POSIX ..." and hold nothing.
        std::istringstream fields(line);
        std::string number, type, mode, access, pid, file;
        fields >> number >> type >> mode >> access >> pid >> file;
        if (!fields || access != "WRITE" || pid == ownPid) continue;
        if (type != "POSIX" && type != "OFDLCK") continue;
        const std::optional<LockedFile> locked = parseLockedFile(file);
        if (locked && std::find(databases.begin(), databases.end(), *locked) != databases.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace

StoreLock::StoreLock(const std::filesystem::path& folder) : folder_(folder) {}

StoreLock::~StoreLock() {
    if (fd_ >= 0) close(fd_);  // drops the flock with it
}

OSStatus StoreLock::take() {
    if (held_) return errSecSuccess;
    if (fd_ < 0) fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return errSecSuccess;
    const auto deadline = std::chrono::steady_clock::now() + settings::storeWait();
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            if (!anotherProgramWrites(folder_)) {
                held_ = true;
                return errSecSuccess;
            }
            flock(fd_, LOCK_UN);
        }
        // An ending program does not wait for the store: it writes nothing more.
        if (processIsEnding()) return errImportProcessEnding;
        if (std::chrono::steady_clock::now() >= deadline) return errImportStoreInUse;
        std::this_thread::sleep_for(kRetryInterval);
    }
}

void StoreLock::release() {
    if (!held_) return;
    flock(fd_, LOCK_UN);
    held_ = false;
}

}  // namespace platform::keychain
