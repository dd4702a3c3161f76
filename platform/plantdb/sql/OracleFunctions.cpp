// The ORA$ functions the emitted SQL calls, installed on a SQLite connection. They give SQLite the
// parts of Oracle's semantics it lacks: implicit conversions that follow the session's NLS
// settings and fail like Oracle (ORA-01722), NULL for empty texts, division that fails on zero,
// format models, character functions that know accented letters. Everything else in a statement
// is SQLite's own evaluation, so these are registered as deterministic: SQLite then computes a
// call on bind values once per statement instead of once per row.

#include "FunctionGuard.h"
#include "HashGroups.h"
#include "OracleFormat.h"
#include "OracleNumber.h"
#include "OracleSql.h"

#include "core/DateTime.h"

#include <QDate>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

namespace qelta::plantdb {

using sql::OraError;

namespace {

const NlsSettings& nlsOf(sqlite3_context* ctx) {
    return *static_cast<const NlsSettings*>(sqlite3_user_data(ctx));
}

double sysdate(const NlsSettings& nls) {
    return nls.fixedSysdate != 0 ? nls.fixedSysdate : qelta::now();
}

// Reads argument `i` as Oracle would read it in a text context.
std::optional<QString> textArg(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return sql::numberToText(sqlite3_value_double(v), nlsOf(ctx));
    case SQLITE_BLOB:
        throw OraError{QStringLiteral("ORA-00932: inconsistent datatypes: expected CHAR got BLOB")};
    default: {
        QString s = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                      sqlite3_value_bytes(v));
        return s.isEmpty() ? std::nullopt : std::optional<QString>(s);
    }
    }
}

// A text value as a number with the session's decimal separator; NULL for an empty text. The
// plain ASCII case is read from SQLite's bytes without building a QString: it runs per row.
std::optional<double> textToNumber(sqlite3_context* ctx, sqlite3_value* v) {
    const char* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
    const int size = sqlite3_value_bytes(v);
    if (size == 0)
        return std::nullopt;
    const NlsSettings& nls = nlsOf(ctx);
    std::optional<double> n;
    bool complete = false;
    if (nls.decimalSeparator.unicode() < 0x80)
        n = sql::parsePlainNumber(bytes, size, char(nls.decimalSeparator.unicode()), complete);
    if (!complete)
        n = sql::parseNumber(QString::fromUtf8(bytes, size), QString(), nls);
    if (!n)
        throw OraError{QStringLiteral("ORA-01722: invalid number")};
    return n;
}

// Reads argument `i` as a number: numbers as they are, texts converted with the NLS settings.
std::optional<double> numberArg(sqlite3_context* ctx, sqlite3_value* v) {
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
        return std::nullopt;
    case SQLITE_INTEGER:
        return double(sqlite3_value_int64(v));
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(v);
        if (!std::isfinite(d) || std::fabs(d) >= sql::NumberOverflow)
            throw OraError{QStringLiteral("ORA-01426: numeric overflow")};
        return d;
    }
    case SQLITE_BLOB:
        throw OraError{
            QStringLiteral("ORA-00932: inconsistent datatypes: expected NUMBER got BLOB")};
    default:
        return textToNumber(ctx, v);
    }
}

// A date argument: a day number, or a text in the session's date format.
std::optional<double> dateArg(sqlite3_context* ctx, sqlite3_value* v) {
    int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
        return sqlite3_value_double(v);
    std::optional<QString> s = textArg(ctx, v);
    if (!s)
        return std::nullopt;
    const NlsSettings& nls = nlsOf(ctx);
    return sql::parseDate(*s, nls.dateFormat, nls, sysdate(nls), true);
}

