/*
 * Marks the process as ending, then waits up to the bound for the URL session's thread to stop.
 */
#include "platform/application/BackgroundWork.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/ProcessEnding.h"
#include "platform/net/UrlSession.h"

namespace platform::application {

void stopBackgroundWork() {
    markProcessEnding();
    if (URLSession::invalidateSharedSession(kBackgroundWorkBound)) return;
    std::fputs("certificaat-installer: the store import did not finish in time\n", stderr);
    std::fflush(nullptr);
    // _Exit skips the static destructors that the busy thread may still use; the flush keeps the
    // message.
    std::_Exit(0);
}

}  // namespace platform::application
