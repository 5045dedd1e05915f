#include "platform/application/ApplicationMain.h"

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <cstdio>

#include "platform/application/BackgroundWork.h"
#include "platform/application/DutchQtTexts.h"
#include "platform/application/EndSignals.h"
#include "platform/application/InterfaceFile.h"
#include "platform/application/Menu.h"
#include "platform/application/StateDump.h"
#include "platform/core/MainQueue.h"
#include "platform/core/StorePasswordPrompt.h"
#include "platform/gui/QtMainQueue.h"
#include "platform/gui/StorePasswordDialog.h"

namespace platform::application {
namespace {

// The main queue runs on the event loop while the object lives.
class InstalledMainQueue {
public:
    InstalledMainQueue() { setMainQueueBackend(&backend_); }
    ~InstalledMainQueue() { setMainQueueBackend(nullptr); }
    InstalledMainQueue(const InstalledMainQueue&) = delete;
    InstalledMainQueue& operator=(const InstalledMainQueue&) = delete;

private:
    gui::QtMainQueue backend_;
};

}  // namespace

int ApplicationMain(int argc, char** argv, const QString& interfaceFile) {
    QApplication application(argc, argv);
    const InstalledMainQueue mainQueue;
    installEndSignals();
    if (!installDutchQtTexts(application)) {
        std::fprintf(stderr,
                     "certificaat-installer: Qt's Dutch texts (qtbase_nl) are not "
                     "installed; Qt's own texts stay English\n");
    }

    QString error;
    std::optional<LoadedInterface> loaded = loadInterfaceFile(interfaceFile, error);
    if (!loaded) {
        std::fprintf(stderr, "certificaat-installer: start-up stopped: %s\n",
                     error.toLocal8Bit().constData());
        return 1;
    }
    QMainWindow& window = *loaded->window;
    QObject* controller = loaded->controller.get();
    ApplicationDelegate* delegate = loaded->delegate.get();

    setMainMenu(qobject_cast<QMenuBar*>(window.menuWidget()));
    QObject::connect(&application, &QCoreApplication::aboutToQuit, delegate,
                     [delegate] { delegate->applicationWillTerminate(); });

    sendLifeCycleEvent(controller, "awakeFromNib");
    sendLifeCycleEvent(controller, "viewDidLoad");
    delegate->applicationDidFinishLaunching();
    QApplication::setQuitOnLastWindowClosed(
        delegate->applicationShouldTerminateAfterLastWindowClosed());
    // An import into a store with a password asks the user over the window.
    setStorePasswordPrompt([parent = QPointer<QWidget>(&window)](const auto& question) {
        return gui::askStorePasswordInDialog(parent, question);
    });
    window.show();
    sendLifeCycleEvent(controller, "viewDidAppear");
    installStateDumpIfRequested();

    const int status = QApplication::exec();
    // A question for the store's password is no longer asked nor waited for.
    setStorePasswordPrompt({});
    // Before anything the session's thread may use goes: the window, the
    // main queue, the application (whose end hands a clipboard the program
    // owns to the clipboard manager) and the static objects.
    stopBackgroundWork();
    setMainMenu(nullptr);
    return status;
}

}  // namespace platform::application