void resultText(sqlite3_context* ctx, const std::optional<QString>& s) {
    if (!s || s->isEmpty()) {
        sqlite3_result_null(ctx); // Oracle has no empty text
        return;
    }
    QByteArray utf8 = s->toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

// The longest text a SQL expression yields (VARCHAR2 in SQL, in bytes of the database's UTF-8).
constexpr int MaxTextBytes = 4000;

// `s` cut to at most MaxTextBytes of UTF-8, never inside a character.
QByteArray withinTextLimit(const QString& s) {
    QByteArray utf8 = s.toUtf8();
    if (utf8.size() <= MaxTextBytes)
        return utf8;
    int end = MaxTextBytes;
    while (end > 0 && (uchar(utf8[end]) & 0xC0) == 0x80)
        --end; // a continuation byte: the character started before the limit
    utf8.truncate(end);
    return utf8;
}

[[noreturn]] void textTooLong() {
    throw OraError{QStringLiteral("ORA-01489: result of string concatenation is too long")};
}

void resultNumber(sqlite3_context* ctx, std::optional<double> d) {
    if (!d)
        sqlite3_result_null(ctx);
    else if (!std::isfinite(*d) || std::fabs(*d) >= sql::NumberOverflow)
        throw OraError{QStringLiteral("ORA-01426: numeric overflow")};
    else if (*d == std::trunc(*d) && std::fabs(*d) < 9e15)
        sqlite3_result_int64(ctx, qint64(*d));
    else
        sqlite3_result_double(ctx, *d);
}

void resultDate(sqlite3_context* ctx, std::optional<double> d) {
    if (d)
        sqlite3_result_double(ctx, *d);
    else
        sqlite3_result_null(ctx);
}

using Args = sqlite3_value**;
using Body = void (*)(sqlite3_context*, int, Args);

template <Body body> void guarded(sqlite3_context* ctx, int argc, Args argv) {
    sql::callGuarded(ctx, [&] { body(ctx, argc, argv); });
}

std::optional<QString> optionalText(sqlite3_context* ctx, int argc, Args argv, int i) {
    return i < argc ? textArg(ctx, argv[i]) : std::nullopt;
}

bool anyNull(int argc, Args argv) {
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// ---- conversions -----------------------------------------------------------------------------

void num(sqlite3_context* c, int, Args a) {
    resultNumber(c, numberArg(c, a[0]));
}
void date(sqlite3_context* c, int, Args a) {
    resultDate(c, dateArg(c, a[0]));
}
void txt(sqlite3_context* c, int, Args a) {
    resultText(c, textArg(c, a[0]));
}

void dtxt(sqlite3_context* c, int, Args a) {
    std::optional<double> d = dateArg(c, a[0]);
    resultText(c, d ? std::optional<QString>(sql::formatDate(*d, nlsOf(c).dateFormat, nlsOf(c)))
                    : std::nullopt);
}

// || runs per row in reports, so it works on SQLite's UTF-8 bytes; only a REAL operand takes the
// way through QString (Oracle's number text with the NLS decimal separator).
void concat(sqlite3_context* c, int argc, Args a) {
    std::string out;
    for (int i = 0; i < argc; ++i) {
        switch (sqlite3_value_type(a[i])) {
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            char digits[24];
            auto [end, ec] =
                std::to_chars(digits, digits + sizeof digits, sqlite3_value_int64(a[i]));
            out.append(digits, end);
            break;
        }
        case SQLITE_TEXT:
            out.append(reinterpret_cast<const char*>(sqlite3_value_text(a[i])),
                       size_t(sqlite3_value_bytes(a[i])));
            break;
        default:
            out += textArg(c, a[i]).value_or(QString()).toStdString();
            break;
        }
    }
    if (out.empty())
        return sqlite3_result_null(c); // Oracle has no empty text
    if (out.size() > size_t(MaxTextBytes))
        textTooLong();
    sqlite3_result_text64(c, out.data(), sqlite3_uint64(out.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void divisor(sqlite3_context* c, int, Args a) {
    std::optional<double> d = numberArg(c, a[0]);
    if (d && *d == 0)
        throw OraError{QStringLiteral("ORA-01476: divisor is equal to zero")};
    resultDate(c, d); // always REAL, so that the division is not an integer division
}

void toNumber(sqlite3_context* c, int argc, Args a) {
    if (argc == 1 && sqlite3_value_type(a[0]) == SQLITE_TEXT)
        return resultNumber(c, textToNumber(c, a[0]));
    std::optional<QString> s = textArg(c, a[0]);
    if (!s)
        return sqlite3_result_null(c);
    std::optional<double> n =
        sql::parseNumber(*s, optionalText(c, argc, a, 1).value_or(QString()), nlsOf(c));
    if (!n)
        throw OraError{QStringLiteral("ORA-01722: invalid number")};
    resultNumber(c, n);
}

void toCharNum(sqlite3_context* c, int argc, Args a) {
    std::optional<double> n = numberArg(c, a[0]);
    if (!n)
        return sqlite3_result_null(c);
    std::optional<QString> model = optionalText(c, argc, a, 1);
    resultText(c,
               model ? sql::formatNumber(*n, *model, nlsOf(c)) : sql::numberToText(*n, nlsOf(c)));
}

void toCharDate(sqlite3_context* c, int argc, Args a) {
    std::optional<double> d = dateArg(c, a[0]);
    if (!d)
        return sqlite3_result_null(c);
    const NlsSettings& nls = nlsOf(c);
    resultText(c, sql::formatDate(*d, optionalText(c, argc, a, 1).value_or(nls.dateFormat), nls));
}

void toDate(sqlite3_context* c, int argc, Args a) {
    std::optional<QString> s = textArg(c, a[0]);
    if (!s)
        return sqlite3_result_null(c);
    const NlsSettings& nls = nlsOf(c);
    std::optional<QString> model = optionalText(c, argc, a, 1);
    resultDate(c, sql::parseDate(*s, model.value_or(nls.dateFormat), nls, sysdate(nls), !model));
}

// The argument is SQLite's Julian day of the local time; the result is whole seconds counted
// from 30 December 1899, as Oracle's DATE holds no fractions of a second.
void sysdateFn(sqlite3_context* c, int, Args a) {
    const NlsSettings& nls = nlsOf(c);
    if (nls.fixedSysdate != 0) {
        sqlite3_result_double(c, nls.fixedSysdate);
        return;
    }
    constexpr double JulianDayOfDay0 = 2415018.5;
    const double seconds =
        std::floor((sqlite3_value_double(a[0]) - JulianDayOfDay0) * 86400.0 + 1e-6);
    sqlite3_result_double(c, seconds / 86400.0);
}

// Raised where a scalar subquery found a second row. Registered as not deterministic, so that
// SQLite does not evaluate it once up front.
void tooManyRows(sqlite3_context* c, int, Args) {
    sqlite3_result_error(c, "ORA-01427: single-row subquery returns more than one row", -1);
}

// ---- numbers and dates -----------------------------------------------------------------------

// The digits argument of ROUND and TRUNC: an integer, as Oracle truncates it, kept within what a
// double can have (beyond, the result is the number itself or 0 either way).
int placesArg(sqlite3_context* c, int argc, Args a) {
    return argc > 1 ? int(std::clamp(std::trunc(*numberArg(c, a[1])), -400.0, 400.0)) : 0;
}

void truncNum(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultNumber(c, sql::truncNumber(*numberArg(c, a[0]), placesArg(c, argc, a)));
}

void roundNum(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultNumber(c, sql::roundNumber(*numberArg(c, a[0]), placesArg(c, argc, a)));
}

// A computed NUMBER where it is looked at: compared, returned, grouped (see OracleNumber.h).
void decimal(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(sql::decimalNumber(*x)) : std::nullopt);
}

void truncDate(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultDate(c, sql::truncDate(*dateArg(c, a[0]), *textArg(c, a[1])));
}

void roundDate(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultDate(
        c, sql::roundDate(*dateArg(c, a[0]), argc > 1 ? *textArg(c, a[1]) : QStringLiteral("DD")));
}

// EXTRACT(field FROM date): a DATE has no time zone and, to EXTRACT, no time of day either:
// Oracle takes HOUR, MINUTE and SECOND only from a TIMESTAMP.
void extract(sqlite3_context* c, int, Args a) {
    const QString field = *textArg(c, a[0]);
    std::optional<double> d = dateArg(c, a[1]);
    if (field != QLatin1String("YEAR") && field != QLatin1String("MONTH") &&
        field != QLatin1String("DAY"))
        throw OraError{QStringLiteral("ORA-30076: invalid extract field for extract source")};
    if (!d)
        return sqlite3_result_null(c);
    const QDate day = QDate::fromJulianDay(qint64(std::floor(*d)) + 2415019);
    resultNumber(c, field == QLatin1String("YEAR")    ? day.year()
                    : field == QLatin1String("MONTH") ? day.month()
                                                      : day.day());
}

[[noreturn]] void outOfRange(double argument) {
    throw OraError{QStringLiteral("ORA-01428: argument '%1' is out of range")
                       .arg(QString::number(argument, 'g', 15))};
}

// Applies `f` to the number arguments when none is NULL; `f` gets them as decimals.
template <typename F> void mapNumbers(sqlite3_context* c, int argc, Args a, F f) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    double x[2] = {0, 0};
    for (int i = 0; i < argc && i < 2; ++i)
        x[i] = sql::decimalNumber(*numberArg(c, a[i]));
    resultNumber(c, sql::decimalNumber(f(x[0], x[1])));
}

void power(sqlite3_context* c, int argc, Args a) {
    mapNumbers(c, argc, a, [](double x, double y) {
        if (x < 0 && y != std::trunc(y))
            outOfRange(x); // a root of a negative number
        return std::pow(x, y);
    });
}
void sqrtFn(sqlite3_context* c, int argc, Args a) {
    mapNumbers(c, argc, a, [](double x, double) {
        if (x < 0)
            outOfRange(x);
        return std::sqrt(x);
    });
}
void expFn(sqlite3_context* c, int argc, Args a) {
    mapNumbers(c, argc, a, [](double x, double) { return std::exp(x); });
}
void ln(sqlite3_context* c, int argc, Args a) {
    mapNumbers(c, argc, a, [](double x, double) {
        if (x <= 0)
            outOfRange(x);
        return std::log(x);
    });
}
// LOG(base, x)
void logFn(sqlite3_context* c, int argc, Args a) {
    mapNumbers(c, argc, a, [](double base, double x) {
        if (base <= 0 || base == 1)
            outOfRange(base);
        if (x <= 0)
            outOfRange(x);
        return std::log(x) / std::log(base);
    });
}
void bitand_(sqlite3_context* c, int argc, Args a) {
    mapNumbers(c, argc, a, [](double x, double y) {
        return double(qint64(std::trunc(x)) & qint64(std::trunc(y)));
    });
}

// CAST(x AS NUMBER(precision, scale)): rounded to the scale; more whole digits than the
// precision leaves fail.
void castNumber(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    if (!x)
        return sqlite3_result_null(c);
    const int precision = int(*numberArg(c, a[1]));
    const int scale = int(*numberArg(c, a[2]));
    const double v = sql::roundNumber(*x, scale);
    if (std::fabs(v) >= std::pow(10.0, precision - scale))
        throw OraError{
            QStringLiteral("ORA-01438: value larger than specified precision allowed for this "
                           "column")};
    resultNumber(c, v);
}

// CAST(x AS VARCHAR2(n)): a longer text does not fit.
void castText(sqlite3_context* c, int, Args a) {
    std::optional<QString> s = textArg(c, a[0]);
    if (s && s->toUtf8().size() > *numberArg(c, a[1]))
        throw OraError{QStringLiteral("ORA-25137: Data value out of range")};
    resultText(c, s);
}

void mod(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    const double x = sql::decimalNumber(*numberArg(c, a[0]));
    const double y = sql::decimalNumber(*numberArg(c, a[1]));
    if (y == 0)
        return resultNumber(c, x);
    // the remainder has no digits below the operands' last one (the 15th of the larger)
    const int lastPlace = 14 - int(std::floor(std::log10(std::max(std::fabs(x), std::fabs(y)))));
    resultNumber(c, sql::roundNumber(x - y * sql::truncNumber(x / y, 0), lastPlace));
}

void sign(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(*x > 0 ? 1 : *x < 0 ? -1 : 0) : std::nullopt);
}

void floorFn(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(std::floor(sql::decimalNumber(*x))) : std::nullopt);
}

