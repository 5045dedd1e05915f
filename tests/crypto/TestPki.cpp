/*
 * Builds throwaway keys and X.509 certificates for the crypto tests through the OpenSSL API, turns
 * certificates into DER, base64 or PEM text, and runs shell commands whose `openssl asn1parse`
 * output it splits into elements. Every helper throws std::runtime_error through require() when a
 * step fails, so a test stops at the first broken call. CertificateSpec gathers a subject name, a
 * subject key, an optional issuer and a CA flag. issue() then fills in, extends and signs one
 * certificate, taking serial numbers from a counter shared by every spec in the process.
 */
#include "tests/crypto/TestPki.h"

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/crypto/OpenSslSupport.h"
#include "platform/crypto/RsaKeyPairGenerator.h"
#include "tests/support/TempNssDatabase.h"

namespace crypto_test {
namespace {

// Throws rather than asserting, so helpers that return values can fail too; the prefix and `what`
// name the step that broke.
void require(bool condition, const char* what) {
    if (!condition) throw std::runtime_error(std::string("test PKI: ") + what);
}

using platform::openssl::Owned;

}  // namespace

std::shared_ptr<platform::PrivateKey> newRsaKey() {
    platform::RsaKeyPairGenerator generator;
    require(generator.generate(2048), "RSA key generation");
    auto key = generator.exportPrivateKey();
    require(key != nullptr, "RSA key export");
    return key;
}

std::shared_ptr<platform::PrivateKey> newEcKey() {
    // The shared_ptr is never null, so a failed EVP_EC_gen is caught through get().
    auto key = std::make_shared<platform::PrivateKey>(EVP_EC_gen("P-256"));
    require(key->get() != nullptr, "EC key generation");
    return key;
}

std::shared_ptr<platform::PrivateKey> publicHalfOf(const platform::PrivateKey& key) {
    unsigned char* encoded = nullptr;
    // With a null output pointer, i2d_PUBKEY allocates the buffer itself and stores it in
    // `encoded`; writing only the public key info is what leaves the private part behind.
    const int length = i2d_PUBKEY(key.get(), &encoded);
    // Taken into Owned before the check, so the buffer is freed through freeBuffer even when
    // require throws.
    Owned<unsigned char, platform::openssl::freeBuffer> owned(encoded);
    require(length > 0, "i2d_PUBKEY");
    // d2i_PUBKEY advances its input pointer, so it gets a copy and `owned` keeps the start for
    // freeing.
    const unsigned char* in = owned.get();
    auto publicKey = std::make_shared<platform::PrivateKey>(d2i_PUBKEY(nullptr, &in, length));
    require(publicKey->get() != nullptr, "d2i_PUBKEY");
    return publicKey;
}

std::shared_ptr<X509> CertificateSpec::issue() const {
    // One counter for all specs and calls, so certificates made in one test process get distinct
    // serials 1, 2, 3, and so on.
    static long serial = 1;
    std::shared_ptr<X509> certificate(X509_new(), X509_free);
    require(certificate != nullptr, "X509_new");
    X509* x = certificate.get();
    require(X509_set_version(x, X509_VERSION_3) == 1, "version");
    require(ASN1_INTEGER_set(X509_get_serialNumber(x), serial++) == 1, "serial");
    // Day offsets become seconds: the defaults -1 and 365 put notBefore 86,400 s in the past and
    // notAfter 31,536,000 s ahead.
    require(X509_gmtime_adj(X509_getm_notBefore(x), notBeforeDays_ * 86400) != nullptr,
            "notBefore");
    require(X509_gmtime_adj(X509_getm_notAfter(x), notAfterDays_ * 86400) != nullptr, "notAfter");
    X509_NAME* name = X509_get_subject_name(x);
    // Length -1 makes OpenSSL measure the string; loc -1 with set 0 appends the common name as a
    // new entry.
    require(X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(commonName_.c_str()),
                                       -1, -1, 0) == 1,
            "subject");
    // Without an issuer the certificate names itself as issuer, which makes it self-signed.
    X509* issuer = issuer_ ? issuer_.get() : x;
    require(X509_set_issuer_name(x, X509_get_subject_name(issuer)) == 1, "issuer");
    require(X509_set_pubkey(x, subjectKey_->get()) == 1, "public key");
    if (ca_) {
        X509V3_CTX context;
        // Gives extension parsing the issuer and subject certificates, with no request or CRL.
        X509V3_set_ctx(&context, issuer, x, nullptr, nullptr, 0);
        for (const auto& [nid, value] :
             {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
              std::pair{NID_key_usage, "critical,keyCertSign,cRLSign"}}) {
            // Both extensions are marked critical. X509_add_ext keeps its own copy, so the local
            // one is freed before the result is checked, and a throw leaks nothing.
            X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
            require(extension != nullptr, "extension");
            const int added = X509_add_ext(x, extension, -1);
            X509_EXTENSION_free(extension);
            require(added == 1, "add extension");
        }
    }
    // Signing comes last because the signature covers every field set above; an issued certificate
    // needs the issuerKey passed to issuedBy().
    const platform::PrivateKey* signer = issuer_ ? issuerKey_ : subjectKey_;
    require(X509_sign(x, signer->get(), EVP_sha256()) > 0, "sign");
    return certificate;
}

