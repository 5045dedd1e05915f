#include "platform/gui/Appearance.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPalette>
#include <QSize>

namespace platform::gui {

namespace {
// Keeps the text clear of the border.
constexpr QSize kTextPadding(4, 2);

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
    // The border replaces the style's frame and with it the style's focus
    // frame: the border takes the highlight colour while the field has focus.
    const QColor focused = field->palette().color(QPalette::Active, QPalette::Highlight);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: %1px solid %2; padding: %3px %4px; }"
                                        " QLineEdit:focus { border-color: %5; }")
                             .arg(width)
                             .arg(color.name(QColor::HexRgb))
                             .arg(kTextPadding.height())
                             .arg(kTextPadding.width())
                             .arg(focused.name(QColor::HexRgb)));
}

void setInsertionPointColor(QLineEdit* field, const QColor& color) {
    setActiveColor(field, QPalette::Text, color);
}

}  // namespace platform::gui
