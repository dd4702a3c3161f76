// Conversions between day numbers and Qt's calendar types. Negative day numbers (before 1899)
// keep the framework's convention: the integral part counts days backwards, the fraction is
// always the time of day forwards.
#include "core/DateTime.h"

#include <cmath>

namespace qelta {

namespace {
const QDate& epoch()
{
    static const QDate day0(1899, 12, 30);
    return day0;
}
} // namespace

DateTime fromQDate(const QDate& date) { return double(epoch().daysTo(date)); }

DateTime encodeDate(int year, int month, int day) { return fromQDate(QDate(year, month, day)); }

DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    const double time = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + ms) / MillisecondsPerDay;
    const double days = encodeDate(year, month, day);
    return days >= 0 ? days + time : days - time;
}

DateTime fromDateAndTime(const QDate& d, const QTime& t)
{
    return encodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), t.msec());
}

DateTime fromQDateTime(const QDateTime& dateTime)
{
    return fromDateAndTime(dateTime.date(), dateTime.time());
}

namespace {

// Day numbers of 01/01/0001 and 31/12/9999, the dates a day number can stand for.
constexpr double FirstDay = -693593;
constexpr double LastDay = 2958465;

bool representable(DateTime value) { return value >= FirstDay && value < LastDay + 1; }

} // namespace

QDate toQDate(DateTime value)
{
    if (!representable(value))
        return {}; // NaN, infinities and far-off numbers are no date (nor a valid integer cast)
    return epoch().addDays(qint64(std::trunc(value)));
}

QDateTime toQDateTime(DateTime value)
{
    if (!representable(value))
        return {};
    const double days = std::trunc(value);
    // Round to the millisecond so that 0.5 day is exactly noon and not 11:59:59.999.
    qint64 ms = qint64(std::llround(std::fabs(value - days) * MillisecondsPerDay));
    QDate date = epoch().addDays(qint64(days));
    if (ms >= qint64(MillisecondsPerDay)) {
        // The time of day is the fraction's size on either side of day 0: rounded up to
        // midnight it is the next day of the calendar for a negative day number too, and past
        // the calendar's last day no date at all (year 10000 has no four-digit form).
        if (days + 1 > LastDay)
            return {};
        ms -= qint64(MillisecondsPerDay);
        date = date.addDays(1);
    }
    // A day number is a wall-clock date and time with no zone: taken as local time, a midnight
    // that daylight saving skips (as Brazil's clocks did) would be no date-time at all.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

DateTime now() { return fromQDateTime(QDateTime::currentDateTime()); }

} // namespace qelta
