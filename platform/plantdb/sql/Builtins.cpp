// Oracle's built-in SQL functions. Most map to one ORA$ function (or a SQLite one with the same
// meaning) after their arguments are converted to the kinds the function takes; that case is a
// row of the table below. The functions whose meaning depends on the static type of an argument
// (TO_CHAR and TRUNC of a date or a number), that become plain SQLite SQL (DECODE, NVL) or that
// are aggregates have a handler of their own.

#include "Diagnostics.h"
#include "Emitter.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace qelta::plantdb::sql {

namespace {

using Handler = Typed (*)(Emitter&, const Expr&, std::vector<Typed>&);

// Analytic-only functions need OVER (...); ranking and offsets need an ordering inside it.
[[noreturn]] void missingOver(SourcePos pos) {
    fail(QStringLiteral("ORA-30484: missing OVER clause for this analytic function"), pos);
}
[[noreturn]] void missingOverOrderBy(SourcePos pos) {
    fail(QStringLiteral("ORA-30485: missing ORDER BY expression in the OVER clause"), pos);
}

struct Builtin {
    int minArgs;
    int maxArgs;
    Handler handler; // null: call `sqlite` with the arguments converted by `params`
    const char* sqlite = nullptr;
    const char* params = nullptr; // per argument: T text, N number, D date, A as it is
    OracleType returns = OracleType::Null;
};

Typed typed(QString sql, OracleType type) {
    Typed t;
    t.sql = std::move(sql);
    t.type = type;
    return t;
}

QString joined(const std::vector<Typed>& args, size_t from = 0) {
    QStringList parts;
    for (size_t i = from; i < args.size(); ++i)
        parts << args[i].sql;
    return parts.join(QStringLiteral(", "));
}

Typed callOf(const char* function, const std::vector<Typed>& args, OracleType type) {
    return typed(QString::fromLatin1(function) + u'(' + joined(args) + u')', type);
}

// The first argument's type, or the first typed one after it when it has none.
OracleType leadingType(const std::vector<Typed>& args) {
    for (const Typed& t : args)
        if (!t.untyped())
            return t.type;
    return OracleType::Null;
}

Typed nvl(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    OracleType type = leadingType(a);
    for (Typed& t : a)
        t = em.convertTo(t, type, e.pos);
    return typed(QStringLiteral("IFNULL(") + joined(a) + u')', type);
}

Typed nvl2(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    std::vector<Typed> results{a[1], a[2]};
    OracleType type = leadingType(results);
    Typed yes = em.convertTo(a[1], type, e.pos), no = em.convertTo(a[2], type, e.pos);
    return typed(QStringLiteral("CASE WHEN ") + a[0].sql + QStringLiteral(" IS NOT NULL THEN ") +
                     yes.sql + QStringLiteral(" ELSE ") + no.sql + QStringLiteral(" END"),
                 type);
}

// DECODE(expr, search, result, ..., default): the expression and the searches are converted to
// the type of the first search (as Oracle does; when that is a bind or NULL, to the type they
// share) and compared with NULL matching NULL (SQLite's IS); the results take the type of the
// first typed result.
Typed decode(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    std::vector<Typed*> compared{&a[0]};
    std::vector<Typed*> results;
    const bool hasDefault = (a.size() - 1) % 2 == 1;
    const size_t pairsEnd = a.size() - (hasDefault ? 1 : 0);
    for (size_t i = 1; i < pairsEnd; i += 2) {
        compared.push_back(&a[i]);
        results.push_back(&a[i + 1]);
    }
    if (hasDefault)
        results.push_back(&a.back());
    const OracleType searchType = a[1].untyped() ? OracleType::Null : a[1].type;
    if (searchType == OracleType::Null) {
        em.harmonize(compared, e.pos);
    } else {
        for (Typed* t : compared)
            if (t->type != searchType)
                *t = em.convertTo(*t, searchType, e.pos);
    }
    OracleType type = OracleType::Null;
    for (Typed* r : results)
        if (type == OracleType::Null && !r->untyped())
            type = r->type;
    for (Typed* r : results)
        *r = em.convertTo(*r, type, e.pos);
    QString sql = QStringLiteral("CASE");
    for (size_t i = 1; i < pairsEnd; i += 2)
        sql += QStringLiteral(" WHEN ") + a[0].sql + QStringLiteral(" IS ") + a[i].sql +
               QStringLiteral(" THEN ") + a[i + 1].sql;
    if (hasDefault)
        sql += QStringLiteral(" ELSE ") + a.back().sql;
    return typed(sql + QStringLiteral(" END"), type);
}

// Whether a literal format model is one of dates (for an argument whose type is not known).
bool dateModel(const Expr& e, size_t index) {
    if (e.args.size() <= index || e.args[index]->kind != ExprKind::String)
        return false;
    static const QRegularExpression dateElements(
        QStringLiteral("DD|MM|YY|RR|HH|MI|SS|MON|DAY|DY|J|Q|WW|IW|CC"),
        QRegularExpression::CaseInsensitiveOption);
    return dateElements.match(e.args[index]->text).hasMatch();
}

bool isDate(const Expr& e, const std::vector<Typed>& a, size_t formatIndex) {
    return a[0].type == OracleType::Date || (a[0].untyped() && dateModel(e, formatIndex));
}

Typed toChar(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (a[0].type == OracleType::Varchar2 && a.size() == 1)
        return a[0];
    if (a.size() > 1)
        a[1] = em.toText(a[1], e.pos);
    if (isDate(e, a, 1)) {
        a[0] = em.toDate(a[0], e.pos);
        return callOf("ORA$TO_CHAR_DATE", a, OracleType::Varchar2);
    }
    a[0] = em.toNumber(a[0], e.pos);
    return callOf("ORA$TO_CHAR_NUM", a, OracleType::Varchar2);
}

Typed toNumberFn(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (a.size() == 1 && a[0].type == OracleType::Number)
        return a[0];
    for (Typed& t : a)
        t = em.toText(t, e.pos);
    return callOf("ORA$TO_NUMBER", a, OracleType::Number);
}

Typed toDateFn(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (a[0].type == OracleType::Date && a.size() == 1)
        return a[0];
    for (Typed& t : a)
        t = em.toText(t, e.pos);
    return callOf("ORA$TO_DATE", a, OracleType::Date);
}

// TRUNC of a date to the day is the integer part of its day number (a cast, so that a large scan
// pays no function call); other date units and numbers go through functions.
Typed trunc(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (isDate(e, a, 1)) {
        a[0] = em.toDate(a[0], e.pos);
        bool toDay =
            a.size() == 1 || (e.args[1]->kind == ExprKind::String &&
                              QStringList{"DD", "DDD", "J"}.contains(e.args[1]->text.toUpper()));
        if (toDay) {
            Typed day = typed(QStringLiteral("CAST(") + a[0].sql + QStringLiteral(" AS INTEGER)"),
                              OracleType::Date);
            day.integral = true;
            return day;
        }
        a[1] = em.toText(a[1], e.pos);
        return callOf("ORA$TRUNC_DATE", a, OracleType::Date);
    }
    for (Typed& t : a)
        t = em.toNumber(t, e.pos);
    return callOf("ORA$TRUNC_NUM", a, OracleType::Number);
}

Typed round(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (isDate(e, a, 1)) {
        a[0] = em.toDate(a[0], e.pos);
        if (a.size() > 1)
            a[1] = em.toText(a[1], e.pos);
        return callOf("ORA$ROUND_DATE", a, OracleType::Date);
    }
    for (Typed& t : a)
        t = em.toNumber(t, e.pos);
    return callOf("ORA$ROUND", a, OracleType::Number);
}

// NULLIF(a, b): NULL when they are equal, else a; a NULL literal first is refused, as in Oracle.
Typed nullif(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (a[0].null)
        fail(QStringLiteral("ORA-00932: inconsistent datatypes: expected - got CHAR"), e.pos);
    em.harmonize({&a[0], &a[1]}, e.pos);
    return callOf("nullif", a, a[0].type);
}

// CONCAT(a, b) is a || b.
Typed concatFn(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    for (Typed& t : a)
        if (t.type == OracleType::Date || t.type == OracleType::Blob)
            t = em.toText(t, e.pos);
    return callOf("ORA$CONCAT", a, OracleType::Varchar2);
}

// TRIM(s), or TRIM(LEADING|TRAILING|BOTH [c] FROM s) with the mode in the call's text.
Typed trimFn(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    for (Typed& t : a)
        t = em.toText(t, e.pos);
    if (e.text.isEmpty())
        return callOf("ORA$TRIM", a, OracleType::Varchar2);
    if (a.size() == 1) {
        Typed blank;
        blank.sql = QStringLiteral("' '");
        a.push_back(blank);
    }
    Typed mode;
    mode.sql = quoteString(e.text);
    a.push_back(mode);
    return callOf("ORA$TRIM_SET", a, OracleType::Varchar2);
}

Typed extract(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    static const QStringList fields{"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
    if (!fields.contains(e.text))
        fail(QStringLiteral("ORA-00907: missing right parenthesis"), e.pos);
    Typed field;
    field.sql = quoteString(e.text);
    std::vector<Typed> args{field, em.toDate(a[0], e.pos)};
    return callOf("ORA$EXTRACT", args, OracleType::Number);
}

// CAST(x AS NUMBER[(p[,s])] | VARCHAR2(n) | CHAR(n) | DATE)
Typed cast(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    const QStringList sizes = e.op.isEmpty() ? QStringList() : e.op.split(u',');
    Typed t = a[0];
    if (e.text == QLatin1String("NUMBER") || e.text == QLatin1String("INTEGER")) {
        t = em.toNumber(t, e.pos);
        if (e.text == QLatin1String("INTEGER") || !sizes.isEmpty()) {
            const QString precision =
                e.text == QLatin1String("INTEGER") ? QStringLiteral("38") : sizes[0];
            const QString scale = sizes.size() > 1 ? sizes[1] : QStringLiteral("0");
            if (precision.toInt() < 1 || precision.toInt() > 38)
                fail(QStringLiteral("ORA-01727: numeric precision specifier is out of range (1 "
                                    "to 38)"),
                     e.pos);
            t = typed(QStringLiteral("ORA$CAST_NUMBER(%1, %2, %3)").arg(t.sql, precision, scale),
                      OracleType::Number);
        }
        return t;
    }
    if (e.text == QLatin1String("VARCHAR2") || e.text == QLatin1String("VARCHAR") ||
        e.text == QLatin1String("CHAR")) {
        if (sizes.size() != 1 || sizes[0].toInt() < 1 || sizes[0].toInt() > 4000)
            fail(QStringLiteral("ORA-00906: missing left parenthesis"), e.pos);
        t = em.toText(t, e.pos);
        return typed(QStringLiteral("ORA$CAST_TEXT(%1, %2)").arg(t.sql, sizes[0]),
                     OracleType::Varchar2);
    }
    if (e.text == QLatin1String("DATE") && sizes.isEmpty())
        return em.toDate(t, e.pos);
    unsupported(QStringLiteral("CAST to ") + e.text, e.pos);
}

// LISTAGG(x[, separator]) WITHIN GROUP (ORDER BY ...): the ordering keys go to the aggregate
// after the value and the separator, each with its direction and NULL placement in a word.
Typed listagg(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (!e.withinGroup)
        fail(QStringLiteral("ORA-02000: missing WITHIN keyword"), e.pos);
    a[0] = em.toText(a[0], e.pos);
    if (a.size() == 1) {
        Typed none;
        none.sql = QStringLiteral("NULL");
        a.push_back(none);
    }
    a[1] = em.toText(a[1], e.pos);
    return callOf("ORA$LISTAGG", a, OracleType::Varchar2);
}

// The ranking and offset functions exist only as analytic functions.
Typed rankFn(const char* function, const Expr& e) {
    if (!e.over)
        missingOver(e.pos);
    if (e.over->orderBy.empty() && qstrcmp(function, "row_number") != 0)
        missingOverOrderBy(e.pos);
    Typed t = typed(QString::fromLatin1(function) + QStringLiteral("()"), OracleType::Number);
    t.integral = true;
    return t;
}
Typed rowNumber(Emitter&, const Expr& e, std::vector<Typed>&) {
    return rankFn("row_number", e);
}
Typed rank(Emitter&, const Expr& e, std::vector<Typed>&) {
    return rankFn("rank", e);
}
Typed denseRank(Emitter&, const Expr& e, std::vector<Typed>&) {
    return rankFn("dense_rank", e);
}

// LAG / LEAD(x[, offset[, default]]): the default takes the value's type.
Typed offsetFn(Emitter& em, const Expr& e, std::vector<Typed>& a, const char* function) {
    if (!e.over || e.over->orderBy.empty())
        missingOverOrderBy(e.pos);
    if (a.size() > 1)
        a[1] = em.toNumber(a[1], e.pos);
    if (a.size() > 2)
        a[2] = em.convertTo(a[2], a[0].type, e.pos);
    Typed t = callOf(function, a, a[0].type);
    t.inexact = a[0].inexact;
    return t;
}
Typed lag(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    return offsetFn(em, e, a, "lag");
}
Typed lead(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    return offsetFn(em, e, a, "lead");
}

Typed aggregate(const Expr& e, std::vector<Typed>& a, const char* function, OracleType type) {
    QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
    return typed(QString::fromLatin1(function) + u'(' + distinct + joined(a) + u')', type);
}

Typed count(Emitter&, const Expr& e, std::vector<Typed>& a) {
    if (!e.star && a.size() != 1)
        fail(QStringLiteral("ORA-00909: invalid number of arguments"), e.pos);
    Typed out = e.star ? typed(QStringLiteral("count(*)"), OracleType::Number)
                       : aggregate(e, a, "count", OracleType::Number);
    out.integral = true;
    return out;
}

Typed sum(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    a[0] = em.toNumber(a[0], e.pos);
    Typed out = aggregate(e, a, "sum", OracleType::Number);
    out.integral = a[0].integral;
    out.inexact = !out.integral;
    return out;
}

Typed avg(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    a[0] = em.toNumber(a[0], e.pos);
    Typed out = aggregate(e, a, "avg", OracleType::Number);
    out.inexact = true;
    return out;
}

Typed minimum(Emitter&, const Expr& e, std::vector<Typed>& a) {
    return aggregate(e, a, "min", a[0].type);
}

Typed maximum(Emitter&, const Expr& e, std::vector<Typed>& a) {
    return aggregate(e, a, "max", a[0].type);
}

// GREATEST, LEAST and COALESCE convert their arguments to the type of the first one (the type
// they share when the first is a bind or NULL); SQLite's multi-argument max(), min() and
// coalesce() then do the rest (NULL in, NULL out, as in Oracle).
Typed sameType(Emitter& em, const Expr& e, std::vector<Typed>& a, const char* function) {
    if (a.size() == 1)
        return a[0];
    if (a[0].untyped()) {
        std::vector<Typed*> all;
        for (Typed& t : a)
            all.push_back(&t);
        em.harmonize(all, e.pos);
    } else {
        for (Typed& t : a)
            t = em.convertTo(t, a[0].type, e.pos);
    }
    return callOf(function, a, leadingType(a));
}

Typed greatest(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    return sameType(em, e, a, "max");
}
Typed least(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    return sameType(em, e, a, "min");
}
Typed coalesce(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    return sameType(em, e, a, "coalesce");
}

const QHash<QString, Builtin>& builtins() {
    constexpr int many = 255;
    static const QHash<QString, Builtin> table{
        {"NVL", {2, 2, nvl}},
        {"NVL2", {3, 3, nvl2}},
        {"DECODE", {3, many, decode}},
        {"COALESCE", {1, many, coalesce}},
        {"GREATEST", {1, many, greatest}},
        {"LEAST", {1, many, least}},
        {"TO_CHAR", {1, 2, toChar}},
        {"TO_NUMBER", {1, 2, toNumberFn}},
        {"TO_DATE", {1, 2, toDateFn}},
        {"TRUNC", {1, 2, trunc}},
        {"ROUND", {1, 2, round}},
        {"COUNT", {0, 1, count}},
        {"SUM", {1, 1, sum}},
        {"AVG", {1, 1, avg}},
        {"MIN", {1, 1, minimum}},
        {"MAX", {1, 1, maximum}},
        {"SUBSTR", {2, 3, nullptr, "ORA$SUBSTR", "TNN", OracleType::Varchar2}},
        {"INSTR", {2, 4, nullptr, "ORA$INSTR", "TTNN", OracleType::Number}},
        {"LENGTH", {1, 1, nullptr, "ORA$LENGTH", "T", OracleType::Number}},
        {"UPPER", {1, 1, nullptr, "ORA$UPPER", "T", OracleType::Varchar2}},
        {"LOWER", {1, 1, nullptr, "ORA$LOWER", "T", OracleType::Varchar2}},
        {"INITCAP", {1, 1, nullptr, "ORA$INITCAP", "T", OracleType::Varchar2}},
        {"LTRIM", {1, 2, nullptr, "ORA$LTRIM", "TT", OracleType::Varchar2}},
        {"RTRIM", {1, 2, nullptr, "ORA$RTRIM", "TT", OracleType::Varchar2}},
        {"LPAD", {2, 3, nullptr, "ORA$LPAD", "TNT", OracleType::Varchar2}},
        {"RPAD", {2, 3, nullptr, "ORA$RPAD", "TNT", OracleType::Varchar2}},
        {"REPLACE", {2, 3, nullptr, "ORA$REPLACE", "TTT", OracleType::Varchar2}},
        {"CHR", {1, 1, nullptr, "ORA$CHR", "N", OracleType::Varchar2}},
        {"ABS", {1, 1, nullptr, "abs", "N", OracleType::Number}},
        {"MOD", {2, 2, nullptr, "ORA$MOD", "NN", OracleType::Number}},
        {"SIGN", {1, 1, nullptr, "ORA$SIGN", "N", OracleType::Number}},
        {"FLOOR", {1, 1, nullptr, "ORA$FLOOR", "N", OracleType::Number}},
        {"CEIL", {1, 1, nullptr, "ORA$CEIL", "N", OracleType::Number}},
        {"ADD_MONTHS", {2, 2, nullptr, "ORA$ADD_MONTHS", "DN", OracleType::Date}},
        {"LAST_DAY", {1, 1, nullptr, "ORA$LAST_DAY", "D", OracleType::Date}},
        {"MONTHS_BETWEEN", {2, 2, nullptr, "ORA$MONTHS_BETWEEN", "DD", OracleType::Number}},
        {"NULLIF", {2, 2, nullif}},
        {"CONCAT", {2, 2, concatFn}},
        {"TRIM", {1, 2, trimFn}},
        {"EXTRACT", {1, 1, extract}},
        {"CAST", {1, 1, cast}},
        {"LISTAGG", {1, 2, listagg}},
        {"ROW_NUMBER", {0, 0, rowNumber}},
        {"RANK", {0, 0, rank}},
        {"DENSE_RANK", {0, 0, denseRank}},
        {"LAG", {1, 3, lag}},
        {"LEAD", {1, 3, lead}},
        {"TRANSLATE", {3, 3, nullptr, "ORA$TRANSLATE", "TTT", OracleType::Varchar2}},
        {"POWER", {2, 2, nullptr, "ORA$POWER", "NN", OracleType::Number}},
        {"SQRT", {1, 1, nullptr, "ORA$SQRT", "N", OracleType::Number}},
        {"EXP", {1, 1, nullptr, "ORA$EXP", "N", OracleType::Number}},
        {"LN", {1, 1, nullptr, "ORA$LN", "N", OracleType::Number}},
        {"LOG", {2, 2, nullptr, "ORA$LOG", "NN", OracleType::Number}},
        {"BITAND", {2, 2, nullptr, "ORA$BITAND", "NN", OracleType::Number}},
    };
    return table;
}

// Functions that take OVER (...): the aggregates and the ranking and offset functions.
bool analytic(const QString& name) {
    static const QStringList names{"COUNT", "SUM",        "AVG", "MIN",  "MAX",
                                   "RANK",  "DENSE_RANK", "LAG", "LEAD", "ROW_NUMBER"};
    return names.contains(name);
}

Typed convertArgument(Emitter& em, Typed t, char kind, SourcePos pos) {
    switch (kind) {
    case 'T':
        return em.toText(std::move(t), pos);
    case 'N':
        return em.toNumber(std::move(t), pos);
    case 'D':
        return em.toDate(std::move(t), pos);
    default:
        return t;
    }
}

} // namespace

// PARTITION BY ... ORDER BY ... [frame] of OVER (...), NULLs placed as Oracle places them.
QString Emitter::window(const Window& w, Scope& scope) {
    QStringList parts;
    if (!w.partitionBy.empty()) {
        QStringList keys;
        for (const ExprPtr& k : w.partitionBy)
            keys << decimal(expr(*k, scope)).sql;
        parts << QStringLiteral("PARTITION BY ") + keys.join(QStringLiteral(", "));
    }
    if (!w.orderBy.empty()) {
        QStringList keys;
        for (const OrderItem& o : w.orderBy)
            keys << decimal(expr(*o.expr, scope)).sql +
                        (o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) +
                        (o.nullsFirst.value_or(o.descending) ? QStringLiteral(" NULLS FIRST")
                                                             : QStringLiteral(" NULLS LAST"));
        parts << QStringLiteral("ORDER BY ") + keys.join(QStringLiteral(", "));
    }
    if (!w.frame.isEmpty())
        parts << w.frame;
    return parts.join(u' ');
}

// The ordering of LISTAGG ... WITHIN GROUP as further arguments of ORA$LISTAGG: each key and a
// word for its direction and NULL placement ('AL' ascending, NULLs last; 'DF', ...).
QString Emitter::withinGroup(const std::vector<OrderItem>& order, Scope& scope) {
    QString out;
    for (const OrderItem& o : order) {
        const bool nullsFirst = o.nullsFirst.value_or(o.descending);
        out += QStringLiteral(", ") + decimal(expr(*o.expr, scope)).sql + QStringLiteral(", '") +
               (o.descending ? u'D' : u'A') + (nullsFirst ? u'F' : u'L') + u'\'';
    }
    return out;
}

bool Emitter::builtin(const QString& name, const Expr& call, Scope& scope, Typed& out) {
    auto it = builtins().constFind(name);
    if (it == builtins().constEnd())
        return false;
    const Builtin& b = *it;
    int n = int(call.args.size());
    bool aggregateStar = call.star && name == QLatin1String("COUNT");
    if ((call.star && !aggregateStar) || (!aggregateStar && (n < b.minArgs || n > b.maxArgs)))
        fail(QStringLiteral("ORA-00909: invalid number of arguments"), call.pos);
    if (call.over && !analytic(name))
        fail(QStringLiteral("ORA-30484: this function takes no OVER clause"), call.pos);
    if (call.withinGroup && name != QLatin1String("LISTAGG"))
        fail(QStringLiteral("ORA-30491: missing ORDER BY clause"), call.pos);
    if (call.distinct && !QStringList{"COUNT", "SUM", "AVG", "MIN", "MAX"}.contains(name))
        fail(QStringLiteral("ORA-30482: DISTINCT option not allowed for this function"), call.pos);
    std::vector<Typed> args;
    for (const auto& a : call.args)
        args.push_back(expr(*a, scope));
    if (b.handler) {
        // NVL, DECODE, GREATEST, MIN, ... pass an argument's value on, computed or not
        const bool inexact =
            std::any_of(args.begin(), args.end(), [](const Typed& t) { return t.inexact; });
        out = b.handler(*this, call, args);
        out.inexact =
            out.inexact || (inexact && out.type == OracleType::Number && b.handler != round &&
                            b.handler != trunc && b.handler != count && b.handler != cast);
        if (hashGrouping_ && &scope == hashGrouping_->scope && aggregateDepth_ == 1 &&
            isAggregate(call))
            out.sql = hashGrouping_->aggregateColumn(name, call.star,
                                                     args.empty() ? QString() : args[0].sql);
        if (call.withinGroup)
            out.sql.insert(out.sql.size() - 1, withinGroup(*call.withinGroup, scope));
        if (call.over)
            out.sql += QStringLiteral(" OVER (") + window(*call.over, scope) + u')';
        return true;
    }
    for (size_t i = 0; i < args.size(); ++i)
        args[i] = convertArgument(*this, args[i], b.params[i], call.args[i]->pos);
    out = callOf(b.sqlite, args, b.returns);
    return true;
}

} // namespace qelta::plantdb::sql
