// The interface file against what the controller and the loader expect of it:
// every outlet and action connectable, and the controls' state before the
// controller first touches them.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QProgressBar>
#include <QSet>

#include "platform/gui/MessageView.h"
#include "tests/window/LoadedWindow.h"
#include "window/ViewController.h"

namespace {

// The controller's outlet setters as the loader finds them: "set" and an
// upper-case letter, one pointer parameter; the view setter is not an outlet.
QMap<QString, QMetaMethod> outletSetters() {
    // Scanning starts after QObject's own methods, so inherited ones such as deleteLater are never
    // considered; each match is keyed by its name without "set" and with a lower-case first
    // letter, so "setStartBtn" would give "startBtn", and a later overload with the same key
    // replaces an earlier one.
    QMap<QString, QMetaMethod> setters;
    const QMetaObject& meta = ViewController::staticMetaObject;
    for (int i = QObject::staticMetaObject.methodCount(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        const QString name = QString::fromLatin1(method.name());
        // name.size() > 3 guards at(3); the pointer-parameter test leaves out setters that take
        // values such as strings or numbers.
        if (name.size() > 3 && name.startsWith(QLatin1String("set")) && name.at(3).isUpper() &&
            name != QLatin1String("setView") && method.parameterCount() == 1 &&
            method.parameterTypeName(0).endsWith('*')) {
            QString outlet = name.mid(3);
            outlet[0] = outlet[0].toLower();
            setters.insert(outlet, method);
        }
    }
    return setters;
}

TEST(InterfaceFile, HoldsEveryOutletOfTheControllerAsAControlOfTheSettersClass) {
    const auto window = window_test::loadMainWindow();
    ASSERT_NE(window, nullptr);
    const QMap<QString, QMetaMethod> setters = outletSetters();
    // The count pins the set of setters, so adding or removing one fails here until the file and
    // this number agree.
    ASSERT_EQ(setters.size(), 17) << "the controller's outlet setters changed";

    QSet<QString> outletsInFile;
    // Any object carrying an "outlet" property counts as an outlet: its object name must repeat
    // the outlet, a setter must exist, and QMetaObject::cast() must accept it as the setter's
    // parameter class, which also allows subclasses.
    for (QObject* object : window->findChildren<QObject*>()) {
        const QVariant outlet = object->property("outlet");
        if (!outlet.isValid()) continue;
        const QString name = outlet.toString();
        outletsInFile << name;
        EXPECT_EQ(object->objectName(), name);
        ASSERT_TRUE(setters.contains(name)) << "no setter for " << name.toStdString();
        // metaObject() is null when the parameter is not a pointer to a QObject class, so the
        // assert stops before cast() is called on null.
        const QMetaObject* wanted = setters.value(name).parameterMetaType(0).metaObject();
        ASSERT_NE(wanted, nullptr);
        EXPECT_NE(wanted->cast(object), nullptr)
            << name.toStdString() << " is a " << object->metaObject()->className() << ", not a "
            << wanted->className();
    }
    // The reverse check: a setter without a control in the file fails even if every control found
    // a setter.
    for (const QString& name : setters.keys()) {
        EXPECT_TRUE(outletsInFile.contains(name))
            << "no control for the outlet " << name.toStdString();
    }
}

TEST(InterfaceFile, ConnectsTheButtonsActionsTheFieldsDelegateAndNamesTheClasses) {
    const auto window = window_test::loadMainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), QStringLiteral("mainWindow"));
    // The window names its controller and application delegate by class name in string properties.
    EXPECT_EQ(window->property("controller").toString(), QStringLiteral("ViewController"));
    EXPECT_EQ(window->property("applicationDelegate").toString(), QStringLiteral("AppDelegate"));

