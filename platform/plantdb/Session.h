// One database session of the plant database: what Oracle keeps per session and the module relies
// on. Each SQLite connection opened through the plant dialect is one session, with its user, its
// current company (QELTA.PKG_QELTA), its NLS settings (QELTA.SET_NLS_PARAMETERS), the roles it
// enabled, and the prepared statements its package routines run. Its rows of the session tables
// live in the connection's TEMP schema (see Schema.h).
#pragma once

#include "plantdb/sql/OracleSql.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qelta::plantdb {

class Session {
public:
    Session(sqlite3* db, QString user);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sqlite3* db() const { return db_; }
    // The Oracle user name, upper case (the USER pseudo-column).
    const QString& user() const { return user_; }

    // The current company of QELTA.PKG_QELTA; unset until SET_EMPRESA.
    bool hasCompany() const { return hasCompany_; }
    double company() const { return company_; }
    void setCompany(double company) { company_ = company, hasCompany_ = true; }
    void clearCompany() { hasCompany_ = false; }

    // The NLS settings the front end's functions follow (QELTA.SET_NLS_PARAMETERS changes them).
    NlsSettings& nls() { return nls_; }

    QStringList& enabledRoles() { return roles_; }

    // Changes whenever the database may have changed under this session: its own writes or a
    // commit of another connection. Routines keep their caches only while it holds.
    std::pair<qint64, unsigned> dataStamp() const;

    // The unit-value routine's cache: finished-product costs by product (valid from, value per
    // kilogram, in date order), as of the data stamp they were read at.
    struct CostCache {
        std::pair<qint64, unsigned> stamp{-1, 0};
        std::unordered_map<qint64, std::vector<std::pair<double, double>>> byProduct;
    };
    CostCache& costCache() { return costs_; }

    // The unit-value routine's read-ahead: while a statement asks for boxes in number order, the
    // boxes numbered `first` to `last` that exist (product, production date), read in one range
    // as of `stamp`; `previous` and `ascending` tell a scan from lookups at random.
    struct BoxFacts {
        qint64 box = 0;
        qint64 product = 0;
        double produced = 0;
    };
    struct BoxWindow {
        std::pair<qint64, unsigned> stamp{-1, 0};
        qint64 first = 0;
        qint64 last = -1;
        std::vector<BoxFacts> boxes;
        qint64 previous = 0;
        int ascending = 0;
    };
    BoxWindow& boxWindow() { return boxes_; }

    // A statement prepared once per session and reset after each use; `text` must outlive the
    // session (a literal). Throws DatabaseError when it does not prepare.
    sqlite3_stmt* statement(const char* text);
    // Finalizes the prepared statements (before the connection closes).
    void finalizeStatements();

private:
    sqlite3* db_;
    QString user_;
    double company_ = 0;
    bool hasCompany_ = false;
    NlsSettings nls_;
    QStringList roles_;
    std::map<const char*, sqlite3_stmt*> statements_;
    CostCache costs_;
    BoxWindow boxes_;
};

} // namespace qelta::plantdb
