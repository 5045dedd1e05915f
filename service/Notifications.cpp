/*
 * Delivers the service's notifications on the default centre: the post functions deliver at once
 * on the calling thread, and the queue functions wrap them in main-queue tasks.
 */
#include "service/Notifications.h"

#include <utility>

#include "platform/core/MainQueue.h"
#include "platform/core/NotificationCenter.h"
#include "service/RequestHelper.h"

namespace service {

void postUpdate() {
    platform::NotificationCenter::defaultCenter().post("update", RequestHelper::sender());
}

void postDetails(const std::string& line) {
    platform::NotificationCenter::defaultCenter().post("details", RequestHelper::sender(),
                                                       {{"logging", line}});
}

void queueUpdate() {
    platform::dispatchAsyncMain([] { postUpdate(); });
}

void queueDetails(std::string line) {
    // The line is moved into the task, so it outlives the caller's copy.
    platform::dispatchAsyncMain([line = std::move(line)] { postDetails(line); });
}

}  // namespace service

const void* RequestHelper::sender() {
    // Any address unique to the class will do: observers only compare it.
    static const char tag = 0;
    return &tag;
}
