// Queries and statements: FROM clauses with their scopes, the select list with Oracle's column
// names, the outer-join rewrite, ordering with Oracle's NULL placement, set operations, DML and
// PL/SQL blocks cut into steps.

#include "Emitter.h"
#include "Diagnostics.h"
#include "Nesting.h"

namespace qelta::plantdb::sql {

namespace {

db::FieldType fieldType(OracleType t) {
    switch (t) {
    case OracleType::Number:
        return db::FieldType::Float;
    case OracleType::Varchar2:
    case OracleType::RowId:
        return db::FieldType::String;
    case OracleType::Date:
        return db::FieldType::DateTime;
    case OracleType::Blob:
        return db::FieldType::Blob;
    case OracleType::Clob:
        return db::FieldType::Memo;
    case OracleType::Null:
        break;
    }
    return db::FieldType::Unknown;
}

const char* setOperator(SetOp op) {
    switch (op) {
    case SetOp::UnionAll:
        return " UNION ALL ";
    case SetOp::Union:
        return " UNION ";
    case SetOp::Intersect:
        return " INTERSECT ";
    case SetOp::Minus:
        return " EXCEPT ";
    }
    return " UNION ALL ";
}

QString dottedKey(const std::vector<Ident>& parts) {
    QStringList keys;
    for (const Ident& p : parts)
        keys << p.key();
    return keys.join(u'.');
}

} // namespace

Emitter::Emitter(const Catalog& catalog, const TokenList& tokens, const QStringList& parameterNames,
                 const std::vector<OracleType>& parameterTypes)
    : catalog_(catalog)
    , tokens_(tokens)
    , parameterNames_(parameterNames)
    , parameterTypes_(parameterTypes) {}

// ---- FROM ------------------------------------------------------------------------------------

namespace {
// A table or view of the catalog as a FROM item: its columns, and its SQLite name under the
// item's alias. An aliased table is no longer reachable as SCHEMA.TABLE.COLUMN.
SourceTable baseTable(SourceTable t, const CatalogTable& table, bool aliased) {
    t.schema = aliased ? QString() : table.schema;
    t.baseTable = true;
    t.view = table.isView;
    for (const CatalogColumn& c : table.columns)
        t.columns.push_back(ColumnDef{c.name, c.type});
    t.fromSql = quoteIdentifier(sqliteTableName(table.schema, table.name)) +
                QStringLiteral(" AS ") + t.sqlAlias;
    return t;
}
} // namespace

void Emitter::addFromItem(const FromItem& f, Scope& scope, const Scope* parent) {
    SourceTable t;
    if (f.derived) {
        EmittedQuery q = query(*f.derived, parent);
        t.columns = std::move(q.columns);
        t.matchable = f.alias.has_value();
        t.qualifier = f.alias ? f.alias->key() : QStringLiteral("ORA$D%1").arg(++generatedAliases_);
        t.sqlAlias = quoteIdentifier(t.qualifier);
        t.fromSql = u'(' + q.sql + QStringLiteral(") AS ") + t.sqlAlias;
        if (q.limitable) // the query block holding the view chooses (keepsViewUnmerged)
            t.unmergedFromSql = u'(' + q.sql + QStringLiteral(" LIMIT -1) AS ") + t.sqlAlias;
        scope.tables.push_back(std::move(t));
        return;
    }
    if (f.table.size() > 2)
        unsupported(QStringLiteral("table name with more than two parts"), f.pos);
    const QString schema = f.table.size() == 2 ? f.table[0].key() : QString();
    const QString name = f.table.back().key();
    t.qualifier = f.alias ? f.alias->key() : name;
    t.sqlAlias = quoteIdentifier(t.qualifier);
    if (name == QLatin1String("DUAL") && (schema.isEmpty() || schema == QLatin1String("SYS"))) {
        t.dual = true;
        t.columns.push_back(ColumnDef{QStringLiteral("DUMMY"), OracleType::Varchar2});
        t.fromSql = QStringLiteral("(SELECT 'X' AS \"DUMMY\") AS ") + t.sqlAlias;
        scope.tables.push_back(std::move(t));
        return;
    }
    if (schema.isEmpty())
        for (auto it = commonTables_.rbegin(); it != commonTables_.rend(); ++it)
            if (it->name == name) {
                t.columns = it->columns;
                t.fromSql = quoteIdentifier(it->name) + QStringLiteral(" AS ") + t.sqlAlias;
                scope.tables.push_back(std::move(t));
                return;
            }
    const CatalogTable* ct = catalog_.table(schema, name);
    if (!ct)
        fail(QStringLiteral("ORA-00942: table or view does not exist"), f.pos);
    scope.tables.push_back(baseTable(std::move(t), *ct, f.alias.has_value()));
}

// FROM items joined with ANSI joins keep their order and their own ON conditions; Oracle does not
// let them be mixed with (+) in one query block.
QString Emitter::ansiJoins(const Select& s, Scope& scope) {
    QString from = scope.tables[0].fromSql;
    for (size_t i = 1; i < s.from.size(); ++i) {
        const FromItem& f = s.from[i];
        const QString& table = scope.tables[i].fromSql;
        switch (f.join) {
        case JoinKind::Comma:
            from += QStringLiteral(", ") + table;
            break;
        case JoinKind::Cross:
            from += QStringLiteral(" CROSS JOIN ") + table;
            break;
        case JoinKind::Inner:
        case JoinKind::Left:
            from += (f.join == JoinKind::Left ? QStringLiteral(" LEFT JOIN ")
                                              : QStringLiteral(" JOIN ")) +
                    table + QStringLiteral(" ON ") + expr(*f.on, scope).sql;
            break;
        }
    }
    return from;
}

QString Emitter::fromClause(const Select& s, Scope& scope, const std::vector<const Expr*>& terms,
                            QStringList& whereParts) {
    JoinPlan plan = planJoins(*this, scope, terms, s.where ? s.where->pos : s.pos);
    const bool ansi = std::any_of(s.from.begin(), s.from.end(),
                                  [](const FromItem& f) { return f.join != JoinKind::Comma; });
    if (ansi) {
        if (std::find(plan.outer.begin(), plan.outer.end(), true) != plan.outer.end())
            fail(QStringLiteral(
                     "ORA-25156: old style outer join (+) cannot be used with ANSI joins"),
                 s.pos);
        for (const Expr* term : plan.where)
            whereParts << expr(*term, scope).sql;
        return ansiJoins(s, scope);
    }
    for (const Expr* term : plan.where)
        whereParts << expr(*term, scope).sql;
    if (scope.tables.size() == 1 && scope.tables[0].dual)
        return QString();
    QString from;
    for (size_t k = 0; k < plan.order.size(); ++k) {
        int i = plan.order[k];
        if (!plan.outer[i]) {
            from += (k ? QStringLiteral(", ") : QString()) + scope.tables[i].fromSql;
            continue;
        }
        QStringList on;
        scope.outerMarksAllowed = true;
        for (const Expr* term : plan.on[i])
            on << expr(*term, scope).sql;
        scope.outerMarksAllowed = false;
        from += QStringLiteral(" LEFT JOIN ") + scope.tables[i].fromSql + QStringLiteral(" ON ") +
                on.join(QStringLiteral(" AND "));
    }
    return from;
}

// ---- select list and ordering ----------------------------------------------------------------

void Emitter::selectList(const Select& s, Scope& scope, QStringList& sqlItems,
                         std::vector<ColumnDef>& columns,
                         std::vector<std::pair<QString, Typed>>& aliases) {
    for (const SelectItem& item : s.items) {
        if (!item.star) {
            const int routinesBefore = routineValues_;
            Typed v = decimal(expr(*item.expr, scope));
            if (v.bind)
                v.type = v.bound; // a bind selected as is has the type of its value
            QString name = item.alias ? item.alias->key() : columnName(*item.expr);
            sqlItems << v.sql + QStringLiteral(" AS ") + quoteIdentifier(name);
            columns.push_back(ColumnDef{name, v.type, routineValues_ > routinesBefore});
            if (item.alias)
                aliases.emplace_back(name, v);
            continue;
        }
        std::vector<const SourceTable*> tables;
        if (item.starOf.empty()) {
            for (const SourceTable& t : scope.tables)
                tables.push_back(&t);
        } else {
            Scope local;
            local.tables = scope.tables; // alias.* names a table of this query block only
            const Scope* in = nullptr;
            const SourceTable* t = findQualifier(item.starOf, local, &in);
            if (!t)
                invalidIdentifier(u'"' + dottedKey(item.starOf) + u'"', item.pos);
            tables.push_back(&scope.tables[t - local.tables.data()]);
        }
        for (const SourceTable* t : tables) {
            for (const ColumnDef& c : t->columns) {
                QString value =
                    t->dual ? QStringLiteral("'X'") : t->sqlAlias + u'.' + quoteIdentifier(c.name);
                sqlItems << value + QStringLiteral(" AS ") + quoteIdentifier(c.name);
                columns.push_back(c);
            }
        }
    }
}

// ORDER BY terms: a position, a name of the select list (Oracle looks there first) or, in a
// simple query, any expression over the FROM tables. ASC puts NULLs last and DESC first, as
// Oracle does; SQLite's default is the opposite, so the placement is always written out.
QString Emitter::orderByClause(const std::vector<OrderItem>& items, Scope* scope,
                               const std::vector<ColumnDef>& columns) {
    QStringList terms;
    for (const OrderItem& o : items) {
        const Expr& e = *o.expr;
        QString term;
        if (e.kind == ExprKind::Number) {
            bool ok = false;
            int position = e.text.toInt(&ok);
            if (!ok || position < 1 || position > int(columns.size()))
                fail(QStringLiteral(
                         "ORA-01785: ORDER BY item must be the number of a SELECT-list expression"),
                     e.pos);
            term = QString::number(position);
        } else if (e.kind == ExprKind::Name && e.name.size() == 1 && !e.outerMark) {
            for (size_t i = 0; i < columns.size() && term.isEmpty(); ++i)
                if (columns[i].name == e.name[0].key())
                    term = QString::number(i + 1);
        }
        if (term.isEmpty()) {
            if (!scope) {
                if (e.kind == ExprKind::Name)
                    invalidIdentifier(u'"' + dottedKey(e.name) + u'"', e.pos);
                fail(QStringLiteral(
                         "ORA-01785: ORDER BY item must be the number of a SELECT-list expression"),
                     e.pos);
            }
            term = expr(e, *scope).sql;
        }
        bool nullsFirst = o.nullsFirst.value_or(o.descending);
        term += o.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
        term += nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        terms << term;
    }
    return terms.join(QStringLiteral(", "));
}

// ---- query blocks ----------------------------------------------------------------------------

namespace {

bool isRownum(const Expr& e) {
    return e.kind == ExprKind::Name && e.name.size() == 1 && !e.name[0].quoted &&
           e.name[0].key() == QLatin1String("ROWNUM");
}

} // namespace

// "WHERE ROWNUM <= n" (or < n, = 1, n >= ROWNUM) keeps the first n rows the query block finds,
// before any ordering: a LIMIT, as long as the block neither orders, groups nor aggregates (there
// Oracle numbers the rows before a step SQLite would take first). Other uses are refused.
QString Emitter::rowLimit(const Select& s, Scope& scope, std::vector<const Expr*>& terms,
                          bool ordered, bool compoundBranch, bool& inside) {
    for (auto it = terms.begin(); it != terms.end(); ++it) {
        const Expr& t = **it;
        if (t.kind != ExprKind::Compare || (!isRownum(*t.args[0]) && !isRownum(*t.args[1])))
            continue;
        const bool left = isRownum(*t.args[0]);
        const Expr& bound = *t.args[left ? 1 : 0];
        QString op = t.op;
        if (!left)
            op = op == QLatin1String(">=")  ? QStringLiteral("<=")
                 : op == QLatin1String(">") ? QStringLiteral("<")
                                            : op;
        bool aggregates = false;
        for (const SelectItem& item : s.items)
            aggregates = aggregates || (item.expr && item.expr->kind == ExprKind::Call &&
                                        item.expr->name.size() == 1 &&
                                        QStringList{"COUNT", "SUM", "AVG", "MIN", "MAX"}.contains(
                                            item.expr->name[0].key()));
        // grouped, aggregated or distinct rows are limited before that step, which takes an
        // inline view over the one FROM item
        inside = aggregates || s.distinct || !s.groupBy.empty();
        if (ordered || compoundBranch ||
            (inside && (s.from.size() != 1 || scope.tables[0].dual || s.rollup)))
            unsupported(
                QStringLiteral(
                    "ROWNUM with ORDER BY, GROUP BY, DISTINCT, aggregates or set operations"),
                t.pos);
        QString limit;
        if (op == QLatin1String("<="))
            limit = toNumber(expr(bound, scope), t.pos).sql;
        else if (op == QLatin1String("<"))
            limit = u'(' + toNumber(expr(bound, scope), t.pos).sql + QStringLiteral(") - 1");
        else if (op == QLatin1String("=") && bound.kind == ExprKind::Number &&
                 bound.text == QLatin1String("1"))
            limit = QStringLiteral("1");
        else
            unsupported(QStringLiteral("ROWNUM ") + t.op, t.pos);
        terms.erase(it);
        return QStringLiteral(" LIMIT ") + limit;
    }
    return QString();
}

EmittedQuery Emitter::select(const Select& s, const Scope* parent,
                             const std::vector<OrderItem>* orderBy, bool compoundBranch) {
    Scope scope;
    scope.parent = parent;
    for (const FromItem& f : s.from)
        addFromItem(f, scope, parent);
    const int routineReadsBefore = routineColumnReads_;
    refuseAggregates(s.where.get());
    for (const ExprPtr& g : s.groupBy)
        refuseAggregates(g.get());
    std::vector<const Expr*> terms;
    conjuncts(s.where.get(), terms);
    bool limitInside = false;
    const QString limit =
        rowLimit(s, scope, terms, orderBy && !orderBy->empty(), compoundBranch, limitInside);
    QStringList where;
    QString from = fromClause(s, scope, terms, where);
    if (limitInside) {
        // ROWNUM numbers the rows FROM and WHERE give, before they are grouped or aggregated
        const QString& alias = scope.tables[0].sqlAlias;
        from = QStringLiteral("(SELECT ") + alias + QStringLiteral(".* FROM ") + from +
               (where.isEmpty() ? QString()
                                : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) +
               limit + QStringLiteral(") AS ") + alias;
        where.clear();
    }
    QStringList groups, groupValues;
    for (const ExprPtr& g : s.groupBy) {
        const Typed value = expr(*g, scope);
        groupValues << value.sql;
        groups << decimal(value).sql;
    }
    if (groupsInHashTable(s, orderBy, limitInside, from))
        if (std::optional<EmittedQuery> hashed =
                hashGrouped(s, scope, orderBy, {from, where, groups, groupValues, routineReadsBefore}))
            return *hashed;
    const QString having = s.having ? expr(*s.having, scope).sql : QString();
    // One query block over the FROM items, grouped by the first `groupCount` group expressions.
    const auto block = [&](const QStringList& items, qsizetype groupCount) {
        QString sql = QStringLiteral("SELECT ") +
                      (s.distinct ? QStringLiteral("DISTINCT ") : QString()) +
                      items.join(QStringLiteral(", "));
        if (!from.isEmpty())
            sql += QStringLiteral(" FROM ") + from;
        if (!where.isEmpty())
            sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        if (groupCount > 0)
            sql +=
                QStringLiteral(" GROUP BY ") + groups.mid(0, groupCount).join(QStringLiteral(", "));
        if (!having.isEmpty())
            sql += QStringLiteral(" HAVING ") + having;
        return sql;
    };
    EmittedQuery out;
    QStringList items;
    std::vector<std::pair<QString, Typed>> aliases;
    selectList(s, scope, items, out.columns, aliases);
    if (keepsViewUnmerged(s, scope, routineColumnReads_ > routineReadsBefore))
        from = scope.tables[0].unmergedFromSql;
    QString sql;
    if (s.rollup)
        sql = rollup(s, scope, groupValues, block);
    else if (std::vector<const Expr*> inner = nestedAggregates(s); !inner.empty())
        sql = nested(s, scope, inner, items, block);
    else
        sql = block(items, groups.size());
    scope.selectAliases = &aliases;
    checkGrouping(s, scope, orderBy);
    if (orderBy && !orderBy->empty()) {
        if (s.rollup) // a union of grouping levels: ordered by its result columns
            sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") ORDER BY ") +
                  orderByClause(*orderBy, nullptr, out.columns);
        else
            sql += QStringLiteral(" ORDER BY ") + orderByClause(*orderBy, &scope, out.columns);
    }
    out.sql = std::move(sql) + (limitInside ? QString() : limit);
    out.limitable = limitInside || limit.isEmpty();
    return out;
}

