#include <gtest/gtest.h>
#include <secerr.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/keychain/Pkcs12Import.h"
#include "tests/keychain/BundleMaker.h"
#include "tests/keychain/ChildProcess.h"
#include "tests/keychain/ImportHelpers.h"
#include "tests/keychain/Shell.h"
#include "tests/keychain/StoreInspection.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempNssDatabase.h"

namespace keychain_test {
namespace {

namespace fs = std::filesystem;
using platform::errSecSuccess;
using platform::importStatusText;
using platform::OSStatus;
using testing_support::runCommand;

// What one failing call gets, arranged by a row of the table below.
struct FailingCall {
    std::optional<std::string> bytes;
    std::string passphrase = "transitSeal";
    std::string storeSetting;
    fs::path watchedFolder;    // must not change in any way
    std::string passwordFile;  // for listing a store that has a password
};

struct FailureRow {
    const char* name;
    // Changes the call (and the store) from a good one; returns a reason to
    // skip when the row cannot be made here.
    std::function<std::string(FailingCall&, BundleMaker&, testing_support::TempDir&)> arrange;
    // Our own statuses and the NSS ones documented for the case; nullopt:
    // any status other than 0.
    std::optional<OSStatus> expected;
};

void PrintTo(const FailureRow& row, std::ostream* out) {
    *out << row.name;
}

class KeychainImportFailure : public ::testing::TestWithParam<FailureRow> {
protected:
    testing_support::TempNssDatabase store;
    testing_support::TempDir scratch;
    BundleMaker bundles;
};

// Each failure leaves the store exactly as it was: the same certificates and
// keys for certutil, the same bytes in every file.
TEST_P(KeychainImportFailure, FailsAndLeavesTheStoreAsItWas) {
    FailingCall call;
    call.bytes = bundles.make({}).bytes;
    call.storeSetting = store.location();
    call.watchedFolder = store.dir();
    const std::string skipReason = GetParam().arrange(call, bundles, scratch);
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    const testing_support::ScopedEnv setting(kStoreSetting, call.storeSetting);
    const std::string listingBefore = storeListing(call.watchedFolder, call.passwordFile);
    const std::string contentsBefore = folderContents(call.watchedFolder);

    const ImportResult result = importBundle(call.bytes, call.passphrase);

    if (GetParam().expected) {
        EXPECT_EQ(result.status, *GetParam().expected) << importStatusText(result.status);
    } else {
        EXPECT_NE(result.status, errSecSuccess);
    }
    EXPECT_TRUE(result.items.empty());
    EXPECT_EQ(storeListing(call.watchedFolder, call.passwordFile), listingBefore);
    EXPECT_EQ(folderContents(call.watchedFolder), contentsBefore);
}

std::string randomBytes(std::size_t size) {
    std::mt19937 generator(20260515);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

const FailureRow kFailures[] = {
    {"MissingBytes",
     [](FailingCall& call, auto&, auto&) {
         call.bytes.reset();
         return std::string();
     },
     platform::errImportNoData},
    {"EmptyBytes",
     [](FailingCall& call, auto&, auto&) {
         call.bytes = "";
         return std::string();
     },
     platform::errImportNoData},
    {"RandomBytes",
     [](FailingCall& call, auto&, auto&) {
         call.bytes = randomBytes(3000);
         return std::string();
     },
     std::nullopt},
    {"TruncatedBundle",
     [](FailingCall& call, auto&, auto&) {
         call.bytes->resize(call.bytes->size() / 2);
         return std::string();
     },
     std::nullopt},
    // One flipped bit inside the encrypted bags: the MAC no longer fits.
    {"TamperedBundle",
     [](FailingCall& call, auto&, auto&) {
         (*call.bytes)[call.bytes->size() / 2] ^= 0x01;
         return std::string();
     },
     std::nullopt},
    {"WrongPassphrase",
     [](FailingCall& call, auto&, auto&) {
         call.passphrase = "transitSeaL";
         return std::string();
     },
     SEC_ERROR_BAD_PASSWORD},
    {"PassphraseNotUtf8",
     [](FailingCall& call, auto&, auto&) {
         call.passphrase = "transit\xFFSeal";
         return std::string();
     },
     platform::errImportPassphraseNotUtf8},
    // Certificates alone make no identity; NSS would store them anyway.
    {"CertificatesWithoutKey",
     [](FailingCall& call, BundleMaker& bundles, auto&) {
         call.bytes = bundles.make({.withKey = false}).bytes;
         return std::string();
     },
     platform::errImportNoIdentity},
    // A named store is never created; the folder it would be in stays as is.
    {"StoreFolderMissing",
     [](FailingCall& call, auto&, testing_support::TempDir& scratch) {
         call.storeSetting = "sql:" + (scratch.path() / "nssdb").string();
         call.watchedFolder = scratch.path();
         return std::string();
     },
     platform::errImportNoStore},
    // Nobody to ask for the store's password in this process: refused
    // before anything is written.
    {"StoreWithPassword",
     [](FailingCall& call, auto&, testing_support::TempDir& scratch) {
         const fs::path folder = scratch.path() / "nssdb";
         fs::create_directory(folder);
         call.passwordFile = (scratch.path() / "password").string();
         std::ofstream(call.passwordFile) << "geheim\n";
         int status = 0;
         const std::string output =
             runCommand("certutil -N -d " + shellQuoted("sql:" + folder.string()) + " -f " +
                            shellQuoted(call.passwordFile) + " 2>&1",
                        &status);
         if (status != 0) throw std::runtime_error("certutil -N failed: " + output);
         call.storeSetting = "sql:" + folder.string();
         call.watchedFolder = folder;
         return std::string();
     },
     platform::errImportStorePasswordNotGiven},
    {"DamagedStore",
     [](FailingCall& call, auto&, auto&) {
         std::ofstream(call.watchedFolder / "cert9.db", std::ios::trunc) << randomBytes(8192);
         return std::string();
     },
     std::nullopt},
    // Run as root with another user's store named: nothing may be written as root.
    {"StoreOfAnotherUser",
     [](FailingCall& call, auto&, auto&) {
         if (geteuid() != 0) return std::string("only root can make a folder of another user");
         if (chown(call.watchedFolder.c_str(), 65534, 65534) != 0)
             return std::string("chown failed");
         return std::string();
     },
     platform::errImportStoreOfOtherUser},
};

INSTANTIATE_TEST_SUITE_P(Cases, KeychainImportFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

class KeychainImportInterrupted : public ::testing::Test {
protected:
    testing_support::TempNssDatabase store;
    testing_support::ScopedEnv storeSetting{kStoreSetting, store.location()};
    BundleMaker bundles;
};

// Read-only for the user running the tool (root would write anyway, hence
// the child process as another user).
TEST_F(KeychainImportInterrupted, ReadOnlyStoreIsRefused) {
    const Bundle bundle = bundles.make({});
    const std::string listingBefore = storeListing(store.dir());
    const std::string contentsBefore = folderContents(store.dir());

    const ChildOutcome child = runUnprivileged(store.dir(), [&] {
        for (const auto& entry : fs::directory_iterator(store.dir())) {
            chmod(entry.path().c_str(), 0400);
        }
        chmod(store.dir().c_str(), 0500);
        const ImportResult result = importBundle(bundle.bytes);
        chmod(store.dir().c_str(), 0700);
        return std::to_string(result.status) + " " + std::to_string(result.items.size());
    });

    if (!child.skipReason.empty()) GTEST_SKIP() << child.skipReason;
    ASSERT_TRUE(child.finished) << child.output;
    EXPECT_NE(child.output.substr(0, 2), "0 ") << child.output;
    EXPECT_EQ(child.output.substr(child.output.find(' ')), " 0") << "items reported";
    EXPECT_EQ(storeListing(store.dir()), listingBefore);
    EXPECT_EQ(folderContents(store.dir()), contentsBefore);
}

// The certificate database turns read-only after NSS has opened the store:
// NSS then writes the private key and fails on the certificate. The import
// must take the key back: an orphan key would be an identity the user cannot
// use, left behind by a run reported as failed.
TEST_F(KeychainImportInterrupted, KeyWrittenBeforeAFailedCertificateIsTakenBack) {
    const Bundle first = bundles.make({.subject = "/CN=First"});
    const Bundle second = bundles.make({.subject = "/CN=Second"});
    const fs::path certificateDatabase = store.dir() / "cert9.db";

    const ChildOutcome child = runUnprivileged(store.dir(), [&] {
        const ImportResult opened = importBundle(first.bytes);
        const std::string listingBefore = storeListing(store.dir());
        chmod(certificateDatabase.c_str(), 0400);
        const ImportResult failed = importBundle(second.bytes);
        chmod(certificateDatabase.c_str(), 0600);
        const std::string listingAfter = storeListing(store.dir());
        return std::to_string(opened.status) + "|" + std::to_string(failed.status) + "|" +
               (listingAfter == listingBefore ? "same" : listingBefore + "\n---\n" + listingAfter);
    });

    if (!child.skipReason.empty()) GTEST_SKIP() << child.skipReason;
    ASSERT_TRUE(child.finished) << child.output;
    const std::size_t first_bar = child.output.find('|');
    const std::size_t second_bar = child.output.find('|', first_bar + 1);
    ASSERT_NE(second_bar, std::string::npos) << child.output;
    EXPECT_EQ(child.output.substr(0, first_bar), "0") << "the first import";
    EXPECT_NE(child.output.substr(first_bar + 1, second_bar - first_bar - 1), "0")
        << "the import into the read-only certificate database";
    EXPECT_EQ(child.output.substr(second_bar + 1), "same");
    EXPECT_EQ(keysInStore(store.dir()), 1) << storeListing(store.dir());
}

// Another program holds the database's write lock for longer than the
// import waits: the store is reported in use, and a later import, once the
// lock is gone, goes through.
TEST_F(KeychainImportInterrupted, StoreLockedLongerThanTheWaitIsInUse) {
    const Bundle bundle = bundles.make({});
    const std::string listingBefore = storeListing(store.dir());
    ForeignLock lock(store.dir() / "cert9.db");
    ASSERT_TRUE(lock.held()) << "could not lock cert9.db from a child process";

    ImportResult whileLocked;
    {
        const testing_support::ScopedEnv shortWait("CERTIFICAAT_INSTALLER_STORE_WAIT", "0.2");
        whileLocked = importBundle(bundle.bytes);
    }
    lock.release();

    EXPECT_EQ(whileLocked.status, platform::errImportStoreInUse)
        << importStatusText(whileLocked.status);
    EXPECT_TRUE(whileLocked.items.empty());
    EXPECT_EQ(storeListing(store.dir()), listingBefore);
    const ImportResult afterwards = importBundle(bundle.bytes);
    EXPECT_EQ(afterwards.status, errSecSuccess) << importStatusText(afterwards.status);
}

// A write lock that goes away while the import waits (the default wait is
// far longer than the lock is held) is waited for, not failed.
TEST_F(KeychainImportInterrupted, StoreLockedForAMomentIsWaitedFor) {
    const Bundle bundle = bundles.make({});
    ForeignLock lock(store.dir() / "cert9.db");
    ASSERT_TRUE(lock.held()) << "could not lock cert9.db from a child process";
    std::thread releaser([&lock] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        lock.release();
    });

    const ImportResult result = importBundle(bundle.bytes);
    releaser.join();

    EXPECT_EQ(result.status, errSecSuccess) << importStatusText(result.status);
    EXPECT_EQ(keysInStore(store.dir()), 1) << storeListing(store.dir());
}

}  // namespace
}  // namespace keychain_test
