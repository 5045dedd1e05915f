#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

// Ownership of the OpenSSL objects the stand-in makes, and its one way of
// reporting a failed call.
namespace standin::ossl {

template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Free>>;

using Bio = Owned<BIO, BIO_free_all>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using KeyContext = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using Certificate = Owned<X509, X509_free>;
using Request = Owned<X509_REQ, X509_REQ_free>;
using Name = Owned<X509_NAME, X509_NAME_free>;
using Extension = Owned<X509_EXTENSION, X509_EXTENSION_free>;
using Integer = Owned<ASN1_INTEGER, ASN1_INTEGER_free>;
using BigNumber = Owned<BIGNUM, BN_free>;

// Throws std::runtime_error with `what` and everything on OpenSSL's error
// queue (which it empties).
[[noreturn]] void fail(const std::string& what);

// The PEM text of a certificate or a private key (unencrypted).
std::string toPem(X509* certificate);
std::string toPem(EVP_PKEY* key);
// Every certificate in a PEM text, in order; throws when there is none.
std::vector<Certificate> certificatesFromPem(const std::string& pem);
Key keyFromPem(const std::string& pem);

}  // namespace standin::ossl
