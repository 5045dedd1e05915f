#pragma once

#include <QAction>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QWidget>

// The application's menus as the platform's menu interface offers them
// (NSMenu/NSMenuItem stand-ins) over QMenuBar, QMenu and QAction. Both are
// light handles; a null handle stands for "no menu"/"no item" and answers
// every question with nothing (no items, no title, no action), so a chain of
// look-ups that finds nothing ends quietly.
namespace platform::application {

class Menu;

class MenuItem {
public:
    MenuItem() = default;
    explicit MenuItem(QAction* action) : action_(action) {}

    bool isNull() const { return action_.isNull(); }
    QString title() const;
    // The menu this item opens; null when it opens none.
    Menu submenu() const;
    // The item's action name as the interface file gives it in the item's
    // "action" property (e.g. "copy:"); empty when it has none.
    QString action() const;
    bool isSeparatorItem() const;

private:
    QPointer<QAction> action_;
};

class Menu {
public:
    Menu() = default;
    // A menu bar or a menu: both hold their items as the widget's actions.
    explicit Menu(QWidget* menu) : menu_(menu) {}

    bool isNull() const { return menu_.isNull(); }
    // The first item whose title is exactly `title`; null when none is.
    MenuItem itemWithTitle(const QString& title) const;
    int numberOfItems() const;
    // Null when `index` is out of range.
    MenuItem itemAtIndex(int index) const;
    // Takes the item out of the menu; an index out of range changes nothing.
    void removeItemAtIndex(int index);

private:
    QPointer<QWidget> menu_;
};

// The application's main menu; null until one is set. ApplicationMain sets the
// main window's menu bar.
Menu mainMenu();
void setMainMenu(QMenuBar* menuBar);

}  // namespace platform::application
