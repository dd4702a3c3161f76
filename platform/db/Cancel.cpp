// The component's connection, looked up on the owning thread: the worker never changes the
// registry of handles, so the look-up is safe while it runs.
#include "db/Cancel.h"

#include "db/Database.h"

namespace qelta::db {

CancellableConnection::~CancellableConnection() = default;

void cancelRunning(Database& database)
{
    if (!database.connected())
        return;
    if (auto* connection =
            dynamic_cast<CancellableConnection*>(&handleConnection(database.handle(),
                                                                   database.sessionName)))
        connection->cancel();
}

} // namespace qelta::db
