// The database component. Its connection is either a host's handle, adopted and later dropped
// without closing it, or a handle it opened itself from its parameter list and closes again.
#include "db/Database.h"

#include "core/Errors.h"
#include "db/Query.h"

#include <QHash>
#include <algorithm>

namespace qelta::db {

namespace {
QHash<QString, Database*>& aliases()
{
    static QHash<QString, Database*> registry;
    return registry;
}
} // namespace

Database::Database() = default;

Database::~Database()
{
    try {
        close();
    } catch (...) {
        // Closing datasets and handles does not fail in practice; a destructor must not throw.
    }
    for (Query* query : dataSets_)
        query->attachedTo_ = nullptr;
    if (!databaseName_.isEmpty())
        aliases().remove(databaseName_.toUpper());
}

Database* Database::findByAlias(const QString& alias)
{
    return aliases().value(alias.toUpper(), nullptr);
}

void Database::setDatabaseName(const QString& alias)
{
    if (alias.compare(databaseName_, Qt::CaseInsensitive) == 0) {
        databaseName_ = alias;
        return;
    }
    if (connected())
        throw ComponentError(QStringLiteral("Cannot perform this operation on an open database"));
    if (!alias.isEmpty() && findByAlias(alias))
        throw ComponentError(QStringLiteral("Duplicate database name '%1'").arg(alias));
    if (!databaseName_.isEmpty())
        aliases().remove(databaseName_.toUpper());
    databaseName_ = alias;
    if (!alias.isEmpty())
        aliases().insert(alias.toUpper(), this);
}

void Database::setParams(const ParamList& params)
{
    if (connected())
        throw ComponentError(QStringLiteral("Cannot perform this operation on an open database"));
    params_ = params;
}

void Database::setHandle(DbHandle handle)
{
    if (handle) {
        handleConnection(handle, sessionName); // refuses a dead or foreign handle before anything
    }
    close();
    if (!handle)
        return;
    handle_ = handle;
    state_ = State::Adopted;
}

void Database::open()
{
    if (connected())
        return;
    if (driverName.isEmpty())
        throw ComponentError(
            QStringLiteral("Database '%1' has no driver to connect with").arg(databaseName_));
    handle_ = openHandle(driverName, params_, sessionName);
    state_ = State::SelfConnected;
    if (afterConnect)
        afterConnect(*this);
}

void Database::close()
{
    closeDataSets();
    if (state_ == State::SelfConnected)
        closeHandle(handle_);
    handle_ = nullptr;
    state_ = State::Unconnected;
}

void Database::closeDataSets()
{
    // Prepared statements belong to the connection being dropped, so the queries let go of them
    // too; doing so detaches them, hence the copy.
    const std::vector<Query*> attached = dataSets_;
    for (Query* query : attached)
        query->closeCursor();
}

Connection& Database::connection()
{
    open();
    return handleConnection(handle_, sessionName);
}

void Database::attach(Query* query)
{
    if (std::find(dataSets_.begin(), dataSets_.end(), query) == dataSets_.end())
        dataSets_.push_back(query);
}

void Database::detach(Query* query)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), query), dataSets_.end());
}

} // namespace qelta::db
