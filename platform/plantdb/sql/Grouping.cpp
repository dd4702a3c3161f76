// Oracle's rule for aggregate queries: every select-list, HAVING and ORDER BY expression of a
// grouped query is built from GROUP BY expressions, aggregates, constants and binds
// (ORA-00979), and a query with an aggregate but no GROUP BY names no column outside one
// (ORA-00937). SQLite accepts such queries and returns an arbitrary row's value, so the rule is
// checked here. Expressions are compared by their emitted SQL, which has every name resolved.

#include "Diagnostics.h"
#include "Emitter.h"
#include "HashGroups.h"
#include "Nesting.h"

#include <QScopedValueRollback>

namespace qelta::plantdb::sql {

namespace {} // namespace

// An aggregate call (with OVER it is an analytic function, which works per row).
bool isAggregate(const Expr& e) {
    if (e.kind != ExprKind::Call || e.name.size() != 1 || e.name[0].quoted || e.over)
        return false;
    const QString n = e.name[0].key();
    return n == QLatin1String("COUNT") || n == QLatin1String("SUM") || n == QLatin1String("AVG") ||
           n == QLatin1String("MIN") || n == QLatin1String("MAX") || n == QLatin1String("LISTAGG");
}

// The first aggregate call in `e` outside subqueries, or null.
const Expr* findAggregate(const Expr& e) {
    const Nesting level(e.pos);
    if (isAggregate(e))
        return &e;
    for (const auto& a : e.args)
        if (const Expr* found = findAggregate(*a))
            return found;
    return nullptr;
}

bool containsAggregate(const Expr& e) {
    return findAggregate(e) != nullptr;
}

namespace {
void collectNested(const Expr& e, bool insideAggregate, std::vector<const Expr*>& out) {
    const Nesting level(e.pos);
    if (insideAggregate && isAggregate(e)) {
        out.push_back(&e);
        return;
    }
    const bool aggregate = insideAggregate || isAggregate(e);
    for (const auto& a : e.args)
        collectNested(*a, aggregate, out);
}
} // namespace

std::vector<const Expr*> nestedAggregates(const Select& s) {
    std::vector<const Expr*> out;
    for (const SelectItem& item : s.items)
        if (item.expr)
            collectNested(*item.expr, false, out);
    return out;
}

// Where aggregates may not stand: WHERE, GROUP BY, ON (ORA-00934).
void refuseAggregates(const Expr* e) {
    if (e)
        if (const Expr* found = findAggregate(*e))
            fail(QStringLiteral("ORA-00934: group function is not allowed here"), found->pos);
}

// The first column reference of `e` that is neither inside a group expression nor inside an
// aggregate, or null. The level of `e` is held where its operands are looked at; emitting `e`
// holds it by itself.
const Expr* Emitter::ungrouped(const Expr& e, Scope& scope, const QStringList& groups) {
    if (isAggregate(e) || e.kind == ExprKind::Subquery || e.kind == ExprKind::Exists ||
        e.kind == ExprKind::Quantified || e.kind == ExprKind::InQuery) {
        const Nesting level(e.pos);
        return e.kind == ExprKind::InQuery || e.kind == ExprKind::Quantified
                   ? ungrouped(*e.args[0], scope, groups)
                   : nullptr;
    }
    if (!groups.isEmpty() && e.kind != ExprKind::Placeholder && e.kind != ExprKind::String &&
        e.kind != ExprKind::Number && groups.contains(expr(e, scope).sql))
        return nullptr;
    if (e.kind == ExprKind::Name) {
        // a column of an enclosing query is a constant for this one
        std::optional<ResolvedColumn> r = resolveColumn(e, scope);
        return r && r->scope == &scope ? &e : nullptr;
    }
    const Nesting level(e.pos);
    for (const auto& a : e.args)
        if (const Expr* bad = ungrouped(*a, scope, groups))
            return bad;
    return nullptr;
}

void Emitter::checkGrouping(const Select& s, Scope& scope, const std::vector<OrderItem>* orderBy) {
    bool aggregates = s.having != nullptr;
    for (const SelectItem& item : s.items)
        aggregates = aggregates || (item.expr && containsAggregate(*item.expr));
    if (s.groupBy.empty() && !aggregates)
        return;
    QStringList groups;
    for (const ExprPtr& g : s.groupBy)
        groups << expr(*g, scope).sql;
    const QString message = s.groupBy.empty()
                                ? QStringLiteral("ORA-00937: not a single-group group function")
                                : QStringLiteral("ORA-00979: not a GROUP BY expression");
    for (const SelectItem& item : s.items) {
        if (item.star)
            fail(message, item.pos);
        if (const Expr* bad = ungrouped(*item.expr, scope, groups))
            fail(message, bad->pos);
    }
    if (s.having)
        if (const Expr* bad = ungrouped(*s.having, scope, groups))
            fail(message, bad->pos);
    if (!orderBy)
        return;
    for (const OrderItem& o : *orderBy) {
        const Expr& e = *o.expr;
        bool selectName = e.kind == ExprKind::Name && e.name.size() == 1 && scope.selectAliases &&
                          std::any_of(scope.selectAliases->begin(), scope.selectAliases->end(),
                                      [&](const auto& a) { return a.first == e.name[0].key(); });
        if (e.kind == ExprKind::Number || selectName)
            continue;
        if (const Expr* bad = ungrouped(e, scope, groups))
            fail(message, bad->pos);
    }
}

// ---- grouping in a hash table ----------------------------------------------------------------
//
// A block with GROUP BY is emitted as the statement of its rows (FROM and WHERE, the group
// expressions, what the aggregates read) handed to ORA$GROUPS, which groups them in one pass; the
// block's select list, HAVING (a WHERE there) and ORDER BY read the grouped rows. A block is
// grouped that way when it has FROM items, plain aggregates (COUNT, SUM, AVG, MIN, MAX without
// DISTINCT, none nested or analytic) and no ROWNUM limit; otherwise, or when the grouped rows
// cannot answer a column it reads, SQLite groups it by sorting.

namespace {

bool plainAggregates(const Expr& e, bool insideAggregate = false) {
    const Nesting level(e.pos);
    const bool aggregate = isAggregate(e);
    if (e.over || e.withinGroup || (aggregate && (e.distinct || insideAggregate)))
        return false;
    if (aggregate && e.name[0].key() == QLatin1String("LISTAGG"))
        return false;
    return std::all_of(e.args.begin(), e.args.end(), [&](const ExprPtr& a) {
        return plainAggregates(*a, insideAggregate || aggregate);
    });
}

} // namespace

QString HashGrouping::keyColumn(qsizetype k) const {
    return QStringLiteral("\"ORA$G\".\"C%1\"").arg(k);
}

QString HashGrouping::aggregateColumn(const QString& function, bool star, const QString& argument) {
    QString output = QStringLiteral("R");
    if (!star) {
        qsizetype v = values.indexOf(argument);
        if (v < 0) {
            v = values.size();
            values << argument;
        }
        static const QHash<QString, QChar> letters{
            {QStringLiteral("COUNT"), u'C'}, {QStringLiteral("SUM"), u'S'},
            {QStringLiteral("AVG"), u'A'},   {QStringLiteral("MIN"), u'm'},
            {QStringLiteral("MAX"), u'M'}};
        output = letters.value(function) + QString::number(groupValues.size() + v);
    }
    qsizetype o = outputs.indexOf(output);
    if (o < 0) {
        o = outputs.size();
        outputs << output;
    }
    return keyColumn(groupValues.size() + o);
}

bool Emitter::groupsInHashTable(const Select& s, const std::vector<OrderItem>* orderBy,
                                bool limitInside, const QString& from) const {
    if (hashGrouping_ || s.groupBy.empty() || s.groupBy.size() > size_t(HashGroupMaxKeys) ||
        s.rollup || limitInside || from.isEmpty() || !nestedAggregates(s).empty() ||
        (s.having && !plainAggregates(*s.having)))
        return false;
    for (const SelectItem& item : s.items)
        if (item.star || !plainAggregates(*item.expr))
            return false;
    if (orderBy)
        for (const OrderItem& o : *orderBy)
            if (!plainAggregates(*o.expr))
                return false;
    return true;
}

// What a grouped block reads from its groups: an aggregate of the block its column of the grouped
// rows (the aggregate's own arguments feed the rows), a group expression its key column. A column
// of the block read by a subquery must be a group value; otherwise the block is not grouped here.
Typed Emitter::groupedRowsExpr(const Expr& e, Scope& scope) {
    HashGrouping& g = *hashGrouping_;
    if (aggregateDepth_ > 0)
        return node(e, scope);
    const bool own = &scope == g.scope;
    if (own && isAggregate(e)) {
        const QScopedValueRollback<int> inside(aggregateDepth_, aggregateDepth_ + 1);
        return node(e, scope);
    }
    const int looseBefore = g.loose;
    Typed t = node(e, scope);
    if (e.kind == ExprKind::Placeholder || e.kind == ExprKind::String ||
        e.kind == ExprKind::Number)
        return t;
    bool blockColumn = false;
    if (e.kind == ExprKind::Name) {
        const std::optional<ResolvedColumn> r = resolveColumn(e, scope);
        blockColumn = r && r->scope == g.scope;
        if (!blockColumn)
            return t;
    } else if (!own) {
        return t;
    }
    if (const qsizetype k = g.groupValues.indexOf(t.sql); k >= 0) {
        g.loose = looseBefore; // the group value covers the columns inside it
        t.sql = g.keyColumn(k);
        t.inexact = false;
        return t;
    }
    if (blockColumn && !own)
        throw NotHashable{};
    g.loose += blockColumn;
    return t;
}

std::optional<EmittedQuery> Emitter::hashGrouped(const Select& s, Scope& scope,
                                                 const std::vector<OrderItem>* orderBy,
                                                 const GroupedBlock& block) {
    HashGrouping g;
    g.scope = &scope;
    g.groupValues = block.groupValues;
    EmittedQuery out;
    QStringList items;
    QString having, order;
    std::vector<std::pair<QString, Typed>> aliases;
    // what a subquery left half emitted would leave behind when NotHashable unwinds it
    const size_t commonTables = commonTables_.size();
    const QScopedValueRollback<const QStringList*> nulledGroups(nulledGroups_);
    const QScopedValueRollback<int> aggregateDepth(aggregateDepth_);
    try {
        const QScopedValueRollback<HashGrouping*> grouping(hashGrouping_, &g);
        having = s.having ? expr(*s.having, scope).sql : QString();
        selectList(s, scope, items, out.columns, aliases);
        scope.selectAliases = &aliases;
        {
            // Oracle's grouping rule reads the block as written
            const QScopedValueRollback<HashGrouping*> asWritten(hashGrouping_, nullptr);
            checkGrouping(s, scope, orderBy);
        }
        if (orderBy && !orderBy->empty())
            order = orderByClause(*orderBy, &scope, out.columns);
    } catch (const NotHashable&) {
        scope.selectAliases = nullptr;
        commonTables_.resize(commonTables);
        return std::nullopt;
    }
    scope.selectAliases = nullptr;
    if (g.loose > 0 || g.groupValues.size() + g.outputs.size() > HashGroupMaxColumns)
        return std::nullopt;
    out.sql = hashGroupedSql(s, scope, block, g, items, having, order);
    if (out.sql.isEmpty())
        return std::nullopt;
    out.limitable = true;
    return out;
}

// The block over ORA$GROUPS; empty when its rows' statement takes more binds than the function.
QString Emitter::hashGroupedSql(const Select& s, Scope& scope, const GroupedBlock& block,
                                const HashGrouping& g, const QStringList& items,
                                const QString& having, const QString& order) {
    const QString& from = keepsViewUnmerged(s, scope, routineColumnReads_ > block.routineReadsBefore)
                              ? scope.tables[0].unmergedFromSql
                              : block.from;
    QString rows = QStringLiteral("SELECT ") + (block.groups + g.values).join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM ") + from;
    if (!block.where.isEmpty())
        rows += QStringLiteral(" WHERE ") + block.where.join(QStringLiteral(" AND "));
    std::vector<int> binds;
    rows = placeBinds(rows, binds);
    if (binds.size() > size_t(HashGroupMaxParameters))
        return QString();
    // The rows' statement goes in as a bound value, and the binds it holds (those of grouped
    // blocks nested in it too) as the values after the shape.
    QString arguments = constantMarker(rows) + QStringLiteral(", '") +
                        QString::number(g.groupValues.size()) + u';' + g.outputs.join(u',') + u'\'';
    for (int position : binds)
        arguments += QStringLiteral(", ") + bindMarker(position);
    QString sql = QStringLiteral("SELECT ") + (s.distinct ? QStringLiteral("DISTINCT ") : QString()) +
                  items.join(QStringLiteral(", ")) + QStringLiteral(" FROM \"ORA$GROUPS\"(") +
                  arguments + QStringLiteral(") AS \"ORA$G\"");
    if (!having.isEmpty())
        sql += QStringLiteral(" WHERE ") + having;
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    return sql;
}

} // namespace qelta::plantdb::sql
