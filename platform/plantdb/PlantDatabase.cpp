// Schema creation and session start-up on SQLite connections of the plant database.
#include "plantdb/PlantDatabase.h"

#include "core/Errors.h"
#include "plantdb/Packages.h"
#include "plantdb/Schema.h"
#include "plantdb/Session.h"

#include <sqlite3.h>

namespace qelta::plantdb {

void execSqlite(sqlite3* db, const QString& sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
        sqlite3_free(message);
        throw DatabaseError(text, QStringLiteral("executing: %1").arg(sql.left(120)));
    }
}

void createPlantSchema(sqlite3* db, bool withIndexes)
{
    execSqlite(db, QStringLiteral("BEGIN"));
    try {
        for (const QString& statement : mainSchemaDdl(withIndexes))
            execSqlite(db, statement);
        execSqlite(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void createPlantIndexes(sqlite3* db)
{
    for (const QString& statement : indexDdl())
        execSqlite(db, statement);
    execSqlite(db, QStringLiteral("ANALYZE"));
}

void requirePlantSchema(sqlite3* db, const QString& file) {
    // The company table is what every session reads first (the host's company check, the
    // report window's defaults).
    const QString table = sqliteTableName(QStringLiteral("QELTA_FIS"), QStringLiteral("EMPRESA"));
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(
        db, "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND name = ?1", -1, &stmt,
        nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt);
    }
    const int code = sqlite3_extended_errcode(db);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (rc == SQLITE_DONE)
        throw DatabaseError(
            QStringLiteral("%1 is not a plant database: it has no QELTA_FIS.EMPRESA").arg(file));
    if (rc != SQLITE_ROW)
        throw DatabaseError(message, QStringLiteral("reading the schema of %1").arg(file), code);
}

DatabaseError ofPlantFile(const QString& file, const DatabaseError& error) {
    if (error.message().startsWith(file))
        return error;
    return DatabaseError(QStringLiteral("%1: %2").arg(file, error.message()), error.context(),
                         error.nativeCode(), error.sqlState());
}

std::unique_ptr<Session> beginSession(sqlite3* db, const QString& user)
{
    // Temporary objects stay in memory: they are the session's scratch rows, never shared.
    execSqlite(db, QStringLiteral("PRAGMA temp_store = MEMORY"));
    // Reports read most of the boxes, and the routines they call read boxes again: through a
    // memory map those reads are copies from the operating system's cache instead of a read()
    // each into SQLite's 2 MB page cache. The pages of the map a report touched count in the
    // process's resident memory until it ends, so the map stops at 256 MiB, a plant of about
    // 1.5 million boxes: past it, a plant of 5 million boxes peaked 612 MiB higher with a 1 GiB
    // map, and the rest of a larger file is read as before. An in-memory database ignores it.
    execSqlite(db, QStringLiteral("PRAGMA mmap_size = 268435456"));
    for (const QString& statement : sessionDdl())
        execSqlite(db, statement);
    auto session = std::make_unique<Session>(db, user.trimmed().toUpper());
    registerPackageFunctions(db, session.get());
    return session;
}

} // namespace qelta::plantdb
