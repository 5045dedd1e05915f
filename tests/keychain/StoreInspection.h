#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// Looks into an NSS database with NSS's own tools, independently of the code
// under test.
namespace keychain_test {

// `certutil -L` and `certutil -K` output together (with their exit statuses),
// for comparing a store before and after a call. `passwordFile` is needed for a
// store protected by a password.
std::string storeListing(const std::filesystem::path& folder, const std::string& passwordFile = "");

// Each file of the folder with a digest of its bytes: catches any write, also
// to a database the tools cannot read.
std::string folderContents(const std::filesystem::path& folder);

// The certificates `certutil -L` lists: nickname and trust ("u,u,u").
std::map<std::string, std::string> certificatesInStore(const std::filesystem::path& folder);

// How many private keys `certutil -K` lists.
int keysInStore(const std::filesystem::path& folder);

// Exports every certificate under `nickname` that has its private key
// (pk12util -o does not export a certificate whose key it cannot find) and
// returns the moduli of the exported keys, `openssl rsa -modulus` style.
std::vector<std::string> exportedKeyModuli(const std::filesystem::path& folder,
                                           const std::string& nickname);

}  // namespace keychain_test
