// The query texts of the lookup dialogs: the caller's SELECT wrapped between the marker lines,
// the search condition put after the WHERE marker, the ordering put after the ORDER BY marker,
// and the older dialog's in-text ordering with its direction comments (OrdenaGrid).
//
// Nothing typed can change a statement: a column name is always written between double quotes
// with its inner double quotes doubled, and a search word is always one string literal with its
// single quotes doubled. Needs QtCore only.
#pragma once

#include <QString>
#include <QStringList>

namespace lookup {

inline const QString WhereMarker = QStringLiteral("/* Clausula WHERE */");
inline const QString OrderMarker = QStringLiteral("/* Clausula ORDER BY */");

enum class CaseMode { Upper, Lower, Identical };

// Only the 26 letters of the Latin alphabet change case; accented letters keep theirs.
QString upperAZ(const QString& text);
QString lowerAZ(const QString& text);
// Removes blanks and control characters at both ends.
QString trimControls(const QString& text);

QString quotedName(const QString& name);     // "na""me"
QString stringLiteral(const QString& value); // 'it''s'

// The condition text of an operator item and a word (the dialogs' Predicado).
QString predicado(const QString& operador, const QString& valor);

// "WHERE <column expression> <predicado>" for a column, an operator item, the typed word and a
// case mode.
QString conditionLine(const QString& column, const QString& operador, const QString& word,
                      CaseMode mode);

// Index of the last line containing `marker`, or 0 when none does.
int lastLineWith(const QStringList& lines, const QString& marker);

// The lookup dialog's text: head, the caller's SQL as one entry, ")", the two markers and, with
// an order field, its ORDER BY line.
QStringList wrappedSql(const QString& head, const QString& sql, const QString& tail,
                       const QString& orderField = {});

// Puts the condition after the WHERE marker, dropping what an earlier search left there.
void insertCondition(QStringList& lines, const QString& condition);
// Replaces everything from the ORDER BY marker on by the marker and an ordering by `field`.
void replaceOrdering(QStringList& lines, const QString& field);

// The older dialog's re-ordering of a whole query text by a column, switching between ascending
// and descending on repeated clicks of the same column.
QString ordenaTexto(const QString& text, const QString& field);

} // namespace lookup
