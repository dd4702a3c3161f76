// Creating plant database files: an empty one with the schema, or one filled with the demo plant.
// A new file is built under a temporary name in the target's folder and renamed onto the target
// only when complete and flushed to disk: the bulk load runs without a journal, which is safe
// only because nobody else knows that file, and a failure or an interruption never leaves a
// half-written plant database where the host looks for one.
#include "plantdb/DemoData.h"

#include "core/DateTime.h"
#include "core/DeploymentSettings.h"
#include "plantdb/DemoWriter.h"
#include "plantdb/Packages.h"
#include "plantdb/PlantDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace qelta::plantdb {

namespace {

// Bytes a demo plant takes per box, all tables and indexes included, measured on generated files
// (about 160), with a margin; the schema and master data take about 1.6 MiB whatever the count.
constexpr qint64 BytesPerBox = 180;
constexpr qint64 MasterBytes = qint64(2) << 20;

qint64 freeBytes(const QString& folder)
{
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

QString mebibytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); }

void syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Moves `from` onto `to`; with `replace` false fails when `to` exists, even when another process
// created it a moment ago.
bool moveInto(const QString& from, const QString& to, bool replace)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (replace)
        return std::rename(source.constData(), target.constData()) == 0;
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the atomic form: a hard link fails on an existing name too.
    if (::link(source.constData(), target.constData()) != 0)
        return false;
    ::unlink(source.constData());
    return true;
}

// The file under construction: opened under a temporary name beside the target, removed with its
// journal unless commit() moved it onto the target.
class NewFile {
public:
    NewFile(const QString& target, Existing existing, qint64 expectedBytes)
        : target_(QFileInfo(target).absoluteFilePath()), replace_(existing == Existing::Replace),
          expectedBytes_(expectedBytes)
    {
        if (!replace_ && QFileInfo::exists(target_))
            throw ExistingFileError(
                QStringLiteral("%1 already exists; it was left as it is").arg(target_));
        const QString folder = QFileInfo(target_).absolutePath();
        QTemporaryFile reserved(target_ + QStringLiteral(".building-XXXXXX"));
        if (!reserved.open())
            throw DatabaseError(reserved.errorString(),
                                QStringLiteral("creating a new file in %1").arg(folder));
        reserved.setAutoRemove(false);
        building_ = reserved.fileName();
        reserved.close();
        // A temporary file is its owner's alone; the database gets the modes of any new file.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(building_).constData(), 0666 & ~mask);
        const int rc = sqlite3_open_v2(building_.toUtf8().constData(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const QString message =
                QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
            discard();
            throw DatabaseError(message, QStringLiteral("creating %1").arg(target_), rc);
        }
    }
    ~NewFile() { discard(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    sqlite3* db() const { return db_; }

    // Runs the steps that fill the file, turning a full disk into a message that says so.
    template <typename Fill>
    void fill(Fill&& steps)
    {
        try {
            steps(db_);
        } catch (const DatabaseError& e) {
            if ((sqlite3_extended_errcode(db_) & 0xff) != SQLITE_FULL &&
                sqlite3_extended_errcode(db_) != SQLITE_IOERR_WRITE)
                throw;
            throw DatabaseError(diskFullMessage(), e.context(), SQLITE_FULL);
        }
    }

    // Flushes the file to disk and moves it onto the target.
    void commit()
    {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        syncPath(building_);
        if (!moveInto(building_, target_, replace_)) {
            const int error = errno;
            if (error == EEXIST)
                throw ExistingFileError(
                    QStringLiteral("%1 was created by someone else meanwhile; it was left as it is")
                        .arg(target_));
            throw DatabaseError(QString::fromLocal8Bit(std::strerror(error)),
                                QStringLiteral("renaming %1 to %2").arg(building_, target_));
        }
        syncPath(QFileInfo(target_).absolutePath());
        building_.clear();
    }

private:
    // What ran out: the file system, or the size a file of this process may reach (ulimit -f).
    QString diskFullMessage() const
    {
        const QString folder = QFileInfo(target_).absolutePath();
        const QString name = QFileInfo(target_).fileName();
        const qint64 needed = std::max(expectedBytes_, QFileInfo(building_).size());
        rlimit limit {};
        if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
            qint64(limit.rlim_cur) < needed)
            return QStringLiteral("%1 cannot be created in %2: files of this process may not "
                                  "grow beyond %3 MiB (ulimit -f), and the new database needs "
                                  "about %4 MiB. Nothing was replaced.")
                .arg(name, folder, mebibytes(qint64(limit.rlim_cur)), mebibytes(needed));
        return QStringLiteral("The disk is full: %1 cannot be created in %2, which has %3 MiB "
                              "free; the new database needs about %4 MiB. Nothing was replaced.")
            .arg(name, folder, mebibytes(std::max<qint64>(freeBytes(folder), 0)),
                 mebibytes(needed));
    }

    void discard()
    {
        if (db_)
            sqlite3_close_v2(db_);
        db_ = nullptr;
        if (building_.isEmpty())
            return;
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            QFile::remove(building_ + QLatin1String(suffix));
        building_.clear();
    }

    QString target_;
    QString building_;
    bool replace_;
    qint64 expectedBytes_;
    sqlite3* db_ = nullptr;
};

void refuseUnusablePassword(const QString& rolePassword)
{
    if (rolePassword.isEmpty())
        return;
    const QString problem = rolePasswordProblem(rolePassword);
    if (!problem.isEmpty())
        throw Error(QStringLiteral("Cannot create the role QELTA_USER: %1").arg(problem));
}

void setRole(sqlite3* db, const QString& rolePassword)
{
    if (!rolePassword.isEmpty())
        setRolePassword(db, QStringLiteral("QELTA_USER"), rolePassword);
}

void fillDemo(sqlite3* db, const DemoOptions& options)
{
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

} // namespace

void createEmptyDatabase(const QString& path, const QString& rolePassword, Existing existing)
{
    refuseUnusablePassword(rolePassword);
    NewFile file(path, existing, MasterBytes);
    file.fill([&](sqlite3* db) {
        createPlantSchema(db);
        setRole(db, rolePassword);
    });
    file.commit();
}

void changeRolePassword(const QString& path, const QString& rolePassword) {
    if (rolePassword.isEmpty())
        throw Error(QStringLiteral("Cannot set the password of the role QELTA_USER: none given"));
    refuseUnusablePassword(rolePassword);
    sqlite3* db = nullptr;
    const int opened =
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close_v2);
    if (opened != SQLITE_OK)
        throw ofPlantFile(path, DatabaseError(QString::fromUtf8(sqlite3_errstr(opened))));
    sqlite3_busy_timeout(db, 5000);
    try {
        requirePlantSchema(db, path);
        execSqlite(db, QStringLiteral("BEGIN IMMEDIATE"));
        setRolePassword(db, QStringLiteral("QELTA_USER"), rolePassword);
        execSqlite(db, QStringLiteral("COMMIT"));
    } catch (const DatabaseError& e) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw ofPlantFile(path, e);
    }
}

void createDemoDatabase(const QString& path, const DemoOptions& options, Existing existing)
{
    refuseUnusablePassword(options.rolePassword);
    NewFile file(path, existing, MasterBytes + options.boxes * BytesPerBox);
    file.fill([&](sqlite3* db) { fillDemo(db, options); });
    file.commit();
}

} // namespace qelta::plantdb
