/*
 * Checks which NSS store an import picks when the store setting is unset. Each row prepares a
 * temporary home, sets HOME and XDG_DATA_HOME, and imports a fresh bundle. It then checks the
 * reported store, the certificate and key found there, and the 0700 mode of a folder the tool
 * made. Two more tests cover root refusing to make a store in another user's home, and an existing
 * empty named folder getting a new database.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/keychain/Pkcs12Import.h"
#include "tests/keychain/BundleMaker.h"
#include "tests/keychain/ImportHelpers.h"
#include "tests/keychain/Shell.h"
#include "tests/keychain/StoreInspection.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

namespace fs = std::filesystem;
using platform::errSecSuccess;
using platform::importStatusText;

// HOME and XDG_DATA_HOME point into a temporary folder: never the real home.
struct DefaultStoreRow {
    // Used both as the test name's suffix and by PrintTo.
    const char* name;
    // Prepares the home folder; returns the XDG_DATA_HOME to set (nullopt:
    // unset).
    std::function<std::optional<std::string>(const fs::path& home)> arrange;
    const char* expectedStore;  // relative to the home folder
    // True only for rows where the folder does not exist before the import, so the mode check
    // applies.
    bool created;               // the tool makes the folder
};

// Lets gtest print a row by its name; the std::function member has no printer of its own.
void PrintTo(const DefaultStoreRow& row, std::ostream* out) {
    *out << row.name;
}

class KeychainDefaultStore : public ::testing::TestWithParam<DefaultStoreRow> {
protected:
    testing_support::TempDir root;
    BundleMaker bundles;
};

TEST_P(KeychainDefaultStore, ImportsIntoTheUsersOwnStore) {
    const fs::path home = root.path() / "home";
    fs::create_directory(home);
    // arrange runs before HOME is changed and works only on the absolute home path it is given.
    const std::optional<std::string> xdgDataHome = GetParam().arrange(home);
    const testing_support::ScopedEnv homeSetting("HOME", home.string());
    const testing_support::ScopedEnv xdgSetting("XDG_DATA_HOME", xdgDataHome);
    // nullopt unsets the store setting, so the tool must fall back to its default choice.
    const testing_support::ScopedEnv storeSetting(kStoreSetting, std::nullopt);
    const fs::path expected = home / GetParam().expectedStore;
    const Bundle bundle = bundles.make({});

    const ImportResult result = importBundle(bundle.bytes);

    ASSERT_EQ(result.status, errSecSuccess) << importStatusText(result.status);
    EXPECT_EQ(result.items.front().at("store"), "sql:" + expected.string());
    EXPECT_EQ(certificatesInStore(expected).count(result.label()), 1u) << storeListing(expected);
    // Comparing moduli proves the stored key is this bundle's own key, not merely some key under
    // the label.
    EXPECT_EQ(exportedKeyModuli(expected, result.label()),
              std::vector<std::string>{keyModulus(bundle.keyFile)});
    if (GetParam().created) {
        struct stat info {};
        ASSERT_EQ(stat(expected.c_str(), &info), 0);
        // The 07777 mask keeps permission and setuid, setgid and sticky bits and drops the file
        // type, so the mode must be exactly 0700.
        EXPECT_EQ(info.st_mode & 07777, 0700u);
    }
}

std::optional<std::string> nothing(const fs::path&) {
    return std::nullopt;
}

INSTANTIATE_TEST_SUITE_P(
    Homes, KeychainDefaultStore,
    ::testing::Values(
        DefaultStoreRow{"XdgDefaultMadeWhenMissing", nothing, ".local/share/pki/nssdb", true},
        DefaultStoreRow{"ChromiumFolderWhenItExists",
                        [](const fs::path& home) -> std::optional<std::string> {
                            // An existing database here wins even though the row also sets
                            // XDG_DATA_HOME to home/xdg; created is false because it existed
                            // before the import.
                            fs::create_directories(home / ".pki" / "nssdb");
                            testing_support::runCommand(
                                "certutil -N --empty-password -d " +
                                shellQuoted("sql:" + (home / ".pki" / "nssdb").string()));
                            return (home / "xdg").string();
                        },
                        ".pki/nssdb", false},
        DefaultStoreRow{"XdgDataHome",
                        [](const fs::path& home) -> std::optional<std::string> {
                            // An absolute XDG_DATA_HOME puts the store at xdg/pki/nssdb under it.
                            return (home / "xdg").string();
                        },
                        "xdg/pki/nssdb", true},
        // The XDG rules ignore a relative XDG_DATA_HOME.
        DefaultStoreRow{
            "RelativeXdgDataHomeIgnored",
            [](const fs::path&) -> std::optional<std::string> { return "relative/share"; },
            ".local/share/pki/nssdb", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Root with another user's HOME (sudo keeps it): making the database would
// leave root-owned files in that user's home.
TEST(KeychainDefaultStoreRefusal, HomeOfAnotherUserGetsNoStore) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can make a folder of another user";
    testing_support::TempDir home;
    // Gives the folder to another uid, so HOME belongs to someone other than the root running the
    // test.
    ASSERT_EQ(chown(home.path().c_str(), 65534, 65534), 0);
    const testing_support::ScopedEnv homeSetting("HOME", home.path().string());
    const testing_support::ScopedEnv xdgSetting("XDG_DATA_HOME", std::nullopt);
    const testing_support::ScopedEnv storeSetting(kStoreSetting, std::nullopt);
    BundleMaker bundles;

    const ImportResult result = importBundle(bundles.make({}).bytes);

    EXPECT_EQ(result.status, platform::errImportStoreOfOtherUser)
        << importStatusText(result.status);
    // Nothing may be created, not even the intermediate .local/share tree.
    EXPECT_TRUE(fs::is_empty(home.path()));
}

// A named folder that exists but holds no database yet gets a new one with
// the empty password, as `certutil -N --empty-password` makes it.
TEST(KeychainNamedStore, EmptyFolderGetsANewDatabase) {
    testing_support::TempDir folder;
    // The setting names a bare path, while the result reports it with the sql: prefix.
    const testing_support::ScopedEnv storeSetting(kStoreSetting, folder.path().string());
    BundleMaker bundles;

    const ImportResult result = importBundle(bundles.make({}).bytes);

    ASSERT_EQ(result.status, errSecSuccess) << importStatusText(result.status);
    EXPECT_EQ(result.items.front().at("store"), "sql:" + folder.path().string());
    // Exactly one key: the new database held none before the import.
    EXPECT_EQ(keysInStore(folder.path()), 1) << storeListing(folder.path());
}

}  // namespace
}  // namespace keychain_test
