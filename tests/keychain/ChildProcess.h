#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace keychain_test {

struct ChildOutcome {
    std::string skipReason;  // set: the child could not be made; the test should skip
    bool finished = false;   // the child ended by itself within the limit
    std::string output;      // what `work` returned
};

// Runs `work` in a forked child process as an unprivileged user and returns
// what it returned. As root that user is nobody, and `folder` (with
// everything in it) is handed to nobody first: root ignores file modes, so a
// read-only store would not be read-only to it. Otherwise the child runs as
// the current user. NSS must not have been opened in this process yet.
ChildOutcome runUnprivileged(const std::filesystem::path& folder,
                             const std::function<std::string()>& work,
                             std::chrono::seconds limit = std::chrono::seconds(30));

// Holds SQLite's exclusive lock on a database file from another process for
// the object's lifetime, as a program writing to the store would.
class ForeignLock {
public:
    explicit ForeignLock(const std::filesystem::path& databaseFile);
    ~ForeignLock();
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    bool held() const { return held_; }
    void release();

private:
    pid_t child_ = -1;
    int releasePipe_ = -1;
    bool held_ = false;
};

}  // namespace keychain_test
