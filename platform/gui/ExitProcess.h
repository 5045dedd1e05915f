#pragma once

#include <functional>

namespace platform::gui {

// Ends the process at once with `status`, the way the system library's exit
// ends it from anywhere in the program. While a test handler is installed the
// handler receives the status instead and exitProcess returns.
void exitProcess(int status);

// Tests: observe exitProcess without ending the test; an empty function
// restores the real exit. Main thread only.
void setExitHandlerForTesting(std::function<void(int)> handler);

}  // namespace platform::gui
