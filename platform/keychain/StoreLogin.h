#pragma once

#include <string>

#include "platform/keychain/NssOwnership.h"
#include "platform/keychain/Pkcs12Import.h"
#include "platform/keychain/StoreLock.h"

namespace platform::keychain {

// The login to a store protected by a password, for one import: the user is
// asked for the password (StorePasswordPrompt), at most three times, and the
// store is logged out of again when the object goes, so that the key store
// does not stay open for the rest of the process.
class StoreLogin {
public:
    explicit StoreLogin(PK11SlotInfo* slot) : slot_(slot) {}
    ~StoreLogin();
    StoreLogin(const StoreLogin&) = delete;
    StoreLogin& operator=(const StoreLogin&) = delete;

    // Succeeds at once for a store without a password. Other installers are
    // let in while the user thinks (`storeLock` is released and taken
    // again). errImportStorePasswordNotGiven when the user cancels, when a
    // third password is wrong too, or when nobody can be asked.
    [[nodiscard]] OSStatus logIn(StoreLock& storeLock, const std::string& folder);

private:
    PK11SlotInfo* slot_;
    bool loggedIn_ = false;
};

}  // namespace platform::keychain
