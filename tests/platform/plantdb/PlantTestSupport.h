// Helpers shared by the plant-database tests: a demo database in a temporary folder, plain SQLite
// connections with a started session, and one-line queries returning values.
#pragma once

#include "core/DateTime.h"
#include "core/Errors.h"
#include "plantdb/DemoData.h"
#include "plantdb/PlantDatabase.h"
#include "plantdb/Session.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <sqlite3.h>

namespace plantdbtest {

// The day the demo history of every test ends, so results do not depend on the calendar.
inline QDate demoToday()
{
    return QDate(2025, 6, 16);
}

inline const char* demoPassword()
{
    return "s3nh@Demo";
}

// A demo database with a few hundred boxes in a temporary folder.
inline QString createDemo(const QTemporaryDir& dir, qint64 boxes = 400, quint64 seed = 7,
                          const QString& name = QStringLiteral("plant.db"))
{
    qelta::plantdb::DemoOptions options;
    options.boxes = boxes;
    options.seed = seed;
    options.today = demoToday();
    options.rolePassword = QString::fromLatin1(demoPassword());
    const QString path = dir.filePath(name);
    qelta::plantdb::createDemoDatabase(path, options);
    return path;
}

// A plain SQLite connection to a plant file, with a plant session started on it.
class Connection {
public:
    explicit Connection(const QString& path, const QString& user = QStringLiteral("qelta"))
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        session_ = qelta::plantdb::beginSession(db_, user);
    }
    ~Connection()
    {
        session_.reset();
        sqlite3_close_v2(db_);
    }
    sqlite3* db() const { return db_; }
    qelta::plantdb::Session& session() { return *session_; }

    // Rows of a statement, each a list of values (NULL as an invalid QVariant). Throws
    // qelta::DatabaseError on failure.
    QList<QVariantList> rows(const QString& sql) const
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            throw qelta::DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)), sql);
        QList<QVariantList> out;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QVariantList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << value(stmt, c);
            out << row;
        }
        const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE)
            throw qelta::DatabaseError(message, sql);
        return out;
    }
    QVariant scalar(const QString& sql) const
    {
        const auto r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QVariant() : r.first().first();
    }
    // The message of a statement that fails, or an empty text when it succeeds.
    QString failure(const QString& sql) const
    {
        try {
            rows(sql);
        } catch (const qelta::DatabaseError& e) {
            return e.message();
        }
        return {};
    }

private:
    static QVariant value(sqlite3_stmt* stmt, int c)
    {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(stmt, c)));
        case SQLITE_FLOAT: return QVariant(sqlite3_column_double(stmt, c));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                       sqlite3_column_bytes(stmt, c)));
        default: return QVariant();
        }
    }

    sqlite3* db_ = nullptr;
    std::unique_ptr<qelta::plantdb::Session> session_;
};

} // namespace plantdbtest
