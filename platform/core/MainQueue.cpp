#include "platform/core/MainQueue.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/MainQueueInternal.h"

namespace platform {
namespace {

struct QueuedTask {
    std::uint64_t number;
    Task task;
};

struct MainQueue {
    std::mutex mutex;
    std::deque<QueuedTask> tasks;
    std::uint64_t lastNumber = 0;
    MainQueueBackend* backend = nullptr;
    std::thread::id mainThread;
};

// Never destroyed: the URL session's thread queues work here.
MainQueue& mainQueue() {
    static MainQueue& queue = *new MainQueue;
    return queue;
}

}  // namespace

void setMainQueueBackend(MainQueueBackend* backend) {
    MainQueue& queue = mainQueue();
    const std::lock_guard lock(queue.mutex);
    queue.backend = backend;
    queue.mainThread = backend != nullptr ? std::this_thread::get_id() : std::thread::id();
    if (backend != nullptr && !queue.tasks.empty()) backend->wake();
}

void dispatchAsyncMain(Task task) {
    MainQueue& queue = mainQueue();
    const std::lock_guard lock(queue.mutex);
    queue.tasks.push_back({++queue.lastNumber, std::move(task)});
    if (queue.backend != nullptr) queue.backend->wake();
}

bool isMainThread() {
    MainQueue& queue = mainQueue();
    const std::lock_guard lock(queue.mutex);
    return queue.backend != nullptr && queue.mainThread == std::this_thread::get_id();
}

int runMainQueueTasks() {
    return internal::runMainQueueTasksUntil({});
}

namespace internal {

int runMainQueueTasksUntil(const std::function<bool()>& stopAfter) {
    if (!isMainThread()) {
        // Running tasks elsewhere would break every caller's promise that they
        // run on the main thread; no backend may do that.
        std::fputs("runMainQueueTasks called off the main thread\n", stderr);
        std::abort();
    }
    MainQueue& queue = mainQueue();
    std::uint64_t last = 0;
    {
        const std::lock_guard lock(queue.mutex);
        last = queue.lastNumber;
    }
    // Numbers, not a count taken at the start: a nested loop inside a task may
    // already have run some of the tasks this call meant to run.
    int ran = 0;
    for (;;) {
        Task task;
        {
            const std::lock_guard lock(queue.mutex);
            if (queue.tasks.empty() || queue.tasks.front().number > last) break;
            task = std::move(queue.tasks.front().task);
            queue.tasks.pop_front();
        }
        // Not under the lock: the task may queue tasks or run a nested loop.
        if (task) task();
        ++ran;
        if (stopAfter && stopAfter()) break;
    }
    return ran;
}

}  // namespace internal
}  // namespace platform