    const std::vector<std::pair<const char*, const char*>> actions = {
        {"startBtn", "AddRootBtn:"},
        {"closeBtn", "CloseWindow:"},
        {"detailsBtn", "ShowDetailsBtn:"},
        {"detailsCopyBtn", "DetailsCopyBtn:"},
    };
    for (const auto& [button, action] : actions) {
        auto* control = window->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_NE(control, nullptr) << button;
        const QString name = control->property("action").toString();
        EXPECT_EQ(name, QString::fromLatin1(action)) << button;
        // Each action name ends in a colon; dropping it and adding the parameter list gives the
        // slot looked up, so "AddRootBtn:" becomes "AddRootBtn(QObject*)", and indexOfSlot()
        // returns -1 when there is none.
        const QByteArray slot = name.chopped(1).toLatin1() + "(QObject*)";
        EXPECT_GE(ViewController::staticMetaObject.indexOfSlot(slot.constData()), 0) << action;
    }
    for (const char* field : {"usernr", "verificationnr"}) {
        auto* control = window->findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_NE(control, nullptr) << field;
        EXPECT_TRUE(control->property("delegateIsController").toBool()) << field;
    }
}

TEST(InterfaceFile, LaysOutTheThreeViewsWithTheCloseButtonOutsideThem) {
    const auto window = window_test::loadMainWindow();
    ASSERT_NE(window, nullptr);
    auto* close = window->findChild<QPushButton*>(QStringLiteral("closeBtn"));
    ASSERT_NE(close, nullptr);
    // The three views sit directly in the central widget and none holds the close button, so it
    // stays reachable whichever view is shown.
    for (const char* name : {"view1", "view2", "view3"}) {
        auto* view = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(view->parentWidget(), window->centralWidget()) << name;
        EXPECT_FALSE(view->isAncestorOf(close)) << name;
    }
    // Each control the code uses with one view sits in that view.
    const std::vector<std::pair<const char*, const char*>> homes = {
        {"usernr", "view1"},      {"verificationnr", "view1"},    {"errorUser", "view1"},
        {"errorVerifi", "view1"}, {"errorGeneral", "view1"},      {"startBtn", "view1"},
        {"indicator", "view2"},   {"errorMessage", "view3"},      {"errorInstall", "view3"},
        {"detailsBtn", "view3"},  {"detailsScrollView", "view3"}, {"detailsCopyBtn", "view3"},
    };
    // findChild() searches all descendants, so isAncestorOf() is what proves the control is in the
    // named view.
    for (const auto& [control, view] : homes) {
        auto* container = window->findChild<QWidget*>(QString::fromLatin1(view));
        auto* widget = window->findChild<QWidget*>(QString::fromLatin1(control));
        ASSERT_NE(widget, nullptr) << control;
        EXPECT_TRUE(container->isAncestorOf(widget)) << control << " is not in " << view;
    }
    auto* scroll = window->findChild<QWidget*>(QStringLiteral("detailsScrollView"));
    // The text view sits inside its scroll view, which the controller shows and hides.
    EXPECT_TRUE(scroll->isAncestorOf(window->findChild<QWidget*>(QStringLiteral("detailsView"))));
}

