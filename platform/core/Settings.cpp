#include "platform/core/Settings.h"

#include <stdlib.h>

namespace platform::settings {
namespace {

std::string fromEnvironment(const char* name, const char* fallback) {
    const char* value = getenv(name);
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

}  // namespace platform::settings