void ceilFn(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(std::ceil(sql::decimalNumber(*x))) : std::nullopt);
}

void addMonths(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultDate(c, sql::addMonths(*dateArg(c, a[0]), int(std::trunc(*numberArg(c, a[1])))));
}

void lastDay(sqlite3_context* c, int, Args a) {
    std::optional<double> d = dateArg(c, a[0]);
    resultDate(c, d ? std::optional<double>(sql::lastDay(*d)) : std::nullopt);
}

void monthsBetween(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultNumber(c, sql::monthsBetween(*dateArg(c, a[0]), *dateArg(c, a[1])));
}

// ---- characters ------------------------------------------------------------------------------

// SUBSTR counts from 1; a start of 0 is 1, a negative start counts from the end.
void substr(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    QString s = *textArg(c, a[0]);
    qint64 start = qint64(std::trunc(*numberArg(c, a[1])));
    if (start < 0)
        start += s.size() + 1;
    else if (start == 0)
        start = 1;
    if (start < 1 || start > s.size())
        return sqlite3_result_null(c);
    qint64 length = argc > 2 ? qint64(std::trunc(*numberArg(c, a[2]))) : s.size();
    if (length < 1)
        return sqlite3_result_null(c);
    resultText(c, s.mid(start - 1, length));
}

