#include <algorithm>
#include <condition_variable>
#include <mutex>

#include "platform/core/MainQueue.h"
#include "platform/core/MainQueueInternal.h"

namespace platform {
namespace {

// A condition made true by another thread without queuing anything wakes no
// one; looking again this often keeps such waits short without busy looping.
constexpr std::chrono::milliseconds kRecheckInterval(5);

}  // namespace

struct TestMainLoop::State {
    std::mutex mutex;
    std::condition_variable wakeUp;
    bool woken = false;
};

TestMainLoop::TestMainLoop() : state_(std::make_unique<State>()) {
    setMainQueueBackend(this);
}

TestMainLoop::~TestMainLoop() {
    setMainQueueBackend(nullptr);
}

void TestMainLoop::wake() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->woken = true;
    }
    state_->wakeUp.notify_all();
}

bool TestMainLoop::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        {
            // Cleared before running, so that a task queued from here on
            // leaves the flag set and is not slept through.
            const std::lock_guard lock(state_->mutex);
            state_->woken = false;
        }
        internal::runMainQueueTasksUntil(done);
        if (done()) return true;

        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::unique_lock lock(state_->mutex);
        state_->wakeUp.wait_until(lock, std::min(deadline, now + kRecheckInterval),
                                  [this] { return state_->woken; });
    }
}

void TestMainLoop::runFor(std::chrono::milliseconds span) {
    static_cast<void>(runUntil([] { return false; }, span));
}

}  // namespace platform
