#pragma once

#include <functional>
#include <string>

namespace platform {

// One diagnostic line per call, to syslog(3) under the tool's identity
// (LOG_USER, LOG_INFO). Never hand it a secret.
void systemLog(const std::string& line);

// Tests: every line goes to `sink` instead of syslog while one is installed
// (an empty function restores syslog). The sink may be called from any thread,
// one line at a time, and never again once setSystemLogSink() has returned
// with another; it must not log itself.
using SystemLogSink = std::function<void(const std::string&)>;
void setSystemLogSink(SystemLogSink sink);

}  // namespace platform
