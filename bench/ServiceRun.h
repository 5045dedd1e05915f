#pragma once

#include <chrono>
#include <optional>

#include "bench/BenchEnvironment.h"
#include "bench/Samples.h"
#include "platform/core/MainQueue.h"
#include "platform/core/NotificationCenter.h"

namespace bench {

// Whole runs of the request service as the window drives them: the
// certificate request to its completion, then the confirmation to its
// completion, each into a fresh store. The benchmark's thread is the main
// thread.
class ServiceRunner {
public:
    ServiceRunner();
    ~ServiceRunner();
    ServiceRunner(const ServiceRunner&) = delete;
    ServiceRunner& operator=(const ServiceRunner&) = delete;

    // One run; recorded when `record` is set. Throws when it fails.
    void round(BenchEnvironment& environment, bool record);

    const Samples& whole() const { return whole_; }
    // Up to the first progress step, posted once the key pair and the request
    // are made and the form is built.
    const Samples& requestMade() const { return requestMade_; }
    // From there to the confirmation's completion.
    const Samples& afterRequestMade() const { return afterRequestMade_; }

private:
    platform::TestMainLoop loop_;
    platform::NotificationCenter::ObserverId observer_ = 0;
    std::optional<Clock::time_point> firstStep_;
    Samples whole_;
    Samples requestMade_;
    Samples afterRequestMade_;
};

}  // namespace bench