void instr(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    QString s = *textArg(c, a[0]), sub = *textArg(c, a[1]);
    qint64 position = argc > 2 ? qint64(*numberArg(c, a[2])) : 1;
    qint64 occurrence = argc > 3 ? qint64(*numberArg(c, a[3])) : 1;
    if (position == 0 || occurrence < 1)
        return sqlite3_result_int64(c, 0);
    qint64 found = -1;
    if (position > 0) {
        qint64 from = position - 1;
        for (qint64 k = 0; k < occurrence && from <= s.size(); ++k) {
            found = s.indexOf(sub, from);
            if (found < 0)
                break;
            from = found + 1;
        }
    } else {
        qint64 from = s.size() + position;
        for (qint64 k = 0; k < occurrence && from >= 0; ++k) {
            found = s.lastIndexOf(sub, from);
            if (found < 0)
                break;
            from = found - 1;
        }
    }
    sqlite3_result_int64(c, found + 1);
}

void length(sqlite3_context* c, int, Args a) {
    std::optional<QString> s = textArg(c, a[0]);
    resultNumber(c, s ? std::optional<double>(s->size()) : std::nullopt);
}

// Applies `f` to a text argument; NULL stays NULL.
template <typename F> void mapText(sqlite3_context* c, sqlite3_value* v, F f) {
    std::optional<QString> s = textArg(c, v);
    resultText(c, s ? std::optional<QString>(f(*s)) : std::nullopt);
}

