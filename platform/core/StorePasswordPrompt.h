#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/core/SecretText.h"

// How the keychain import reaches the user when the certificate store is
// protected by a password. The window installs the question; without one
// there is nobody to ask, and the import fails as if the user had cancelled.
namespace platform {

struct StorePasswordQuestion {
    std::string store;              // the store's folder, to name it
    bool previousWasWrong = false;  // the password given before did not fit
};

// Answers nullopt when the user cancels. Called on the import's thread,
// which waits for the answer; the store is not held meanwhile.
using StorePasswordPrompt =
    std::function<std::optional<SecretText>(const StorePasswordQuestion& question)>;

// Installs `prompt` (an empty function removes it). Safe from any thread.
void setStorePasswordPrompt(StorePasswordPrompt prompt);

// Asks through the installed prompt; nullopt when none is installed or the
// user cancels.
std::optional<SecretText> askStorePassword(const StorePasswordQuestion& question);

}  // namespace platform