// SQLite merges an inline view into the query block that groups its rows, and then evaluates
// the view's values where the aggregates read them: after the rows are sorted into groups. A
// PL/SQL routine among those values then runs once per row in group order, and a routine that
// reads the row's own table (the unit value of a box) reads it at random. " LIMIT -1" (no limit)
// keeps such a view a subquery SQLite steps through in its own order, computing each value once
// per row before the sort. It is chosen for an aggregating block whose only FROM item is the
// view (without a row limit of its own) and that has no WHERE of its own (no condition SQLite
// could have moved into the view), when the block's select list, grouping or HAVING reads a view
// column calling a routine: the same rows and the same routine calls, in scan order.
bool Emitter::keepsViewUnmerged(const Select& s, const Scope& scope,
                                bool readsRoutineValues) const {
    bool aggregates = !s.groupBy.empty() || s.having;
    for (const SelectItem& item : s.items)
        aggregates = aggregates || (item.expr && containsAggregate(*item.expr));
    return readsRoutineValues && aggregates && !s.where && s.from.size() == 1 &&
           !scope.tables[0].unmergedFromSql.isEmpty();
}

// GROUP BY ROLLUP (a, b): the rows grouped by a and b, then by a alone with b NULL, then the
// grand total, one query block a level joined with UNION ALL.
QString Emitter::rollup(const Select& s, Scope& scope, const QStringList& groupValues,
                        const std::function<QString(const QStringList&, qsizetype)>& block) {
    QStringList levels;
    for (qsizetype k = groupValues.size(); k >= 0; --k) {
        const QStringList nulled = groupValues.mid(k);
        nulledGroups_ = &nulled;
        QStringList items;
        std::vector<ColumnDef> columns;
        std::vector<std::pair<QString, Typed>> aliases;
        selectList(s, scope, items, columns, aliases);
        nulledGroups_ = nullptr;
        levels << block(items, k);
    }
    return levels.join(QStringLiteral(" UNION ALL "));
}

