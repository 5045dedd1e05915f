#pragma once

#include <QObject>

namespace platform::application {

// What the application asks of its delegate (NSApplicationDelegate stand-in).
// The interface file names the delegate's class; ApplicationMain makes it by
// name and sends these messages.
class ApplicationDelegate : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Once, after the controller's view has loaded and before the window shows.
    virtual void applicationDidFinishLaunching() = 0;
    // Asked once at launch: whether the application ends when its last window
    // has closed.
    virtual bool applicationShouldTerminateAfterLastWindowClosed() = 0;
    // When the event loop is about to end (QCoreApplication::aboutToQuit),
    // whichever way the program ends, before the background work is stopped.
    virtual void applicationWillTerminate() = 0;
};

}  // namespace platform::application
