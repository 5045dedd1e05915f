#include "platform/core/SystemLog.h"

#include <syslog.h>

#include <mutex>
#include <utility>

namespace platform {
namespace {

struct SinkSlot {
    std::mutex mutex;
    SystemLogSink sink;
};

// Never destroyed: the URL session's thread logs here.
SinkSlot& sinkSlot() {
    static SinkSlot& slot = *new SinkSlot;
    return slot;
}

void writeToSyslog(const std::string& line) {
    static std::once_flag opened;
    std::call_once(opened, [] { openlog("certificaat-installer", LOG_PID, LOG_USER); });
    // The line is data, never the format: it carries text from the web service.
    syslog(LOG_INFO, "%s", line.c_str());
}

}  // namespace

void systemLog(const std::string& line) {
    SinkSlot& slot = sinkSlot();
    {
        // The sink is called under the lock, so that once setSystemLogSink()
        // has replaced it no thread is still inside the old one (a test's sink
        // usually refers to the test's own locals).
        const std::lock_guard lock(slot.mutex);
        if (slot.sink) {
            slot.sink(line);
            return;
        }
    }
    writeToSyslog(line);
}

void setSystemLogSink(SystemLogSink sink) {
    SinkSlot& slot = sinkSlot();
    const std::lock_guard lock(slot.mutex);
    slot.sink = std::move(sink);
}

}  // namespace platform
