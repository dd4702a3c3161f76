// The plantdb terminal tool: "init" creates a demo file, "sql" runs statements in one session and
// prints one JSON object per statement, and a failing statement ends it with status 1 and the
// database's message, without running the rest.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Outcome {
    int status;
    QList<QJsonObject> lines;
    QString errors;
};

Outcome tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(PLANTDB_TOOL), args);
    p.waitForFinished(120000);
    Outcome o{p.exitCode(), {}, QString::fromUtf8(p.readAllStandardError())};
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            o.lines << QJsonDocument::fromJson(line).object();
    return o;
}

} // namespace

class tst_PlantDbTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath(QStringLiteral("tool.db"));
        const Outcome o = tool({"init", path, "--demo", "--boxes", "300", "--seed", "4",
                                "--today", "16/06/2025", "--role-password", "segredo"});
        QCOMPARE(o.status, 0);
        QVERIFY(o.errors.contains(QStringLiteral("caixas: 300 / 300")));
    }

    void statementsInOneSession()
    {
        const Outcome o = tool({"sql", path, "--company", "2", "--bind", "chave=5:integer",
                                "--bind", "valor=1234,5:string", "--bind", "dia=16/06/2025:date",
                                "INSERT INTO QELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:chave, :valor)",
                                "select numero, qelta.pkg_qelta.get_empresa empresa from qelta.clausula_in where chave = :chave",
                                "select razao_social from qelta_fis.empresa where codigo_empresa = 3",
                                "select data from qelta.clausula_in where data = :dia"});
        QCOMPARE(o.status, 0);
        QCOMPARE(o.lines.size(), 4);
        QCOMPARE(o.lines.at(0).value("rows_affected").toInt(), 1);
        const QJsonObject select = o.lines.at(1);
        QCOMPARE(select.value("columns").toArray().at(0).toObject().value("name").toString(), QStringLiteral("NUMERO"));
        QCOMPARE(select.value("rows").toArray().at(0).toArray().at(0).toDouble(), 1234.5);
        QCOMPARE(select.value("rows").toArray().at(0).toArray().at(1).toInt(), 2);
        QCOMPARE(o.lines.at(2).value("rows").toArray().at(0).toArray().at(0).toString(),
                 QStringLiteral("Açougue e Distribuidora Paraná Ltda"));
        QCOMPARE(o.lines.at(3).value("rows").toArray().size(), 0);
    }

    void dateColumnsAndNulls()
    {
        const Outcome o = tool({"sql", path, "select 1 + 1 dois, to_date('16/06/2025 08:15:00', 'DD/MM/YYYY HH24:MI:SS') quando, null nada from dual"});
        QCOMPARE(o.status, 0);
        const QJsonArray row = o.lines.at(0).value("rows").toArray().at(0).toArray();
        QCOMPARE(row.at(0).toDouble(), 2.0);
        QCOMPARE(row.at(1).toString(), QStringLiteral("2025-06-16 08:15:00"));
        QVERIFY(row.at(2).isNull());
    }

    // What a statement returns decides how it is printed, not its first word; a bound text
    // selected alone is a text.
    void rowsOfEveryQuery()
    {
        const Outcome o = tool({"sql", path, "--bind", "x=hello", "SELECT :x FROM DUAL",
                                "BEGIN QELTA.PKG_QELTA.SET_EMPRESA(1); END;",
                                "WITH t AS (SELECT 7 n FROM DUAL) SELECT n FROM t"});
        QCOMPARE(o.status, 0);
        QCOMPARE(o.lines.size(), 3);
        QCOMPARE(o.lines.at(0).value("rows").toArray().at(0).toArray().at(0).toString(), QStringLiteral("hello"));
        QVERIFY(o.lines.at(1).contains("rows_affected"));
        QCOMPARE(o.lines.at(2).value("rows").toArray().at(0).toArray().at(0).toDouble(), 7.0);
    }

    void failureStopsTheRun()
    {
        const Outcome o = tool({"sql", path, "select 1 um from dual", "SET ROLE QELTA_USER IDENTIFIED BY errada", "select 2 dois from dual"});
        QCOMPARE(o.status, 1);
        QCOMPARE(o.lines.size(), 1);
        QVERIFY(o.errors.contains(QStringLiteral("ORA-01979: missing or invalid password for role 'QELTA_USER'")));
        QVERIFY(!o.errors.contains(QStringLiteral("errada")));
    }

private:
    QTemporaryDir dir;
    QString path;
};

QTEST_GUILESS_MAIN(tst_PlantDbTool)
#include "tst_plantdbtool.moc"
