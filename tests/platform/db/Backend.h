// The backend a data-access test runs on, so that one suite checks every driver: the plain
// SQLite driver on a file by default, or, with QELTA_DB_BACKEND=odbc, the ODBC driver on a private
// PostgreSQL server. Both hold the same products table; statements run outside the layer under
// test go straight to SQLite or through psql.
#pragma once

#include "DbFixture.h"
#include "PgServer.h"
#include "db/OdbcDriver.h"

#include <QTemporaryDir>
#include <memory>

namespace fixture {

class Backend {
public:
    bool isOdbc() const { return odbc_ != nullptr; }
    QString driverName() const {
        return isOdbc() ? QStringLiteral("ODBC") : QStringLiteral("SQLITE");
    }
    qelta::db::ParamList params() const { return params_; }
    QString skipReason() const { return skipReason_; }

    // False when the backend cannot run on this machine (the reason in skipReason()).
    bool start(const QTemporaryDir& dir) {
        if (qEnvironmentVariable("QELTA_DB_BACKEND").compare(u"odbc", Qt::CaseInsensitive) != 0) {
            registerSqlite();
            path_ = makeProducts(dir);
            params_ = paramsFor(path_);
            return true;
        }
        odbc_ = std::make_unique<PgServer>();
        if (!odbc_->start()) {
            skipReason_ = odbc_->skipReason();
            return false;
        }
        odbc_->useQuietOdbcDriver();
        qelta::db::registerDriver(std::make_shared<qelta::db::OdbcDriver>(QStringLiteral("ODBC")));
        params_ = qelta::db::ParamList(
            {QStringLiteral("ODBC CONNECTION STRING=") + odbc_->connectionString(),
             QStringLiteral("USER NAME=") + odbc_->user(),
             QStringLiteral("PASSWORD=") + odbc_->password()});
        odbc_->psql(QStringLiteral(R"(
            CREATE TABLE produto (codigo BIGINT, nome VARCHAR(40), peso DOUBLE PRECISION,
                                  fabricado TIMESTAMP, obs VARCHAR(40), foto BYTEA);
            INSERT INTO produto VALUES (1, 'Pernil', 10.5, '2024-03-05 00:00', NULL,
                                        decode('0102', 'hex'));
            INSERT INTO produto VALUES (2, 'Paleta', 8.25, '2024-03-06 12:00', 'resfriado', NULL);
            INSERT INTO produto VALUES (3, 'Lombo', 7.0, '2024-03-07 00:00', NULL, NULL);
            INSERT INTO produto VALUES (4, 'Costela', 12.75, '2024-03-08 00:00', 'congelado', NULL);
            INSERT INTO produto VALUES (5, 'Bacon: fatiado', 3.5, '2024-03-09 00:00', NULL, NULL);
        )"));
        return true;
    }

    PgServer* server() const { return odbc_.get(); }

    long long count(const char* sql) const {
        return isOdbc() ? odbc_->psql(QString::fromUtf8(sql)).toLongLong()
                        : countDirect(path_, sql);
    }

    // The database's text for a statement on a table that does not exist.
    QString missingTableMessage(const QString& table) const {
        return isOdbc() ? QStringLiteral("relation \"%1\" does not exist").arg(table)
                        : QStringLiteral("no such table: %1").arg(table);
    }

private:
    QString path_;
    std::unique_ptr<PgServer> odbc_;
    qelta::db::ParamList params_;
    QString skipReason_;
};

} // namespace fixture
