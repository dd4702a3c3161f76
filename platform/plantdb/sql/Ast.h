// The tree the parser builds: queries, statements and expressions of the Oracle subset, with the
// source position of every node (for messages) and the token range of every expression (Oracle
// names an unaliased select-list expression by its text). Names are kept as written; resolution
// against the catalog happens when the tree is emitted.
#pragma once

#include "Token.h"

#include <memory>
#include <optional>
#include <vector>

namespace qelta::plantdb::sql {

struct Query;

// One part of a dotted name. Unquoted names compare upper-cased, quoted ones exactly.
struct Ident {
    QString text;
    bool quoted = false;
    SourcePos pos;

    QString key() const { return quoted ? text : text.toUpper(); }
};

enum class ExprKind {
    String,      // text
    Number,      // text as written
    DateLiteral, // DATE 'YYYY-MM-DD'; text
    Null,
    Placeholder,
    Name,    // dotted name: column, pseudo-column or routine without parentheses
    Call,    // dotted name with an argument list
    Unary,   // op: "-" "+" "NOT"
    Binary,  // op: "+" "-" "*" "/" "||"
    Compare, // op: "=" "<>" "<" "<=" ">" ">="
    And,
    Or,
    IsNull,     // negated: IS NOT NULL
    Between,    // args: value, low, high
    InList,     // args: value, items...
    InQuery,    // args: value; query
    Like,       // args: value, pattern[, escape]
    Exists,     // query
    Subquery,   // scalar subquery
    Case,       // args: [operand], when1, then1, ..., [else]; hasOperand, hasElse
    Quantified, // args: value; op; query; text "ANY" or "ALL" (SOME is ANY)
};

struct OrderItem;
struct Window;

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Expr {
    ExprKind kind;
    SourcePos pos;
    int firstToken = 0; // token range, for the Oracle column name of an unaliased expression
    int lastToken = 0;
    QString op;
    QString text;            // literal text
    int placeholder = -1;    // input position of a "?"
    std::vector<Ident> name; // Name, Call
    std::vector<ExprPtr> args;
    std::shared_ptr<Query> query;
    bool negated = false;    // NOT BETWEEN / NOT IN / NOT LIKE / IS NOT NULL / NOT EXISTS
    bool outerMark = false;  // column(+)
    bool distinct = false;   // COUNT(DISTINCT x)
    bool star = false;       // COUNT(*)
    bool hasOperand = false; // simple CASE
    bool hasElse = false;
    // Call: EXTRACT's field, TRIM's mode (L, T, B; empty for TRIM(s)), CAST's type name with
    // its precision and scale in `op` ("10,2"); LISTAGG's WITHIN GROUP ordering; OVER (...)
    std::shared_ptr<std::vector<OrderItem>> withinGroup;
    std::shared_ptr<Window> over;

    Expr(ExprKind k, SourcePos p)
        : kind(k)
        , pos(p) {}
    // Frees the operands in a loop: an operator chain is a tree as deep as it is long.
    ~Expr();
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
};

struct SelectItem {
    ExprPtr expr;              // null for * and alias.*
    std::vector<Ident> starOf; // qualifier of alias.* (empty for a bare *)
    bool star = false;
    std::optional<Ident> alias;
    SourcePos pos;
};

// How a FROM item joins the ones before it: a comma, or an ANSI join with its ON condition.
enum class JoinKind { Comma, Inner, Left, Cross };

struct FromItem {
    std::vector<Ident> table; // SCHEMA.NAME or NAME; empty for a subquery
    std::shared_ptr<Query> derived;
    std::optional<Ident> alias;
    JoinKind join = JoinKind::Comma;
    ExprPtr on;
    SourcePos pos;
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<FromItem> from;
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    bool rollup = false; // GROUP BY ROLLUP (groupBy)
    ExprPtr having;
    SourcePos pos;
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
    std::optional<bool> nullsFirst;
};

// OVER (PARTITION BY ... ORDER BY ... [frame]) of an analytic function.
struct Window {
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> orderBy;
    QString frame; // "ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW" as written, or empty
};

enum class SetOp { UnionAll, Union, Intersect, Minus };

// WITH name [(columns)] AS (query)
struct CommonTable {
    Ident name;
    std::vector<Ident> columns;
    std::shared_ptr<Query> query;
};

struct Query {
    std::vector<CommonTable> with;
    std::vector<std::unique_ptr<Select>> branches;
    std::vector<SetOp> ops; // between branches
    std::vector<OrderItem> orderBy;
    SourcePos pos;
};

struct Assignment {
    Ident column;
    ExprPtr value;
};

enum class StatementKind { Select, Insert, Update, Delete, Call, Block, Null };

struct Statement {
    StatementKind kind = StatementKind::Null;
    SourcePos pos;
    std::shared_ptr<Query> query; // Select; INSERT ... SELECT
    std::vector<Ident> table;     // DML target
    std::optional<Ident> alias;
    std::vector<Ident> columns;             // INSERT column list
    std::vector<std::vector<ExprPtr>> rows; // INSERT VALUES
    std::vector<Assignment> sets;           // UPDATE
    ExprPtr where;
    ExprPtr call;                // Call: a Name or Call expression
    std::vector<Statement> body; // Block
};

} // namespace qelta::plantdb::sql
