#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace platform {

using UserInfo = std::map<std::string, std::string>;

struct Notification {
    std::string name;
    const void* sender = nullptr;
    UserInfo userInfo;
};

// The process-wide notification centre. Observers are registered by name, for
// any sender (nullptr) or for one sender. post() delivers synchronously, on the
// posting thread, to every matching observer in the order they registered.
// Safe to use from several threads; an observer may post or register from
// inside its handler.
class NotificationCenter {
public:
    using ObserverId = std::uint64_t;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    ObserverId addObserver(const std::string& name, const void* sender, Handler handler);
    void removeObserver(ObserverId id);
    void post(const std::string& name, const void* sender, const UserInfo& userInfo = {});

private:
    NotificationCenter() = default;
    struct Impl;
    Impl& impl();
};

}  // namespace platform
