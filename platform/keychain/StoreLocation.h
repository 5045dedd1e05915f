#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/keychain/Pkcs12Import.h"

namespace platform::keychain {

struct StoreFolder {
    std::filesystem::path path;  // absolute
    // The user's own database, found as Chromium finds it: made (with its
    // database) when missing. A folder named by the store setting must exist.
    bool usersOwn = false;
};

// The folder of the store setting ("sql:" taken off), or the user's own
// database when the setting is empty. nullopt when no home folder is known.
std::optional<StoreFolder> locateStore();

// Makes sure the folder is there and is this user's: the user's own store is
// created (each missing folder 0700) when missing, a named one must exist.
// Refuses a folder owned by another uid, and creating anything under a folder
// of another uid: run as root with another user's HOME, the tool must not
// leave root-owned files in that user's database.
[[nodiscard]] OSStatus prepareStoreFolder(const StoreFolder& store);

}  // namespace platform::keychain
