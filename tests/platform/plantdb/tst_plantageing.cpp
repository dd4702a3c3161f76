// The ageing statement of report EST026 on the demo plant through the "ORACLE" driver, derived
// from the stock query as its runs leave it switched: its buckets add up to the synthetic form's
// rows for the same filters (also when the stock query gains a condition), its boxes per bucket
// match a count made here from the box table, and a tiny plant of boxes of exact ages puts each
// box on the right side of the bucket borders, counted to the day given as DATA_BASE.
#include "PlantTestSupport.h"
#include "StockQuery.h"

#include "core/DateTime.h"
#include "db/Database.h"
#include "db/Query.h"
#include "plantdb/PlantDialect.h"
#include "reports/EstoqueIdade.h"

#include <QTest>
#include <cmath>
#include <map>

using namespace qelta;
using qelta::db::Query;

namespace {

// Carries a time of day, so the tests also show that ages follow calendar days rather than elapsed
// hours. It must name the same instant as SysdateText below, because that text is what the
// connection receives as its fixed SYSDATE.
const DateTime Sysdate = encodeDateTime(2025, 6, 16, 10, 30, 0);
const QString SysdateText = QStringLiteral("16/06/2025 10:30:00");

// The box count is a double like the sums; whole numbers of this size are held exactly.
struct Somas {
    double caixas = 0, peso = 0, valor = 0;
};

// The filters must be the ones the text was switched for: callers pass the same f to
// switchedStockQuery and to this function, which binds its values after the text is set and before
// the query opens.
void open(Query& q, const QString& text, const plantdbtest::StockFilters& f, DateTime dataBase) {
    q.setText(text);
    plantdbtest::bindStockQuery(q, f, 0, dataBase);
    q.open();
}

// Boxes, kilograms and value per line sequence (key -1: every line).
std::map<qint64, Somas> somasPorLinha(Query& q) {
    std::map<qint64, Somas> out;
    const int linha = q.fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).index();
    const int caixas = q.fieldByName(QStringLiteral("CAIXAS")).index();
    const int peso = q.fieldByName(QStringLiteral("PESO")).index();
    const int valor = q.fieldByName(QStringLiteral("VALOR_TOTAL")).index();
    for (q.first(); !q.eof(); q.next())
        for (qint64 key : {q.field(linha).asLargeInt(), qint64(-1)}) {
            Somas& s = out[key];
            s.caixas += q.field(caixas).asFloat();
            s.peso += q.field(peso).asFloat();
            s.valor += q.field(valor).asFloat();
        }
    return out;
}

// The tolerance is relative to a, but never below 1e-6: sums near 20000 may differ by 0.02, sums
// below 1 by 0.000001.
bool iguais(double a, double b) {
    return std::fabs(a - b) <= 1e-6 * std::max(1.0, std::fabs(a));
}

// A condition the stock query gains, placed right after its box-type condition.
QString comCondicao(QString text, const QString& condicao) {
    const QString tipo = QStringLiteral("= 'E'");
    // Only the first occurrence counts. The condition goes in after the closing quote with a space
    // before it, giving "= 'E' AND NVL(V.PESO,0) > 15". A text without the marker, or an empty
    // condition, returns the text unchanged.
    const qsizetype at = text.indexOf(tipo);
    return condicao.isEmpty() || at < 0 ? text : text.insert(at + tipo.size(), u' ' + condicao);
}

} // namespace

