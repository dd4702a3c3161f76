// The stock query's rows as a CSV file (RFC 4180): a header line with the result's column names as
// the database names them, then one line per row in query order; comma-separated, UTF-8, lines
// ended by CR LF. Numbers with a full stop, no thousands separator, in the shortest text that
// reads back to the same value; date-times as YYYY-MM-DD HH:MM:SS; a null as an empty field; every
// text between double quotes with its own quotes doubled, so an empty text and a null differ.
//
// The same rows for a spreadsheet set up for Brazil, which opens a double-clicked file as it is:
// ";" between fields, "," before decimals, dates dd/mm/yyyy (with hh:mm:ss when they have a time
// of day), and a byte-order mark that tells it the file is UTF-8.
#pragma once

#include <QString>
#include <functional>

class QIODevice;

namespace qelta::db {
class Query;
}

namespace host {

// How the fields and the file are written.
struct CsvDialect {
    QChar separator = u',';
    QChar decimalPoint = u'.';
    bool byteOrderMark = false;
    QString dateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    QString dateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss"); // a date-time at midnight
};
inline const CsvDialect CsvRfc;
inline const CsvDialect CsvExcelBrasil{u';', u',', true, QStringLiteral("dd/MM/yyyy HH:mm:ss"),
                                       QStringLiteral("dd/MM/yyyy")};

// Writes every row of the open query, from its first; throws qelta::Error when writing fails.
// `onRowWritten`, when given, is told the rows written so far after each row; what it throws
// stops the writing.
void writeCsv(qelta::db::Query& query, QIODevice& out,
              const std::function<void(qint64)>& onRowWritten = {},
              const CsvDialect& dialect = CsvRfc);

// One value as a CSV field (exposed for tests).
QString csvField(const qelta::db::Query& query, int column, const CsvDialect& dialect = CsvRfc);

} // namespace host