// MAX(COUNT(*)) ... GROUP BY k: the inner aggregates per group in an inline view, the outer
// ones over its rows.
QString Emitter::nested(const Select& s, Scope& scope, const std::vector<const Expr*>& inner,
                        QStringList items,
                        const std::function<QString(const QStringList&, qsizetype)>& block) {
    if (s.groupBy.empty())
        fail(QStringLiteral("ORA-00978: nested group function without GROUP BY"), inner[0]->pos);
    // the result is one row: every value must come from the outer aggregates
    const std::function<const Expr*(const Expr&)> loose = [&](const Expr& e) -> const Expr* {
        const Nesting level(e.pos);
        if (isAggregate(e)) {
            const bool nests = std::any_of(inner.begin(), inner.end(), [&](const Expr* i) {
                return std::any_of(e.args.begin(), e.args.end(),
                                   [&](const ExprPtr& a) { return a.get() == i; });
            });
            return nests ? nullptr : &e;
        }
        if (e.kind == ExprKind::Name) {
            std::optional<ResolvedColumn> r = resolveColumn(e, scope);
            return r && r->scope == &scope ? &e : nullptr;
        }
        for (const auto& a : e.args)
            if (const Expr* bad = loose(*a))
                return bad;
        return nullptr;
    };
    for (const SelectItem& item : s.items)
        if (const Expr* bad = item.expr ? loose(*item.expr) : &*inner[0])
            fail(QStringLiteral("ORA-00937: not a single-group group function"),
                 item.expr ? bad->pos : item.pos);
    QStringList innerItems;
    for (size_t i = 0; i < inner.size(); ++i) {
        const QString value = expr(*inner[i], scope).sql;
        const QString column = QStringLiteral("\"ORA$A%1\"").arg(i + 1);
        innerItems << value + QStringLiteral(" AS ") + column;
        for (QString& item : items)
            item.replace(value, QStringLiteral("\"ORA$N\".") + column);
    }
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
           QStringLiteral(" FROM (") + block(innerItems, s.groupBy.size()) +
           QStringLiteral(") AS \"ORA$N\"");
}

