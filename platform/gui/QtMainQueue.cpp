#include "platform/gui/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform::gui {

void QtMainQueue::wake() {
    // Safe from any thread: the invocation is posted to the GUI thread's event
    // queue, which delivers posted events first in first out. A task queued by
    // the URL session's thread while the application is being torn down finds
    // no event loop any more and stays queued, never to run.
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(
        application, [] { platform::runMainQueueTasks(); }, Qt::QueuedConnection);
}

}  // namespace platform::gui
