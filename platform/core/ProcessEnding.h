#pragma once

namespace platform {

// The mark that the program has begun to end: set once, never cleared. Once
// it is set no new exchange or store import starts, and an exchange under way
// is cancelled without its handler being called, so that an abandoned run
// installs and confirms nothing afterwards. Both calls are safe from any
// thread and from a signal handler.
void markProcessEnding() noexcept;
bool processIsEnding() noexcept;

}  // namespace platform
