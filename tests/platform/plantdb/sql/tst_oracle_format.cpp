// Oracle's format models and conversions, tested on the routines themselves: TO_CHAR of numbers
// and dates, TO_NUMBER and TO_DATE with and without a model, date truncation and month
// arithmetic. Dates are day numbers (day 46096 is 15 March 2026); "br" rows use a decimal comma,
// dot grouping and "DD/MM/YYYY".

#include "OracleFormat.h"

#include <QtTest>

using namespace qelta::plantdb;
using namespace qelta::plantdb::sql;

// Each slot ending in _data fills a table, and Qt Test runs the slot of the same name once per
// row, so a new case is one more row and no new code. The test slots fetch the columns by name and
// type, call one routine of the sql namespace and compare its result with the row's last column.
// Nothing is kept between rows and no database is opened. Where a conversion depends on the
// current date, the fixed constant today is passed in, so results don't change with the clock.
class TestOracleFormat : public QObject {
    Q_OBJECT

private slots:
    void numberToText_data();
    void numberToText();
    void toCharNumber_data();
    void toCharNumber();
    void toNumber_data();
    void toNumber();
    void toCharDate_data();
    void toCharDate();
    void toDate_data();
    void toDate();
    void dateArithmetic_data();
    void dateArithmetic();
};

namespace {

// A name other than "br", the empty one included, gives the default settings. The rows count on
// those having a decimal point and English month and day names.
NlsSettings nlsFor(const QString& name) {
    return name == QLatin1String("br") ? NlsSettings::brazilian() : NlsSettings();
}

// The fraction 0.4375 is 10.5 / 24, so this is 15 March 2026 at 10:30. It is also 7/16, which a
// double holds exactly, so no rounding enters through the constant itself.
constexpr double today = 46096.4375;

} // namespace

// Conversion without a model: the zero before the decimal separator is left out, as Oracle does,
// and thousands are not grouped even under "br".
void TestOracleFormat::numberToText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("nls");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tm-1") << 12.0 << ""
                          << "12";
    QTest::newRow("tm-2") << 0.5 << ""
                          << ".5";
    // The sign stands directly before the separator: -0.5 becomes "-,5", with neither a zero nor a
    // blank between them.
    QTest::newRow("tm-3") << -0.5 << "br"
                          << "-,5";
    QTest::newRow("tm-4") << 1234.25 << "br"
                          << "1234,25";
    // The sum is 0.30000000000000004 as a double, so the conversion has to round to fewer digits
    // than the double can show.
    QTest::newRow("tm-5") << 0.1 + 0.2 << ""
                          << ".3"; // no binary noise
    QTest::newRow("tm-6") << -7.0 << ""
                          << "-7";
}

void TestOracleFormat::numberToText() {
    QFETCH(double, value);
    QFETCH(QString, nls);
    QFETCH(QString, expected);
    // The sql:: prefix is needed: inside this class the plain name finds the test slot, which
    // takes no arguments, and hides the routine under test.
    QCOMPARE(sql::numberToText(value, nlsFor(nls)), expected);
}