// initTestCase builds two demo files and opens the large one through the driver. The tests then
// find their database by the alias given to Query, while expected values are read from the same
// files through a plain Connection. The tiny plant is rewritten and opened only when bucketBorders
// first runs.
class tst_PlantAgeing : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path;
    QString tiny;
    // Both databases are declared after dir, so they are destroyed before the temporary directory
    // that holds their files.
    std::unique_ptr<db::Database> database;
    std::unique_ptr<db::Database> tinyDatabase;

    // The alias is the name a Query is constructed with, so the returned object has to stay alive
    // while such queries run. The ORACLE driver must have been registered first, which
    // initTestCase does before its call.
    static std::unique_ptr<db::Database> connect(const QString& alias, const QString& file) {
        auto d = std::make_unique<db::Database>();
        d->setDatabaseName(alias);
        d->driverName = QStringLiteral("ORACLE");
        // The file path takes the place of the server name, and the fixed SYSDATE keeps results
        // independent of the day the test runs.
        d->setParams(db::ParamList({QStringLiteral("SERVER NAME=") + file,
                                    QStringLiteral("USER NAME=qelta"),
                                    QStringLiteral("FIXED SYSDATE=") + SysdateText}));
        return d;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        path = plantdbtest::createDemo(dir, 3000, 5);
        tiny = plantdbtest::createDemo(dir, 80, 3, QStringLiteral("tiny.db"));
        plantdb::registerPlantDriver();
        database = connect(QStringLiteral("Data_Base"), path);
    }
    // The connections are released here, ahead of the removal of the directory.
    void cleanupTestCase() {
        tinyDatabase.reset();
        database.reset();
    }

    void addsUpToSynthetic_data() {
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("warehouse");
        QTest::addColumn<int>("chamber");
        QTest::addColumn<int>("contract");
        QTest::addColumn<bool>("availableForSale");
        QTest::addColumn<QString>("added");     // a condition the stock query gains
        // Written with the aliases of the count in addsUpToSynthetic: a is the warehouse table, b
        // the box table, ca the chamber table. In the filter columns 0 means no filter, and -1
        // asks for boxes without a chamber or contract.
        QTest::addColumn<QString>("condition"); // the same filters on the box table
        QTest::newRow("every box") << 0 << 0 << 0 << 0 << false << "" << "1 = 1";
        QTest::newRow("company 1") << 1 << 0 << 0 << 0 << false << "" << "a.CODIGO_EMPRESA = 1";
        QTest::newRow("warehouse 21") << 2 << 21 << 0 << 0 << false << ""
                                      << "b.CODIGO_ALMOXARIFADO = 21";
        QTest::newRow("in no chamber") << 0 << 0 << -1 << 0 << false << "" << "b.ID_CAMARA IS NULL";
        QTest::newRow("of no contract") << 0 << 0 << 0 << -1 << false << ""
                                        << "b.ID_ORDEM_VENDA IS NULL";
        // A box in no chamber has no ca row, so ifnull turns its missing flag into 0 and it counts
        // as available.
        QTest::newRow("available for sale") << 0 << 0 << 0 << 0 << true << ""
                                            << "ifnull(ca.NAO_DISPONIVEL_VENDA, 0) = 0";
        QTest::newRow("one chamber") << 0 << 0 << 105 << 0 << false << ""
                                     << "ca.CODIGO_CAMARA = 105";
        // The same restriction is written twice, once for the stock query's alias V and once for
        // the box table, so the count made from the table has to follow it.
        QTest::newRow("a condition the stock query gains")
            << 1 << 0 << 0 << 0 << false << "AND NVL(V.PESO,0) > 15"
            << "a.CODIGO_EMPRESA = 1 AND ifnull(b.PESO, 0) > 15";
    }
    void addsUpToSynthetic() {
        QFETCH(int, company);
        QFETCH(int, warehouse);
        QFETCH(int, chamber);
        QFETCH(int, contract);
        QFETCH(bool, availableForSale);
        QFETCH(QString, added);
        QFETCH(QString, condition);
        plantdbtest::StockFilters f;
        f.company = company;
        f.warehouse = warehouse;
        f.chamber = chamber;
        f.contract = contract;
        f.availableForSale = availableForSale;
        // Both queries start from this one text, so the added condition reaches the ageing
        // statement only by way of textoConsultaIdade.
        const QString estoque = comCondicao(plantdbtest::switchedStockQuery(f), added);

        Query sintetico(QStringLiteral("Data_Base"));
        open(sintetico, estoque, f, Sysdate);
        Query idade(QStringLiteral("Data_Base"));
        open(idade, estoque::textoConsultaIdade(estoque), f, Sysdate);
        const auto esperado = somasPorLinha(sintetico);
        const auto obtido = somasPorLinha(idade);
        // Guards against a comparison of nothing with nothing. Without rows there is no key -1,
        // and at() throws.
        QVERIFY(esperado.at(-1).caixas > 0);
        // Equal sizes, together with the at() lookup of every expected line below, prove that both
        // maps hold the same lines.
        QCOMPARE(obtido.size(), esperado.size());
        for (const auto& [linha, s] : esperado) {
            const Somas& o = obtido.at(linha);
            QCOMPARE(o.caixas, s.caixas);
            // Weights and values are compared with a tolerance because the buckets add the same
            // numbers in another grouping, which can change the last digits of a floating-point
            // sum.
            QVERIFY2(iguais(o.peso, s.peso), qPrintable(QString::number(linha)));
            QVERIFY2(iguais(o.valor, s.valor), qPrintable(QString::number(linha)));
        }

        // Boxes per bucket, counted here from the box table: the age in whole days from the
        // production day to the day of DATA_BASE.
        std::map<QString, qint64> porFaixa;
        const int faixa = idade.fieldByName(QStringLiteral("FAIXA")).index();
        const int dias = idade.fieldByName(QStringLiteral("DIAS_FAIXA")).index();
        const int caixas = idade.fieldByName(QStringLiteral("CAIXAS")).index();
        for (idade.first(); !idade.eof(); idade.next()) {
            // A bucket can come back once for each line, hence the addition.
            porFaixa[idade.field(faixa).asString()] += idade.field(caixas).asLargeInt();
            // Checks that the days a row reports and the bucket name it carries agree, by sending
            // the days through faixaDaIdade.
            QCOMPARE(QString::fromLatin1(
                         estoque::FaixasIdade[estoque::faixaDaIdade(idade.field(dias).asLargeInt())]
                             .nome),
                     idade.field(faixa).asString());
        }
        plantdbtest::Connection plain(path);
        // The casts drop the time before subtracting. A box produced at 23:00 thirty-one days
        // earlier is only about 30.5 days old at 10:30, yet its age is 31 and it belongs in 31-60.
        // CASE takes the first branch that fits, so upper limits are enough. The LEFT JOIN keeps
        // boxes that are in no chamber.
        const auto contagem = plain.rows(
            QStringLiteral(
                "SELECT CASE WHEN idade <= 30 THEN '0-30' WHEN idade <= 60 THEN '31-60'"
                " WHEN idade <= 90 THEN '61-90' WHEN idade <= 180 THEN '91-180' ELSE '181+' END,"
                " count(*) FROM (SELECT CAST(%1 AS INTEGER) - CAST(b.DATA_PRODUCAO AS INTEGER) idade"
                " FROM \"QELTA_PCP.LOTE_ENTRADA\" b JOIN \"QELTA_MAT.ALMOXARIFADO\" a"
                " USING (CODIGO_ALMOXARIFADO)"
                " LEFT JOIN \"QELTA_MAT.CAMARA\" ca ON ca.ID_CAMARA = b.ID_CAMARA"
                " WHERE b.CANCELADO = 0 AND b.EXPEDIDO = 0 AND b.BLOQUEADO = 0 AND b.TIPO = 'E'"
                " AND %2) GROUP BY 1")
                .arg(Sysdate, 0, 'f', 6)
                .arg(condition));
        std::map<QString, qint64> contado;
        for (const auto& row : contagem)
            contado[row.at(0).toString()] = row.at(1).toLongLong();
        // Compares names as well as counts: an empty bucket has no entry in the table count, so
        // the ageing statement must not return it as a zero row.
        QCOMPARE(porFaixa, contado);
        QVERIFY(porFaixa.size() >= 4); // a year of production reaches most buckets
    }

    // Ten boxes of the tiny plant, alone in warehouse 44, produced 0 to 365 days before the
    // database's day; aged to that day, or to a base date ten days earlier.
    void bucketBorders_data() {
        // Moves only the bound base date back; SYSDATE stays fixed.
        QTest::addColumn<int>("daysBack");
        QTest::addColumn<QList<qint64>>("expected"); // boxes in 0-30, 31-60, 61-90, 91-180, 181+
        QTest::newRow("today") << 0 << QList<qint64>{2, 2, 2, 2, 2};
        // The ages become -10, 20, 21, 50, 51, 80, 81, 170, 171 and 355. The box produced after
        // the base date has a negative age and counts in the first bucket, which makes three there
        // and leaves one in the last.
        QTest::newRow("base date ten days before") << 10 << QList<qint64>{3, 2, 2, 2, 1};
    }
    void bucketBorders() {
        QFETCH(int, daysBack);
        QFETCH(QList<qint64>, expected);
        // Runs for the first data row only; later rows reuse the prepared file and its open
        // connection.
        if (!tinyDatabase) {
            plantdbtest::Connection plain(tiny);
            // Empties warehouse 44 so that the ten boxes placed there below are the only ones the
            // filter finds.
            plain.rows(QStringLiteral("UPDATE \"QELTA_PCP.LOTE_ENTRADA\" SET CODIGO_ALMOXARIFADO = "
                                      "41 WHERE CODIGO_ALMOXARIFADO = 44"));
            // The first and last day of each bucket, with 365 standing in for the open end of the
            // last one.
            const int ages[] = {0, 30, 31, 60, 61, 90, 91, 180, 181, 365};
            // Takes boxes that are neither cancelled, shipped nor blocked and have type E, the
            // conditions also used in the count above.
            const auto boxes = plain.rows(QStringLiteral(
                "SELECT NUMERO_CAIXA FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE CANCELADO = 0 AND "
                "EXPEDIDO = 0 AND BLOQUEADO = 0 AND TIPO = 'E' ORDER BY NUMERO_CAIXA LIMIT 10"));
            // A failed comparison leaves the function here, so the loop never reads past the rows
            // found and tinyDatabase stays unset.
            QCOMPARE(boxes.size(), 10);
            for (int i = 0; i < 10; ++i)
                plain.rows(QStringLiteral("UPDATE \"QELTA_PCP.LOTE_ENTRADA\" SET "
                                          "CODIGO_ALMOXARIFADO = 44, DATA_PRODUCAO = %1 WHERE "
                                          "NUMERO_CAIXA = %2")
                               .arg(encodeDate(2025, 6, 16) - ages[i])
                               .arg(boxes.at(i).at(0).toLongLong()));
            tinyDatabase = connect(QStringLiteral("Tiny"), tiny);
        }
        plantdbtest::StockFilters f;
        f.company = 4;
        f.warehouse = 44;
        Query q(QStringLiteral("Tiny"));
        // The base date keeps its 10:30 while the production dates are whole days, so the borders
        // must hold despite the fraction.
        open(q, estoque::textoConsultaIdade(plantdbtest::switchedStockQuery(f)), f,
             Sysdate - daysBack);
        // One slot per bucket, indexed by what faixaDaIdade returns.
        QList<qint64> got(5, 0);
        const int dias = q.fieldByName(QStringLiteral("DIAS_FAIXA")).index();
        const int caixas = q.fieldByName(QStringLiteral("CAIXAS")).index();
        for (q.first(); !q.eof(); q.next())
            got[estoque::faixaDaIdade(q.field(dias).asLargeInt())] += q.field(caixas).asLargeInt();
        QCOMPARE(got, expected);
    }

    // A text without the stock query's shape is refused with what it lacks.
    void refusesAnotherShape_data() {
        // Each text has the part the one before it was refused for, so every row reaches a
        // different missing piece.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lacking");
        QTest::newRow("no inline view") << "SELECT 1 FROM DUAL GROUP BY 1" << "FROM (";
        QTest::newRow("no grouping") << "SELECT X FROM (SELECT 1 X FROM DUAL) T" << "GROUP BY";
        QTest::newRow("no days in stock")
            << "SELECT X FROM (SELECT 1 X FROM DUAL WHERE 1 = 1) T GROUP BY X"
            << "P_DIA_ESTOQUE_INI";
    }
    void refusesAnotherShape() {
        QFETCH(QString, text);
        QFETCH(QString, lacking);
        try {
            estoque::textoConsultaIdade(text);
            // Reached only if nothing was thrown. An exception of a type other than qelta::Error
            // is not caught here and fails the test as well.
            QFAIL("accepted");
        } catch (const qelta::Error& e) {
            QVERIFY2(e.message().contains(lacking), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_PlantAgeing)
#include "tst_plantageing.moc"
