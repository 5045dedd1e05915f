#pragma once

#include <QUiLoader>

namespace platform::application {

// Qt's form loader that also makes the platform's own widget classes that an
// interface file names ("MessageView"; QUiLoader alone knows Qt's widgets),
// and makes text fields single-line fields that hold no line break.
class WidgetLoader : public QUiLoader {
public:
    QWidget* createWidget(const QString& className, QWidget* parent = nullptr,
                          const QString& name = QString()) override;
};

}  // namespace platform::application
