#pragma once

#include <functional>

namespace platform::gui {

// Ends the program with `status`, the one way out for every cause (the close
// question's "Ja", the last window closed, SIGTERM and SIGINT): it marks the
// process as ending, so that no new work starts and an exchange under way is
// cancelled, and makes the event loop return `status`. The application main
// function then stops the background work and lets the application go
// normally. Returns at once. While a test handler is installed the handler
// receives the status instead and nothing else happens.
void exitProcess(int status);

// Tests: observe exitProcess without ending the test; an empty function
// restores the real exit. Main thread only.
void setExitHandlerForTesting(std::function<void(int)> handler);

}  // namespace platform::gui
