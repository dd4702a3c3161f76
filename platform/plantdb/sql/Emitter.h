// The second half of the front end: walks the parsed tree, resolves every name against the catalog
// and the FROM clauses in scope, types every expression with its Oracle type, and writes SQLite
// SQL that evaluates the statement with Oracle's semantics. Values stay SQLite's own (numbers,
// texts, REAL day numbers for dates); conversions and Oracle-only functions become calls of the
// ORA$ functions that registerOracleFunctions() installs.
//
// Bind markers are written as "\x01<input position>\x02" while a step is built, because parts of
// a statement are not emitted in text order (the outer-join rewrite moves conditions into ON
// clauses); finishing a step turns them into "?" in text order and records the positions.
#pragma once

#include "Ast.h"
#include "Catalog.h"

#include "db/SqliteDriver.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace qelta::plantdb::sql {

struct ColumnDef {
    QString name; // as Oracle names the column
    OracleType type = OracleType::Null;
    // Its value calls a PL/SQL routine, directly or through a column of an inline view.
    bool callsRoutine = false;
};

// An emitted expression. `bind` marks a "?" whose type is known only at run time (`bound` is the
// type of the value bound, Null when not known); `null` the NULL literal. Both have type Null and
// take the type their context asks for.
struct Typed {
    QString sql;
    OracleType type = OracleType::Null;
    bool bind = false;
    OracleType bound = OracleType::Null;
    bool null = false;
    // A whole number by construction (an integer literal, a count, a date truncated to the day
    // and sums and products of those): binary arithmetic on it is exact.
    bool integral = false;
    // A NUMBER computed in binary that may be off its decimal value in the last bits; it is
    // taken to 15 significant digits where it is looked at (see decimal()).
    bool inexact = false;

    bool untyped() const { return bind || null || type == OracleType::Null; }
};

// One table of a FROM clause as names see it.
struct SourceTable {
    QString qualifier; // alias key, or the table's own name when it has no alias
    QString schema;    // for matching SCHEMA.TABLE.COLUMN (unaliased base tables only)
    bool matchable = true;
    QString sqlAlias; // quoted alias used in the emitted SQL
    QString fromSql;  // the FROM item as emitted
    // An inline view without a row limit of its own, kept a subquery SQLite does not merge
    // (" LIMIT -1", no limit); empty for other FROM items.
    QString unmergedFromSql;
    bool baseTable = false;
    bool view = false;
    bool dual = false;
    std::vector<ColumnDef> columns;
};

struct Scope {
    const Scope* parent = nullptr;
    std::vector<SourceTable> tables;
    bool outerMarksAllowed = false; // while emitting the ON condition of a rewritten outer join
    // While emitting ORDER BY: the select list's names and values, which Oracle lets an ORDER BY
    // expression use where no column of that name exists.
    const std::vector<std::pair<QString, Typed>>* selectAliases = nullptr;
};

struct ResolvedColumn {
    const Scope* scope = nullptr;
    int table = -1;
    int column = -1; // -1 with rowid
    bool rowid = false;
};

struct EmittedQuery {
    QString sql;
    std::vector<ColumnDef> columns;
    // One query block without a row limit of its own: " LIMIT -1" may follow it.
    bool limitable = false;
};

// A query block grouped through ORA$GROUPS (HashGroups.h) while its HAVING, select list and ORDER
// BY are emitted: they read the grouped rows, whose columns are the group values and then one per
// distinct aggregate. `loose` counts columns of the block read outside both, which the grouped
// rows do not have (a column inside a group expression the block could not recognise whole).
struct HashGrouping {
    const Scope* scope = nullptr;
    QStringList groupValues; // the group expressions as the block emits them
    QStringList values;      // what the aggregates read, after the group values
    QStringList outputs;     // the aggregates' columns: "S12", "C12", "R", ...
    int loose = 0;

    QString keyColumn(qsizetype k) const;
    QString aggregateColumn(const QString& function, bool star, const QString& argument);
};

// Thrown while a block is emitted for ORA$GROUPS when it cannot be: the block is emitted again
// and grouped by SQLite.
struct NotHashable {};

