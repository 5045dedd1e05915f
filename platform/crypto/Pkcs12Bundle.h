#pragma once

#include <optional>
#include <string>

#include "Certificate.h"
#include "PrivateKey.h"

namespace platform {

// PKCS#12 writer. Reports the success and the error text of its own last call;
// reading them is no call.
class Pkcs12Bundle {
public:
    // Fails for an empty key or chain, a key other than RSA, and a key whose
    // public half does not match the chain's leaf. A failed call leaves nothing
    // added.
    [[nodiscard]] bool addPrivateKey(const PrivateKey* key, const CertificateChain* chain);
    // Version 3; shrouded key bag first (plain data safe), then the certificates
    // in chain order in an encrypted safe; pbeWithSHAAnd3-KeyTripleDES-CBC with
    // 2000 iterations; HMAC-SHA1 MAC with 2000 iterations; the key and the leaf
    // share a 16-byte localKeyID (MD5 of the PKCS#1 RSAPublicKey DER); no
    // friendly name. nullopt when it fails.
    std::optional<std::string> bytes(const std::string& password);

    bool lastCallSucceeded() const { return succeeded_; }
    const std::string& errorText() const { return errorText_; }

private:
    std::shared_ptr<EVP_PKEY> key_;
    CertificateChain chain_;
    bool succeeded_ = false;
    std::string errorText_;
};

}  // namespace platform
