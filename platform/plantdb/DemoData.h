// The demo plant: a deterministic generator that fills a new plant database file with a
// realistic plant (companies with logos, warehouses, chambers, product lines, products, mixes,
// suppliers, receipts, production tables, contracts, labelled boxes with their movement history
// and finished-product costs). The same options give the same rows.
#pragma once

#include "core/Errors.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace qelta::plantdb {

struct DemoOptions {
    qint64 boxes = 50000;
    quint64 seed = 1;
    // The day the plant's history ends: production dates lie in the year before it and every
    // movement happens before it starts. Defaults to the current date.
    QDate today = QDate::currentDate();
    // Password of the application role QELTA_USER; a setting of the demo database. Empty creates
    // no role (SET ROLE then fails with ORA-01919 until setRolePassword() creates it).
    QString rolePassword;
    // Oracle users and the companies they may see (PERMISSAO_EMPRESA): the first user sees every
    // company, the others the first two.
    QStringList users = {QStringLiteral("QELTA"), QStringLiteral("OPERADOR")};
    // Told what is being written: a stage name, and how far it got out of how much.
    std::function<void(const QString& stage, qint64 done, qint64 total)> progress;
};

// What to do when the target file exists already.
enum class Existing { Refuse, Replace };

// Thrown when the target exists and may not be replaced; nothing was touched.
class ExistingFileError : public Error {
public:
    using Error::Error;
};

// Creates the file at `path` with the schema and the demo plant. The file is built beside the
// target and renamed onto it when complete, so an interrupted or failed creation leaves what was
// at `path` as it was. Throws ExistingFileError when `path` exists and `existing` is Refuse, Error
// for a role password SET ROLE cannot carry, and DatabaseError when the file cannot be written
// (saying how much space it needs when the disk is full).
void createDemoDatabase(const QString& path, const DemoOptions& options,
                        Existing existing = Existing::Refuse);

// The same with the schema only, and the role's password when one is given.
void createEmptyDatabase(const QString& path, const QString& rolePassword = {},
                         Existing existing = Existing::Refuse);

// Sets the password of the role QELTA_USER in the existing plant file at `path`, replacing the
// one it had in whatever form it was kept. Throws Error for a password SET ROLE cannot carry and
// DatabaseError, naming the file, when the file is no plant database or cannot be written.
void changeRolePassword(const QString& path, const QString& rolePassword);

} // namespace qelta::plantdb