// Without FM the width is fixed by the model: one place for each character of "999" or "990D00"
// and one more for the sign. Blanks are part of the expected text, so they have to be counted when
// a row is added.
void TestOracleFormat::toCharNumber_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("nls");
    QTest::addColumn<QString>("expected");
    QTest::newRow("to-char-num-1") << 5.0 << "09"
                                   << ""
                                   << " 05";
    // The minus moves up to the first digit: the width is 3, and the unused digit place before it
    // stays blank.
    QTest::newRow("to-char-num-2") << -5.0 << "99"
                                   << ""
                                   << " -5";
    QTest::newRow("to-char-num-3") << 1.5 << "990D00"
                                   << "br"
                                   << "   1,50";
    // A model of nines still shows one 0 for zero when it has no fraction. The next row differs:
    // with D99 the integer part of 0.5 is all blank, four blanks and then ".50".
    QTest::newRow("to-char-num-4") << 0.0 << "999"
                                   << ""
                                   << "   0";
    QTest::newRow("to-char-num-5") << 0.5 << "999D99"
                                   << ""
                                   << "    .50";
    QTest::newRow("to-char-num-6") << 1234567.891 << "9G999G990D00"
                                   << "br"
                                   << " 1.234.567,89";
    // The same value and model as the row before, with FM in front: only the blank kept for the
    // sign goes, since every digit place is filled.
    QTest::newRow("to-char-num-7") << 1234567.891 << "FM9G999G990D00"
                                   << "br"
                                   << "1.234.567,89";
    QTest::newRow("to-char-num-8") << 12.0 << "FM990D99"
                                   << ""
                                   << "12."; // Oracle keeps the point
    // FM drops trailing zeros in places marked 9, so "12.50" loses its last digit only. In the row
    // above both digits go.
    QTest::newRow("to-char-num-9") << 12.5 << "FM990D99"
                                   << ""
                                   << "12.5";
    // 1000 needs four digits and the model has three, so the whole width, sign place included, is
    // filled with #: four characters, not three.
    QTest::newRow("to-char-num-10") << 1000.0 << "999"
                                    << ""
                                    << "####";
    QTest::newRow("to-char-num-11") << 2.345 << "0D00"
                                    << ""
                                    << " 2.35"; // rounds half up
    // S is itself the sign's place, so the width is 3 and not 4. It also prints a plus for
    // positive numbers, as the next row shows.
    QTest::newRow("to-char-num-12") << -3.0 << "S99"
                                    << ""
                                    << " -3";
    QTest::newRow("to-char-num-13") << 3.0 << "S09"
                                    << ""
                                    << "+03";
    // MI puts the minus after the digits and replaces the leading sign place: two digit places and
    // the sign make three characters.
    QTest::newRow("to-char-num-14") << -3.0 << "99MI"
                                    << ""
                                    << " 3-";
    // G and D follow the settings, whereas a comma or point written in the model is copied as it
    // stands, even under "br".
    QTest::newRow("to-char-num-15") << 1234.0 << "9,999.99"
                                    << "br"
                                    << " 1,234.00"; // literal , and .
    // The sign has to be decided after rounding to two places. Taken from the value itself, it
    // would put a minus before 0.00.
    QTest::newRow("to-char-num-16") << -0.001 << "90D00"
                                    << ""
                                    << "  0.00"; // no sign for a rounded zero
}

void TestOracleFormat::toCharNumber() {
    QFETCH(double, value);
    QFETCH(QString, model);
    QFETCH(QString, nls);
    QFETCH(QString, expected);
    QCOMPARE(sql::formatNumber(value, model, nlsFor(nls)), expected);
}

// Expected numbers are written as QString::number prints them: with a point, also in "br" rows,
// and with six significant digits. A row with a longer number would be compared in rounded form.
void TestOracleFormat::toNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("nls");
    QTest::addColumn<QString>("expected"); // the number, or "invalid"
    QTest::newRow("to-number-1") << "12.5"
                                 << ""
                                 << ""
                                 << "12.5";
    QTest::newRow("to-number-2") << " 12,5 "
                                 << ""
                                 << "br"
                                 << "12.5";
    // Under "br" the dot groups thousands, so it is not accepted as a decimal separator when no
    // model is given.
    QTest::newRow("to-number-3") << "12.5"
                                 << ""
                                 << "br"
                                 << "invalid";
    QTest::newRow("to-number-4") << "1.234,5"
                                 << ""
                                 << "br"
                                 << "invalid"; // no grouping without a model
    QTest::newRow("to-number-5") << "1.234,5"
                                 << "9G999D9"
                                 << "br"
                                 << "1234.5";
    // The zero before the point may be missing on input too, so text written by the model-free
    // conversion can be read back.
    QTest::newRow("to-number-6") << "-.5"
                                 << ""
                                 << ""
                                 << "-0.5";
    QTest::newRow("to-number-7") << "+7"
                                 << ""
                                 << ""
                                 << "7";
    QTest::newRow("to-number-8") << "1e3"
                                 << ""
                                 << ""
                                 << "1000";
    QTest::newRow("to-number-9") << "12a"
                                 << ""
                                 << ""
                                 << "invalid";
    // A sign alone has no digits and must not be read as zero.
    QTest::newRow("to-number-10") << "-"
                                  << ""
                                  << ""
                                  << "invalid";
    QTest::newRow("to-number-11") << "5-"
                                  << "99MI"
                                  << ""
                                  << "-5";
}

void TestOracleFormat::toNumber() {
    QFETCH(QString, text);
    QFETCH(QString, model);
    QFETCH(QString, nls);
    QFETCH(QString, expected);
    NlsSettings settings = nlsFor(nls);
    // An empty result stands for text that is not a number; it is turned into "invalid" so that
    // one column serves both outcomes.
    std::optional<double> full = sql::parseNumber(text, model, settings);
    QCOMPARE(full ? QString::number(*full) : QStringLiteral("invalid"), expected);
    // The fast parser takes no model, so only the rows with an empty one can be compared.
    if (model.isEmpty()) {
        // the per-row fast path agrees with the full parser
        QByteArray utf8 = text.toUtf8();
        bool complete = false;
        // It reads UTF-8 bytes, with the length counted in bytes, and the separator is cut down to
        // a single char. This fits the point and the comma used here; a separator outside ASCII
        // would not survive the cut.
        std::optional<double> fast =
            sql::parsePlainNumber(utf8.constData(), int(utf8.size()),
                                  char(settings.decimalSeparator.unicode()), complete);
        // The flag starts false and has to come back true for malformed text as well, so "12a"
        // must be rejected by the fast parser itself.
        QVERIFY(complete);
        QCOMPARE(fast ? QString::number(*fast) : QStringLiteral("invalid"), expected);
    }
}

