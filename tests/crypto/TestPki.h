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

// A certificate to make: self-signed unless issuedBy() says otherwise, valid
// from yesterday for a year, no CA.
class CertificateSpec {
public:
    CertificateSpec(std::string commonName, const platform::PrivateKey* subjectKey)
        : commonName_(std::move(commonName)), subjectKey_(subjectKey) {}
    CertificateSpec& issuedBy(std::shared_ptr<X509> issuer, const platform::PrivateKey* issuerKey) {
        issuer_ = std::move(issuer);
        issuerKey_ = issuerKey;
        return *this;
    }
    CertificateSpec& ca() {
        ca_ = true;
        return *this;
    }
    // Relative to now.
    CertificateSpec& validDays(long notBefore, long notAfter) {
        notBeforeDays_ = notBefore;
        notAfterDays_ = notAfter;
        return *this;
    }
    std::shared_ptr<X509> issue() const;

private:
    std::string commonName_;
    const platform::PrivateKey* subjectKey_;
    std::shared_ptr<X509> issuer_;
    const platform::PrivateKey* issuerKey_ = nullptr;
    bool ca_ = false;
    long notBeforeDays_ = -1;
    long notAfterDays_ = 365;
};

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
// One element of `openssl asn1parse` output.
struct Asn1Element {
    int depth = 0;
    long length = 0;
    std::string tag;    // "SEQUENCE", "cont [ 0 ]", ...
    std::string value;  // after the colon, if any
};
std::vector<Asn1Element> asn1Elements(const std::string& asn1parseOutput);

// Whether a command-line tool is on the PATH: tests that need one skip
// without it.
bool hasTool(const std::string& name);
// Single-quoted for the shell.
std::string quoted(const std::filesystem::path& path);

}  // namespace crypto_test
