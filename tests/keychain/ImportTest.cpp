#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/core/ProcessEnding.h"
#include "platform/keychain/Pkcs12Import.h"
#include "tests/keychain/BundleMaker.h"
#include "tests/keychain/ImportHelpers.h"
#include "tests/keychain/Shell.h"
#include "tests/keychain/StoreInspection.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

using platform::errSecSuccess;
using platform::importStatusText;

class KeychainImport : public ::testing::Test {
protected:
    testing_support::TempNssDatabase store;
    // Set before the first import: that is when the store is opened.
    testing_support::ScopedEnv storeSetting{kStoreSetting, store.location()};
    BundleMaker bundles;
};

struct EncryptionRow {
    const char* name;
    Encryption encryption;
    const char* passphrase;
};

void PrintTo(const EncryptionRow& row, std::ostream* out) {
    *out << row.name;
}

class KeychainImportEncryption : public KeychainImport,
                                 public ::testing::WithParamInterface<EncryptionRow> {};

// The identity lands whole: the certificate under its common name with the
// user's trust, its private key linked to it (pk12util exports only a
// certificate whose key it finds, and the exported key is the bundled one),
// and the CA certificate of the chain beside it.
TEST_P(KeychainImportEncryption, ImportsTheIdentityUnderItsCommonName) {
    const Bundle bundle = bundles.make({.subject = "/CN=Jan Jansen-15MEI26-0001/O=HAVIRO",
                                        .encryption = GetParam().encryption,
                                        .passphrase = GetParam().passphrase});

    const ImportResult result = importBundle(bundle.bytes, GetParam().passphrase);

    ASSERT_EQ(result.status, errSecSuccess) << importStatusText(result.status);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.label(), "Jan Jansen-15MEI26-0001");
    const platform::ImportedItem& item = result.items.front();
    EXPECT_EQ(item.at("store"), store.location());
    EXPECT_NE(item.at("subject").find("CN=Jan Jansen-15MEI26-0001"), std::string::npos);
    EXPECT_NE(item.at("issuer").find("CN=" + bundles.caCommonName()), std::string::npos);
    std::string serial = item.at("serial");
    std::erase(serial, ':');
    EXPECT_EQ("serial=" + serial + "\n",
              testing_support::runCommand("openssl x509 -serial -noout -in " +
                                          shellQuoted(bundle.leafFile)));
    EXPECT_EQ("notAfter=" + item.at("notAfter") + "Z\n",
              testing_support::runCommand("openssl x509 -enddate -noout -dateopt iso_8601 -in " +
                                          shellQuoted(bundle.leafFile)));

    const auto certificates = certificatesInStore(store.dir());
    EXPECT_EQ(certificates.size(), 2u);
    ASSERT_TRUE(certificates.contains(result.label())) << storeListing(store.dir());
    EXPECT_EQ(certificates.at(result.label()), "u,u,u");
    EXPECT_TRUE(std::any_of(certificates.begin(), certificates.end(), [&](const auto& entry) {
        return entry.first.starts_with(bundles.caCommonName()) && entry.second == ",,";
    })) << storeListing(store.dir());
    EXPECT_EQ(exportedKeyModuli(store.dir(), result.label()),
              std::vector<std::string>{keyModulus(bundle.keyFile)});
}

