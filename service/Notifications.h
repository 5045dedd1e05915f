#pragma once

#include <string>

// How the request service reports to the window: "update" (one progress step,
// no user info) and "details" (one details-log line under "logging"), always
// with RequestHelper::sender() as sender.
namespace service {

// On the calling thread, delivered before the call returns.
void postUpdate();

// Queued to the main queue; they run there in the order queued, so every line
// and step queued before a completion call reaches the window before anything
// the completion queues itself.
void queueUpdate();
void queueDetails(std::string line);

// For tasks that build their line only when they run on the main queue.
void postDetails(const std::string& line);

}  // namespace service
