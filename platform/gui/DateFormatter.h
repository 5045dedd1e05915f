#pragma once

#include <QDateTime>
#include <QString>

namespace platform::gui {

// Formats dates by a pattern such as "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss": the
// four-digit year, two-digit month, day, hour (00-23), minute and second. For
// these fields Qt's pattern letters mean what the Unicode date-field notation
// means. Always ASCII digits and the date's own time zone (local time for
// QDateTime::currentDateTime()), whatever the user's locale.
class DateFormatter {
public:
    void setDateFormat(const QString& pattern) { pattern_ = pattern; }
    QString stringFromDate(const QDateTime& date) const;

private:
    QString pattern_;
};

}  // namespace platform::gui
