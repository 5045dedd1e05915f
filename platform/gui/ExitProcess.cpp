#include "platform/gui/ExitProcess.h"

#include <QCoreApplication>
#include <utility>

#include "platform/core/ProcessEnding.h"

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
    // Not std::exit or _Exit here: the URL session's thread may be writing an
    // identity to the store, and a clipboard the program owns is handed to
    // the clipboard manager only when the application object goes. Leaving
    // every event loop, a modal question's included, gets there.
    markProcessEnding();
    QCoreApplication::exit(status);
}

void setExitHandlerForTesting(std::function<void(int)> handler) {
    testHandler() = std::move(handler);
}

}  // namespace platform::gui
