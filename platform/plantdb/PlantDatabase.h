// Plant database files and their sessions, below the dialect: creating the schema in a new file
// and starting a session on an open connection. The dialect (PlantDialect.h) builds on these, and
// tests use them directly on plain sqlite3 connections.
#pragma once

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

// Starts the session of a connection: creates its TEMP session objects and registers the package
// functions bound to the returned session. `user` is the Oracle user name (upper-cased here).
// The session must outlive every statement of the connection and be destroyed before it closes.
std::unique_ptr<Session> beginSession(sqlite3* db, const QString& user);

} // namespace qelta::plantdb
