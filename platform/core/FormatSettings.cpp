// Formatting and parsing of dates and numbers with the module's settings. The date notation is
// the framework's (see the header); Qt's own formats are only used to learn the locale's names
// and separators.
#include "core/FormatSettings.h"

#include "core/Errors.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace qelta {

namespace {

QString localeFromEnvironment(const char* category)
{
    for (const char* name : {"LC_ALL", category, "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool isNeutralLocale(const QString& name)
{
    return name.isEmpty() || name == u"C" || name.startsWith(u"C.") || name == u"POSIX";
}

QLocale toQLocale(const QString& name)
{
    QString base = name.section(u'.', 0, 0).section(u'@', 0, 0);
    return QLocale(base);
}

// Qt's date pattern ("dd/MM/yyyy") in the framework's notation ("dd/mm/yyyy").
QString fromQtDatePattern(const QString& qt)
{
    QString out;
    for (QChar c : qt) {
        if (c == u'M')
            out += u'm';
        else if (c == u'm')
            out += u'n';
        else if (c == u'H')
            out += u'h';
        else
            out += c;
    }
    return out;
}

QChar firstSeparator(const QString& pattern, QChar fallback)
{
    for (QChar c : pattern)
        if (!c.isLetter() && c != u'\'')
            return c;
    return fallback;
}

void fillNames(FormatSettings& fs, const QLocale& locale)
{
    fs.shortMonthNames.clear();
    fs.longMonthNames.clear();
    fs.shortDayNames.clear();
    fs.longDayNames.clear();
    for (int m = 1; m <= 12; ++m) {
        fs.shortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        fs.longMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    for (int d = 0; d < 7; ++d) { // Sunday first, as the framework counts
        const int qtDay = d == 0 ? 7 : d;
        fs.shortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        fs.longDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
}

QString pad(int value, int width) { return QString::number(value).rightJustified(width, u'0'); }

} // namespace

FormatSettings FormatSettings::fromLocaleName(const QString& numericLocale,
                                              const QString& timeLocale)
{
    FormatSettings fs;
    if (!isNeutralLocale(numericLocale)) {
        const QLocale numbers = toQLocale(numericLocale);
        fs.decimalSeparator = numbers.decimalPoint().at(0);
        fs.thousandSeparator = numbers.groupSeparator().isEmpty() ? QChar(u' ')
                                                                  : numbers.groupSeparator().at(0);
    }
    const QLocale dates = isNeutralLocale(timeLocale) ? QLocale::c() : toQLocale(timeLocale);
    if (!isNeutralLocale(timeLocale)) {
        const QString datePattern = dates.dateFormat(QLocale::ShortFormat);
        fs.shortDateFormat = fromQtDatePattern(datePattern);
        fs.dateSeparator = firstSeparator(datePattern, u'/');
        const QString timePattern = dates.timeFormat(QLocale::LongFormat).section(u' ', 0, 0);
        fs.timeSeparator = firstSeparator(timePattern, u':');
    }
    fillNames(fs, dates);
    return fs;
}

FormatSettings FormatSettings::fromEnvironment()
{
    return fromLocaleName(localeFromEnvironment("LC_NUMERIC"), localeFromEnvironment("LC_TIME"));
}

FormatSettings& formatSettings()
{
    static FormatSettings settings = FormatSettings::fromEnvironment();
    return settings;
}

namespace {

// "ddddd" stands for the short date format, which may itself hold "ddddd": nested formats are
// expanded two levels deep at most, as the framework's own FormatDateTime does, and deeper ones
// give nothing, so a format naming itself cannot recurse for ever.
constexpr int MostNestedFormats = 2;
// A format of a few hundred "ddddd" groups, nested in itself, would give a text of millions of
// characters (and a session's short date format comes from outside): past this a format fails.
constexpr qsizetype LongestDateText = 4096;

QString formatNested(const QString& format, DateTime value, const FormatSettings& fs, int depth)
{
    const QDateTime dt = toQDateTime(value);
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    bool lastWasHour = false;
    const int n = int(format.size());
    int i = 0;
    // The letters of a run of `c` from here, counted up to `most` (no token is longer).
    auto run = [&](QChar c, int most) {
        int k = i;
        while (k < n && k - i < most && format[k].toLower() == c)
            ++k;
        return k - i;
    };
    // "ddddd" gives the same text wherever it stands in the format: expanded once.
    std::optional<QString> nested;
    while (i < n) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const int end = int(format.indexOf(c, i + 1));
            const int stop = end < 0 ? n : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (format.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        int len = 1;
        bool hour = false;
        switch (lc.unicode()) {
        case 'd':
            len = run(u'd', 6);
            if (len == 1)
                out += QString::number(date.day());
            else if (len == 2)
                out += pad(date.day(), 2);
            else if (len == 3)
                out += fs.shortDayNames.value(date.dayOfWeek() % 7);
            else if (len == 4)
                out += fs.longDayNames.value(date.dayOfWeek() % 7);
            else if (depth < MostNestedFormats) {
                if (!nested)
                    nested = formatNested(fs.shortDateFormat, value, fs, depth + 1);
                out += *nested;
            }
            break;
        case 'm':
            len = run(u'm', 4);
            if (lastWasHour && len <= 2)
                out += len == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            else if (len == 1)
                out += QString::number(date.month());
            else if (len == 2)
                out += pad(date.month(), 2);
            else if (len == 3)
                out += fs.shortMonthNames.value(date.month() - 1);
            else
                out += fs.longMonthNames.value(date.month() - 1);
            break;
        case 'y':
            len = run(u'y', n); // a run of any length is one year
            out += len <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'h':
            len = run(u'h', 2);
            out += len == 1 ? QString::number(time.hour()) : pad(time.hour(), 2);
            hour = true;
            break;
        case 'n':
            len = run(u'n', 2);
            out += len == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            break;
        case 's':
            len = run(u's', 2);
            out += len == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            break;
        case 'z':
            len = run(u'z', 3);
            out += len == 1 ? QString::number(time.msec()) : pad(time.msec(), 3);
            break;
        case '/':
            out += fs.dateSeparator;
            break;
        case ':':
            out += fs.timeSeparator;
            break;
        default:
            out += c;
        }
        if (QStringView(u"dmyhnsz").contains(lc))
            lastWasHour = hour; // separators between "hh" and "mm" keep "mm" as minutes
        i += len;
        if (out.size() > LongestDateText)
            throw ConversionError(
                QStringLiteral("the date format \"%1\" gives a text longer than %2 characters")
                    .arg(format.left(40) + (format.size() > 40 ? QStringLiteral("...") : QString()))
                    .arg(LongestDateText));
    }
    return out;
}

} // namespace

QString formatDateTime(const QString& format, DateTime value, const FormatSettings& fs)
{
    return formatNested(format, value, fs, 0);
}

QString dateToStr(DateTime value, const FormatSettings& fs)
{
    return formatDateTime(fs.shortDateFormat, value, fs);
}

QString timeToStr(DateTime value, const FormatSettings& fs)
{
    return formatDateTime(fs.longTimeFormat, value, fs);
}

QString dateTimeToStr(DateTime value, const FormatSettings& fs)
{
    const QTime t = toQDateTime(value).time();
    if (t.msecsSinceStartOfDay() == 0)
        return dateToStr(value, fs);
    return dateToStr(value, fs) + u' ' + timeToStr(value, fs);
}

namespace {

// Order of day, month and year in the short date format, e.g. "DMY".
QString dateOrder(const QString& format)
{
    QString order;
    for (QChar c : format) {
        const QChar u = c.toUpper();
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

bool readNumber(const QString& s, int& pos, int& value, int& digits)
{
    digits = 0;
    value = 0;
    while (pos < s.size() && s[pos].isDigit() && digits < 9) {
        value = value * 10 + s[pos].digitValue();
        ++pos;
        ++digits;
    }
    return digits > 0;
}

bool readDate(const QString& s, int& pos, QChar sep, const QString& order, QDate& date)
{
    int parts[3];
    int digits[3];
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            if (pos >= s.size() || s[pos] != sep)
                return false;
            ++pos;
        }
        if (!readNumber(s, pos, parts[k], digits[k]))
            return false;
    }
    int day = 0, month = 0, year = 0, yearDigits = 0;
    for (int k = 0; k < 3; ++k) {
        if (order[k] == u'D')
            day = parts[k];
        else if (order[k] == u'M')
            month = parts[k];
        else {
            year = parts[k];
            yearDigits = digits[k];
        }
    }
    if (yearDigits <= 2) // two-digit years: the framework's window of 50 years around today
        year += (year < (QDate::currentDate().year() % 100 + 50) % 100 ? 2000 : 1900);
    date = QDate(year, month, day);
    return date.isValid();
}

bool readTime(const QString& s, int& pos, QChar sep, QTime& time)
{
    int h = 0, m = 0, sec = 0, d = 0;
    if (!readNumber(s, pos, h, d))
        return false;
    if (pos < s.size() && s[pos] == sep) {
        ++pos;
        if (!readNumber(s, pos, m, d))
            return false;
        if (pos < s.size() && s[pos] == sep) {
            ++pos;
            if (!readNumber(s, pos, sec, d))
                return false;
        }
    }
    time = QTime(h, m, sec);
    return time.isValid();
}

} // namespace

bool tryStrToDateTime(const QString& text, DateTime& out, const FormatSettings& fs)
{
    const QString s = text.trimmed();
    int pos = 0;
    QDate date;
    if (!readDate(s, pos, fs.dateSeparator, dateOrder(fs.shortDateFormat), date))
        return false;
    QTime time(0, 0);
    while (pos < s.size() && s[pos].isSpace())
        ++pos;
    if (pos < s.size() && !readTime(s, pos, fs.timeSeparator, time))
        return false;
    if (pos != s.size())
        return false;
    out = fromDateAndTime(date, time);
    return true;
}

DateTime strToDateTime(const QString& text, const FormatSettings& fs)
{
    DateTime out = 0;
    if (!tryStrToDateTime(text, out, fs))
        throw ConversionError(QStringLiteral("'%1' is not a valid date").arg(text));
    return out;
}

QString floatToStr(double value, const FormatSettings& fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    QString s = QString::number(value, 'g', 15);
    if (s.contains(u'e')) {
        // The framework writes exponents as "1,5E+20".
        s.replace(u'e', u'E');
    }
    if (fs.decimalSeparator != u'.')
        s.replace(u'.', fs.decimalSeparator);
    return s;
}

bool tryStrToFloat(const QString& text, double& out, const FormatSettings& fs)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    if (fs.decimalSeparator != u'.') {
        if (s.contains(u'.'))
            return false;
        s.replace(fs.decimalSeparator, u'.');
    }
    for (QChar c : s)
        if (!(c.isDigit() || c == u'.' || c == u'+' || c == u'-' || c == u'e' || c == u'E'))
            return false; // no thousands separators, no stray text
    bool ok = false;
    out = QLocale::c().toDouble(s, &ok);
    return ok;
}

double strToFloat(const QString& text, const FormatSettings& fs)
{
    double out = 0;
    if (!tryStrToFloat(text, out, fs))
        throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return out;
}

bool tryStrToInt64(const QString& text, qint64& out)
{
    bool ok = false;
    out = text.trimmed().toLongLong(&ok);
    return ok;
}

} // namespace qelta
