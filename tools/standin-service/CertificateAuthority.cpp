/*
 * Builds, saves and reloads a two-level authority (a self-signed root plus an issuing CA under
 * it), and issues server or client certificates from the issuing CA. openOrCreate loads the PEM
 * pair from a state folder when both files exist, refuses when only one does, and otherwise writes
 * out the authority that processAuthority creates once per process under a mutex. makeCertificate
 * is the one builder, used both by makeAuthority for the two CA levels and by issue, with the
 * issuer, the signing key and extensions given in OpenSSL's configuration syntax. OpenSSL failures
 * go through ossl::fail; file and layout errors throw std::runtime_error.
 */
#include "tools/standin-service/CertificateAuthority.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace standin {
namespace {

using namespace std::chrono_literals;

// Clients' clocks may lag a little behind ours.
constexpr auto kBackdating = 1h;
// Ten years of 365 days each, leap days ignored.
constexpr auto kCaValidity = 10 * 365 * 24h;

// One extension, turned into an X509 extension by X509V3_EXT_conf_nid.
struct ExtensionEntry {
    int nid;
    std::string value;  // OpenSSL's configuration syntax
};

// The time is cut to whole seconds by to_time_t before it is stored.
void setTime(ASN1_TIME* field, std::chrono::system_clock::time_point when) {
    if (ASN1_TIME_set(field, std::chrono::system_clock::to_time_t(when)) == nullptr) {
        ossl::fail("ASN1_TIME_set");
    }
}

// A name with a single UTF-8 common name; -1 appends it as the last entry.
ossl::Name commonNameOnly(const std::string& commonName) {
    ossl::Name name(X509_NAME_new());
    if (!name) ossl::fail("X509_NAME_new");
    const auto* bytes = reinterpret_cast<const unsigned char*>(commonName.data());
    if (X509_NAME_add_entry_by_NID(name.get(), NID_commonName, MBSTRING_UTF8, bytes,
                                   static_cast<int>(commonName.size()), -1, 0) != 1) {
        ossl::fail("X509_NAME_add_entry_by_NID (CN=" + commonName + ")");
    }
    return name;
}

// Builds and signs one certificate. `issuer` null: self-signed.
ossl::Certificate makeCertificate(X509* issuer, EVP_PKEY* signingKey, EVP_PKEY* subjectKey,
                                  const std::string& commonName,
                                  std::chrono::system_clock::time_point notAfter,
                                  const BIGNUM* serial,
                                  const std::vector<ExtensionEntry>& extensions) {
    ossl::Certificate certificate(X509_new());
    if (!certificate) ossl::fail("X509_new");
    X509* cert = certificate.get();
    // Extensions below need a version 3 certificate.
    if (X509_set_version(cert, X509_VERSION_3) != 1) ossl::fail("X509_set_version");

    // Copies the serial into the certificate's own serial field.
    if (BN_to_ASN1_INTEGER(serial, X509_get_serialNumber(cert)) == nullptr) {
        ossl::fail("BN_to_ASN1_INTEGER");
    }
    ossl::Name subject = commonNameOnly(commonName);
    if (X509_set_subject_name(cert, subject.get()) != 1) ossl::fail("X509_set_subject_name");
    // With no issuer the certificate names itself as issuer, which makes it self-signed.
    X509_NAME* issuerName = issuer != nullptr ? X509_get_subject_name(issuer) : subject.get();
    if (X509_set_issuer_name(cert, issuerName) != 1) ossl::fail("X509_set_issuer_name");
    setTime(X509_getm_notBefore(cert), std::chrono::system_clock::now() - kBackdating);
    setTime(X509_getm_notAfter(cert), notAfter);
    if (X509_set_pubkey(cert, subjectKey) != 1) ossl::fail("X509_set_pubkey");

    X509V3_CTX context;
    // The issuer certificate feeds the authority key identifier. A self-signed certificate uses
    // itself, so its subject key identifier must already be added.
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
    for (const ExtensionEntry& entry : extensions) {
        ossl::Extension extension(
            X509V3_EXT_conf_nid(nullptr, &context, entry.nid, entry.value.c_str()));
        if (!extension) ossl::fail("X509V3_EXT_conf_nid (" + entry.value + ")");
        // -1 appends, so extensions keep the order of the list.
        if (X509_add_ext(cert, extension.get(), -1) != 1) ossl::fail("X509_add_ext");
    }
    // Signing is the last step: any change to the certificate after it would not be covered by the
    // signature.
    if (X509_sign(cert, signingKey, EVP_sha256()) <= 0) ossl::fail("X509_sign");
    return certificate;
}

std::shared_ptr<const CertificateAuthority> makeAuthority() {
    // Both CA levels share one expiry.
    const auto notAfter = std::chrono::system_clock::now() + kCaValidity;
    ossl::Key rootKey = newEcKey();
    // Subject key identifier first: the authority key identifier of a
    // self-signed certificate is taken from it.
    ossl::Certificate root = makeCertificate(nullptr, rootKey.get(), rootKey.get(),
                                             "Stand-in Root CA", notAfter, randomSerial().get(),
                                             {{NID_basic_constraints, "critical,CA:TRUE"},
                                              {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                              {NID_subject_key_identifier, "hash"},
                                              {NID_authority_key_identifier, "keyid:always"}});
    ossl::Key issuingKey = newEcKey();
    // Signed with the root key; pathlen:0 lets it sign end-entity certificates only, not further
    // CAs.
    ossl::Certificate issuing =
        makeCertificate(root.get(), rootKey.get(), issuingKey.get(), "Stand-in Issuing CA",
                        notAfter, randomSerial().get(),
                        {{NID_basic_constraints, "critical,CA:TRUE,pathlen:0"},
                         {NID_key_usage, "critical,keyCertSign,cRLSign"},
                         {NID_subject_key_identifier, "hash"},
                         {NID_authority_key_identifier, "keyid:always"}});
    // Only the issuing key is kept; the root key is dropped here, so no other certificate can be
    // signed by the root later.
    return std::make_shared<const CertificateAuthority>(std::move(root), std::move(issuing),
                                                        std::move(issuingKey));
}

// Tests start many stand-ins; one CA per process keeps that quick.
std::shared_ptr<const CertificateAuthority> processAuthority() {
    // The mutex makes creation happen once even if several threads ask first; later calls return
    // the same authority.
    static std::mutex mutex;
    static std::shared_ptr<const CertificateAuthority> authority;
    std::lock_guard lock(mutex);
    if (!authority) authority = makeAuthority();
    return authority;
}

// Reads the whole file as bytes, with no text conversion.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
    // O_TRUNC replaces any earlier content. The mode applies only when the file is created, so an
    // existing file keeps its permissions.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) throw std::runtime_error("cannot write " + path.string());
    size_t done = 0;
    // write may store fewer bytes than asked, so the loop goes on from where it stopped; a result
    // of 0 or less ends with an error.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            throw std::runtime_error("cannot write " + path.string());
        }
        done += static_cast<size_t>(n);
    }
    // A failed close is also reported as a write failure.
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + path.string());
}