namespace {

bool sameKind(OracleType a, OracleType b) {
    const auto textual = [](OracleType t) {
        return t == OracleType::Varchar2 || t == OracleType::Clob || t == OracleType::RowId;
    };
    return a == b || a == OracleType::Null || b == OracleType::Null || (textual(a) && textual(b));
}

} // namespace

// WITH name [(columns)] AS (query), ...: each definition is visible to the ones after it and to
// the query, as a table of the columns its query yields (renamed by the column list).
QString Emitter::withClause(const Query& q) {
    QStringList definitions;
    for (const CommonTable& t : q.with) {
        EmittedQuery body = query(*t.query, nullptr);
        CommonTableDef def{t.name.key(), body.columns};
        QStringList names;
        if (!t.columns.empty()) {
            if (t.columns.size() != body.columns.size())
                fail(QStringLiteral("ORA-32038: number of WITH clause column names does not "
                                    "match number of elements in select list"),
                     t.name.pos);
            for (size_t c = 0; c < t.columns.size(); ++c)
                def.columns[c].name = t.columns[c].key();
        }
        for (const ColumnDef& c : def.columns)
            names << quoteIdentifier(c.name);
        definitions << quoteIdentifier(def.name) + u'(' + names.join(QStringLiteral(", ")) +
                           QStringLiteral(") AS (") + body.sql + u')';
        commonTables_.push_back(std::move(def));
    }
    return definitions.isEmpty()
               ? QString()
               : QStringLiteral("WITH ") + definitions.join(QStringLiteral(", ")) + u' ';
}

