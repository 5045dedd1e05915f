#pragma once

#include <filesystem>

#include "platform/keychain/Pkcs12Import.h"

namespace platform::keychain {

// Keeps other installers and other programs out of a store while this
// process imports into it. NSS writes an identity object by object, each in
// its own SQLite transaction, and gives up at once when another process holds
// the database: two installers at the same time lose one identity.
//
// Installers take an flock(2) on the store's folder itself (no file is added
// to the store). Other programs (a browser, certutil) do not: for them the
// SQLite write locks on cert9.db and key4.db are looked up in /proc/locks.
// Testing them with F_GETLK would mean opening the files here, and closing
// that descriptor would drop the locks NSS's own SQLite holds on them.
class StoreLock {
public:
    explicit StoreLock(const std::filesystem::path& folder);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    // Waits, up to the store-wait setting, until no other installer holds the
    // store and no other program writes to it, then holds it.
    // errImportStoreInUse when the time runs out. A folder that cannot be
    // opened is not waited for: NSS reports what is wrong with it.
    [[nodiscard]] OSStatus take();
    // Lets other installers in, e.g. while the user is asked something.
    void release();

private:
    std::filesystem::path folder_;
    int fd_ = -1;
    bool held_ = false;
};

}  // namespace platform::keychain
