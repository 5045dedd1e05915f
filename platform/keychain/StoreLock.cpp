#include "platform/keychain/StoreLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Settings.h"

namespace platform::keychain {
namespace {

constexpr std::chrono::milliseconds kRetryInterval(25);

// A file as /proc/locks names it: "MAJOR:MINOR:INODE", the device numbers in
// hexadecimal.
std::string lockName(const struct stat& info) {
    std::ostringstream name;
    name << std::hex << major(info.st_dev) << ':' << minor(info.st_dev) << ':' << std::dec
         << info.st_ino;
    return name.str();
}

// Compares "08:01:1234" with "8:1:1234": /proc/locks pads the device numbers.
bool sameFile(const std::string& listed, const std::string& wanted) {
    std::istringstream a(listed);
    std::istringstream b(wanted);
    unsigned long aMajor = 0, aMinor = 0, bMajor = 0, bMinor = 0;
    unsigned long long aInode = 0, bInode = 0;
    char colon = 0;
    a >> std::hex >> aMajor >> colon >> aMinor >> colon >> std::dec >> aInode;
    b >> std::hex >> bMajor >> colon >> bMinor >> colon >> std::dec >> bInode;
    return a && b && aMajor == bMajor && aMinor == bMinor && aInode == bInode;
}

// Whether another process holds a write lock (SQLite's RESERVED, PENDING or
// EXCLUSIVE) on the store's database files.
bool anotherProgramWrites(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    for (const char* name : {"cert9.db", "key4.db"}) {
        struct stat info {};
        if (stat((folder / name).c_str(), &info) == 0) files.push_back(lockName(info));
    }
    if (files.empty()) return false;
    std::ifstream locks("/proc/locks");
    const std::string ownPid = std::to_string(getpid());
    for (std::string line; std::getline(locks, line);) {
        // "1: POSIX  ADVISORY  WRITE 1234 08:01:5678 0 EOF"; waiters are
        // listed as "1: -> POSIX ..." and hold nothing.
        std::istringstream fields(line);
        std::string number, type, mode, access, pid, file;
        fields >> number >> type >> mode >> access >> pid >> file;
        if (!fields || type == "->" || access != "WRITE" || pid == ownPid) continue;
        if (type != "POSIX" && type != "OFDLCK") continue;
        for (const std::string& wanted : files) {
            if (sameFile(file, wanted)) return true;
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
