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

QString number(double value, const CsvDialect& dialect) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (dialect.decimalPoint != u'.')
        text.replace(u'.', dialect.decimalPoint);
    return text;
}

QString dateTime(qelta::DateTime value, const CsvDialect& dialect) {
    const QDateTime at = qelta::toQDateTime(value);
    // A day number past the calendar (a damaged row) has no date to write; an empty field would
    // read as null, so it keeps its number.
    if (!at.isValid())
        return number(value, dialect);
    return at.toString(at.time() == QTime(0, 0) ? dialect.dateFormat : dialect.dateTimeFormat);
}

// A column name as a header field: quoted when it holds what would split or end the field.
QString headerField(const QString& name, const CsvDialect& dialect) {
    const bool splits = name.contains(dialect.separator) || name.contains(u'"') ||
                        name.contains(u'\r') || name.contains(u'\n');
    return splits ? quoted(name) : name;
}

void put(QIODevice& out, const QString& line, bool endLine = true) {
    const QByteArray bytes = endLine ? line.toUtf8() + "\r\n" : line.toUtf8();
    if (out.write(bytes) != bytes.size())
        throw qelta::Error(QStringLiteral("cannot write the CSV file: %1").arg(out.errorString()));
}

} // namespace

QString csvField(const qelta::db::Query& query, int column, const CsvDialect& dialect) {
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
        return number(field.asFloat(), dialect);
    case FieldType::Boolean:
        return field.asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Time:
        return dateTime(field.asDateTime(), dialect);
    default:
        return quoted(field.asString());
    }
}

void writeCsv(qelta::db::Query& query, QIODevice& out,
              const std::function<void(qint64)>& onRowWritten, const CsvDialect& dialect) {
    if (dialect.byteOrderMark)
        put(out, QString(QChar::ByteOrderMark), false);
    QStringList header;
    for (const QString& name : query.fieldNames())
        header << headerField(name, dialect);
    put(out, header.join(dialect.separator));
    qint64 rows = 0;
    for (query.first(); !query.eof(); query.next()) {
        QStringList fields;
        for (int i = 0; i < query.fieldCount(); ++i)
            fields << csvField(query, i, dialect);
        put(out, fields.join(dialect.separator));
        if (onRowWritten)
            onRowWritten(++rows);
    }
}

} // namespace host