TEST(InterfaceFile, StartsWithTheControlsAsTheControllerExpectsThem) {
    const auto window = window_test::loadMainWindow();
    ASSERT_NE(window, nullptr);
    // Visible in its container unless the file hides it.
    const std::vector<std::pair<const char*, bool>> visibility = {
        {"detailsBtn", false},   {"detailsScrollView", false}, {"detailsCopyBtn", false},
        {"errorUser", false},    {"errorVerifi", false},       {"errorGeneral", false},
        {"errorMessage", false}, {"errorInstall", false},      {"startBtn", true},
        {"usernr", true},        {"verificationnr", true},     {"indicator", true},
    };
    // isVisibleTo() on the parent judges only the control's own hidden state, so the file's
    // settings are read before the window is ever shown.
    for (const auto& [name, visible] : visibility) {
        auto* widget = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->isVisibleTo(widget->parentWidget()), visible) << name;
    }

    auto* bar = window->findChild<QProgressBar*>(QStringLiteral("indicator"));
    // A range of 0 to 100 lets five progress steps of 20 fill the bar.
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->value(), 0);

    auto* details = window->findChild<QPlainTextEdit*>(QStringLiteral("detailsView"));
    EXPECT_TRUE(details->toPlainText().isEmpty());
    // The file leaves the log view editable and empty; showing the details makes it read-only.
    EXPECT_FALSE(details->isReadOnly());

    const std::vector<std::pair<const char*, QString>> texts = {
        {"errorUser", QStringLiteral("Gebruikersnummer is een verplicht veld.")},
        {"detailsBtn", QStringLiteral("Toon details")},
        {"closeBtn", QStringLiteral("Sluiten")},
        {"detailsCopyBtn", QStringLiteral("Kopiëren")},
        {"usernrLabel", QStringLiteral("Gebruikersnummer")},
        {"verificationnrLabel", QStringLiteral("Verificatiecode")},
    };
    // The text is read through the generic "text" property, so labels and buttons are checked
    // alike.
    for (const auto& [name, text] : texts) {
        QObject* object = window->findChild<QObject*>(QString::fromLatin1(name));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->property("text").toString(), text) << name;
    }
    // The start button's title is only required to be non-empty.
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("startBtn"))->text().isEmpty());
}

// Qt takes a label's text for rich text when it looks like HTML: a service's
// message could then draw a heading or load a file.
TEST(InterfaceFile, EveryTextIsShownAsPlainText) {
    const auto window = window_test::loadMainWindow();
    ASSERT_NE(window, nullptr);
    // Every label, whatever its name, must be plain text, not only those listed elsewhere.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    // findChild() with the MessageView type finds these two only if they are of that class.
    for (const char* name : {"errorGeneral", "errorInstall"}) {
        EXPECT_NE(window->findChild<platform::gui::MessageView*>(QString::fromLatin1(name)),
                  nullptr)
            << name;
    }
}

TEST(InterfaceFile, HasTheEditMenuWithItsActionsInOrder) {
    const auto window = window_test::loadMainWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->menuBar(), nullptr);
    QMenu* edit = nullptr;
    for (QAction* item : window->menuBar()->actions()) {
        // Menus are found by title; with several titled "Edit", the last one wins.
        if (item->text() == QLatin1String("Edit")) edit = item->menu();
    }
    ASSERT_NE(edit, nullptr) << "no menu titled \"Edit\"";
    QStringList actions;
    for (QAction* item : edit->actions()) {
        // Separators enter the list as "-" and other items by their action property, so order and
        // grouping are compared in one step; every non-separator item must also have a title.
        actions << (item->isSeparator() ? QStringLiteral("-")
                                        : item->property("action").toString());
        if (!item->isSeparator()) {
            EXPECT_FALSE(item->text().isEmpty());
        }
    }
    EXPECT_EQ(actions, (QStringList{"undo:", "redo:", "-", "cut:", "copy:", "paste:", "selectAll:",
                                    "-", "startDictation:", "orderFrontCharacterPalette:"}));
}

// The file's Edit menu ends as the platform's does, so the tidy-up at launch
// takes the character palette, the dictation item and the separator.
TEST(InterfaceFile, EditMenuEndsWithSelectAllAfterLaunch) {
    window_test::NoServiceEnvironment environment;
    window_test::LoadedWindow loaded;
    loaded.launch();
    QMenu* edit = nullptr;
    for (QAction* item : loaded.window()->menuBar()->actions()) {
        if (item->text() == QLatin1String("Edit")) edit = item->menu();
    }
    ASSERT_NE(edit, nullptr);
    // The assert keeps last() off an empty list.
    ASSERT_FALSE(edit->actions().isEmpty());
    // After launch's tidy-up, the last item left is select all.
    EXPECT_EQ(edit->actions().last()->property("action").toString(), QStringLiteral("selectAll:"));
}

}  // namespace
