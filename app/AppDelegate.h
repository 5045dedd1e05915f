#pragma once

#include "platform/application/ApplicationDelegate.h"

// The application's delegate: tidies the end of the "Edit" menu once launching
// has finished and lets the application end with its last window. It holds no
// state. The interface file names it; it registers itself as "AppDelegate".
class AppDelegate : public platform::application::ApplicationDelegate {
    Q_OBJECT
public:
    AppDelegate() = default;

    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminateAfterLastWindowClosed() override;
    void applicationWillTerminate() override;
};
