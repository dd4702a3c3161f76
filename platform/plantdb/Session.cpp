// Session state of one plant-database connection and the statements its routines keep prepared.
#include "plantdb/Session.h"

#include "core/Errors.h"

#include <sqlite3.h>

namespace qelta::plantdb {

Session::Session(sqlite3* db, QString user) : db_(db), user_(std::move(user)) {}

Session::~Session()
{
    finalizeStatements();
}

sqlite3_stmt* Session::statement(const char* text)
{
    auto it = statements_.find(text);
    if (it != statements_.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, text, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)),
                            QStringLiteral("preparing: %1").arg(QString::fromUtf8(text)));
    statements_.emplace(text, stmt);
    return stmt;
}

std::pair<qint64, unsigned> Session::dataStamp() const
{
    unsigned version = 0;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version);
    return {sqlite3_total_changes64(db_), version};
}

void Session::finalizeStatements()
{
    for (auto& [text, stmt] : statements_)
        sqlite3_finalize(stmt);
    statements_.clear();
}

} // namespace qelta::plantdb
