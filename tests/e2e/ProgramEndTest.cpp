// How the built program ends, on a private X server against the stand-in of
// the web service and a temporary store: whichever way out is taken in the
// middle of a run, the process is gone promptly with status 0, the store holds
// every key with its certificate, an abandoned run confirms nothing, and a
// copied details log stays on the clipboard when a clipboard manager runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/InstallerProcess.h"
#include "tests/e2e/ProtectedStore.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/service/StoreContents.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::InstallerProcess;
using e2e::WidgetState;
using e2e::WindowState;
using standin::Endpoint;

// The program waits this long at most for an import that is writing (its own
// bound), plus time for a sanitizer build to start and end.
constexpr std::chrono::seconds kImportBound(5 + 3);
// "At once" when no import is writing, with the same allowance.
constexpr std::chrono::seconds kPrompt(3);

const std::string kUser = "12345678901234";
const std::string kCode = "AB-CDEF-GHIJ-KLMNOP";

enum class WayOut { CloseButton, WindowManagerCloseRequest, TerminationSignal, InterruptSignal };

void PrintTo(WayOut way, std::ostream* out) {
    *out << (way == WayOut::CloseButton                 ? "CloseButton"
             : way == WayOut::WindowManagerCloseRequest ? "WindowManagerCloseRequest"
             : way == WayOut::TerminationSignal         ? "TerminationSignal"
                                                        : "InterruptSignal");
}

class ProgramEndTest : public e2e::DesktopFixture {
protected:
    // The store's syncs are slowed, and the first sync of its certificate
    // file is held for a while after it has announced itself in heldFile():
    // the program is then in the middle of the import, the private key
    // already written (NSS writes it first, in a transaction of its own), the
    // certificate not yet.
    std::vector<std::string> slowStore(int holdMs = 2500) const {
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string store = service_->storeDir().string();
        return {"LD_PRELOAD=" SLOWDISK_LIBRARY, "SLOWDISK_MATCH=" + store, "SLOWDISK_DELAY_MS=25",
                "SLOWDISK_HOLD_MATCH=" + store + "/cert9.db",
                "SLOWDISK_HOLD_FILE=" + heldFile().string(),
                "SLOWDISK_HOLD_MS=" + std::to_string(holdMs),
                // The preloaded library comes before the sanitizer's runtime.
                std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    }

    std::filesystem::path heldFile() const { return work_.path() / "held"; }

    void waitUntilHeld() {
        const Clock::time_point deadline = Clock::now() + kLimit;
        while (!std::filesystem::exists(heldFile())) {
            ASSERT_LT(Clock::now(), deadline) << "the store was never written:\n"
                                              << installer_->output();
            std::this_thread::sleep_for(10ms);
        }
    }

    void clickWhenShown(const std::string& name) {
        const std::optional<WindowState> state =
            waitFor([&name](const WindowState& s) { return s.shows(name); });
        ASSERT_TRUE(state);
        click(*state->named(name));
    }

    void answerYes() {
        const std::optional<WindowState> question =
            waitFor([](const WindowState& s) { return s.button("Ja") != nullptr; });
        ASSERT_TRUE(question);
        click(*question->button("Ja"));
    }

    // The window manager's close request to the program's visible window.
    void sendCloseRequest() {
        std::istringstream windows(
            xdotool("search --onlyvisible --pid " + std::to_string(installer_->pid())));
        std::string window;
        ASSERT_TRUE(std::getline(windows, window)) << "no window of the program";
        int status = 0;
        const std::string output =
            display_->run(std::string(CLOSE_REQUEST_PROGRAM) + " " + window + " 2>&1", &status);
        ASSERT_EQ(status, 0) << output;
    }

    // Takes the way out while the program is in the progress view.
    void leave(WayOut way) {
        switch (way) {
            case WayOut::CloseButton:
                clickWhenShown("closeBtn");
                answerYes();
                break;
            case WayOut::WindowManagerCloseRequest:
                sendCloseRequest();
                answerYes();
                break;
            case WayOut::TerminationSignal:
                installer_->signal(SIGTERM);
                break;
            case WayOut::InterruptSignal:
                installer_->signal(SIGINT);
                break;
        }
    }

    // Status 0 within `limit`, and no sanitizer report.
    void expectEndedWithin(std::chrono::seconds limit) {
        EXPECT_EQ(installer_->waitForExit(limit), 0) << installer_->output();
        EXPECT_EQ(installer_->output().find("Sanitizer"), std::string::npos)
            << installer_->output();
    }

    // Every private key in the store has its certificate, and every
    // certificate of the user its key; returns how many identities there are.
    int identitiesInStoreWhole() {
        const std::string keys = service_testing::privateKeyListing(service_->storeLocation());
        int keyCount = 0;
        std::istringstream lines(keys);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("<", 0) != 0) continue;
            ++keyCount;
            EXPECT_EQ(line.find("(orphan)"), std::string::npos)
                << "a key without its certificate:\n"
                << keys;
        }
        const std::string listing =
            testing_support::runCommand("certutil -L -d '" + service_->storeLocation() + "' 2>&1");
        std::istringstream certificates(listing);
        for (std::string line; std::getline(certificates, line);) {
            if (line.rfind(kUser + "-", 0) != 0) continue;
            EXPECT_NE(line.find("u,u,u"), std::string::npos) << "a certificate without its key:\n"
                                                             << listing;
        }
        EXPECT_EQ(service_testing::userCertificateNicknames(service_->storeLocation()).size(),
                  static_cast<std::size_t>(keyCount))
            << listing << keys;
        return keyCount;
    }

    void expectNoConfirmation() {
        EXPECT_TRUE(service_->standin().requests(Endpoint::Finish).empty())
            << "the abandoned run was confirmed";
    }
};

