#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace platform {

using Task = std::function<void()>;

// The main queue: tasks queued from any thread run on the main thread, one at
// a time, first in first out. The queue itself lives here; a backend (the Qt
// event loop in the application, TestMainLoop in tests) only has to be woken
// and then drain it on its own thread.
class MainQueueBackend {
public:
    virtual ~MainQueueBackend() = default;
    // Called from any thread after a task was queued, also by a task that is
    // running. The backend must arrange for runMainQueueTasks() to be called
    // on the main thread soon; a backend that folds wake-ups into one pending
    // flag must clear it before that call, not after, or it sleeps through
    // tasks queued by the running ones. Called with the queue's lock held (so
    // that a backend being removed is never woken after
    // setMainQueueBackend(nullptr) returns): it must only schedule, never run
    // tasks or queue new ones itself.
    virtual void wake() = 0;
};

// Installs the backend (not owned; nullptr removes it) and makes the calling
// thread the main thread. Tasks already waiting wake the new backend at once.
void setMainQueueBackend(MainQueueBackend* backend);

// dispatch_async to the main queue. Safe from any thread. Without a backend
// the task waits in the queue until one is installed.
void dispatchAsyncMain(Task task);

// Runs the tasks queued so far, oldest first; tasks queued while it runs wait
// for the next call (their dispatch wakes the backend). Main thread only. The
// queue is not locked while a task runs, so a task may spin a nested event
// loop that calls this again: the nested call goes on with the next tasks in
// order. Returns how many ran.
int runMainQueueTasks();

// True on the thread that installed the backend.
bool isMainThread();

// A main-queue backend for tests: the test's own thread is the main thread and
// runs queued tasks while it waits for a condition.
class TestMainLoop final : public MainQueueBackend {
public:
    TestMainLoop();
    ~TestMainLoop() override;
    TestMainLoop(const TestMainLoop&) = delete;
    TestMainLoop& operator=(const TestMainLoop&) = delete;

    void wake() override;

    // Runs queued tasks until `done` holds (checked before waiting, after every
    // task, on every wake-up and every few milliseconds, for conditions that
    // another thread makes true without queuing anything) or `limit` passes.
    // Returns whether `done` held.
    [[nodiscard]] bool runUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Runs queued tasks for the whole of `span`.
    void runFor(std::chrono::milliseconds span);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace platform
