#include "platform/gui/DateFormatter.h"

#include <QLocale>

namespace platform::gui {

QString DateFormatter::stringFromDate(const QDateTime& date) const {
    // The C locale: a default locale with other digits (Arabic-Indic, say)
    // would otherwise change the log's and the failure text's times.
    return QLocale::c().toString(date, pattern_);
}

}  // namespace platform::gui
