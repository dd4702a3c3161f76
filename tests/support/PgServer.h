// A private PostgreSQL server for the ODBC tests and benchmark: a cluster created in a temporary
// folder, listening on a free loopback port, run as an unprivileged user (the server refuses to
// run as root, and CI runs as root), with a generated password. It is stopped when the object
// goes, and by a watchdog process when the program dies without running its destructors.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace fixture {

class PgServer {
public:
    PgServer();
    ~PgServer(); // stops the server
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Creates and starts the cluster. False when PostgreSQL cannot run on this machine at all
    // (no server programs), with the reason in skipReason(); any other failure throws
    // qelta::Error with the server's log.
    bool start();
    QString skipReason() const { return skipReason_; }

    void stop();    // fast shutdown: sessions are cut off
    void restart(); // starts the stopped cluster again on the same port

    int port() const { return port_; }
    QString user() const { return QStringLiteral("qelta"); }
    QString password() const { return password_; }
    // A connection string for the PostgreSQL ODBC driver, without user and password; `extra`
    // attributes ("UseDeclareFetch=1") are appended.
    QString connectionString(const QString& extra = {}) const;

    // Makes this process find the PostgreSQL ODBC driver through a private odbcinst.ini in the
    // server's folder, the same driver with its logs off: Debian registers it with CommLog=1,
    // and the driver then leaves a psqlodbc_*.log in /tmp for every test program. Call after
    // start() and before the process's first ODBC call.
    void useQuietOdbcDriver() const;

    // Runs SQL with psql, outside the layer under test; returns psql's unaligned output.
    QString psql(const QString& sql) const;

private:
    QStringList asServerUser(const QString& program, const QStringList& arguments) const;
    QString run(const QString& program, const QStringList& arguments, bool asServer) const;
    QString serverOptions() const;
    void writeOwnFile(const QString& path, const QByteArray& content) const;

    QString bin_;
    QString runAs_; // the unprivileged account when we are root, else empty
    unsigned uid_ = 0;
    unsigned gid_ = 0;
    QTemporaryDir dir_;
    QString data_;
    QString password_;
    int port_ = 0;
    bool running_ = false;
    qint64 watchdog_ = 0;
    QString skipReason_;
};

} // namespace fixture
