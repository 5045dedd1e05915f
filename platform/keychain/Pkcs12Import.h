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

inline constexpr const char* kSecImportExportPassphrase = "passphrase";
inline constexpr const char* kSecImportItemLabel = "label";

using ImportOptions = std::map<std::string, std::string>;
// One imported item's entries; "label" holds the identity's label. Never a
// secret.
using ImportedItem = std::map<std::string, std::string>;

// Imports the bundle's identity (private key linked to the leaf certificate,
// and the chain). Status 0 and the items on success; any other status leaves
// the store as it was. Missing or empty bytes are refused.
OSStatus SecPKCS12Import(const std::optional<std::string>& bytes, const ImportOptions& options,
                         std::vector<ImportedItem>& items);

}  // namespace platform
