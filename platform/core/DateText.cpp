// The date and the time of a text are read apart and put together as a day number, never through
// a local QDateTime.
#include "core/DateText.h"

namespace qelta {

std::optional<DateTime> readDateTime(const QString& text, const QString& dateFormat,
                                     const QString& timeFormat)
{
    const qsizetype blank = text.indexOf(u' ');
    const QDate date = QDate::fromString(blank < 0 ? text : text.left(blank), dateFormat);
    QTime time(0, 0);
    if (blank >= 0)
        time = timeFormat.isEmpty() ? QTime() : QTime::fromString(text.mid(blank + 1), timeFormat);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return fromDateAndTime(date, time);
}

std::optional<DateTime> readIsoDateTime(const QString& text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate); // its first ten characters
    if (!date.isValid())
        return std::nullopt;
    if (text.size() == 10)
        return fromQDate(date);
    // A time with no offset of its own is read as UTC, which skips no hour: as written.
    QDateTime at = QDateTime::fromString(text + u'Z', Qt::ISODate);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return fromQDateTime(at);
}

} // namespace qelta
