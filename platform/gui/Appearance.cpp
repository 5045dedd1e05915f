#include "platform/gui/Appearance.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>

namespace platform::gui {

namespace {
void setActiveColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Active, role, color);
    palette.setColor(QPalette::Inactive, role, color);
    widget->setPalette(palette);
}
}  // namespace

void setTitleColor(QAbstractButton* button, const QColor& color) {
    setActiveColor(button, QPalette::ButtonText, color);
}

void setBorder(QLineEdit* field, const QColor& color, int width) {
    field->setStyleSheet(QStringLiteral("QLineEdit { border: %1px solid %2; }")
                             .arg(width)
                             .arg(color.name(QColor::HexRgb)));
}

void setInsertionPointColor(QLineEdit* field, const QColor& color) {
    setActiveColor(field, QPalette::Text, color);
}

}  // namespace platform::gui