EmittedQuery Emitter::query(const Query& q, const Scope* parent) {
    const Nesting level(q.pos);
    const size_t visible = commonTables_.size();
    const QString with = withClause(q);
    EmittedQuery out = setQuery(q, parent);
    commonTables_.resize(visible);
    out.sql.prepend(with);
    return out;
}

EmittedQuery Emitter::setQuery(const Query& q, const Scope* parent) {
    if (q.branches.size() == 1)
        return select(*q.branches[0], parent, &q.orderBy);
    EmittedQuery out = select(*q.branches[0], parent, nullptr, true);
    for (size_t b = 1; b < q.branches.size(); ++b) {
        EmittedQuery next = select(*q.branches[b], parent, nullptr, true);
        if (next.columns.size() != out.columns.size())
            fail(QStringLiteral("ORA-01789: query block has incorrect number of result columns"),
                 q.branches[b]->pos);
        for (size_t c = 0; c < out.columns.size(); ++c) {
            if (!sameKind(out.columns[c].type, next.columns[c].type))
                fail(QStringLiteral("ORA-01790: expression must have same datatype as "
                                    "corresponding expression"),
                     q.branches[b]->items.size() > c && q.branches[b]->items[c].expr
                         ? q.branches[b]->items[c].expr->pos
                         : q.branches[b]->pos);
            if (out.columns[c].type == OracleType::Null)
                out.columns[c].type = next.columns[c].type;
        }
        out.sql += QLatin1String(setOperator(q.ops[b - 1])) + next.sql;
    }
    if (!q.orderBy.empty())
        out.sql += QStringLiteral(" ORDER BY ") + orderByClause(q.orderBy, nullptr, out.columns);
    return out;
}

