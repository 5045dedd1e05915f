/*
 * Reads a PEM certificate with OpenSSL into the common name, the one-line Base64 DER and the
 * DD-MM-YYYY expiry that the tests compare. Each failed step is reported as a non-fatal test
 * failure, and the fields filled so far are returned. It also strips line breaks and "&#13;"
 * references from reply text so that text can be compared with that DER.
 */
#include "tests/service/IssuedCertificate.h"

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/core/Text.h"

namespace service_testing {

IssuedCertificate readIssuedCertificate(const std::string& pem) {
    IssuedCertificate result;
    // The BIO reads pem's buffer in place without a copy, and its owner frees it on every return
    // path.
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    if (!bio) {
        ADD_FAILURE() << "BIO_new_mem_buf failed";
        return result;
    }
    const std::unique_ptr<X509, decltype(&X509_free)> cert(
        PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), &X509_free);
    if (!cert) {
        ADD_FAILURE() << "the stand-in issued no readable certificate:\n" << pem;
        return result;
    }

    // If the subject has no common name, commonName stays empty because the buffer starts zeroed,
    // and the DER and expiry are still read.
    std::array<char, 256> cn{};
    if (X509_NAME_get_text_by_NID(X509_get_subject_name(cert.get()), NID_commonName, cn.data(),
                                  static_cast<int>(cn.size())) < 0) {
        ADD_FAILURE() << "the certificate has no common name";
    }
    result.commonName = cn.data();

    // With der null, i2d_X509 allocates the buffer itself, which is why derOwner releases it with
    // OPENSSL_free.
    unsigned char* der = nullptr;
    const int derLength = i2d_X509(cert.get(), &der);
    if (derLength <= 0) {
        ADD_FAILURE() << "i2d_X509 failed";
        return result;
    }
    const std::unique_ptr<unsigned char, void (*)(unsigned char*)> derOwner(
        der, [](unsigned char* p) { OPENSSL_free(p); });
    result.base64Der = platform::text::base64Encode(
        std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(derLength)));

    std::tm notAfter{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert.get()), &notAfter) != 1) {
        ADD_FAILURE() << "unreadable notAfter";
        return result;
    }
    std::array<char, 40> date{};
    // tm_mon counts from 0 and tm_year from 1900, so both are shifted to give a 1-based month and
    // a four-digit year.
    std::snprintf(date.data(), date.size(), "%02d-%02d-%04d", notAfter.tm_mday, notAfter.tm_mon + 1,
                  notAfter.tm_year + 1900);
    result.expiryDate = date.data();
    return result;
}

std::string withoutLineBreaks(const std::string& text) {
    // For example, "AB&#13;\r\nCD" becomes "ABCD".
    std::string result = platform::text::replaceAll(text, "&#13;", "");
    result = platform::text::replaceAll(result, "\r", "");
    return platform::text::replaceAll(result, "\n", "");
}

}  // namespace service_testing
