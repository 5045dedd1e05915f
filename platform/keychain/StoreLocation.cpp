/*
 * Finds the NSS store's folder and makes it ready to open. locateStore returns one of two folders.
 * One is the folder named by the store setting, with any "sql:" prefix taken off and the path made
 * absolute. The other is the user's own database, found under the home folder from HOME or else
 * from the effective uid's passwd entry. prepareStoreFolder then requires a directory owned by the
 * effective uid. Only the user's own folder is created when missing, and only below an existing
 * folder that this uid owns.
 */
#include "platform/keychain/StoreLocation.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>
#include <vector>

#include "platform/core/Settings.h"

namespace platform::keychain {
namespace {

namespace fs = std::filesystem;

// An empty HOME counts as unset, so only then is the passwd entry read.
std::optional<fs::path> homeFolder() {
    if (const char* home = getenv("HOME"); home != nullptr && home[0] != '\0')
        return fs::path(home);
    // getpwuid_r places the entry's strings in this buffer; if they do not fit the call fails and
    // no home folder is known.
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
        return std::nullopt;
    }
    return fs::path(found->pw_dir);
}

// The user's own NSS database as Chromium finds it: ~/.pki/nssdb when that
// exists, else $XDG_DATA_HOME/pki/nssdb, where an unset, empty or relative
// XDG_DATA_HOME stands for ~/.local/share (the XDG base directory rules).
fs::path usersOwnStoreFolder(const fs::path& home, const char* xdgDataHome) {
    const fs::path chromiumFolder = home / ".pki" / "nssdb";
    std::error_code ignored;
    // An error while checking counts as "not there", so the XDG location is used instead.
    if (fs::exists(chromiumFolder, ignored)) return chromiumFolder;
    // An empty or relative value is not absolute: "data" gives home/.local/share/pki/nssdb, while
    // "/x" gives /x/pki/nssdb.
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute()) {
        return fs::path(xdgDataHome) / "pki" / "nssdb";
    }
    return home / ".local" / "share" / "pki" / "nssdb";
}

// Creates the missing tail of `folder`, each part 0700, once the deepest
// existing part is known to be this user's folder.
OSStatus createUsersOwnFolder(const fs::path& folder) {
    std::vector<fs::path> missing;
    fs::path existing = folder;
    struct stat info {};
    // Walks up to the deepest existing part. With only /home/u present,
    // /home/u/.local/share/pki/nssdb queues nssdb, pki, share and .local. lstat makes a dangling
    // symlink stop the walk, and the stat below then refuses it.
    while (lstat(existing.c_str(), &info) != 0) {
        // "/" has no relative path, so the walk cannot climb past the root.
        if (errno != ENOENT || !existing.has_relative_path()) return errImportNoStore;
        missing.push_back(existing);
        existing = existing.parent_path();
    }
    // stat follows a symlink, so the link's target is the one whose type and owner are checked.
    if (stat(existing.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return errImportNoStore;
    if (info.st_uid != geteuid()) return errImportStoreOfOtherUser;
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        // Parents are created before children. EEXIST is accepted, so a folder made meanwhile by
        // another process does not fail the call.
        if (mkdir(part->c_str(), 0700) != 0 && errno != EEXIST) return errImportNoStore;
    }
    return errSecSuccess;
}

}  // namespace

std::optional<StoreFolder> locateStore() {
    std::string setting = settings::store();
    if (setting.empty()) {
        const std::optional<fs::path> home = homeFolder();
        if (!home) return std::nullopt;
        return StoreFolder{fs::absolute(usersOwnStoreFolder(*home, getenv("XDG_DATA_HOME"))), true};
    }
    constexpr std::string_view sqlPrefix = "sql:";
    // "sql:/x" becomes "/x". A bare "sql:" leaves nothing, which the next line rejects.
    if (setting.starts_with(sqlPrefix)) setting.erase(0, sqlPrefix.size());
    if (setting.empty()) return std::nullopt;
    std::error_code error;
    // A relative setting is resolved against the current working directory.
    const fs::path absolute = fs::absolute(setting, error);
    if (error) return std::nullopt;
    return StoreFolder{absolute, false};
}

OSStatus prepareStoreFolder(const StoreFolder& store) {
    struct stat info {};
    if (stat(store.path.c_str(), &info) != 0) {
        // Only a missing user's-own store is created; a missing named store, or any other stat
        // error, fails.
        if (errno != ENOENT || !store.usersOwn) return errImportNoStore;
        if (const OSStatus status = createUsersOwnFolder(store.path); status != errSecSuccess) {
            return status;
        }
        // Stats again so that the folder just made gets the same type and owner checks as an
        // existing one.
        if (stat(store.path.c_str(), &info) != 0) return errImportNoStore;
    }
    if (!S_ISDIR(info.st_mode)) return errImportNoStore;
    return info.st_uid == geteuid() ? errSecSuccess : errImportStoreOfOtherUser;
}

}  // namespace platform::keychain
