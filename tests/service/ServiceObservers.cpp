/*
 * Test helpers that watch RequestHelper from outside. NotificationRecorder subscribes to "update"
 * and "details" on the default notification center and keeps each notification's name, logging
 * line, thread and sender. SystemLogRecorder installs a system-log sink that stores every line and
 * wakes waiters. Both guard their lists with a mutex, because the callbacks may run on other
 * threads while the test reads. They must exist before a run starts to see its first entries.
 * runClientRequest and runFinishRequest post a request, move the completion onto the main queue,
 * and run the loop until it has been seen there.
 */
#include "tests/service/ServiceObservers.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/core/SystemLog.h"
#include "service/RequestHelper.h"

namespace service_testing {

NotificationRecorder::NotificationRecorder() {
    // The observer captures this, so it must be removed in the destructor before the recorder goes
    // away.
    auto record = [this](const platform::Notification& note) {
        SeenNotification seen;
        seen.name = note.name;
        if (auto it = note.userInfo.find("logging"); it != note.userInfo.end()) {
            seen.line = it->second;
        }
        // Both checks are made in the observer itself, on whatever thread delivered the
        // notification.
        seen.onMainThread = platform::isMainThread();
        seen.fromService = note.sender == RequestHelper::sender();
        seen.userInfoSize = note.userInfo.size();
        const std::lock_guard lock(mutex_);
        seen_.push_back(std::move(seen));
    };
    auto& center = platform::NotificationCenter::defaultCenter();
    updateId_ = center.addObserver("update", nullptr, record);
    detailsId_ = center.addObserver("details", nullptr, record);
}

NotificationRecorder::~NotificationRecorder() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(updateId_);
    center.removeObserver(detailsId_);
}

// Returns a copy so detailsLines and updates can iterate without holding the lock.
std::vector<SeenNotification> NotificationRecorder::seen() const {
    const std::lock_guard lock(mutex_);
    return seen_;
}

std::vector<std::string> NotificationRecorder::detailsLines() const {
    std::vector<std::string> lines;
    for (const SeenNotification& note : seen()) {
        if (note.name == "details") lines.push_back(note.line);
    }
    return lines;
}

int NotificationRecorder::updates() const {
    int count = 0;
    for (const SeenNotification& note : seen()) count += note.name == "update" ? 1 : 0;
    return count;
}

void NotificationRecorder::clear() {
    const std::lock_guard lock(mutex_);
    seen_.clear();
}

SystemLogRecorder::SystemLogRecorder() : shared_(std::make_shared<Shared>()) {
    // The sink captures the shared state rather than this, so the lists it writes to stay alive as
    // long as the sink keeps its copy.
    platform::setSystemLogSink([shared = shared_](const std::string& line) {
        {
            const std::lock_guard lock(shared->mutex);
            shared->lines.push_back(line);
        }
        // Notifying after the lock is released lets a woken waitForLines take the mutex at once.
        shared->added.notify_all();
    });
}

SystemLogRecorder::~SystemLogRecorder() {
    platform::setSystemLogSink({});
}

std::vector<std::string> SystemLogRecorder::lines() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->lines;
}

bool SystemLogRecorder::waitForLines(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(shared_->mutex);
    // Returns false if the limit passes with fewer than count lines, for example when waiting for
    // 3 and only 2 arrive.
    return shared_->added.wait_for(lock, limit, [&] { return shared_->lines.size() >= count; });
}

void SystemLogRecorder::clear() {
    const std::lock_guard lock(shared_->mutex);
    shared_->lines.clear();
}

void drainMainQueue(platform::TestMainLoop& loop) {
    auto reached = std::make_shared<bool>(false);
    // Runs the loop until this marker task has run on the main queue, and fails the test if it
    // never does.
    platform::dispatchAsyncMain([reached] { *reached = true; });
    EXPECT_TRUE(loop.runUntil([&] { return *reached; })) << "the main queue did not drain";
}

RequestOutcome runClientRequest(const std::string& usernr, const std::string& verificationnr,
                                platform::TestMainLoop& loop,
                                const NotificationRecorder& recorder) {
    // Shared ownership keeps the outcome valid for the completion even if runUntil gives up and
    // this function returns first.
    auto outcome = std::make_shared<RequestOutcome>();
    const int updatesBefore = recorder.updates();
    RequestHelper::postClientRequest(
        usernr, verificationnr, [outcome](bool success, std::string message) {
            // The thread is recorded in the completion's own context, before the hop to the main
            // queue hides it.
            const bool offMain = !platform::isMainThread();
            platform::dispatchAsyncMain([outcome, success, message = std::move(message), offMain] {
                outcome->completed = true;
                outcome->success = success;
                outcome->message = message;
                outcome->completionOffMainThread = offMain;
            });
        });
    // This is the number of updates seen while postClientRequest was running, before the loop has
    // had a chance to deliver queued work.
    outcome->updatesWhenPostReturned = recorder.updates() - updatesBefore;
    EXPECT_TRUE(loop.runUntil([&] { return outcome->completed; }))
        << "the certificate request's completion did not arrive";
    return *outcome;
}

ConfirmationOutcome runFinishRequest(const std::string& verificationnr,
                                     platform::TestMainLoop& loop) {
    auto outcome = std::make_shared<ConfirmationOutcome>();
    RequestHelper::postFinishRequest(verificationnr, [outcome](bool success) {
        const bool offMain = !platform::isMainThread();
        platform::dispatchAsyncMain([outcome, success, offMain] {
            outcome->completed = true;
            outcome->success = success;
            outcome->completionOffMainThread = offMain;
        });
    });
    EXPECT_TRUE(loop.runUntil([&] { return outcome->completed; }))
        << "the confirmation's completion did not arrive";
    return *outcome;
}

}  // namespace service_testing
