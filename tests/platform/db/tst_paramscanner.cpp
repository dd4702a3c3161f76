// The parameter scanner, case by case: what is a parameter, what stays literal text.
#include "db/ParamScanner.h"

#include <QtTest>

using namespace qelta::db;

// Feeds SQL texts to scanParameters and checks what it makes of them; no database is involved. A
// data row holds the source, the text with a question mark for each parameter, the occurrences as
// written and in order, and the distinct names. The same rows serve twice: scan compares these
// results, and indexes checks the link from an occurrence to its name. A new row is therefore
// covered by both tests.
class tst_ParamScanner : public QObject {
    Q_OBJECT

private slots:
    void scan_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("occurrences");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("scan-1.1-simple") << "a = :P_LINHA" << "a = ?" << QStringList{"P_LINHA"}
                                         << QStringList{"P_LINHA"};
        QTest::newRow("scan-1.2-name-at-end-of-text") << ":x" << "?" << QStringList{"x"}
                                                      << QStringList{"x"};
        QTest::newRow("scan-1.3-digit-name") << "K = :1" << "K = ?" << QStringList{"1"}
                                             << QStringList{"1"};
        QTest::newRow("scan-2.1-single-quotes") << "x = ':no' and y=:si"
                                                << "x = ':no' and y=?" << QStringList{"si"}
                                                << QStringList{"si"};
        QTest::newRow("scan-2.2-double-quotes") << "select 1 \":no\" from t where a=:a"
                                                << "select 1 \":no\" from t where a=?"
                                                << QStringList{"a"} << QStringList{"a"};
        // A doubled quote does not end the literal, so :no is still inside it and stays, while
        // :yes after the closing quote is a parameter.
        QTest::newRow("scan-2.3-escaped-quote") << "x = 'it''s :no' || :yes"
                                                << "x = 'it''s :no' || ?" << QStringList{"yes"}
                                                << QStringList{"yes"};
        // Comments get no special treatment: parameters inside them are replaced and listed, so
        // they need values like the others.
        QTest::newRow("scan-3.1-comments-not-skipped") << "/* :c */ -- :d\n:e"
                                                       << "/* ? */ -- ?\n?"
                                                       << QStringList{"c", "d", "e"}
                                                       << QStringList{"c", "d", "e"};
        // A doubled colon stands for one literal colon. The scanner writes :P and reports no
        // parameter.
        QTest::newRow("scan-3.2-switched-off-fragment")
            << "/*P(R) AND A = ::P P(R)*/" << "/*P(R) AND A = :P P(R)*/" << QStringList{}
            << QStringList{};
        // Inside quotes the text is copied unchanged, so all four colons remain. Outside, as in
        // the next row, each pair shrinks to one and four become two.
        QTest::newRow("scan-3.3-quadruple-colon") << "'a' || '::::'" << "'a' || '::::'"
                                                  << QStringList{} << QStringList{};
        QTest::newRow("scan-3.4-quadruple-colon-outside-quotes") << "a::::b" << "a::b"
                                                                 << QStringList{} << QStringList{};
        // A colon ends the name before it and starts the next, so :a:b gives two parameters with
        // nothing between them.
        QTest::newRow("scan-4.1-adjacent") << ":a:b,:c" << "??,?" << QStringList{"a", "b", "c"}
                                           << QStringList{"a", "b", "c"};
        // The occurrences keep each spelling, but the three count as one name, listed as it was
        // first written.
        QTest::newRow("scan-4.2-repeated-any-case") << ":Data = :DATA or :data"
                                                    << "? = ? or ?"
                                                    << QStringList{"Data", "DATA", "data"}
                                                    << QStringList{"Data"};
        // Ignoring case works for accented letters too, but accents still count: acao is a second
        // name beside Ação.
        QTest::newRow("scan-4.3-repeated-accented-any-case")
            << QString::fromUtf8(":Ação < :AÇÃO or :ação > :acao") << "? < ? or ? > ?"
            << QStringList{QString::fromUtf8("Ação"), QString::fromUtf8("AÇÃO"),
                           QString::fromUtf8("ação"), "acao"}
            << QStringList{QString::fromUtf8("Ação"), "acao"};
        // A colon followed by an equals sign begins no name and is left alone.
        QTest::newRow("scan-5.1-plsql-assignment") << "x := 1" << "x := 1" << QStringList{}
                                                   << QStringList{};
        QTest::newRow("scan-5.2-lone-colon-at-end") << "a :" << "a :" << QStringList{}
                                                    << QStringList{};
        // A quote that is never closed makes the rest of the text literal, up to its end.
        QTest::newRow("scan-5.3-unterminated-quote") << "'abc :x" << "'abc :x" << QStringList{}
                                                     << QStringList{};
        QTest::newRow("scan-5.4-delimiters") << "(:a),:b;:c)" << "(?),?;?)"
                                             << QStringList{"a", "b", "c"}
                                             << QStringList{"a", "b", "c"};
    }
    void scan()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        QFETCH(QStringList, occurrences);
        QFETCH(QStringList, names);
        const ScannedSql scanned = scanParameters(sql);
        QCOMPARE(scanned.text, text);
        QCOMPARE(scanned.occurrences, occurrences);
        QCOMPARE(scanned.names, names);
    }

    // Each occurrence points at its own name among the distinct ones.
    void indexes_data() { scan_data(); }
    void indexes()
    {
        QFETCH(QString, sql);
        const ScannedSql scanned = scanParameters(sql);
        // Checked before the loop, which uses one counter for both lists.
        QCOMPARE(scanned.indexes.size(), scanned.occurrences.size());
        // For :Data = :DATA or :data all three indexes must lead to the single name Data, so the
        // comparison ignores case. value() gives an empty text for an index out of range, which
        // makes the check fail instead of crashing.
        for (qsizetype i = 0; i < scanned.indexes.size(); ++i)
            QCOMPARE(scanned.names.value(scanned.indexes.at(i)).toCaseFolded(),
                     scanned.occurrences.at(i).toCaseFolded());
    }
};

QTEST_GUILESS_MAIN(tst_ParamScanner)
#include "tst_paramscanner.moc"
