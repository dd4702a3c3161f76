// The parameter scanner. It deliberately does not skip comments: a switched-off SQL fragment is a
// comment whose colons are doubled, and that is what keeps its parameters out of the query.
#include "db/ParamScanner.h"

#include <QHash>

namespace qelta::db {

namespace {
bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// The distinct names met so far, found by their case-folded spelling in one hash lookup.
class NameIndex {
public:
    // The index in names of the name, which is appended when it is new.
    int add(const QString& name, QStringList& names)
    {
        const QString folded = name.toCaseFolded();
        if (const auto it = indexes_.constFind(folded); it != indexes_.cend())
            return *it;
        indexes_.insert(folded, int(names.size()));
        names << name;
        return int(names.size()) - 1;
    }

private:
    QHash<QString, int> indexes_;
};
} // namespace

ScannedSql scanParameters(const QString& sql)
{
    ScannedSql out;
    out.text.reserve(sql.size());
    NameIndex known;
    QChar quote; // the quote character of the literal we are in, or null outside
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out.text += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
            out.text += c;
            continue;
        }
        if (c != u':') {
            out.text += c;
            continue;
        }
        if (i + 1 < n && sql[i + 1] == u':') {
            out.text += u':';
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && isNameChar(sql[end]))
            ++end;
        if (end == i + 1) {
            out.text += c;
            continue;
        }
        const QString name = sql.mid(i + 1, end - i - 1);
        out.occurrences << name;
        out.indexes << known.add(name, out.names);
        out.text += u'?';
        i = end - 1;
    }
    return out;
}

} // namespace qelta::db
