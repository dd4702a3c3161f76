// Decimal rounding of binary values (see OracleNumber.h). The work runs per row, so the common
// cases use a power-of-ten table and one multiplication instead of formatting the number as text;
// only magnitudes whose scaling would leave the table's exact powers go through text.

#include "OracleNumber.h"

#include "OracleFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qelta::plantdb::sql {

namespace {

constexpr int SignificantDigits = 15;

// 10^0 .. 10^22: every one exact in a double, so a division by one is correctly rounded.
constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int ExactPowers = 22;

[[noreturn]] void overflow() {
    throw OraError{QStringLiteral("ORA-01426: numeric overflow")};
}

int decimalExponent(double magnitude) {
    return int(std::floor(std::log10(magnitude)));
}

// |x| * 10^k as an exact power scaling, for |k| within the table.
double scaledBy(double a, int k) {
    return k >= 0 ? a * powersOfTen[k] : a / powersOfTen[-k];
}
double unscaledBy(double m, int k) {
    return k >= 0 ? m / powersOfTen[k] : m * powersOfTen[-k];
}

double viaText(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*e", SignificantDigits - 1, x);
    return std::strtod(text, nullptr);
}

// Rounds v (already a decimal of at most 15 significant digits, decimal exponent `e`) at `digits`
// places after the point, half away from zero or (truncating) towards zero.
double roundAt(double v, int e, int digits, bool truncating) {
    const double a = std::fabs(v);
    if (digits >= SignificantDigits - 1 - e)
        return v; // the place is past the digits the value has
    if (digits + e + 1 < 0)
        return 0; // every digit is below the place, and the first is below half of it
    if (digits > ExactPowers || -digits > ExactPowers)
        return v;
    const double y = scaledBy(a, digits);
    double whole = std::floor(y);
    // The value's last digit, in units of the place: the fraction of the decimal is a multiple of
    // it, and the double is off by far less than half of it.
    const double unit = 1.0 / powersOfTen[SignificantDigits - 1 - e - digits];
    const double threshold = truncating ? 1.0 - unit / 2 : 0.5 - unit / 2;
    if (y - whole >= threshold)
        whole += 1;
    const double r = unscaledBy(whole, digits);
    return v < 0 ? -r : r;
}

} // namespace

double decimalNumber(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= NumberOverflow)
        overflow();
    const double a = std::fabs(x);
    if (a == std::trunc(a) && a < 1e15)
        return x == 0 ? 0 : x; // whole numbers are exact; -0 is 0
    int k = SignificantDigits - 1 - decimalExponent(a);
    if (k > ExactPowers || -k > ExactPowers)
        return viaText(x);
    double m = std::nearbyint(scaledBy(a, k));
    if (m >= 1e15) // log10 fell short by one: one digit too many
        m = std::nearbyint(scaledBy(a, --k));
    const double r = unscaledBy(m, k);
    return x < 0 ? -r : r;
}

double roundNumber(double x, int digits) {
    const double v = decimalNumber(x);
    return v == 0 ? 0 : roundAt(v, decimalExponent(std::fabs(v)), digits, false);
}

double truncNumber(double x, int digits) {
    const double v = decimalNumber(x);
    return v == 0 ? 0 : roundAt(v, decimalExponent(std::fabs(v)), digits, true);
}

} // namespace qelta::plantdb::sql
