// Oracle's (+) outer joins rewritten as LEFT JOINs. A WHERE term that marks columns of one table T
// with (+) is a join condition of T: it moves into the ON clause of "LEFT JOIN T", so that it is
// applied while T's rows are matched (a term comparing T(+) with a constant filters T before the
// join, exactly as in Oracle) and a row of the preserved side without a match keeps NULLs. Terms
// without (+) stay in WHERE and are applied after the joins, also when they name T. Tables are
// joined preserved ones first, in FROM order, then each outer table once every table its terms
// name is in place; that covers chains (T3(+) joined to T2, itself joined to T1).

#include "Diagnostics.h"
#include "Emitter.h"
#include "Nesting.h"

#include <set>

namespace qelta::plantdb::sql {

namespace {

struct TermTables {
    std::set<int> marked; // tables whose columns carry (+)
    std::set<int> others; // tables named without (+)
};

class TermWalker {
public:
    TermWalker(const Emitter& emitter, const Scope& scope)
        : emitter_(emitter)
        , scope_(scope) {}

    void walk(const Expr& e, bool underOr, TermTables& out) const {
        const Nesting level(e.pos);
        if (e.kind == ExprKind::Name) {
            noteName(e, underOr, out);
            return;
        }
        bool orLike = underOr || e.kind == ExprKind::Or || e.kind == ExprKind::InList ||
                      e.kind == ExprKind::InQuery;
        for (const auto& a : e.args)
            walk(*a, orLike, out);
    }

private:
    void noteName(const Expr& e, bool underOr, TermTables& out) const {
        std::optional<ResolvedColumn> r = emitter_.resolveColumn(e, scope_);
        if (e.outerMark) {
            if (underOr)
                fail(QStringLiteral(
                         "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"),
                     e.pos);
            if (!r || r->scope != &scope_)
                fail(QStringLiteral(
                         "ORA-01705: an outer join cannot be specified on a correlation column"),
                     e.pos);
            out.marked.insert(r->table);
        } else if (r && r->scope == &scope_) {
            out.others.insert(r->table);
        }
    }

    const Emitter& emitter_;
    const Scope& scope_;
};

} // namespace

void conjuncts(const Expr* e, std::vector<const Expr*>& out) {
    if (!e)
        return;
    const Nesting level(e->pos);
    if (e->kind == ExprKind::And) {
        conjuncts(e->args[0].get(), out);
        conjuncts(e->args[1].get(), out);
        return;
    }
    out.push_back(e);
}

JoinPlan planJoins(const Emitter& emitter, const Scope& scope,
                   const std::vector<const Expr*>& terms, SourcePos at) {
    const int n = int(scope.tables.size());
    JoinPlan plan;
    plan.outer.assign(n, false);
    plan.on.resize(n);
    std::vector<std::set<int>> dependsOn(n);

    TermWalker walker(emitter, scope);
    for (const Expr* term : terms) {
        TermTables t;
        walker.walk(*term, false, t);
        if (t.marked.empty()) {
            plan.where.push_back(term);
            continue;
        }
        if (t.marked.size() > 1)
            fail(QStringLiteral("ORA-01468: a predicate may reference only one outer-joined table"),
                 term->pos);
        int table = *t.marked.begin();
        t.others.erase(table);
        plan.outer[table] = true;
        plan.on[table].push_back(term);
        dependsOn[table].insert(t.others.begin(), t.others.end());
    }

    std::vector<bool> placed(n, false);
    for (int i = 0; i < n; ++i) {
        if (!plan.outer[i]) {
            plan.order.push_back(i);
            placed[i] = true;
        }
    }
    if (plan.order.empty() && n > 0)
        fail(QStringLiteral("ORA-01416: two tables cannot be outer-joined to each other"), at);
    while (int(plan.order.size()) < n) {
        bool progress = false;
        for (int i = 0; i < n; ++i) {
            if (placed[i])
                continue;
            bool ready = true;
            for (int d : dependsOn[i])
                ready = ready && placed[d];
            if (ready) {
                plan.order.push_back(i);
                placed[i] = true;
                progress = true;
            }
        }
        if (!progress)
            fail(QStringLiteral("ORA-01416: two tables cannot be outer-joined to each other"), at);
    }
    return plan;
}

} // namespace qelta::plantdb::sql
