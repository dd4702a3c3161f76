// The demo plant: deterministic for a seed, the promised variety of master data and boxes, and a
// movement history that agrees with every box's current row.
#include "PlantTestSupport.h"

#include <QCryptographicHash>
#include <QTest>
#include <QtEndian>

using plantdbtest::Connection;

namespace {

QByteArray digest(const Connection& c, const QString& sql)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto& row : c.rows(sql))
        for (const QVariant& v : row)
            hash.addData(v.toString().toUtf8() + '|');
    return hash.result();
}

const QString BoxesAndMovements = QStringLiteral(
    "SELECT * FROM \"QELTA_PCP.LOTE_ENTRADA\" l JOIN \"QELTA_PCP.MOVIMENTO_ETIQUETA\" m"
    " USING (NUMERO_CAIXA) ORDER BY m.ID_MOVIMENTO");

} // namespace

class tst_PlantDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        qelta::plantdb::DemoOptions options;
        options.boxes = 400;
        options.seed = 7;
        options.today = plantdbtest::demoToday();
        options.progress = [this](const QString& stage, qint64 done, qint64 total) {
            progress << QStringLiteral("%1 %2/%3").arg(stage).arg(done).arg(total);
        };
        path = dir.filePath(QStringLiteral("demo.db"));
        qelta::plantdb::createDemoDatabase(path, options);
    }

    void sameSeedSamePlant()
    {
        const QString again = plantdbtest::createDemo(dir, 400, 7, QStringLiteral("again.db"));
        const QString other = plantdbtest::createDemo(dir, 400, 8, QStringLiteral("other.db"));
        const QByteArray first = digest(Connection(path), BoxesAndMovements);
        QCOMPARE(digest(Connection(again), BoxesAndMovements), first);
        QVERIFY(digest(Connection(other), BoxesAndMovements) != first);
    }

    void progressReachesTheEnd()
    {
        QVERIFY(progress.contains(QStringLiteral("caixas 0/400")));
        QVERIFY(progress.contains(QStringLiteral("caixas 400/400")));
        QCOMPARE(progress.last(), QStringLiteral("índices 1/1"));
    }

    void counts_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("atLeast");
        QTest::addColumn<int>("atMost");
        QTest::newRow("companies") << "SELECT count(*) FROM \"QELTA_FIS.EMPRESA\"" << 4 << 4;
        QTest::newRow("boxes") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\"" << 400 << 400;
        QTest::newRow("lines") << "SELECT count(*) FROM \"QELTA_VEN.LINHA\"" << 20 << 20;
        QTest::newRow("products") << "SELECT count(*) FROM \"QELTA_VEN.PRODUTO\"" << 2000 << 2000;
        QTest::newRow("chambers") << "SELECT count(*) FROM \"QELTA_MAT.CAMARA\"" << 90 << 110;
        QTest::newRow("chambers not for sale") << "SELECT count(*) FROM \"QELTA_MAT.CAMARA\" WHERE NAO_DISPONIVEL_VENDA = 1" << 1 << 30;
        QTest::newRow("conservation types in use") << "SELECT count(DISTINCT ID_TIPO_CONSERVACAO) FROM \"QELTA_VEN.PRODUTO\"" << 4 << 4;
        QTest::newRow("mixes") << "SELECT count(DISTINCT ID_PRODUTO_MIX) FROM \"QELTA_VEN.PRODUTO_MIX_ITEM\"" << 12 << 12;
        QTest::newRow("classifications") << "SELECT count(DISTINCT TIPO_CLASSIFICACAO) FROM \"QELTA_PCP.LOTE_ENTRADA\"" << 4 << 4;
        QTest::newRow("suppliers") << "SELECT count(*) FROM \"QELTA_VEN.ENTIDADE\" WHERE TIPO_ENTIDADE = 'F'" << 60 << 60;
        QTest::newRow("receipts without invoice") << "SELECT count(*) FROM \"QELTA_VEN.RECEPCAO_PRODUTO\" WHERE NUMERO_NOTA_ENTRADA IS NULL" << 100 << 300;
        QTest::newRow("reception tables") << "SELECT count(*) FROM \"QELTA_PCP.TABELA_PCP\" WHERE OPERACAO = 'R'" << 600 << 600;
        QTest::newRow("shipped") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE EXPEDIDO = 1" << 40 << 250;
        QTest::newRow("cancelled") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE CANCELADO = 1" << 1 << 30;
        QTest::newRow("blocked") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE BLOQUEADO = 1" << 1 << 40;
        QTest::newRow("in no chamber") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE ID_CAMARA IS NULL" << 10 << 150;
        QTest::newRow("with contract") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE ID_ORDEM_VENDA IS NOT NULL" << 20 << 120;
        QTest::newRow("received boxes") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL" << 20 << 120;
        QTest::newRow("not stock labels") << "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE TIPO <> 'E'" << 1 << 40;
        QTest::newRow("SIF numbers") << "SELECT count(DISTINCT CODIGO_SIF) FROM \"QELTA_PCP.LOTE_ENTRADA\"" << 5 << 7;
        QTest::newRow("production over a year") << "SELECT CAST(max(DATA_PRODUCAO) - min(DATA_PRODUCAO) AS INTEGER) FROM \"QELTA_PCP.LOTE_ENTRADA\"" << 330 << 400;
        QTest::newRow("accented company names") << "SELECT count(*) FROM \"QELTA_FIS.EMPRESA\" WHERE RAZAO_SOCIAL LIKE '%ú%' OR RAZAO_SOCIAL LIKE '%ç%' OR RAZAO_SOCIAL LIKE '%ê%'" << 3 << 4;
    }
    void counts()
    {
        QFETCH(QString, sql);
        QFETCH(int, atLeast);
        QFETCH(int, atMost);
        const int n = Connection(path).scalar(sql).toInt();
        QVERIFY2(n >= atLeast && n <= atMost, qPrintable(QString::number(n)));
    }

    void logosAreBitmaps()
    {
        Connection c(path);
        const auto rows = c.rows(QStringLiteral("SELECT CODIGO_EMPRESA, LOGOTIPO FROM \"QELTA_FIS.EMPRESA\" ORDER BY 1"));
        int withLogo = 0;
        for (const auto& r : rows) {
            const QByteArray logo = r.at(1).toByteArray();
            if (!r.at(1).isValid())
                continue;
            ++withLogo;
            QVERIFY(logo.startsWith("BM"));
            QCOMPARE(qFromLittleEndian<quint32>(logo.constData() + 2), quint32(logo.size()));
        }
        QCOMPARE(withLogo, 3);
    }

    void defaultWarehouseBelongsToItsCompany()
    {
        Connection c(path);
        QCOMPARE(c.scalar(QStringLiteral(
                     "SELECT count(*) FROM \"QELTA_VEN.PARAMETROS\" p JOIN \"QELTA_MAT.ALMOXARIFADO\" a"
                     " ON a.CODIGO_ALMOXARIFADO = p.ALMOXARIFADO_PADRAO AND a.CODIGO_EMPRESA = p.CODIGO_EMPRESA")).toInt(),
                 4);
    }

    // Each box's row is what its history leaves: flags and exit date from the last movement,
    // position and species from the last entry or transfer, every movement before "today".
    void historyAgreesWithBoxes()
    {
        Connection c(path);
        const double now = qelta::fromQDate(plantdbtest::demoToday());
        const auto boxes = c.rows(QStringLiteral(
            "SELECT NUMERO_CAIXA, CODIGO_ALMOXARIFADO, ID_CAMARA, ESPECIE_MOVIMENTO, EXPEDIDO,"
            " CANCELADO, DATA_MOVIMENTACAO_SAIDA, DATA_PRODUCAO FROM \"QELTA_PCP.LOTE_ENTRADA\" ORDER BY 1"));
        for (const auto& b : boxes) {
            const auto moves = c.rows(QStringLiteral(
                "SELECT TIPO_MOVIMENTO, DATA_MOVIMENTO, CODIGO_ALMOXARIFADO, ID_CAMARA, CODIGO_ESPECIE"
                " FROM \"QELTA_PCP.MOVIMENTO_ETIQUETA\" WHERE NUMERO_CAIXA = %1 ORDER BY DATA_MOVIMENTO, ID_MOVIMENTO")
                                          .arg(b.at(0).toLongLong()));
            QVERIFY(!moves.isEmpty());
            QCOMPARE(moves.first().at(0).toString(), QStringLiteral("ENT"));
            QVERIFY(moves.first().at(1).toDouble() >= b.at(7).toDouble());
            QVERIFY(moves.last().at(1).toDouble() < now);
            const QString last = moves.last().at(0).toString();
            QCOMPARE(b.at(4).toInt(), last == u"EXP" ? 1 : 0);
            QCOMPARE(b.at(5).toInt(), last == u"CAN" ? 1 : 0);
            if (last == u"EXP" || last == u"CAN")
                QCOMPARE(b.at(6).toDouble(), moves.last().at(1).toDouble());
            else
                QVERIFY(!b.at(6).isValid());
            QVariantList placed;
            for (const auto& m : moves)
                if (m.at(0).toString() == u"ENT" || m.at(0).toString() == u"TRF")
                    placed = m;
            QCOMPARE(b.at(1), placed.at(2));
            QCOMPARE(b.at(2), placed.at(3));
            QCOMPARE(b.at(3), moves.last().at(4));
        }
    }

    // The report's base-date check finds no shipped or cancelled box without an exit date.
    void noExitWithoutDate()
    {
        Connection c(path);
        QCOMPARE(c.scalar(QStringLiteral(
                     "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE ifnull(EXPEDIDO,0) + ifnull(CANCELADO,0) > 0"
                     " AND DATA_MOVIMENTACAO_SAIDA IS NULL")).toInt(), 0);
    }

    // Every kind of document the analytic report shows exists: invoices, production tables,
    // reception tables without invoice.
    void documentKinds_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::newRow("invoice") << "rp.NUMERO_NOTA_ENTRADA IS NOT NULL";
        QTest::newRow("reception without invoice") << "i.ID_ITEM_RECEPCAO_PRODUTO IS NOT NULL AND rp.NUMERO_NOTA_ENTRADA IS NULL AND t.OPERACAO = 'R'";
        QTest::newRow("production table") << "l.ID_ITEM_RECEPCAO_PRODUTO IS NULL AND t.OPERACAO <> 'R'";
    }
    void documentKinds()
    {
        QFETCH(QString, condition);
        Connection c(path);
        QVERIFY(c.scalar(QStringLiteral(
                    "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" l"
                    " LEFT JOIN \"QELTA_VEN.ITEM_RECEPCAO_PRODUTO\" i ON i.ID_ITEM_RECEPCAO_PRODUTO = l.ID_ITEM_RECEPCAO_PRODUTO"
                    " LEFT JOIN \"QELTA_VEN.RECEPCAO_PRODUTO\" rp ON rp.ID_RECEPCAO_PRODUTO = i.ID_RECEPCAO_PRODUTO"
                    " LEFT JOIN \"QELTA_PCP.TABELA_PCP\" t ON t.ID_TABELA_PCP = l.ID_TABELA_PCP WHERE %1").arg(condition)).toInt() > 0);
    }

private:
    QTemporaryDir dir;
    QString path;
    QStringList progress;
};

QTEST_GUILESS_MAIN(tst_PlantDemo)
#include "tst_plantdemo.moc"
