#include "app/AppDelegate.h"

#include <functional>

#include "platform/application/ClassRegistry.h"
#include "platform/application/Menu.h"

using platform::application::Menu;
using platform::application::MenuItem;

namespace {

[[maybe_unused]] const bool registered =
    platform::application::registerClass<AppDelegate>("AppDelegate");

// Removes the menu's last item when it matches. A menu left empty by an
// earlier step has no last item, so nothing is removed.
void removeLastItemIf(Menu& menu, const std::function<bool(const MenuItem&)>& matches) {
    const int last = menu.numberOfItems() - 1;
    if (last < 0) return;
    if (matches(menu.itemAtIndex(last))) menu.removeItemAtIndex(last);
}

bool hasAction(const MenuItem& item, const char* action) {
    return item.action() == QLatin1String(action);
}

}  // namespace

// The platform adds the character palette and dictation to every Edit menu;
// neither has a use here. Each step looks only at the item that is last at
// that moment, so an item elsewhere in the menu stays.
void AppDelegate::applicationDidFinishLaunching() {
    Menu edit = platform::application::mainMenu().itemWithTitle(QStringLiteral("Edit")).submenu();
    removeLastItemIf(
        edit, [](const MenuItem& item) { return hasAction(item, "orderFrontCharacterPalette:"); });
    removeLastItemIf(edit, [](const MenuItem& item) { return hasAction(item, "startDictation:"); });
    removeLastItemIf(edit, [](const MenuItem& item) { return item.isSeparatorItem(); });
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() {
    return true;
}

void AppDelegate::applicationWillTerminate() {}
