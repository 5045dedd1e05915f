/*
 * Adds the platform's MessageView to QUiLoader's widget creation.
 */
#include "platform/application/WidgetLoader.h"

#include <QLineEdit>

#include "platform/gui/MessageView.h"
#include "platform/gui/SingleLineField.h"

namespace platform::application {

QWidget* WidgetLoader::createWidget(const QString& className, QWidget* parent,
                                    const QString& name) {
    // The base loader cannot make this class, so it is built here and given the object name the
    // base would set.
    if (className == QLatin1String("MessageView")) {
        auto* view = new gui::MessageView(parent);
        view->setObjectName(name);
        return view;
    }
    QWidget* widget = QUiLoader::createWidget(className, parent, name);
    // Every QLineEdit, subclasses included, is passed to gui::keepToOneLine.
    if (auto* field = qobject_cast<QLineEdit*>(widget)) gui::keepToOneLine(field);
    return widget;
}

}  // namespace platform::application
