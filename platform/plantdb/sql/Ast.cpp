// The tree's one piece of behaviour: freeing it without a nested call per level.

#include "Ast.h"

namespace qelta::plantdb::sql {

namespace {

// Moves the operands of `e` that have operands of their own to `pending`; the ones left are
// leaves, freed with `e` one call deep.
void detachBranches(Expr& e, std::vector<ExprPtr>& pending) {
    for (ExprPtr& a : e.args)
        if (a && !a->args.empty())
            pending.push_back(std::move(a));
}

} // namespace

// Recursing into the operands would take stack for every level of a tree that the parser lets
// grow deeper than its nesting limit (a chain of operators inside a chain). The subtrees are
// taken apart here one node at a time instead; subqueries, windows and orderings still free
// their own expressions when they go, but those nest no deeper than the parser allows.
Expr::~Expr() {
    std::vector<ExprPtr> pending;
    detachBranches(*this, pending);
    while (!pending.empty()) {
        ExprPtr e = std::move(pending.back());
        pending.pop_back();
        detachBranches(*e, pending);
    }
}

} // namespace qelta::plantdb::sql
