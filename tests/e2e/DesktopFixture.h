#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/InstallerProcess.h"
#include "tests/e2e/VirtualDisplay.h"
#include "tests/support/ServiceTestEnvironment.h"
#include "tests/support/TempDir.h"

namespace e2e {

// The built program on a private X server of its own, against the stand-in of
// the web service and a temporary store, driven as a user drives it: the
// clipboard, clicks and keys through xdotool, and the program's state dump.
class DesktopFixture : public testing::Test {
protected:
    // Generous: a run makes an RSA key, and sanitizer builds are slow.
    static constexpr std::chrono::seconds kLimit{60};

    void SetUp() override;

    // `environment`: NAME=VALUE pairs for the program on top of the tests' own.
    InstallerProcess& startInstaller(const std::vector<std::string>& environment = {});

    // Owned by an xclip process that serves it until the X server ends.
    void putOnClipboard(const std::string& text);

    void click(const WidgetState& widget);
    // xdotool's output; a failure fails the test.
    std::string xdotool(const std::string& arguments);

    // The first state that is `done`; a failure with the program's output
    // when it never comes.
    std::optional<WindowState> waitFor(const std::function<bool(const WindowState&)>& done);

    testing_support::TempDir work_;
    std::optional<VirtualDisplay> display_;
    std::optional<testing_support::ServiceTestEnvironment> service_;
    std::optional<InstallerProcess> installer_;
};

}  // namespace e2e
