// Whole certificate requests through the service that get their certificate
// but cannot store it. Each must end in one failed completion with the
// service's lines for a failed import, no crash, and the store exactly as it
// was (certutil's listing and every file's bytes), so that no half-installed
// identity is left behind by a run reported as failed.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "platform/core/MainQueue.h"
#include "service/RequestHelper.h"
#include "tests/faults/FaultRun.h"
#include "tests/faults/PrivateMounts.h"
#include "tests/keychain/ChildProcess.h"
#include "tests/keychain/Shell.h"
#include "tests/service/IssuedCertificate.h"
#include "tests/service/ServiceObservers.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace faults {
namespace {

namespace fs = std::filesystem;
using keychain_test::shellQuoted;
using testing_support::runCommand;

// The store a row breaks, and what keeps it broken while the run lasts.
struct BrokenStore {
    fs::path folder;
    fs::path watched;          // what must not change, when not the folder itself
    std::string passwordFile;  // for looking into a store that has a password
    std::unique_ptr<TmpfsMount> mount;
};

// Enters the private mount namespace on construction: as the fixture's first
// member, before the stand-in starts any thread.
struct MountNamespace {
    std::string failure = enterPrivateMountNamespace();
};

struct StoreFaultRow {
    const char* name;
    // Makes the store and breaks it; returns why the row cannot be made here
    // (the test then skips), or the empty text.
    std::function<std::string(BrokenStore&, const fs::path& scratch, const MountNamespace&)>
        arrange;
    // The details line after "Kan certificaat niet opslaan"; "{store}" stands
    // for the store's folder.
    std::string cause;
    // Another process holds the store's write lock while the run lasts
    // (taken after the snapshot, which certutil could not read through it).
    bool lockedDuringRun = false;
};

std::string withStore(std::string text, const fs::path& folder) {
    const std::string placeholder = "{store}";
    if (const auto at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), folder.string());
    }
    return text;
}

void PrintTo(const StoreFaultRow& row, std::ostream* out) {
    *out << row.name;
}

void makeDatabase(const fs::path& folder, const std::string& passwordFile = "") {
    fs::create_directories(folder);
    int status = 0;
    const std::string password =
        passwordFile.empty() ? "--empty-password" : "-f " + shellQuoted(passwordFile);
    const std::string output = runCommand(
        "certutil -N " + password + " -d " + shellQuoted("sql:" + folder.string()) + " 2>&1",
        &status);
    if (status != 0) throw std::runtime_error("certutil -N failed: " + output);
}

// A store on a tmpfs of its own; empty text or why it cannot be made.
std::string storeOnTmpfs(BrokenStore& store, const fs::path& scratch, const MountNamespace& mounts,
                         std::size_t bytes) {
    if (!mounts.failure.empty()) return "no private mounts here: " + mounts.failure;
    const fs::path mountPoint = scratch / "mounted";
    fs::create_directory(mountPoint);
    store.mount = std::make_unique<TmpfsMount>(mountPoint, bytes);
    if (!store.mount->failure().empty()) return "no tmpfs here: " + store.mount->failure();
    store.folder = mountPoint / "nssdb";
    makeDatabase(store.folder);
    return {};
}

