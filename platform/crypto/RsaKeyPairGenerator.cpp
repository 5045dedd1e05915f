/*
 * Generates an RSA key pair through OpenSSL's EVP interface and hands out its private key.
 * generate() stores a key only when every step succeeds, and exportPrivateKey() wraps a new
 * reference to that same key in a PrivateKey. Each call first clears the thread's OpenSSL error
 * queue and ends in succeed or fail, which set what lastCallSucceeded() and errorText() report.
 */
#include "platform/crypto/RsaKeyPairGenerator.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "platform/crypto/ErrorText.h"
#include "platform/crypto/OpenSslSupport.h"

namespace platform {

using openssl::Owned;

struct RsaKeyPairGenerator::Impl {
    Owned<EVP_PKEY, EVP_PKEY_free> key;
};

RsaKeyPairGenerator::RsaKeyPairGenerator() : impl_(std::make_unique<Impl>()) {}

RsaKeyPairGenerator::~RsaKeyPairGenerator() = default;

bool RsaKeyPairGenerator::generate(int bits) {
    openssl::beginCall();
    // A failed generation leaves no pair behind to export.
    impl_->key.reset();

    ErrorText error("generate");
    error.value("bits", std::to_string(bits));
    // Each failure names the OpenSSL call and adds the queued OpenSSL errors. The bits value is
    // already in the text, so the report shows which size failed.
    const auto failed = [&](std::string_view call) {
        error.message(std::string(call) + " failed").openSslErrors();
        return openssl::fail(succeeded_, errorText_, error);
    };

    Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    if (!context) return failed("EVP_PKEY_CTX_new_from_name");
    if (EVP_PKEY_keygen_init(context.get()) <= 0) return failed("EVP_PKEY_keygen_init");
    if (EVP_PKEY_CTX_set_rsa_keygen_bits(context.get(), bits) <= 0) {
        return failed("EVP_PKEY_CTX_set_rsa_keygen_bits");
    }
    Owned<BIGNUM, BN_free> exponent(BN_new());
    if (!exponent || BN_set_word(exponent.get(), RSA_F4) != 1) return failed("BN_set_word");
    if (EVP_PKEY_CTX_set1_rsa_keygen_pubexp(context.get(), exponent.get()) <= 0) {
        return failed("EVP_PKEY_CTX_set1_rsa_keygen_pubexp");
    }
    EVP_PKEY* generated = nullptr;
    const int result = EVP_PKEY_generate(context.get(), &generated);
    // The key is owned at once, so it is freed on the failure path whatever EVP_PKEY_generate
    // returned.
    Owned<EVP_PKEY, EVP_PKEY_free> key(generated);
    if (result <= 0 || !key) return failed("EVP_PKEY_generate");

    impl_->key = std::move(key);
    return openssl::succeed(succeeded_, errorText_);
}

std::shared_ptr<PrivateKey> RsaKeyPairGenerator::exportPrivateKey() {
    openssl::beginCall();
    ErrorText error("exportPrivateKey");
    if (!impl_->key) {
        error.message("no key pair has been generated");
        openssl::fail(succeeded_, errorText_, error);
        return {};
    }
    // The extra reference belongs to the PrivateKey made below, which frees it. The generator
    // keeps its own reference, so both share the key.
    if (EVP_PKEY_up_ref(impl_->key.get()) != 1) {
        error.message("EVP_PKEY_up_ref failed").openSslErrors();
        openssl::fail(succeeded_, errorText_, error);
        return {};
    }
    auto exported = std::make_shared<PrivateKey>(impl_->key.get());
    openssl::succeed(succeeded_, errorText_);
    return exported;
}

}  // namespace platform
