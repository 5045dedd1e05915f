/*
 * Routes a window's close events to a delegate through an event filter that lives as a named child
 * of the window. setWindowDelegate finds that child by name and reuses it, so repeated calls
 * replace the delegate instead of stacking filters.
 */
#include "platform/gui/WindowDelegate.h"

#include <QCloseEvent>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace platform::gui {

namespace {

// Lives as a child of the window, so it goes with it.
class CloseFilter final : public QObject {
public:
    CloseFilter(QWidget* window, WindowDelegate* delegate) : QObject(window), delegate_(delegate) {
        setObjectName(kName);
        window->installEventFilter(this);
    }

    void setDelegate(WindowDelegate* delegate) { delegate_ = delegate; }

    static constexpr const char* kName = "platform_gui_window_delegate";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only close events are examined; with no delegate set, the filter stays installed but
        // lets every close through.
        if (event->type() != QEvent::Close || delegate_ == nullptr) {
            return false;
        }
        auto* window = static_cast<QWidget*>(watched);
        if (delegate_->windowShouldClose(window)) {
            return false;
        }
        // Marking the event ignored and returning true together keep the window open: the event
        // stops here, unaccepted.
        event->ignore();
        return true;
    }

private:
    WindowDelegate* delegate_;
};

}  // namespace

void setWindowDelegate(QWidget* window, WindowDelegate* delegate) {
    if (window == nullptr) {
        return;
    }
    // Looks only at direct children with the filter's name, the one a previous call would have
    // made.
    auto* filter = window->findChild<CloseFilter*>(CloseFilter::kName, Qt::FindDirectChildrenOnly);
    if (filter == nullptr) {
        filter = new CloseFilter(window, delegate);
    }
    filter->setDelegate(delegate);
}

}  // namespace platform::gui
