// The stock at a base date: QELTA_PCP.PKG_LOTE_ENTRADA_DTBASE.GERAR_ESTOQUE_DATA_BASE against a
// replay of the movement history done here, the base-date view against the current one when the
// base date is today, and the day boundary on a hand-written history.
#include "PlantTestSupport.h"

#include <QTest>
#include <map>

using plantdbtest::Connection;

namespace {

// The fields stay QVariant so that a missing chamber remains distinct from a chamber number when
// two placements are compared.
struct Placed {
    QVariant warehouse, chamber, species;
    bool operator==(const Placed& o) const
    {
        return warehouse == o.warehouse && chamber == o.chamber && species == o.species;
    }
};
using Stock = std::map<qint64, Placed>;

// Replays every box's movements up to the end of the base date's day.
Stock replay(const Connection& c, double baseDate, int warehouse)
{
    // Rows arrive in order of time and then number, and each overwrites the one before, so what
    // remains for a box is its last movement within the limit.
    std::map<qint64, QVariantList> last;
    for (const auto& m : c.rows(QStringLiteral(
             "SELECT NUMERO_CAIXA, TIPO_MOVIMENTO, CODIGO_ALMOXARIFADO, ID_CAMARA, CODIGO_ESPECIE, DATA_MOVIMENTO"
             " FROM \"QELTA_PCP.MOVIMENTO_ETIQUETA\" ORDER BY DATA_MOVIMENTO, ID_MOVIMENTO"))) {
        // The limit is the following midnight, exclusive: for base date 45000.6 movements before
        // 45001 count.
        if (m.at(5).toDouble() < std::floor(baseDate) + 1)
            last[m.at(0).toLongLong()] = m;
    }
    Stock out;
    for (const auto& [box, m] : last) {
        const QString type = m.at(1).toString();
        // A box is in stock if its last movement is an entry or a transfer. The warehouse is
        // tested on that last movement and not during the replay, so a box moved from 11 to 22 is
        // no longer found in 11. Warehouse 0 takes all of them.
        if ((type == u"ENT" || type == u"TRF") && (warehouse == 0 || m.at(2).toInt() == warehouse))
            out[box] = {m.at(2), m.at(3), m.at(4)};
    }
    return out;
}

// Runs the generation and reads its result back from the view on the same connection, because the
// generated stock belongs to the session.
Stock generated(const Connection& c, double baseDate, int warehouse)
{
    // The date is passed with six decimals and compared exactly below, so base dates used here
    // must survive that rounding, as 0.375 and 0.99 do.
    c.rows(QStringLiteral("SELECT QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE(%1, %2)")
               .arg(warehouse).arg(baseDate, 0, 'f', 6));
    Stock out;
    for (const auto& r : c.rows(QStringLiteral(
             "SELECT NUMERO_CAIXA, CODIGO_ALMOXARIFADO, ID_CAMARA, ESPECIE_MOVIMENTO, DATA_BASE"
             " FROM \"QELTA.V_POSICAO_ETIQUETA_DBASE\""))) {
        out[r.at(0).toLongLong()] = {r.at(1), r.at(2), r.at(3)};
        // A row carrying another base date discards the whole result, which then fails against any
        // stock that is not empty.
        if (r.at(4).toDouble() != baseDate)
            return {};
    }
    return out;
}

} // namespace