void upper(sqlite3_context* c, int, Args a) {
    mapText(c, a[0], [](const QString& s) { return s.toUpper(); });
}
void lower(sqlite3_context* c, int, Args a) {
    mapText(c, a[0], [](const QString& s) { return s.toLower(); });
}

void initcap(sqlite3_context* c, int, Args a) {
    std::optional<QString> s = textArg(c, a[0]);
    if (!s)
        return sqlite3_result_null(c);
    QString out = s->toLower();
    for (int i = 0; i < out.size(); ++i)
        if (out[i].isLetterOrNumber() && (i == 0 || !out[i - 1].isLetterOrNumber()))
            out[i] = out[i].toUpper();
    resultText(c, out);
}

QString trimmedSet(QString s, const QString& set, bool left, bool right) {
    while (left && !s.isEmpty() && set.contains(s.front()))
        s.remove(0, 1);
    while (right && !s.isEmpty() && set.contains(s.back()))
        s.chop(1);
    return s;
}

void trim(sqlite3_context* c, int, Args a) {
    mapText(c, a[0],
            [](const QString& s) { return trimmedSet(s, QStringLiteral(" "), true, true); });
}

void ltrim(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultText(c,
               trimmedSet(*textArg(c, a[0]),
                          optionalText(c, argc, a, 1).value_or(QStringLiteral(" ")), true, false));
}

