// The ORA$ functions the emitted SQL calls, installed on a SQLite connection. They give SQLite the
// parts of Oracle's semantics it lacks: implicit conversions that follow the session's NLS
// settings and fail like Oracle (ORA-01722), NULL for empty texts, division that fails on zero,
// format models, character functions that know accented letters. Everything else in a statement
// is SQLite's own evaluation, so these are registered as deterministic: SQLite then computes a
// call on bind values once per statement instead of once per row.

#include "OracleFormat.h"
#include "OracleSql.h"

#include "core/DateTime.h"

#include <sqlite3.h>

#include <charconv>
#include <cmath>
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
    case SQLITE_FLOAT:
        return sqlite3_value_double(v);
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

void resultNumber(sqlite3_context* ctx, std::optional<double> d) {
    if (!d)
        sqlite3_result_null(ctx);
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
    try {
        body(ctx, argc, argv);
    } catch (const OraError& e) {
        QByteArray utf8 = e.message.toUtf8();
        sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
    }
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
    const double seconds = std::floor((sqlite3_value_double(a[0]) - JulianDayOfDay0) * 86400.0 + 1e-6);
    sqlite3_result_double(c, seconds / 86400.0);
}

// Raised where a scalar subquery found a second row. Registered as not deterministic, so that
// SQLite does not evaluate it once up front.
void tooManyRows(sqlite3_context* c, int, Args) {
    sqlite3_result_error(c, "ORA-01427: single-row subquery returns more than one row", -1);
}

// ---- numbers and dates -----------------------------------------------------------------------

double scaled(double v, double digits, double (*op)(double)) {
    double f = std::pow(10.0, digits);
    return op(v * f) / f;
}

void truncNum(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    double digits = argc > 1 ? std::trunc(*numberArg(c, a[1])) : 0;
    resultNumber(c, scaled(*numberArg(c, a[0]), digits, std::trunc));
}

void roundNum(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    double digits = argc > 1 ? std::trunc(*numberArg(c, a[1])) : 0;
    resultNumber(c, scaled(*numberArg(c, a[0]), digits, std::round));
}

void truncDate(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    resultDate(c, sql::truncDate(*dateArg(c, a[0]), *textArg(c, a[1])));
}

void mod(sqlite3_context* c, int argc, Args a) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    double x = *numberArg(c, a[0]), y = *numberArg(c, a[1]);
    resultNumber(c, y == 0 ? x : x - y * std::trunc(x / y));
}

void sign(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(*x > 0 ? 1 : *x < 0 ? -1 : 0) : std::nullopt);
}

void floorFn(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(std::floor(*x)) : std::nullopt);
}

void ceilFn(sqlite3_context* c, int, Args a) {
    std::optional<double> x = numberArg(c, a[0]);
    resultNumber(c, x ? std::optional<double>(std::ceil(*x)) : std::nullopt);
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

void pad(sqlite3_context* c, int argc, Args a, bool left) {
    if (anyNull(argc, a))
        return sqlite3_result_null(c);
    QString s = *textArg(c, a[0]);
    qint64 n = qint64(std::trunc(*numberArg(c, a[1])));
    QString fill = optionalText(c, argc, a, 2).value_or(QStringLiteral(" "));
    if (n < 1)
        return sqlite3_result_null(c);
    if (s.size() >= n)
        return resultText(c, s.left(n));
    QString padding;
    while (padding.size() < n - s.size())
        padding += fill;
    padding.truncate(n - s.size());
    resultText(c, left ? padding + s : s + padding);
}

void lpad(sqlite3_context* c, int argc, Args a) {
    pad(c, argc, a, true);
}
void rpad(sqlite3_context* c, int argc, Args a) {
    pad(c, argc, a, false);
}

void replace(sqlite3_context* c, int argc, Args a) {
    std::optional<QString> s = textArg(c, a[0]);
    std::optional<QString> from = textArg(c, a[1]);
    if (!s || !from)
        return resultText(c, s);
    resultText(c, QString(*s).replace(*from, optionalText(c, argc, a, 2).value_or(QString())));
}

void chr(sqlite3_context* c, int, Args a) {
    std::optional<double> n = numberArg(c, a[0]);
    resultText(c, n ? std::optional<QString>(QString(QChar(char16_t(*n)))) : std::nullopt);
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
    sqlite3_create_function_v2(db, "ORA$TOO_MANY_ROWS", 0, SQLITE_UTF8, nls, tooManyRows, nullptr,
                               nullptr, nullptr);
    // Oracle's LIKE tells upper from lower case.
    sqlite3_exec(db, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
}

} // namespace qelta::plantdb
