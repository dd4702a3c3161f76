// The one way a C++ function registered with SQLite reports a failure. SQLite calls such functions
// from its C frames, which an exception must never unwind through (SQLite's own state would be
// left half-changed and the process usually dies), so every registered function runs its body
// through callGuarded(): whatever the body throws becomes the function's SQLite error, and the
// statement fails with that message like any other database error.
#pragma once

#include "OracleFormat.h"

#include "core/Errors.h"

#include <sqlite3.h>

#include <exception>
#include <new>

namespace qelta::plantdb::sql {

// Oracle's text for a fault that is not the statement's: the process keeps running and the
// message says what gave way.
inline QString internalError(const QString& what) {
    return QStringLiteral("ORA-00600: internal error code, arguments: [SQL function], [%1]")
        .arg(what);
}

template <typename Body> void callGuarded(sqlite3_context* ctx, Body&& body) noexcept {
    auto report = [ctx](const QString& message) {
        const QByteArray utf8 = message.toUtf8();
        sqlite3_result_error(ctx, utf8.constData(), int(utf8.size()));
    };
    try {
        body();
    } catch (const OraError& e) {
        report(e.message);
    } catch (const Error& e) {
        report(e.message());
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        report(internalError(QString::fromUtf8(e.what())));
    } catch (...) {
        report(internalError(QStringLiteral("unknown exception")));
    }
}

} // namespace qelta::plantdb::sql
