/*
 * Reads each setting from the environment on every call, falling back to a built-in default when
 * the variable is unset; storeWait also parses and range-checks its value.
 */
#include "platform/core/Settings.h"

#include <stdlib.h>

#include <charconv>
#include <cmath>

namespace platform::settings {
namespace {

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = getenv(name);
    // A variable that is set but empty stays empty; only an unset one gets the fallback.
    return value != nullptr ? std::string(value) : std::string(fallback);
}

}  // namespace

std::string store() {
    return fromEnvironment("CERTIFICAAT_INSTALLER_STORE", "");
}

std::string bundlePassphrase() {
    return fromEnvironment("CERTIFICAAT_INSTALLER_BUNDLE_PASSPHRASE", "transitSeal");
}

std::string caFile() {
    return fromEnvironment("CERTIFICAAT_INSTALLER_CA_FILE", "");
}

std::string connectTo() {
    return fromEnvironment("CERTIFICAAT_INSTALLER_CONNECT_TO", "");
}

std::chrono::milliseconds storeWait() {
    constexpr std::chrono::seconds kDefault(30);
    constexpr double kLongest = 24 * 60 * 60;
    const std::string text = fromEnvironment("CERTIFICAAT_INSTALLER_STORE_WAIT", "");
    // from_chars: a decimal point whatever the locale (Qt sets the user's).
    double seconds = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // Example: "1.5" parses whole and gives 1500 ms; "1.5s" stops short of the end, while "-1",
    // "nan" and anything above 86400 fail the range test, each giving 30 s.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !(seconds >= 0 && seconds <= kLongest)) {
        return kDefault;
    }
    return std::chrono::milliseconds(std::llround(seconds * 1000));
}

}  // namespace platform::settings
