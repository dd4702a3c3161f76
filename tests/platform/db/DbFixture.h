// A small SQLite database file for the data-access tests: the plain SQLite driver registered as
// "SQLITE", a file in a temporary folder with a table of a few typed rows.
#pragma once

#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"

#include <QTemporaryDir>
#include <sqlite3.h>

namespace fixture {

inline void registerSqlite()
{
    qelta::db::registerDriver(std::make_shared<qelta::db::SqliteDriver>(
        QStringLiteral("SQLITE"), std::make_shared<qelta::db::PlainSqliteDialect>()));
}

// Runs statements on the file with SQLite directly, outside the layer under test.
inline void runDirect(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        sqlite3_close(db);
        qFatal("fixture SQL failed: %s", qPrintable(message));
    }
    sqlite3_close(db);
}

inline long long countDirect(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    sqlite3_step(stmt);
    const long long n = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return n;
}

// Products: 5 rows with a text, a real, an integer, a date (day number), a nullable column and
// a blob.
inline QString makeProducts(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    runDirect(path, R"(
        CREATE TABLE produto (codigo INTEGER, nome TEXT, peso REAL, fabricado DATE, obs TEXT,
                              foto BLOB);
        INSERT INTO produto VALUES (1, 'Pernil', 10.5, 45356.0, NULL, x'0102');
        INSERT INTO produto VALUES (2, 'Paleta', 8.25, 45357.5, 'resfriado', NULL);
        INSERT INTO produto VALUES (3, 'Lombo', 7.0, 45358.0, NULL, NULL);
        INSERT INTO produto VALUES (4, 'Costela', 12.75, 45359.0, 'congelado', NULL);
        INSERT INTO produto VALUES (5, 'Bacon: fatiado', 3.5, 45360.0, NULL, NULL);
    )");
    return path;
}

inline qelta::db::ParamList paramsFor(const QString& path)
{
    return qelta::db::ParamList({QStringLiteral("SERVER NAME=") + path});
}

} // namespace fixture
