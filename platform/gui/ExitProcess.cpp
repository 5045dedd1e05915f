#include "platform/gui/ExitProcess.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace platform::gui {

namespace {
std::function<void(int)>& testHandler() {
    static std::function<void(int)> handler;
    return handler;
}
}  // namespace

void exitProcess(int status) {
    if (testHandler()) {
        testHandler()(status);
        return;
    }
    // Ending does not wait for a run under way. std::exit would run the static
    // destructors while the URL session's thread may still be inside a
    // transfer of up to a minute, using what they tear down; so flush what
    // was written and leave without them.
    std::fflush(nullptr);
    std::_Exit(status);
}

void setExitHandlerForTesting(std::function<void(int)> handler) {
    testHandler() = std::move(handler);
}

}  // namespace platform::gui
