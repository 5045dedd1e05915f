/*
 * Installs a validator on a line edit that strips every line-break character from incoming text.
 * It also moves the cursor back by the number of breaks removed before it.
 */
#include "platform/gui/SingleLineField.h"

#include <QLineEdit>
#include <QValidator>

namespace platform::gui {
namespace {

bool isLineBreak(QChar c) {
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator;
}

// A validator may change what comes in; QLineEdit then takes the changed
// text and cursor position.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override {
        QString joined;
        joined.reserve(input.size());
        int newPosition = position;
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (!isLineBreak(input.at(i))) {
                joined += input.at(i);
            } else if (i < position) {
                --newPosition;
            }
        }
        input = joined;
        position = newPosition;
        return Acceptable;
    }
};

}  // namespace

void keepToOneLine(QLineEdit* field) {
    field->setValidator(new OneLineValidator(field));
}

}  // namespace platform::gui
