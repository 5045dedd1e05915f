#pragma once

#include <memory>
#include <optional>
#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempNssDatabase.h"
#include "tools/standin-service/StandinService.h"

namespace bench {

// The stand-in web service on 127.0.0.1 and the settings that send the
// tool's HTTPS there (trusting its CA). Nothing here reaches another address
// or the user's own store.
class BenchEnvironment {
public:
    BenchEnvironment();
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

    standin::StandinService& standin() { return standin_; }
    std::string caFile() const { return standin_.caFile().string(); }

    // A new, empty NSS database made by certutil, as a user's store is before
    // the tool first writes to it; the store setting names it while the
    // object lives.
    class Store {
    public:
        Store();
        std::string location() const { return database_.location(); }
        const std::filesystem::path& dir() const { return database_.dir(); }

    private:
        testing_support::TempNssDatabase database_;
        testing_support::ScopedEnv setting_;
    };
    std::unique_ptr<Store> freshStore() const { return std::make_unique<Store>(); }

private:
    standin::StandinService standin_;
    std::optional<testing_support::ScopedEnv> connectTo_;
    std::optional<testing_support::ScopedEnv> caFileSetting_;
};

}  // namespace bench
