// The module's statements run unchanged on the demo plant through the "ORACLE" driver and a
// database component: the session hand-over, the helper routines, the error window's lookups and
// accounting calls, the inconsistency report, the report window's lookups and the stock query as
// its runs leave it, compared with a hand-written SQLite query computing the same rows.
#include "../../TimeZoneFixture.h"
#include "PlantTestSupport.h"
#include "StockQuery.h"

#include "core/DateTime.h"
#include "core/Errors.h"
#include "db/Database.h"
#include "db/Query.h"
#include "db/SqliteDriver.h"
#include "plantdb/PlantDialect.h"

#include <QTest>
#include <cmath>

using namespace qelta;
using qelta::db::Query;

namespace {

// "NAME=value:type" with type string, float, integer, date or datetime (dates DD/MM/YYYY).
void bind(Query& q, const QString& bindText)
{
    const qsizetype eq = bindText.indexOf(u'=');
    const qsizetype colon = bindText.lastIndexOf(u':');
    const QString name = bindText.left(eq);
    const QString value = bindText.mid(eq + 1, colon - eq - 1);
    const QString type = bindText.mid(colon + 1);
    db::Param& p = q.paramByName(name);
    if (type == u"float")
        p.setAsFloat(value.toDouble());
    else if (type == u"integer")
        p.setAsInteger(value.toInt());
    else if (type == u"date")
        p.setAsDate(fromQDate(QDate::fromString(value, QStringLiteral("dd/MM/yyyy"))));
    else if (type == u"datetime")
        p.setAsDateTime(fromQDateTime(QDateTime::fromString(value, QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
    else
        p.setAsString(value);
}

struct Result {
    QStringList columns;
    QList<QList<Variant>> rows;
};

// Every row of an open query, its values with their own types.
Result readAll(Query& q)
{
    Result r;
    r.columns = q.fieldNames();
    for (q.first(); !q.eof(); q.next()) {
        QList<Variant> row;
        for (int c = 0; c < q.fieldCount(); ++c)
            row << q.field(c).value();
        r.rows << row;
    }
    return r;
}

Result openQuery(const QStringList& lines, const QStringList& binds = {})
{
    Query q(QStringLiteral("Data_Base"));
    q.setSql(lines);
    for (const QString& b : binds)
        bind(q, b);
    q.open();
    return readAll(q);
}

qint64 exec(const QStringList& lines, const QStringList& binds = {})
{
    Query q(QStringLiteral("Data_Base"));
    q.setSql(lines);
    for (const QString& b : binds)
        bind(q, b);
    q.execSql();
    return q.rowsAffected();
}

const QString Sysdate = QStringLiteral("16/06/2025 10:30:00");

} // namespace

class tst_PlantQueries : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        path = plantdbtest::createDemo(dir, 500, 5);
        plantdb::registerPlantDriver();
        database = std::make_unique<db::Database>();
        database->setDatabaseName(QStringLiteral("Data_Base"));
        database->driverName = QStringLiteral("ORACLE");
        database->setParams(db::ParamList({QStringLiteral("SERVER NAME=") + path,
                                           QStringLiteral("USER NAME=qelta"),
                                           QStringLiteral("FIXED SYSDATE=") + Sysdate}));
        // What a self-made connection of the module runs first.
        exec({QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY ") + QString::fromLatin1(plantdbtest::demoPassword())});
        exec({QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;")});
        exec({QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;")}, {QStringLiteral("empresa=1:float")});
    }
    void cleanupTestCase() { database.reset(); }

    void statements_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("binds");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<int>("minRows");
        QTest::addColumn<int>("maxRows");
        const auto row = [](const char* name, QStringList lines, QStringList binds, QStringList columns, int lo, int hi) {
            QTest::newRow(name) << lines << binds << columns << lo << hi;
        };
        // Helper routines and the error window.
        row("company name", {"select RAZAO_SOCIAL NOME from QELTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"}, {"empresa=2:float"}, {"NOME"}, 1, 1);
        row("company logo", {"SELECT LOGOTIPO FROM QELTA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = QELTA.PKG_QELTA.GET_EMPRESA"}, {}, {"LOGOTIPO"}, 1, 1);
        row("current company", {"select QELTA.PKG_QELTA.Get_Empresa EMPRESA from dual"}, {}, {"EMPRESA"}, 1, 1);
        row("server clock", {"SELECT SYSDATE \"Data\" FROM DUAL"}, {}, {"Data"}, 1, 1);
        row("message lookup", {"select qelta.pkg_erro.mensagem_erro(:1) mensagem from dual"}, {"1=ORA-00001: unique constraint:string"}, {"MENSAGEM"}, 1, 1);
        row("hand-over rows", {"select * from qelta.qelta_session where name like '*BDE*%' order by n_value"}, {}, {"NAME", "C_VALUE", "N_VALUE"}, 0, 0);
        row("lookup company", {"SELECT Razao_Social FROM QELTA_FIS.Empresa WHERE Codigo_empresa = :1"}, {"1=1:string"}, {"RAZAO_SOCIAL"}, 1, 1);
        row("lookup line", {"SELECT DESCRICAO FROM QELTA_VEN.LINHA WHERE CODIGO_LINHA = :1"}, {"1=12:string"}, {"DESCRICAO"}, 1, 1);
        row("lookup line sequence", {"SELECT SEQUENCIAL_LINHA FROM QELTA_VEN.LINHA WHERE CODIGO_LINHA = :1"}, {"1=12:string"}, {"SEQUENCIAL_LINHA"}, 1, 1);
        row("lookup chamber", {"SELECT DESCRICAO FROM QELTA_MAT.CAMARA WHERE CODIGO_CAMARA = :1"}, {"1=105:string"}, {"DESCRICAO"}, 1, 1);
        row("lookup contract", {"SELECT DESCRICAO FROM QELTA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = :1"}, {"1=3:string"}, {"DESCRICAO"}, 1, 1);
        row("lookup conservation", {"SELECT DESCRICAO FROM QELTA_VEN.TIPO_CONSERVACAO WHERE ID_TIPO_CONSERVACAO = :1"}, {"1=2:string"}, {"DESCRICAO"}, 1, 1);
        row("lookup mix", {"SELECT DESCRICAO FROM QELTA_VEN.PRODUTO_MIX WHERE ID_PRODUTO_MIX = :1"}, {"1=4:string"}, {"DESCRICAO"}, 1, 1);
        row("lookup of nothing", {"SELECT DESCRICAO FROM QELTA_VEN.LINHA WHERE CODIGO_LINHA = :1"}, {"1=999:string"}, {"DESCRICAO"}, 0, 0);
        row("inconsistency report", {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao", "  from qelta_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie", " "}, {},
            {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO", "DESCRICAO"}, 0, 0);
        // The report window's lookups.
        row("companies", {"select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from qelta_fis.empresa  where qelta.permissao_empresa(empresa.codigo_empresa) = 1"}, {}, {"Código Empresa", "Razão Social"}, 4, 4);
        row("lines", {"SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   from qelta_ven.linha  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) order by \"Linha\"  "}, {}, {"Código", "Linha"}, 21, 21);
        row("chambers", {"SELECT /*PRG# 8303*/ * from( select codigo_camara \"Código\",        descricao||' - '||codigo_camara \"Câmara\" , numero_camara \"Número Câmara\"   from qelta_mat.camara  union all select 0 \"Id\",        '  <Todas>' \"Câmara\" ,0 \"Número Câmara\"   from dual  union all select -1 \"Id\",        ' <Sem Câmara>' \"Câmara\" ,0 \"Número Câmara\"  from dual ) order by \"Câmara\"  "}, {}, {"Código", "Câmara", "Número Câmara"}, 100, 100);
        row("contracts", {"SELECT /*PRG# 8303*/ * from( select id_ordem_venda \"Id\",        substr(descricao, 1, 55) \"Ordem venda\",        numero_referencia_cliente \"Número ref.\"   from qelta_ven.ordem_venda  where codigo_empresa = decode(1,0,codigo_empresa,1)  union all select 0 \"Id\",        '  <Todos>' \"Ordem venda\",        ' ' \"Número ref.\"   from dual  union all select -1 \"Id\",        ' <Sem Contrato>' \"Ordem venda\",        ' ' \"Número ref.\"   from dual ) order by \"Ordem venda\"  "}, {}, {"Id", "Ordem venda", "Número ref."}, 3, 80);
        row("conservation types", {"select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  from qelta_ven.tipo_conservacao        order by id_tipo_conservacao          "}, {}, {"Código", "Descrição"}, 4, 4);
        row("products", {"select * from ( select p.codigo_produto \"Código Produto\", p.descricao \"Descrição\" from qelta_ven.produto p, qelta_ven.linha l where l.sequencial_linha = p.sequencial_linha and l.codigo_linha = 12 and p.id_tipo_conservacao = 1 union all select '0' \"Código Produto\", '<Todos>' \"Descrição\" from dual ) order by \"Código Produto\""}, {}, {"Código Produto", "Descrição"}, 2, 200);
        row("mixes", {"SELECT pm.id_produto_mix \"Código\",        pm.descricao \"Descrição\"    FROM qelta_ven.produto_mix pm  ORDER BY pm.id_produto_mix ASC"}, {}, {"Código", "Descrição"}, 12, 12);
        row("species", {"SELECT E.CODIGO_ESPECIE \"Espécie\",        E.DESCRICAO \"Descrição\"   FROM QELTA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE"}, {}, {"Espécie", "Descrição"}, 8, 8);
        const QString warehouses = QStringLiteral(" SELECT a.codigo_almoxarifado \"Código\"        ,a.nome \"Descrição\"        ,a.ativo     FROM qelta_mat.almoxarifado a   WHERE a.codigo_empresa = decode('2',0,a.codigo_empresa,'2')   ORDER BY a.codigo_almoxarifado ");
        row("warehouses", {warehouses}, {}, {"Código", "Descrição", "ATIVO"}, 4, 4);
        row("one warehouse", {" SELECT T.* FROM ( ", warehouses, " ) T", " WHERE \"Código\" = :codigo_almoxarifado "}, {"codigo_almoxarifado=22:string"}, {"Código", "Descrição", "ATIVO"}, 1, 1);
        row("default warehouse", {" SELECT p.almoxarifado_padrao ", "   FROM qelta_ven.parametros p ", "  WHERE p.codigo_empresa = :codigo_empresa "}, {"codigo_empresa=3:string"}, {"ALMOXARIFADO_PADRAO"}, 1, 1);
        row("product of line", {" Select p.descricao from qelta_ven.produto p , qelta_ven.linha l ", "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) ", "     and p.id_tipo_conservacao = decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) ", "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = p.sequencial_linha "},
            {"codigo_produto=1500:float", "codigo_linha=0:string", "id_tipo_conservacao=0:float"}, {"DESCRICAO"}, 1, 1);
        // The lookup dialogs' wrappers around a caller's text, with a search condition.
        const QString lines = QStringLiteral("SELECT /*PRG# 8303*/ * from( select codigo_linha \"Código\",        descricao  \"Linha\"   from qelta_ven.linha  union all select '0' \"Código\",        ' <Todas>' \"Linha\"   from dual ) order by \"Linha\"  ");
        row("lookup search, starting with", {"SELECT * FROM (", lines, ")", "/* Clausula WHERE */", "WHERE Upper(\"Linha\") LIKE 'BOVINO%'", "/* Clausula ORDER BY */", "ORDER BY \"Código\""}, {}, {"Código", "Linha"}, 5, 5);
        row("lookup search, equal", {"SELECT * FROM (", lines, ")", "/* Clausula WHERE */", "WHERE \"Código\" = '12'", "/* Clausula ORDER BY */"}, {}, {"Código", "Linha"}, 1, 1);
        row("lookup search, containing", {"SELECT * FROM (", "select id_tipo_conservacao \"Código\",          descricao           \"Descrição\"  from qelta_ven.tipo_conservacao        order by id_tipo_conservacao          ", ")", "/* Clausula WHERE */", "WHERE Lower(\"Descrição\") LIKE '%congel%'", "/* Clausula ORDER BY */"}, {}, {"Código", "Descrição"}, 1, 1);
        row("report lookup wrapper", {"SELECT T.*  FROM (", warehouses, ") T ", "/* Clausula WHERE */", "/* Clausula ORDER BY */"}, {}, {"Código", "Descrição", "ATIVO"}, 4, 4);
        // The run.
        row("mix products", {"SELECT SEQUENCIAL_PRODUTO                                            ", "  FROM QELTA_VEN.PRODUTO_MIX_ITEM                                    ", " WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)"}, {"ID_PRODUTO_MIX=3:float"}, {"SEQUENCIAL_PRODUTO"}, 10, 60);
        row("products of every mix", {"SELECT SEQUENCIAL_PRODUTO", "  FROM QELTA_VEN.PRODUTO_MIX_ITEM", " WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, :ID_PRODUTO_MIX)"}, {"ID_PRODUTO_MIX=0:float"}, {"SEQUENCIAL_PRODUTO"}, 120, 720);
        row("base-date check", {" select 1 existe                                           ", "  from qelta_pcp.lote_entrada l", "      ,qelta_mat.almoxarifado a", " where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0", "   and l.data_movimentacao_saida is null", "   and l.data_producao >= sysdate-100", "   and a.codigo_almoxarifado = l.codigo_almoxarifado", "   and a.codigo_almoxarifado = decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)", "   order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"},
            {"codigo_almoxarifado=0:float"}, {"EXISTE"}, 0, 0);
    }
    void statements()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, binds);
        QFETCH(QStringList, columns);
        QFETCH(int, minRows);
        QFETCH(int, maxRows);
        const Result r = openQuery(lines, binds);
        QCOMPARE(r.columns, columns);
        QVERIFY2(r.rows.size() >= minRows && r.rows.size() <= maxRows, qPrintable(QString::number(r.rows.size())));
    }

    // Values some statements must give on the demo plant.
    void values()
    {
        QCOMPARE(openQuery({"select RAZAO_SOCIAL NOME from QELTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"}, {"empresa=2:float"}).rows.first().first().toString(),
                 QStringLiteral("Indústria de Carnes São Miguel S.A."));
        QVERIFY(openQuery({"SELECT LOGOTIPO FROM QELTA_FIS.EMPRESA", " WHERE CODIGO_EMPRESA = QELTA.PKG_QELTA.GET_EMPRESA"}).rows.first().first().toBytes().startsWith("BM"));
        QCOMPARE(openQuery({"select QELTA.PKG_QELTA.Get_Empresa EMPRESA from dual"}).rows.first().first().toInt(), 1);
        QCOMPARE(openQuery({"SELECT SYSDATE \"Data\" FROM DUAL"}).rows.first().first().toDateTime(),
                 encodeDateTime(2025, 6, 16, 10, 30, 0));
        QCOMPARE(openQuery({"SELECT USER USUARIO FROM DUAL"}).rows.first().first().toString(), QStringLiteral("QELTA"));
        const QString message = openQuery({"select qelta.pkg_erro.mensagem_erro(:1) mensagem from dual"}, {"1=Falha: ORA-01476: divisor is equal to zero:string"}).rows.first().first().toString();
        QVERIFY2(message.startsWith(QStringLiteral("Divisão por zero")), qPrintable(message));
    }

    // The host leaves hand-over rows on the session; the module reads them in n_value order and
    // deletes only them.
    void handOver()
    {
        exec({"INSERT INTO qelta.qelta_session (name, c_value, n_value) VALUES ('*BDE*SERVER NAME', 'PLANTA', 2)"});
        exec({"INSERT INTO qelta.qelta_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE', '1', 1)"});
        exec({"INSERT INTO qelta.qelta_session (name, c_value, n_value) VALUES ('OUTRO', 'x', 0)"});
        const Result r = openQuery({"select * from qelta.qelta_session where name like '*BDE*%' order by n_value"});
        QCOMPARE(r.rows.size(), 2);
        QCOMPARE(r.rows.at(0).at(0).toString(), QStringLiteral("*BDE*LANGUAGE"));
        QCOMPARE(exec({"delete qelta.qelta_session where name like '*BDE*%'"}), 2);
        QCOMPARE(openQuery({"select count(*) n from qelta.qelta_session"}).rows.first().first().toInt(), 1);
        exec({"delete qelta.qelta_session"});
    }

    // The run's base-date check finds a recent shipped box that has no exit date, in its own
    // warehouse and for warehouse 0, and not in another warehouse.
    void baseDateCheckFindsExitsWithoutDate()
    {
        const QStringList check = {" select 1 existe", "  from qelta_pcp.lote_entrada l", "      ,qelta_mat.almoxarifado a", " where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0", "   and l.data_movimentacao_saida is null", "   and l.data_producao >= sysdate-100", "   and a.codigo_almoxarifado = l.codigo_almoxarifado", "   and a.codigo_almoxarifado = decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)", "   order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"};
        plantdbtest::Connection plain(path);
        const qint64 box = plain.scalar(QStringLiteral(
            "SELECT min(NUMERO_CAIXA) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE CODIGO_ALMOXARIFADO = 11 AND EXPEDIDO = 0 AND CANCELADO = 0")).toLongLong();
        plain.rows(QStringLiteral("UPDATE \"QELTA_PCP.LOTE_ENTRADA\" SET EXPEDIDO = 1, DATA_PRODUCAO = %1 WHERE NUMERO_CAIXA = %2")
                       .arg(encodeDate(2025, 6, 10)).arg(box));
        QCOMPARE(openQuery(check, {"codigo_almoxarifado=0:float"}).rows.size(), 1);
        QCOMPARE(openQuery(check, {"codigo_almoxarifado=11:float"}).rows.size(), 1);
        QCOMPARE(openQuery(check, {"codigo_almoxarifado=12:float"}).rows.size(), 0);
        plain.rows(QStringLiteral("UPDATE \"QELTA_PCP.LOTE_ENTRADA\" SET EXPEDIDO = 0 WHERE NUMERO_CAIXA = %1").arg(box));
        QCOMPARE(openQuery(check, {"codigo_almoxarifado=0:float"}).rows.size(), 0);
    }

    // Two connections of the driver on one file are two sessions: scratch rows, hand-over rows
    // and the current company of one are not the other's.
    void sessionsThroughTheDriver()
    {
        db::Database other;
        other.setDatabaseName(QStringLiteral("Outra"));
        other.driverName = QStringLiteral("ORACLE");
        other.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + path,
                                       QStringLiteral("USER NAME=operador")}));
        const auto count = [](const QString& alias, const QString& sql) {
            Query q(alias);
            q.setText(sql);
            q.open();
            return q.field(0).asInteger();
        };
        exec({"INSERT INTO QELTA.CLAUSULA_IN (CHAVE, NUMERO) VALUES (8, 1)"});
        exec({"INSERT INTO qelta.qelta_session (name, c_value, n_value) VALUES ('*BDE*X', 'y', 1)"});
        {
            Query q(QStringLiteral("Outra"));
            q.setText(QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(4); END;"));
            q.execSql();
        }
        const QString clausula = QStringLiteral("SELECT count(*) FROM QELTA.CLAUSULA_IN WHERE CHAVE = 8");
        const QString sessao = QStringLiteral("SELECT count(*) FROM QELTA.QELTA_SESSION");
        const QString empresa = QStringLiteral("SELECT QELTA.PKG_QELTA.GET_EMPRESA FROM DUAL");
        QCOMPARE(count(QStringLiteral("Data_Base"), clausula), 1);
        QCOMPARE(count(QStringLiteral("Outra"), clausula), 0);
        QCOMPARE(count(QStringLiteral("Outra"), sessao), 0);
        QCOMPARE(count(QStringLiteral("Data_Base"), empresa), 1);
        QCOMPARE(count(QStringLiteral("Outra"), empresa), 4);
        QCOMPARE(count(QStringLiteral("Outra"), QStringLiteral("SELECT count(*) FROM DUAL WHERE USER = 'OPERADOR'")), 1);
        exec({"DELETE QELTA.CLAUSULA_IN WHERE CHAVE = 8"});
        exec({"delete qelta.qelta_session"});
    }

    // A bound date is a DATE wherever it stands, a bound text a text even selected alone, and an
    // empty bound text is NULL.
    void boundValuesKeepTheirTypes()
    {
        const Result r = openQuery({"SELECT :d D, :d + 1 NEXT_DAY, TRUNC(:d) DAY,  TO_CHAR(:d - 1/24, 'HH24:MI:SS') HOUR_BEFORE,",
                                    "       :x X, NVL(:vazio, 'null') E,",
                                    "       CASE WHEN :vazio IS NULL THEN 1 ELSE 0 END E_IS_NULL",
                                    "  FROM DUAL WHERE TO_DATE('15/06/2025', 'DD/MM/YYYY') < :d + 1"},
                                   {"d=16/06/2025 10:30:00:datetime", "x=hello:string", "vazio=:string"});
        QCOMPARE(r.rows.size(), 1);
        const QList<Variant>& row = r.rows.first();
        QCOMPARE(row.at(0).toDateTime(), encodeDateTime(2025, 6, 16, 10, 30, 0));
        QCOMPARE(row.at(1).toDateTime(), encodeDateTime(2025, 6, 17, 10, 30, 0));
        QCOMPARE(row.at(2).toDateTime(), encodeDate(2025, 6, 16));
        QCOMPARE(row.at(3).toString(), QStringLiteral("09:30:00"));
        QCOMPARE(row.at(4).toString(), QStringLiteral("hello"));
        QCOMPARE(row.at(5).toString(), QStringLiteral("null"));
        QCOMPARE(row.at(6).toInt(), 1);
        Query q(QStringLiteral("Data_Base"));
        q.setText(QStringLiteral("SELECT :d D, :x X FROM DUAL"));
        bind(q, QStringLiteral("d=16/06/2025:date"));
        bind(q, QStringLiteral("x=hello:string"));
        q.open();
        QCOMPARE(q.field(0).dataType(), db::FieldType::DateTime);
        QCOMPARE(q.field(1).dataType(), db::FieldType::String);
        q.close();
        // the same statement again with other kinds of values
        q.paramByName(QStringLiteral("d")).setAsFloat(2);
        q.paramByName(QStringLiteral("x")).setAsFloat(3);
        q.open();
        QCOMPARE(q.field(0).dataType(), db::FieldType::Float);
        QCOMPARE(q.field(1).asFloat(), 3.0);
    }

    // A database another connection holds locked is Oracle's "resource busy".
    void lockedDatabaseIsResourceBusy()
    {
        sqlite3* holder = nullptr;
        QCOMPARE(sqlite3_open(path.toUtf8().constData(), &holder), SQLITE_OK);
        QCOMPARE(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3* ours = db::nativeSqlite(database->connection());
        sqlite3_busy_timeout(ours, 0); // fail at once instead of waiting for the lock
        QString message;
        try {
            exec({"UPDATE QELTA_VEN.LINHA SET DESCRICAO = DESCRICAO WHERE SEQUENCIAL_LINHA = 1"});
        } catch (const DatabaseError& e) {
            message = e.message();
        }
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
        sqlite3_busy_timeout(ours, 5000);
        QVERIFY2(message.startsWith(QStringLiteral("ORA-00054: resource busy")), qPrintable(message));
        QCOMPARE(exec({"UPDATE QELTA_VEN.LINHA SET DESCRICAO = DESCRICAO WHERE SEQUENCIAL_LINHA = 1"}), 1);
    }

    void wrongRolePassword()
    {
        const QString password = QStringLiteral("Errada123");
        try {
            exec({QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY ") + password});
            QFAIL("SET ROLE with a wrong password succeeded");
        } catch (const DatabaseError& e) {
            QCOMPARE(e.message(), QStringLiteral("ORA-01979: missing or invalid password for role 'QELTA_USER'"));
            QVERIFY(!e.context().contains(password));
        }
    }

    // The parameter table takes the module's texts in the session's NLS formats.
    void scratchListsTakeTexts()
    {
        exec({"DELETE QELTA.CLAUSULA_IN WHERE CHAVE = :Chave"}, {"Chave=9:integer"});
        const QStringList insert = {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ", "VALUES ( :CHAVE , :DADOS )"};
        exec(insert, {"CHAVE=9:integer", "DADOS=1234,5:string"});
        exec({"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "DATA )", "VALUES ( :CHAVE , :DADOS )"}, {"CHAVE=9:integer", "DADOS=16/06/2025:string"});
        exec({"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "CARACTER ) ", "VALUES ( :CHAVE , :DADOS )"}, {"CHAVE=9:integer", "DADOS=PRD :string"});
        const Result r = openQuery({"SELECT NUMERO, DATA, CARACTER FROM QELTA.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY NUMERO"});
        QCOMPARE(r.rows.size(), 3);
        QCOMPARE(r.rows.at(0).at(0).toDouble(), 1234.5);
        QCOMPARE(r.rows.at(1).at(1).toDateTime(), encodeDate(2025, 6, 16));
        QCOMPARE(r.rows.at(2).at(2).toString(), QStringLiteral("PRD "));
        QCOMPARE(exec({"DELETE QELTA.CLAUSULA_IN WHERE CHAVE = :Chave"}, {"Chave=9:integer"}), 3);
    }

    // The error window's accounting path: record, read through the report's query, clear.
    void accountingInconsistencies()
    {
        exec({"BEGIN  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"});
        const QStringList report = {"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao", "  from qelta_fis.inconsistencia_contabilizacao i", "order by i.data,", "         i.especie", " "};
        const Result r = openQuery(report);
        QCOMPARE(r.rows.size(), 3);
        for (const auto& row : r.rows) {
            QVERIFY(row.at(6).toString().size() <= 250);
            QVERIFY(row.at(5).toString().startsWith(row.at(6).toString()));
        }
        QVERIFY(r.rows.at(0).at(1).toDateTime() <= r.rows.at(2).at(1).toDateTime());
        exec({"BEGIN  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"});
        QCOMPARE(openQuery(report).rows.size(), 0);
    }

    // The stock query over all companies and warehouses with the default filters gives the rows
    // of the hand-written query, in the current and in the base-date form, synthetic and analytic.
    void stockQueryAsHandWritten_data()
    {
        QTest::addColumn<bool>("baseDate");
        QTest::addColumn<int>("analytic");
        QTest::newRow("current, synthetic") << false << 0;
        QTest::newRow("current, analytic") << false << 1;
        QTest::newRow("base date, synthetic") << true << 0;
        QTest::newRow("base date, analytic") << true << 1;
    }
    void stockQueryAsHandWritten()
    {
        QFETCH(bool, baseDate);
        QFETCH(int, analytic);
        const QString base = QStringLiteral("16/05/2025 00:00:00");
        if (baseDate)
            exec({" begin", "    qelta_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,", "                                                              :p_data_base);", " end;"},
                 {"p_codigo_almoxaifado=0:integer", "p_data_base=" + base + ":datetime"});
        plantdbtest::StockFilters filters;
        filters.baseDate = baseDate;
        filters.listBlocked = baseDate;
        const Result r = openStock(filters, analytic, baseDate ? base : Sysdate);
        QCOMPARE(r.columns.size(), 32);
        QCOMPARE(r.columns.mid(0, 5), QStringList({"SEQUENCIAL_LINHA", "CODIGO_LINHA", "DESCRICAO_LINHA", "DESC_LINHA", "SEQUENCIAL_PRODUTO"}));
        QCOMPARE(r.columns.at(23), QStringLiteral("P_EMPRESA"));
        QCOMPARE(r.columns.at(30), QStringLiteral("USUARIO"));
        QVERIFY(r.rows.size() > 50);

        plantdbtest::Connection plain(path);
        sqlite3_stmt* stmt = nullptr;
        QCOMPARE(sqlite3_prepare_v2(plain.db(), plantdbtest::handWrittenStockQuery(baseDate).toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK);
        if (baseDate)
            plain.rows(QStringLiteral("SELECT QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE(0, %1)").arg(encodeDate(2025, 5, 16)));
        sqlite3_bind_int(stmt, 1, analytic);
        sqlite3_bind_double(stmt, 2, encodeDateTime(2025, 6, 16, 10, 30, 0));
        sqlite3_bind_int(stmt, 3, 0);
        sqlite3_bind_int(stmt, 4, 9999);
        sqlite3_bind_text(stmt, 5, "QELTA", -1, SQLITE_STATIC);
        int n = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QVERIFY(n < r.rows.size());
            for (int c = 0; c < 32; ++c) {
                if (c == 29)
                    continue; // DATA_BASE echoes the bound date
                const Variant& got = r.rows.at(n).at(c);
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    QVERIFY2(got.isEmptyOrNull(), qPrintable(QStringLiteral("row %1 column %2").arg(n).arg(r.columns.at(c))));
                } else if (sqlite3_column_type(stmt, c) == SQLITE_TEXT) {
                    QCOMPARE(got.toString(), QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
                } else {
                    const double want = sqlite3_column_double(stmt, c);
                    QVERIFY2(std::fabs(got.toDouble() - want) <= 1e-9 * std::max(1.0, std::fabs(want)),
                             qPrintable(QStringLiteral("row %1 column %2: %3 vs %4").arg(n).arg(r.columns.at(c)).arg(got.toDouble()).arg(want)));
                }
            }
            ++n;
        }
        sqlite3_finalize(stmt);
        QCOMPARE(n, int(r.rows.size()));
    }

    // Filtered runs: the boxes counted are those a plain count over the same conditions finds.
    void filteredStock_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("warehouse");
        QTest::addColumn<int>("chamber");
        QTest::addColumn<int>("contract");
        QTest::addColumn<bool>("availableForSale");
        QTest::addColumn<QString>("condition");
        QTest::newRow("company 1") << 1 << 0 << 0 << 0 << false << "a.CODIGO_EMPRESA = 1";
        QTest::newRow("default warehouse of company 2") << 2 << 21 << 0 << 0 << false << "b.CODIGO_ALMOXARIFADO = 21";
        QTest::newRow("in no chamber") << 0 << 0 << -1 << 0 << false << "b.ID_CAMARA IS NULL";
        QTest::newRow("of no contract") << 0 << 0 << 0 << -1 << false << "b.ID_ORDEM_VENDA IS NULL";
        QTest::newRow("available for sale") << 0 << 0 << 0 << 0 << true << "ifnull(ca.NAO_DISPONIVEL_VENDA, 0) = 0";
        QTest::newRow("one chamber") << 0 << 0 << 105 << 0 << false << "ca.CODIGO_CAMARA = 105";
    }
    void filteredStock()
    {
        QFETCH(int, company);
        QFETCH(int, warehouse);
        QFETCH(int, chamber);
        QFETCH(int, contract);
        QFETCH(bool, availableForSale);
        QFETCH(QString, condition);
        plantdbtest::StockFilters f;
        f.company = company;
        f.warehouse = warehouse;
        f.chamber = chamber;
        f.contract = contract;
        f.availableForSale = availableForSale;
        const Result r = openStock(f, 0, Sysdate);
        double boxes = 0;
        for (const auto& row : r.rows)
            boxes += row.at(15).toDouble();
        plantdbtest::Connection plain(path);
        const int expected = plain.scalar(QStringLiteral(
            "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" b JOIN \"QELTA_MAT.ALMOXARIFADO\" a USING (CODIGO_ALMOXARIFADO)"
            " LEFT JOIN \"QELTA_MAT.CAMARA\" ca ON ca.ID_CAMARA = b.ID_CAMARA"
            " WHERE b.CANCELADO = 0 AND b.EXPEDIDO = 0 AND b.BLOQUEADO = 0 AND b.TIPO = 'E' AND %1").arg(condition)).toInt();
        QCOMPARE(int(boxes), expected);
        // TO_CHAR(n, '09') keeps a blank for the sign, as Oracle does: "( 01) - ...".
        if (company > 0 && !r.rows.isEmpty())
            QCOMPARE(r.rows.first().at(23).toString().left(8), QStringLiteral("( 0%1) - ").arg(company));
    }

    // SIF numbers, species and mix products reach the query through the session's scratch rows.
    void listFilters()
    {
        exec({"DELETE QELTA.CLAUSULA_IN WHERE CHAVE = :Chave"}, {"Chave=2:integer"});
        exec({"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ", "VALUES ( :CHAVE , :DADOS )"}, {"CHAVE=2:integer", "DADOS=1411:string"});
        plantdbtest::StockFilters f;
        Result r = openStock(f, 0, Sysdate, /*filtraSif*/ 1);
        double boxes = 0;
        for (const auto& row : r.rows)
            boxes += row.at(15).toDouble();
        plantdbtest::Connection plain(path);
        QCOMPARE(int(boxes), plain.scalar(QStringLiteral(
            "SELECT count(*) FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE CANCELADO = 0 AND EXPEDIDO = 0 AND BLOQUEADO = 0 AND TIPO = 'E' AND CODIGO_SIF = 1411")).toInt());
        QVERIFY(boxes > 0);
        exec({"DELETE QELTA.CLAUSULA_IN WHERE CHAVE = :Chave"}, {"Chave=2:integer"});
        QCOMPARE(openStock(f, 0, Sysdate, 1).rows.size(), 0);
    }

    // A fixed server clock given as a date alone is that day's midnight, also in a zone whose
    // daylight saving skips it.
    void fixedSysdateOfADayIsItsMidnight_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("day");
        QTest::newRow("sao-paulo") << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4);
        QTest::newRow("santiago") << QByteArray("America/Santiago") << QDate(2025, 9, 7);
    }
    void fixedSysdateOfADayIsItsMidnight()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, day);
        const fixture::TimeZone inZone(zone);
        db::Database fixed;
        fixed.setDatabaseName(QStringLiteral("Fixed"));
        fixed.driverName = QStringLiteral("ORACLE");
        fixed.setParams(db::ParamList({QStringLiteral("SERVER NAME=") + path,
                                       QStringLiteral("USER NAME=qelta"),
                                       QStringLiteral("FIXED SYSDATE=") +
                                           day.toString(QStringLiteral("dd/MM/yyyy"))}));
        db::Query q(QStringLiteral("Fixed"));
        q.setText(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
        q.open();
        QCOMPARE(q.field(0).asDateTime(), fromQDate(day));
    }

private:
    Result openStock(const plantdbtest::StockFilters& f, int analytic, const QString& dataBase, int filtraSif = 0)
    {
        Query q(QStringLiteral("Data_Base"));
        q.setText(plantdbtest::switchedStockQuery(f));
        const auto set = [&](const char* name, const QString& value) {
            if (q.findParam(QString::fromLatin1(name)))
                bind(q, QString::fromLatin1(name) + u'=' + value);
        };
        set("P_CODIGO_PRODUTO", "0:float");
        set("P_CODIGO_EMPRESA", QString::number(f.company) + ":float");
        set("P_LINHA", QString::number(f.line) + ":float");
        set("P_CAMARA", QString::number(f.chamber) + ":float");
        set("P_CONTRATO", QString::number(f.contract) + ":float");
        q.paramByName(QStringLiteral("P_DATA_INICIAL")).setValue(Variant::null());
        q.paramByName(QStringLiteral("P_DATA_FINAL")).setValue(Variant::null());
        set("P_DIA_ESTOQUE_INI", "0:float");
        set("P_DIA_ESTOQUE_FIM", "9999:float");
        for (const char* c : {"P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"})
            set(c, "1:float");
        set("FILTRA_SIF", QString::number(filtraSif) + ":float");
        set("DATA_BASE", dataBase + ":datetime");
        set("P_ID_TIPO_CONSERVACAO", QString::number(f.conservation) + ":float");
        set("P_ALMOXARIFADO", QString::number(f.warehouse) + ":float");
        set("litar_fornecedor", QString::number(analytic) + ":integer");
        q.open();
        return readAll(q);
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<db::Database> database;
};

QTEST_GUILESS_MAIN(tst_PlantQueries)
#include "tst_plantqueries.moc"
