// The built installer, started as a user starts it, on a private X server,
// against the in-process stand-in of the web service and a temporary
// certificate store. What it did is read from outside: the store, the
// requests the stand-in received, and the program's state dump and screen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/DesktopFixture.h"
#include "tests/e2e/InstallerProcess.h"
#include "tests/e2e/ProtectedStore.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TempDir.h"
#include "tests/support/TempNssDatabase.h"

namespace {

using e2e::InstallerProcess;
using e2e::WidgetState;
using e2e::WindowState;
using standin::Endpoint;

const std::string kUser = "12345678901234";
const std::string kCode = "AB-CDEF-GHIJ-KLMNOP";
const std::string kSuccessText = "Certificaat succesvol geïnstalleerd.";

// "HH:mm:ss" on a 24-hour clock. (No std::regex: GCC 12 warns inside it
// under the address sanitizer.)
bool isTimeOfDay(const std::string& text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
    for (const std::size_t digit : {0, 1, 3, 4, 6, 7}) {
        if (text[digit] < '0' || text[digit] > '9') return false;
    }
    return std::stoi(text.substr(0, 2)) < 24 && text[3] < '6' && text[6] < '6';
}

// The message with " - " and the time of day appended.
bool isMessageWithTime(const std::string& text, const std::string& message) {
    const std::string prefix = message + " - ";
    return text.rfind(prefix, 0) == 0 && isTimeOfDay(text.substr(prefix.size()));
}

bool showsSuccess(const WindowState& state) {
    const WidgetState* message = state.named("errorMessage");
    return state.shows("view3") && message && message->visible && message->text == kSuccessText;
}

class InstallerEndToEndTest : public e2e::DesktopFixture {
protected:
    // Kept under the build folder for a person to look at.
    void saveScreenshot(const std::string& name) {
        std::filesystem::create_directories(SCREENSHOT_DIR);
        std::error_code error;
        std::filesystem::copy_file(installer_->screenshot(),
                                   std::filesystem::path(SCREENSHOT_DIR) / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing, error);
        EXPECT_FALSE(error) << "screenshot " << name << ": " << error.message();
    }

    std::string storeListing() {
        return testing_support::runCommand("certutil -L -d '" + service_->storeLocation() +
                                           "' 2>&1");
    }

    // The user's identity: the certificate named after the user number, with
    // its private key (trust "u,u,u") in the store.
    void expectIdentityInStore() {
        const std::string listing = storeListing();
        std::istringstream lines(listing);
        bool found = false;
        for (std::string line; std::getline(lines, line);) {
            found = found || (line.rfind(kUser + "-", 0) == 0 && line.find("u,u,u") != line.npos);
        }
        EXPECT_TRUE(found) << listing;
        const std::string keys =
            testing_support::runCommand("certutil -K -d '" + service_->storeLocation() + "' 2>&1");
        EXPECT_NE(keys.find(kUser), std::string::npos) << keys;
    }

    void expectPosted(const std::string& user, const std::string& code) {
        standin::StandinService& standin = service_->standin();
        ASSERT_TRUE(standin.waitForRequests(2, kLimit)) << "the confirmation never came";
        const auto requests = standin.requests(Endpoint::Request);
        const auto finishes = standin.requests(Endpoint::Finish);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].field("gebruikersnummer"), user);
        EXPECT_EQ(requests[0].field("verificatiecode"), code);
        ASSERT_EQ(finishes.size(), 1u);
        EXPECT_EQ(finishes[0].field("verificatiecode"), code);
    }

    // The close button in the result view ends the program at once, status 0.
    void closeFromResultView(const WindowState& state) {
        const WidgetState* close = state.named("closeBtn");
        ASSERT_TRUE(close && close->visible);
        click(*close);
        EXPECT_EQ(installer_->waitForExit(kLimit), 0) << installer_->output();
    }
};

TEST_F(InstallerEndToEndTest, ClipboardPairInstallsAtOnce) {
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();

    const std::optional<WindowState> state = waitFor(showsSuccess);
    ASSERT_TRUE(state);
    saveScreenshot("clipboard-pair-success");
    EXPECT_FALSE(state->shows("view1"));
    EXPECT_FALSE(state->shows("view2"));
    expectPosted(kUser, kCode);
    expectIdentityInStore();
    closeFromResultView(*state);
}

TEST_F(InstallerEndToEndTest, TypedCodesAndTheReturnKeyInstall) {
    startInstaller();
    std::optional<WindowState> form =
        waitFor([](const WindowState& s) { return s.shows("view1") && s.shows("verificationnr"); });
    ASSERT_TRUE(form);

    // Lower case as typed; the form shows and sends it upper-cased.
    click(*form->named("usernr"));
    xdotool("type --delay 5 " + kUser);
    click(*form->named("verificationnr"));
    xdotool("type --delay 5 ab-cdef-ghij-klmnop");
    form = waitFor([](const WindowState& s) {
        return s.named("verificationnr")->text == "AB-CDEF-GHIJ-KLMNOP" &&
               s.named("usernr")->text == "12345678901234";
    });
    ASSERT_TRUE(form);
    saveScreenshot("typed-codes-form");
    xdotool("key Return");

    const std::optional<WindowState> state = waitFor(showsSuccess);
    ASSERT_TRUE(state);
    saveScreenshot("typed-codes-success");
    expectPosted(kUser, kCode);
    expectIdentityInStore();
    closeFromResultView(*state);
}

