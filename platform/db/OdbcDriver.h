// The ODBC driver: the data-access layer over unixODBC's C API, for a database server reached
// through the server's own ODBC driver (the plant's Oracle in production).
//
// Parameters of a connection: "ODBC DSN" (a data source of odbc.ini) or "ODBC CONNECTION STRING"
// (a full driver connection string, used when there is no DSN), "USER NAME" and "PASSWORD"; and
// optionally "LOGIN TIMEOUT" in seconds (15 by default). The session runs in auto-commit mode.
//
// Values: numbers with scale 0 read as integers, other numbers as floats, dates and timestamps as
// date-times (day numbers), character data as UTF-8 text, long character data as memo and binary
// data as blob. Rows are fetched in blocks (row arrays) into the row store, or one by one when the
// result has long columns. Errors carry the driver's SQLSTATE, native code and text, and never the
// password; a lost connection raises ConnectionLostError.
#pragma once

#include "db/Driver.h"

namespace qelta::db {

class OdbcDriver final : public Driver {
public:
    explicit OdbcDriver(QString name);
    QString name() const override { return name_; }
    std::unique_ptr<Connection> connect(const ParamList& params) override;

private:
    QString name_;
};

// The connection string handed to SQLDriverConnect: the DSN or the given string, with UID and PWD
// from the parameter list, every value braced where it holds a separator. It holds the password.
QString odbcConnectionString(const ParamList& params);

} // namespace qelta::db