void rtrim(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultText(c,
               trimmedSet(*textArg(c, a[0]),
                          optionalText(c, argc, a, 1).value_or(QStringLiteral(" ")), false, true));
}

// LPAD / RPAD. In SQL Oracle cuts the result at the longest VARCHAR2 instead of failing, so a
// length beyond it costs no more than the limit itself.
void pad(sqlite3_context* c, int argc, Args a, bool left) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    QString s = *textArg(c, a[0]);
    const double wanted = std::trunc(*numberArg(c, a[1]));
    QString fill = optionalText(c, argc, a, 2).value_or(QStringLiteral(" "));
    if (!(wanted >= 1))
        return sqlite3_result_null(c);
    const qint64 n = qint64(std::min(wanted, double(MaxTextBytes)));
    if (s.size() >= n)
        return resultText(c, s.left(n));
    QString padding;
    padding.reserve(n - s.size() + fill.size());
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(n - s.size());
    const QByteArray utf8 = withinTextLimit(left ? padding + s : s + padding);
    sqlite3_result_text(c, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

void lpad(sqlite3_context* c, int argc, Args a) {
    pad(c, argc, a, true);
}
void rpad(sqlite3_context* c, int argc, Args a) {
    pad(c, argc, a, false);
}

// TRIM([LEADING|TRAILING|BOTH] c FROM s): the mode is 'L', 'T' or 'B'; the set one character.
void trimSet(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    const QString set = *textArg(c, a[1]);
    if (set.size() != 1)
        throw OraError{QStringLiteral("ORA-30001: trim set should have only one character")};
    const QString mode = *textArg(c, a[2]);
    resultText(c, trimmedSet(*textArg(c, a[0]), set, mode != QLatin1String("T"),
                             mode != QLatin1String("L")));
}

// TRANSLATE(s, from, to): each character of `from` becomes the one at its place in `to`, or
// goes when `to` is shorter.
void translate(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    const QString s = *textArg(c, a[0]), from = *textArg(c, a[1]), to = *textArg(c, a[2]);
    QString out;
    out.reserve(s.size());
    for (QChar ch : s) {
        const qsizetype k = from.indexOf(ch);
        if (k < 0)
            out += ch;
        else if (k < to.size())
            out += to[k];
    }
    resultText(c, out);
}

void replace(sqlite3_context* c, int argc, Args a) {
    std::optional<QString> s = textArg(c, a[0]);
    std::optional<QString> from = textArg(c, a[1]);
    if (!s || !from)
        return resultText(c, s);
    const QString to = optionalText(c, argc, a, 2).value_or(QString());
    if (s->size() + s->count(*from) * (to.size() - from->size()) > MaxTextBytes)
        textTooLong(); // checked before the text is built: it could be the limit squared
    const QByteArray utf8 = QString(*s).replace(*from, to).toUtf8();
    if (utf8.size() > MaxTextBytes)
        textTooLong();
    resultText(c, QString::fromUtf8(utf8));
}

void chr(sqlite3_context* c, int, Args a) {
    std::optional<double> n = numberArg(c, a[0]);
    resultText(c, n ? std::optional<QString>(QString(QChar(char16_t(*n)))) : std::nullopt);
}

// ---- LISTAGG ---------------------------------------------------------------------------------

// LISTAGG(value, separator, key, 'AL', key, 'DF', ...): the group's values in the order of the
// keys (direction A or D, NULLs F first or L last), NULL values left out.
struct ListAgg {
    struct Key {
        bool null = true;
        bool number = false;
        double value = 0;
        QByteArray text;
    };
    struct Row {
        QByteArray value;
        std::vector<Key> keys;
    };
    std::vector<Row> rows;
    QByteArray separator;
    QByteArray directions; // two letters a key
    bool separatorSet = false;
};

ListAgg*& listAggOf(sqlite3_context* c) {
    return *static_cast<ListAgg**>(sqlite3_aggregate_context(c, sizeof(ListAgg*)));
}

// -1, 0 or 1 for `a` before, with or after `b` under `direction` ("AL", "DF", ...).
int compareKeys(const ListAgg::Key& a, const ListAgg::Key& b, const char* direction) {
    if (a.null || b.null) {
        if (a.null && b.null)
            return 0;
        const bool nullsFirst = direction[1] == 'F';
        return a.null == nullsFirst ? -1 : 1;
    }
    int order = 0;
    if (a.number != b.number)
        order = a.number ? -1 : 1;
    else if (a.number)
        order = a.value < b.value ? -1 : a.value > b.value ? 1 : 0;
    else
        order = a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
    return direction[0] == 'D' ? -order : order;
}

void listAggStep(sqlite3_context* c, int argc, Args a) {
    ListAgg*& state = listAggOf(c);
    if (!state)
        state = new ListAgg;
    if (!state->separatorSet) {
        state->separatorSet = true;
        if (sqlite3_value_type(a[1]) != SQLITE_NULL)
            state->separator = textArg(c, a[1]).value_or(QString()).toUtf8();
        for (int i = 3; i < argc; i += 2)
            state->directions +=
                QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(a[i])), 2);
    }
    if (sqlite3_value_type(a[0]) == SQLITE_NULL)
        return;
    ListAgg::Row row;
    row.value = textArg(c, a[0]).value_or(QString()).toUtf8();
    for (int i = 2; i < argc; i += 2) {
        ListAgg::Key k;
        const int type = sqlite3_value_type(a[i]);
        k.null = type == SQLITE_NULL;
        k.number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
        if (k.number)
            k.value = sqlite3_value_double(a[i]);
        else if (!k.null)
            k.text = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(a[i])),
                                sqlite3_value_bytes(a[i]));
        row.keys.push_back(std::move(k));
    }
    state->rows.push_back(std::move(row));
}

