// The plant database's PL/SQL packages and stand-alone routines, as SQLite functions of one
// session (named SCHEMA$PKG$NAME, see plantdb/sql/Catalog.h), plus the session built-ins the
// front end calls: ORA$USER() for USER and ORA$SET_ROLE(role, password) for SET ROLE.
//
// Procedures are functions called for their effect: they run their DML on the same connection,
// inside the statement that called them, and return NULL. Failures come back as SQLite errors
// carrying Oracle's message ("ORA-01979: ...", "ORA-20001: ...").
#pragma once

#include <QString>

struct sqlite3;

namespace qelta::plantdb {

class Session;

void registerPackageFunctions(sqlite3* db, Session* session);

// Creates or replaces an application role's password. Only its slow hash is stored
// (RolePassword.h), whatever form the role's password had before.
void setRolePassword(sqlite3* db, const QString& role, const QString& password);

} // namespace qelta::plantdb