void TestOracleFormat::toCharDate_data() {
    QTest::addColumn<double>("day");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");
    QTest::newRow("to-char-date-1") << today << "DD/MM/YYYY"
                                    << "15/03/2026";
    QTest::newRow("to-char-date-2") << today << "HH24:MI:SS"
                                    << "10:30:00";
    QTest::newRow("to-char-date-3") << today << "DD-MON-RR"
                                    << "15-MAR-26";
    // Day is padded to nine letters, the length of Wednesday, hence three blanks after Sunday. The
    // fm acts only from where it stands, so March is not padded.
    QTest::newRow("to-char-date-4") << today << "Day, fmDD Month YYYY"
                                    << "Sunday   , 15 March 2026";
    // A quarter of a day is six hours, so the time is 16:30, which HH shows on the twelve-hour
    // clock as 04.
    QTest::newRow("to-char-date-5") << today + 0.25 << "HH:MI PM"
                                    << "04:30 PM";
    // Quoted parts are copied without being read as model elements, and the lower-case mon gives a
    // lower-case name.
    QTest::newRow("to-char-date-6") << today << "\"dia\" DD \"de\" mon"
                                    << "dia 15 de mar";
    QTest::newRow("to-char-date-7") << 0.0 << "DD/MM/YYYY HH24:MI"
                                    << "30/12/1899 00:00";
    // For days before zero the fraction still counts forward from midnight: -1.25 is day -1, 29
    // December 1899, plus a quarter day, 06:00. Rounding down to -2 would give the wrong day.
    QTest::newRow("to-char-date-8") << -1.25 << "DD/MM/YYYY HH24:MI"
                                    << "29/12/1899 06:00";
    // 31 days of January, 28 of February and 15 of March make day 074 of the year. D counts from
    // Sunday as 1.
    QTest::newRow("to-char-date-9") << today << "DDD D DY"
                                    << "074 1 SUN";
}

void TestOracleFormat::toCharDate() {
    QFETCH(double, day);
    QFETCH(QString, model);
    QFETCH(QString, expected);
    QCOMPARE(sql::formatDate(day, model, NlsSettings()), expected);
}

void TestOracleFormat::toDate_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("trailingTime");
    QTest::addColumn<QString>("expected"); // the day number, or the ORA code of the error
    QTest::newRow("to-date-1") << "15/03/2026"
                               << "DD/MM/YYYY" << false << "46096";
    QTest::newRow("to-date-2") << "15-03-2026"
                               << "DD/MM/YYYY" << false << "46096"; // any punctuation
    QTest::newRow("to-date-3") << "1/3/2026"
                               << "DD/MM/YYYY" << false << "46082";
    // With trailingTime set, a time may follow a date whose model has none. The next row has the
    // same text and model without the flag and must fail.
    QTest::newRow("to-date-4") << "15/03/2026 10:30:00"
                               << "DD/MM/YYYY" << true << "46096.4375";
    QTest::newRow("to-date-5") << "15/03/2026 10:30:00"
                               << "DD/MM/YYYY" << false << "ORA-01830";
    QTest::newRow("to-date-6") << "15/13/2026"
                               << "DD/MM/YYYY" << false << "ORA-01843";
    QTest::newRow("to-date-7") << "29/02/2026"
                               << "DD/MM/YYYY" << false << "ORA-01839";
    QTest::newRow("to-date-8") << "15/03/2026 24:00"
                               << "DD/MM/YYYY HH24:MI" << false << "ORA-01850";
    QTest::newRow("to-date-9") << "aa/03/2026"
                               << "DD/MM/YYYY" << false << "ORA-01858";
    // Month names are matched without regard to case, and the punctuation in the text is the
    // model's own.
    QTest::newRow("to-date-10") << "15-mar-26"
                                << "DD-MON-RR" << false << "46096";
    // Seen from 2026, RR puts 00 to 49 in this century and 50 to 99 in the last one, so 76 lies
    // fifty years back and 26 in the row above is the current year.
    QTest::newRow("to-date-11") << "15-MAR-76"
                                << "DD-MON-RR" << false << "27834"; // RR: 1976
    QTest::newRow("to-date-12") << "15"
                                << "DD/MM/YYYY" << false << "46096"; // month and year of today
    // The marker in the model may be AM while the text says PM: 04:30 PM is 16.5 / 24 = 0.6875 of
    // the day.
    QTest::newRow("to-date-13") << "03/15/2026 04:30 PM"
                                << "MM/DD/YYYY HH:MI AM" << false << "46096.6875";
    QTest::newRow("to-date-14") << "2026"
                                << "YYYY" << false << "46082"; // first of the current month
    // The text fits the known part of the model, yet the unknown element is reported as an error
    // of the model.
    QTest::newRow("to-date-15") << "15/03/2026"
                                << "DD/MM/YYYY XX" << false << "ORA-01821";
    // Q is a valid element for output, so the code differs from the one for an unknown element: it
    // may not be used to read a date.
    QTest::newRow("to-date-16") << "15/03/2026"
                                << "DD/MM/YYYY Q" << false << "ORA-01820";
}

