#pragma once

#include <functional>

// For the main-queue backends inside platform/core only.
namespace platform::internal {

// runMainQueueTasks(), stopping early after any task for which `stopAfter`
// returns true (the rest stay queued, in order).
int runMainQueueTasksUntil(const std::function<bool()>& stopAfter);

}  // namespace platform::internal
