// Plant database files and their sessions, below the dialect: creating the schema in a new file
// and starting a session on an open connection. The dialect (PlantDialect.h) builds on these, and
// tests use them directly on plain sqlite3 connections.
#pragma once

#include "core/Errors.h"

#include <QString>
#include <memory>

struct sqlite3;

namespace qelta::plantdb {

class Session;

// Runs one or more SQLite statements; throws DatabaseError with SQLite's message.
void execSqlite(sqlite3* db, const QString& sql);

// Creates the plant schema in an open database: tables, views, DUAL and the role table, and with
// `withIndexes` the secondary indexes (a bulk load creates them afterwards with
// createPlantIndexes). Objects that already exist are kept.
void createPlantSchema(sqlite3* db, bool withIndexes = true);
void createPlantIndexes(sqlite3* db);

// Throws DatabaseError "FILE is not a plant database: it has no QELTA_FIS.EMPRESA" when the file
// open on `db` lacks the plant schema (a new empty file, another program's database), so that
// a tool says so before its first statement fails with "no such table".
void requirePlantSchema(sqlite3* db, const QString& file);

// `error` told with the plant file it came from in front of its message ("FILE: ORA-00054: ..."),
// for tools that may have several files in use; an error naming the file already is kept.
DatabaseError ofPlantFile(const QString& file, const DatabaseError& error);

// Starts the session of a connection: creates its TEMP session objects and registers the package
// functions bound to the returned session. `user` is the Oracle user name (upper-cased here).
// The session must outlive every statement of the connection and be destroyed before it closes.
std::unique_ptr<Session> beginSession(sqlite3* db, const QString& user);

} // namespace qelta::plantdb
