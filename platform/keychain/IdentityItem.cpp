/*
 * Looks up an imported leaf certificate in the default NSS certificate database by its DER bytes.
 * It checks that the certificate is stored permanently under a nickname and that a private key
 * matches it. It then fills the reported item with the nickname, store, subject, issuer, serial
 * and expiry.
 */
#include "platform/keychain/IdentityItem.h"

#include <time.h>

#include <array>

#include "platform/keychain/NssOwnership.h"

namespace platform::keychain {
namespace {

std::string hexWithColons(const SECItem& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned i = 0; i < bytes.len; ++i) {
        // Bytes 0x01 0xAB give 01:AB; an empty serial gives the empty string.
        if (i != 0) text += ':';
        text += kDigits[bytes.data[i] >> 4];
        text += kDigits[bytes.data[i] & 0x0F];
    }
    return text;
}

std::string utcTime(PRTime microseconds) {
    // PRTime counts microseconds, and the division truncates to whole seconds.
    const time_t seconds = static_cast<time_t>(microseconds / PR_USEC_PER_SEC);
    struct tm parts {};
    std::array<char, 32> text{};
    // A time gmtime_r cannot break down, or text that does not fit the buffer, gives an empty
    // string.
    if (gmtime_r(&seconds, &parts) == nullptr ||
        strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &parts) == 0) {
        return "";
    }
    return text.data();
}

}  // namespace

OSStatus describeIdentity(const BundleCertificate& leaf, const std::string& store,
                          ImportedItem& item) {
    SECItem der{siBuffer, const_cast<unsigned char*>(leaf.der.data()),
                static_cast<unsigned>(leaf.der.size())};
    const UniqueCertificate certificate(CERT_FindCertByDERCert(CERT_GetDefaultCertDB(), &der));
    // A temporary certificate (isperm false) or one without a nickname counts as not imported.
    if (!certificate || certificate->nickname == nullptr || !certificate->isperm) {
        return errImportIncomplete;
    }
    const UniquePrivateKey key(PK11_FindKeyByAnyCert(certificate.get(), nullptr));
    if (!key) return errImportIncomplete;

    item[kSecImportItemLabel] = certificate->nickname;
    item["store"] = store;
    item["subject"] = certificate->subjectName != nullptr ? certificate->subjectName : "";
    item["issuer"] = certificate->issuerName != nullptr ? certificate->issuerName : "";
    item["serial"] = hexWithColons(certificate->serialNumber);
    PRTime notBefore = 0;
    PRTime notAfter = 0;
    // notAfter is reported only when NSS reads the validity times; notBefore is read but not
    // reported.
    if (CERT_GetCertTimes(certificate.get(), &notBefore, &notAfter) == SECSuccess) {
        item["notAfter"] = utcTime(notAfter);
    }
    return errSecSuccess;
}

}  // namespace platform::keychain