void listAggFinal(sqlite3_context* c) {
    ListAgg** slot = static_cast<ListAgg**>(sqlite3_aggregate_context(c, 0));
    std::unique_ptr<ListAgg> state(slot ? *slot : nullptr);
    if (slot)
        *slot = nullptr;
    sql::callGuarded(c, [&] {
        if (!state || state->rows.empty())
            return sqlite3_result_null(c);
        std::stable_sort(state->rows.begin(), state->rows.end(),
                         [&](const ListAgg::Row& x, const ListAgg::Row& y) {
                             for (size_t k = 0; k < x.keys.size(); ++k)
                                 if (int o = compareKeys(x.keys[k], y.keys[k],
                                                         state->directions.constData() + 2 * k))
                                     return o < 0;
                             return false;
                         });
        QByteArray out;
        for (const ListAgg::Row& row : state->rows) {
            if (!out.isEmpty())
                out += state->separator;
            out += row.value;
            if (out.size() > MaxTextBytes)
                textTooLong();
        }
        sqlite3_result_text(c, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    });
}

void listAggStepGuarded(sqlite3_context* c, int argc, Args a) {
    sql::callGuarded(c, [&] { listAggStep(c, argc, a); });
}

struct Function {
    const char* name;
    int minArgs;
    int maxArgs; // -1: any number
    void (*call)(sqlite3_context*, int, Args);
};

const Function functions[] = {
    {"ORA$NUM", 1, 1, guarded<num>},
    {"ORA$DATE", 1, 1, guarded<date>},
    {"ORA$TXT", 1, 1, guarded<txt>},
    {"ORA$DTXT", 1, 1, guarded<dtxt>},
    {"ORA$CONCAT", 1, -1, guarded<concat>},
    {"ORA$DIVISOR", 1, 1, guarded<divisor>},
    {"ORA$TO_NUMBER", 1, 2, guarded<toNumber>},
    {"ORA$TO_CHAR_NUM", 1, 2, guarded<toCharNum>},
    {"ORA$TO_CHAR_DATE", 1, 2, guarded<toCharDate>},
    {"ORA$TO_DATE", 1, 2, guarded<toDate>},
    {"ORA$SYSDATE", 1, 1, guarded<sysdateFn>},
    {"ORA$TRUNC_NUM", 1, 2, guarded<truncNum>},
    {"ORA$TRUNC_DATE", 2, 2, guarded<truncDate>},
    {"ORA$ROUND", 1, 2, guarded<roundNum>},
    {"ORA$DEC", 1, 1, guarded<decimal>},
    {"ORA$ROUND_DATE", 1, 2, guarded<roundDate>},
    {"ORA$EXTRACT", 2, 2, guarded<extract>},
    {"ORA$POWER", 2, 2, guarded<power>},
    {"ORA$SQRT", 1, 1, guarded<sqrtFn>},
    {"ORA$EXP", 1, 1, guarded<expFn>},
    {"ORA$LN", 1, 1, guarded<ln>},
    {"ORA$LOG", 2, 2, guarded<logFn>},
    {"ORA$BITAND", 2, 2, guarded<bitand_>},
    {"ORA$CAST_NUMBER", 3, 3, guarded<castNumber>},
    {"ORA$CAST_TEXT", 2, 2, guarded<castText>},
    {"ORA$TRIM_SET", 3, 3, guarded<trimSet>},
    {"ORA$TRANSLATE", 3, 3, guarded<translate>},
    {"ORA$MOD", 2, 2, guarded<mod>},
    {"ORA$SIGN", 1, 1, guarded<sign>},
    {"ORA$FLOOR", 1, 1, guarded<floorFn>},
    {"ORA$CEIL", 1, 1, guarded<ceilFn>},
    {"ORA$ADD_MONTHS", 2, 2, guarded<addMonths>},
    {"ORA$LAST_DAY", 1, 1, guarded<lastDay>},
    {"ORA$MONTHS_BETWEEN", 2, 2, guarded<monthsBetween>},
    {"ORA$SUBSTR", 2, 3, guarded<substr>},
    {"ORA$INSTR", 2, 4, guarded<instr>},
    {"ORA$LENGTH", 1, 1, guarded<length>},
    {"ORA$UPPER", 1, 1, guarded<upper>},
    {"ORA$LOWER", 1, 1, guarded<lower>},
    {"ORA$INITCAP", 1, 1, guarded<initcap>},
    {"ORA$TRIM", 1, 1, guarded<trim>},
    {"ORA$LTRIM", 1, 2, guarded<ltrim>},
    {"ORA$RTRIM", 1, 2, guarded<rtrim>},
    {"ORA$LPAD", 2, 3, guarded<lpad>},
    {"ORA$RPAD", 2, 3, guarded<rpad>},
    {"ORA$REPLACE", 2, 3, guarded<replace>},
    {"ORA$CHR", 1, 1, guarded<chr>},
};

} // namespace

void registerOracleFunctions(sqlite3* db, NlsSettings* nls) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    for (const Function& f : functions) {
        if (f.maxArgs < 0) {
            sqlite3_create_function_v2(db, f.name, -1, flags, nls, f.call, nullptr, nullptr,
                                       nullptr);
            continue;
        }
        for (int n = f.minArgs; n <= f.maxArgs; ++n)
            sqlite3_create_function_v2(db, f.name, n, flags, nls, f.call, nullptr, nullptr,
                                       nullptr);
    }
    sqlite3_create_function_v2(db, "ORA$LISTAGG", -1, SQLITE_UTF8, nls, nullptr, listAggStepGuarded,
                               listAggFinal, nullptr);
    sqlite3_create_function_v2(db, "ORA$TOO_MANY_ROWS", 0, SQLITE_UTF8, nls, tooManyRows, nullptr,
                               nullptr, nullptr);
    sql::registerHashGroups(db);
    // Oracle's LIKE tells upper from lower case.
    sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
}

} // namespace qelta::plantdb
