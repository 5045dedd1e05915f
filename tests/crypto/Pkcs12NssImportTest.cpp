/*
 * Checks end to end that NSS accepts the bundle. The leaf key and chain are bundled and written to
 * a file, then pk12util imports the file into a temporary NSS database. certutil then shows the
 * RSA key tied to the leaf, not orphaned. The identity is exported again and its key modulus
 * compared with the leaf certificate's, and both CAs must be listed.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/Pkcs12Bundle.h"
#include "tests/crypto/Pkcs12Fixture.h"
#include "tests/support/TempNssDatabase.h"

namespace {

using crypto_test::quoted;
using crypto_test::run;

class Pkcs12NssImport : public crypto_test::Pkcs12Fixture {
protected:
    void SetUp() override {
        // Skips on the first missing tool; the fixture's keys and certificates are only made once
        // all three tools are present.
        for (const char* tool : {"certutil", "pk12util", "openssl"}) {
            if (!crypto_test::hasTool(tool)) GTEST_SKIP() << tool << " is not installed";
        }
        Pkcs12Fixture::SetUp();
    }
};

TEST_F(Pkcs12NssImport, NssImportsTheKeyLinkedToTheCertificateAndTheChain) {
    platform::Pkcs12Bundle bundle;
    ASSERT_TRUE(bundle.addPrivateKey(leafKey_.get(), &chain_)) << bundle.errorText();
    const auto bytes = bundle.bytes("transitSeal");
    ASSERT_TRUE(bytes) << bundle.errorText();
    crypto_test::writeFile(bundleFile(), *bytes);

    testing_support::TempNssDatabase store;
    const std::string database = " -d " + crypto_test::quoted(store.location());
    const auto imported =
        run("pk12util -i " + quoted(bundleFile()) + database + " -W transitSeal -K ''");
    ASSERT_EQ(imported.status, 0) << imported.output;

    // A key NSS could not tie to a certificate is listed as "(orphan)".
    const auto keys = run("certutil -K" + database);
    EXPECT_EQ(keys.status, 0) << keys.output;
    EXPECT_NE(keys.output.find("rsa"), std::string::npos) << keys.output;
    EXPECT_NE(keys.output.find("Jansen"), std::string::npos) << keys.output;
    EXPECT_EQ(keys.output.find("orphan"), std::string::npos) << keys.output;

    // NSS lists even a wrong key under the certificate's nickname; only the
    // identity it exports again shows whether the key is the certificate's.
    const auto exported = dir_.path() / "exported.p12";
    const auto leafFile = dir_.path() / "leaf.pem";
    crypto_test::writeFile(leafFile, crypto_test::pem(leaf_.get()));
    const auto exportRun =
        run("pk12util -o " + quoted(exported) + " -n Jansen" + database + " -W export -K ''");
    ASSERT_EQ(exportRun.status, 0) << exportRun.output;
    // The first command decrypts the key without re-encrypting it, and openssl rsa prints its
    // "Modulus=" line. That line matches the certificate's only if the key is the certificate's. A
    // failed pipeline prints no matching line and so fails the comparison.
    const auto keyModulus =
        run("openssl pkcs12 -in " + quoted(exported) +
            " -passin pass:export -nocerts -nodes | openssl rsa -noout -modulus");
    const auto certificateModulus = run("openssl x509 -noout -modulus -in " + quoted(leafFile));
    ASSERT_EQ(certificateModulus.status, 0) << certificateModulus.output;
    EXPECT_EQ(keyModulus.output, certificateModulus.output);

    const auto certificates = run("certutil -L" + database);
    EXPECT_EQ(certificates.status, 0) << certificates.output;
    EXPECT_NE(certificates.output.find("Jansen"), std::string::npos) << certificates.output;
    // "u,u,u" are the trust flags certutil shows for a user certificate that has its private key.
    EXPECT_NE(certificates.output.find("u,u,u"), std::string::npos) << certificates.output;
    EXPECT_NE(certificates.output.find("Test Issuing CA"), std::string::npos)
        << certificates.output;
    EXPECT_NE(certificates.output.find("Test Root CA"), std::string::npos) << certificates.output;
}

}  // namespace
