// Creating plant database files: an empty one with the schema, or one filled with the demo plant.
// The bulk load runs without a journal and creates the indexes after the rows, then the file is
// switched back to SQLite's ordinary rollback journal for normal use.
#include "plantdb/DemoData.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "plantdb/DemoWriter.h"
#include "plantdb/Packages.h"
#include "plantdb/PlantDatabase.h"

#include <QFile>
#include <sqlite3.h>

namespace qelta::plantdb {

namespace {

class NewFile {
public:
    explicit NewFile(const QString& path)
    {
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const QString message = QString::fromUtf8(db_ ? sqlite3_errmsg(db_)
                                                           : sqlite3_errstr(rc));
            sqlite3_close_v2(db_);
            throw DatabaseError(message, QStringLiteral("creating %1").arg(path), rc);
        }
    }
    ~NewFile() { sqlite3_close_v2(db_); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    sqlite3* db() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

void setRole(sqlite3* db, const QString& rolePassword)
{
    if (!rolePassword.isEmpty())
        setRolePassword(db, QStringLiteral("QELTA_USER"), rolePassword);
}

} // namespace

void createEmptyDatabase(const QString& path, const QString& rolePassword)
{
    NewFile file(path);
    createPlantSchema(file.db());
    setRole(file.db(), rolePassword);
}

void createDemoDatabase(const QString& path, const DemoOptions& options)
{
    NewFile file(path);
    sqlite3* db = file.db();
    execSqlite(db, QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"
                                  "PRAGMA cache_size = -65536"));
    createPlantSchema(db, false);
    const auto progress = [&](const QString& stage, qint64 done, qint64 total) {
        if (options.progress)
            options.progress(stage, done, total);
    };

    demo::Random random(options.seed);
    demo::Plant plant;
    plant.now = fromQDate(options.today);
    execSqlite(db, QStringLiteral("BEGIN"));
    progress(QStringLiteral("cadastros"), 0, 1);
    demo::writeMasterData(db, random, options, plant);
    progress(QStringLiteral("cadastros"), 1, 1);
    demo::writeBoxes(db, random, options, plant);
    execSqlite(db, QStringLiteral("COMMIT"));

    progress(QStringLiteral("índices"), 0, 1);
    createPlantIndexes(db);
    progress(QStringLiteral("índices"), 1, 1);
    setRole(db, options.rolePassword);
    execSqlite(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
}

} // namespace qelta::plantdb
