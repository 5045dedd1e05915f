#include "platform/core/ProcessEnding.h"

#include <atomic>

namespace platform {
namespace {

// Lock-free, so a signal handler may set it; constant-initialised and
// trivially destructible, so it is valid for as long as any thread runs.
constinit std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void markProcessEnding() noexcept {
    ending.store(true);
}

bool processIsEnding() noexcept {
    return ending.load();
}

}  // namespace platform
