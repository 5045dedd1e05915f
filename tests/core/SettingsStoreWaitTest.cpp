// The store-wait setting: seconds with a decimal point whatever the locale,
// and the default for anything that is no sensible number of seconds.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <optional>
#include <string>

#include "platform/core/Settings.h"

namespace {

using std::chrono::milliseconds;

TEST(SettingsStoreWait, ReadsSecondsAndFallsBackToThirty) {
    const struct {
        std::optional<std::string> value;
        milliseconds expected;
    } cases[] = {
        {std::nullopt, milliseconds(30000)},
        {"", milliseconds(30000)},
        {"5", milliseconds(5000)},
        {"0.25", milliseconds(250)},
        {"0", milliseconds(0)},
        {"0,5", milliseconds(30000)},  // a Dutch decimal comma is no number here
        {"-1", milliseconds(30000)},
        {"5 s", milliseconds(30000)},
        {"nan", milliseconds(30000)},
        {"1e30", milliseconds(30000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        if (c.value) {
            setenv("CERTIFICAAT_INSTALLER_STORE_WAIT", c.value->c_str(), 1);
        } else {
            unsetenv("CERTIFICAAT_INSTALLER_STORE_WAIT");
        }
        EXPECT_EQ(platform::settings::storeWait(), c.expected);
    }
    unsetenv("CERTIFICAAT_INSTALLER_STORE_WAIT");
}

}  // namespace
