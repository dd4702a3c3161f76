// The Oracle front end of the plant database: compiles a statement text written in the Oracle
// dialect the module uses into SQLite statements with Oracle's semantics, and installs on a SQLite
// connection the functions those statements call (conversions with the session's NLS settings,
// Oracle's TO_CHAR / TO_DATE / TO_NUMBER, TRUNC, SUBSTR, ...).
//
// Contract with the plant database, which owns the connection and its session:
//   - it registers ORA$USER() (the session's user, text) and ORA$SET_ROLE(role, password)
//     (checks the password, fails with Oracle's message and without the password; the password
//     reaches it as CompiledStep::constants[0], never in the SQL text) and every catalog routine
//     as the SQLite function named by sqliteRoutineName(), for every argument count from minArgs
//     to maxArgs (procedures too: a block calls them as "SELECT f(args)");
//   - it keeps one NlsSettings per connection alive while the connection is open and changes it
//     when the session's NLS parameters change (QELTA.SET_NLS_PARAMETERS);
//   - tables and views are SQLite tables or views named "SCHEMA.NAME" whose columns are named as
//     in the catalog (upper case); dates are stored as REAL day numbers counted from
//     30 December 1899; the catalog answers table("", NAME) and routine("", "", NAME) or
//     routine("", PKG, NAME) for unqualified names as it sees fit; DUAL needs no entry.
// registerOracleFunctions() also turns PRAGMA case_sensitive_like on for the connection.
#pragma once

#include "Catalog.h"

#include "db/SqliteDriver.h"

#include <QStringList>

struct sqlite3;

namespace qelta::plantdb {

// The session's NLS settings that implicit conversions follow. Oracle's defaults until changed.
struct NlsSettings {
    QChar decimalSeparator = u'.';
    QChar groupSeparator = u',';
    QString dateFormat = QStringLiteral("DD-MON-RR");
    // When not 0, SYSDATE returns this day number instead of the clock (tests, demonstrations).
    double fixedSysdate = 0;

    // What QELTA.SET_NLS_PARAMETERS sets: decimal comma, dot grouping, "DD/MM/YYYY".
    static NlsSettings brazilian();
};

// Compiles `sql`, holding `placeholders` "?" markers (the query component's named parameters, in
// order), against `catalog`. `parameterNames`, when given, names the markers for the result
// columns of unaliased binds (":P_LINHA"); otherwise they are named ":1", ":2", ...
// `parameterTypes`, when given, holds the type of the value bound to each marker (Null: not
// known): a date bound is a DATE everywhere (`:d + 1`, TRUNC(:d)); a number or a text keeps
// taking the type of what it meets, and is typed by its value where it is selected as is.
// Bound values are numbers, texts, and dates as day numbers; an empty text binds as NULL.
// Throws DatabaseError with Oracle's message and the line and column of the fault.
db::CompiledStatement compileOracle(const QString& sql, int placeholders, const Catalog& catalog,
                                    const QStringList& parameterNames = {},
                                    const std::vector<OracleType>& parameterTypes = {});

// Installs the ORA$ functions on `db` and makes LIKE case-sensitive there. `nls` must outlive
// the connection; the functions read it on every call, so changing it takes effect at once.
void registerOracleFunctions(sqlite3* db, NlsSettings* nls);

} // namespace qelta::plantdb
