/*
 * Checks that a sink set with setSystemLogSink receives systemLog's lines in place of the default
 * output. Each line must arrive unchanged, even one holding format directives and CR LF. Lines
 * from several threads must each arrive exactly once, and a cleared sink must get no more calls.
 * Each test clears its sink before returning, because the lambdas capture locals by reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/SystemLog.h"

namespace {

TEST(SystemLogSink, ReceivesEveryLineUnchangedFromEveryThread) {
    std::mutex mutex;
    std::vector<std::string> lines;
    platform::setSystemLogSink([&](const std::string& line) {
        // The sink is called from the four writer threads at once, so the shared vector needs its
        // own lock.
        const std::lock_guard lock(mutex);
        lines.push_back(line);
    });

    // Directives such as %s and %n and the trailing CR LF must come through literally: the sink
    // gets the raw line, not a formatted one.
    platform::systemLog("Response false: %s%n <Foutbericht>\r\n");
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                platform::systemLog(std::to_string(t) + ":" + std::to_string(i));
            }
        });
    }
    for (auto& writer : writers) writer.join();
    // Cleared only after every join, so all lines have been delivered; clearing it also means no
    // call can touch the captured locals once they are gone.
    platform::setSystemLogSink({});

    // 1 + 4 × 200 gives 801 lines. The count checks below prove none was lost or doubled, but the
    // order across threads is not checked.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(1 + kThreads * kLines));
    EXPECT_EQ(lines.front(), "Response false: %s%n <Foutbericht>\r\n");
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line = std::to_string(t) + ":" + std::to_string(i);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
        }
    }
}

TEST(SystemLogSink, IsNotCalledOnceRemoved) {
    int calls = 0;
    platform::setSystemLogSink([&](const std::string&) { ++calls; });
    platform::systemLog("one");
    platform::setSystemLogSink({});
    platform::systemLog("two");  // to syslog now
    EXPECT_EQ(calls, 1);
}

}  // namespace
