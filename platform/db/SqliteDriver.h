// The SQLite driver over SQLite's C API, and the hook through which a SQL dialect installs itself.
// A dialect (the plant database's Oracle front end) is called on every connection the driver opens
// to register its functions and session state, and compiles every statement text into SQLite
// statements together with the names and types of the result columns.
//
// Value representation shared by the driver and its dialects: numbers as INTEGER or REAL, texts
// as UTF-8 TEXT, pictures as BLOB, and date-times as REAL day numbers counted from 30 December 1899
// (see core/DateTime.h). Columns typed Date/DateTime/Time by the dialect are read that way.
#pragma once

#include "db/Driver.h"

struct sqlite3;

namespace qelta::db {

// One SQLite statement of a compiled text. `parameters[k]` says what SQLite parameter number k+1
// of `sql` is bound to: a value >= 0 is the 0-based position of a value the caller bound (one
// value may feed several parameters and several steps); a value < 0 is constants[-value - 1], a
// value the dialect supplies itself and keeps out of the statement text (a role password).
struct CompiledStep {
    QByteArray sql;
    std::vector<int> parameters;
    std::vector<Variant> constants;
};

// A statement text compiled by a dialect: its steps run in order on execute(), and the last one
// yields the result rows. `columns`, when not empty, names and types the result columns;
// otherwise SQLite's names and declared types are used.
// `emptyTextIsNull` binds an empty text as NULL (a dialect whose database has no empty text).
struct CompiledStatement {
    std::vector<CompiledStep> steps;
    std::vector<ColumnInfo> columns;
    bool emptyTextIsNull = false;
};

class SqliteDialect {
public:
    virtual ~SqliteDialect();
    // Runs once on each new connection, before any statement is prepared on it.
    virtual void install(sqlite3* db, const ParamList& params) = 0;
    // Compiles a statement text with `placeholders` "?" markers (outside quotes). `bindTypes`
    // holds, per marker, the kind of value bound to it (String, Float, DateTime, Blob) or
    // Unknown. Errors are DatabaseError with the position of the fault in their message.
    virtual CompiledStatement compile(sqlite3* db, const QString& sql, int placeholders,
                                      const std::vector<FieldType>& bindTypes) = 0;
    // Whether what compile() gives depends on `bindTypes`: then a statement is compiled again
    // when it runs with values of other kinds than it was compiled for.
    virtual bool typesBinds() const { return false; }
    // The message of a failure SQLite reports with `extendedCode` and `text`.
    virtual QString errorMessage(int extendedCode, const QString& text) const;
    // Runs before a connection is closed.
    virtual void uninstall(sqlite3* /*db*/) {}
};

// Passes texts to SQLite unchanged.
class PlainSqliteDialect final : public SqliteDialect {
public:
    void install(sqlite3* db, const ParamList& params) override;
    CompiledStatement compile(sqlite3* db, const QString& sql, int placeholders,
                              const std::vector<FieldType>& bindTypes) override;
};

// Opens the database file named by "SERVER NAME" (or "DATABASE NAME"); ":memory:" opens a private
// in-memory database. "OPEN MODE" "READ ONLY" opens it read-only. A missing file is created only
// when "CREATE" is "TRUE".
class SqliteDriver final : public Driver {
public:
    SqliteDriver(QString name, std::shared_ptr<SqliteDialect> dialect);
    QString name() const override { return name_; }
    std::unique_ptr<Connection> connect(const ParamList& params) override;

private:
    QString name_;
    std::shared_ptr<SqliteDialect> dialect_;
};

// The SQLite connection behind a Connection of this driver (for dialects and tests); null when the
// connection belongs to another driver.
sqlite3* nativeSqlite(Connection& connection);

} // namespace qelta::db
