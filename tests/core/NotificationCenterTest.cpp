/*
 * Tests the shared default NotificationCenter. Observers register with a name, an optional sender
 * (null matches every sender) and a handler. A post calls the matching handlers synchronously, on
 * the posting thread, in registration order. ScopedObserver ties each registration to a test
 * scope. The tests also cover removal, re-entrant calls from handlers and concurrent posting.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/NotificationCenter.h"

using platform::Notification;
using platform::NotificationCenter;

namespace {

// Every test uses the one default centre, so an observer left registered would reach into later
// tests.
NotificationCenter& center() {
    return NotificationCenter::defaultCenter();
}

// Removes the observer when the test ends, so that no handler outlives the
// locals it refers to.
class ScopedObserver {
public:
    // Keeps the id from addObserver; the destructor removes the observer by that id.
    ScopedObserver(const std::string& name, const void* sender, NotificationCenter::Handler handler)
        : id_(center().addObserver(name, sender, std::move(handler))) {}
    ~ScopedObserver() { center().removeObserver(id_); }
    ScopedObserver(const ScopedObserver&) = delete;
    ScopedObserver& operator=(const ScopedObserver&) = delete;
    // Lets a test remove this observer early from inside another handler.
    NotificationCenter::ObserverId id() const { return id_; }

private:
    NotificationCenter::ObserverId id_;
};

// Two objects whose addresses stand for two senders.
int serviceTag = 0;
// Only their distinct addresses matter, as the two sender keys.
int otherTag = 0;
const void* const kService = &serviceTag;
const void* const kOther = &otherTag;

TEST(NotificationCenter, DeliversByNameAndSender) {
    std::string calls;
    // The null-sender observer hears the update from every sender, while the sender-specific ones
    // hear only their own.
    ScopedObserver any("update", nullptr, [&](const Notification&) { calls += "any "; });
    ScopedObserver service("update", kService, [&](const Notification&) { calls += "service "; });
    ScopedObserver other("update", kOther, [&](const Notification&) { calls += "other "; });
    ScopedObserver details("details", nullptr, [&](const Notification&) { calls += "details "; });

    // Each row posts once. A post with a null sender reaches only the null-sender observers, and
    // names match case-sensitively.
    const struct {
        const char* name;
        std::string notification;
        const void* sender;
        std::string calls;
    } rows[] = {
        {"the service's update", "update", kService, "any service "},
        {"another sender's update", "update", kOther, "any other "},
        {"update without a sender", "update", nullptr, "any "},
        {"details from the service", "details", kService, "details "},
        {"name in other case", "Update", kService, ""},
        {"unknown name", "progress", kService, ""},
    };
    for (const auto& row : rows) {
        calls.clear();
        center().post(row.notification, row.sender);
        EXPECT_EQ(calls, row.calls) << row.name;
    }
}

TEST(NotificationCenter, PassesTheNotificationInRegistrationOrder) {
    std::vector<std::string> lines;
    // The handler checks that name, sender and the userInfo text, CR LF included, arrive
    // unchanged.
    const auto record = [&](const Notification& n) {
        EXPECT_EQ(n.name, "details");
        EXPECT_EQ(n.sender, kService);
        lines.push_back(n.userInfo.at("logging"));
    };
    ScopedObserver first("details", nullptr, record);
    ScopedObserver second("details", kService, [&](const Notification& n) {
        lines.push_back("second: " + n.userInfo.at("logging"));
    });
    // The null-sender observer, registered first, is called before the sender-specific one.
    center().post("details", kService, {{"logging", "Regel\r\nmet CR LF"}});
    EXPECT_EQ(lines,
              (std::vector<std::string>{"Regel\r\nmet CR LF", "second: Regel\r\nmet CR LF"}));
}

TEST(NotificationCenter, DeliversOnThePostingThread) {
    std::thread::id handledOn;
    ScopedObserver observer("update", nullptr,
                            [&](const Notification&) { handledOn = std::this_thread::get_id(); });
    std::thread::id postedOn;
    std::thread poster([&] {
        postedOn = std::this_thread::get_id();
        center().post("update", kService);
    });
    // The join also ensures handledOn is written before the comparison.
    poster.join();
    EXPECT_EQ(handledOn, postedOn);
}

TEST(NotificationCenter, RemovedObserversHearNothingMore) {
    int kept = 0;
    int removed = 0;
    ScopedObserver keep("update", nullptr, [&](const Notification&) { ++kept; });
    const auto id =
        center().addObserver("update", nullptr, [&](const Notification&) { ++removed; });
    center().post("update", kService);
    center().removeObserver(id);
    // A repeated removal and an unknown id do nothing, so `keep` still hears the second post and
    // ends at 2.
    center().removeObserver(id);  // twice, and an unknown id: no effect on the rest
    center().removeObserver(0);
    center().post("update", kService);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(removed, 1);
}

TEST(NotificationCenter, ObserverRemovedByAnEarlierHandlerOfTheSamePostIsSkipped) {
    NotificationCenter::ObserverId laterId = 0;
    int later = 0;
    // A removal made during a post takes effect for that same post, so the later handler never
    // runs.
    ScopedObserver earlier("update", nullptr,
                           [&](const Notification&) { center().removeObserver(laterId); });
    ScopedObserver laterObserver("update", nullptr, [&](const Notification&) { ++later; });
    laterId = laterObserver.id();
    center().post("update", kService);
    EXPECT_EQ(later, 0);
}

// Handlers run outside the centre's lock: posting, adding and removing from
// inside one must not deadlock.
TEST(NotificationCenter, HandlersMayPostAddAndRemove) {
    std::string calls;
    ScopedObserver relay("update", nullptr, [&](const Notification&) {
        calls += "update ";
        // The nested post is delivered inside this handler, so "details" follows "update".
        center().post("details", kService, {{"logging", "x"}});
        const auto id = center().addObserver("never", nullptr, [](const Notification&) {});
        center().removeObserver(id);
    });
    ScopedObserver details("details", nullptr, [&](const Notification&) { calls += "details "; });
    center().post("update", kService);
    EXPECT_EQ(calls, "update details ");
}

TEST(NotificationCenter, AnObserverAddedDuringAPostHearsOnlyLaterPosts) {
    int added = 0;
    std::vector<NotificationCenter::ObserverId> ids;
    ScopedObserver adder("update", nullptr, [&](const Notification&) {
        // Adds one observer, on the first call only. The first post must not reach it, and the
        // second must.
        if (ids.empty()) {
            ids.push_back(
                center().addObserver("update", nullptr, [&](const Notification&) { ++added; }));
        }
    });
    center().post("update", kService);
    EXPECT_EQ(added, 0);
    center().post("update", kService);
    EXPECT_EQ(added, 1);
    // The handler refers to a local variable, so it is removed before the test ends.
    for (const auto id : ids) center().removeObserver(id);
}

TEST(NotificationCenter, PostsFromSeveralThreadsAtOnceAllArrive) {
    constexpr int kThreads = 8;
    constexpr int kPosts = 1000;
    std::atomic<int> received{0};
    ScopedObserver counter("update", kService, [&](const Notification&) { ++received; });

    std::atomic<bool> stop{false};
    // Observers are added and removed while the posts run. None of them matches kService's
    // counter, which must still count exactly 8000.
    std::thread churn([&] {
        // Observers come and go while the posts run.
        while (!stop) {
            const auto id = center().addObserver("update", nullptr, [](const Notification&) {});
            center().removeObserver(id);
        }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // Needs no capture because center() reaches the shared default centre.
        posters.emplace_back([] {
            for (int i = 0; i < kPosts; ++i) center().post("update", kService);
        });
    }
    for (auto& poster : posters) poster.join();
    stop = true;
    churn.join();
    EXPECT_EQ(received, kThreads * kPosts);
}

}  // namespace
