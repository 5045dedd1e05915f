/*
 * Skips each test unless Xvfb, xclip, xdotool and certutil are present, then starts a virtual
 * display and the service environment before a test may start the installer on that display.
 * Helpers act on the desktop by running commands on that display and wait for installer states,
 * failing the test with the installer's output when time runs out.
 */
#include "tests/e2e/DesktopFixture.h"

namespace e2e {

void DesktopFixture::SetUp() {
    // The checks come before any emplace, so a skipped test starts no X server or service.
    if (!VirtualDisplay::available()) GTEST_SKIP() << "Xvfb is not installed";
    for (const char* tool : {"xclip", "xdotool", "certutil"}) {
        if (testing_support::runCommand(std::string("command -v ") + tool).empty()) {
            GTEST_SKIP() << tool << " is not installed";
        }
    }
    display_.emplace();
    service_.emplace();
}

InstallerProcess& DesktopFixture::startInstaller(const std::vector<std::string>& environment) {
    // Needs SetUp to have run; a second call replaces the earlier installer, whose destructor
    // kills it if it still runs.
    installer_.emplace(INSTALLER_PROGRAM, display_->name(), work_.path(), environment);
    return *installer_;
}

void DesktopFixture::putOnClipboard(const std::string& text) {
    int status = 0;
    display_->run("printf '%s' '" + text + "' | xclip -selection clipboard >/dev/null 2>&1",
                  &status);
    ASSERT_EQ(status, 0);
}

void DesktopFixture::click(const WidgetState& widget) {
    // Clicks the centre of the widget: x 10 with width 100 gives 60.
    xdotool("mousemove " + std::to_string(widget.x + widget.width / 2) + " " +
            std::to_string(widget.y + widget.height / 2) + " click 1");
}

std::string DesktopFixture::xdotool(const std::string& arguments) {
    int status = 0;
    const std::string output = display_->run("xdotool " + arguments + " 2>&1", &status);
    EXPECT_EQ(status, 0) << "xdotool " << arguments << ": " << output;
    return output;
}

std::optional<WindowState> DesktopFixture::waitFor(
    const std::function<bool(const WindowState&)>& done) {
    std::optional<WindowState> state = installer_->waitForState(done, kLimit);
    if (!state)
        ADD_FAILURE() << "the installer did not get there; it wrote:\n" << installer_->output();
    return state;
}

}  // namespace e2e
