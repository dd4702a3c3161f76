// Lookups in a "KEY=value" parameter list.
#include "db/ParamList.h"

#include <QRegularExpression>

namespace qelta::db {

ParamList ParamList::fromText(const QString& text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return ParamList(lines);
}

namespace {
// The key of a line: everything before its first "=", or the whole line when it has none.
QStringView keyOf(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? QStringView(line) : QStringView(line).left(eq);
}
} // namespace

QString ParamList::value(const QString& key) const
{
    for (const QString& line : lines_) {
        if (keyOf(line).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        return eq < 0 ? QString() : line.mid(eq + 1);
    }
    return {};
}

bool ParamList::contains(const QString& key) const
{
    for (const QString& line : lines_)
        if (keyOf(line).compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace qelta::db
