// ORA$GROUPS: a table-valued function that groups the rows of a statement in a hash table, for the
// query blocks the emitter groups that way (see Emitter::hashGrouped). SQLite groups by sorting
// every row on its group expressions first; when a report reads hundreds of thousands of boxes
// into a few thousand groups, that sort of wide text keys is most of the statement's time.
//
//   SELECT ... FROM "ORA$GROUPS"(?, 'n;S4,C4,R,...', bind1, bind2, ...) AS g
//
// The first argument is the statement of the rows, "SELECT k1, ..., kn, v1, ..., vm FROM ...
// WHERE ...", bound as a value of the step rather than quoted into its text (a grouped block in
// the rows of another would otherwise have its quotes doubled once more at every level): its first
// n columns are the group values, the others the values aggregates read; its "?" take the bind
// values that follow the second argument, in order. The second argument names the key count and
// then the result columns after the keys, one a letter and the statement column it reads: C
// (COUNT), S (SUM), A (AVG), m (MIN), M (MAX), or R alone (COUNT(*)). Result columns are C0, C1,
// ...: the keys, then those.
//
// Grouping and aggregates keep SQLite's semantics: NULLs form one group, an INTEGER and a REAL of
// the same value are one group (the first row's value is returned), texts compare byte by byte;
// COUNT counts values that are not NULL; SUM is an INTEGER while every value was one ("integer
// overflow" past 64 bits, as SQLite fails) and a REAL otherwise; AVG is a REAL; MIN and MAX skip
// NULLs and order numbers before texts before blobs. Sums of REALs are compensated (Neumaier), so
// they do not depend on the order the rows come in. Groups come out in the order they were first
// met; a block that orders its rows says so.
#pragma once

struct sqlite3;

namespace qelta::plantdb::sql {

// What one call can take: result columns, keys (a bit each for the INTEGER / REAL choice), and
// bind values. The emitter groups a larger block by sorting, as SQLite does.
constexpr int HashGroupMaxColumns = 96;
constexpr int HashGroupMaxKeys = 64;
constexpr int HashGroupMaxParameters = 160;

// Installs ORA$GROUPS on `db`. It runs only in statements written directly, never from a view or
// trigger stored in the database.
void registerHashGroups(sqlite3* db);

} // namespace qelta::plantdb::sql
