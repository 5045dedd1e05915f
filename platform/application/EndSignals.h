#pragma once

namespace platform::application {

// SIGTERM and SIGINT (a logout, Ctrl+C in a terminal) end the program the way
// the close question's "Ja" does: the process is marked as ending at once,
// from the handler, and the event loop then leaves through exitProcess(0).
// Call once, with the application object made.
void installEndSignals();

}  // namespace platform::application
