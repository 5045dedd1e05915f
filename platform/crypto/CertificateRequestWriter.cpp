#include "platform/crypto/CertificateRequestWriter.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <string_view>

#include "platform/core/Text.h"
#include "platform/crypto/ErrorText.h"
#include "platform/crypto/OpenSslSupport.h"

namespace platform {
namespace {

using openssl::Owned;

// The caller strips exactly these header, footer and CR LF sequences and must
// be left with bare Base64, so the form is fixed byte for byte: CR LF after
// every line, the last included, and no empty line when the Base64 text fills
// its last line.
std::string requestPem(std::string_view der) {
    constexpr std::size_t kLineLength = 64;
    const std::string base64 = text::base64Encode(der);
    std::string pem = "-----BEGIN CERTIFICATE REQUEST-----\r\n";
    for (std::size_t start = 0; start < base64.size(); start += kLineLength) {
        pem.append(base64, start, kLineLength);
        pem += "\r\n";
    }
    pem += "-----END CERTIFICATE REQUEST-----\r\n";
    return pem;
}

}  // namespace

void CertificateRequestWriter::setCommonName(std::string commonName) {
    openssl::beginCall();
    commonName_ = std::move(commonName);
    openssl::succeed(succeeded_, errorText_);
}

std::string CertificateRequestWriter::writeRequest(const PrivateKey* key) {
    openssl::beginCall();
    ErrorText error("writeRequest");
    error.value("commonName", commonName_);
    const auto failed = [&](std::string_view what) {
        error.message(what).openSslErrors();
        openssl::fail(succeeded_, errorText_, error);
        return std::string();
    };

    if (key == nullptr || key->get() == nullptr) return failed("no private key");
    if (commonName_.empty()) return failed("no common name");
    if (EVP_PKEY_get_base_id(key->get()) != EVP_PKEY_RSA) {
        error.value("keyType", openssl::keyTypeName(key->get()));
        return failed("the request is signed with SHA-256 with RSA and needs an RSA key");
    }

    Owned<X509_REQ, X509_REQ_free> request(X509_REQ_new());
    if (!request) return failed("X509_REQ_new failed");
    if (X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) != 1) {
        return failed("X509_REQ_set_version failed");
    }
    // The explicit UTF8String type keeps the name independent of OpenSSL's
    // global string mask. The subject name belongs to the request.
    X509_NAME* subject = X509_REQ_get_subject_name(request.get());
    if (subject == nullptr ||
        X509_NAME_add_entry_by_NID(subject, NID_commonName, V_ASN1_UTF8STRING,
                                   reinterpret_cast<const unsigned char*>(commonName_.data()),
                                   static_cast<int>(commonName_.size()), -1, 0) != 1) {
        return failed("X509_NAME_add_entry_by_NID failed");
    }
    if (X509_REQ_set_pubkey(request.get(), key->get()) != 1) {
        return failed("X509_REQ_set_pubkey failed");
    }
    if (X509_REQ_sign(request.get(), key->get(), EVP_sha256()) <= 0) {
        return failed("X509_REQ_sign failed");
    }

    const int length = i2d_X509_REQ(request.get(), nullptr);
    if (length <= 0) return failed("i2d_X509_REQ failed");
    std::string der(static_cast<std::size_t>(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_X509_REQ(request.get(), &out) != length) return failed("i2d_X509_REQ failed");

    openssl::succeed(succeeded_, errorText_);
    return requestPem(der);
}

}  // namespace platform