std::string der(X509* certificate) {
    // A null output pointer only measures; the second call writes into the string and must produce
    // the same length.
    const int length = i2d_X509(certificate, nullptr);
    require(length > 0, "i2d_X509");
    std::string bytes(static_cast<std::size_t>(length), '\0');
    auto* out = reinterpret_cast<unsigned char*>(bytes.data());
    require(i2d_X509(certificate, &out) == length, "i2d_X509");
    return bytes;
}

std::string base64(std::string_view bytes) {
    // Room for 4 characters per 3-byte group, rounded up, plus the NUL that EVP_EncodeBlock adds:
    // 5 bytes give 4*((5+2)/3)+1 = 9; it returns 8, and resize drops the NUL.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::string pem(X509* certificate) {
    Owned<BIO, BIO_free> bio(BIO_new(BIO_s_mem()));
    require(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM_write_bio_X509");
    char* data = nullptr;
    // The pointer points into memory the BIO still owns, so the text is copied into a string
    // before `bio` is freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

std::string subjectOf(X509* certificate) {
    // X509_NAME_oneline writes into this zero-filled buffer a NUL-terminated line, cut to fit 256
    // bytes.
    std::array<char, 256> buffer{};
    X509_NAME_oneline(X509_get_subject_name(certificate), buffer.data(),
                      static_cast<int>(buffer.size()));
    return buffer.data();
}

void writeFile(const std::filesystem::path& path, std::string_view contents) {
    // Binary mode keeps DER bytes unchanged; good() turns both a failed open and a failed write
    // into a throw.
    std::ofstream out(path, std::ios::binary);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    require(out.good(), "write file");
}

CommandResult run(const std::string& command) {
    CommandResult result;
    // The parentheses let 2>&1 cover the whole command, pipelines included.
    result.output = testing_support::runCommand("(" + command + ") 2>&1", &result.status);
    return result;
}

std::vector<Asn1Element> asn1Elements(const std::string& output) {
    // "   22:d=5  hl=2 l=  10 prim: UTF8STRING        :CommonName"
    std::vector<Asn1Element> elements;
    std::istringstream lines(output);
    std::string line;
    // Lines that lack any of ":d=", " l=" or a kind marker, such as error text, are skipped. For
    // the example, stoi reads 5 from "5  hl=...", stol skips the spaces in "  10", and the text
    // after "prim:" splits at its colon into tag "UTF8STRING" and value "CommonName".
    while (std::getline(lines, line)) {
        const std::size_t depthAt = line.find(":d=");
        const std::size_t lengthAt = line.find(" l=");
        std::size_t kindAt = line.find("prim:");
        // Constructed elements such as SEQUENCE have no colon after their tag, so their value
        // stays empty.
        if (kindAt == std::string::npos) kindAt = line.find("cons:");
        if (depthAt == std::string::npos || lengthAt == std::string::npos ||
            kindAt == std::string::npos) {
            continue;
        }
        Asn1Element element;
        element.depth = std::stoi(line.substr(depthAt + 3));
        element.length = std::stol(line.substr(lengthAt + 3));
        std::string rest = line.substr(kindAt + 5);
        const std::size_t colon = rest.find(':');
        if (colon != std::string::npos) {
            element.value = rest.substr(colon + 1);
            rest.resize(colon);
        }
        // An all-space string ends up empty: find_first_not_of gives npos, and erase(0, npos)
        // clears it.
        const auto trim = [](std::string& text) {
            text.erase(0, text.find_first_not_of(' '));
            text.erase(text.find_last_not_of(" \r") + 1);
        };
        trim(rest);
        trim(element.value);
        element.tag = rest;
        elements.push_back(element);
    }
    return elements;
}

bool hasTool(const std::string& name) {
    // `command -v` exits 0 only when the name resolves; its output is thrown away.
    return run("command -v " + name + " >/dev/null").status == 0;
}

std::string quoted(const std::filesystem::path& path) {
    // Appended piece by piece: GCC 12 at -O3 takes "'" + string for an
    // overlapping copy (a false -Wrestrict inside libstdc++).
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

}  // namespace crypto_test
