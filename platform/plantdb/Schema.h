// The plant schema, defined once: every table and view the module and its packages use, with
// their columns and Oracle types. From this one definition come the SQLite DDL that creates a
// plant database file, the per-session objects each connection creates for itself, and the
// Catalog the Oracle front end resolves names against.
//
// Storage conventions (shared with the SQLite driver): a table or view SCHEMA.NAME is the SQLite
// object "SCHEMA.NAME"; NUMBER columns are declared NUMBER (numeric affinity), VARCHAR2 columns
// VARCHAR2 (text affinity), DATE columns DATE and hold REAL day numbers counted from
// 30 December 1899, BLOB columns hold the bytes of a picture.
//
// Session objects stand for Oracle's global temporary tables: the file has an empty main copy of
// each, and every connection creates a TEMP copy of the same name that shadows it, so a session
// sees only its own rows. Views that read session tables are TEMP views for the same reason.
#pragma once

#include "plantdb/sql/Catalog.h"

#include <QStringList>
#include <vector>

namespace qelta::plantdb {

enum class ObjectKind { Table, View, SessionTable, SessionView };

struct ColumnDef {
    QString name;
    OracleType type = OracleType::Varchar2;
    bool integerKey = false; // the table's INTEGER PRIMARY KEY (SQLite's row id)
};

struct ObjectDef {
    QString schema;
    QString name;
    ObjectKind kind = ObjectKind::Table;
    std::vector<ColumnDef> columns;
    QString constraints;   // extra table constraints, SQLite syntax
    QStringList indexes;   // column lists of secondary indexes
    QString viewBody;      // the view's SELECT, SQLite syntax, columns in `columns` order

    bool isView() const { return kind == ObjectKind::View || kind == ObjectKind::SessionView; }
    bool isSessionObject() const
    {
        return kind == ObjectKind::SessionTable || kind == ObjectKind::SessionView;
    }
    QString sqliteName() const { return sqliteTableName(schema, name); }
};

// Every object of the plant schema, DUAL included.
const std::vector<ObjectDef>& plantObjects();
const ObjectDef* findPlantObject(const QString& schema, const QString& name);

// The packaged and stand-alone routines, each implemented as the SQLite function named by
// sqliteRoutineName().
const std::vector<CatalogRoutine>& plantRoutines();

// Statements creating the whole schema in a new file (tables, views, DUAL's row and the internal
// tables), in dependency order; with `withIndexes` also the secondary indexes, which a bulk load
// creates afterwards with indexDdl() instead.
QStringList mainSchemaDdl(bool withIndexes = true);
QStringList indexDdl();
// Statements a new connection runs to create its session objects (TEMP tables and views).
QStringList sessionDdl();

// The catalog of the plant schema, for the front end.
class PlantCatalog final : public Catalog {
public:
    PlantCatalog();
    const CatalogTable* table(const QString& schema, const QString& name) const override;
    const CatalogRoutine* routine(const QString& schema, const QString& package,
                                  const QString& name) const override;

private:
    std::vector<CatalogTable> tables_;
};

const PlantCatalog& plantCatalog();

// Quotes an identifier for SQLite: "SCHEMA.NAME".
QString quoted(const QString& identifier);

} // namespace qelta::plantdb