TEST_F(InstallerEndToEndTest, S04MessageBringsBackTheFormWithMessageAndTime) {
    const std::string message = "De verificatiecode is al gebruikt (S04).";
    service_->standin().setAnswer(Endpoint::Request,
                                  standin::Answer{standin::Answer::Kind::Reply, 200,
                                                  "<?xml version=\"1.0\"?><Antwoord><Foutbericht>" +
                                                      message + "</Foutbericht></Antwoord>"});
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();

    const std::optional<WindowState> state = waitFor([&message](const WindowState& s) {
        const WidgetState* error = s.named("errorGeneral");
        return s.shows("view1") && error && error->visible &&
               isMessageWithTime(error->text, message);
    });
    ASSERT_TRUE(state);
    saveScreenshot("s04-form");
    EXPECT_FALSE(state->shows("view2"));
    EXPECT_FALSE(state->shows("view3"));
    EXPECT_TRUE(service_->standin().requests(Endpoint::Finish).empty());
    EXPECT_EQ(storeListing().find("u,u,u"), std::string::npos) << storeListing();

    // On the form the close button asks first; "Ja" ends the program, status 0.
    click(*state->named("closeBtn"));
    const std::optional<WindowState> question =
        waitFor([](const WindowState& s) { return s.button("Ja") != nullptr; });
    ASSERT_TRUE(question);
    saveScreenshot("s04-close-question");
    click(*question->button("Ja"));
    EXPECT_EQ(installer_->waitForExit(kLimit), 0) << installer_->output();
}

// The state dump is a test hook; it must not hurt the program it looks at. A
// flood of signals filled its wake-up socket, and the signal handler then
// blocked the main thread for good. The dump holds the typed codes: only the
// user may read it.
TEST_F(InstallerEndToEndTest, TheStateDumpSurvivesASignalFloodAndKeepsItsFilesPrivate) {
    startInstaller();
    ASSERT_TRUE(waitFor([](const WindowState& s) { return s.shows("view1"); }));
    for (int i = 0; i < 3000; ++i) {
        ::kill(installer_->pid(), SIGUSR1);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Still answering.
    const std::optional<WindowState> state =
        waitFor([](const WindowState& s) { return s.shows("view1"); });
    ASSERT_TRUE(state);
    for (const std::filesystem::path& file : {installer_->stateFile(), installer_->screenshot()}) {
        const auto permissions = std::filesystem::status(file).permissions();
        EXPECT_EQ(permissions,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
            << file;
    }
}

// A store protected by a password, made with certutil -N -f: the program asks
// for the password in its own dialog while the run waits.
class StorePasswordEndToEndTest : public InstallerEndToEndTest {
protected:
    static constexpr const char* kPassword = e2e::ProtectedStore::kPassword;

    void SetUp() override {
        InstallerEndToEndTest::SetUp();
        if (IsSkipped()) return;
        store_.emplace(work_.path());
    }

    // Waits for the question, types `password` into its field and presses OK.
    void answer(const std::string& password, bool toldWrong) {
        const std::optional<WindowState> question = waitFor(
            [toldWrong](const WindowState& s) { return e2e::asksForStorePassword(s, toldWrong); });
        ASSERT_TRUE(question);
        const WidgetState* text = question->named("storePasswordText");
        EXPECT_NE(text->text.find(store_->dir().string()), std::string::npos) << text->text;
        click(*question->named("storePassword"));
        xdotool("type --delay 5 '" + password + "'");
        const std::optional<WindowState> typed = waitFor([&password](const WindowState& s) {
            const WidgetState* field = s.named("storePassword");
            return field && field->text.size() >= password.size();
        });
        ASSERT_TRUE(typed);
        EXPECT_EQ(typed->named("storePassword")->text.find(password), std::string::npos)
            << "the password is shown";
        click(*typed->button("OK"));
    }

    std::optional<e2e::ProtectedStore> store_;
};

TEST_F(StorePasswordEndToEndTest, RightPasswordInstalls) {
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();
    answer(kPassword, false);
    const std::optional<WindowState> state = waitFor(showsSuccess);
    ASSERT_TRUE(state);
    saveScreenshot("store-password-success");
    EXPECT_NE(store_->keysWithPassword().find(kUser), std::string::npos)
        << store_->keysWithPassword();
    closeFromResultView(*state);
}

TEST_F(StorePasswordEndToEndTest, WrongPasswordAsksAgain) {
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();
    answer("verkeerd", false);
    answer(kPassword, true);
    const std::optional<WindowState> state = waitFor(showsSuccess);
    ASSERT_TRUE(state);
    EXPECT_NE(store_->keysWithPassword().find(kUser), std::string::npos)
        << store_->keysWithPassword();
    closeFromResultView(*state);
}

TEST_F(StorePasswordEndToEndTest, CancelLeavesTheStoreAsItWas) {
    const std::string before = store_->bytes();
    putOnClipboard(kUser + "|" + kCode);
    startInstaller();
    const std::optional<WindowState> question =
        waitFor([](const WindowState& s) { return e2e::asksForStorePassword(s, false); });
    ASSERT_TRUE(question);
    // Asked again: the dump that first saw the dialog may have taken the
    // screen before the dialog was drawn.
    ASSERT_TRUE(waitFor([](const WindowState& s) { return e2e::asksForStorePassword(s, false); }));
    saveScreenshot("store-password-question");
    click(*question->button("Annuleren"));

    const std::optional<WindowState> state = waitFor([](const WindowState& s) {
        return s.shows("view3") && s.shows("errorInstall") && !s.shows("storePassword");
    });
    ASSERT_TRUE(state);
    EXPECT_EQ(store_->bytes(), before) << "the store changed";
    EXPECT_EQ(store_->keysWithPassword().find(kUser), std::string::npos)
        << store_->keysWithPassword();
    EXPECT_TRUE(service_->standin().requests(Endpoint::Finish).empty());
}

}  // namespace