// ---- DML -------------------------------------------------------------------------------------

const CatalogTable& Emitter::dmlTable(const Statement& s, Scope& scope) {
    if (s.table.size() > 2)
        unsupported(QStringLiteral("table name with more than two parts"), s.table[0].pos);
    const QString schema = s.table.size() == 2 ? s.table[0].key() : QString();
    const CatalogTable* ct = catalog_.table(schema, s.table.back().key());
    if (!ct)
        fail(QStringLiteral("ORA-00942: table or view does not exist"), s.table[0].pos);
    SourceTable t;
    t.qualifier = s.alias ? s.alias->key() : ct->name;
    t.sqlAlias = quoteIdentifier(t.qualifier);
    scope.tables.push_back(baseTable(std::move(t), *ct, s.alias.has_value()));
    return *ct;
}

namespace {

const CatalogColumn& targetColumn(const CatalogTable& t, const Ident& name) {
    for (const CatalogColumn& c : t.columns)
        if (c.name == name.key())
            return c;
    invalidIdentifier(u'"' + name.key() + u'"', name.pos);
}

} // namespace

// Values are converted to the column's type with the session's NLS settings, as Oracle converts
// them on INSERT: a text "1,5" lands in a NUMBER column as 1.5 under a decimal comma.
QString Emitter::insert(const Statement& s) {
    Scope scope;
    const CatalogTable& table = dmlTable(s, scope);
    std::vector<const CatalogColumn*> columns;
    if (s.columns.empty()) {
        for (const CatalogColumn& c : table.columns)
            columns.push_back(&c);
    } else {
        for (const Ident& name : s.columns) {
            const CatalogColumn* c = &targetColumn(table, name);
            if (std::find(columns.begin(), columns.end(), c) != columns.end())
                fail(QStringLiteral("ORA-00957: duplicate column name"), name.pos);
            columns.push_back(c);
        }
    }
    QStringList names;
    for (const CatalogColumn* c : columns)
        names << quoteIdentifier(c->name);
    QString head = QStringLiteral("INSERT INTO ") +
                   quoteIdentifier(sqliteTableName(table.schema, table.name)) +
                   QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") ");
    auto checkCount = [&](size_t n, SourcePos pos) {
        if (n > columns.size())
            fail(QStringLiteral("ORA-00913: too many values"), pos);
        if (n < columns.size())
            fail(QStringLiteral("ORA-00947: not enough values"), pos);
    };
    Scope empty;
    if (s.query) {
        EmittedQuery q = query(*s.query, nullptr);
        checkCount(q.columns.size(), s.query->pos);
        QStringList values;
        bool converted = false;
        for (size_t i = 0; i < columns.size(); ++i) {
            Typed v;
            v.sql = QStringLiteral("\"ORA$S\".") + quoteIdentifier(q.columns[i].name);
            v.type = q.columns[i].type;
            Typed c = convertTo(v, columns[i]->type, s.query->pos);
            converted = converted || c.sql != v.sql;
            values << c.sql;
        }
        if (!converted)
            return head + q.sql;
        return head + QStringLiteral("SELECT ") + values.join(QStringLiteral(", ")) +
               QStringLiteral(" FROM (") + q.sql + QStringLiteral(") AS \"ORA$S\"");
    }
    const auto& row = s.rows.front();
    checkCount(row.size(), s.pos);
    QStringList values;
    for (size_t i = 0; i < columns.size(); ++i)
        values << convertTo(expr(*row[i], empty), columns[i]->type, row[i]->pos).sql;
    return head + QStringLiteral("VALUES (") + values.join(QStringLiteral(", ")) + u')';
}

