// Date-times as the module counts them: a day number with the time of day as its fraction, day 0
// being 30 December 1899. Day arithmetic is plain arithmetic on the number (a difference of
// 0.125 is three hours), which the report window's clock check relies on.
#pragma once

#include <QDate>
#include <QDateTime>

namespace qelta {

using DateTime = double;

constexpr double MillisecondsPerDay = 86400000.0;

DateTime encodeDate(int year, int month, int day);
DateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second, int ms = 0);
DateTime fromQDate(const QDate& date);
DateTime fromQDateTime(const QDateTime& dateTime);
// A date and a time of day put together as numbers, never through a local QDateTime, which cannot
// hold a midnight that daylight saving skipped.
DateTime fromDateAndTime(const QDate& date, const QTime& time);
// An invalid date for NaN, infinities and numbers beyond 01/01/0001 .. 31/12/9999.
QDate toQDate(DateTime value);
// The same wall-clock date and time, in UTC so that no daylight-saving rule moves it.
QDateTime toQDateTime(DateTime value);
// The workstation's local date and time.
DateTime now();

} // namespace qelta