INSTANTIATE_TEST_SUITE_P(Bundles, KeychainImportEncryption,
                         ::testing::Values(
                             // The layout our own bundle writer produces.
                             EncryptionRow{"TripleDesAndSha1Mac", Encryption::Legacy3Des,
                                           "transitSeal"},
                             EncryptionRow{"AesAndSha256Mac", Encryption::Aes, "transitSeal"},
                             // OpenSSL turns a UTF-8 passphrase into UTF-16 big-endian with a
                             // surrogate pair for the emoji: a byte-order or surrogate slip in our
                             // conversion makes the MAC check fail.
                             EncryptionRow{"NonAsciiPassphrase", Encryption::Aes,
                                           "wachtw\xC3\xB8rd-\xE2\x82\xAC-\xF0\x9F\x94\x91"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeychainImport, SameBundleTwiceAddsNoDuplicate) {
    const Bundle bundle = bundles.make({});

    const ImportResult first = importBundle(bundle.bytes);
    const ImportResult second = importBundle(bundle.bytes);

    ASSERT_EQ(first.status, errSecSuccess) << importStatusText(first.status);
    ASSERT_EQ(second.status, errSecSuccess) << importStatusText(second.status);
    EXPECT_EQ(second.label(), first.label());
    EXPECT_EQ(certificatesInStore(store.dir()).size(), 2u) << storeListing(store.dir());
    EXPECT_EQ(keysInStore(store.dir()), 1) << storeListing(store.dir());
}

// The ending mark stays set for the rest of the process; ctest runs every test
// in a process of its own.
TEST_F(KeychainImport, NothingIsWrittenOnceTheProgramEnds) {
    const Bundle bundle = bundles.make({});
    platform::markProcessEnding();

    const ImportResult result = importBundle(bundle.bytes);

    EXPECT_EQ(result.status, platform::errImportProcessEnding) << importStatusText(result.status);
    EXPECT_TRUE(result.items.empty());
    EXPECT_TRUE(certificatesInStore(store.dir()).empty()) << storeListing(store.dir());
    EXPECT_EQ(keysInStore(store.dir()), 0) << storeListing(store.dir());
}

// A second run for the same user: a new key and certificate with the same
// subject. NSS keeps one nickname per subject, so the label repeats, and both
// identities must stay usable.
TEST_F(KeychainImport, NewKeyForTheSameSubjectKeepsBothIdentities) {
    const Bundle first = bundles.make({.subject = "/CN=Jan Jansen-15MEI26-0001"});
    const Bundle second = bundles.make({.subject = "/CN=Jan Jansen-15MEI26-0001"});

    const ImportResult firstResult = importBundle(first.bytes);
    const ImportResult secondResult = importBundle(second.bytes);

    ASSERT_EQ(firstResult.status, errSecSuccess) << importStatusText(firstResult.status);
    ASSERT_EQ(secondResult.status, errSecSuccess) << importStatusText(secondResult.status);
    EXPECT_EQ(secondResult.label(), firstResult.label());
    EXPECT_EQ(keysInStore(store.dir()), 2) << storeListing(store.dir());
    std::vector<std::string> exported = exportedKeyModuli(store.dir(), firstResult.label());
    std::vector<std::string> expected = {keyModulus(first.keyFile), keyModulus(second.keyFile)};
    std::sort(exported.begin(), exported.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(exported, expected);
}

// Another subject with the same common name: NSS asks the nickname callback
// again with each name that is taken, so the third identity needs two
// rounds. Each label must lead to its own key.
TEST_F(KeychainImport, SameCommonNameForOtherSubjectsGetsDistinctLabels) {
    const char* subjects[] = {"/CN=Alice/O=One", "/CN=Alice/O=Two", "/CN=Alice/O=Three"};
    const char* labels[] = {"Alice", "Alice #2", "Alice #3"};
    std::vector<Bundle> made;
    for (const char* subject : subjects) made.push_back(bundles.make({.subject = subject}));

    for (std::size_t i = 0; i < made.size(); ++i) {
        const ImportResult result = importBundle(made[i].bytes);
        ASSERT_EQ(result.status, errSecSuccess)
            << subjects[i] << ": " << importStatusText(result.status);
        EXPECT_EQ(result.label(), labels[i]) << subjects[i];
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(exportedKeyModuli(store.dir(), labels[i]),
                  std::vector<std::string>{keyModulus(made[i].keyFile)})
            << labels[i];
    }
}

// The store stays open between imports; when the setting names another store
// the next import goes there and the first store is left alone.
TEST_F(KeychainImport, FollowsTheStoreSettingToAnotherStore) {
    const Bundle first = bundles.make({.subject = "/CN=First"});
    const Bundle second = bundles.make({.subject = "/CN=Second"});
    ASSERT_EQ(importBundle(first.bytes).status, errSecSuccess);
    const std::string firstStoreAfterImport = storeListing(store.dir());

    testing_support::TempNssDatabase other;
    const testing_support::ScopedEnv otherSetting(kStoreSetting, other.location());
    const ImportResult result = importBundle(second.bytes);

    ASSERT_EQ(result.status, errSecSuccess) << importStatusText(result.status);
    EXPECT_EQ(result.items.front().at("store"), other.location());
    EXPECT_EQ(certificatesInStore(other.dir()).count("Second"), 1u) << storeListing(other.dir());
    EXPECT_EQ(storeListing(store.dir()), firstStoreAfterImport);
}

// Imports come from the URL session's background threads; the first one also
// opens the store.
TEST_F(KeychainImport, ImportsFromSeveralThreadsAtOnceAllLand) {
    std::vector<Bundle> made;
    for (int i = 0; i < 4; ++i)
        made.push_back(bundles.make({.subject = "/CN=Thread " + std::to_string(i)}));
    std::vector<ImportResult> results(made.size());

    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < made.size(); ++i) {
        threads.emplace_back([&, i] { results[i] = importBundle(made[i].bytes); });
    }
    for (std::thread& thread : threads) thread.join();

    for (std::size_t i = 0; i < made.size(); ++i) {
        EXPECT_EQ(results[i].status, errSecSuccess)
            << i << ": " << importStatusText(results[i].status);
        EXPECT_EQ(results[i].label(), "Thread " + std::to_string(i));
    }
    EXPECT_EQ(keysInStore(store.dir()), 4) << storeListing(store.dir());
}

}  // namespace
}  // namespace keychain_test
