#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "tools/standin-service/OpenSsl.h"

namespace standin {

// What a certificate is for; each profile carries the extensions a verifier
// of that use expects.
enum class CertificateUse { Server, Client };

// The stand-in's own two-level PKI: a root CA and an issuing CA below it,
// both EC P-256 (quick to make; tests start many stand-ins). The issuing CA
// signs the server's certificate and the certificates handed to clients.
class CertificateAuthority {
public:
    // The CA kept in `stateDir` (ca.pem and issuing-ca-key.pem) when it is
    // there, so that restarts keep the trust a client was given; else the
    // process's CA (made once per process), written there. Throws
    // std::runtime_error on failure.
    static std::shared_ptr<const CertificateAuthority> openOrCreate(
        const std::filesystem::path& stateDir);

    // Root and issuing CA certificates as PEM, the file clients trust.
    std::string caPem() const;
    X509* issuingCertificate() const { return issuing_.get(); }

    // A certificate for `publicKey` with `serial`, subject CN=`commonName`,
    // signed by the issuing CA, valid from a little before now until
    // `notAfter`. A server certificate names `commonName` as its DNS
    // subjectAltName. Throws std::runtime_error on failure.
    ossl::Certificate issue(CertificateUse use, EVP_PKEY* publicKey, const std::string& commonName,
                            std::chrono::system_clock::time_point notAfter,
                            const BIGNUM* serial) const;

    static constexpr const char* kCaFileName = "ca.pem";
    static constexpr const char* kIssuingKeyFileName = "issuing-ca-key.pem";

    CertificateAuthority(ossl::Certificate root, ossl::Certificate issuing, ossl::Key issuingKey);

private:
    ossl::Certificate root_;
    ossl::Certificate issuing_;
    ossl::Key issuingKey_;
};

// A fresh EC P-256 key. Throws std::runtime_error on failure.
ossl::Key newEcKey();

// A random positive serial of at most 63 bits, never zero (RFC 5280, 4.1.2.2).
ossl::BigNumber randomSerial();
// Upper-case hexadecimal, without leading zeros.
std::string toHex(const BIGNUM* number);

}  // namespace standin