std::shared_ptr<const CertificateAuthority> load(const std::filesystem::path& caFile,
                                                 const std::filesystem::path& keyFile) {
    // The file must hold exactly the root and then the issuing CA, in the order caPem writes them.
    std::vector<ossl::Certificate> certificates = ossl::certificatesFromPem(readFile(caFile));
    if (certificates.size() != 2) {
        throw std::runtime_error(caFile.string() + " must hold the root and the issuing CA");
    }
    ossl::Key key = ossl::keyFromPem(readFile(keyFile));
    // The key must match the public key of the issuing CA, which it signs for.
    if (X509_check_private_key(certificates[1].get(), key.get()) != 1) {
        ossl::fail(keyFile.string() + " does not belong to the issuing CA in " + caFile.string());
    }
    return std::make_shared<const CertificateAuthority>(std::move(certificates[0]),
                                                        std::move(certificates[1]), std::move(key));
}

}  // namespace

// A positive 63-bit value, so it fits a signed 64-bit integer; a zero draw is redrawn.
ossl::BigNumber randomSerial() {
    ossl::BigNumber serial(BN_new());
    if (!serial) ossl::fail("BN_new");
    do {
        if (BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1) {
            ossl::fail("BN_rand");
        }
    } while (BN_is_zero(serial.get()));
    return serial;
}

