#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_st X509;

namespace platform {

class PublicKey {
public:
    explicit PublicKey(std::string keyType) : keyType_(std::move(keyType)) {}
    // A short name of the key's type, e.g. "RSA".
    const std::string& keyType() const { return keyType_; }

private:
    std::string keyType_;
};

// Leaf first; each element shares ownership of its OpenSSL certificate.
using CertificateChain = std::vector<std::shared_ptr<X509>>;

// X.509 certificate reader. Reports the success and the error text of its own
// last call; reading them is no call.
class Certificate {
public:
    // Loads one certificate from Base64 DER text, ignoring line breaks, blanks,
    // tabs and the character reference "&#13;". Strict Base64, exactly one DER
    // certificate (data after it: failure). A failed load leaves nothing loaded.
    [[nodiscard]] bool loadFromBase64(std::string_view text);
    // Judge by lastCallSucceeded().
    std::shared_ptr<PublicKey> exportPublicKey();
    // Leaf first, from the system trust store plus the CA-file setting. A chain
    // that stops before a root, a self-signed certificate and certificates
    // outside their validity period are no failure; a broken issuer signature,
    // an unreadable CA file or nothing loaded are. Judge by lastCallSucceeded().
    std::shared_ptr<CertificateChain> buildChain();

    bool lastCallSucceeded() const { return succeeded_; }
    const std::string& errorText() const { return errorText_; }
    X509* get() const { return cert_.get(); }

private:
    std::shared_ptr<X509> cert_;
    bool succeeded_ = false;
    std::string errorText_;
};

}  // namespace platform
