#include "bench/ServiceRun.h"

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "bench/Codes.h"
#include "platform/core/MainQueue.h"
#include "platform/core/NotificationCenter.h"
#include "service/RequestHelper.h"

namespace bench {

ServiceRunSamples measureServiceRun(BenchEnvironment& environment, int iterations) {
    ServiceRunSamples samples;
    platform::TestMainLoop loop;
    std::optional<Clock::time_point> firstStep;
    auto& center = platform::NotificationCenter::defaultCenter();
    const auto observer =
        center.addObserver("update", RequestHelper::sender(), [&](const platform::Notification&) {
            if (!firstStep) firstStep = Clock::now();
        });

    for (int round = 0; round <= iterations; ++round) {
        const auto store = environment.freshStore();
        firstStep.reset();
        // Results reach the main queue as the window gets them.
        auto requestDone = std::make_shared<std::optional<std::pair<bool, std::string>>>();
        auto finishDone = std::make_shared<std::optional<bool>>();

        const auto start = Clock::now();
        RequestHelper::postClientRequest(
            kUserNumber, kVerificationCode, [requestDone](bool success, std::string message) {
                platform::dispatchAsyncMain([requestDone, success, message = std::move(message)] {
                    *requestDone = std::pair{success, message};
                });
            });
        if (!loop.runUntil([&] { return requestDone->has_value(); }, std::chrono::seconds(30))) {
            throw std::runtime_error("the certificate request did not complete within 30 s");
        }
        if (!(*requestDone)->first) {
            throw std::runtime_error("the certificate request failed: " + (*requestDone)->second);
        }
        RequestHelper::postFinishRequest(kVerificationCode, [finishDone](bool success) {
            platform::dispatchAsyncMain([finishDone, success] { *finishDone = success; });
        });
        if (!loop.runUntil([&] { return finishDone->has_value(); }, std::chrono::seconds(30))) {
            throw std::runtime_error("the confirmation did not complete within 30 s");
        }
        const auto end = Clock::now();
        if (!**finishDone) throw std::runtime_error("the confirmation failed");
        if (!firstStep) throw std::runtime_error("no progress step from the service");

        if (round == 0) continue;  // warm-up: not counted
        samples.whole.add(end - start);
        samples.afterRequestMade.add(end - *firstStep);
    }
    center.removeObserver(observer);
    return samples;
}

}  // namespace bench
