// Writing the rows field by field, by the field's type rather than by the value's text, so that a
// number never takes the locale's separators and a text of digits stays a quoted text.
#include "CsvWriter.h"

#include "core/Errors.h"
#include "db/Query.h"

#include <QFile>
#include <QLocale>

namespace host {

namespace {

QString quoted(QString text) {
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// A name holding a separator, a quote or a line break is quoted, or it would split the header.
bool needsQuotes(const QString& name) {
    for (const QChar c : name)
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    return false;
}

QString number(double value) {
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

void put(QIODevice& out, const QString& line) {
    const QByteArray bytes = line.toUtf8() + "\r\n";
    if (out.write(bytes) != bytes.size())
        throw qelta::Error(QStringLiteral("cannot write the CSV file: %1").arg(out.errorString()));
}

} // namespace

QString csvField(const qelta::db::Query& query, int column) {
    auto& field = const_cast<qelta::db::Query&>(query).field(column);
    if (field.isNull())
        return {};
    using qelta::db::FieldType;
    switch (field.dataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt:
        return QString::number(field.asLargeInt());
    case FieldType::Float:
    case FieldType::Currency:
        return number(field.asFloat());
    case FieldType::Boolean:
        return field.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time: {
        // A day number past the calendar (a damaged row) has no date to write; an empty field
        // would read as null, so it keeps its number.
        const QDateTime when = qelta::toQDateTime(field.asDateTime());
        return when.isValid() ? when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                              : number(field.asDateTime());
    }
    default:
        return quoted(field.asString());
    }
}

void writeCsv(qelta::db::Query& query, QIODevice& out,
              const std::function<void(qint64)>& onRowWritten) {
    QStringList header;
    for (const QString& name : query.fieldNames())
        header << (needsQuotes(name) ? quoted(name) : name);
    put(out, header.join(u','));
    qint64 rows = 0;
    for (query.first(); !query.eof(); query.next()) {
        QStringList fields;
        for (int i = 0; i < query.fieldCount(); ++i)
            fields << csvField(query, i);
        put(out, fields.join(u','));
        if (onRowWritten)
            onRowWritten(++rows);
    }
}

} // namespace host
