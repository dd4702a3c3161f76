// The registry of live database handles. A handle is the address of a record owned here; it is
// only ever looked up in the registry, so a stale or foreign pointer is refused, not followed.
#include "db/Handle.h"

#include "core/Errors.h"

#include <unordered_map>

namespace qelta::db {

struct DbHandleRecord {
    std::unique_ptr<Connection> connection;
    QString session;
};

namespace {
std::unordered_map<DbHandle, std::unique_ptr<DbHandleRecord>>& handles()
{
    static std::unordered_map<DbHandle, std::unique_ptr<DbHandleRecord>> registry;
    return registry;
}
} // namespace

DbHandle openHandle(const QString& driverName, const ParamList& params, const QString& sessionName)
{
    auto record = std::make_unique<DbHandleRecord>();
    record->connection = findDriver(driverName)->connect(params);
    record->session = sessionName;
    DbHandle handle = record.get();
    handles().emplace(handle, std::move(record));
    return handle;
}

void closeHandle(DbHandle handle)
{
    handles().erase(handle);
}

bool isLiveHandle(DbHandle handle)
{
    return handle && handles().count(handle) > 0;
}

Connection& handleConnection(DbHandle handle, const QString& sessionName)
{
    auto it = handles().find(handle);
    if (!handle || it == handles().end())
        throw ComponentError(QStringLiteral("Invalid database handle"));
    if (it->second->session.compare(sessionName, Qt::CaseInsensitive) != 0)
        throw ComponentError(
            QStringLiteral("Database handle belongs to session '%1', not to session '%2'")
                .arg(it->second->session, sessionName));
    return *it->second->connection;
}

} // namespace qelta::db