const StoreFaultRow kStoreFaults[] = {
    // Read-only for everyone, root included: a read-only file system.
    {"ReadOnly",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace& mounts) {
         if (std::string why = storeOnTmpfs(store, scratch, mounts, 1024 * 1024); !why.empty()) {
             return why;
         }
         if (!store.mount->makeReadOnly()) return std::string("cannot remount read-only");
         return std::string();
     },
     "De certificaatopslag is alleen-lezen ({store})."},
    // Another program writing to the store holds its lock for the whole run.
    {"LockedByAnotherProcess",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace&) {
         store.folder = scratch / "nssdb";
         makeDatabase(store.folder);
         return std::string();
     },
     "De certificaatopslag is in gebruik door een ander programma; sluit dat programma en "
     "probeer het opnieuw.",
     true},
    {"Damaged",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace&) {
         store.folder = scratch / "nssdb";
         makeDatabase(store.folder);
         std::mt19937 generator(20260515);
         std::string noise(8192, '\0');
         for (char& byte : noise) byte = static_cast<char>(generator() & 0xFF);
         std::ofstream(store.folder / "cert9.db", std::ios::binary | std::ios::trunc) << noise;
         return std::string();
     },
     "De certificaatopslag is beschadigd en kan niet worden gelezen ({store})."},
    // Nobody answers the password question in this process.
    {"ProtectedByAPassword",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace&) {
         store.folder = scratch / "nssdb";
         store.passwordFile = (scratch / "password").string();
         std::ofstream(store.passwordFile) << "geheim\n";
         makeDatabase(store.folder, store.passwordFile);
         return std::string();
     },
     "Het wachtwoord van de certificaatopslag is niet gegeven of was onjuist."},
    // The disk fills up while the identity is written.
    {"FullDisk",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace& mounts) {
         if (std::string why = storeOnTmpfs(store, scratch, mounts, 1024 * 1024); !why.empty()) {
             return why;
         }
         if (!store.mount->fillUpTo(0)) return std::string("cannot fill the tmpfs");
         return std::string();
     },
     "De schijf van de certificaatopslag is vol ({store})."},
    // A store setting naming a folder that is not there: never created.
    {"FolderMissing",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace&) {
         store.folder = scratch / "nssdb";
         store.watched = scratch;
         return std::string();
     },
     "De map van de certificaatopslag bestaat niet ({store})."},
    {"PathIsAFile",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace&) {
         store.folder = scratch / "nssdb";
         store.watched = scratch;
         std::ofstream(store.folder) << "geen database\n";
         return std::string();
     },
     "De certificaatopslag is een bestand in plaats van een map ({store})."},
    // Run as root with another user's store named: nothing may be written.
    {"OfAnotherUser",
     [](BrokenStore& store, const fs::path& scratch, const MountNamespace&) {
         if (geteuid() != 0) return std::string("only root can make a folder of another user");
         store.folder = scratch / "nssdb";
         makeDatabase(store.folder);
         if (chown(store.folder.c_str(), 65534, 65534) != 0) return std::string("chown failed");
         return std::string();
     },
     "De certificaatopslag is van een andere gebruiker ({store})."},
};

class StoreFault : public ::testing::TestWithParam<StoreFaultRow> {
protected:
    MountNamespace mounts;  // first: before any thread starts
    platform::TestMainLoop loop;
    testing_support::ServiceTestEnvironment env;
    service_testing::SystemLogRecorder log;
    testing_support::TempDir scratch;
};

TEST_P(StoreFault, RunFailsAndLeavesTheStoreAsItWas) {
    BrokenStore store;
    if (const std::string why = GetParam().arrange(store, scratch.path(), mounts); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const testing_support::ScopedEnv setting("CERTIFICAAT_INSTALLER_STORE",
                                             "sql:" + store.folder.string());
    const testing_support::ScopedEnv shortWait("CERTIFICAAT_INSTALLER_STORE_WAIT", "0.5");
    const fs::path watched = store.watched.empty() ? store.folder : store.watched;
    const StoreSnapshot before = snapshotOf(watched, store.passwordFile);
    RequestHelper::certificateLabel = "vorige-15MEI26-1";
    std::optional<keychain_test::ForeignLock> lock;
    if (GetParam().lockedDuringRun) {
        lock.emplace(store.folder / "cert9.db");
        ASSERT_TRUE(lock->held()) << "could not lock cert9.db from a child process";
    }

    const FaultOutcome outcome = runRequest(loop);
    if (lock) lock->release();

    ASSERT_TRUE(outcome.completed);
    EXPECT_FALSE(outcome.success);
    // The certificate was issued and bundled; only storing it failed.
    const auto issued =
        service_testing::readIssuedCertificate(env.standin().lastIssuedCertificatePem());
    EXPECT_EQ(service_testing::withoutLineBreaks(outcome.message), issued.base64Der);
    EXPECT_EQ(outcome.detailsLines,
              (std::vector<std::string>{"Kan certificaat niet opslaan",
                                        withStore(GetParam().cause, store.folder),
                                        "Uw certificaat kon niet worden geïnstalleerd."}));
    EXPECT_EQ(outcome.progressSteps, 2);
    EXPECT_EQ(RequestHelper::certificateLabel, std::optional<std::string>(""));
    EXPECT_EQ(snapshotOf(watched, store.passwordFile), before) << "the store changed";
    // The system log names the status and the store, for whoever helps the user.
    const std::vector<std::string> lines = log.lines();
    const auto failureLine = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Import failed: ");
    });
    ASSERT_NE(failureLine, lines.end());
    EXPECT_TRUE(failureLine->ends_with("; store: " + store.folder.string())) << *failureLine;
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFault, ::testing::ValuesIn(kStoreFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