QString Emitter::update(const Statement& s) {
    Scope scope;
    const CatalogTable& table = dmlTable(s, scope);
    QStringList sets;
    for (const Assignment& a : s.sets) {
        const CatalogColumn& c = targetColumn(table, a.column);
        sets << quoteIdentifier(c.name) + QStringLiteral(" = ") +
                    convertTo(expr(*a.value, scope), c.type, a.value->pos).sql;
    }
    QString sql = QStringLiteral("UPDATE ") + scope.tables[0].fromSql + QStringLiteral(" SET ") +
                  sets.join(QStringLiteral(", "));
    if (s.where)
        sql += QStringLiteral(" WHERE ") + expr(*s.where, scope).sql;
    return sql;
}

QString Emitter::remove(const Statement& s) {
    Scope scope;
    dmlTable(s, scope);
    QString sql = QStringLiteral("DELETE FROM ") + scope.tables[0].fromSql;
    if (s.where)
        sql += QStringLiteral(" WHERE ") + expr(*s.where, scope).sql;
    return sql;
}

void Emitter::dml(const Statement& s, std::vector<db::CompiledStep>& steps) {
    switch (s.kind) {
    case StatementKind::Insert:
        steps.push_back(step(insert(s)));
        break;
    case StatementKind::Update:
        steps.push_back(step(update(s)));
        break;
    case StatementKind::Delete:
        steps.push_back(step(remove(s)));
        break;
    default:
        break;
    }
}

