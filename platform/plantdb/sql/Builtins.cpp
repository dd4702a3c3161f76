// Oracle's built-in SQL functions. Most map to one ORA$ function (or a SQLite one with the same
// meaning) after their arguments are converted to the kinds the function takes; that case is a
// row of the table below. The functions whose meaning depends on the static type of an argument
// (TO_CHAR and TRUNC of a date or a number), that become plain SQLite SQL (DECODE, NVL) or that
// are aggregates have a handler of their own.

#include "Diagnostics.h"
#include "Emitter.h"

#include <QHash>
#include <QRegularExpression>

namespace qelta::plantdb::sql {

namespace {

using Handler = Typed (*)(Emitter&, const Expr&, std::vector<Typed>&);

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
        if (toDay)
            return typed(QStringLiteral("CAST(") + a[0].sql + QStringLiteral(" AS INTEGER)"),
                         OracleType::Date);
        a[1] = em.toText(a[1], e.pos);
        return callOf("ORA$TRUNC_DATE", a, OracleType::Date);
    }
    for (Typed& t : a)
        t = em.toNumber(t, e.pos);
    return callOf("ORA$TRUNC_NUM", a, OracleType::Number);
}

Typed round(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    if (a[0].type == OracleType::Date)
        unsupported(QStringLiteral("ROUND of a date"), e.pos);
    for (Typed& t : a)
        t = em.toNumber(t, e.pos);
    return callOf("ORA$ROUND", a, OracleType::Number);
}

Typed aggregate(const Expr& e, std::vector<Typed>& a, const char* function, OracleType type) {
    QString distinct = e.distinct ? QStringLiteral("DISTINCT ") : QString();
    return typed(QString::fromLatin1(function) + u'(' + distinct + joined(a) + u')', type);
}

Typed count(Emitter&, const Expr& e, std::vector<Typed>& a) {
    if (e.star)
        return typed(QStringLiteral("count(*)"), OracleType::Number);
    if (a.size() != 1)
        fail(QStringLiteral("ORA-00909: invalid number of arguments"), e.pos);
    return aggregate(e, a, "count", OracleType::Number);
}

Typed sum(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    a[0] = em.toNumber(a[0], e.pos);
    return aggregate(e, a, "sum", OracleType::Number);
}

Typed avg(Emitter& em, const Expr& e, std::vector<Typed>& a) {
    a[0] = em.toNumber(a[0], e.pos);
    return aggregate(e, a, "avg", OracleType::Number);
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
        {"TRIM", {1, 1, nullptr, "ORA$TRIM", "T", OracleType::Varchar2}},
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
    };
    return table;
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

bool Emitter::builtin(const QString& name, const Expr& call, Scope& scope, Typed& out) {
    auto it = builtins().constFind(name);
    if (it == builtins().constEnd())
        return false;
    const Builtin& b = *it;
    int n = int(call.args.size());
    bool aggregateStar = call.star && name == QLatin1String("COUNT");
    if ((call.star && !aggregateStar) || (!aggregateStar && (n < b.minArgs || n > b.maxArgs)) ||
        (!call.star && n == 0))
        fail(QStringLiteral("ORA-00909: invalid number of arguments"), call.pos);
    if (call.distinct && !QStringList{"COUNT", "SUM", "AVG", "MIN", "MAX"}.contains(name))
        fail(QStringLiteral("ORA-30482: DISTINCT option not allowed for this function"), call.pos);
    std::vector<Typed> args;
    for (const auto& a : call.args)
        args.push_back(expr(*a, scope));
    if (b.handler) {
        out = b.handler(*this, call, args);
        return true;
    }
    for (size_t i = 0; i < args.size(); ++i)
        args[i] = convertArgument(*this, args[i], b.params[i], call.args[i]->pos);
    out = callOf(b.sqlite, args, b.returns);
    return true;
}

} // namespace qelta::plantdb::sql
