#pragma once

class QLineEdit;

namespace platform::gui {

// Makes `field` hold one line, as a single-line text field does: line breaks
// that come in, pasted or set, are dropped and the text around them joined.
// QLineEdit would keep them, unseen, in its text.
void keepToOneLine(QLineEdit* field);

}  // namespace platform::gui
