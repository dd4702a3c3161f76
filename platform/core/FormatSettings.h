// The module's own number and date formatting settings, and the formatting and parsing routines
// that use them. Initialised from the user's locale (LC_ALL, LC_NUMERIC / LC_TIME, LANG); the
// module overwrites the short date format at start-up. Date formats use the framework's notation:
// d dd ddd dddd, m mm mmm mmmm, yy yyyy, h hh, n nn (minutes; m right after h also means
// minutes), s ss, z zzz, am/pm, "/" and ":" for the separators, quoted text literally.
#pragma once

#include "core/DateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace qelta {

struct FormatSettings {
    QChar decimalSeparator = u'.';
    QChar thousandSeparator = u',';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QStringList shortMonthNames;
    QStringList longMonthNames;
    QStringList shortDayNames; // Sunday first
    QStringList longDayNames;

    // Settings of the locale named like "pt_BR.UTF-8"; "C", "POSIX" and empty give the defaults.
    static FormatSettings fromLocaleName(const QString& numericLocale, const QString& timeLocale);
    // Settings of the user's locale as the environment names it.
    static FormatSettings fromEnvironment();
};

// The process-wide settings every conversion uses unless it is given others.
FormatSettings& formatSettings();

QString formatDateTime(const QString& format, DateTime value,
                       const FormatSettings& fs = formatSettings());
// Short date, then the long time when the value has a time of day.
QString dateTimeToStr(DateTime value, const FormatSettings& fs = formatSettings());
QString dateToStr(DateTime value, const FormatSettings& fs = formatSettings());
QString timeToStr(DateTime value, const FormatSettings& fs = formatSettings());
// Reads a date in the order of the short date format, optionally followed by a time.
// Throws ConversionError "'x' is not a valid date" / "... date and time".
DateTime strToDateTime(const QString& text, const FormatSettings& fs = formatSettings());
bool tryStrToDateTime(const QString& text, DateTime& out, const FormatSettings& fs = formatSettings());

// Up to 15 significant digits, the settings' decimal separator, no thousands separators.
QString floatToStr(double value, const FormatSettings& fs = formatSettings());
// Accepts the settings' decimal separator, surrounding blanks and an exponent.
// Throws ConversionError "'x' is not a valid floating point value".
double strToFloat(const QString& text, const FormatSettings& fs = formatSettings());
bool tryStrToFloat(const QString& text, double& out, const FormatSettings& fs = formatSettings());
bool tryStrToInt64(const QString& text, qint64& out);

} // namespace qelta
