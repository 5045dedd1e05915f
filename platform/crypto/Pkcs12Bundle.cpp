#include "platform/crypto/Pkcs12Bundle.h"

#include <openssl/encoder.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <array>

#include "platform/crypto/ErrorText.h"
#include "platform/crypto/OpenSslSupport.h"

namespace platform {
namespace {

using openssl::Owned;

// The classic layout every PKCS#12 reader accepts, the keychain import among
// them: both safes with 3DES and 2000 iterations, the MAC below HMAC-SHA1.
constexpr int kEncryption = NID_pbe_WithSHA1And3_Key_TripleDES_CBC;
constexpr int kIterations = 2000;
constexpr int kLocalKeyIdLength = 16;
using LocalKeyId = std::array<unsigned char, kLocalKeyIdLength>;

// MD5 of the PKCS#1 RSAPublicKey DER; the "type-specific" structure of an RSA
// public key is exactly that (the same bytes as i2d_RSAPublicKey).
bool computeLocalKeyId(EVP_PKEY* key, LocalKeyId& id, ErrorText& error) {
    ErrorText inner("localKeyId");
    const auto failed = [&](std::string_view what) {
        inner.message(what).openSslErrors();
        error.nested(inner);
        return false;
    };
    Owned<OSSL_ENCODER_CTX, OSSL_ENCODER_CTX_free> encoder(
        OSSL_ENCODER_CTX_new_for_pkey(key, EVP_PKEY_PUBLIC_KEY, "DER", "type-specific", nullptr));
    if (!encoder || OSSL_ENCODER_CTX_get_num_encoders(encoder.get()) == 0) {
        return failed("no encoder for the RSA public key");
    }
    unsigned char* der = nullptr;
    std::size_t length = 0;
    const int encoded = OSSL_ENCODER_to_data(encoder.get(), &der, &length);
    Owned<unsigned char, openssl::freeBuffer> ownedDer(der);
    if (encoded != 1 || !ownedDer) return failed("OSSL_ENCODER_to_data failed");
    unsigned int digestLength = 0;
    if (EVP_Digest(ownedDer.get(), length, id.data(), &digestLength, EVP_md5(), nullptr) != 1 ||
        digestLength != id.size()) {
        return failed("EVP_Digest MD5 failed");
    }
    return true;
}

}  // namespace

bool Pkcs12Bundle::addPrivateKey(const PrivateKey* key, const CertificateChain* chain) {
    openssl::beginCall();
    // A failed call leaves nothing to bundle, not what an earlier call added.
    key_.reset();
    chain_.clear();
    ErrorText error("addPrivateKey");
    const auto failed = [&](std::string_view what) {
        error.message(what).openSslErrors();
        return openssl::fail(succeeded_, errorText_, error);
    };

    if (key == nullptr || key->get() == nullptr) return failed("no private key");
    if (chain == nullptr || chain->empty()) return failed("no certificate");
    for (const auto& certificate : *chain) {
        if (!certificate) return failed("an empty entry in the certificate chain");
    }
    X509* leaf = chain->front().get();
    error.value("subject", openssl::subjectLine(leaf));
    if (EVP_PKEY_get_base_id(key->get()) != EVP_PKEY_RSA) {
        error.value("keyType", openssl::keyTypeName(key->get()));
        return failed("only RSA keys can be bundled");
    }
    // The low-level PKCS#12 calls bundle any key with any certificate, and the
    // keychain then links the wrong key to the certificate and reports the
    // identity as installed.
    if (X509_check_private_key(leaf, key->get()) != 1) {
        return failed("the private key does not belong to the certificate");
    }
    if (EVP_PKEY_up_ref(key->get()) != 1) return failed("EVP_PKEY_up_ref failed");
    key_ = std::shared_ptr<EVP_PKEY>(key->get(), EVP_PKEY_free);
    chain_ = *chain;
    return openssl::succeed(succeeded_, errorText_);
}

std::optional<std::string> Pkcs12Bundle::bytes(const std::string& password) {
    openssl::beginCall();
    // Never the password: the text goes to the system log and the details log.
    ErrorText error("bytes");
    const auto failed = [&](std::string_view what) {
        error.message(what).openSslErrors();
        openssl::fail(succeeded_, errorText_, error);
        return std::optional<std::string>();
    };
    if (!key_ || chain_.empty()) return failed("no private key and certificate added");

    LocalKeyId localKeyId{};
    if (!computeLocalKeyId(key_.get(), localKeyId, error)) {
        return failed("the local key identifier cannot be made");
    }

    Owned<STACK_OF(PKCS12_SAFEBAG), openssl::freeSafeBagStack> keyBags(
        sk_PKCS12_SAFEBAG_new_null());
    if (!keyBags) return failed("sk_PKCS12_SAFEBAG_new_null failed");
    STACK_OF(PKCS12_SAFEBAG)* keyBagList = keyBags.get();
    // The bag belongs to the stack.
    PKCS12_SAFEBAG* keyBag =
        PKCS12_add_key(&keyBagList, key_.get(), 0, kIterations, kEncryption, password.c_str());
    if (keyBag == nullptr) return failed("PKCS12_add_key failed");
    if (PKCS12_add_localkeyid(keyBag, localKeyId.data(), kLocalKeyIdLength) != 1) {
        return failed("PKCS12_add_localkeyid failed");
    }

    Owned<STACK_OF(PKCS12_SAFEBAG), openssl::freeSafeBagStack> certificateBags(
        sk_PKCS12_SAFEBAG_new_null());
    if (!certificateBags) return failed("sk_PKCS12_SAFEBAG_new_null failed");
    STACK_OF(PKCS12_SAFEBAG)* certificateBagList = certificateBags.get();
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        // PKCS12_add_cert turns an alias or key id kept with the certificate
        // (PEM_read_X509_AUX) into friendlyName and localKeyID attributes. The
        // DER copy carries neither.
        Owned<X509, X509_free> plain(X509_dup(chain_[i].get()));
        if (!plain) return failed("X509_dup failed");
        PKCS12_SAFEBAG* bag = PKCS12_add_cert(&certificateBagList, plain.get());
        if (bag == nullptr) return failed("PKCS12_add_cert failed");
        if (i == 0 && PKCS12_add_localkeyid(bag, localKeyId.data(), kLocalKeyIdLength) != 1) {
            return failed("PKCS12_add_localkeyid failed");
        }
    }

