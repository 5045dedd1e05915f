#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/e2e/InstallerProcess.h"
#include "tests/support/ScopedEnv.h"

namespace e2e {

// A certificate store protected by a password, made with certutil -N -f in a
// folder under `workDir`, and the setting that sends the program's imports
// there for the object's lifetime. Throws when certutil fails.
class ProtectedStore {
public:
    static constexpr const char* kPassword = "Geheim-2026";

    explicit ProtectedStore(const std::filesystem::path& workDir);
    ProtectedStore(const ProtectedStore&) = delete;
    ProtectedStore& operator=(const ProtectedStore&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    // certutil's listing of the private keys, logged in with the password.
    std::string keysWithPassword() const;
    // Every file of the store with its bytes.
    std::string bytes() const;

private:
    std::filesystem::path dir_;
    std::filesystem::path passwordFile_;
    std::optional<testing_support::ScopedEnv> storeSetting_;
};

// The program's question for the store's password is shown, with the line
// that the previous password was wrong when `toldWrong`.
bool asksForStorePassword(const WindowState& state, bool toldWrong);

}  // namespace e2e
