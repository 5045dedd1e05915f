#pragma once

#include <functional>

class QWidget;

namespace platform::gui {

// Tells assistive technology (a screen reader) that `widget` has the focus,
// without moving the keyboard focus: Qt's accessibility event, which reaches
// the desktop's accessibility bus when one is listening.
void announceAccessibilityFocus(QWidget* widget);

// Tests only: `observer` sees every announcement (Qt drops the events when no
// assistive technology is active, as on the offscreen platform); an empty
// function ends that.
void setAccessibilityFocusObserverForTesting(std::function<void(QWidget*)> observer);

}  // namespace platform::gui
