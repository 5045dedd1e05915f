#pragma once

#include <QString>

namespace resources {

// The resource path of the main window's interface file.
QString mainWindowInterfaceFile();

}  // namespace resources
