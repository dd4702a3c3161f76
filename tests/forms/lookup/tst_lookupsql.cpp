// The lookup dialogs' query texts without a window: the condition of each operator and case mode,
// the literal that nothing typed can end, the marker lines a search and an ordering leave, and
// the older dialog's in-text ordering with its direction comments.
#include "forms/lookup/LookupSql.h"

#include <QtTest>

using namespace lookup;

// Qt Test pairs the slots by name: each _data slot fills a table, and the slot named without the
// suffix runs once per row, fetching the columns by the same names and types. Those slots make one
// call into the lookup namespace and compare the whole string, so trailing blanks, doubled spaces
// and line breaks in the expected texts are part of what is checked. The marker test has no table:
// it changes one list step by step, so its calls depend on their order.
class tst_LookupSql : public QObject {
    Q_OBJECT

private slots:
    void predicado_data() {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("condition");
        QTest::newRow("contendo") << "Contendo"
                                  << "boi"
                                  << "LIKE '%boi%' ";
        QTest::newRow("iniciado") << "Iniciado"
                                  << "boi"
                                  << "LIKE 'boi%' ";
        QTest::newRow("finalizado") << "Finalizado"
                                    << "boi"
                                    << "LIKE '%boi' ";
        QTest::newRow("equal") << "="
                               << "10"
                               << "= '10' ";
        QTest::newRow("different") << "<>"
                                   << "10"
                                   << "<> '10' ";
        // Blanks and control characters go from both ends before the literal is built: " \t10\r\n
        // " leaves 10.
        QTest::newRow("trimmed-blanks-and-controls") << "="
                                                     << " \t10\r\n "
                                                     << "= '10' ";
        QTest::newRow("quote-doubled") << "Contendo"
                                       << "d'água"
                                       << "LIKE '%d''água%' ";
        // Each of the four typed quotes comes out doubled, so the only single ones are the pair
        // that delimits the literal.
        QTest::newRow("quote-cannot-end-literal") << "="
                                                  << "x' OR '1'='1"
                                                  << "= 'x'' OR ''1''=''1' ";
        // Operator names match by exact case. The lower-case "contendo" is not taken for
        // "Contendo": it passes through as an operator in its own right, with no LIKE and no
        // percent signs.
        QTest::newRow("case-sensitive-operator") << "contendo"
                                                 << "a"
                                                 << "contendo 'a' ";
        // An empty word still gives a condition, one that matches any non-null text.
        QTest::newRow("empty-word") << "Iniciado"
                                    << ""
                                    << "LIKE '%' ";
    }
    void predicado() {
        QFETCH(QString, operador);
        QFETCH(QString, valor);
        QFETCH(QString, condition);
        // The qualification is needed: inside the class the plain name finds this slot, which
        // hides the function under test.
        QCOMPARE(lookup::predicado(operador, valor), condition);
    }

    void conditionLine_data() {
        QTest::addColumn<QString>("column");
        // The mode travels as an int and is cast back to CaseMode in the slot.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("line");
        // The word is folded here for plain letters only, so ú stays as typed, while the column is
        // folded by the database's Upper.
        QTest::newRow("upper-only-a-z") << "Linha" << int(CaseMode::Upper) << "miúdos"
                                        << "WHERE Upper(\"Linha\") LIKE 'MIúDOS%' ";
        QTest::newRow("lower-only-A-Z") << "Linha" << int(CaseMode::Lower) << "MIÚDOS"
                                        << "WHERE Lower(\"Linha\") LIKE 'miÚdos%' ";
        QTest::newRow("identical") << "Linha" << int(CaseMode::Identical) << "Boi"
                                   << "WHERE \"Linha\" LIKE 'Boi%' ";
        QTest::newRow("quote-in-column-doubled") << "a\"b" << int(CaseMode::Identical) << "x"
                                                 << "WHERE \"a\"\"b\" LIKE 'x%' ";
        // An empty column name is not refused; it becomes an empty quoted identifier.
        QTest::newRow("no-column") << "" << int(CaseMode::Upper) << "x"
                                   << "WHERE Upper(\"\") LIKE 'X%' ";
    }
    void conditionLine() {
        QFETCH(QString, column);
        QFETCH(int, mode);
        QFETCH(QString, word);
        QFETCH(QString, line);
        QCOMPARE(lookup::conditionLine(column, QStringLiteral("Iniciado"), word, CaseMode(mode)),
                 line);
    }

