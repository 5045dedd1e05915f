#include "tests/window/LoadedWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFile>
#include <QMetaMethod>
#include <QUiLoader>

#include "resources/InterfaceFile.h"

namespace window_test {

namespace {

QString setterName(const QString& outlet) {
    return QStringLiteral("set") + outlet.left(1).toUpper() + outlet.mid(1);
}

QMetaMethod methodNamed(const QObject* object, const QString& name) {
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (QString::fromLatin1(meta->method(i).name()) == name) {
            return meta->method(i);
        }
    }
    return {};
}

void connectOutlets(QObject* controller, QMainWindow* window) {
    for (QObject* object : window->findChildren<QObject*>()) {
        const QVariant outlet = object->property("outlet");
        if (!outlet.isValid()) {
            continue;
        }
        const QMetaMethod setter = methodNamed(controller, setterName(outlet.toString()));
        ASSERT_TRUE(setter.isValid())
            << "no setter for the outlet " << outlet.toString().toStdString();
        const QMetaObject* wanted = setter.parameterMetaType(0).metaObject();
        ASSERT_NE(wanted, nullptr);
        ASSERT_NE(wanted->cast(object), nullptr)
            << "outlet " << outlet.toString().toStdString() << " is not a " << wanted->className();
        // Every outlet class derives from QObject alone, so the object's
        // address is the same as the parameter's class pointer.
        ASSERT_TRUE(
            setter.invoke(controller, Qt::DirectConnection,
                          QGenericArgument(setter.parameterTypeName(0).constData(), &object)));
    }
}

void connectActions(QObject* controller, QMainWindow* window) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        const QString action = button->property("action").toString();
        if (action.isEmpty()) {
            continue;
        }
        QByteArray slot = action.toLatin1();
        slot.chop(1);
        const int index = controller->metaObject()->indexOfMethod(slot + "(QObject*)");
        ASSERT_GE(index, 0) << "no slot for the action " << action.toStdString();
        const QMetaMethod method = controller->metaObject()->method(index);
        QObject::connect(
            button, &QAbstractButton::clicked, controller, [controller, method, button] {
                method.invoke(controller, Qt::DirectConnection, Q_ARG(QObject*, button));
            });
    }
}

void connectDelegates(ViewController* controller, QMainWindow* window) {
    for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
        if (field->property("delegateIsController").toBool()) {
            QObject::connect(field, &QLineEdit::textEdited, controller,
                             [controller, field] { controller->controlTextDidChange(field); });
        }
    }
}

}  // namespace

std::unique_ptr<QMainWindow> loadMainWindow() {
    QFile file(resources::mainWindowInterfaceFile());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "the interface file is not in the resources";
    QUiLoader loader;
    std::unique_ptr<QWidget> loaded(loader.load(&file));
    EXPECT_NE(loaded, nullptr) << loader.errorString().toStdString();
    auto* window = qobject_cast<QMainWindow*>(loaded.get());
    EXPECT_NE(window, nullptr) << "the interface file's top level is not a QMainWindow";
    if (window == nullptr) {
        return nullptr;
    }
    loaded.release();
    return std::unique_ptr<QMainWindow>(window);
}

LoadedWindow::LoadedWindow()
    : window_(loadMainWindow()), controller_(std::make_unique<ViewController>()) {
    if (window_ == nullptr) {
        return;
    }
    controller_->setView(window_->centralWidget());
    connectOutlets(controller_.get(), window_.get());
    connectActions(controller_.get(), window_.get());
    connectDelegates(controller_.get(), window_.get());
}

LoadedWindow::~LoadedWindow() {
    controller_.reset();
    window_.reset();
}

void LoadedWindow::launch() {
    ASSERT_NE(window_, nullptr);
    controller_->awakeFromNib();
    controller_->viewDidLoad();
    window_->show();
    controller_->viewDidAppear();
}

NoServiceEnvironment::NoServiceEnvironment()
    : connectTo_("CERTIFICAAT_INSTALLER_CONNECT_TO", "127.0.0.1:1"),
      store_("CERTIFICAAT_INSTALLER_STORE", "sql:/nonexistent/certificaat-installer-test-store"),
      caFile_("CERTIFICAAT_INSTALLER_CA_FILE", std::nullopt) {}

}  // namespace window_test
