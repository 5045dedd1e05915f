/*
 * Menu and MenuItem hold QPointer handles to the widget and the QAction. A handle whose object was
 * deleted turns null, and every method then answers empty instead of touching the deleted object.
 */
#include "platform/application/Menu.h"

#include <QMenu>

namespace platform::application {

QString MenuItem::title() const {
    return action_ ? action_->text() : QString();
}

Menu MenuItem::submenu() const {
    return action_ ? Menu(QMenu::menuInAction(action_.data())) : Menu();
}

QString MenuItem::action() const {
    return action_ ? action_->property("action").toString() : QString();
}

bool MenuItem::isSeparatorItem() const {
    return action_ && action_->isSeparator();
}

MenuItem Menu::itemWithTitle(const QString& title) const {
    if (!menu_) return {};
    for (QAction* item : menu_->actions()) {
        if (item->text() == title) return MenuItem(item);
    }
    return {};
}

int Menu::numberOfItems() const {
    return menu_ ? int(menu_->actions().size()) : 0;
}

MenuItem Menu::itemAtIndex(int index) const {
    // numberOfItems is 0 for a null menu, so this check also keeps menu_ from being used while
    // null.
    if (index < 0 || index >= numberOfItems()) return {};
    return MenuItem(menu_->actions().at(index));
}

void Menu::removeItemAtIndex(int index) {
    if (index < 0 || index >= numberOfItems()) return;
    // removeAction only detaches the QAction from the menu; it does not delete it.
    menu_->removeAction(menu_->actions().at(index));
}

namespace {
QPointer<QMenuBar>& mainMenuBar() {
    static QPointer<QMenuBar> menuBar;
    return menuBar;
}
}  // namespace

Menu mainMenu() {
    return Menu(mainMenuBar().data());
}

void setMainMenu(QMenuBar* menuBar) {
    mainMenuBar() = menuBar;
}

}  // namespace platform::application
