#include "platform/gui/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform::gui {

void QtMainQueue::wake() {
    // Safe from any thread: the invocation is posted to the GUI thread's event
    // queue, which delivers posted events first in first out.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { platform::runMainQueueTasks(); }, Qt::QueuedConnection);
}

}  // namespace platform::gui
