// Display formats of report fields and grid footers: the FormatFloat notation with the locale's
// separators, one row per case.
#include "core/FormatFloat.h"

#include <QTest>

using qelta::FormatSettings;

class TestFormatFloat : public QObject {
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
};

void TestFormatFloat::formats_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString weight = QStringLiteral("#,0.000;-#,0.000");
    const QString count = QStringLiteral("#,0;-#,0");
    QTest::newRow("weight-br") << "pt_BR" << weight << 1234567.8915 << "1.234.567,892";
    QTest::newRow("weight-br-negative") << "pt_BR" << weight << -1234.5 << "-1.234,500";
    QTest::newRow("weight-br-small") << "pt_BR" << weight << 0.25 << "0,250";
    QTest::newRow("weight-zero") << "pt_BR" << weight << 0.0 << "0,000";
    QTest::newRow("weight-rounds-half-up") << "pt_BR" << weight << 1.0005 << "1,001";
    QTest::newRow("weight-negative-rounds-to-zero") << "pt_BR" << weight << -0.0001 << "0,000";
    QTest::newRow("weight-en") << "en_US" << weight << 1234567.8915 << "1,234,567.892";
    QTest::newRow("count-br") << "pt_BR" << count << 1234.0 << "1.234";
    QTest::newRow("count-br-negative") << "pt_BR" << count << -1234567.0 << "-1.234.567";
    QTest::newRow("count-rounds-half-away") << "pt_BR" << count << 2.5 << "3";
    QTest::newRow("count-negative-half-away") << "pt_BR" << count << -2.5 << "-3";
    QTest::newRow("count-small") << "pt_BR" << count << 7.0 << "7";
    QTest::newRow("count-carry") << "pt_BR" << count << 999.6 << "1.000";
    QTest::newRow("total-br") << "pt_BR"
                              << "Total:,0" << 1234.0 << "Total:1.234";
    QTest::newRow("total-en") << "en_US"
                              << "Total:,0" << 1234.0 << "Total:1,234";
    QTest::newRow("total-zero") << "pt_BR"
                                << "Total:,0" << 0.0 << "Total:0";
    QTest::newRow("no-negative-section") << "pt_BR"
                                         << "0.00" << -3.14159 << "-3,14";
    QTest::newRow("empty-negative-section") << "pt_BR"
                                            << "0.00;" << -3.14159 << "-3,14";
    QTest::newRow("own-negative-section") << "pt_BR"
                                          << "0.00;(0.00)" << -3.14159 << "(3,14)";
    QTest::newRow("zero-section") << "pt_BR"
                                  << "#,0;-#,0;'zero'" << 0.0 << "zero";
    QTest::newRow("zero-section-after-rounding") << "pt_BR"
                                                 << "#,0;-#,0;-" << 0.4 << "-";
    QTest::newRow("hash-decimals-trimmed") << "pt_BR"
                                           << "0.##" << 1.5 << "1,5";
    QTest::newRow("hash-decimals-none") << "pt_BR"
                                        << "0.##" << 2.0 << "2";
    QTest::newRow("hash-integer-below-one") << "pt_BR"
                                            << "#.00" << 0.5 << ",50";
    QTest::newRow("leading-zeros") << "pt_BR"
                                   << "0000" << 42.0 << "0042";
    QTest::newRow("quoted-literal") << "pt_BR"
                                    << "\"R$ \"#,0.00" << 1500.0 << "R$ 1.500,00";
    QTest::newRow("literal-between-digits") << "pt_BR"
                                            << "00-00" << 1234.0 << "12-34";
    QTest::newRow("surplus-digits-first-placeholder") << "pt_BR"
                                                      << "00-00" << 123456.0 << "1234-56";
    QTest::newRow("big-value") << "pt_BR" << count << 12345678901.0 << "12.345.678.901";
    QTest::newRow("empty-format") << "pt_BR"
                                  << "" << 1.5 << "1,5";
}

void TestFormatFloat::formats()
{
    QFETCH(QString, locale);
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(QString, expected);
    const FormatSettings fs = FormatSettings::fromLocaleName(locale, locale);
    QCOMPARE(qelta::formatFloat(format, value, fs), expected);
}

QTEST_APPLESS_MAIN(TestFormatFloat)
#include "tst_formatfloat.moc"
