// The host's own statements, run through a database component that adopts the host's handle for
// the moment and drops it again without closing it.
#include "HostSession.h"

#include "core/DeploymentSettings.h"
#include "db/Database.h"
#include "db/Query.h"

using namespace qelta;

namespace host {

namespace {
// A component on the host's connection for the duration of one task.
struct HostDatabase {
    // The name "Host" is the one the queries below are built with, so it must stay the same in
    // both places.
    explicit HostDatabase(db::DbHandle handle)
    {
        database.setDatabaseName(QStringLiteral("Host"));
        database.setHandle(handle);
    }
    // Runs also when a statement throws. In each function the query is declared after this object
    // and so is destroyed first, while the handle is still attached.
    ~HostDatabase() { database.setHandle(nullptr); }
    db::Database database;
};
} // namespace

// The order matters: enabling the role first puts its privileges in force for the two blocks that
// follow. A statement that throws keeps the later ones from running.
void prepareSession(db::DbHandle handle, const QString& rolePassword, double company)
{
    HostDatabase host(handle);
    db::Query query(QStringLiteral("Host"));
    query.setText(setRoleStatement(rolePassword));
    query.execSql();
    query.setText(QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;"));
    query.execSql();
    query.setText(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(company);
    query.execSql();
}

bool companyExists(db::DbHandle handle, double code)
{
    HostDatabase host(handle);
    db::Query query(QStringLiteral("Host"));
    query.setText(QStringLiteral(
        "select count(*) from qelta_fis.empresa where codigo_empresa = :empresa"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(code);
    query.open();
    // count(*) gives exactly one row, so the field can be read without testing for the end; an
    // unknown company gives 0.
    return query.field(0).asInteger() > 0;
}

// Asks the server, so the result follows the database machine's clock and not this one's.
double databaseDate(db::DbHandle handle) {
    HostDatabase host(handle);
    db::Query query(QStringLiteral("Host"));
    query.setText(QStringLiteral("select sysdate from dual"));
    query.open();
    return query.field(0).asDateTime();
}

// Sets the statement once and binds its three parameters anew for each row, so none keeps the
// previous row's value. An empty list inserts nothing.
void writeHandOver(db::DbHandle handle, const std::vector<HandOverRow>& rows)
{
    HostDatabase host(handle);
    db::Query query(QStringLiteral("Host"));
    query.setText(QStringLiteral(
        "insert into qelta.qelta_session (name, c_value, n_value) values (:name, :valor, :ordem)"));
    int order = 0;
    for (const HandOverRow& row : rows) {
        query.paramByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + row.key);
        // Only a null QString takes this branch; an empty one that is not null goes through
        // setAsString.
        if (row.value.isNull())
            query.paramByName(QStringLiteral("valor")).setValue(Variant::null());
        else
            query.paramByName(QStringLiteral("valor")).setAsString(row.value);
        // Incremented before use, so the first row gets 1.
        query.paramByName(QStringLiteral("ordem")).setAsInteger(++order);
        query.execSql();
    }
}

} // namespace host
