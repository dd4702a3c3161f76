// Oracle's NUMBER on top of binary floating point. Values are held as doubles (SQLite's REAL), so
// a computed value can differ from the decimal Oracle would hold in the last bits: 0.1 + 0.2 is
// 0.30000000000000004, 1.15 * 100 is 114.99999999999999. The figures a plant stores have at most
// 15 significant digits, which a double always carries exactly; so wherever a value is looked at
// (a comparison, a result column, ROUND, TRUNC, FLOOR, CEIL, MOD, TO_CHAR) it is first taken as
// the decimal of 15 significant digits nearest to it, and rounding then works on that decimal.
// Quotients with more digits than 15 (1/3) keep 15, where Oracle keeps 38.
#pragma once

namespace qelta::plantdb::sql {

// Magnitudes from here on are beyond NUMBER (ORA-01426).
constexpr double NumberOverflow = 1e126;

// `x` as the nearest double to its value rounded to 15 significant digits. Throws OraError
// ORA-01426 when `x` is infinite, not a number or beyond NUMBER's range.
double decimalNumber(double x);

// ROUND(x, digits) and TRUNC(x, digits) of the decimal decimalNumber(x): half away from zero,
// towards zero; `digits` may be negative (tens, hundreds).
double roundNumber(double x, int digits);
double truncNumber(double x, int digits);

} // namespace qelta::plantdb::sql
