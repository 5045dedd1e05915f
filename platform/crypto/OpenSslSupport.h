#pragma once

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <array>
#include <memory>
#include <string>

#include "platform/crypto/ErrorText.h"

// Internal to the crypto kinds: ownership of OpenSSL objects, names for error
// texts and the bookkeeping of an object's report of its last call.
namespace platform::openssl {

template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

// Takes ownership of an OpenSSL object: Owned<X509, X509_free> cert(X509_new());
template <typename T, auto Free>
using Owned = std::unique_ptr<T, Deleter<Free>>;

// The stack macros are not functions, so they cannot be template arguments.
inline void freeCertificateStack(STACK_OF(X509) * stack) {
    sk_X509_pop_free(stack, X509_free);
}
inline void freeSafeBagStack(STACK_OF(PKCS12_SAFEBAG) * stack) {
    sk_PKCS12_SAFEBAG_pop_free(stack, PKCS12_SAFEBAG_free);
}
inline void freePkcs7Stack(STACK_OF(PKCS7) * stack) {
    sk_PKCS7_pop_free(stack, PKCS7_free);
}
// OPENSSL_free is a macro over CRYPTO_free(pointer, file, line).
inline void freeBuffer(unsigned char* buffer) {
    OPENSSL_free(buffer);
}

// A key's type as a short name ("RSA", "EC", "ED25519", ...).
inline std::string keyTypeName(const EVP_PKEY* key) {
    if (const char* name = EVP_PKEY_get0_type_name(key)) return name;
    if (const char* name = OBJ_nid2sn(EVP_PKEY_get_base_id(key))) return name;
    return "unknown";
}

// A certificate's subject in one line ("/CN=Jansen") for error texts.
inline std::string subjectLine(X509* certificate) {
    std::array<char, 256> buffer{};
    X509_NAME_oneline(X509_get_subject_name(certificate), buffer.data(),
                      static_cast<int>(buffer.size()));
    return buffer.data();
}

// Every call starts from a fresh report: the error text describes this call
// only, and OpenSSL messages left over from someone else's failure must not
// be drained into it.
inline void beginCall() {
    ERR_clear_error();
}

inline bool succeed(bool& succeeded, std::string& errorText) {
    succeeded = true;
    errorText.clear();
    return true;
}

inline bool fail(bool& succeeded, std::string& errorText, const ErrorText& error) {
    succeeded = false;
    errorText = error.str();
    return false;
}

}  // namespace platform::openssl