// The tests share one demo file, and each opens its own Connection to it. They call generated and
// then compare its result, or query the base-date view again on that connection. Only dayBoundary
// builds a separate database, with a history of four movements.
class tst_PlantBaseDate : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        path = plantdbtest::createDemo(dir, 600, 11);
        today = qelta::fromQDate(plantdbtest::demoToday());
    }

    void againstHistory_data()
    {
        QTest::addColumn<double>("daysBack");
        QTest::addColumn<int>("warehouse");
        // The least number of boxes the replay must find, so that a row cannot pass on two empty
        // stocks by accident. Rows with 0 allow an empty result.
        QTest::addColumn<int>("atLeast");
        QTest::newRow("yesterday, all warehouses") << 1.0 << 0 << 100;
        QTest::newRow("a month ago, all warehouses") << 30.0 << 0 << 100;
        // Going back 29.375 days from midnight lands thirty days earlier at 15:00, so this row
        // covers the same day as the one above it and checks that the time is ignored.
        QTest::newRow("a month ago at 15:00") << 29.375 << 0 << 100;
        QTest::newRow("half a year ago, default warehouse of company 1") << 180.0 << 11 << 10;
        QTest::newRow("ten days ago, a warehouse of company 2") << 10.0 << 22 << 1;
        QTest::newRow("before the first box") << 400.0 << 0 << 0;
        QTest::newRow("warehouse of no company") << 5.0 << 99 << 0;
    }
    void againstHistory()
    {
        QFETCH(double, daysBack);
        QFETCH(int, warehouse);
        QFETCH(int, atLeast);
        Connection c(path);
        const double base = today - daysBack;
        const Stock expected = replay(c, base, warehouse);
        QVERIFY(int(expected.size()) >= atLeast);
        const Stock actual = generated(c, base, warehouse);
        // The sizes are compared first because a failure then prints both numbers, while the
        // comparison of the maps only reports false.
        QCOMPARE(actual.size(), expected.size());
        QVERIFY(actual == expected);
    }

    // With the base date today, every box still in stock is where the current view has it.
    void todayIsTheCurrentStock()
    {
        Connection c(path);
        generated(c, today, 0);
        // The current view also holds shipped and cancelled boxes, which the conditions remove.
        // Both queries sort by box number, so their rows can be compared position by position.
        const QString current = QStringLiteral(
            "SELECT NUMERO_CAIXA, CODIGO_ALMOXARIFADO, ID_CAMARA, ESPECIE_MOVIMENTO, PESO, SEQUENCIAL_LINHA"
            " FROM \"QELTA.V_POSICAO_ETIQUETA\" WHERE EXPEDIDO = 0 AND CANCELADO = 0 ORDER BY 1");
        const QString base = QStringLiteral(
            "SELECT NUMERO_CAIXA, CODIGO_ALMOXARIFADO, ID_CAMARA, ESPECIE_MOVIMENTO, PESO, SEQUENCIAL_LINHA"
            " FROM \"QELTA.V_POSICAO_ETIQUETA_DBASE\" ORDER BY 1");
        const auto rows = c.rows(current);
        // Keeps the comparison from succeeding on an empty or nearly empty plant.
        QVERIFY(rows.size() > 100);
        QCOMPARE(c.rows(base), rows);
    }

    // A box shipped after the base date is in the base-date stock, with its current flags.
    void shippedLaterIsInStockThen()
    {
        Connection c(path);
        const auto box = c.rows(QStringLiteral(
            "SELECT NUMERO_CAIXA, DATA_MOVIMENTACAO_SAIDA FROM \"QELTA_PCP.LOTE_ENTRADA\""
            " WHERE EXPEDIDO = 1 ORDER BY NUMERO_CAIXA LIMIT 1"));
        QCOMPARE(box.size(), 1);
        const double exit = box.first().at(1).toDouble();
        // For an exit at 45000.6 this base date is 44999, which takes movements before 45000 and
        // so leaves the exit out.
        generated(c, std::floor(exit) - 1, 0);
        // A box missing from the view would give an invalid value, which converts to 0, so this
        // checks both its presence and its current flag.
        QCOMPARE(c.scalar(QStringLiteral("SELECT EXPEDIDO FROM \"QELTA.V_POSICAO_ETIQUETA_DBASE\" WHERE NUMERO_CAIXA = %1")
                              .arg(box.first().at(0).toLongLong())).toInt(), 1);
        // The base date is now the exit day itself, whose whole day counts, so the box has to be
        // gone.
        generated(c, std::floor(exit), 0);
        QVERIFY(!c.scalar(QStringLiteral("SELECT 1 FROM \"QELTA.V_POSICAO_ETIQUETA_DBASE\" WHERE NUMERO_CAIXA = %1")
                              .arg(box.first().at(0).toLongLong())).isValid());
    }

    // The base date takes the whole of its day; movements of the same instant are ordered by
    // their number.
    void dayBoundary_data()
    {
        QTest::addColumn<double>("base");
        // An invalid value means the box is expected to be out of stock.
        QTest::addColumn<QVariant>("chamber");
        const double day = qelta::encodeDate(2025, 3, 10);
        QTest::newRow("day before the entry") << day - 1 << QVariant();
        QTest::newRow("entry day at midnight") << day << QVariant(qint64(2));
        QTest::newRow("entry day, late") << day + 0.99 << QVariant(qint64(2));
        // This base date takes movements before day + 2, so the transfer at day + 1.999 counts and
        // the shipping at exactly day + 2 does not.
        QTest::newRow("transfer day") << day + 1 << QVariant(qint64(3));
        QTest::newRow("shipping day") << day + 2 << QVariant();
    }
    void dayBoundary()
    {
        QFETCH(double, base);
        QFETCH(QVariant, chamber);
        const QString file = dir.filePath(QStringLiteral("history.db"));
        // Each data row starts from a fresh file; otherwise the fixed numbers inserted below would
        // meet those of the previous row.
        qelta::plantdb::createEmptyDatabase(file, {}, qelta::plantdb::Existing::Replace);
        Connection c(file);
        const double day = qelta::encodeDate(2025, 3, 10);
        c.rows(QStringLiteral("INSERT INTO \"QELTA_VEN.PRODUTO\" (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO) VALUES (1, '1001')"));
        c.rows(QStringLiteral("INSERT INTO \"QELTA_PCP.LOTE_ENTRADA\" (NUMERO_CAIXA, SEQUENCIAL_PRODUTO) VALUES (7, 1)"));
        // Each arg() call fills the lowest marker left, so the order is number, date, type,
        // chamber. Marker 3 occurs twice, which puts the type into CODIGO_ESPECIE as well.
        const QString move = QStringLiteral(
            "INSERT INTO \"QELTA_PCP.MOVIMENTO_ETIQUETA\" (ID_MOVIMENTO, NUMERO_CAIXA, DATA_MOVIMENTO,"
            " TIPO_MOVIMENTO, CODIGO_ESPECIE, CODIGO_ALMOXARIFADO, ID_CAMARA) VALUES (%1, 7, %2, '%3', '%3', 11, %4)");
        c.rows(move.arg(1).arg(day + 0.5, 0, 'f', 6).arg(QStringLiteral("ENT")).arg(1));
        // Same instant as the entry, so only the higher movement number makes chamber 2 the later
        // place.
        c.rows(move.arg(2).arg(day + 0.5, 0, 'f', 6).arg(QStringLiteral("TRF")).arg(2));
        // The transfer has number 4 and the later shipping number 3. Sorting by number alone would
        // put the transfer last and keep the box in stock on the shipping day.
        c.rows(move.arg(4).arg(day + 1.999, 0, 'f', 6).arg(QStringLiteral("TRF")).arg(3));
        c.rows(move.arg(3).arg(day + 2, 0, 'f', 6).arg(QStringLiteral("EXP")).arg(3));
        const Stock stock = generated(c, base, 11);
        if (!chamber.isValid()) {
            QVERIFY(stock.empty());
        } else {
            // Checked before at(7), which would throw if the box were missing.
            QCOMPARE(int(stock.size()), 1);
            QCOMPARE(stock.at(7).chamber, chamber);
        }
    }

    // A new generation replaces the session's previous one.
    void generationReplacesThePreviousOne()
    {
        Connection c(path);
        // Both generations run on the same connection, since a second one would be another session
        // and could not show the replacement.
        const Stock all = generated(c, today - 20, 0);
        const Stock one = generated(c, today - 20, 11);
        QVERIFY(one.size() < all.size());
        // Rows left over from the generation for all warehouses would appear here with another
        // warehouse code.
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM \"QELTA.V_POSICAO_ETIQUETA_DBASE\" WHERE CODIGO_ALMOXARIFADO <> 11")).toInt(), 0);
    }

private:
    // Declared first and so destroyed last, after the other members.
    QTemporaryDir dir;
    QString path;
    double today = 0;
};

QTEST_GUILESS_MAIN(tst_PlantBaseDate)
#include "tst_plantbasedate.moc"
