#pragma once

#include <QColor>

class QAbstractButton;
class QLineEdit;

// The few look settings the window makes in code.
namespace platform::gui {

// Colours the button's title: only the text's foreground colour changes; the
// text, font and every other setting stay. A disabled button keeps the
// style's disabled colour.
void setTitleColor(QAbstractButton* button, const QColor& color);

// A solid border `width` pixels wide around the field, drawn instead of the
// style's frame, in the style's highlight colour while the field has the
// keyboard focus; the text keeps a few pixels from it. Everything else about
// the field stays the style's.
void setBorder(QLineEdit* field, const QColor& color, int width);

// The text cursor's colour. Qt widgets draw the cursor in the palette's text
// colour and have no setting of their own for it, so this sets the text colour.
void setInsertionPointColor(QLineEdit* field, const QColor& color);

}  // namespace platform::gui
