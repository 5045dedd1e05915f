#include "platform/application/ClassRegistry.h"

#include <QHash>
#include <mutex>

namespace platform::application {
namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, ClassFactory> factories;
};

// Built on first use: registrations run as static initialisers of other
// translation units, in an order no one controls.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool registerClassFactory(const QString& name, ClassFactory factory) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (r.factories.contains(name)) return false;
    r.factories.insert(name, std::move(factory));
    return true;
}

std::unique_ptr<QObject> createObject(const QString& name) {
    ClassFactory factory;
    {
        Registry& r = registry();
        const std::lock_guard lock(r.mutex);
        factory = r.factories.value(name);
    }
    return factory ? factory() : nullptr;
}

}  // namespace platform::application
