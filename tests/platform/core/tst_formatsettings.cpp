// Format settings from the locale, and formatting and parsing of dates and numbers with them:
// the module's dates read day/month/year whatever order the locale prefers.
#include "core/Errors.h"
#include "core/FormatSettings.h"

#include <QtTest>
#include <limits>

using namespace qelta;

class tst_FormatSettings : public QObject {
    Q_OBJECT

private slots:
    void separatorsFromLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QChar>("decimal");
        QTest::addColumn<QChar>("thousands");
        QTest::newRow("brazil") << "pt_BR.UTF-8" << QChar(u',') << QChar(u'.');
        QTest::newRow("english") << "en_US.UTF-8" << QChar(u'.') << QChar(u',');
        QTest::newRow("posix") << "C" << QChar(u'.') << QChar(u',');
    }
    void separatorsFromLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QChar, decimal);
        QFETCH(QChar, thousands);
        const FormatSettings fs = FormatSettings::fromLocaleName(locale, locale);
        QCOMPARE(fs.decimalSeparator, decimal);
        QCOMPARE(fs.thousandSeparator, thousands);
    }

    void environmentDecides()
    {
        qputenv("LC_ALL", "");
        qputenv("LC_NUMERIC", "pt_BR.UTF-8");
        QCOMPARE(FormatSettings::fromEnvironment().decimalSeparator, QChar(u','));
        qputenv("LC_ALL", "en_US.UTF-8");
        QCOMPARE(FormatSettings::fromEnvironment().decimalSeparator, QChar(u'.'));
        qunsetenv("LC_ALL");
        qunsetenv("LC_NUMERIC");
    }

    void moduleDateUnderOtherLocale()
    {
        // An American locale orders dates month first; the module's own format wins.
        FormatSettings fs = FormatSettings::fromLocaleName(QStringLiteral("en_US.UTF-8"),
                                                           QStringLiteral("en_US.UTF-8"));
        QCOMPARE(fs.shortDateFormat.left(1), QStringLiteral("m"));
        fs.shortDateFormat = QStringLiteral("dd/mm/yyyy");
        const DateTime d = encodeDate(2024, 3, 5);
        QCOMPARE(dateToStr(d, fs), QStringLiteral("05/03/2024"));
        QCOMPARE(strToDateTime(QStringLiteral("05/03/2024"), fs), d);
    }

    void formatDateTime_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        QTest::newRow("report-stamp") << "dd/mm/yyyy hh:nn" << "05/03/2024 07:08";
        QTest::newRow("minutes-after-hour") << "hh:mm" << "07:08";
        QTest::newRow("short-forms") << "d/m/yy h:n:s" << "5/3/24 7:8:9";
        QTest::newRow("quoted") << "\"Dia\" dd" << "Dia 05";
        QTest::newRow("milliseconds") << "ss.zzz" << "09.000";
        QTest::newRow("long-month") << "mmmm" << "março";
    }
    void formatDateTime()
    {
        QFETCH(QString, format);
        QFETCH(QString, text);
        const FormatSettings fs = FormatSettings::fromLocaleName(QStringLiteral("pt_BR"),
                                                                 QStringLiteral("pt_BR"));
        QCOMPARE(qelta::formatDateTime(format, encodeDateTime(2024, 3, 5, 7, 8, 9), fs), text);
    }

    // "ddddd" is the short date format; one that names itself is expanded two levels deep and no
    // further, instead of recursing until the stack runs out.
    void shortDateFormatNamingItself_data()
    {
        QTest::addColumn<QString>("shortDate");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "dd/mm/yyyy" << "05/03/2024";
        QTest::newRow("itself") << "ddddd" << "";
        QTest::newRow("itself with a day") << "dd ddddd" << "05 05 ";
    }
    void shortDateFormatNamingItself()
    {
        QFETCH(QString, shortDate);
        QFETCH(QString, text);
        FormatSettings fs = FormatSettings::fromLocaleName(QStringLiteral("pt_BR"),
                                                           QStringLiteral("pt_BR"));
        fs.shortDateFormat = shortDate;
        QCOMPARE(qelta::formatDateTime(QStringLiteral("ddddd"), encodeDate(2024, 3, 5), fs), text);
    }

    // A short date format of many "ddddd" groups, nested in itself, would grow to millions of
    // characters (a session's format comes from outside): it fails at once, and a format of
    // groups that stays short is still written whole.
    void selfNestedFormatIsBounded()
    {
        FormatSettings fs = FormatSettings::fromLocaleName(QStringLiteral("pt_BR"),
                                                           QStringLiteral("pt_BR"));
        fs.shortDateFormat = QStringLiteral("dddddd ").repeated(150);
        QVERIFY_THROWS_EXCEPTION(ConversionError,
                                 qelta::formatDateTime(fs.shortDateFormat, 45000, fs));
        fs.shortDateFormat = QStringLiteral("dd ddddd");
        QCOMPARE(qelta::formatDateTime(QStringLiteral("ddddd/ddddd"), encodeDate(2024, 3, 5), fs),
                 QStringLiteral("05 05 /05 05 "));
    }

    // Numbers no calendar date stands for give no date, rather than an undefined conversion; the
    // last day's time rounded up to midnight would be a day past the calendar.
    void numbersBeyondTheCalendar_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("validWithTime");
        QTest::newRow("first day") << -693593.0 << true << true;
        QTest::newRow("last day, late") << 2958465.99 << true << true;
        QTest::newRow("last day, rounded to midnight") << 2958465.9999999995 << true << false;
        QTest::newRow("day before the last, rounded to midnight")
            << 2958464.9999999995 << true << true;
        QTest::newRow("before the first") << -693594.0 << false << false;
        QTest::newRow("after the last") << 2958466.0 << false << false;
        QTest::newRow("huge") << 3.6e174 << false << false;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << false << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false << false;
    }
    void numbersBeyondTheCalendar()
    {
        QFETCH(double, value);
        QFETCH(bool, valid);
        QFETCH(bool, validWithTime);
        QCOMPARE(toQDate(value).isValid(), valid);
        QCOMPARE(toQDateTime(value).isValid(), validWithTime);
        qelta::formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), value); // no fault
    }

    void parseDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << "31/12/2023" << true << encodeDate(2023, 12, 31);
        QTest::newRow("with-time") << "31/12/2023 13:30:15" << true
                                   << encodeDateTime(2023, 12, 31, 13, 30, 15);
        QTest::newRow("two-digit-year") << "01/02/24" << true << encodeDate(2024, 2, 1);
        QTest::newRow("no-such-day") << "31/02/2024" << false << 0.0;
        QTest::newRow("letters") << "amanhã" << false << 0.0;
        QTest::newRow("trailing") << "01/02/2024x" << false << 0.0;
    }
    void parseDates()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(double, value);
        FormatSettings fs;
        DateTime out = 0;
        QCOMPARE(tryStrToDateTime(text, out, fs), valid);
        if (valid)
            QCOMPARE(out, value);
        else
            QVERIFY_THROWS_EXCEPTION(ConversionError, strToDateTime(text, fs));
    }

    void floats()
    {
        FormatSettings br = FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), {});
        QCOMPARE(floatToStr(0.1 + 0.2, br), QStringLiteral("0,3"));
        QCOMPARE(floatToStr(-1500, br), QStringLiteral("-1500"));
        QCOMPARE(strToFloat(QStringLiteral("-1,5"), br), -1.5);
        QVERIFY_THROWS_EXCEPTION(ConversionError, strToFloat(QStringLiteral("1.500,5"), br));
        QVERIFY_THROWS_EXCEPTION(ConversionError, strToFloat(QString(), br));
    }
};

QTEST_GUILESS_MAIN(tst_FormatSettings)
#include "tst_formatsettings.moc"