// BN_bn2hex allocates with OpenSSL, so the copy is taken before OPENSSL_free.
std::string toHex(const BIGNUM* number) {
    char* text = BN_bn2hex(number);
    if (text == nullptr) ossl::fail("BN_bn2hex");
    std::string result(text);
    OPENSSL_free(text);
    return result;
}

ossl::Key newEcKey() {
    // A new key on the P-256 curve.
    ossl::Key key(EVP_EC_gen("P-256"));
    if (!key) ossl::fail("EVP_EC_gen");
    return key;
}

CertificateAuthority::CertificateAuthority(ossl::Certificate root, ossl::Certificate issuing,
                                           ossl::Key issuingKey)
    : root_(std::move(root)), issuing_(std::move(issuing)), issuingKey_(std::move(issuingKey)) {}

std::shared_ptr<const CertificateAuthority> CertificateAuthority::openOrCreate(
    const std::filesystem::path& stateDir) {
    const auto caFile = stateDir / kCaFileName;
    const auto keyFile = stateDir / kIssuingKeyFileName;
    const bool haveCa = std::filesystem::exists(caFile);
    const bool haveKey = std::filesystem::exists(keyFile);
    // Both files present: the saved authority is reused, so clients that trust it keep working.
    if (haveCa && haveKey) return load(caFile, keyFile);
    // Exactly one of the two files is treated as broken state, never overwritten.
    if (haveCa != haveKey) {
        throw std::runtime_error("incomplete CA in " + stateDir.string() + ": need both " +
                                 kCaFileName + " and " + kIssuingKeyFileName);
    }
    // A new state folder gets the per-process authority, so every folder set up in one process
    // shares one CA.
    auto authority = processAuthority();
    // The stand-in's test CA key, never a user's: kept so that a restart
    // issues from the CA its clients already trust; readable by the owner only.
    writeFile(keyFile, ossl::toPem(authority->issuingKey_.get()), 0600);
    // The key file is written first; if the CA file then fails, only the key remains and the next
    // call reports incomplete state.
    writeFile(caFile, authority->caPem(), 0644);
    return authority;
}

std::string CertificateAuthority::caPem() const {
    // Root first, then issuing: the order load expects.
    return ossl::toPem(root_.get()) + ossl::toPem(issuing_.get());
}

ossl::Certificate CertificateAuthority::issue(CertificateUse use, EVP_PKEY* publicKey,
                                              const std::string& commonName,
                                              std::chrono::system_clock::time_point notAfter,
                                              const BIGNUM* serial) const {
    // Every issued certificate is a non-CA signing certificate. Its authority key identifier comes
    // from the issuing CA's subject key identifier.
    std::vector<ExtensionEntry> extensions = {
        {NID_basic_constraints, "critical,CA:FALSE"},
        {NID_key_usage, "critical,digitalSignature"},
        {NID_subject_key_identifier, "hash"},
        {NID_authority_key_identifier, "keyid"},
    };
    // Servers get serverAuth and a DNS name equal to the common name; all other uses get
    // clientAuth and no alternative name.
    if (use == CertificateUse::Server) {
        extensions.push_back({NID_ext_key_usage, "serverAuth"});
        extensions.push_back({NID_subject_alt_name, "DNS:" + commonName});
    } else {
        extensions.push_back({NID_ext_key_usage, "clientAuth"});
    }
    // Signed by the issuing CA's key and named under it, so chains run to the root.
    return makeCertificate(issuing_.get(), issuingKey_.get(), publicKey, commonName, notAfter,
                           serial, extensions);
}

}  // namespace standin