    void markersOfSearchAndOrdering() {
        // The blanks around Nome are trimmed before it is quoted. The first three lines are the
        // wrapped query, which is why the later checks start at index 3.
        QStringList lines = wrappedSql("SELECT * FROM (", "select 1 a from dual", ")", " Nome ");
        QCOMPARE(lines, QStringList({"SELECT * FROM (", "select 1 a from dual", ")", WhereMarker,
                                     OrderMarker, "ORDER BY \"Nome\""}));
        insertCondition(lines, "WHERE c1");
        insertCondition(lines, "WHERE c2"); // replaces the first condition
        QCOMPARE(lines.mid(3),
                 QStringList({WhereMarker, "WHERE c2", OrderMarker, "ORDER BY \"Nome\""}));
        replaceOrdering(lines, "Có\"d");
        replaceOrdering(lines, "Código"); // always ascending, the earlier one replaced
        QCOMPARE(lines.mid(3),
                 QStringList({WhereMarker, "WHERE c2", OrderMarker, "ORDER BY \"Código\""}));
        insertCondition(lines, "WHERE c3"); // the ordering stays
        QCOMPARE(lines.mid(3),
                 QStringList({WhereMarker, "WHERE c3", OrderMarker, "ORDER BY \"Código\""}));
    }

    // The direction is remembered only in the text, by the comment after the ordering, so each
    // row's input stands for what an earlier click left.
    void ordenaTexto_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("result");
        QTest::newRow("first-click-ascending")
            << "select a from t\r\n"
            << "A"
            << "select a from t\r\n order by \"A\" ASC /* ORDER ASC */";
        // The old ordering is cut but the blank before it stays, hence two spaces; the final line
        // break is dropped.
        QTest::newRow("second-click-descending")
            << "select a from t\r\n order by \"A\" ASC /* ORDER ASC */\r\n"
            << "A"
            << "select a from t\r\n  order by \"A\" DESC /* ORDER DESC */";
        QTest::newRow("third-click-ascending")
            << "select a from t order by \"A\" DESC /* ORDER DESC */\r\n"
            << "A"
            << "select a from t  order by \"A\" ASC /* ORDER ASC */";
        // A different column starts again at ascending instead of reversing the direction found.
        QTest::newRow("other-column-ascending")
            << "select a from t order by \"A\" ASC /* ORDER ASC */\r\n"
            << "B"
            << "select a from t  order by \"B\" ASC /* ORDER ASC */";
        QTest::newRow("condition-kept")
            << "select a from t where a like :w\r\n"
            << "A"
            << "select a from t  where a like :w order by \"A\" ASC /* ORDER ASC */";
        // Without a direction comment, an ordering on the same column is removed and none is
        // added.
        QTest::newRow("bare-ordering-dropped") << "select a from t order by \"A\"\r\n"
                                               << "A"
                                               << "select a from t ";
        // The extra blank lands before the first where, even inside a subquery, yet the ordering
        // goes at the end of the whole text.
        QTest::newRow("first-where-in-subquery")
            << "select * from (select a from t where a > 1) x\r\n"
            << "A"
            << "select * from (select a from t  where a > 1) x order by \"A\" ASC /* ORDER ASC */";
    }
    void ordenaTexto() {
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QString, result);
        QCOMPARE(lookup::ordenaTexto(text, field), result);
    }
};

// No application object is created, so tests added here cannot rely on one.
QTEST_APPLESS_MAIN(tst_LookupSql)
#include "tst_lookupsql.moc"
