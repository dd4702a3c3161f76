// Stopping a statement from another thread: a background run executes a statement on a worker
// thread while the thread that owns the database component waits and keeps its window live; the
// operator's cancel reaches the statement from there. The SQLite driver interrupts the connection
// (sqlite3_interrupt); the ODBC driver calls SQLCancel on the statement a call runs on.
#pragma once

namespace qelta::db {

class Database;

// Implemented by the connections of drivers that can stop a statement running in another thread.
class CancellableConnection {
public:
    virtual ~CancellableConnection();
    // Stops the statement executing or fetching on this connection in another thread: it fails
    // with qelta::Cancelled as soon as the database notices. Safe from any thread while the
    // connection lives. A statement executed afterwards runs normally, so a caller waiting for
    // its work to end calls again until it has (a cancel landing in the instant before a
    // statement starts is lost).
    virtual void cancel() = 0;
};

// Cancels the statement a background run executes on the component's connection; called from
// the component's own thread while that run goes on. Unconnected, or on a driver that cannot
// cancel, nothing.
void cancelRunning(Database& database);

} // namespace qelta::db