// A WITH definition as FROM items see it: its name (upper case) and columns.
struct CommonTableDef {
    QString name;
    std::vector<ColumnDef> columns;
};

class Emitter {
public:
    Emitter(const Catalog& catalog, const TokenList& tokens, const QStringList& parameterNames,
            const std::vector<OracleType>& parameterTypes = {});

    db::CompiledStatement statement(const Statement& s);

    // Expressions (Expressions.cpp)
    Typed expr(const Expr& e, Scope& scope);
    Typed toNumber(Typed t, SourcePos pos) const;
    Typed toDate(Typed t, SourcePos pos) const;
    Typed toText(Typed t, SourcePos pos) const;
    Typed convertTo(Typed t, OracleType type, SourcePos pos) const;
    // `t` as a value is looked at: a computed NUMBER as the decimal Oracle would hold.
    Typed decimal(Typed t) const;
    void harmonize(const std::vector<Typed*>& operands, SourcePos pos) const;
    std::optional<ResolvedColumn> resolveColumn(const Expr& e, const Scope& scope) const;
    QString columnName(const Expr& e) const;

    // Builtin Oracle functions (Builtins.cpp); false when `name` is not one.
    bool builtin(const QString& name, const Expr& call, Scope& scope, Typed& out);
    QString window(const Window& w, Scope& scope);
    QString withinGroup(const std::vector<OrderItem>& order, Scope& scope);

    // Queries (Emitter.cpp)
    EmittedQuery query(const Query& q, const Scope* parent);

    const Catalog& catalog() const { return catalog_; }

private:
    QString withClause(const Query& q);
    EmittedQuery setQuery(const Query& q, const Scope* parent);
    Typed quantified(const Expr& e, Typed value, Scope& scope);
    EmittedQuery select(const Select& s, const Scope* parent, const std::vector<OrderItem>* orderBy,
                        bool compoundBranch = false);
    QString rowLimit(const Select& s, Scope& scope, std::vector<const Expr*>& terms, bool ordered,
                     bool compoundBranch, bool& inside);
    QString rollup(const Select& s, Scope& scope, const QStringList& groupValues,
                   const std::function<QString(const QStringList&, qsizetype)>& block);
    QString nested(const Select& s, Scope& scope, const std::vector<const Expr*>& inner,
                   QStringList items,
                   const std::function<QString(const QStringList&, qsizetype)>& block);
    Typed node(const Expr& e, Scope& scope);
    // Grouping through ORA$GROUPS (Grouping.cpp)
    struct GroupedBlock {
        QString from;
        QStringList where;
        QStringList groups;      // as the rows are grouped (computed numbers as decimals)
        QStringList groupValues; // as the block's expressions emit them
        int routineReadsBefore = 0;
    };
    bool groupsInHashTable(const Select& s, const std::vector<OrderItem>* orderBy,
                           bool limitInside, const QString& from) const;
    std::optional<EmittedQuery> hashGrouped(const Select& s, Scope& scope,
                                            const std::vector<OrderItem>* orderBy,
                                            const GroupedBlock& block);
    QString hashGroupedSql(const Select& s, Scope& scope, const GroupedBlock& block,
                           const HashGrouping& g, const QStringList& items, const QString& having,
                           const QString& order);
    Typed groupedRowsExpr(const Expr& e, Scope& scope);
    bool keepsViewUnmerged(const Select& s, const Scope& scope, bool readsRoutineValues) const;
    void addFromItem(const FromItem& f, Scope& scope, const Scope* parent);
    void selectList(const Select& s, Scope& scope, QStringList& sqlItems,
                    std::vector<ColumnDef>& columns,
                    std::vector<std::pair<QString, Typed>>& aliases);
    QString fromClause(const Select& s, Scope& scope, const std::vector<const Expr*>& terms,
                       QStringList& whereParts);
    QString ansiJoins(const Select& s, Scope& scope);
    QString orderByClause(const std::vector<OrderItem>& items, Scope* scope,
                          const std::vector<ColumnDef>& columns);
    const SourceTable* findQualifier(const std::vector<Ident>& parts, const Scope& scope,
                                     const Scope** in) const;
    Typed name(const Expr& e, Scope& scope);
    Typed call(const Expr& e, Scope& scope);
    Typed routineCall(const CatalogRoutine& r, const Expr& e, Scope& scope);
    const CatalogRoutine* findRoutine(const std::vector<Ident>& parts) const;
    Typed concat(const Expr& e, Scope& scope);
    Typed arithmetic(const Expr& e, Scope& scope);
    Typed caseExpr(const Expr& e, Scope& scope);
    Typed inQuery(const Expr& e, Scope& scope);
    Typed predicate(const Expr& e, Scope& scope);
    void checkGrouping(const Select& s, Scope& scope, const std::vector<OrderItem>* orderBy);
    const Expr* ungrouped(const Expr& e, Scope& scope, const QStringList& groups);
    Typed scalarSubquery(const Expr& e, Scope& scope);

