// The recursive-descent parser of the Oracle subset: one function per grammar rule, each taking
// the tokens of its construct and returning its tree. Constructs outside the subset are refused
// with "unsupported SQL" and their position; malformed text with Oracle's syntax message and the
// token found.
#pragma once

#include "Ast.h"

namespace qelta::plantdb::sql {

// Parses one statement (a query, INSERT, UPDATE, DELETE, or a BEGIN ... END; block); a trailing
// ";" or "/" is allowed after a SQL statement.
Statement parseStatement(const TokenList& tokens);

} // namespace qelta::plantdb::sql
