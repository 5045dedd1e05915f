/*
 * Logs an NSS slot in for one import. A slot needing no login, or already logged in, passes
 * untouched, and an empty password is tried without asking. Otherwise the user is asked up to
 * kAttempts times. The destructor logs out only a login made here.
 */
#include "platform/keychain/StoreLogin.h"

#include <secerr.h>

#include <optional>

#include "platform/core/StorePasswordPrompt.h"
#include "platform/keychain/NssStore.h"

namespace platform::keychain {
namespace {

constexpr int kAttempts = 3;

}  // namespace

StoreLogin::~StoreLogin() {
    if (loggedIn_) PK11_Logout(slot_);
}

OSStatus StoreLogin::logIn(StoreLock& storeLock, const std::string& folder) {
    // A slot logged in elsewhere leaves loggedIn_ false, so the destructor does not log it out.
    if (!PK11_NeedLogin(slot_) || PK11_IsLoggedIn(slot_, nullptr)) return errSecSuccess;
    // A store whose password is the empty one is not worth a question.
    if (PK11_CheckUserPassword(slot_, "") == SECSuccess) {
        loggedIn_ = true;
        return errSecSuccess;
    }
    StorePasswordQuestion question{folder, false};
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The lock is released before the question and taken again before the password is checked.
        // Failing to retake it ends the login even when a password was given.
        storeLock.release();
        const std::optional<SecretText> password = askStorePassword(question);
        if (const OSStatus status = storeLock.take(); status != errSecSuccess) return status;
        if (!password) return errImportStorePasswordNotGiven;
        // Clears any earlier error, so the test below sees only what this check set. Any error
        // other than a bad password ends at once.
        PORT_SetError(0);
        if (PK11_CheckUserPassword(slot_, password->c_str()) == SECSuccess) {
            loggedIn_ = true;
            return errSecSuccess;
        }
        if (PORT_GetError() != SEC_ERROR_BAD_PASSWORD) return lastNssStatus();
        question.previousWasWrong = true;
    }
    return errImportStorePasswordNotGiven;
}

}  // namespace platform::keychain
