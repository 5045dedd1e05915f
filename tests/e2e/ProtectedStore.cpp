/*
 * Creates a password-protected NSS store under the test's work folder with certutil and points the
 * program's store setting at it. The store is then read back in two ways: through certutil logged
 * in with the same password file, or as a raw file listing with digests. asksForStorePassword
 * reads a WindowState dump to tell whether the program's password question is on screen.
 */
#include "tests/e2e/ProtectedStore.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/TempNssDatabase.h"

namespace e2e {

ProtectedStore::ProtectedStore(const std::filesystem::path& workDir)
    : dir_(workDir / "protected-nssdb"), passwordFile_(workDir / "store-password") {
    // The password file is written before certutil -N runs, because -f reads the new password from
    // it.
    std::filesystem::create_directory(dir_);
    std::ofstream(passwordFile_) << kPassword << "\n";
    int status = 0;
    const std::string output = testing_support::runCommand(
        "certutil -N -d 'sql:" + dir_.string() + "' -f '" + passwordFile_.string() + "' 2>&1",
        &status);
    if (status != 0) throw std::runtime_error("certutil -N: " + output);
    // The setting is set only after certutil succeeded, so a thrown constructor leaves the
    // program's store setting untouched.
    storeSetting_.emplace("CERTIFICAAT_INSTALLER_STORE", "sql:" + dir_.string());
}

std::string ProtectedStore::keysWithPassword() const {
    return testing_support::runCommand("certutil -K -d 'sql:" + dir_.string() + "' -f '" +
                                       passwordFile_.string() + "' 2>&1");
}

// --time-style=+ prints an empty date, so two listings differ only in names, sizes, modes or,
// through sha256sum, the files' bytes.
std::string ProtectedStore::bytes() const {
    return testing_support::runCommand("cd '" + dir_.string() +
                                       "' && ls -lA --time-style=+ && sha256sum *");
}

// A dump without storePasswordWrong counts as the line not shown, so toldWrong false matches both
// an absent and a hidden widget.
bool asksForStorePassword(const WindowState& state, bool toldWrong) {
    const WidgetState* wrong = state.named("storePasswordWrong");
    return state.shows("storePassword") && state.button("OK") && state.button("Annuleren") &&
           state.shows("storePasswordText") && (wrong && wrong->visible) == toldWrong;
}

}  // namespace e2e
