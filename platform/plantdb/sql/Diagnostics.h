// Errors of the Oracle front end. Each carries the Oracle text where Oracle has one and the place
// of the fault, so that an operator (or the error-message table) can match the ORA code and a
// developer can find the spot in a long statement.
#pragma once

#include "Token.h"

#include <QString>

namespace qelta::plantdb::sql {

// " at line L, column C"
QString where(SourcePos pos);

// Throws DatabaseError(message + where(pos)).
[[noreturn]] void fail(const QString& message, SourcePos pos);

// A syntax error: "ORA-xxxxx: <what>: found "<token>" at line L, column C".
[[noreturn]] void syntaxError(const QString& oraMessage, const Token& found);

// "unsupported SQL: <construct> at line L, column C"
[[noreturn]] void unsupported(const QString& construct, SourcePos pos);

// "ORA-00904: "NAME": invalid identifier at line L, column C"
[[noreturn]] void invalidIdentifier(const QString& name, SourcePos pos);

} // namespace qelta::plantdb::sql
