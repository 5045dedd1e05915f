/*
 * Sends Qt's accessibility focus event for a widget, first passing the widget to an optional test
 * observer kept in a function-local static. Setting an empty function removes the observer.
 */
#include "platform/gui/AccessibilityFocus.h"

#include <QAccessible>
#include <QWidget>
#include <utility>

namespace platform::gui {
namespace {
std::function<void(QWidget*)>& observer() {
    static std::function<void(QWidget*)> function;
    return function;
}
}  // namespace

void announceAccessibilityFocus(QWidget* widget) {
    if (observer()) observer()(widget);
    QAccessibleEvent event(widget, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void setAccessibilityFocusObserverForTesting(std::function<void(QWidget*)> function) {
    observer() = std::move(function);
}

}  // namespace platform::gui
