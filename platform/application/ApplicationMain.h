#pragma once

#include <QString>

namespace platform::application {

// The application main function (NSApplicationMain stand-in). Makes the
// QApplication, installs the main queue on its event loop, loads the interface
// file, connects it, and delivers the life-cycle events in the platform's
// order: the controller's awakeFromNib, its viewDidLoad, the delegate's
// applicationDidFinishLaunching, then the window is shown and the controller's
// viewDidAppear. Then it runs the event loop; once the loop has returned it
// stops the background work (see BackgroundWork.h) and returns the loop's
// exit status. A fault of the interface file or its classes stops start-up
// with a message on stderr and status 1.
int ApplicationMain(int argc, char** argv,
                    const QString& interfaceFile = QStringLiteral(":/MainWindow.ui"));

}  // namespace platform::application
