// What the Oracle front end knows of the plant schema: tables and views with their columns and
// Oracle types, and the packaged or stand-alone routines with their result types. The front end
// resolves names against it (a column, a table, or a routine called without parentheses), expands
// "*" and types the result columns; the plant database supplies it.
//
// Naming contract with the SQLite side:
//   table or view SCHEMA.NAME          -> SQLite identifier "SCHEMA.NAME" (upper case, quoted)
//   routine SCHEMA.NAME / SCHEMA.PKG.NAME -> SQLite function SCHEMA$NAME / SCHEMA$PKG$NAME
//   (procedures are SQLite functions too, called for their effect; their value is ignored)
#pragma once

#include <QString>
#include <vector>

namespace qelta::plantdb {

enum class OracleType { Number, Varchar2, Date, Blob, Clob, RowId, Null };

struct CatalogColumn {
    QString name; // upper case
    OracleType type = OracleType::Varchar2;
};

struct CatalogTable {
    QString schema; // upper case; empty for DUAL
    QString name;
    std::vector<CatalogColumn> columns;
    bool isView = false;
};

struct CatalogRoutine {
    QString schema;
    QString package; // empty for a stand-alone routine
    QString name;
    bool isProcedure = false;
    OracleType returns = OracleType::Number;
    int minArgs = 0;
    int maxArgs = 0;
};

class Catalog {
public:
    virtual ~Catalog() = default;
    // Names are given upper-cased; nullptr when there is no such object.
    virtual const CatalogTable* table(const QString& schema, const QString& name) const = 0;
    virtual const CatalogRoutine* routine(const QString& schema, const QString& package,
                                          const QString& name) const = 0;
};

// SQLite names of catalog objects, per the contract above.
inline QString sqliteTableName(const QString& schema, const QString& name) {
    return schema.isEmpty() ? name : schema + u'.' + name;
}
inline QString sqliteRoutineName(const CatalogRoutine& r) {
    return r.package.isEmpty() ? r.schema + u'$' + r.name
                               : r.schema + u'$' + r.package + u'$' + r.name;
}

} // namespace qelta::plantdb
