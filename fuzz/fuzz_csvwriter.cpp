// Fuzz target: the CSV writer of the est026 command, read back. Rows of a whole number, a real
// number, a date-time and a text, each possibly null, go into a table of an in-memory SQLite
// database; the first line of the input names the text's column (as the database would give it),
// then each row is a byte of null flags, 8 bytes of whole number, 8 of real number, 8 of day
// number and a text up to the next NUL. The written file is parsed as RFC 4180 and every field
// must give back the value the query holds: a null as an empty field, a text (even an empty one)
// quoted, numbers to the last digit, a date-time to the second.
#include "FuzzInput.h"

#include "CsvWriter.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"

#include <QBuffer>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <cstdlib>

using namespace qelta;

namespace {

void check(bool held) {
    if (!held)
        std::abort();
}

struct Memory {
    Memory() {
        db::registerDriver(std::make_shared<db::SqliteDriver>(
            QStringLiteral("SQLITE"), std::make_shared<db::PlainSqliteDialect>()));
        database.setDatabaseName(QStringLiteral("Csv"));
        database.driverName = QStringLiteral("SQLITE");
        database.setParams(db::ParamList({QStringLiteral("SERVER NAME=:memory:")}));
        database.open();
        db::Query create(QStringLiteral("Csv"));
        create.setText(QStringLiteral("CREATE TABLE T (N INTEGER, F FLOAT, D DATETIME, "
                                      "S VARCHAR(100))"));
        create.execSql();
    }
    db::Database database;
};

// One CSV record per line of fields; quoted fields may hold commas, quotes and line ends.
std::vector<QStringList> parseCsv(const QString& text, std::vector<std::vector<bool>>& quoted) {
    std::vector<QStringList> records;
    QStringList fields;
    std::vector<bool> quotes;
    QString field;
    bool inQuotes = false, wasQuoted = false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (inQuotes) {
            if (c != u'"')
                field += c;
            else if (k + 1 < text.size() && text.at(k + 1) == u'"')
                field += text.at(++k);
            else
                inQuotes = false;
            continue;
        }
        if (c == u'"') {
            check(field.isEmpty() && !wasQuoted); // a quote only opens a field
            inQuotes = wasQuoted = true;
        } else if (c == u',' || c == u'\r') {
            fields << field;
            quotes.push_back(wasQuoted);
            field.clear();
            wasQuoted = false;
            if (c == u'\r') {
                check(k + 1 < text.size() && text.at(++k) == u'\n');
                records.push_back(fields);
                quoted.push_back(quotes);
                fields.clear();
                quotes.clear();
            }
        } else {
            check(!wasQuoted); // nothing after a closing quote but a separator
            field += c;
        }
    }
    check(!inQuotes && field.isEmpty() && fields.isEmpty()); // the last line is ended too
    return records;
}

void checkNumber(const QString& written, double held) {
    bool ok = false;
    const double read = written.toDouble(&ok);
    check(ok && (read == held || (std::isnan(read) && std::isnan(held))));
}

void checkDateTime(const QString& written, DateTime held) {
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    if (!form.match(written).hasMatch()) {
        checkNumber(written, held); // a day number no calendar date reaches keeps its digits
        return;
    }
    const QDate date = QDate::fromString(written.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(written.mid(11), QStringLiteral("HH:mm:ss"));
    check(date.isValid() && time.isValid());
    // A day number's whole part is the date and the size of its fraction the time of day, on
    // either side of day 0 (-1.25 is 29/12/1899 06:00). The milliseconds are dropped, so the
    // text is at most a second behind, or on the next day at midnight when they round up to it.
    const double day = std::trunc(held);
    const double seconds = std::fabs(held - day) * 86400;
    const double readDay = fromQDate(date);
    const double readSeconds = time.msecsSinceStartOfDay() / 1000.0;
    const bool sameDay = readDay == day && seconds - readSeconds > -0.001 &&
                         seconds - readSeconds < 1.001;
    const bool roundedUp = seconds > 86399 && readSeconds == 0 && readDay == day + 1;
    check(sameDay || roundedUp);
}

void insertRows(fuzz::Input& input) {
    db::Query insert(QStringLiteral("Csv"));
    insert.setText(QStringLiteral("INSERT INTO T VALUES (:N, :F, :D, :S)"));
    for (int row = 0; row < 8 && input.left(); ++row) {
        const uint8_t nulls = input.byte();
        double whole = input.number();
        qint64 bits = 0;
        std::memcpy(&bits, &whole, sizeof bits);
        const double real = input.number();
        const double day = input.number();
        const QString text = input.line();
        auto param = [&](const char* name) -> db::Param& {
            return insert.paramByName(QString::fromLatin1(name));
        };
        nulls & 1 ? param("N").setValue(Variant::null()) : param("N").setAsLargeInt(bits);
        nulls & 2 ? param("F").setValue(Variant::null()) : param("F").setAsFloat(real);
        nulls & 4 ? param("D").setValue(Variant::null()) : param("D").setAsDateTime(day);
        nulls & 8 ? param("S").setValue(Variant::null()) : param("S").setAsString(text);
        insert.execSql();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Memory memory;
    fuzz::Input input(data, size);
    QString name = input.line();
    db::Query query(QStringLiteral("Csv"));
    try {
        query.setText(QStringLiteral("DELETE FROM T"));
        query.execSql();
        insertRows(input);
        query.setText(QStringLiteral("SELECT N, F, D, S AS \"%1\" FROM T ORDER BY rowid")
                          .arg(name.replace(u'"', QStringLiteral("\"\""))));
        query.open();
    } catch (const Error&) {
        return 0; // a column name SQLite refuses, a text it cannot take
    }
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    host::writeCsv(query, out);

    std::vector<std::vector<bool>> quoted;
    const std::vector<QStringList> records = parseCsv(QString::fromUtf8(out.data()), quoted);
    check(!records.empty() && records.front().size() == query.fieldCount());
    check(records.front() == query.fieldNames());
    qsizetype row = 1;
    for (query.first(); !query.eof(); query.next(), ++row) {
        check(row < qsizetype(records.size()) && records[row].size() == 4);
        const QStringList& fields = records[row];
        for (int c = 0; c < 4; ++c)
            check(query.field(c).isNull() == (fields[c].isEmpty() && !quoted[row][c]));
        if (!query.field(0).isNull())
            check(fields[0].toLongLong() == query.field(0).asLargeInt() &&
                  fields[0] == QString::number(fields[0].toLongLong()));
        if (!query.field(1).isNull())
            checkNumber(fields[1], query.field(1).asFloat());
        if (!query.field(2).isNull())
            checkDateTime(fields[2], query.field(2).asDateTime());
        if (!query.field(3).isNull())
            check(quoted[row][3] && fields[3] == query.field(3).asString());
    }
    check(row == qsizetype(records.size()));
    return 0;
}
