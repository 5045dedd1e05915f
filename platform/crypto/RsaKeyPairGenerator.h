#pragma once

#include <memory>
#include <string>

#include "PrivateKey.h"

namespace platform {

// RSA key-pair generator (public exponent 65537). Reports the success and the
// error text of its own last call; reading them is no call.
class RsaKeyPairGenerator {
public:
    RsaKeyPairGenerator();
    ~RsaKeyPairGenerator();
    RsaKeyPairGenerator(const RsaKeyPairGenerator&) = delete;
    RsaKeyPairGenerator& operator=(const RsaKeyPairGenerator&) = delete;

    // A failed generation leaves no pair to export.
    [[nodiscard]] bool generate(int bits);
    // The private key of the generated pair, shared with the generator; empty
    // (and a failed call) when there is none.
    std::shared_ptr<PrivateKey> exportPrivateKey();

    bool lastCallSucceeded() const { return succeeded_; }
    const std::string& errorText() const { return errorText_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool succeeded_ = false;
    std::string errorText_;
};

}  // namespace platform
