#pragma once

class QCoreApplication;

namespace platform::application {

// Loads Qt's own Dutch texts (the context menus' "Plakken", the dialogs'
// buttons) from the system's Qt translations, so that what Qt itself shows
// speaks the interface's language. False when they are not installed; Qt's
// English texts stay then.
bool installDutchQtTexts(QCoreApplication& application);

}  // namespace platform::application
