// The database component: the named connection every query reaches through its alias. It either
// adopts a handle a host opened (and then never closes the host's connection) or connects by
// itself with its driver and parameter list when a query needs it while no handle is adopted;
// only a self-made connection raises the after-connect event.
#pragma once

#include "db/Handle.h"
#include "db/ParamList.h"

#include <functional>
#include <vector>

namespace qelta::db {

class Query;

class Database {
public:
    enum class State { Unconnected, Adopted, SelfConnected };

    Database();
    ~Database(); // closes its datasets; drops an adopted handle, closes a self-made connection
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // The alias queries name, matched without regard to case. Two live components cannot share
    // an alias ("Duplicate database name 'X'").
    const QString& databaseName() const { return databaseName_; }
    void setDatabaseName(const QString& alias);
    static Database* findByAlias(const QString& alias); // nullptr when none

    QString driverName;
    QString sessionName = defaultSession();
    bool loginPrompt = false;
    bool keepConnection = true;

    // Parameter list; changing it while connected throws
    // "Cannot perform this operation on an open database".
    const ParamList& params() const { return params_; }
    void setParams(const ParamList& params);
    QString paramValue(const QString& key) const { return params_.value(key); }

    State state() const { return state_; }
    bool connected() const { return state_ != State::Unconnected; }

    // Adopts a host's handle (after closing whatever is open) or, with nullptr, drops it.
    void setHandle(DbHandle handle);
    DbHandle handle() const { return handle_; }

    void open();  // connects by itself when unconnected
    void close(); // closes the datasets, then drops or closes the connection
    void closeDataSets();
    int dataSetCount() const { return int(dataSets_.size()); }

    // The connection, connecting by itself first when unconnected.
    Connection& connection();

    std::function<void(Database&)> afterConnect;

private:
    friend class Query;
    void attach(Query* query);
    void detach(Query* query);

    QString databaseName_;
    ParamList params_;
    State state_ = State::Unconnected;
    DbHandle handle_ = nullptr;
    std::vector<Query*> dataSets_;
};

} // namespace qelta::db
