// The demo plant: a deterministic generator that fills a new plant database file with a
// realistic plant (companies with logos, warehouses, chambers, product lines, products, mixes,
// suppliers, receipts, production tables, contracts, labelled boxes with their movement history
// and finished-product costs). The same options give the same rows.
#pragma once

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

// Creates the file at `path` (replacing an existing one) with the schema and the demo plant.
// Throws DatabaseError when the file cannot be written.
void createDemoDatabase(const QString& path, const DemoOptions& options);

// Creates the file at `path` (replacing an existing one) with the schema only, and the role's
// password when one is given.
void createEmptyDatabase(const QString& path, const QString& rolePassword = {});

} // namespace qelta::plantdb
