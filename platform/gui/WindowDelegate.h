#pragma once

class QWidget;

namespace platform::gui {

// What a window asks before it closes at the user's request (its title bar's
// close control, the window manager's close key).
class WindowDelegate {
public:
    virtual ~WindowDelegate() = default;
    // False keeps the window open.
    virtual bool windowShouldClose(QWidget* window) = 0;
};

// Makes `delegate` (not owned; nullptr removes it) the delegate of the
// top-level `window`: every close request is put to the delegate first, and
// the window stays open when it answers false. One delegate per window; a
// later call replaces the earlier one.
void setWindowDelegate(QWidget* window, WindowDelegate* delegate);

}  // namespace platform::gui
