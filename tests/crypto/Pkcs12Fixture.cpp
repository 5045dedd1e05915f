#include "tests/crypto/Pkcs12Fixture.h"

#include <cctype>

namespace crypto_test {

void Pkcs12Fixture::SetUp() {
    // Three certificates, so that a bundle that drops, reorders or gives the
    // key id to the wrong certificate shows; the CAs with EC keys because they
    // are quick to make, the leaf with RSA because only that is bundled.
    rootKey_ = newEcKey();
    intermediateKey_ = newEcKey();
    leafKey_ = newRsaKey();
    root_ = CertificateSpec("Test Root CA", rootKey_.get()).ca().issue();
    intermediate_ = CertificateSpec("Test Issuing CA", intermediateKey_.get())
                        .issuedBy(root_, rootKey_.get())
                        .ca()
                        .issue();
    leaf_ = CertificateSpec("Jansen", leafKey_.get())
                .issuedBy(intermediate_, intermediateKey_.get())
                .issue();
    chain_ = {leaf_, intermediate_, root_};
}

std::string Pkcs12Fixture::independentLocalKeyId() {
    const auto leafFile = dir_.path() / "leaf.pem";
    writeFile(leafFile, pem(leaf_.get()));
    const auto digest = run("openssl x509 -noout -pubkey -in " + quoted(leafFile) +
                            " | openssl rsa -pubin -RSAPublicKey_out -outform DER 2>/dev/null"
                            " | openssl md5 -r");
    EXPECT_EQ(digest.status, 0) << digest.output;
    // "0123abcd... *stdin" -> "01 23 AB CD ..."
    std::string hex = digest.output.substr(0, digest.output.find(' '));
    EXPECT_EQ(hex.size(), 32U) << digest.output;
    std::string spaced;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (!spaced.empty()) spaced += ' ';
        spaced += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i])));
        spaced += static_cast<char>(std::toupper(static_cast<unsigned char>(hex[i + 1])));
    }
    return spaced;
}

}  // namespace crypto_test
