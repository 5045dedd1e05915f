/*
 * Wraps one SecPKCS12Import call for the tests: bytes and passphrase go in, and the status and
 * imported items come back together in one result.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/keychain/Pkcs12Import.h"

namespace keychain_test {

inline constexpr const char* kStoreSetting = "CERTIFICAAT_INSTALLER_STORE";

struct ImportResult {
    platform::OSStatus status = platform::errImportFailed;
    std::vector<platform::ImportedItem> items;

    // Only the first item's label is read; with no items, or no label entry, the answer is empty.
    std::string label() const {
        if (items.empty()) return "";
        const auto label = items.front().find(platform::kSecImportItemLabel);
        return label != items.front().end() ? label->second : "";
    }
};

inline ImportResult importBundle(const std::optional<std::string>& bytes,
                                 const std::string& passphrase = "transitSeal") {
    ImportResult result;
    result.status = platform::SecPKCS12Import(
        bytes, {{platform::kSecImportExportPassphrase, passphrase}}, result.items);
    return result;
}

}  // namespace keychain_test
