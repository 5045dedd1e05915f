#include "platform/application/WidgetLoader.h"

#include "platform/gui/MessageView.h"

namespace platform::application {

QWidget* WidgetLoader::createWidget(const QString& className, QWidget* parent,
                                    const QString& name) {
    if (className == QLatin1String("MessageView")) {
        auto* view = new gui::MessageView(parent);
        view->setObjectName(name);
        return view;
    }
    return QUiLoader::createWidget(className, parent, name);
}

}  // namespace platform::application
