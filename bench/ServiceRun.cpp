/*
 * Times whole runs of the request service. Each round posts the certificate request and spins the
 * test main loop until its completion arrives through the main queue, then does the same for the
 * confirmation. An observer on the sender's "update" notification stamps the first progress step,
 * which splits the run into the part before that step and the part after it. Samples are added
 * only when record is set. A timeout, a failure or a missing step throws.
 */
#include "bench/ServiceRun.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "bench/Codes.h"
#include "service/RequestHelper.h"

namespace bench {

ServiceRunner::ServiceRunner() {
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        "update", RequestHelper::sender(), [this](const platform::Notification&) {
            // Only the first update of a round sets the stamp; later updates in the same round
            // leave it unchanged.
            if (!firstStep_) firstStep_ = Clock::now();
        });
}

ServiceRunner::~ServiceRunner() {
    platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void ServiceRunner::round(BenchEnvironment& environment, bool record) {
    const auto store = environment.freshStore();
    // Cleared so that a step seen in an earlier round cannot count for this one.
    firstStep_.reset();
    // Results reach the main queue, as the window gets them.
    auto requestDone = std::make_shared<std::optional<std::pair<bool, std::string>>>();
    auto finishDone = std::make_shared<std::optional<bool>>();

    const auto start = Clock::now();
    RequestHelper::postClientRequest(
        kUserNumber, kVerificationCode, [requestDone](bool success, std::string message) {
            platform::dispatchAsyncMain([requestDone, success, message = std::move(message)] {
                *requestDone = std::pair{success, message};
            });
        });
    if (!loop_.runUntil([&] { return requestDone->has_value(); }, std::chrono::seconds(30))) {
        throw std::runtime_error("the certificate request did not complete within 30 s");
    }
    if (!(*requestDone)->first) {
        throw std::runtime_error("the certificate request failed: " + (*requestDone)->second);
    }
    RequestHelper::postFinishRequest(kVerificationCode, [finishDone](bool success) {
        platform::dispatchAsyncMain([finishDone, success] { *finishDone = success; });
    });
    if (!loop_.runUntil([&] { return finishDone->has_value(); }, std::chrono::seconds(30))) {
        throw std::runtime_error("the confirmation did not complete within 30 s");
    }
    const auto end = Clock::now();
    if (!**finishDone) throw std::runtime_error("the confirmation failed");
    // A confirmed run with no update notification cannot be split into its two parts, so it throws
    // instead of recording.
    if (!firstStep_) throw std::runtime_error("no progress step from the service");

    if (!record) return;
    whole_.add(end - start);
    requestMade_.add(*firstStep_ - start);
    afterRequestMade_.add(end - *firstStep_);
}

}  // namespace bench