class ProgramEndDuringImport : public ProgramEndTest, public testing::WithParamInterface<WayOut> {};

// The import finishes within the bound and the process then goes: the
// identity lands whole, and nothing confirms it.
TEST_P(ProgramEndDuringImport, EndsWithinTheBoundLeavingTheStoreWhole) {
    putOnClipboard(kUser + "|" + kCode);
    startInstaller(slowStore());
    waitUntilHeld();
    ASSERT_FALSE(HasFatalFailure());

    leave(GetParam());
    expectEndedWithin(kImportBound);
    EXPECT_LE(identitiesInStoreWhole(), 1);
    expectNoConfirmation();
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEndDuringImport,
                         testing::Values(WayOut::CloseButton, WayOut::WindowManagerCloseRequest,
                                         WayOut::TerminationSignal));

// A disk so slow that the import outlasts the program's bound: the process
// does not wait for it any longer and still ends with status 0.
TEST_F(ProgramEndTest, ImportSlowerThanTheBoundDoesNotHoldTheEndUp) {
    putOnClipboard(kUser + "|" + kCode);
    startInstaller(slowStore(30000));
    waitUntilHeld();
    ASSERT_FALSE(HasFatalFailure());

    leave(WayOut::CloseButton);
    expectEndedWithin(kImportBound);
    expectNoConfirmation();
}

class ProgramEndDuringPost : public ProgramEndTest, public testing::WithParamInterface<WayOut> {};

// The post is cancelled: no import follows, no confirmation, and nothing
// waits for the stalled service.
TEST_P(ProgramEndDuringPost, EndsAtOnceInstallingNothing) {
    service_->standin().setAnswer(Endpoint::Request, {standin::Answer::Kind::Stall});
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();
    ASSERT_TRUE(service_->standin().waitForRequests(1, kLimit)) << installer_->output();

    leave(GetParam());
    expectEndedWithin(kPrompt);
    EXPECT_EQ(identitiesInStoreWhole(), 0);
    expectNoConfirmation();
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEndDuringPost,
                         testing::Values(WayOut::CloseButton, WayOut::WindowManagerCloseRequest,
                                         WayOut::TerminationSignal));

