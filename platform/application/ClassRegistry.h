#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <type_traits>

// Classes made by name, as the interface file names them (the controller and
// the application delegate): our stand-in for NSClassFromString. Register with
// a static initialiser in the class's own source file:
//
//     static const bool registered =
//         platform::application::registerClass<AppDelegate>("AppDelegate");
//
// A static library drops an object file that nothing references, and with it
// such an initialiser: link the library whole-archive into the program.
namespace platform::application {

using ClassFactory = std::function<std::unique_ptr<QObject>()>;

// Returns false, and keeps the first, when the name is already taken.
bool registerClassFactory(const QString& name, ClassFactory factory);

template <class T>
bool registerClass(const char* name) {
    static_assert(std::is_base_of_v<QObject, T>, "only QObject classes can be made by name");
    static_assert(std::is_default_constructible_v<T>,
                  "a class made by name needs a default constructor");
    return registerClassFactory(QString::fromUtf8(name), [] { return std::make_unique<T>(); });
}

// A new object of the class registered under `name`; nullptr when none is.
std::unique_ptr<QObject> createObject(const QString& name);

}  // namespace platform::application
