#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Our stand-in for the keychain's PKCS#12 import: the store is the NSS
// database of the store setting (by default the user's own, created when
// missing, as Chromium does).
namespace platform {

using OSStatus = int;
inline constexpr OSStatus errSecSuccess = 0;

// Statuses of our own. Every other status other than 0 is the NSS error code
// (PORT_GetError(), SEC_ERROR_* and friends) of the step that failed.
inline constexpr OSStatus errImportNoData = -1;                 // bytes missing or empty
inline constexpr OSStatus errImportPassphraseNotUtf8 = -2;      // passphrase option not UTF-8
inline constexpr OSStatus errImportNoStore = -3;                // store folder missing, no home
inline constexpr OSStatus errImportStoreOfOtherUser = -4;       // folder owned by another uid
inline constexpr OSStatus errImportStorePasswordNotGiven = -5;  // cancelled or wrong 3 times
inline constexpr OSStatus errImportStoreReadOnly = -6;
inline constexpr OSStatus errImportNoIdentity = -7;   // no certificate with its key in the bundle
inline constexpr OSStatus errImportIncomplete = -8;   // store lacks the identity afterwards
inline constexpr OSStatus errImportFailed = -9;       // NSS failed without an error code
inline constexpr OSStatus errImportStoreInUse = -10;  // another program kept it busy too long
inline constexpr OSStatus errImportProcessEnding = -11;  // refused: the program is ending

inline constexpr const char* kSecImportExportPassphrase = "passphrase";
inline constexpr const char* kSecImportItemLabel = "label";

using ImportOptions = std::map<std::string, std::string>;
// One imported identity's entries: "label" (the certificate's nickname in the
// store), "store" (the database, "sql:" and its folder), "subject",
// "issuer", "serial" (hex) and "notAfter" (UTC, "YYYY-MM-DD HH:MM:SS").
// Never a secret.
using ImportedItem = std::map<std::string, std::string>;

// Imports the bundle's identity (private key linked to the leaf certificate,
// and the chain) under the passphrase of options[kSecImportExportPassphrase]
// (absent: the empty passphrase). Status 0 and one item per identity, bundle
// order, on success; any other status leaves `items` empty and the store as it
// was. Missing or empty bytes are refused. Safe from any thread; imports run
// one at a time.
//
// The store is opened on the first call and stays open; when the store setting
// names another database later on, the first is closed and the other opened.
// A store that another process is writing to is waited for (the store-wait
// setting); a store protected by a password is unlocked with the password
// the user gives through the store password prompt, and locked again after
// the import. Call it off the main thread: the prompt needs the main thread.
[[nodiscard]] OSStatus SecPKCS12Import(const std::optional<std::string>& bytes,
                                       const ImportOptions& options,
                                       std::vector<ImportedItem>& items);

// A short English text naming a status of SecPKCS12Import (for logs and test
// messages), e.g. "-8177 SEC_ERROR_BAD_PASSWORD".
std::string importStatusText(OSStatus status);

}  // namespace platform
