// Oracle's number and date format models and its conversions between texts, numbers and dates,
// written once for TO_CHAR, TO_NUMBER, TO_DATE, TRUNC and the implicit conversions. Dates are day
// numbers counted from 30 December 1899 with the time of day as the fraction. Failures throw
// OraError with Oracle's message.
#pragma once

#include "OracleSql.h"

#include <QString>
#include <optional>

namespace qelta::plantdb::sql {

struct OraError {
    QString message;
};

// A number as Oracle writes it without a format model: no exponent for ordinary magnitudes, no
// trailing zeros, no zero before the decimal separator (".5"), the session's decimal separator.
QString numberToText(double value, const NlsSettings& nls);

// TO_CHAR(number, model): 9 0 D G . , with FM, S and MI; "#" when the number does not fit.
QString formatNumber(double value, const QString& model, const NlsSettings& nls);

// TO_NUMBER(text) with the session's decimal separator, or with a model; nullopt when the text
// is not a number (ORA-01722 for the caller).
std::optional<double> parseNumber(const QString& text, const QString& model,
                                  const NlsSettings& nls);

// The same without a model, straight from UTF-8 bytes, for the per-row conversions: nullopt
// when the text is no number; `complete` false when the text needs the full parser above
// (a character outside ASCII, or an unusually long text).
std::optional<double> parsePlainNumber(const char* utf8, int size, char decimal, bool& complete);

// TO_CHAR(date, model) and TO_DATE(text, model). `trailingTime` lets an implicit conversion
// accept "HH24:MI:SS" after a model that has no time (texts "15/03/2026 10:20:00").
QString formatDate(double day, const QString& model, const NlsSettings& nls);
double parseDate(const QString& text, const QString& model, const NlsSettings& nls, double today,
                 bool trailingTime);

// TRUNC(date, unit): DD, MM, YYYY, HH24, MI, Q, IW, D and their synonyms.
double truncDate(double day, const QString& unit);
// ROUND(date, unit) for the same units.
double roundDate(double day, const QString& unit);
double addMonths(double day, int months);
double lastDay(double day);
double monthsBetween(double a, double b);

} // namespace qelta::plantdb::sql
