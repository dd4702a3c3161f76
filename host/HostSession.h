// What the host does on its own connection before it hands the session over: enable the
// application role, set the session's formats and current company, and write the hand-over rows
// the module reads.
#pragma once

#include "db/Handle.h"

#include <QString>
#include <utility>
#include <vector>

namespace host {

struct HandOverRow {
    QString key;   // written as "*BDE*" + key
    QString value; // a null QString writes a null value
};

// Prepares the session of `handle` for the module; throws qelta::Error on failure.
void prepareSession(qelta::db::DbHandle handle, const QString& rolePassword, double company);
// Whether the plant database knows the company `code` (QELTA_FIS.EMPRESA).
bool companyExists(qelta::db::DbHandle handle, double code);
// The database's date and time (SYSDATE) as a day number.
double databaseDate(qelta::db::DbHandle handle);
// Writes the rows in order (n_value 1, 2, ...) on the host's connection.
void writeHandOver(qelta::db::DbHandle handle, const std::vector<HandOverRow>& rows);

} // namespace host
