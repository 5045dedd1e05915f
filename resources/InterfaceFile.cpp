/*
 * Names the main window's interface file by its Qt resource path.
 */
#include "resources/InterfaceFile.h"

namespace resources {

QString mainWindowInterfaceFile() {
    return QStringLiteral(":/MainWindow.ui");
}

}  // namespace resources
