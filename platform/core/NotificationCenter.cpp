#include "platform/core/NotificationCenter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

struct NotificationCenter::Impl {
    struct Observer {
        ObserverId id;
        std::string name;
        const void* sender;
        Handler handler;
        // Set by removeObserver: a post that copied this observer before the
        // removal skips it if it has not reached it yet.
        std::atomic<bool> removed{false};
    };

    std::mutex mutex;
    ObserverId lastId = 0;
    std::vector<std::shared_ptr<Observer>> observers;  // in order of registration
};

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::Impl& NotificationCenter::impl() {
    static Impl instance;
    return instance;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const std::string& name,
                                                               const void* sender,
                                                               Handler handler) {
    Impl& self = impl();
    auto observer = std::make_shared<Impl::Observer>();
    observer->name = name;
    observer->sender = sender;
    observer->handler = std::move(handler);
    const std::lock_guard lock(self.mutex);
    observer->id = ++self.lastId;
    self.observers.push_back(observer);
    return observer->id;
}

void NotificationCenter::removeObserver(ObserverId id) {
    Impl& self = impl();
    const std::lock_guard lock(self.mutex);
    std::erase_if(self.observers, [id](const std::shared_ptr<Impl::Observer>& observer) {
        if (observer->id != id) return false;
        observer->removed = true;
        return true;
    });
}

void NotificationCenter::post(const std::string& name, const void* sender,
                              const UserInfo& userInfo) {
    Impl& self = impl();
    std::vector<std::shared_ptr<Impl::Observer>> matching;
    {
        const std::lock_guard lock(self.mutex);
        for (const auto& observer : self.observers) {
            if (observer->name == name &&
                (observer->sender == nullptr || observer->sender == sender)) {
                matching.push_back(observer);
            }
        }
    }
    // Handlers run outside the lock: they may post, add or remove observers,
    // and a slow one must not hold up posts from other threads.
    const Notification notification{name, sender, userInfo};
    for (const auto& observer : matching) {
        if (!observer->removed && observer->handler) observer->handler(notification);
    }
}

}  // namespace platform
