#pragma once

#include "platform/core/MainQueue.h"

namespace platform::gui {

// The main queue over the Qt event loop: a wake-up posts a queued invocation
// to the application object, which drains the queue on the GUI thread. Queued
// invocations are also delivered by the nested loop of a modal dialog, so
// tasks keep running, in order, while a question is open.
class QtMainQueue final : public MainQueueBackend {
public:
    void wake() override;
};

}  // namespace platform::gui
