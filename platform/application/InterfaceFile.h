#pragma once

#include <QMainWindow>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/application/ApplicationDelegate.h"

namespace platform::application {

// What the interface file makes: the main window with its menu, the window's
// content controller and the application delegate, all connected.
struct LoadedInterface {
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<QObject> controller;
    std::unique_ptr<ApplicationDelegate> delegate;
};

// Loads the interface file (a Qt Designer file whose top level is a QMainWindow
// naming its "controller" and "applicationDelegate" classes in dynamic
// properties), makes both objects by name, hands the controller the window's
// central widget through setView(QWidget*), and connects outlets, actions and
// text-field delegates. Sends no life-cycle event. nullopt and `error` on any
// fault of the file or the classes it names.
[[nodiscard]] std::optional<LoadedInterface> loadInterfaceFile(const QString& path, QString& error);

// Sends the controller a life-cycle event ("awakeFromNib", "viewDidLoad",
// "viewDidAppear") when its class declares it as a slot or Q_INVOKABLE; a
// controller that does not answer it keeps the base controller's behaviour,
// which is to do nothing.
void sendLifeCycleEvent(QObject* controller, const char* event);

}  // namespace platform::application
