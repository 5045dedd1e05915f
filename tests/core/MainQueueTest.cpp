/*
 * Tests the main-thread task queue. dispatchAsyncMain queues tasks from any thread, and the main
 * thread runs them, either directly with runMainQueueTasks under a CountingBackend, or through
 * TestMainLoop's runUntil and runFor. The thread that installs a backend becomes the main thread.
 * The tests cover order for each poster, tasks queued during a drain, nested drains, and tasks
 * queued before any backend exists.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/MainQueue.h"

using namespace std::chrono_literals;
using platform::dispatchAsyncMain;
using platform::isMainThread;
using platform::runMainQueueTasks;
using platform::TestMainLoop;

namespace {

// A backend that only counts its wake-ups, so that a test decides itself
// when the queue runs.
class CountingBackend final : public platform::MainQueueBackend {
public:
    // Installing makes the constructing thread the main thread; the destructor uninstalls it
    // again.
    CountingBackend() { platform::setMainQueueBackend(this); }
    ~CountingBackend() override { platform::setMainQueueBackend(nullptr); }
    // Atomic because dispatches from other threads may wake the backend.
    void wake() override { ++wakes; }
    std::atomic<int> wakes{0};
};

TEST(MainQueue, RunsTasksFromSeveralThreadsOnTheMainThreadInTheOrderEachQueuedThem) {
    TestMainLoop loop;
    constexpr int kThreads = 4;
    constexpr int kTasksPerThread = 500;
    const auto mainThread = std::this_thread::get_id();
    // Each poster gets its own vector, and only the main thread writes to them, so no lock is
    // needed. Order is checked within each poster, not across posters.
    std::vector<std::vector<int>> seen(kThreads);  // touched on the main thread only
    int offMain = 0;
    int ran = 0;

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kTasksPerThread; ++i) {
                dispatchAsyncMain([&, t, i] {
                    if (std::this_thread::get_id() != mainThread || !isMainThread()) ++offMain;
                    seen[t].push_back(i);
                    ++ran;
                });
            }
        });
    }
    // All 2000 tasks are queued before the loop runs any of them.
    for (auto& poster : posters) poster.join();
    ASSERT_TRUE(loop.runUntil([&] { return ran == kThreads * kTasksPerThread; }))
        << "only " << ran << " tasks ran";

    EXPECT_EQ(offMain, 0);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasksPerThread));
        for (int i = 0; i < kTasksPerThread; ++i) ASSERT_EQ(seen[t][i], i);
    }
}

TEST(MainQueue, KeepsTheOrderOfTasksQueuedOneAfterAnotherAcrossThreads) {
    TestMainLoop loop;
    std::string order;
    dispatchAsyncMain([&] { order += 'a'; });
    // The joined thread's task is queued after a and before c, so cross-thread dispatches keep
    // their queue order.
    std::thread([&] { dispatchAsyncMain([&] { order += 'b'; }); }).join();
    dispatchAsyncMain([&] { order += 'c'; });
    ASSERT_TRUE(loop.runUntil([&] { return order.size() == 3; })) << order;
    EXPECT_EQ(order, "abc");
}

TEST(MainQueue, ATaskQueuedByARunningTaskRunsAfterItNotInsideIt) {
    CountingBackend backend;
    std::string order;
    dispatchAsyncMain([&] {
        order += "1(";
        dispatchAsyncMain([&] { order += "2"; });
        order += ")";
    });
    dispatchAsyncMain([&] { order += "3"; });
    // Taken after both dispatches, so only the dispatch made during the drain counts.
    const int wakesBefore = backend.wakes;

    // The drain runs the two tasks queued before it started, and its count is 2. The nested task
    // waits for the next drain.
    EXPECT_EQ(runMainQueueTasks(), 2);
    EXPECT_EQ(order, "1()3");
    // The late task must not be stranded: its dispatch woke the backend.
    EXPECT_EQ(backend.wakes, wakesBefore + 1);
    EXPECT_EQ(runMainQueueTasks(), 1);
    EXPECT_EQ(order, "1()32");
}

// A modal dialog opened by a task runs its own loop, which drains the queue
// further (Qt delivers queued invocations inside QMessageBox::exec()).
TEST(MainQueue, ANestedLoopInsideATaskRunsTheFollowingTasksOnceAndInOrder) {
    CountingBackend backend;
    std::string order;
    dispatchAsyncMain([&] {
        order += "A(";
        // This inner drain runs B and C, so the outer drain counts only A. The final drain finds
        // nothing, which shows that no task ran twice.
        runMainQueueTasks();
        order += ")";
    });
    dispatchAsyncMain([&] { order += "B"; });
    dispatchAsyncMain([&] { order += "C"; });

    EXPECT_EQ(runMainQueueTasks(), 1);
    EXPECT_EQ(order, "A(BC)");
    EXPECT_EQ(runMainQueueTasks(), 0);
}

TEST(MainQueue, TasksWaitWithoutABackendAndRunOnceOneIsInstalled) {
    bool ran = false;
    // With no backend, the task is only queued and nothing runs it.
    std::thread([&] { dispatchAsyncMain([&] { ran = true; }); }).join();
    EXPECT_FALSE(ran);

    CountingBackend backend;
    // Installing the backend wakes it once for the task already waiting.
    EXPECT_EQ(backend.wakes, 1);
    EXPECT_EQ(runMainQueueTasks(), 1);
    EXPECT_TRUE(ran);
}

TEST(MainQueue, TheMainThreadIsTheOneThatInstalledTheBackend) {
    // No backend is installed, so no thread is the main thread yet.
    EXPECT_FALSE(isMainThread());
    {
        CountingBackend backend;
        EXPECT_TRUE(isMainThread());
        bool elsewhere = true;
        std::thread([&] { elsewhere = isMainThread(); }).join();
        EXPECT_FALSE(elsewhere);
    }
    EXPECT_FALSE(isMainThread());
}

TEST(TestMainLoop, RunUntilReturnsFalseWhenTheLimitPasses) {
    TestMainLoop loop;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(loop.runUntil([] { return false; }, 50ms));
    // A false return alone is not enough; the full limit must also have passed.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
}

TEST(TestMainLoop, RunUntilWakesForATaskFromAnotherThread) {
    TestMainLoop loop;
    bool ran = false;
    // The task is posted while runUntil waits, so the loop must wake for it. The thread is joined
    // afterwards.
    std::thread poster([&] { dispatchAsyncMain([&] { ran = true; }); });
    const bool done = loop.runUntil([&] { return ran; });
    poster.join();
    EXPECT_TRUE(done);
}

// A test that waits for one outcome must see the queue as it stood then, not
// with the tasks after it already run.
TEST(TestMainLoop, RunUntilStopsRightAfterTheTaskThatMeetsTheCondition) {
    TestMainLoop loop;
    bool first = false;
    bool second = false;
    dispatchAsyncMain([&] { first = true; });
    dispatchAsyncMain([&] { second = true; });
    // The second task is still queued when the condition is met.
    ASSERT_TRUE(loop.runUntil([&] { return first; }));
    EXPECT_FALSE(second);
    ASSERT_TRUE(loop.runUntil([&] { return second; }));
}

TEST(TestMainLoop, RunForRunsTheQueuedTasks) {
    TestMainLoop loop;
    int ran = 0;
    for (int i = 0; i < 3; ++i) dispatchAsyncMain([&] { ++ran; });
    // Tasks queued before runFor all run within its 20 ms.
    loop.runFor(20ms);
    EXPECT_EQ(ran, 3);
}

}  // namespace
