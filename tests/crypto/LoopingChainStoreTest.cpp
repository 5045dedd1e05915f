// An issued certificate whose CAs certify each other (cross-signed roots in
// the CA file): the chain is cut where it would go round, bundled with the
// key and imported into a real NSS database, where certutil finds the
// identity and both CAs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crypto/Certificate.h"
#include "platform/crypto/Pkcs12Bundle.h"
#include "platform/keychain/Pkcs12Import.h"
#include "tests/crypto/TestPki.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace {

using crypto_test::CertificateSpec;

TEST(LoopingChainStore, IdentityWithTheChainUpToTheLoopIsStored) {
    if (!crypto_test::hasTool("certutil")) GTEST_SKIP() << "certutil is not installed";
    const auto issuingKey = crypto_test::newEcKey();
    const auto otherKey = crypto_test::newEcKey();
    const auto leafKey = crypto_test::newRsaKey();
    // The other CA exists twice, self-signed and signed by the issuing CA, under the same subject
    // and key, so the issuing CA and the other CA each certify the other.
    const auto otherSelfSigned = CertificateSpec("Loop Other CA", otherKey.get()).ca().issue();
    const auto issuingByOther = CertificateSpec("Loop Issuing CA", issuingKey.get())
                                    .issuedBy(otherSelfSigned, otherKey.get())
                                    .ca()
                                    .issue();
    const auto otherByIssuing = CertificateSpec("Loop Other CA", otherKey.get())
                                    .issuedBy(issuingByOther, issuingKey.get())
                                    .ca()
                                    .issue();
    // The leaf hangs under the cross-signed issuing CA, so building its chain upward reaches the
    // other CA and from there the issuing CA again.
    const auto leaf = CertificateSpec("Jansen-15MEI26-0001", leafKey.get())
                          .issuedBy(issuingByOther, issuingKey.get())
                          .issue();
    testing_support::TempDir dir;
    const auto caFile = dir.path() / "ca.pem";
    // The CA file holds only the two cross-signed certificates, not the self-signed one, so the
    // only way up from the issuing CA leads back into the loop.
    crypto_test::writeFile(
        caFile, crypto_test::pem(issuingByOther.get()) + crypto_test::pem(otherByIssuing.get()));
    // Points the CA-file setting at this test's file and the store setting at the temporary NSS
    // database.
    const testing_support::ScopedEnv caSetting("CERTIFICAAT_INSTALLER_CA_FILE", caFile.string());
    const testing_support::TempNssDatabase store;
    const testing_support::ScopedEnv storeSetting("CERTIFICAAT_INSTALLER_STORE", store.location());

    platform::Certificate certificate;
    ASSERT_TRUE(certificate.loadFromBase64(crypto_test::base64(crypto_test::der(leaf.get()))));
    // buildChain must succeed despite the loop, cutting the chain instead of going round it.
    const auto chain = certificate.buildChain();
    ASSERT_TRUE(certificate.lastCallSucceeded()) << certificate.errorText();
    platform::Pkcs12Bundle bundle;
    ASSERT_TRUE(bundle.addPrivateKey(leafKey.get(), chain.get())) << bundle.errorText();
    std::vector<platform::ImportedItem> items;
    // The same passphrase has to be given to bytes and to the import; a mismatch would fail the
    // MAC check.
    const platform::OSStatus status =
        platform::SecPKCS12Import(bundle.bytes("transitSeal"),
                                  {{platform::kSecImportExportPassphrase, "transitSeal"}}, items);

    ASSERT_EQ(status, platform::errSecSuccess) << platform::importStatusText(status);
    // The import yields one item, the identity, labelled with the leaf's common name.
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items.front().at(platform::kSecImportItemLabel), "Jansen-15MEI26-0001");
    // All three subjects must appear in the listing, showing that both CAs were stored with the
    // identity and that the loop cost no certificate.
    const auto listing = crypto_test::run("certutil -L -d " + crypto_test::quoted(store.dir()));
    for (const std::string line : {"Jansen-15MEI26-0001", "Loop Issuing CA", "Loop Other CA"}) {
        EXPECT_NE(listing.output.find(line), std::string::npos) << line << "\n" << listing.output;
    }
    // certutil -K lists the private keys; the leaf's name there shows the key was stored linked to
    // the certificate.
    const auto keys = crypto_test::run("certutil -K -d " + crypto_test::quoted(store.dir()));
    EXPECT_NE(keys.output.find("Jansen-15MEI26-0001"), std::string::npos) << keys.output;
}

}  // namespace
