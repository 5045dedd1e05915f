/*
 * Turns the certificate request form into the service's XML reply. It checks that both codes are
 * present, decodes the Base64 request, and verifies its DER and self-signature. It then has the CA
 * issue a client certificate whose CN is certificateLabel's output. Every failure becomes a
 * refusal instead of an exception, so the caller always sends status 200.
 */
#include "tools/standin-service/CertificateRequestAnswer.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace standin {
namespace {

using namespace std::chrono_literals;

// 730 days; leap days are not counted.
constexpr auto kClientValidity = 2 * 365 * 24h;
constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The message goes into the XML unescaped; each caller in this file passes fixed text.
std::string refusal(const std::string& message) {
    return std::string(kXmlDeclaration) + "<Antwoord><Foutbericht>" + message +
           "</Foutbericht></Antwoord>";
}

// Strict standard Base64 (RFC 4648, 4): the alphabet, "=" fill only at the end.
std::optional<std::string> decodeBase64(const std::string& text) {
    if (text.empty() || text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    // At most two trailing "=" count as fill; any other "=" reaches value() and refuses the text.
    size_t fill = 0;
    while (fill < 2 && text[text.size() - 1 - fill] == '=') ++fill;
    std::string bytes;
    unsigned int bits = 0;
    int held = 0;
    for (size_t i = 0; i < text.size() - fill; ++i) {
        const int v = value(text[i]);
        if (v < 0) return std::nullopt;
        // Each character adds six bits, and a byte goes out whenever eight are held. For "TWE="
        // (19, 22, 4): after W, 1238 with 12 bits gives (1238>>4)&0xFF = 77, 'M'; after E, 79236
        // with 10 bits gives (79236>>2)&0xFF = 97, 'a'. Leftover bits are dropped, and unsigned
        // wrap-around of bits is harmless since only low bits are read.
        bits = (bits << 6) | static_cast<unsigned int>(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            bytes += static_cast<char>((bits >> held) & 0xFF);
        }
    }
    return bytes;
}

std::string base64Der(X509* certificate) {
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0) ossl::fail("i2d_X509");
    // A 100-byte DER needs 4 * 34 = 136 characters plus the NUL that EVP_EncodeBlock writes; the
    // resize then trims to the 136 written.
    std::string encoded(4 * ((static_cast<size_t>(length) + 2) / 3) + 1, '\0');
    const int written =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()), der, length);
    OPENSSL_free(der);
    encoded.resize(static_cast<size_t>(written));
    return encoded;
}

// The key certified in place of the requested one. RSA like the client's, so
// that only the pairing differs; made once, since it costs a noticeable moment.
EVP_PKEY* otherKey() {
    static std::once_flag once;
    static ossl::Key key;
    // If generation throws, call_once leaves the flag unset and a later call tries again.
    std::call_once(once, [] {
        key.reset(EVP_RSA_gen(2048));
        if (!key) ossl::fail("EVP_RSA_gen");
    });
    return key.get();
}

}  // namespace

std::string certificateLabel(const std::string& userNumber, std::time_t notAfter,
                             const std::string& serialHex) {
    static constexpr std::array<const char*, 12> kMonths = {
        "JAN", "FEB", "MAA", "APR", "MEI", "JUN", "JUL", "AUG", "SEP", "OKT", "NOV", "DEC"};
    std::tm date{};
    if (gmtime_r(&notAfter, &date) == nullptr) throw std::runtime_error("gmtime_r");
    char text[16];
    // tm_year counts from 1900, so % 100 gives two digits; the result is seven characters, well
    // within the buffer.
    std::snprintf(text, sizeof text, "%02d%s%02d", date.tm_mday, kMonths.at(date.tm_mon),
                  date.tm_year % 100);
    return userNumber + "-" + text + "-" + serialHex;
}

CertificateRequestAnswer answerCertificateRequest(const FormFields& form,
                                                  const CertificateAuthority& authority,
                                                  IssuedKey issuedKey) {
    // The checks run in this order and only the first problem is reported; the verification code
    // only has to be non-empty.
    const std::string userNumber = formField(form, "gebruikersnummer");
    if (formField(form, "verificatiecode").empty()) {
        return {refusal("Ongeldige aanvraag: de verificatiecode ontbreekt."), ""};
    }
    if (userNumber.empty()) {
        return {refusal("Ongeldige aanvraag: het gebruikersnummer ontbreekt."), ""};
    }
    const std::optional<std::string> der =
        decodeBase64(formField(form, "base64CertificateSigningRequest"));
    if (!der) {
        return {refusal("Ongeldige aanvraag: het certificaatverzoek ontbreekt of is geen geldige "
                        "Base64-tekst."),
                ""};
    }
    const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
    ossl::Request request(d2i_X509_REQ(nullptr, &cursor, static_cast<long>(der->size())));
    // Bytes left after the DER structure refuse the request too; ERR_clear_error keeps this
    // failure out of a later ossl::fail message.
    if (!request || cursor != reinterpret_cast<const unsigned char*>(der->data()) + der->size()) {
        ERR_clear_error();
        return {refusal("Ongeldige aanvraag: het certificaatverzoek is onleesbaar."), ""};
    }
    EVP_PKEY* requestKey = X509_REQ_get0_pubkey(request.get());
    // The signature is checked with the request's own key, which shows the sender holds the
    // matching private key.
    if (requestKey == nullptr || X509_REQ_verify(request.get(), requestKey) != 1) {
        ERR_clear_error();
        return {
            refusal("Ongeldige aanvraag: de handtekening van het certificaatverzoek klopt niet."),
            ""};
    }

    // Whole seconds: the label's date must be the date the certificate carries.
    const auto notAfter = std::chrono::time_point_cast<std::chrono::seconds>(
        std::chrono::system_clock::now() + kClientValidity);
    const ossl::BigNumber serial = randomSerial();
    const std::string label = certificateLabel(
        userNumber, std::chrono::system_clock::to_time_t(notAfter), toHex(serial.get()));
    ossl::Certificate certificate;
    try {
        // With IssuedKey::Other the CN still names this user, but the certificate certifies
        // otherKey().
        certificate = authority.issue(CertificateUse::Client,
                                      issuedKey == IssuedKey::Other ? otherKey() : requestKey,
                                      label, notAfter, serial.get());
    } catch (const std::runtime_error&) {
        // A user number no certificate can carry (too long for a CN, not UTF-8).
        return {refusal("Ongeldige aanvraag: voor dit gebruikersnummer kan geen certificaat "
                        "worden gemaakt."),
                ""};
    }
    return {std::string(kXmlDeclaration) + "<Antwoord><Base64Certificate>" +
                base64Der(certificate.get()) + "</Base64Certificate></Antwoord>",
            ossl::toPem(certificate.get())};
}

}  // namespace standin
