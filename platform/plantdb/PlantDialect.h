// The "ORACLE" driver of this system: SQLite files holding the plant schema, reached through the
// Oracle front end. Every connection is one database session (Session.h): installing the dialect
// starts it, with the user named by "USER NAME", and closing the connection ends it.
//
// Connection parameters read here, besides the driver's own ("SERVER NAME" = the file path,
// "OPEN MODE", "CREATE"):
//   "USER NAME"     the Oracle user of the session (QELTA when missing);
//   "FIXED SYSDATE" optional; a date "DD/MM/YYYY[ HH:MM:SS]" that SYSDATE returns instead of the
//                   clock, for tests and demonstrations over a database generated for that day.
#pragma once

#include "db/SqliteDriver.h"
#include "plantdb/sql/OracleSql.h"

#include <map>
#include <memory>

namespace qelta::plantdb {

class Session;

class PlantDialect final : public db::SqliteDialect {
public:
    PlantDialect();
    ~PlantDialect() override;
    void install(sqlite3* db, const db::ParamList& params) override;
    db::CompiledStatement compile(sqlite3* db, const QString& sql, int placeholders,
                                  const std::vector<db::FieldType>& bindTypes) override;
    // A bound date is a DATE and a bound text a VARCHAR2 to the front end.
    bool typesBinds() const override { return true; }
    // A locked or busy database is Oracle's "resource busy" (ORA-00054).
    QString errorMessage(int extendedCode, const QString& text) const override;
    void uninstall(sqlite3* db) override;

    // The session of a connection this dialect installed; nullptr for any other.
    Session* session(sqlite3* db) const;

private:
    std::map<sqlite3*, std::unique_ptr<Session>> sessions_;
};

// Registers the plant driver under `name` ("ORACLE" by default), replacing any driver of that
// name.
void registerPlantDriver(const QString& name = QStringLiteral("ORACLE"));

} // namespace qelta::plantdb
