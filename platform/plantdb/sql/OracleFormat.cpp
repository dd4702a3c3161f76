// Format models. A date model is cut into elements (YYYY, MM, DD, HH24, MON, punctuation,
// "quoted text", ...) once per call and then either printed from a civil date or matched against
// a text; a number model is read into an integer mask and a fraction length. Oracle is lenient
// when reading dates (any punctuation matches any punctuation, fewer digits than the element
// allows are fine) and strict about what is left over; both are kept.

#include "OracleFormat.h"
#include "OracleNumber.h"

#include <QDate>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <vector>

namespace qelta::plantdb::sql {

namespace {

// Julian day number of day 0, so a QDate turns into a day number by subtracting it; 1 January
// 1900, Julian day 2415021, is day 2.
constexpr qint64 julianOfDayZero = 2415019; // 30 December 1899

// Being noreturn lets functions end on a call to it without a return value, as DateReader::name
// and truncDate's last branch do.
[[noreturn]] void oraFail(const char* message) {
    throw OraError{QString::fromLatin1(message)};
}

// Holds plain fields with no range check of its own; a value read from text can be as odd as month
// 77 until validate() has seen it. The defaults are day 0 at midnight.
struct Civil {
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

// Splits a day number into date and time. The fraction counts forward from midnight on either side
// of zero, so -1.25 is day -1 (29 December 1899) at 06:00, not a quarter of a day before it.
// dayNumber() is the inverse and keeps the same convention.
Civil civil(double value) {
    double whole = std::trunc(value);
    // A time such as 1/24 has no exact binary form, so the seconds are rounded rather than cut;
    // cutting could turn 01:00:00 into 00:59:59.
    qint64 seconds = std::llround(std::fabs(value - whole) * 86400.0);
    // Rounding can reach a full day: 0.999999 of a day is 86399.9 seconds, rounded to 86400. That
    // becomes midnight of the next number away from zero, since an hour of 24 must not come out.
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += value < 0 ? -1 : 1;
    }
    QDate d = QDate::fromJulianDay(julianOfDayZero + qint64(whole));
    Civil c;
    c.year = d.year();
    c.month = d.month();
    c.day = d.day();
    c.hour = int(seconds / 3600);
    c.minute = int(seconds / 60 % 60);
    c.second = int(seconds % 60);
    return c;
}

// Needs a date that exists, because an invalid QDate has no usable Julian day; parseDate therefore
// runs validate() first.
double dayNumber(const Civil& c) {
    double day = double(QDate(c.year, c.month, c.day).toJulianDay() - julianOfDayZero);
    double time = (c.hour * 3600 + c.minute * 60 + c.second) / 86400.0;
    // Before day 0 the time is subtracted, the form civil() expects: 29 December 1899 06:00 gives
    // -1 - 0.25 = -1.25.
    return day >= 0 ? day + time : day - time;
}

const char* const monthNames[] = {"JANUARY",   "FEBRUARY", "MARCH",    "APRIL",
                                  "MAY",       "JUNE",     "JULY",     "AUGUST",
                                  "SEPTEMBER", "OCTOBER",  "NOVEMBER", "DECEMBER"};
// Sunday comes first because the lookups use dayOfWeek() % 7, and Qt numbers Monday 1 to Sunday 7,
// which makes Sunday 0.
const char* const dayNames[] = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                "THURSDAY", "FRIDAY", "SATURDAY"};

// ---- date models -----------------------------------------------------------------------------

enum class DateElement {
    Year4,
    Year2,
    RYear2,
    RYear4,
    Month,
    MonthName,
    MonthAbbr,
    Day,
    DayOfYear,
    Quarter,
    IsoWeek,
    DayName,
    DayAbbr,
    WeekDay,
    Hour24,
    Hour12,
    Minute,
    Second,
    Meridian,
    FillMode,
    // Has no entry in the table of names; it is made from quoted text and from single characters
    // that are not letters.
    Literal
};

struct ModelPart {
    DateElement element;
    QString text; // the element as written (its letter case picks the case of names)
};

std::vector<ModelPart> parseDateModel(const QString& model) {
    // The first entry that fits wins, so a name must stand before any shorter name it begins with:
    // MONTH before MON, DDD before DD before D, HH24 before HH. With DD ahead of DDD, the model
    // "DDD" would be cut into DD and D.
    static const std::pair<const char*, DateElement> names[] = {
        {"YYYY", DateElement::Year4},      {"RRRR", DateElement::RYear4},
        {"MONTH", DateElement::MonthName}, {"HH24", DateElement::Hour24},
        {"HH12", DateElement::Hour12},     {"YY", DateElement::Year2},
        {"RR", DateElement::RYear2},       {"MON", DateElement::MonthAbbr},
        {"MM", DateElement::Month},        {"DDD", DateElement::DayOfYear},
        {"DAY", DateElement::DayName},     {"DD", DateElement::Day},
        {"DY", DateElement::DayAbbr},      {"D", DateElement::WeekDay},
        {"HH", DateElement::Hour12},       {"MI", DateElement::Minute},
        {"SS", DateElement::Second},       {"AM", DateElement::Meridian},
        {"PM", DateElement::Meridian},     {"FM", DateElement::FillMode},
        {"IW", DateElement::IsoWeek},      {"Q", DateElement::Quarter}};
    std::vector<ModelPart> parts;
    int i = 0;
    while (i < model.size()) {
        QChar c = model[i];
        // The text between the quotes is kept without them and may be empty; a quote that is never
        // closed makes the whole model invalid.
        if (c == u'"') {
            int end = model.indexOf(u'"', i + 1);
            if (end < 0)
                oraFail("ORA-01821: date format not recognized");
            parts.push_back({DateElement::Literal, model.mid(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        // One literal per character, so ", " becomes two parts. Digits in a model land here too
        // and are literals like punctuation, though DateReader::literal matches them exactly.
        if (!c.isLetter()) {
            parts.push_back({DateElement::Literal, QString(c)});
            ++i;
            continue;
        }
        bool found = false;
        for (auto [name, element] : names) {
            int n = int(qstrlen(name));
            // Near the end of the model mid() returns fewer than n characters, which cannot equal
            // the name, so no length check is needed.
            if (model.mid(i, n).compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                parts.push_back({element, model.mid(i, n)});
                i += n;
                found = true;
                break;
            }
        }
        if (!found)
            oraFail("ORA-01821: date format not recognized");
    }
    return parts;
}

// "MON" gives JAN, "Mon" Jan, "mon" jan.
QString styled(const QString& upperName, const QString& written) {
    // Only the first two letters decide, so "MOnth" counts as capitals throughout. `written` must
    // not be empty, which holds for elements cut by parseDateModel since the shortest name has one
    // letter.
    if (written.size() > 1 && written[0].isUpper() && written[1].isUpper())
        return upperName;
    if (written[0].isUpper())
        return upperName.left(1) + upperName.mid(1).toLower();
    return upperName.toLower();
}

QString padded(int value, int width, bool fill) {
    // `fill` is the state of the FM switch, and being on means no padding: 5 in width 2 is "05"
    // with it off and "5" with it on.
    return fill ? QString::number(value) : QString::number(value).rightJustified(width, u'0');
}

QString printElement(const ModelPart& p, const Civil& c, const QDate& date, bool fill) {
    // A `cut` of 0 asks for the full name, padded with blanks to 9, the length of SEPTEMBER and
    // WEDNESDAY, so columns line up unless FM is on. Abbreviations all have three letters and need
    // no padding.
    auto name = [&](const char* full, int cut) {
        QString s = QString::fromLatin1(full);
        if (cut)
            return styled(s.left(cut), p.text);
        s = styled(s, p.text);
        return fill ? s : s.leftJustified(9, u' ');
    };
    switch (p.element) {
    case DateElement::Year4:
    case DateElement::RYear4:
        return padded(c.year, 4, fill);
    case DateElement::Year2:
    case DateElement::RYear2:
        return padded(c.year % 100, 2, fill);
    case DateElement::Month:
        return padded(c.month, 2, fill);
    case DateElement::MonthName:
        return name(monthNames[c.month - 1], 0);
    case DateElement::MonthAbbr:
        return name(monthNames[c.month - 1], 3);
    case DateElement::Day:
        return padded(c.day, 2, fill);
    case DateElement::DayOfYear:
        return padded(date.dayOfYear(), 3, fill);
    case DateElement::Quarter:
        // Integer division groups the months by three: May gives (5 - 1) / 3 + 1 = 2.
        return QString::number((c.month - 1) / 3 + 1);
    case DateElement::IsoWeek:
        // The ISO week may belong to the neighbouring year: 1 January 2021 prints 53, while a YYYY
        // beside it prints 2021.
        return padded(date.weekNumber(), 2, fill);
    case DateElement::DayName:
        return name(dayNames[date.dayOfWeek() % 7], 0);
    case DateElement::DayAbbr:
        return name(dayNames[date.dayOfWeek() % 7], 3);
    case DateElement::WeekDay:
        // Numbers the days from Sunday = 1 to Saturday = 7, in step with the Sunday start that
        // truncDate uses for D.
        return QString::number(date.dayOfWeek() % 7 + 1);
    case DateElement::Hour24:
        return padded(c.hour, 2, fill);
    case DateElement::Hour12:
        // Hours 0 and 12 both print as 12, and 15 prints as 03.
        return padded(c.hour % 12 == 0 ? 12 : c.hour % 12, 2, fill);
    case DateElement::Minute:
        return padded(c.minute, 2, fill);
    case DateElement::Second:
        return padded(c.second, 2, fill);
    case DateElement::Meridian:
        // The hour picks the half of the day; whether the model says AM or PM matters only for the
        // letter case.
        return styled(c.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"), p.text);
    case DateElement::Literal:
        return p.text;
    case DateElement::FillMode:
        break;
    }
    return QString();
}

// Reads a date text element by element.
class DateReader {
public:
    // Sets what a text may leave out: year and month come from `today`, the day is 1 and the time
    // midnight. "14:30" read with HH24:MI is thus the first of the current month at 14:30.
    DateReader(const QString& text, double today)
        : s_(text) {
        Civil now = civil(today);
        c_.year = now.year;
        c_.month = now.month;
        c_.day = 1;
        // Kept apart from c_.year, which reading overwrites, because YY and RR need the current
        // century.
        currentYear_ = now.year;
    }

    void read(const std::vector<ModelPart>& model) {
        // A pass of its own, so that Q and IW are refused even when the text ends before the
        // reader would reach them.
        for (const ModelPart& p : model)
            if (p.element == DateElement::Quarter || p.element == DateElement::IsoWeek)
                oraFail("ORA-01820: format code cannot appear in date input format");
        for (const ModelPart& p : model) {
            if (p.element == DateElement::FillMode)
                continue;
            // Literals are handled before the end-of-text test. Punctuation matches nothing at the
            // end, so "2024-03" passes YYYY-MM-DD as 1 March, but a quoted word must still be
            // there.
            if (p.element == DateElement::Literal) {
                literal(p.text);
                continue;
            }
            if (atEnd())
                return; // the rest keeps its defaults
            element(p);
        }
    }
    bool atEnd() const { return i_ >= s_.size(); }
    QString rest() const { return s_.mid(i_); }
    // Writable, so that parseDate can hand a date over to a second reader and take the result
    // back.
    Civil& value() { return c_; }
    // `meridian` means the hour is on the 12-hour clock; HH and HH12 set it as well as AM/PM.
    // Without a mark `pm` stays false, so 12 read with HH12 ends up as hour 0.
    bool pm = false, meridian = false;

private:
    void literal(const QString& text) {
        // The run may also be empty, which is how "20240315" fits YYYY-MM-DD. It takes all the
        // punctuation at once, so in a model with ", " the second literal finds nothing left and
        // still matches.
        if (text.size() == 1 && !text[0].isLetterOrNumber()) {
            // any run of punctuation and blanks in the text matches one punctuation of the model
            while (!atEnd() && !s_[i_].isLetterOrNumber())
                ++i_;
            return;
        }
        if (s_.mid(i_, text.size()).compare(text, Qt::CaseInsensitive) != 0)
            oraFail("ORA-01861: literal does not match format string");
        i_ += int(text.size());
    }
    // Takes as many digits as are there, up to maxDigits, and at least one. The upper bound is
    // what separates elements written without punctuation, as in YYYYMMDD; a sign is not a digit
    // and fails.
    int digits(int maxDigits) {
        int start = i_;
        while (!atEnd() && i_ - start < maxDigits && s_[i_].isDigit())
            ++i_;
        if (i_ == start)
            oraFail("ORA-01858: a non-numeric character was found where a numeric was expected");
        return s_.mid(start, i_ - start).toInt();
    }
    // Returns the index from 0, so months need 1 added. With `abbreviated` false, MON and MONTH
    // each accept either the full or the three-letter spelling.
    int name(const char* const* names, int count, bool abbreviated) {
        for (int k = 0; k < count; ++k) {
            QString full = QString::fromLatin1(names[k]);
            // The full name is tried first; otherwise "MARCH" would match as MAR and leave "CH" to
            // upset the next element.
            for (const QString& candidate : {full, full.left(3)}) {
                if (abbreviated && candidate.size() != 3)
                    continue;
                if (s_.mid(i_, candidate.size()).compare(candidate, Qt::CaseInsensitive) == 0) {
                    i_ += int(candidate.size());
                    return k;
                }
            }
        }
        oraFail("ORA-01843: not a valid month");
    }
    void element(const ModelPart& p) {
        switch (p.element) {
        case DateElement::Year4:
            c_.year = digits(4);
            break;
        case DateElement::RYear4:
        case DateElement::RYear2: {
            int start = i_;
            int y = digits(p.element == DateElement::RYear4 ? 4 : 4);
            // The count of digits decides, not the value: "0024" is the year 24 as written, while
            // "24" goes through roundYear.
            c_.year = i_ - start > 2 ? y : roundYear(y);
            break;
        }
        case DateElement::Year2:
            // YY stays in the current century, unlike RR: in 2024, 99 is 2099.
            c_.year = currentYear_ / 100 * 100 + digits(2);
            break;
        case DateElement::Month:
            c_.month = digits(2);
            break;
        case DateElement::MonthName:
        case DateElement::MonthAbbr:
            c_.month = name(monthNames, 12, false) + 1;
            break;
        case DateElement::Day:
            c_.day = digits(2);
            break;
        case DateElement::DayName:
        case DateElement::DayAbbr:
            // The name has to be a real day name to be stepped over, but it is not compared with
            // the date.
            name(dayNames, 7, false);
            break;
        case DateElement::WeekDay:
            digits(1);
            break;
        case DateElement::DayOfYear:
            oraFail("ORA-01821: date format not recognized");
        case DateElement::Quarter:
        case DateElement::IsoWeek:
            break; // refused by read()
        case DateElement::Hour24:
            c_.hour = digits(2);
            break;
        case DateElement::Hour12:
            c_.hour = digits(2);
            meridian = true;
            break;
        case DateElement::Minute:
            c_.minute = digits(2);
            break;
        case DateElement::Second:
            c_.second = digits(2);
            break;
        case DateElement::Meridian: {
            // Either mark is accepted whichever one the model names. The hour is not converted
            // here, since its element may come later in the model; validate() does it once
            // everything is read.
            QString m = s_.mid(i_, 2).toUpper();
            if (m != QLatin1String("AM") && m != QLatin1String("PM"))
                oraFail("ORA-01855: AM/A.M. or PM/P.M. required");
            pm = m == QLatin1String("PM");
            meridian = true;
            i_ += 2;
            break;
        }
        default:
            break;
        }
    }
    // RR: a two-digit year lands in the century that puts it nearest to the current year.
    int roundYear(int yy) const {
        // The halves split at 50. In 2024, 30 gives 2030 and 75 gives 1975; in 1975, 30 gives 2030
        // and 75 gives 1975.
        int century = currentYear_ / 100 * 100, current = currentYear_ % 100;
        if (current < 50)
            return yy < 50 ? century + yy : century - 100 + yy;
        return yy < 50 ? century + 100 + yy : century + yy;
    }

    const QString s_;
    int i_ = 0;
    Civil c_;
    int currentYear_ = 2000;
};

void validate(Civil& c, bool meridian, bool pm) {
    // Must come before the 0 to 23 check because it changes the hour: 12 AM becomes 0, 12 PM stays
    // 12, 3 PM becomes 15. An AM/PM mark with no hour in the text leaves 0 here and is refused.
    if (meridian) {
        if (c.hour < 1 || c.hour > 12)
            oraFail("ORA-01849: hour must be between 1 and 12");
        c.hour = c.hour % 12 + (pm ? 12 : 0);
    }
    if (c.year < 1 || c.year > 9999)
        oraFail("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
    if (c.month < 1 || c.month > 12)
        oraFail("ORA-01843: not a valid month");
    if (c.day < 1 || c.day > 31)
        oraFail("ORA-01847: day of month must be between 1 and last day of month");
    // Relies on the year and month checks above, as daysInMonth() needs a valid date. 30 February
    // passes the test for 31 and fails here with its own message.
    if (c.day > QDate(c.year, c.month, 1).daysInMonth())
        oraFail("ORA-01839: date not valid for month specified");
    if (c.hour > 23)
        oraFail("ORA-01850: hour must be between 0 and 23");
    if (c.minute > 59)
        oraFail("ORA-01851: minutes must be between 0 and 59");
    if (c.second > 59)
        oraFail("ORA-01852: seconds must be between 0 and 59");
}

// ---- number models ---------------------------------------------------------------------------

struct NumberModel {
    bool fill = false;
    bool leadingSign = false;   // S
    bool trailingMinus = false; // MI
    QString integerMask;        // 9, 0 and group markers (G or ,)
    QString fractionMask;       // 9 and 0
    bool hasDecimal = false;
    // `decimal` is set only when hasDecimal is true; `group` is the session's separator unless the
    // mask has a comma.
    QChar decimal, group;
};

NumberModel parseNumberModel(QString model, const NlsSettings& nls) {
    NumberModel m;
    // The order is fixed: FM, then S, then the digits, then MI. An S or MI left elsewhere reaches
    // the loop below and is refused as an invalid model.
    if (model.startsWith(QLatin1String("FM"), Qt::CaseInsensitive)) {
        m.fill = true;
        model = model.mid(2);
    }
    if (model.startsWith(u'S', Qt::CaseInsensitive)) {
        m.leadingSign = true;
        model = model.mid(1);
    }
    if (model.endsWith(QLatin1String("MI"), Qt::CaseInsensitive)) {
        m.trailingMinus = true;
        model.chop(2);
    }
    m.group = nls.groupSeparator;
    for (QChar c : model) {
        QChar u = c.toUpper();
        if (u == u'9' || u == u'0') {
            (m.hasDecimal ? m.fractionMask : m.integerMask) += u;
        } else if ((u == u'D' || u == u'.') && !m.hasDecimal) {
            // From here on digits go to fractionMask, and a second decimal mark or a group marker
            // falls through to the error.
            m.hasDecimal = true;
            m.decimal = u == u'D' ? nls.decimalSeparator : QChar(u'.');
        } else if ((u == u'G' || u == u',') && !m.hasDecimal) {
            // The marker itself is kept, since integerPart prints G as the session's separator and
            // a comma as a comma.
            m.integerMask += u;
            if (u == u',')
                m.group = u',';
        } else {
            oraFail("ORA-01481: invalid number format model");
        }
    }
    return m;
}

QString integerPart(const QString& mask, const QString& digitsText, QChar group) {
    // Right-aligns the digits on the mask. digitsText must not be longer than the mask's digit
    // positions, which formatNumber checks first. Mask 9G990 with "42" has 4 positions, so the
    // digits take the last two and the rest, separator included, turns blank: "   42".
    int positions = 0, firstZero = -1;
    for (QChar c : mask) {
        if (c == u'9' || c == u'0') {
            if (c == u'0' && firstZero < 0)
                firstZero = positions;
            ++positions;
        }
    }
    // Without a 0 in the mask no position is forced to print, and one past the last position
    // expresses that.
    if (firstZero < 0)
        firstZero = positions;
    const int k = int(digitsText.size());
    QString out;
    bool printing = false;
    int position = 0;
    for (QChar c : mask) {
        if (c == u'9' || c == u'0') {
            // A position prints if a digit falls on it or a 0 stands at or before it in the mask:
            // 0999 with "42" gives "0042".
            bool shown = position >= positions - k || position >= firstZero;
            printing = printing || shown;
            out += !shown                      ? QChar(u' ')
                   : position >= positions - k ? digitsText[position - (positions - k)]
                                               : QChar(u'0');
            ++position;
        } else {
            // A separator shows only once a digit has been printed; before that a blank holds its
            // place and keeps the width.
            out += printing ? (c == u'G' ? group : QChar(u',')) : QChar(u' ');
        }
    }
    return out;
}

} // namespace

// ---- numbers ---------------------------------------------------------------------------------

QString numberToText(double value, const NlsSettings& nls) {
    value = decimalNumber(value);
    // Also takes care of zero, which must not reach the log10 below.
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    // Leaves 15 significant digits: 123.456 has log10 floor 2, hence 12 decimals, and 0.5 has
    // floor -1, hence 15. Large values get no decimals.
    QString s = QString::number(value, 'f',
                                std::max(0, 14 - int(std::floor(std::log10(std::fabs(value))))));
    // Only zeros after a point may go; without this test 1e20 would lose the zeros of its integer
    // part.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    // Oracle writes no zero before the point: 0.5 is ".5" and -0.5 is "-.5".
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    // Comes last because the steps above look for a point.
    s.replace(u'.', nls.decimalSeparator);
    return s;
}

QString formatNumber(double value, const QString& model, const NlsSettings& nls) {
    NumberModel m = parseNumberModel(model, nls);
    // One more than the model for the sign, less the two letters of FM; it is used for the row of
    // # that replaces a number too large for its mask.
    const int width = int(model.size()) + 1 - (m.fill ? 2 : 0);
    value = roundNumber(value, int(m.fractionMask.size())); // decimal rounding, 2.675 -> 2.68
    QString fixed = QString::number(std::fabs(value), 'f', int(m.fractionMask.size()));
    QString whole = fixed.section(u'.', 0, 0), fraction = fixed.section(u'.', 1, 1);
    // A minus needs a digit other than 0 in what is printed, so a negative value that rounds to
    // zero shows none.
    bool negative = value < 0 && fixed.contains(QRegularExpression(QStringLiteral("[1-9]")));
    // With a fraction the zero before the point appears only if the mask has a 0 there: 0.5 prints
    // ".50" under 999.99 and "0.50" under 990.99. Without a fraction the 0 stays, or nothing would
    // print.
    if (whole == QLatin1String("0") && !m.fractionMask.isEmpty())
        whole.clear();
    int positions = int(m.integerMask.count(u'9') + m.integerMask.count(u'0'));
    if (whole.size() > positions)
        return QString(width, u'#');
    QString body = integerPart(m.integerMask, whole, m.group);
    if (m.hasDecimal) {
        if (m.fill) {
            // FM drops the zeros of trailing 9 positions, keeping those of 0 positions
            int keep = int(fraction.size());
            // Stops at the first 0 position from the right. 1.5 under FM990.99 becomes "1.5"; 1
            // becomes "1.", as the decimal mark stays.
            while (keep > 0 && fraction[keep - 1] == u'0' && m.fractionMask[keep - 1] == u'9')
                --keep;
            fraction.truncate(keep);
        }
        body += m.decimal + fraction;
    }
    // The sign goes right before the first printed character, not at the left edge: -42 under 9999
    // has the body "  42" and comes out as "  -42".
    int blanks = 0;
    while (blanks < body.size() && body[blanks] == u' ')
        ++blanks;
    // S prints a plus too, MI moves the sign to the end, and otherwise a blank holds the place of
    // a minus so that columns line up.
    QString sign = m.leadingSign     ? QString(negative ? u'-' : u'+')
                   : m.trailingMinus ? QString()
                                     : QString(negative ? u'-' : u' ');
    QString out = body.left(blanks) + sign + body.mid(blanks);
    if (m.trailingMinus)
        out += negative ? u'-' : u' ';
    if (m.fill)
        out = out.trimmed();
    return out;
}

std::optional<double> parseNumber(const QString& text, const QString& model,
                                  const NlsSettings& nls) {
    // Text that is no number gives nullopt, but an invalid model still throws from
    // parseNumberModel.
    QString s = text.trimmed();
    QChar decimal = nls.decimalSeparator;
    if (!model.isEmpty()) {
        NumberModel m = parseNumberModel(model, nls);
        if (m.hasDecimal)
            decimal = m.decimal;
        // Separators are dropped wherever they stand; their places are not compared with the mask.
        s.remove(m.group);
        if (m.trailingMinus && s.endsWith(u'-'))
            s = u'-' + s.chopped(1);
    }
    // The decimal mark is swapped for character 1 before matching, so one pattern serves any
    // separator. With a comma as the mark, "1,5" is 1.5, while "1.5" does not match because its
    // point is an ordinary character.
    static const QRegularExpression shape(
        QStringLiteral("^[+-]?(\\d+(\\x01\\d*)?|\\x01\\d+)([eE][+-]?\\d+)?$"));
    QString marked = s;
    marked.replace(decimal, QChar(1));
    if (!shape.match(marked).hasMatch())
        return std::nullopt;
    marked.replace(QChar(1), u'.');
    bool ok = false;
    double v = marked.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<double> parsePlainNumber(const char* utf8, int size, char decimal, bool& complete) {
    // Two kinds of nullopt leave here: with `complete` true the text is not a number, with
    // `complete` false it was not judged, being too long or not plain ASCII.
    complete = true;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    int begin = 0, end = size;
    while (begin < end && blank(utf8[begin]))
        ++begin;
    while (end > begin && blank(utf8[end - 1]))
        --end;
    char buffer[64];
    // Each input byte adds at most one byte to the buffer, so this single length check covers all
    // the writes below.
    if (end - begin >= int(sizeof buffer)) {
        complete = false;
        return std::nullopt;
    }
    int n = 0, digits = 0;
    bool point = false, exponent = false;
    for (int i = begin; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        // Such a byte may still belong to a number in a form only parseNumber handles, like a
        // no-break space at the end, which QString::trimmed removes.
        if (c >= 0x80) {
            complete = false;
            return std::nullopt;
        }
        if (c >= '0' && c <= '9') {
            // Counts digits before the exponent only, so "e5" and ".e5" are no numbers.
            digits += exponent ? 0 : 1;
            buffer[n++] = char(c);
        } else if (c == static_cast<unsigned char>(decimal) && !point && !exponent) {
            // from_chars knows only the point, whatever `decimal` is.
            point = true;
            buffer[n++] = '.';
        } else if ((c == '+' || c == '-') && (i == begin || buffer[n - 1] == 'e')) {
            // from_chars refuses a plus in front of the number but accepts one in the exponent, so
            // only the leading plus is left out.
            if (c == '-' || exponent)
                buffer[n++] = char(c);
        } else if ((c == 'e' || c == 'E') && digits > 0 && !exponent) {
            exponent = true;
            buffer[n++] = 'e';
        } else {
            return std::nullopt;
        }
    }
    // Catches text that stops too early, such as ".", "1e" or "1e+".
    if (digits == 0 ||
        (n > 0 && (buffer[n - 1] == 'e' || buffer[n - 1] == '-' || buffer[n - 1] == '+')))
        return std::nullopt;
    double value = 0;
    auto [ptr, ec] = std::from_chars(buffer, buffer + n, value);
    // A value out of range, such as 1e999, counts as no number too.
    if (ec != std::errc() || ptr != buffer + n)
        return std::nullopt;
    return value;
}

// ---- dates -----------------------------------------------------------------------------------

QString formatDate(double day, const QString& model, const NlsSettings&) {
    Civil c = civil(day);
    QDate date(c.year, c.month, c.day);
    QString out;
    bool fill = false;
    for (const ModelPart& p : parseDateModel(model)) {
        // FM is a switch, not a prefix for the whole model: 5 March under FMDD/FMMM prints "5/03".
        if (p.element == DateElement::FillMode)
            fill = !fill;
        else
            out += printElement(p, c, date, fill);
    }
    return out;
}

double parseDate(const QString& text, const QString& model, const NlsSettings&, double today,
                 bool trailingTime) {
    QString trimmed = text.trimmed();
    DateReader reader(trimmed, today);
    reader.read(parseDateModel(model));
    if (!reader.atEnd()) {
        QString rest = reader.rest();
        // The leftover must begin with a blank to count as a time: "15.03.2024 14:30" under
        // DD.MM.YYYY leaves " 14:30".
        if (!trailingTime || !rest.at(0).isSpace())
            oraFail("ORA-01830: date format picture ends before converting entire input string");
        DateReader time(rest.trimmed(), today);
        // The second reader would otherwise start from its own defaults, and the date just read
        // would be replaced by the first of the current month.
        time.value() = reader.value();
        time.read(parseDateModel(QStringLiteral("HH24:MI:SS")));
        if (!time.atEnd())
            oraFail("ORA-01830: date format picture ends before converting entire input string");
        reader.value() = time.value();
    }
    Civil c = reader.value();
    // Checked only now because a day can be judged only with its month and year, which may follow
    // it in the model.
    validate(c, reader.meridian, reader.pm);
    return dayNumber(c);
}

double truncDate(double day, const QString& unit) {
    Civil c = civil(day);
    const QString u = unit.toUpper();
    auto is = [&](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (u == QLatin1String(n))
                return true;
        return false;
    };
    if (is({"DD", "DDD", "J"})) {
        c.hour = c.minute = c.second = 0;
    } else if (is({"MM", "MON", "MONTH", "RM"})) {
        c.day = 1;
        c.hour = c.minute = c.second = 0;
    } else if (is({"YYYY", "YYY", "YY", "Y", "YEAR", "SYYYY", "RR", "RRRR"})) {
        c.month = c.day = 1;
        c.hour = c.minute = c.second = 0;
    } else if (is({"Q"})) {
        // August gives (8 - 1) / 3 * 3 + 1 = 7, the first month of its quarter.
        c.month = (c.month - 1) / 3 * 3 + 1;
        c.day = 1;
        c.hour = c.minute = c.second = 0;
    } else if (is({"HH", "HH12", "HH24"})) {
        c.minute = c.second = 0;
    } else if (is({"MI"})) {
        c.second = 0;
    } else if (is({"D", "DY", "DAY"})) {
        // Goes back to Sunday: a Wednesday is day 3 and loses 3, a Sunday is 7 % 7 = 0 and stays.
        double start = std::trunc(day) - QDate(c.year, c.month, c.day).dayOfWeek() % 7;
        return start;
    } else if (is({"IW"})) {
        return std::trunc(day) - (QDate(c.year, c.month, c.day).dayOfWeek() - 1); // Monday
    } else {
        oraFail("ORA-01821: date format not recognized");
    }
    return dayNumber(c);
}

// ROUND(date, unit): the start of the unit the date is in, or of the next one from its middle on
// (noon, the 16th, 1 July, the 16th of a quarter's second month, half past, 30 seconds,
// Thursday noon of an ISO week).
double roundDate(double day, const QString& unit) {
    const QString u = unit.toUpper();
    // Also refuses unknown units, which is why the last return can take what remains as a day
    // unit.
    const double start = truncDate(day, u);
    Civil c = civil(day);
    if (u == QLatin1String("MM") || u == QLatin1String("MON") || u == QLatin1String("MONTH") ||
        u == QLatin1String("RM"))
        return c.day >= 16 ? addMonths(start, 1) : start;
    if (u == QLatin1String("Q")) {
        const Civil q = civil(start);
        // A quarter starts in month 1, 4, 7 or 10, so the month after it stays within the year. 16
        // August rounds to 1 October, 15 August at any hour to 1 July.
        const double middle = dayNumber(Civil{q.year, q.month + 1, 16});
        return std::trunc(day) >= middle ? addMonths(start, 3) : start;
    }
    if (u == QLatin1String("YYYY") || u == QLatin1String("YYY") || u == QLatin1String("YY") ||
        u == QLatin1String("Y") || u == QLatin1String("YEAR") || u == QLatin1String("SYYYY") ||
        u == QLatin1String("RR") || u == QLatin1String("RRRR"))
        return c.month >= 7 ? addMonths(start, 12) : start;
    if (u == QLatin1String("HH") || u == QLatin1String("HH12") || u == QLatin1String("HH24"))
        return c.minute >= 30 ? start + 1.0 / 24 : start;
    if (u == QLatin1String("MI"))
        return c.second >= 30 ? start + 1.0 / 1440 : start;
    if (u == QLatin1String("IW"))
        return day - start >= 3.5 ? start + 7 : start;
    if (u == QLatin1String("D") || u == QLatin1String("DY") || u == QLatin1String("DAY"))
        return day - start >= 3.5 ? start + 7 : start;
    return day - start >= 0.5 ? start + 1 : start; // DD, DDD, J
}

double addMonths(double day, int months) {
    Civil c = civil(day);
    QDate d(c.year, c.month, c.day);
    // The last day of a month stays the last day: 29 February 2024 plus 1 is 31 March. Other days
    // are only cut to fit: 30 January 2024 plus 1 is 29 February. The time of day is kept.
    bool lastOfMonth = c.day == d.daysInMonth();
    // Shifted from the first, a day that every month has, so the day can be settled separately
    // below.
    QDate shifted = QDate(c.year, c.month, 1).addMonths(months);
    c.year = shifted.year();
    c.month = shifted.month();
    c.day = lastOfMonth ? shifted.daysInMonth() : std::min(c.day, shifted.daysInMonth());
    return dayNumber(c);
}

double lastDay(double day) {
    Civil c = civil(day);
    // Only the day changes; the time of day carries over.
    c.day = QDate(c.year, c.month, 1).daysInMonth();
    return dayNumber(c);
}

double monthsBetween(double a, double b) {
    Civil x = civil(a), y = civil(b);
    int months = (x.year - y.year) * 12 + (x.month - y.month);
    bool bothLast = x.day == QDate(x.year, x.month, 1).daysInMonth() &&
                    y.day == QDate(y.year, y.month, 1).daysInMonth();
    // Whole months ignore the time of day. 31 March against 29 February 2024 is exactly 1, both
    // being last days.
    if (x.day == y.day || bothLast)
        return months;
    double secondsA = x.day * 86400.0 + x.hour * 3600 + x.minute * 60 + x.second;
    double secondsB = y.day * 86400.0 + y.hour * 3600 + y.minute * 60 + y.second;
    // The rest counts in months of 31 days whatever the real length: 15 March against 1 January at
    // midnight is 2 + 14/31, about 2.45. With the arguments swapped the result is the same with a
    // minus.
    return months + (secondsA - secondsB) / (31 * 86400.0);
}

} // namespace qelta::plantdb::sql