class ProgramEndWhileAskingForTheStorePassword : public ProgramEndTest,
                                                 public testing::WithParamInterface<WayOut> {
protected:
    void SetUp() override {
        ProgramEndTest::SetUp();
        if (IsSkipped()) return;
        store_.emplace(work_.path());
    }

    std::optional<e2e::ProtectedStore> store_;
};

// The run waits for the store's password when the program is ended: the
// question is given up at once, so the process neither waits out its bound
// for the import nor leaves through its emergency exit, and nothing is
// written or confirmed.
TEST_P(ProgramEndWhileAskingForTheStorePassword, EndsAtOnceLeavingTheStoreAsItWas) {
    const std::string before = store_->bytes();
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();
    ASSERT_TRUE(waitFor([](const WindowState& s) { return e2e::asksForStorePassword(s, false); }));

    leave(GetParam());
    expectEndedWithin(kPrompt);
    // One that was still waiting then leaves at the program's bound through
    // its emergency exit, which says so.
    installer_->waitForExit(kImportBound);
    EXPECT_EQ(installer_->output().find("did not finish in time"), std::string::npos)
        << installer_->output();
    EXPECT_EQ(store_->bytes(), before) << "the store changed";
    EXPECT_EQ(store_->keysWithPassword().find(kUser), std::string::npos)
        << store_->keysWithPassword();
    expectNoConfirmation();
}

// Only the end signals: the dialog is modal to the window, which keeps the
// close button, the window's close request and a close question already open
// from the user until the dialog is answered.
INSTANTIATE_TEST_SUITE_P(Ways, ProgramEndWhileAskingForTheStorePassword,
                         testing::Values(WayOut::TerminationSignal, WayOut::InterruptSignal));

// A failed run shows the details button in the result view: the log is
// copied there, and the close button then ends the program at once.
class CopiedLogTest : public ProgramEndTest {
protected:
    void copyLogAndClose() {
        service_->standin().setAnswer(Endpoint::Request,
                                      standin::Answer{standin::Answer::Kind::Reply, 500, ""});
        putOnClipboard(kUser + "|" + kCode);
        startInstaller();
        clickWhenShown("detailsBtn");
        clickWhenShown("detailsCopyBtn");
        // The copy is made once the click has been handled; the next dump
        // comes after it.
        ASSERT_TRUE(waitFor([](const WindowState&) { return true; }));
        clickWhenShown("closeBtn");
    }

    std::string pasted() { return display_->run("xclip -o -selection clipboard 2>/dev/null"); }
};

TEST_F(CopiedLogTest, StaysOnTheClipboardThroughTheClipboardManager) {
    const std::filesystem::path managerOutput = work_.path() / "manager.txt";
    display_->run(std::string(CLIPBOARD_MANAGER_PROGRAM) + " >'" + managerOutput.string() +
                  "' 2>&1 &");
    const Clock::time_point deadline = Clock::now() + kLimit;
    while (testing_support::runCommand("cat '" + managerOutput.string() + "'").find("ready") ==
           std::string::npos) {
        ASSERT_LT(Clock::now(), deadline) << "the clipboard manager did not start";
        std::this_thread::sleep_for(10ms);
    }

    copyLogAndClose();
    expectEndedWithin(kPrompt);
    const std::string log = pasted();
    EXPECT_NE(log.find("Besturingssysteem"), std::string::npos) << log;
    EXPECT_NE(log.find("Fout bij het installeren van het certificaat"), std::string::npos) << log;
}

TEST_F(CopiedLogTest, WithoutAClipboardManagerNothingWaits) {
    copyLogAndClose();
    expectEndedWithin(kPrompt);
}

}  // namespace
