/*
 * Builds the interface from a Designer file. The widgets load through WidgetLoader, and the top
 * level must be a QMainWindow with a central widget. The controller and the delegate are made from
 * class names that the window carries as dynamic properties. The controller then receives the
 * central widget, and its outlets, actions and text-field delegates are wired. Every failing step
 * fills `error` and returns nullopt, and the unique_ptrs delete whatever was made so far.
 */
#include "platform/application/InterfaceFile.h"

#include <QFile>
#include <QMetaMethod>

#include "platform/application/ClassRegistry.h"
#include "platform/application/InterfaceConnections.h"
#include "platform/application/WidgetLoader.h"

namespace platform::application {
namespace {

// Ownership moves only when the cast succeeds. On failure `object` still owns the QObject, so the
// caller's unique_ptr deletes it.
template <class T>
std::unique_ptr<T> releaseAs(std::unique_ptr<QObject>& object) {
    auto* typed = qobject_cast<T*>(object.get());
    if (!typed) return nullptr;
    object.release();
    return std::unique_ptr<T>(typed);
}

// A missing property reads as an empty name. `error` is written only on failure and names the
// property, so the message points at the entry of the file that is wrong.
std::unique_ptr<QObject> createNamedObject(const QMainWindow& window, const char* property,
                                           QString& error) {
    const QString className = window.property(property).toString();
    if (className.isEmpty()) {
        error = QStringLiteral("the main window names no %1 class (property '%1')")
                    .arg(QLatin1StringView(property));
        return nullptr;
    }
    std::unique_ptr<QObject> object = createObject(className);
    if (!object) {
        error = QStringLiteral("no class named '%1' is registered (%2 of the main window)")
                    .arg(className, QLatin1StringView(property));
    }
    return object;
}

bool handOverView(QObject* controller, QWidget* view, QString& error) {
    // indexOfMethod matches the exact signature, so setView must be a slot or Q_INVOKABLE taking
    // QWidget*. A missing method and a failed invoke give the same error.
    const int index = controller->metaObject()->indexOfMethod("setView(QWidget*)");
    if (index < 0 || !controller->metaObject()->method(index).invoke(
                         controller, Qt::DirectConnection, Q_ARG(QWidget*, view))) {
        error = QStringLiteral("%1 takes no view: it needs Q_INVOKABLE setView(QWidget*)")
                    .arg(QLatin1StringView(controller->metaObject()->className()));
        return false;
    }
    return true;
}

}  // namespace

std::optional<LoadedInterface> loadInterfaceFile(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error =
            QStringLiteral("cannot open the interface file %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    WidgetLoader loader;
    std::unique_ptr<QWidget> top(loader.load(&file));
    if (!top) {
        error =
            QStringLiteral("cannot load the interface file %1: %2").arg(path, loader.errorString());
        return std::nullopt;
    }
    LoadedInterface loaded;
    // Ownership passes in two steps. `window` takes the pointer here while `top` still holds it,
    // and `top` lets go only once the cast is known good. If the top level is no QMainWindow,
    // `window` stays null and `top` deletes the loaded widgets.
    loaded.window.reset(qobject_cast<QMainWindow*>(top.get()));
    if (!loaded.window) {
        error = QStringLiteral("the top level of %1 is a %2, not a QMainWindow")
                    .arg(path, QLatin1StringView(top->metaObject()->className()));
        return std::nullopt;
    }
    top.release();
    QWidget* view = loaded.window->centralWidget();
    if (!view) {
        error = QStringLiteral("the main window of %1 has no central widget").arg(path);
        return std::nullopt;
    }

    loaded.controller = createNamedObject(*loaded.window, "controller", error);
    if (!loaded.controller) return std::nullopt;
    std::unique_ptr<QObject> delegate =
        createNamedObject(*loaded.window, "applicationDelegate", error);
    if (!delegate) return std::nullopt;
    const QString delegateClass = QString::fromLatin1(delegate->metaObject()->className());
    loaded.delegate = releaseAs<ApplicationDelegate>(delegate);
    if (!loaded.delegate) {
        error = QStringLiteral("%1 is no application delegate").arg(delegateClass);
        return std::nullopt;
    }

    if (!handOverView(loaded.controller.get(), view, error)) return std::nullopt;
    if (!connectOutlets(loaded.controller.get(), loaded.window.get(), error)) return std::nullopt;
    connectActions(loaded.controller.get(), loaded.window.get());
    connectTextFieldDelegates(loaded.controller.get(), loaded.window.get());
    return loaded;
}

void sendLifeCycleEvent(QObject* controller, const char* event) {
    const QMetaObject* meta = controller->metaObject();
    // Appending "()" means only a method without arguments matches, so "viewDidLoad" looks up
    // "viewDidLoad()". An unknown name does nothing.
    const int index = meta->indexOfMethod(QByteArray(event) + "()");
    if (index >= 0) meta->method(index).invoke(controller, Qt::DirectConnection);
}

}  // namespace platform::application