    db::CompiledStep step(const QString& sqlWithMarkers) const;
    // The marker of a text the steps bind as a value of their own instead of quoting it.
    QString constantMarker(const QString& text);
    void dml(const Statement& s, std::vector<db::CompiledStep>& steps);
    QString insert(const Statement& s);
    QString update(const Statement& s);
    QString remove(const Statement& s);
    const CatalogTable& dmlTable(const Statement& s, Scope& scope);
    void blockSteps(const Statement& s, std::vector<db::CompiledStep>& steps);

    const Catalog& catalog_;
    const TokenList& tokens_;
    QStringList parameterNames_;
    std::vector<OracleType> parameterTypes_;
    std::vector<CommonTableDef> commonTables_; // the WITH definitions in scope, innermost last
    // While a ROLLUP level's select list is emitted: the group expressions it rolls up, which
    // read as NULL outside aggregates.
    const QStringList* nulledGroups_ = nullptr;
    // While a block grouped through ORA$GROUPS emits what reads its groups.
    HashGrouping* hashGrouping_ = nullptr;
    int aggregateDepth_ = 0;
    int generatedAliases_ = 0;
    // Counts of emitted routine calls and of reads of columns whose value calls one; a query
    // block compares them before and after emitting a part of itself.
    int routineValues_ = 0;
    int routineColumnReads_ = 0;
    // Texts bound as constants of the steps (the statements of grouped rows): a grouped block
    // nested in another one's rows would otherwise be quoted once more at every level, its
    // quotes doubling each time.
    std::vector<Variant> constants_;
};

// The marker of the value bound at input `position` while a step is built, and `sql` with every
// marker outside quotes turned into "?" (`positions` gets their input positions in text order).
// A negative position is a constant of the step (db::CompiledStep::parameters).
QString bindMarker(int position);
QString placeBinds(const QString& sql, std::vector<int>& positions);
// "name" with inner double quotes doubled.
QString quoteIdentifier(const QString& name);
// 'text' with inner single quotes doubled.
QString quoteString(const QString& text);
// Aggregates (Grouping.cpp): whether a call is one, the first one in an expression, and the
// refusal of one where Oracle allows none (ORA-00934).
bool isAggregate(const Expr& e);
const Expr* findAggregate(const Expr& e);
bool containsAggregate(const Expr& e);
void refuseAggregates(const Expr* e);
// The aggregates nested in another aggregate of the select list (MAX(COUNT(*))).
std::vector<const Expr*> nestedAggregates(const Select& s);
// Splits a condition into its top-level AND terms.
void conjuncts(const Expr* e, std::vector<const Expr*>& out);

// The outer-join rewrite (OuterJoins.cpp): which WHERE terms become ON conditions of which table,
// and the order the FROM items are joined in.
struct JoinPlan {
    std::vector<int> order;                   // FROM items: preserved ones first, then outer ones
    std::vector<bool> outer;                  // per FROM item
    std::vector<std::vector<const Expr*>> on; // per FROM item, its ON terms
    std::vector<const Expr*> where;           // terms that stay in WHERE
};
JoinPlan planJoins(const Emitter& emitter, const Scope& scope,
                   const std::vector<const Expr*>& terms, SourcePos at);

} // namespace qelta::plantdb::sql
