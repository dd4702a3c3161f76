// A small plant schema in a private in-memory SQLite database, for the front end's tests: a test
// catalog with the tables, views and routines the module's statements name, the same tables
// created in SQLite, a few rows, stand-ins for the plant side's functions (ORA$USER,
// ORA$SET_ROLE and the packaged routines), and a runner that compiles a text, binds values and
// returns the result as text so that a test row can state it in one string.
#pragma once

#include "Catalog.h"
#include "OracleSql.h"

#include <QHash>
#include <QStringList>
#include <QVariantList>

struct sqlite3;

namespace qelta::plantdb::test {

class TestCatalog final : public Catalog {
public:
    TestCatalog();
    const CatalogTable* table(const QString& schema, const QString& name) const override;
    const CatalogRoutine* routine(const QString& schema, const QString& package,
                                  const QString& name) const override;
    const std::vector<CatalogTable>& tables() const { return tables_; }

private:
    std::vector<CatalogTable> tables_;
    std::vector<CatalogRoutine> routines_;
};

// What a statement gave: "NAME:Type,..." columns, rows as "a|b;c|d" (NULL for nulls, numbers in
// their shortest form), the rows affected, or the error message.
struct RunResult {
    QString columns;
    QString rows;
    QString error;
};

class OracleFixture {
public:
    OracleFixture();
    ~OracleFixture();
    OracleFixture(const OracleFixture&) = delete;
    OracleFixture& operator=(const OracleFixture&) = delete;

    RunResult run(const QString& sql, const QVariantList& binds = {});
    sqlite3* db() const { return db_; }
    NlsSettings nls;
    TestCatalog catalog;
    double currentCompany = 1;

    static constexpr double today = 46096.4375; // 15 March 2026 10:30

private:
    void createTables();
    void registerStandIns();
    void fill();
    sqlite3* db_ = nullptr;
};

} // namespace qelta::plantdb::test
