#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/MainQueue.h"
#include "platform/core/NotificationCenter.h"

namespace service_testing {

// What the window would see of one notification.
struct SeenNotification {
    std::string name;  // "update" or "details"
    std::string line;  // the "logging" entry; empty for "update"
    bool onMainThread = false;
    bool fromService = false;  // sender is RequestHelper::sender()
    std::size_t userInfoSize = 0;
};

// Observes "update" and "details" from any sender, as the window does.
class NotificationRecorder {
public:
    NotificationRecorder();
    ~NotificationRecorder();
    NotificationRecorder(const NotificationRecorder&) = delete;
    NotificationRecorder& operator=(const NotificationRecorder&) = delete;

    std::vector<SeenNotification> seen() const;
    std::vector<std::string> detailsLines() const;
    int updates() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<SeenNotification> seen_;
    platform::NotificationCenter::ObserverId updateId_ = 0;
    platform::NotificationCenter::ObserverId detailsId_ = 0;
};

// Collects the system-log lines instead of sending them to syslog.
class SystemLogRecorder {
public:
    SystemLogRecorder();
    ~SystemLogRecorder();
    SystemLogRecorder(const SystemLogRecorder&) = delete;
    SystemLogRecorder& operator=(const SystemLogRecorder&) = delete;

    std::vector<std::string> lines() const;
    // Some lines are written on the URL session's thread after the completion
    // has been called: wait for them rather than racing them.
    [[nodiscard]] bool waitForLines(std::size_t count,
                                    std::chrono::milliseconds limit = std::chrono::seconds(10));
    void clear();

private:
    struct Shared {
        std::mutex mutex;
        std::condition_variable added;
        std::vector<std::string> lines;
    };
    std::shared_ptr<Shared> shared_;
};

// Runs the main queue until every task queued so far has run: the queue is
// first in, first out, so a marker queued now runs after all of them.
void drainMainQueue(platform::TestMainLoop& loop);

// One certificate request as the window makes it, run to its completion.
struct RequestOutcome {
    bool completed = false;
    bool success = false;
    std::string message;
    bool completionOffMainThread = false;
    // "update"s delivered by the time postClientRequest returned.
    int updatesWhenPostReturned = 0;
};

// Calls RequestHelper::postClientRequest on the test's (main) thread and runs
// the main queue until the completion's result, handed over through the main
// queue as the window does it, has arrived. Every notification the service
// queued before calling the completion has been delivered by then.
RequestOutcome runClientRequest(const std::string& usernr, const std::string& verificationnr,
                                platform::TestMainLoop& loop, const NotificationRecorder& recorder);

struct ConfirmationOutcome {
    bool completed = false;
    bool success = false;
    bool completionOffMainThread = false;
};

ConfirmationOutcome runFinishRequest(const std::string& verificationnr,
                                     platform::TestMainLoop& loop);

}  // namespace service_testing
