// Several installers importing into one store at the same time, each its own
// process, on a disk whose syncs are slow (the slow-disk library preloaded):
// the first is held in the middle of its writes for longer than SQLite's busy
// time-out, and the others start then. Each must wait for the one before it,
// and every identity must be installed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/keychain/BundleMaker.h"
#include "tests/keychain/Shell.h"
#include "tests/keychain/StoreInspection.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

using testing_support::runCommand;

class ConcurrentInstallers : public ::testing::TestWithParam<int> {
protected:
    testing_support::TempNssDatabase store;
    testing_support::TempDir scratch;
    BundleMaker bundles;
};

TEST_P(ConcurrentInstallers, EveryIdentityIsInstalled) {
    const int installers = GetParam();
    const auto held = scratch.path() / "held";
    std::string script =
        "export CERTIFICAAT_INSTALLER_STORE=" + shellQuoted(store.location()) +
        " LD_PRELOAD=" + shellQuoted(std::string(SLOWDISK_LIBRARY)) +
        " SLOWDISK_DELAY_MS=10 SLOWDISK_MATCH=" + shellQuoted(store.dir()) +
        " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\";";
    for (int i = 0; i < installers; ++i) {
        const std::string number = std::to_string(i);
        const auto bundleFile = scratch.path() / ("bundle" + number + ".p12");
        std::ofstream(bundleFile, std::ios::binary)
            << bundles.make({.subject = "/CN=Installer " + number + "-15MEI26-0001"}).bytes;
        const std::string importer = shellQuoted(std::string(IMPORT_ONCE_PROGRAM)) + " " +
                                     shellQuoted(bundleFile) + " > " +
                                     shellQuoted(scratch.path() / ("status" + number)) + " 2>&1 &";
        if (i == 0) {
            // Held at its first sync, inside its first transaction; the
            // others start while it is held.
            script += " SLOWDISK_HOLD_MATCH=" + shellQuoted(store.dir()) +
                      " SLOWDISK_HOLD_FILE=" + shellQuoted(held) + " SLOWDISK_HOLD_MS=3000 " +
                      importer + " for t in $(seq 1000); do [ -e " + shellQuoted(held) +
                      " ] && break; sleep 0.01; done;";
        } else {
            script += " " + importer;
        }
    }
    script += " wait";
    runCommand(script);

    ASSERT_TRUE(std::filesystem::exists(held)) << "the first installer was never held";
    for (int i = 0; i < installers; ++i) {
        EXPECT_EQ(readFile(scratch.path() / ("status" + std::to_string(i))), "0 success\n")
            << "installer " << i;
    }
    EXPECT_EQ(keysInStore(store.dir()), installers) << storeListing(store.dir());
    const auto certificates = certificatesInStore(store.dir());
    for (int i = 0; i < installers; ++i) {
        const std::string nickname = "Installer " + std::to_string(i) + "-15MEI26-0001";
        const auto found = certificates.find(nickname);
        ASSERT_NE(found, certificates.end()) << nickname << "\n" << storeListing(store.dir());
        EXPECT_EQ(found->second, "u,u,u") << nickname;
    }
}

INSTANTIATE_TEST_SUITE_P(Processes, ConcurrentInstallers, ::testing::Values(2, 4),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace keychain_test
