// Test entry for the window's tests: a QApplication on the offscreen platform
// (unless QT_QPA_PLATFORM names another, e.g. xcb under Xvfb for screenshots)
// with the main queue running on its event loop, as in the program.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/core/MainQueue.h"
#include "platform/gui/QtMainQueue.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    // A window closed by a test must not end anything.
    QApplication::setQuitOnLastWindowClosed(false);
    platform::gui::QtMainQueue mainQueue;
    platform::setMainQueueBackend(&mainQueue);
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    platform::setMainQueueBackend(nullptr);
    return status;
}
