// Linked with --wrap=openlog/syslog/__syslog_chk (see CMakeLists.txt): the
// platform's calls land in the functions below instead of the C library.
#include <gtest/gtest.h>
#include <syslog.h>

#include <cstdarg>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/SystemLog.h"

namespace {

struct OpenCall {
    std::string ident;
    int option;
    int facility;
};

struct SyslogCall {
    int priority;
    std::string format;
    std::string argument;  // the first variadic argument, when the format is "%s"
};

std::mutex callsMutex;
std::vector<OpenCall> openCalls;
std::vector<SyslogCall> syslogCalls;

std::vector<SyslogCall> syslogCallsSince(std::size_t start) {
    const std::lock_guard lock(callsMutex);
    return {syslogCalls.begin() + static_cast<std::ptrdiff_t>(start), syslogCalls.end()};
}

std::size_t syslogCallCount() {
    const std::lock_guard lock(callsMutex);
    return syslogCalls.size();
}

void recordSyslog(int priority, const char* format, va_list args) {
    SyslogCall call{priority, format, ""};
    if (std::strcmp(format, "%s") == 0) call.argument = va_arg(args, const char*);
    const std::lock_guard lock(callsMutex);
    syslogCalls.push_back(std::move(call));
}

}  // namespace

extern "C" {

void __wrap_openlog(const char* ident, int option, int facility) {
    const std::lock_guard lock(callsMutex);
    openCalls.push_back({ident != nullptr ? ident : "", option, facility});
}

void __wrap_syslog(int priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    recordSyslog(priority, format, args);
    va_end(args);
}

void __wrap___syslog_chk(int priority, int /*flag*/, const char* format, ...) {
    va_list args;
    va_start(args, format);
    recordSyslog(priority, format, args);
    va_end(args);
}

}  // extern "C"

namespace {

// Lines carry text from the web service: one that looks like a format must
// reach the log as data, not be expanded (or crash the process with %n).
TEST(SystemLogSyslog, WritesEachLineAsDataUnderTheToolsIdentityOpenedOnce) {
    const std::vector<std::string> lines = {
        "Response false: %s%s%n%x",
        "Error session: De verbinding is verbroken.",
        "regel 1\r\nregel 2",
    };
    const std::size_t start = syslogCallCount();
    std::thread writer([&] { platform::systemLog(lines[0]); });
    writer.join();
    platform::systemLog(lines[1]);
    platform::systemLog(lines[2]);

    {
        // Once per process, whichever test of this file ran first.
        const std::lock_guard lock(callsMutex);
        ASSERT_EQ(openCalls.size(), 1u);
        EXPECT_EQ(openCalls[0].ident, "certificaat-installer");
        EXPECT_EQ(openCalls[0].option, LOG_PID);
        EXPECT_EQ(openCalls[0].facility, LOG_USER);
    }
    const auto calls = syslogCallsSince(start);
    ASSERT_EQ(calls.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(calls[i].priority, LOG_INFO);
        EXPECT_EQ(calls[i].format, "%s");
        EXPECT_EQ(calls[i].argument, lines[i]);
    }
}

TEST(SystemLogSyslog, ASinkKeepsLinesAwayFromSyslog) {
    std::vector<std::string> seen;
    const std::size_t start = syslogCallCount();
    platform::setSystemLogSink([&](const std::string& line) { seen.push_back(line); });
    platform::systemLog("naar de test");
    platform::setSystemLogSink({});
    platform::systemLog("naar syslog");

    EXPECT_EQ(seen, std::vector<std::string>{"naar de test"});
    const auto calls = syslogCallsSince(start);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].argument, "naar syslog");
}

}  // namespace
