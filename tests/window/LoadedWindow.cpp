/*
 * Builds main-window test fixtures from the real interface file in two ways. loadMainWindow loads
 * only the widget tree through WidgetLoader. LoadedWindow loads the window, its controller and the
 * application delegate through loadInterfaceFile and keeps all three in one LoadedInterface.
 * launch() must follow construction. LaunchedWindowTest's SetUp runs it between clearing the
 * pasteboard and draining the main queue.
 */
#include "tests/window/LoadedWindow.h"

#include <gtest/gtest.h>

#include <QFile>

#include "platform/application/InterfaceFile.h"
#include "platform/application/Menu.h"
#include "platform/application/WidgetLoader.h"
#include "platform/gui/Pasteboard.h"
#include "resources/InterfaceFile.h"
#include "tests/window/GuiTestSupport.h"

namespace window_test {

std::unique_ptr<QMainWindow> loadMainWindow() {
    QFile file(resources::mainWindowInterfaceFile());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the interface file is not in the resources";
    platform::application::WidgetLoader loader;
    std::unique_ptr<QWidget> loaded(loader.load(&file));
    EXPECT_NE(loaded, nullptr) << loader.errorString().toStdString();
    auto* window = qobject_cast<QMainWindow*>(loaded.get());
    EXPECT_NE(window, nullptr) << "the interface file's top level is not a QMainWindow";
    if (window == nullptr) {
        return nullptr;
    }
    // The cast has succeeded, so ownership moves to the returned pointer under its QMainWindow
    // type. On the failing paths `loaded` still deletes the widget.
    loaded.release();
    return std::unique_ptr<QMainWindow>(window);
}

LoadedWindow::LoadedWindow() {
    QString error;
    std::optional<platform::application::LoadedInterface> loaded =
        platform::application::loadInterfaceFile(resources::mainWindowInterfaceFile(), error);
    EXPECT_TRUE(loaded.has_value()) << error.toStdString();
    // On failure controller_ stays nullptr, so a later launch() stops at its ASSERT rather than
    // touching an empty LoadedInterface.
    if (!loaded) {
        return;
    }
    loaded_ = std::move(*loaded);
    // qobject_cast gives nullptr for a controller of any other class. The LoadedInterface keeps
    // owning it either way; controller_ only borrows.
    controller_ = qobject_cast<ViewController*>(loaded_.controller.get());
    EXPECT_NE(controller_, nullptr) << "the interface file's controller is not a ViewController";
}

LoadedWindow::~LoadedWindow() {
    // launch() made the window's menu bar the main menu, so it is unset before that window is
    // destroyed.
    platform::application::setMainMenu(nullptr);
    loaded_.controller.reset();
    loaded_.window.reset();
}

void LoadedWindow::launch() {
    // ASSERT in a void function returns from launch(), so no member of a failed load is
    // dereferenced.
    ASSERT_NE(controller_, nullptr);
    platform::application::setMainMenu(loaded_.window->menuBar());
    controller_->awakeFromNib();
    controller_->viewDidLoad();
    loaded_.delegate->applicationDidFinishLaunching();
    loaded_.window->show();
    controller_->viewDidAppear();
}

// As LaunchedWindowTest's first member, this is built before loaded_ and destroyed after it, so
// the variables hold for the window's whole life.
NoServiceEnvironment::NoServiceEnvironment()
    : connectTo_("CERTIFICAAT_INSTALLER_CONNECT_TO", "127.0.0.1:1"),
      store_("CERTIFICAAT_INSTALLER_STORE", "sql:/nonexistent/certificaat-installer-test-store"),
      caFile_("CERTIFICAAT_INSTALLER_CA_FILE", std::nullopt) {}

// The pasteboard is cleared before launch(), because the window's first screen depends on what the
// clipboard holds when it starts.
void LaunchedWindowTest::SetUp() {
    platform::gui::pasteboard::clearContents();
    loaded_.launch();
    drainMainQueue();
}

}  // namespace window_test
