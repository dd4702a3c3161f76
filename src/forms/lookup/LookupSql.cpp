// Text rewriting of the lookup dialogs' queries. The marker lines are plain SQL comments; the
// rewriting keeps them as anchors so that a search and an ordering can each be replaced alone.
#include "forms/lookup/LookupSql.h"

namespace lookup {

// Works on its own copy. A code from 97 (a) to 122 (z) drops by 32, so a becomes A (65), while ç
// or é falls outside the range and stays as typed.
QString upperAZ(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// The reverse of upperAZ, adding 32 to the codes of A to Z and leaving every other character
// alone.
QString lowerAZ(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

// Cuts each character up to code 32 from both ends, tabs and line breaks included. A no-break
// space (160) stays. For a text of blanks alone, begin reaches end, the second loop does not run
// and the result is empty.
QString trimControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString quotedName(const QString& name) {
    QString inner = name;
    // The doubling comes before the outer quotes are added, or those would be doubled too.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString stringLiteral(const QString& value) {
    QString inner = value;
    inner.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

// A percent sign or underscore inside the word still acts as a LIKE wildcard. The word is trimmed
// first, so the added percent signs touch its first and last visible character.
QString predicado(const QString& operador, const QString& valor) {
    const QString value = trimControls(valor);
    const QString percent = QStringLiteral("%");
    if (operador == QLatin1String("Contendo"))
        return QStringLiteral("LIKE ") + stringLiteral(percent + value + percent) +
               QLatin1Char(' ');
    if (operador == QLatin1String("Iniciado"))
        return QStringLiteral("LIKE ") + stringLiteral(value + percent) + QLatin1Char(' ');
    if (operador == QLatin1String("Finalizado"))
        return QStringLiteral("LIKE ") + stringLiteral(percent + value) + QLatin1Char(' ');
    // Any other item goes into the statement as it stands, so it has to be an SQL operator itself:
    // = with 10 gives = '10'.
    return operador + QLatin1Char(' ') + stringLiteral(value) + QLatin1Char(' ');
}

// Column and word are folded the same way so that they can match. Column NOME, item Iniciado, word
// ana and Upper give WHERE Upper("NOME") LIKE 'ANA%'.
QString conditionLine(const QString& column, const QString& operador, const QString& word,
                      CaseMode mode) {
    QString expression = quotedName(column);
    QString value = word;
    switch (mode) {
    case CaseMode::Upper:
        expression = QStringLiteral("Upper(") + expression + QLatin1Char(')');
        value = upperAZ(word);
        break;
    case CaseMode::Lower:
        expression = QStringLiteral("Lower(") + expression + QLatin1Char(')');
        value = lowerAZ(word);
        break;
    case CaseMode::Identical:
        break;
    }
    return QStringLiteral("WHERE ") + expression + QLatin1Char(' ') + predicado(operador, value);
}

int lastLineWith(const QStringList& lines, const QString& marker) {
    // Searching from the end finds the marker added after the caller's SQL, even when that SQL
    // contains the same comment.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        if (lines.at(i).contains(marker))
            return int(i);
    return 0;
}

QStringList wrappedSql(const QString& head, const QString& sql, const QString& tail,
                       const QString& orderField) {
    QStringList lines{head, sql, tail, WhereMarker, OrderMarker};
    if (!orderField.isEmpty())
        lines << QStringLiteral("ORDER BY ") + quotedName(orderField.trimmed());
    return lines;
}

void insertCondition(QStringList& lines, const QString& condition) {
    const int w = lastLineWith(lines, WhereMarker);
    const int o = lastLineWith(lines, OrderMarker);
    // Takes out the old marker and condition but stops before the ORDER BY marker. In a fresh list
    // w is 3 and o is 4, so one line goes; after a first search o is 5 and two go. Both markers
    // must be present, since 0 also means not found.
    if (o > w)
        lines.remove(w, o - w);
    lines.insert(w, WhereMarker);
    lines.insert(w + 1, condition);
}

void replaceOrdering(QStringList& lines, const QString& field) {
    const int o = lastLineWith(lines, OrderMarker);
    // Relies on the ORDER BY marker being in the list, because everything from the found index on
    // is dropped.
    lines.erase(lines.begin() + o, lines.end());
    lines << OrderMarker << QStringLiteral("ORDER BY ") + quotedName(field);
}

namespace {

// The text from 1-based position `from` up to, not including, 1-based position `to`.
QString span(const QString& text, qsizetype from, qsizetype to) {
    // The check matters when "order by" stands before "where": mid would take a negative length as
    // the whole rest of the text.
    return from < to ? text.mid(from - 1, to - from) : QString();
}

QString withoutFinalBreak(const QString& text) {
    // The two-character break is tested first; otherwise only the line feed would go and the
    // carriage return would stay. One break at most is removed.
    if (text.endsWith(QStringLiteral("\r\n")))
        return text.chopped(2);
    if (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        return text.chopped(1);
    return text;
}

} // namespace

QString ordenaTexto(const QString& text, const QString& field) {
    // The keywords are searched in a lower-case copy, so their case does not matter, but the
    // pieces are cut from the original text.
    const QString lower = text.toLower();
    const qsizetype w = lower.indexOf(QStringLiteral("where")) + 1; // 1-based, 0 when absent
    const qsizetype o = lower.indexOf(QStringLiteral("order by")) + 1;
    const qsizetype end = text.size() + 1;
    QString head = text;
    QString condition;
    QString orderPart;
    if (w > 0 && o > 0) {
        head = text.left(w - 1);
        // The 6 skips "where" and one separator, the 9 below "order by" and one separator. In
        // "select x where a order by b", w is 10 and o is 18, so the condition is "a " and the
        // ordering "b".
        condition = span(text, w + 6, o);
        orderPart = withoutFinalBreak(span(text, o + 9, end));
    } else if (w > 0) {
        head = text.left(w - 1);
        condition = withoutFinalBreak(span(text, w + 6, end));
    } else if (o > 0) {
        head = text.left(o - 1);
        orderPart = withoutFinalBreak(span(text, o + 9, end));
    }
    QString result = head;
    if (!condition.isEmpty())
        result += QStringLiteral(" where ") + condition.trimmed();
    const QString q = quotedName(field);
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    // Looks for the exact ordering the ascending case writes, comment included. A second call with
    // the same field therefore gives DESC, a third finds no ASC text and returns to ASC, and
    // another field starts at ASC.
    const QString direction = text.contains(QStringLiteral(" order by ") + q + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;
    if (orderPart != q)
        result += QStringLiteral(" order by ") + q + direction;
    return result;
}

} // namespace lookup
