#pragma once

#include <openssl/x509.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/crypto/Certificate.h"
#include "platform/crypto/PrivateKey.h"

// Keys and certificates made on the spot for the crypto tests, with the
// OpenSSL API. Every certificate a test makes says which fault it exists to
// catch where the test makes it.
namespace crypto_test {

// RSA 2048 from the generator under test.
std::shared_ptr<platform::PrivateKey> newRsaKey();
// P-256: quick to make, for CA keys and for a key of the wrong type.
std::shared_ptr<platform::PrivateKey> newEcKey();
// The public half only (no private exponent), as a PrivateKey object.
std::shared_ptr<platform::PrivateKey> publicHalfOf(const platform::PrivateKey& key);

struct CertificateSpec {
    std::string commonName;
    const platform::PrivateKey* subjectKey = nullptr;
    // Empty issuer: self-signed with subjectKey.
    std::shared_ptr<X509> issuer;
    const platform::PrivateKey* issuerKey = nullptr;
    bool ca = false;
    // Validity relative to now.
    long notBeforeDays = -1;
    long notAfterDays = 365;
};

std::shared_ptr<X509> issue(const CertificateSpec& spec);

std::string der(X509* certificate);
std::string base64(std::string_view bytes);
std::string pem(X509* certificate);
std::string subjectOf(X509* certificate);

void writeFile(const std::filesystem::path& path, std::string_view contents);

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and standard error
};
// Runs a shell command with standard error folded into the output.
CommandResult run(const std::string& command);
// Single-quoted for the shell.
std::string quoted(const std::filesystem::path& path);

}  // namespace crypto_test
