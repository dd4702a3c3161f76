// Database handles: how a host hands its open session to the module. A host opens a connection
// through a driver and gets an opaque handle that may cross a shared-library boundary; a database
// component adopts it. A handle is checked against the registry of live handles before use, never
// dereferenced blindly, and belongs to a named session ("Default").
#pragma once

#include "db/Driver.h"

namespace qelta::db {

struct DbHandleRecord;
using DbHandle = DbHandleRecord*;

// A function, not a global, so that no library sees it before its initialisation.
inline QString defaultSession() { return QStringLiteral("Default"); }

// Opens a connection with the named driver and registers it. Throws DatabaseError or
// ComponentError when the driver is unknown or the connection fails.
DbHandle openHandle(const QString& driverName, const ParamList& params,
                    const QString& sessionName = defaultSession());
// Closes the connection and unregisters the handle. Unknown handles are ignored.
void closeHandle(DbHandle handle);
bool isLiveHandle(DbHandle handle);
// The connection of a live handle of the given session. Throws ComponentError for a handle that
// is not live ("Invalid database handle") or belongs to another session.
Connection& handleConnection(DbHandle handle, const QString& sessionName = defaultSession());

} // namespace qelta::db
