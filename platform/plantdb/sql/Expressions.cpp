// Expressions: name resolution, Oracle's implicit conversions, and the SQLite text of every
// expression kind. Oracle converts a text to a number when it meets a number, to a date when it
// meets a date; a bind value takes the type of what it meets. Those conversions are explicit calls
// here (ORA$NUM, ORA$DATE, ORA$TXT), so that SQLite's own affinity rules never decide a comparison
// and a text that is not a number fails with ORA-01722 instead of comparing unequal.

#include "Diagnostics.h"
#include "Emitter.h"
#include "Nesting.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>

namespace qelta::plantdb::sql {

namespace {

QString typeName(OracleType t) {
    switch (t) {
    case OracleType::Number:
        return QStringLiteral("NUMBER");
    case OracleType::Varchar2:
        return QStringLiteral("CHAR");
    case OracleType::Date:
        return QStringLiteral("DATE");
    case OracleType::Blob:
        return QStringLiteral("BLOB");
    case OracleType::Clob:
        return QStringLiteral("CLOB");
    case OracleType::RowId:
        return QStringLiteral("ROWID");
    case OracleType::Null:
        break;
    }
    return QStringLiteral("NULL");
}

[[noreturn]] void inconsistent(OracleType expected, OracleType got, SourcePos pos) {
    fail(QStringLiteral("ORA-00932: inconsistent datatypes: expected %1 got %2")
             .arg(typeName(expected), typeName(got)),
         pos);
}

bool textual(OracleType t) {
    return t == OracleType::Varchar2 || t == OracleType::Clob || t == OracleType::RowId;
}

Typed wrap(const char* function, const Typed& t, OracleType type) {
    Typed r;
    r.sql = QString::fromLatin1(function) + u'(' + t.sql + u')';
    r.type = type;
    return r;
}

Typed literal(QString sql, OracleType type) {
    Typed t;
    t.sql = std::move(sql);
    t.type = type;
    return t;
}

QString nameText(const std::vector<Ident>& parts) {
    QStringList quoted;
    for (const Ident& p : parts)
        quoted << u'"' + p.key() + u'"';
    return quoted.join(u'.');
}

} // namespace

QString quoteIdentifier(const QString& name) {
    QString s = name;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

QString quoteString(const QString& text) {
    QString s = text;
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// ---- conversions -----------------------------------------------------------------------------

Typed Emitter::toNumber(Typed t, SourcePos pos) const {
    if (t.null || t.type == OracleType::Number)
        return t;
    if (t.type == OracleType::Date || t.type == OracleType::Blob)
        inconsistent(OracleType::Number, t.type, pos);
    return wrap("ORA$NUM", t, OracleType::Number);
}

Typed Emitter::toDate(Typed t, SourcePos pos) const {
    if (t.null || t.type == OracleType::Date)
        return t;
    if (t.type == OracleType::Number || t.type == OracleType::Blob)
        inconsistent(OracleType::Date, t.type, pos);
    return wrap("ORA$DATE", t, OracleType::Date);
}

Typed Emitter::toText(Typed t, SourcePos pos) const {
    if (t.null || textual(t.type))
        return t;
    if (t.type == OracleType::Blob)
        inconsistent(OracleType::Varchar2, t.type, pos);
    return wrap(t.type == OracleType::Date ? "ORA$DTXT" : "ORA$TXT", t, OracleType::Varchar2);
}

Typed Emitter::convertTo(Typed t, OracleType type, SourcePos pos) const {
    switch (type) {
    case OracleType::Number:
        return toNumber(std::move(t), pos);
    case OracleType::Date:
        return toDate(std::move(t), pos);
    case OracleType::Varchar2:
    case OracleType::Clob:
        return toText(std::move(t), pos);
    default:
        return t;
    }
}

// Brings operands that are compared with each other to one type: a date when one of them is a
// date, else a number when one is a number, else text. Binds and NULL take that type.
void Emitter::harmonize(const std::vector<Typed*>& operands, SourcePos pos) const {
    bool date = false, number = false, text = false;
    for (const Typed* t : operands) {
        date = date || t->type == OracleType::Date;
        number = number || t->type == OracleType::Number;
        text = text || textual(t->type);
    }
    if (date && number)
        inconsistent(OracleType::Date, OracleType::Number, pos);
    OracleType target = date     ? OracleType::Date
                        : number ? OracleType::Number
                        : text   ? OracleType::Varchar2
                                 : OracleType::Null;
    if (target == OracleType::Null)
        return;
    for (Typed* t : operands)
        if (!t->null && t->type != target && !(target == OracleType::Varchar2 && textual(t->type)))
            *t = convertTo(*t, target, pos);
}

// ---- names -----------------------------------------------------------------------------------

const SourceTable* Emitter::findQualifier(const std::vector<Ident>& parts, const Scope& scope,
                                          const Scope** in) const {
    for (const Scope* s = &scope; s; s = s->parent) {
        for (const SourceTable& t : s->tables) {
            if (!t.matchable)
                continue;
            bool hit = parts.size() == 1
                           ? t.qualifier == parts[0].key()
                           : (t.schema == parts[0].key() && t.qualifier == parts[1].key());
            if (hit) {
                *in = s;
                return &t;
            }
        }
    }
    return nullptr;
}

std::optional<ResolvedColumn> Emitter::resolveColumn(const Expr& e, const Scope& scope) const {
    if (e.kind != ExprKind::Name)
        return std::nullopt;
    const QString column = e.name.back().key();
    const bool rowid = column == QLatin1String("ROWID") && !e.name.back().quoted;
    if (e.name.size() == 1) {
        if (rowid) {
            for (const Scope* s = &scope; s; s = s->parent) {
                int found = -1;
                for (int i = 0; i < int(s->tables.size()); ++i)
                    if (s->tables[i].baseTable) {
                        if (found >= 0)
                            fail(QStringLiteral("ORA-00918: column ambiguously defined"), e.pos);
                        found = i;
                    }
                if (found >= 0)
                    return ResolvedColumn{s, found, -1, true};
            }
            return std::nullopt;
        }
        for (const Scope* s = &scope; s; s = s->parent) {
            std::optional<ResolvedColumn> hit;
            for (int i = 0; i < int(s->tables.size()); ++i) {
                const auto& cols = s->tables[i].columns;
                for (int c = 0; c < int(cols.size()); ++c) {
                    if (cols[c].name != column)
                        continue;
                    if (hit)
                        fail(QStringLiteral("ORA-00918: column ambiguously defined"), e.pos);
                    hit = ResolvedColumn{s, i, c, false};
                    break;
                }
            }
            if (hit)
                return hit;
        }
        return std::nullopt;
    }
    if (e.name.size() > 3)
        return std::nullopt;
    std::vector<Ident> qualifier(e.name.begin(), e.name.end() - 1);
    const Scope* in = nullptr;
    const SourceTable* table = findQualifier(qualifier, scope, &in);
    if (!table)
        return std::nullopt;
    int index = int(table - in->tables.data());
    if (rowid) {
        if (!table->baseTable || table->view)
            fail(QStringLiteral("ORA-01446: cannot select ROWID from, or sample, a view"), e.pos);
        return ResolvedColumn{in, index, -1, true};
    }
    for (int c = 0; c < int(table->columns.size()); ++c)
        if (table->columns[c].name == column)
            return ResolvedColumn{in, index, c, false};
    invalidIdentifier(nameText(e.name), e.pos);
}

const CatalogRoutine* Emitter::findRoutine(const std::vector<Ident>& parts) const {
    QStringList k;
    for (const Ident& p : parts)
        k << p.key();
    switch (k.size()) {
    case 1:
        return catalog_.routine(QString(), QString(), k[0]);
    case 2:
        if (const CatalogRoutine* r = catalog_.routine(k[0], QString(), k[1]))
            return r;
        return catalog_.routine(QString(), k[0], k[1]);
    case 3:
        return catalog_.routine(k[0], k[1], k[2]);
    default:
        return nullptr;
    }
}

Typed Emitter::name(const Expr& e, Scope& scope) {
    if (e.outerMark && !scope.outerMarksAllowed)
        fail(QStringLiteral("ORA-30563: outer join operator (+) is not allowed here"), e.pos);
    if (e.name.size() == 1 && !e.name[0].quoted) {
        const QString word = e.name[0].key();
        if (word == QLatin1String("SYSDATE"))
            // SQLite keeps 'now' the same for every call within one step, so every SYSDATE of a
            // row reads one clock, as Oracle's does within a statement.
            return literal(QStringLiteral("ORA$SYSDATE(julianday('now','localtime'))"),
                           OracleType::Date);
        if (word == QLatin1String("USER"))
            return literal(QStringLiteral("ORA$USER()"), OracleType::Varchar2);
        if (word == QLatin1String("ROWNUM"))
            unsupported(QStringLiteral("ROWNUM outside \"WHERE ROWNUM <= n\""), e.pos);
    }
    if (std::optional<ResolvedColumn> r = resolveColumn(e, scope)) {
        const SourceTable& t = r->scope->tables[r->table];
        if (r->rowid)
            return literal(t.sqlAlias + QStringLiteral(".rowid"), OracleType::RowId);
        if (t.dual) // DUAL's one column is a constant, so DUAL itself need not be in the FROM
            return literal(QStringLiteral("'X'"), OracleType::Varchar2);
        const ColumnDef& c = t.columns[r->column];
        if (c.callsRoutine)
            ++routineValues_, ++routineColumnReads_;
        return literal(t.sqlAlias + u'.' + quoteIdentifier(c.name), c.type);
    }
    if (scope.selectAliases && e.name.size() == 1)
        for (const auto& [alias, value] : *scope.selectAliases)
            if (alias == e.name[0].key())
                return value;
    if (const CatalogRoutine* routine = findRoutine(e.name))
        if (!routine->isProcedure)
            return routineCall(*routine, e, scope);
    invalidIdentifier(nameText(e.name), e.pos);
}

Typed Emitter::routineCall(const CatalogRoutine& r, const Expr& e, Scope& scope) {
    int n = int(e.args.size());
    if (n < r.minArgs || n > r.maxArgs || e.star || e.distinct)
        fail(
            QStringLiteral("ORA-06553: PLS-306: wrong number or types of arguments in call to '%1'")
                .arg(r.name),
            e.pos);
    QStringList args;
    for (const auto& a : e.args)
        args << expr(*a, scope).sql;
    ++routineValues_;
    return literal(sqliteRoutineName(r) + u'(' + args.join(QStringLiteral(", ")) + u')', r.returns);
}

Typed Emitter::call(const Expr& e, Scope& scope) {
    Typed out;
    if (e.name.size() == 1 && !e.name[0].quoted && builtin(e.name[0].key(), e, scope, out))
        return out;
    const CatalogRoutine* r = findRoutine(e.name);
    if (!r || r->isProcedure)
        invalidIdentifier(nameText(e.name), e.pos);
    return routineCall(*r, e, scope);
}

// ---- operators -------------------------------------------------------------------------------

// Oracle's || skips NULLs, writes numbers and dates with the session's NLS settings, and gives
// NULL for an empty result; one ORA$CONCAT call takes the whole chain.
Typed Emitter::concat(const Expr& e, Scope& scope) {
    std::vector<const Expr*> parts;
    std::vector<const Expr*> pending{&e};
    while (!pending.empty()) {
        const Expr* x = pending.back();
        pending.pop_back();
        if (x->kind == ExprKind::Binary && x->op == QLatin1String("||")) {
            pending.push_back(x->args[1].get());
            pending.push_back(x->args[0].get());
        } else {
            parts.push_back(x);
        }
    }
    QStringList args;
    for (const Expr* p : parts) {
        Typed t = expr(*p, scope);
        if (t.type == OracleType::Date)
            t = toText(t, p->pos);
        else if (t.type == OracleType::Blob)
            inconsistent(OracleType::Varchar2, t.type, p->pos);
        args << t.sql;
    }
    return literal(QStringLiteral("ORA$CONCAT(") + args.join(QStringLiteral(", ")) + u')',
                   OracleType::Varchar2);
}

// + - * /. Dates are day numbers, so date arithmetic is plain arithmetic; only the types and the
// forbidden combinations (date + date, number - date) need care. Division goes through
// ORA$DIVISOR, which fails on zero (SQLite would give NULL) and makes the division real.
Typed Emitter::arithmetic(const Expr& e, Scope& scope) {
    Typed a = expr(*e.args[0], scope);
    Typed b = expr(*e.args[1], scope);
    const QChar op = e.op[0];
    OracleType type = OracleType::Number;
    const bool da = a.type == OracleType::Date, db = b.type == OracleType::Date;
    if (op == u'+' && (da || db)) {
        if (da && db)
            fail(QStringLiteral("ORA-00975: date + date not allowed"), e.pos);
        (da ? b : a) = toNumber(da ? b : a, e.pos);
        type = OracleType::Date;
    } else if (op == u'-' && da) {
        if (b.bind || textual(b.type)) {
            b = toNumber(b, e.pos);
            type = OracleType::Date;
        } else {
            type = db ? OracleType::Number : OracleType::Date;
        }
    } else if (op == u'-' && db) {
        if (!a.bind && !textual(a.type) && !a.null)
            inconsistent(OracleType::Date, a.type, e.pos);
        a = toDate(a, e.pos);
    } else {
        a = toNumber(a, e.pos);
        b = toNumber(b, e.pos);
    }
    if (a.null || b.null)
        return literal(QStringLiteral("NULL"), type);
    Typed out = op == u'/' ? literal(u'(' + a.sql + QStringLiteral(" / ORA$DIVISOR(") + b.sql +
                                         QStringLiteral("))"),
                                     type)
                           : literal(u'(' + a.sql + u' ' + op + u' ' + b.sql + u')', type);
    out.integral = op != u'/' && a.integral && b.integral;
    out.inexact = type == OracleType::Number && !out.integral;
    return out;
}

Typed Emitter::decimal(Typed t) const {
    if (!t.inexact || t.type != OracleType::Number)
        return t;
    t.sql = QStringLiteral("ORA$DEC(") + t.sql + u')';
    t.inexact = false;
    return t;
}

Typed Emitter::caseExpr(const Expr& e, Scope& scope) {
    size_t i = 0;
    Typed operand;
    std::vector<Typed> whens, thens;
    if (e.hasOperand)
        operand = expr(*e.args[i++], scope);
    size_t pairsEnd = e.args.size() - (e.hasElse ? 1 : 0);
    for (; i < pairsEnd; i += 2) {
        whens.push_back(expr(*e.args[i], scope));
        thens.push_back(expr(*e.args[i + 1], scope));
    }
    if (e.hasElse)
        thens.push_back(expr(*e.args.back(), scope));
    if (e.hasOperand) {
        std::vector<Typed*> compared{&operand};
        for (Typed& w : whens)
            compared.push_back(&w);
        harmonize(compared, e.pos);
    }
    OracleType type = OracleType::Null;
    for (const Typed& t : thens)
        if (type == OracleType::Null && !t.untyped())
            type = t.type;
    for (Typed& t : thens) {
        if (t.untyped())
            t = convertTo(t, type, e.pos);
        else if (t.type != type && !(textual(t.type) && textual(type)))
            inconsistent(type, t.type, e.pos);
    }
    bool inexact = false;
    for (const Typed& t : thens)
        inexact = inexact || t.inexact;
    QString sql = QStringLiteral("CASE");
    if (e.hasOperand)
        sql += u' ' + operand.sql;
    for (size_t k = 0; k < whens.size(); ++k)
        sql += QStringLiteral(" WHEN ") + whens[k].sql + QStringLiteral(" THEN ") + thens[k].sql;
    if (e.hasElse)
        sql += QStringLiteral(" ELSE ") + thens.back().sql;
    Typed out = literal(sql + QStringLiteral(" END"), type);
    out.inexact = inexact;
    return out;
}

Typed Emitter::inQuery(const Expr& e, Scope& scope) {
    Typed value = expr(*e.args[0], scope);
    EmittedQuery q = query(*e.query, &scope);
    if (q.columns.size() != 1)
        fail(QStringLiteral("ORA-00913: too many values"), e.pos);
    Typed column = literal(QStringLiteral("\"ORA$IN\".") + quoteIdentifier(q.columns[0].name),
                           q.columns[0].type);
    Typed original = column;
    harmonize({&value, &column}, e.pos);
    QString subquery = column.sql == original.sql
                           ? q.sql
                           : QStringLiteral("SELECT ") + column.sql + QStringLiteral(" FROM (") +
                                 q.sql + QStringLiteral(") AS \"ORA$IN\"");
    return literal(u'(' + value.sql +
                       (e.negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
                       subquery + QStringLiteral("))"),
                   OracleType::Number);
}

// ---- dispatch --------------------------------------------------------------------------------

Typed Emitter::expr(const Expr& e, Scope& scope) {
    const Nesting level(e.pos);
    if (hashGrouping_)
        return groupedRowsExpr(e, scope);
    if (!nulledGroups_ || aggregateDepth_ > 0)
        return node(e, scope);
    // a ROLLUP level: a rolled-up group expression outside aggregates is NULL
    const bool aggregate = isAggregate(e);
    aggregateDepth_ += aggregate;
    Typed t = node(e, scope);
    aggregateDepth_ -= aggregate;
    if (!aggregate && nulledGroups_->contains(t.sql)) {
        t.sql = QStringLiteral("NULL");
        t.inexact = false;
    }
    return t;
}

Typed Emitter::node(const Expr& e, Scope& scope) {
    switch (e.kind) {
    case ExprKind::String:
        return literal(quoteString(e.text), OracleType::Varchar2);
    case ExprKind::Number: {
        Typed t = literal(e.text, OracleType::Number);
        t.integral = std::all_of(e.text.begin(), e.text.end(), [](QChar c) { return c.isDigit(); });
        return t;
    }
    case ExprKind::DateLiteral: {
        // An ANSI date literal is a constant day number, computed here once.
        QDate date = QDate::fromString(e.text, QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            fail(QStringLiteral("ORA-01861: literal does not match format string"), e.pos);
        return literal(QString::number(date.toJulianDay() - 2415019), OracleType::Date);
    }
    case ExprKind::Null: {
        Typed t = literal(QStringLiteral("NULL"), OracleType::Null);
        t.null = true;
        return t;
    }
    case ExprKind::Placeholder: {
        if (e.placeholder < 0)
            fail(QStringLiteral("ORA-01008: not all variables bound"), e.pos);
        Typed t = literal(bindMarker(e.placeholder), OracleType::Null);
        const OracleType bound = size_t(e.placeholder) < parameterTypes_.size()
                                     ? parameterTypes_[size_t(e.placeholder)]
                                     : OracleType::Null;
        if (bound == OracleType::Date) {
            t.type =
                OracleType::Date; // a DATE in every context, as Oracle types a bind by its value
            return t;
        }
        t.bind = true;
        t.bound = bound;
        return t;
    }
    case ExprKind::Name:
        return name(e, scope);
    case ExprKind::Call:
        return call(e, scope);
    case ExprKind::Unary: {
        Typed a = expr(*e.args[0], scope);
        if (e.op == QLatin1String("NOT"))
            return literal(QStringLiteral("(NOT ") + a.sql + u')', OracleType::Number);
        a = toNumber(a, e.pos);
        if (e.op == QLatin1String("-"))
            a.sql = QStringLiteral("(-") + a.sql + u')';
        return a;
    }
    case ExprKind::Binary:
        return e.op == QLatin1String("||") ? concat(e, scope) : arithmetic(e, scope);
    case ExprKind::And:
    case ExprKind::Or: {
        Typed a = expr(*e.args[0], scope), b = expr(*e.args[1], scope);
        const char* op = e.kind == ExprKind::And ? " AND " : " OR ";
        return literal(u'(' + a.sql + QLatin1String(op) + b.sql + u')', OracleType::Number);
    }
    case ExprKind::InQuery:
        return inQuery(e, scope);
    case ExprKind::Subquery:
        return scalarSubquery(e, scope);
    case ExprKind::Case:
        return caseExpr(e, scope);
    default:
        return predicate(e, scope);
    }
}

// Conditions: their operands are compared as one type (see harmonize), and their value is a
// truth value, typed as a number as SQLite gives it.
Typed Emitter::predicate(const Expr& e, Scope& scope) {
    const QString notWord = e.negated ? QStringLiteral("NOT ") : QString();
    std::vector<Typed> v;
    for (const auto& a : e.args)
        v.push_back(expr(*a, scope));
    std::vector<Typed*> compared;
    for (Typed& t : v)
        compared.push_back(&t);
    switch (e.kind) {
    case ExprKind::Compare:
        harmonize(compared, e.pos);
        for (Typed& t : v)
            t = decimal(t);
        return literal(u'(' + v[0].sql + u' ' + e.op + u' ' + v[1].sql + u')', OracleType::Number);
    case ExprKind::IsNull:
        return literal(
            u'(' + v[0].sql +
                (e.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)")),
            OracleType::Number);
    case ExprKind::Between:
        harmonize(compared, e.pos);
        for (Typed& t : v)
            t = decimal(t);
        return literal(u'(' + v[0].sql + u' ' + notWord + QStringLiteral("BETWEEN ") + v[1].sql +
                           QStringLiteral(" AND ") + v[2].sql + u')',
                       OracleType::Number);
    case ExprKind::InList: {
        harmonize(compared, e.pos);
        for (Typed& t : v)
            t = decimal(t);
        QStringList list;
        for (size_t k = 1; k < v.size(); ++k)
            list << v[k].sql;
        return literal(u'(' + v[0].sql + u' ' + notWord + QStringLiteral("IN (") +
                           list.join(QStringLiteral(", ")) + QStringLiteral("))"),
                       OracleType::Number);
    }
    case ExprKind::Like: {
        // LIKE is case-sensitive on a connection set up by registerOracleFunctions().
        for (Typed& t : v)
            t = toText(t, e.pos);
        QString sql = u'(' + v[0].sql + u' ' + notWord + QStringLiteral("LIKE ") + v[1].sql;
        if (v.size() > 2)
            sql += QStringLiteral(" ESCAPE ") + v[2].sql;
        return literal(sql + u')', OracleType::Number);
    }
    case ExprKind::Quantified:
        return quantified(e, v[0], scope);
    case ExprKind::Exists:
        return literal(u'(' + notWord + QStringLiteral("EXISTS (") + query(*e.query, &scope).sql +
                           QStringLiteral("))"),
                       OracleType::Number);
    default:
        unsupported(QStringLiteral("expression"), e.pos);
    }
}

// x op ANY (query) holds when x op c holds for some row c of the query; x op ALL (query) when
// it holds for every row: no row where it is false or unknown (so it holds for no rows at all).
Typed Emitter::quantified(const Expr& e, Typed value, Scope& scope) {
    EmittedQuery q = query(*e.query, &scope);
    if (q.columns.size() != 1)
        fail(QStringLiteral("ORA-00913: too many values"), e.pos);
    Typed column = literal(QStringLiteral("\"ORA$Q\".") + quoteIdentifier(q.columns[0].name),
                           q.columns[0].type);
    harmonize({&value, &column}, e.pos);
    value = decimal(value);
    const QString test = u'(' + value.sql + u' ' + e.op + u' ' + column.sql + u')';
    const QString rows =
        QStringLiteral("SELECT 1 FROM (") + q.sql + QStringLiteral(") AS \"ORA$Q\" WHERE ");
    if (e.text == QLatin1String("ANY"))
        return literal(QStringLiteral("(EXISTS (") + rows + test + QStringLiteral("))"),
                       OracleType::Number);
    return literal(QStringLiteral("(NOT EXISTS (") + rows + test + QStringLiteral(" IS NOT 1))"),
                   OracleType::Number);
}

// SQLite takes the first row of a scalar subquery; Oracle fails when there is a second one.
Typed Emitter::scalarSubquery(const Expr& e, Scope& scope) {
    EmittedQuery q = query(*e.query, &scope);
    if (q.columns.size() != 1)
        fail(QStringLiteral("ORA-00913: too many values"), e.pos);
    const QString column = QStringLiteral("\"ORA$S\".") + quoteIdentifier(q.columns[0].name);
    return literal(
        QStringLiteral("(SELECT CASE WHEN count(*) > 1 THEN ORA$TOO_MANY_ROWS() ELSE min(") +
            column + QStringLiteral(") END FROM (SELECT * FROM (") + q.sql +
            QStringLiteral(") LIMIT 2) AS \"ORA$S\")"),
        q.columns[0].type);
}

// Oracle names an unaliased column by its column name, and any other expression by its text in
// upper case with the blanks and comments left out, also those inside text literals
// ("'a b'||X" is named 'AB'||X); quoted names keep their case.
QString Emitter::columnName(const Expr& e) const {
    if (e.kind == ExprKind::Name && !e.outerMark)
        return e.name.back().key();
    QString text;
    for (int i = e.firstToken; i <= e.lastToken && i < int(tokens_.tokens.size()); ++i) {
        const Token& t = tokens_.tokens[i];
        switch (t.kind) {
        case Tok::QuotedIdentifier:
            text += u'"' + t.text + u'"';
            break;
        case Tok::String:
            text += quoteString(t.text).toUpper().remove(QRegularExpression(QStringLiteral("\\s")));
            break;
        case Tok::Placeholder:
            text += u':' + (t.placeholder >= 0 && t.placeholder < parameterNames_.size()
                                ? parameterNames_[t.placeholder].toUpper()
                                : QString::number(t.placeholder + 1));
            break;
        default:
            text += t.text.toUpper();
            break;
        }
    }
    return text;
}

} // namespace qelta::plantdb::sql
