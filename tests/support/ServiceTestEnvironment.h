#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempNssDatabase.h"
#include "tools/standin-service/StandinService.h"

namespace testing_support {

// Everything a test needs to run the request service for real, on this
// machine only: the stand-in web service listening on 127.0.0.1, a new
// temporary NSS database as the certificate store, and the settings that send
// the service's HTTPS posts to the stand-in (trusting its CA) and its imports
// to that database. The settings are restored when the object goes, so the
// user's own store is never touched.
class ServiceTestEnvironment {
public:
    ServiceTestEnvironment();
    ServiceTestEnvironment(const ServiceTestEnvironment&) = delete;
    ServiceTestEnvironment& operator=(const ServiceTestEnvironment&) = delete;

    standin::StandinService& standin() { return standin_; }
    const std::filesystem::path& storeDir() const { return store_.dir(); }
    // "sql:<folder>", as certutil and pk12util take it.
    std::string storeLocation() const { return store_.location(); }

private:
    standin::StandinService standin_;
    TempNssDatabase store_;
    std::optional<ScopedEnv> connectTo_;
    std::optional<ScopedEnv> caFile_;
    std::optional<ScopedEnv> storeSetting_;
};

}  // namespace testing_support
