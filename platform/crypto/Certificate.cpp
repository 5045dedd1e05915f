#include "platform/crypto/Certificate.h"

#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <optional>

#include "platform/core/Settings.h"
#include "platform/core/Text.h"
#include "platform/crypto/ErrorText.h"
#include "platform/crypto/OpenSslSupport.h"

namespace platform {
namespace {

using openssl::Owned;

// Hashed folder of the system's CA certificates: looked up per issuer, so it
// costs next to nothing when the chain needs none of them.
constexpr const char* kSystemCertificateFolder = "/etc/ssl/certs";

// The web service wraps its Base64 in XML and may break it into lines with
// CR LF, the CR written as a character reference.
std::string withoutLayout(std::string_view text) {
    std::string withoutReferences;
    withoutReferences.reserve(text.size());
    constexpr std::string_view kCarriageReturnReference = "&#13;";
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at, kCarriageReturnReference.size()) == kCarriageReturnReference) {
            at += kCarriageReturnReference.size();
        } else {
            withoutReferences += text[at++];
        }
    }
    std::string cleaned;
    cleaned.reserve(withoutReferences.size());
    for (const char c : withoutReferences) {
        if (c != ' ' && c != '\r' && c != '\n' && c != '\t') cleaned += c;
    }
    return cleaned;
}

// The position of the first certificate that already stood earlier in the
// chain, or -1. Two CAs that certify each other (cross-signed roots) send the
// builder round and round until its depth limit.
int firstRepeatIn(STACK_OF(X509) * chain) {
    for (int i = 1; i < sk_X509_num(chain); ++i) {
        for (int earlier = 0; earlier < i; ++earlier) {
            if (X509_cmp(sk_X509_value(chain, i), sk_X509_value(chain, earlier)) == 0) return i;
        }
    }
    return -1;
}

// Verification is used only to collect the chain. Stopping before a root,
// a self-signed certificate, a certificate outside its validity period and a
// chain that goes round a pair of CAs are no reason to refuse it: the
// certificate alone is a valid chain, and the chain is cut where it starts
// going round. Anything else below the loop (a broken signature, a CA that
// may not issue) still fails.
int tolerateIncompleteChain(int preverified, X509_STORE_CTX* context) {
    if (preverified == 1) return 1;
    const int repeat = firstRepeatIn(X509_STORE_CTX_get0_chain(context));
    if (repeat >= 0 && X509_STORE_CTX_get_error_depth(context) >= repeat) return 1;
    switch (X509_STORE_CTX_get_error(context)) {
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
        case X509_V_ERR_CERT_NOT_YET_VALID:
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
        case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
            return 1;
        default:
            return 0;
    }
}

}  // namespace

bool Certificate::loadFromBase64(std::string_view text) {
    openssl::beginCall();
    // A failed load leaves nothing loaded, not the previous certificate.
    cert_.reset();
    ErrorText error("loadFromBase64");
    const auto failed = [&](std::string_view what) {
        error.message(what).openSslErrors();
        return openssl::fail(succeeded_, errorText_, error);
    };

    const std::string base64 = withoutLayout(text);
    error.value("characters", std::to_string(base64.size()));
    if (base64.empty()) return failed("no certificate text");
    // Strict: anything but canonical Base64 is no certificate text.
    const std::optional<std::string> der = text::base64Decode(base64);
    if (!der) return failed("the text is not Base64");

    const auto* start = reinterpret_cast<const unsigned char*>(der->data());
    const unsigned char* end = start;
    Owned<X509, X509_free> certificate(d2i_X509(nullptr, &end, static_cast<long>(der->size())));
    if (!certificate) return failed("the data is not a DER X.509 certificate");
    const auto used = static_cast<std::size_t>(end - start);
    if (used != der->size()) {
        error.value("trailingBytes", std::to_string(der->size() - used));
        return failed("more data follows the certificate");
    }

    cert_ = std::shared_ptr<X509>(certificate.release(), X509_free);
    return openssl::succeed(succeeded_, errorText_);
}

std::shared_ptr<PublicKey> Certificate::exportPublicKey() {
    openssl::beginCall();
    ErrorText error("exportPublicKey");
    if (!cert_) {
        error.message("no certificate loaded");
        openssl::fail(succeeded_, errorText_, error);
        return {};
    }
    const EVP_PKEY* key = X509_get0_pubkey(cert_.get());
    if (key == nullptr) {
        error.value("subject", openssl::subjectLine(cert_.get()));
        error.message("the certificate's public key cannot be read").openSslErrors();
        openssl::fail(succeeded_, errorText_, error);
        return {};
    }
    auto exported = std::make_shared<PublicKey>(openssl::keyTypeName(key));
    openssl::succeed(succeeded_, errorText_);
    return exported;
}

std::shared_ptr<CertificateChain> Certificate::buildChain() {
    openssl::beginCall();
    ErrorText error("buildChain");
    const auto failed = [&](std::string_view what) {
        error.message(what).openSslErrors();
        openssl::fail(succeeded_, errorText_, error);
        return std::shared_ptr<CertificateChain>();
    };
    if (!cert_) return failed("no certificate loaded");
    error.value("subject", openssl::subjectLine(cert_.get()));

    Owned<X509_STORE, X509_STORE_free> store(X509_STORE_new());
    if (!store) return failed("X509_STORE_new failed");
    // Without the system folder the chain only ends sooner, which is no
    // failure; what the folder may have queued must not reach a later text.
    if (X509_STORE_load_path(store.get(), kSystemCertificateFolder) != 1) ERR_clear_error();
    const std::string caFile = settings::caFile();
    if (!caFile.empty() && X509_STORE_load_file(store.get(), caFile.c_str()) != 1) {
        error.value("caFile", caFile);
        return failed("the CA file cannot be read");
    }

    Owned<X509_STORE_CTX, X509_STORE_CTX_free> context(X509_STORE_CTX_new());
    if (!context) return failed("X509_STORE_CTX_new failed");
    if (X509_STORE_CTX_init(context.get(), store.get(), cert_.get(), nullptr) != 1) {
        return failed("X509_STORE_CTX_init failed");
    }
    X509_STORE_CTX_set_verify_cb(context.get(), tolerateIncompleteChain);
    if (X509_verify_cert(context.get()) != 1) {
        const int code = X509_STORE_CTX_get_error(context.get());
        ErrorText verify("verify");
        verify.value("error", X509_verify_cert_error_string(code))
            .value("code", std::to_string(code))
            .value("depth", std::to_string(X509_STORE_CTX_get_error_depth(context.get())));
        if (X509* current = X509_STORE_CTX_get_current_cert(context.get())) {
            verify.value("certificate", openssl::subjectLine(current));
        }
        error.nested(verify);
        return failed("the certificate chain cannot be built");
    }

    Owned<STACK_OF(X509), openssl::freeCertificateStack> found(
        X509_STORE_CTX_get1_chain(context.get()));
    if (!found || sk_X509_num(found.get()) == 0) return failed("X509_STORE_CTX_get1_chain failed");
    const int repeat = firstRepeatIn(found.get());
    const int length = repeat >= 0 ? repeat : sk_X509_num(found.get());
    auto chain = std::make_shared<CertificateChain>();
    for (int i = 0; i < length; ++i) {
        X509* certificate = sk_X509_value(found.get(), i);
        if (X509_up_ref(certificate) != 1) return failed("X509_up_ref failed");
        chain->emplace_back(certificate, X509_free);
    }
    openssl::succeed(succeeded_, errorText_);
    return chain;
}

}  // namespace platform