void TestOracleFormat::toDate() {
    QFETCH(QString, text);
    QFETCH(QString, model);
    QFETCH(bool, trailingTime);
    QFETCH(QString, expected);
    QString got;
    try {
        // Twelve digits are needed because the default of six would print 46096.4375 as 46096.4
        // and hide errors in the time.
        got = QString::number(sql::parseDate(text, model, NlsSettings(), today, trailingTime), 'g',
                              12);
    } catch (const OraError& e) {
        // Nine characters are the length of a code such as ORA-01830, so the wording after it is
        // not tested.
        got = e.message.left(9);
    }
    QCOMPARE(got, expected);
}

// The argument column changes its meaning with the operation: a truncation model, a number of
// months, or the second date as a day number. For last_day it is not read.
void TestOracleFormat::dateArithmetic_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<double>("day");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<double>("expected");
    QTest::newRow("trunc-date-1") << "trunc" << today << "DD" << 46096.0;
    QTest::newRow("trunc-date-2") << "trunc" << today << "MM" << 46082.0;
    QTest::newRow("trunc-date-3") << "trunc" << today << "YYYY" << 46023.0;
    // 10:00 is 10 / 24 of a day, which has no exact binary form; this row is why results are
    // compared with a tolerance.
    QTest::newRow("trunc-date-4") << "trunc" << today << "HH24" << 46096.41666666667;
    QTest::newRow("trunc-date-5") << "trunc" << today << "Q" << 46023.0;
    QTest::newRow("trunc-date-6") << "trunc" << today << "D" << 46096.0; // Sunday starts the week
    QTest::newRow("add-months-1") << "add_months" << 46053.0 << "1" << 46081.0; // 31 Jan -> 28 Feb
    // 28 February 2026 is the last day of its month, so one month later is 31 March (46112) and
    // not 28 March.
    QTest::newRow("add-months-2") << "add_months" << 46081.0 << "1"
                                  << 46112.0; // last day -> last day
    // The time of day is kept: 15 December 2025 at 10:30. The same holds for last_day below.
    QTest::newRow("add-months-3") << "add_months" << today << "-3" << 46006.4375;
    QTest::newRow("last-day-1") << "last_day" << today << "" << 46112.4375;
    // 31 March and 28 February are both last days of their months, which counts as exactly one
    // month, although the day numbers differ by 31 and the days of the month by 3.
    QTest::newRow("months-between-1") << "months_between" << 46112.0 << "46081" << 1.0;
}

void TestOracleFormat::dateArithmetic() {
    QFETCH(QString, operation);
    QFETCH(double, day);
    QFETCH(QString, argument);
    QFETCH(double, expected);
    double got = 0;
    // The last branch takes every operation name not listed before it, so a misspelt one would run
    // as months_between.
    if (operation == QLatin1String("trunc"))
        got = sql::truncDate(day, argument);
    else if (operation == QLatin1String("add_months"))
        got = sql::addMonths(day, argument.toInt());
    else if (operation == QLatin1String("last_day"))
        got = sql::lastDay(day);
    else
        got = sql::monthsBetween(day, argument.toDouble());
    // The tolerance of 1e-9 day is less than a tenth of a millisecond, yet far above the spacing
    // of doubles near 46096.
    QVERIFY2(qAbs(got - expected) < 1e-9, qPrintable(QString::number(got, 'g', 15)));
}

// The routines need no application object, so the main function is made without one. The .moc file
// has to be included because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TestOracleFormat)
#include "tst_oracle_format.moc"
