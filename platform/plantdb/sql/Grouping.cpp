// Oracle's rule for aggregate queries: every select-list, HAVING and ORDER BY expression of a
// grouped query is built from GROUP BY expressions, aggregates, constants and binds
// (ORA-00979), and a query with an aggregate but no GROUP BY names no column outside one
// (ORA-00937). SQLite accepts such queries and returns an arbitrary row's value, so the rule is
// checked here. Expressions are compared by their emitted SQL, which has every name resolved.

#include "Diagnostics.h"
#include "Emitter.h"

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
// aggregate, or null.
const Expr* Emitter::ungrouped(const Expr& e, Scope& scope, const QStringList& groups) {
    if (isAggregate(e) || e.kind == ExprKind::Subquery || e.kind == ExprKind::Exists ||
        e.kind == ExprKind::Quantified || e.kind == ExprKind::InQuery)
        return e.kind == ExprKind::InQuery || e.kind == ExprKind::Quantified
                   ? ungrouped(*e.args[0], scope, groups)
                   : nullptr;
    if (!groups.isEmpty() && e.kind != ExprKind::Placeholder && e.kind != ExprKind::String &&
        e.kind != ExprKind::Number && groups.contains(expr(e, scope).sql))
        return nullptr;
    if (e.kind == ExprKind::Name) {
        // a column of an enclosing query is a constant for this one
        std::optional<ResolvedColumn> r = resolveColumn(e, scope);
        return r && r->scope == &scope ? &e : nullptr;
    }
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

} // namespace qelta::plantdb::sql