// A block runs as one step per statement: a procedure call becomes "SELECT <function>(args)"
// (procedures are SQLite functions called for their effect), DML its own statement.
void Emitter::blockSteps(const Statement& s, std::vector<db::CompiledStep>& steps) {
    switch (s.kind) {
    case StatementKind::Block: {
        const Nesting level(s.pos);
        for (const Statement& inner : s.body)
            blockSteps(inner, steps);
        return;
    }
    case StatementKind::Call: {
        const Expr& e = *s.call;
        const CatalogRoutine* r = findRoutine(e.name);
        if (!r)
            fail(QStringLiteral("PLS-00201: identifier '%1' must be declared")
                     .arg(dottedKey(e.name)),
                 e.pos);
        if (!r->isProcedure)
            fail(QStringLiteral("PLS-00221: '%1' is not a procedure or is undefined").arg(r->name),
                 e.pos);
        Scope empty;
        steps.push_back(step(QStringLiteral("SELECT ") + routineCall(*r, e, empty).sql));
        return;
    }
    case StatementKind::Null:
        return;
    default:
        dml(s, steps);
        return;
    }
}

QString bindMarker(int position) {
    return QChar(1) + QString::number(position) + QChar(2);
}

QString placeBinds(const QString& sqlWithMarkers, std::vector<int>& positions) {
    QString sql;
    sql.reserve(sqlWithMarkers.size());
    QChar quote;
    for (int i = 0; i < sqlWithMarkers.size(); ++i) {
        QChar c = sqlWithMarkers[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            sql += c;
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            sql += c;
        } else if (c == QChar(1)) {
            int end = sqlWithMarkers.indexOf(QChar(2), i);
            positions.push_back(sqlWithMarkers.mid(i + 1, end - i - 1).toInt());
            sql += u'?';
            i = end;
        } else {
            sql += c;
        }
    }
    return sql;
}

db::CompiledStep Emitter::step(const QString& sqlWithMarkers) const {
    db::CompiledStep out;
    out.sql = placeBinds(sqlWithMarkers, out.parameters).toUtf8();
    out.constants = constants_;
    return out;
}

QString Emitter::constantMarker(const QString& text) {
    constants_.push_back(Variant::string(text));
    return bindMarker(-int(constants_.size()));
}

db::CompiledStatement Emitter::statement(const Statement& s) {
    db::CompiledStatement out;
    switch (s.kind) {
    case StatementKind::Select: {
        EmittedQuery q = query(*s.query, nullptr);
        out.steps.push_back(step(q.sql));
        for (const ColumnDef& c : q.columns)
            out.columns.push_back(db::ColumnInfo{c.name, fieldType(c.type)});
        break;
    }
    case StatementKind::Insert:
    case StatementKind::Update:
    case StatementKind::Delete:
        dml(s, out.steps);
        break;
    default:
        blockSteps(s, out.steps);
        if (out.steps.empty())
            out.steps.push_back(step(QStringLiteral("SELECT NULL WHERE 0")));
        break;
    }
    return out;
}

} // namespace qelta::plantdb::sql
