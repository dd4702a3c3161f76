// Date-times written as text, read as day numbers on the wall clock. No time zone takes part: a
// date alone is the whole day at 00:00 also where daylight saving skips that midnight (Brazil
// until 2019, Chile today), which QDateTime::fromString, reading local time, turns into 01:00.
#pragma once

#include "core/DateTime.h"

#include <QString>
#include <optional>

namespace qelta {

// A date written in `dateFormat` (QDate::fromString's notation, without blanks) and, when
// `timeFormat` is given, optionally a blank and a time written in it. Nothing when the text is not
// so.
std::optional<DateTime> readDateTime(const QString& text, const QString& dateFormat,
                                     const QString& timeFormat = {});
// An ISO 8601 date, or date and time; a time without an offset is read as written.
std::optional<DateTime> readIsoDateTime(const QString& text);

} // namespace qelta
