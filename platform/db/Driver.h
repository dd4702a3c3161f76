// The driver interface of the data-access layer: a driver opens connections from a parameter list,
// a connection prepares statements, a statement binds values by position, executes and fetches
// rows into a RowStore. Statement texts reaching a driver have "?" placeholders in the order the
// query's parameter scanner found them. One file per backend implements these few functions.
#pragma once

#include "core/Variant.h"
#include "db/FieldType.h"
#include "db/ParamList.h"
#include "db/RowStore.h"

#include <memory>
#include <vector>

namespace qelta::db {

class Statement {
public:
    virtual ~Statement();
    virtual int parameterCount() const = 0;
    // 0-based position; the type tells how the caller meant the value (a float, a date, ...).
    virtual void bind(int position, const Variant& value, FieldType type) = 0;
    // Runs the statement. For a query, rows are then read with fetch().
    virtual void execute() = 0;
    // Result columns, known after execute().
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Appends the next row, or the next block of rows, to `into`; false when there are no more.
    virtual bool fetch(RowStore& into) = 0;
    // Ends the current run; bindings may be set again and execute() repeated.
    virtual void reset() = 0;
    virtual qint64 rowsAffected() const = 0;
};

class Connection {
public:
    virtual ~Connection();
    virtual std::unique_ptr<Statement> prepare(const QString& sql) = 0;
    virtual QString driverName() const = 0;
};

class Driver {
public:
    virtual ~Driver();
    virtual QString name() const = 0;
    virtual std::unique_ptr<Connection> connect(const ParamList& params) = 0;
};

// The statement as error contexts show it: its first line, and never a password given with
// "IDENTIFIED BY".
QString contextLine(const QString& sql);

// Drivers by name (matched without regard to case). Registering a name again replaces the driver,
// so a deployment can point "ORACLE" at the plant database it has.
void registerDriver(std::shared_ptr<Driver> driver);
std::shared_ptr<Driver> findDriver(const QString& name); // throws ComponentError when unknown
bool isDriverRegistered(const QString& name);

} // namespace qelta::db