    Owned<STACK_OF(PKCS7), openssl::freePkcs7Stack> safes(sk_PKCS7_new_null());
    if (!safes) return failed("sk_PKCS7_new_null failed");
    STACK_OF(PKCS7)* safeList = safes.get();
    // The key bag is shrouded already, so its safe is plain data. The NID of
    // the certificate safe must be given: 0 means RC2-40, which needs the
    // legacy provider.
    if (PKCS12_add_safe(&safeList, keyBags.get(), -1, 0, nullptr) != 1) {
        return failed("PKCS12_add_safe for the key failed");
    }
    if (PKCS12_add_safe(&safeList, certificateBags.get(), kEncryption, kIterations,
                        password.c_str()) != 1) {
        return failed("PKCS12_add_safe for the certificates failed");
    }
    Owned<PKCS12, PKCS12_free> bundle(PKCS12_add_safes(safes.get(), 0));
    if (!bundle) return failed("PKCS12_add_safes failed");
    if (PKCS12_set_mac(bundle.get(), password.c_str(), -1, nullptr, 0, kIterations, EVP_sha1()) !=
        1) {
        return failed("PKCS12_set_mac failed");
    }

    const int length = i2d_PKCS12(bundle.get(), nullptr);
    if (length <= 0) return failed("i2d_PKCS12 failed");
    std::string der(static_cast<std::size_t>(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_PKCS12(bundle.get(), &out) != length) return failed("i2d_PKCS12 failed");

    openssl::succeed(succeeded_, errorText_);
    return der;
}

}  // namespace platform
