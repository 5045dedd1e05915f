#pragma once

#include <filesystem>
#include <string>

#include "tests/support/TempDir.h"

namespace keychain_test {

// How the bundle's key and certificates are encrypted.
enum class Encryption {
    // The tool's own layout: 3DES bags and an HMAC-SHA1 MAC.
    Legacy3Des,
    // OpenSSL 3's default: AES-256-CBC with PBKDF2 and an HMAC-SHA256 MAC.
    Aes,
};

struct BundleRequest {
    std::string subject = "/CN=Jan Jansen-15MEI26-0001";  // the leaf's, openssl -subj form
    Encryption encryption = Encryption::Legacy3Des;
    std::string passphrase = "transitSeal";
    bool withKey = true;  // false: the certificates alone
};

struct Bundle {
    std::string bytes;               // the PKCS#12 file
    std::filesystem::path keyFile;   // the leaf's private key, PEM
    std::filesystem::path leafFile;  // the leaf certificate, PEM
};

// Makes PKCS#12 bundles with the openssl command-line tool: each a fresh RSA
// key and a leaf certificate issued by one test CA, bundled with that CA.
class BundleMaker {
public:
    BundleMaker();  // makes the CA; throws when openssl fails
    Bundle make(const BundleRequest& request);
    const std::string& caCommonName() const { return caCommonName_; }

private:
    testing_support::TempDir dir_;
    std::string caCommonName_ = "Keychain Test CA";
    int made_ = 0;
};

// The RSA modulus of a PEM private key, as `openssl rsa -modulus` prints it.
std::string keyModulus(const std::filesystem::path& keyFile);

}  // namespace keychain_test
