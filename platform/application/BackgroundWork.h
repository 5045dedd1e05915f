#pragma once

#include <chrono>

namespace platform::application {

// How long the end of the program waits for an import that is writing to the
// store: NSS writes key and certificate in separate transactions, and a
// process gone in between leaves a key without its certificate.
inline constexpr std::chrono::seconds kBackgroundWorkBound(5);

// Once the event loop has returned: marks the process as ending, cancels the
// exchanges under way and stops and joins the URL session's thread, letting
// an import already writing finish. Should the thread still be busy after
// kBackgroundWorkBound, the process ends there with status 0, since nothing
// that thread uses may be torn down under it.
void stopBackgroundWork();

}  // namespace platform::application
