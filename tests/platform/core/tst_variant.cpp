// Variant conversions: what converts, what refuses with the framework's message, and how text
// follows the module's format settings.
#include "../../TimeZoneFixture.h"

#include "core/DateText.h"
#include "core/Errors.h"
#include "core/FormatSettings.h"
#include "core/Variant.h"

#include <QtTest>

using namespace qelta;

class tst_Variant : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        formatSettings() = FormatSettings::fromLocaleName(QStringLiteral("pt_BR.UTF-8"),
                                                          QStringLiteral("pt_BR.UTF-8"));
        formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    }

    void toText_data()
    {
        QTest::addColumn<Variant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << Variant() << "";
        QTest::newRow("integer") << Variant::integer(-42) << "-42";
        QTest::newRow("byte") << Variant::byte(200) << "200";
        QTest::newRow("double-comma") << Variant::real(1234.5) << "1234,5";
        QTest::newRow("currency") << Variant::currency(2.123456) << "2,1235";
        QTest::newRow("date-only") << Variant::date(encodeDate(2024, 3, 5)) << "05/03/2024";
        QTest::newRow("date-time") << Variant::date(encodeDateTime(2024, 3, 5, 14, 7, 9))
                                   << "05/03/2024 14:07:09";
        QTest::newRow("boolean") << Variant::boolean(true) << "True";
        QTest::newRow("wide") << Variant::string(QStringLiteral("Pernil Suíno")) << "Pernil Suíno";
        QTest::newRow("by-ref") << Variant::byRef(Variant::integer(7)) << "7";
    }
    void toText()
    {
        QFETCH(Variant, value);
        QFETCH(QString, text);
        QCOMPARE(value.toString(), text);
    }

    void refusals_data()
    {
        QTest::addColumn<Variant>("value");
        QTest::addColumn<int>("target"); // 0 text, 1 float, 2 integer, 3 date
        QTest::addColumn<QString>("message");
        QTest::newRow("null-text") << Variant::null() << 0
                                   << "Could not convert variant of type (Null) into type "
                                      "(UnicodeString)";
        QTest::newRow("null-float") << Variant::null() << 1
                                    << "Could not convert variant of type (Null) into type (Double)";
        QTest::newRow("null-date") << Variant::null() << 3
                                   << "Could not convert variant of type (Null) into type (Date)";
        QTest::newRow("text-float") << Variant::string(QStringLiteral("12a")) << 1
                                    << "Could not convert variant of type (UnicodeString) into "
                                       "type (Double)";
        QTest::newRow("dot-under-comma") << Variant::string(QStringLiteral("1.5")) << 1
                                         << "Could not convert variant of type (UnicodeString) "
                                            "into type (Double)";
        QTest::newRow("array-text") << Variant::array({Variant::integer(1)}) << 0
                                    << "Could not convert variant of type (Array) into type "
                                       "(UnicodeString)";
        QTest::newRow("int-overflow") << Variant::int64(1LL << 40) << 2
                                      << "Could not convert variant of type (Int64) into type "
                                         "(Integer)";
    }
    void refusals()
    {
        QFETCH(Variant, value);
        QFETCH(int, target);
        QFETCH(QString, message);
        try {
            switch (target) {
            case 0: value.toString(); break;
            case 1: value.toDouble(); break;
            case 2: value.toInt(); break;
            default: value.toDateTime();
            }
            QFAIL("no conversion error");
        } catch (const ConversionError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void numbersFromText()
    {
        QCOMPARE(Variant::string(QStringLiteral(" 1,25 ")).toDouble(), 1.25);
        QCOMPARE(Variant::string(QStringLiteral("12")).toInt(), 12);
        QCOMPARE(Variant::string(QStringLiteral("2,5")).toInt(), 2); // banker's rounding
        QCOMPARE(Variant::string(QStringLiteral("3,5")).toInt(), 4);
        QCOMPARE(Variant().toDouble(), 0.0);
        QCOMPARE(Variant::boolean(true).toDouble(), -1.0);
        QCOMPARE(Variant::string(QStringLiteral("05/03/2024")).toDateTime(),
                 encodeDate(2024, 3, 5));
    }

    void dayNumbers()
    {
        // Day 0 is 30 December 1899; a quarter of a day is six hours.
        QCOMPARE(encodeDate(1899, 12, 30), 0.0);
        QCOMPARE(encodeDate(1900, 1, 1), 2.0);
        QCOMPARE(encodeDateTime(2024, 3, 5, 18, 0, 0) - encodeDateTime(2024, 3, 5, 15, 0, 0), 0.125);
        QCOMPARE(toQDateTime(encodeDateTime(2024, 3, 5, 12, 0, 0)),
                 QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC));
        QCOMPARE(toQDate(-1.0), QDate(1899, 12, 29));
    }

    // A time of day that rounds to the next midnight (the millisecond is the finest step) moves
    // to the next day of the calendar, also before day 0, where -2.75 is 28/12/1899 18:00.
    void timeOfDayRoundingToMidnight_data()
    {
        QTest::addColumn<double>("day");
        QTest::addColumn<QDateTime>("expected");
        const auto at = [](int y, int m, int d, int h) {
            return QDateTime(QDate(y, m, d), QTime(h, 0), Qt::UTC);
        };
        QTest::newRow("after-day-0") << 1.9999999999 << at(1900, 1, 1, 0);
        QTest::newRow("before-day-0") << -2.9999999999 << at(1899, 12, 29, 0);
        QTest::newRow("before-day-0-no-rounding") << -2.75 << at(1899, 12, 28, 18);
        QTest::newRow("within-day-0") << -0.9999999999 << at(1899, 12, 31, 0);
    }

    void timeOfDayRoundingToMidnight()
    {
        QFETCH(double, day);
        QFETCH(QDateTime, expected);
        QCOMPARE(toQDateTime(day), expected);
    }

    // Day numbers are wall-clock times: a midnight that daylight saving skipped in the plant's
    // zone (Brazil, 4 November 2018) is still that date-time, and its text (the CSV's) is whole.
    void midnightSkippedByDaylightSaving()
    {
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "America/Sao_Paulo");
        const QDateTime midnight = toQDateTime(encodeDate(2018, 11, 4));
        const QString halfPast = toQDateTime(encodeDateTime(2018, 11, 4, 0, 30, 0))
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        QVERIFY(midnight.isValid());
        QCOMPARE(halfPast, QStringLiteral("2018-11-04 00:30:00"));
    }

    // A date without a time is the whole day in every zone, also where daylight saving skips its
    // midnight (Brazil on 4 November 2018, Chile on 7 September 2025); a time is read as written.
    void datesReadAsWallClock_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("sao-paulo") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4);
        QTest::newRow("santiago") << QByteArray("America/Santiago") << QDate(2025, 9, 7);
        QTest::newRow("utc") << QByteArray("UTC") << QDate(2025, 9, 7);
    }
    void datesReadAsWallClock()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const fixture::TimeZone inZone(zone);
        const DateTime whole = fromQDate(day);
        const DateTime halfPast = whole + 0.5 / 24;
        const QString text = day.toString(QStringLiteral("dd/MM/yyyy"));
        const QString iso = day.toString(Qt::ISODate);
        const QString format = QStringLiteral("dd/MM/yyyy");
        QCOMPARE(readDateTime(text, format).value_or(-1), whole);
        QCOMPARE(readDateTime(text, format, QStringLiteral("HH:mm")).value_or(-1), whole);
        QCOMPARE(readDateTime(text + QStringLiteral(" 00:30"), format, QStringLiteral("HH:mm"))
                     .value_or(-1),
                 halfPast);
        QVERIFY(!readDateTime(text + QStringLiteral(" 00:30"), format)); // no time allowed
        QVERIFY(!readDateTime(QStringLiteral("31/02/2025"), format));
        QCOMPARE(readIsoDateTime(iso).value_or(-1), whole);
        QCOMPARE(readIsoDateTime(iso + QStringLiteral("T00:30:00")).value_or(-1), halfPast);
        QCOMPARE(readIsoDateTime(iso + QStringLiteral(" 00:30:00")).value_or(-1), halfPast);
        QCOMPARE(readIsoDateTime(iso + QStringLiteral("T00:30:00-03:00")).value_or(-1), halfPast);
        QVERIFY(!readIsoDateTime(QStringLiteral("not a date")));
        QCOMPARE(Variant::string(text).toDateTime(), whole);
    }
};

QTEST_GUILESS_MAIN(tst_Variant)
#include "tst_variant.moc"
