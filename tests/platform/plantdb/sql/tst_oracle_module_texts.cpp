// Every SQL text of the module, as the module builds it, compiled and run on the test schema:
// session hand-over, helper routines, error translation, the lookup dialogs with their wrapper
// lines, search conditions and orderings, the report window's lookups and checks, the report run
// and the stock query in the forms a run leaves it. Named parameters go through the query
// component's scanner first, as they do in the module. A case gives the text, its parameter
// values by name and the rows expected ("n=3" for a row count), or a part of the expected error.

#include "OracleFixture.h"
#include "StockQueryText.h"

#include "db/ParamScanner.h"

#include <QtTest>

using namespace qelta::plantdb;
using namespace qelta::plantdb::test;

// SQL texts are put together as the module does it, scanned for named parameters and run through
// OracleFixture, whose result carries rows, column names and an error text. Most tests go through
// runScanned, which turns values given by name into a list in order of occurrence. The two
// mutation tests instead bind empty values and look only at the kind of error, since their damaged
// texts have no meaningful rows. The stock query is assembled from named regions, so one source
// text is tested in several forms.
class TestOracleModuleTexts : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void stockQuery_data();
    void stockQuery();
    void designTimeStockQueryIsRefused();
    void everyCutOfTheStockQueryFailsCleanly();
    void everyTokenDroppedFailsCleanly();
    void setRoleKeepsThePasswordOutOfMessages_data();
    void setRoleKeepsThePasswordOutOfMessages();
};

namespace {

// Lines joined as the query component joins them.
QString lines(const QStringList& l) {
    // The last line gets its line break too, and an empty entry stays as a blank line, so line
    // numbers in error messages match the list.
    QString out;
    for (const QString& line : l)
        out += line + QStringLiteral("\r\n");
    return out;
}

// The lookup dialog's wrapper (five lines), a search condition and an ordering.
QString lookup(const QString& sql, const QString& condition = {}, const QString& order = {}) {
    // The inner text gets its own line, and both marker comments are present even when nothing
    // follows them. A condition goes between the markers and an ordering after the second, so the
    // result reads as a plain WHERE and ORDER BY on the outer select.
    QStringList l{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"),
                  QStringLiteral("/* Clausula WHERE */")};
    // An empty condition or ordering adds no line at all, which leaves the wrapper at the five
    // lines it has when the dialog opens.
    if (!condition.isEmpty())
        l << condition;
    l << QStringLiteral("/* Clausula ORDER BY */");
    if (!order.isEmpty())
        l << order;
    return lines(l);
}

// The quoted aliases with accents and blanks become the column names of the outer select, and the
// search conditions of the dialog refer to them exactly as written here.
const QString empresaLookup = QStringLiteral(
    R"(select codigo_empresa "Código Empresa", razao_social "Razão Social" from qelta_fis.empresa  where qelta.permissao_empresa(empresa.codigo_empresa) = 1)");
// The blank before <Todas> sorts that row ahead of the real lines. The ordering is inside the
// wrapped select, and the case without an outer ORDER BY expects it to survive the wrapper.
const QString linhaLookup = QStringLiteral(
    R"(SELECT /*PRG# 8303*/ * from( select codigo_linha "Código",        descricao  "Linha"   from qelta_ven.linha  union all select '0' "Código",        ' <Todas>' "Linha"   from dual ) order by "Linha"  )");
// Two added rows are put in order by their leading blanks: two for <Todas>, one for <Sem Câmara>.
// The column names come from the first select, so the differing alias "Id" in the later ones has
// no effect.
const QString camaraLookup = QStringLiteral(
    R"(SELECT /*PRG# 8303*/ * from( select codigo_camara "Código",        descricao||' - '||codigo_camara "Câmara" , numero_camara "Número Câmara"   from qelta_mat.camara  union all select 0 "Id",        '  <Todas>' "Câmara" ,0 "Número Câmara"   from dual  union all select -1 "Id",        ' <Sem Câmara>' "Câmara" ,0 "Número Câmara"  from dual ) order by "Câmara"  )");
// Here decode(1, 0, codigo_empresa, 1) gives 1, so only contracts of company 1 are listed. With 0
// as its first argument it would give the column itself, and the condition would hold for every
// row that has a company.
const QString contratoLookup = QStringLiteral(
    R"(SELECT /*PRG# 8303*/ * from( select id_ordem_venda "Id", substr(descricao, 1, 55) "Ordem venda", numero_referencia_cliente "Número ref." from qelta_ven.ordem_venda where codigo_empresa = decode(1, 0, codigo_empresa, 1) union all select 0 "Id", '  <Todos>' "Ordem venda", ' ' "Número ref." from dual union all select -1 "Id", ' <Sem Contrato>' "Ordem venda", ' ' "Número ref." from dual ) order by "Ordem venda")");
const QString conservacaoLookup = QStringLiteral(
    R"(select id_tipo_conservacao "Código",          descricao           "Descrição"  from qelta_ven.tipo_conservacao        order by id_tipo_conservacao          )");
// Line code 10 and conservation type 1 are already written into the text as numbers, so product
// 2001, which the report lookup finds under another line, does not appear.
const QString produtoLookup = QStringLiteral(
    R"(SELECT /*PRG# 8303*/ * from( select p.codigo_produto "Código Produto", p.descricao "Descrição" from qelta_ven.produto p, qelta_ven.linha l where l.sequencial_linha = p.sequencial_linha and l.codigo_linha = 10 and p.id_tipo_conservacao = 1 union all select '0' "Código Produto", '<Todos>' "Descrição" from dual ) order by "Código Produto")");
const QString mixLookup = QStringLiteral(
    R"(SELECT pm.id_produto_mix "Código",        pm.descricao "Descrição"    FROM qelta_ven.produto_mix pm  ORDER BY pm.id_produto_mix ASC)");
// Names without quotes are folded to one case, so this upper-case text reaches its table just as
// the lower-case ones do. The quoted aliases keep their spelling.
const QString especieLookup = QStringLiteral(
    R"(SELECT E.CODIGO_ESPECIE "Espécie",        E.DESCRICAO "Descrição"   FROM QELTA_MAT.ESPECIE E ORDER BY E.CODIGO_ESPECIE)");
// The column ativo has no alias and is therefore visible outside as ATIVO, the name used by the
// active-flag line. The company is compared as the text '1' with the number 0, so decode has to
// convert before it can choose.
const QString almoxarifadoList = QStringLiteral(
    R"( SELECT a.codigo_almoxarifado "Código"        ,a.nome "Descrição"        ,a.ativo     FROM qelta_mat.almoxarifado a   WHERE a.codigo_empresa = decode('1',0,a.codigo_empresa,'1')   ORDER BY a.codigo_almoxarifado )");
// The same list with '0' for the company: decode now returns a.codigo_empresa, the comparison
// holds for each warehouse with a company, and the list spans companies.
const QString almoxarifadoTodas = QStringLiteral(
    R"( SELECT a.codigo_almoxarifado "Código"        ,a.nome "Descrição"        ,a.ativo     FROM qelta_mat.almoxarifado a   WHERE a.codigo_empresa = decode('0',0,a.codigo_empresa,'0')   ORDER BY a.codigo_almoxarifado )");

// The report lookup's wrapper, with its search and active-flag lines.
QString reportLookup(const QString& sql, const QString& condition, const QString& activeLine) {
    // The active-flag line begins with AND yet stands after the ORDER BY marker. This works
    // because the marker is only a comment, so AND continues the WHERE above it. A condition must
    // therefore be given whenever that line is; without one the AND would follow the alias T
    // directly.
    return lines({QStringLiteral("SELECT T.*  FROM ("), sql, QStringLiteral(") T "),
                  QStringLiteral("/* Clausula WHERE */"), condition,
                  QStringLiteral("/* Clausula ORDER BY */"), activeLine});
}

// In the expected rows ';' separates rows and '|' separates columns. The name becomes the row name
// in the test output, so it has to be unique enough to find the case again.
struct Case {
    const char* name;
    QString text;
    QVariantMap binds;
    bool brazilian;
    QString expected; // rows, "n=<count>", or "error:<part of message>"
};

// The expected text depends on the kind of statement. A lone procedure call or SET ROLE gives
// "NULL", while DELETE and INSERT give an empty string, also when the DELETE comes last in a
// block. A select that finds nothing gives an empty string as well, so for those cases the check
// that no error occurred carries the weight.
std::vector<Case> cases() {
    // Search cases worth knowing: '%AçãO%' finds nothing because Upper also raises the accented
    // letters, so only '%AÇÃO%' matches. Comparing with '' finds nothing because Oracle treats it
    // as NULL. Comparing the numeric code with 'abc' fails with ORA-01722, since the text is
    // converted to a number. The asterisks in '*BDE*%' are ordinary characters to LIKE.
    const QVariantMap none;
    // Many values are bound as text, as the module's edit fields would hold them, and are
    // converted by the settings of the case: "1234,5" goes into a number column and "15/03/2026"
    // into a date column only because those cases set brazilian. Under the default settings the
    // comma would not be read as a decimal separator.
    return {
        // hand-over and session
        {"session-1",
         QStringLiteral(
             "select * from qelta.qelta_session where name like '*BDE*%' order by n_value"),
         none, false, "*BDE*LANGUAGE|1|1"},
        {"session-2", QStringLiteral("delete qelta.qelta_session where name like '*BDE*%'"), none,
         false, ""},
        {"session-3",
         QStringLiteral("BEGIN QELTA.PKG_QELTA.SET_EMPRESA(:empresa); END;"),
         {{"empresa", 2.0}},
         false,
         "NULL"},
        {"session-4", QStringLiteral("SET ROLE QELTA_USER IDENTIFIED BY segredo"), none, false,
         "NULL"},
        {"session-5", QStringLiteral("BEGIN QELTA.SET_NLS_PARAMETERS; END;"), none, false, "NULL"},
        // helper routines
        {"helper-1",
         lines({"select RAZAO_SOCIAL NOME from QELTA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"}),
         {{"empresa", 1.0}},
         false,
         "Frigorífico Ação"},
        {"helper-2",
         lines({"SELECT LOGOTIPO FROM QELTA_FIS.EMPRESA",
                " WHERE CODIGO_EMPRESA = QELTA.PKG_QELTA.GET_EMPRESA"}),
         none, false, "NULL"},
        {"helper-3",
         lines({"SELECT DESCRICAO FROM QELTA_VEN.LINHA WHERE CODIGO_LINHA = :1"}),
         {{"1", "10"}},
         true,
         "Bovinos"},
        {"helper-4",
         lines({"SELECT Razao_Social FROM QELTA_FIS.Empresa WHERE Codigo_empresa = :1"}),
         {{"1", "2"}},
         true,
         "Beta Carnes"},
        {"helper-5",
         lines({"SELECT DESCRICAO FROM QELTA_MAT.CAMARA WHERE CODIGO_CAMARA = :1"}),
         {{"1", "102"}},
         true,
         "Câmara Dois"},
        {"helper-6",
         lines({"SELECT DESCRICAO FROM QELTA_VEN.ORDEM_VENDA WHERE ID_ORDEM_VENDA = :1"}),
         {{"1", "5"}},
         true,
         "Contrato cinco"},
        {"helper-7",
         lines({"SELECT DESCRICAO FROM QELTA_VEN.TIPO_CONSERVACAO WHERE ID_TIPO_CONSERVACAO = :1"}),
         {{"1", "2"}},
         true,
         "Congelado"},
        {"helper-8",
         lines({"SELECT DESCRICAO FROM QELTA_VEN.PRODUTO_MIX WHERE ID_PRODUTO_MIX = :1"}),
         {{"1", "7"}},
         true,
         "Mix churrasco"},
        {"helper-9",
         lines({"SELECT SEQUENCIAL_LINHA FROM QELTA_VEN.LINHA WHERE CODIGO_LINHA = :1"}),
         {{"1", "20"}},
         true,
         "2"},
        {"helper-10",
         lines({"SELECT DESCRICAO FROM QELTA_VEN.LINHA WHERE CODIGO_LINHA = :1",
                "AND (SEQUENCIAL_LINHA > 1)"}),
         {{"1", "20"}},
         true,
         "Suínos"},
        {"helper-11", QStringLiteral("select QELTA.PKG_QELTA.Get_Empresa EMPRESA from dual"), none,
         false, "1"},
        {"helper-12", QStringLiteral(R"(SELECT SYSDATE "Data" FROM DUAL)"), none, false,
         "46096.4375"},
        {"helper-13",
         lines({"DELETE QELTA.CLAUSULA_IN WHERE CHAVE = :Chave"}),
         {{"Chave", 2}},
         false,
         ""},
        {"helper-14",
         lines({"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "NUMERO ) ",
                "VALUES ( :CHAVE , :DADOS )"}),
         {{"CHAVE", 2}, {"DADOS", "1234,5"}},
         true,
         ""},
        {"helper-15",
         lines(
             {"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "DATA )", "VALUES ( :CHAVE , :DADOS )"}),
         {{"CHAVE", 1}, {"DADOS", "15/03/2026"}},
         true,
         ""},
        {"helper-16",
         lines({"INSERT INTO QELTA.CLAUSULA_IN ( CHAVE , ", "CARACTER ) ",
                "VALUES ( :CHAVE , :DADOS )"}),
         {{"CHAVE", 3}, {"DADOS", "12 "}},
         true,
         ""},
        // error window
        {"error-1",
         QStringLiteral("BEGIN  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;END;"),
         none, false, "NULL"},
        {"error-2",
         QStringLiteral("BEGIN  QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
                        "QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO;END;"),
         none, false, ""},
        {"error-3",
         QStringLiteral("select qelta.pkg_erro.mensagem_erro(:1) mensagem from dual"),
         {{"1", "ORA-01722: invalid number"}},
         false,
         "Erro: ORA-01722: invalid number"},
        // lookup dialog: wrapper, searches in the three case modes, orderings
        {"lookup-1", lookup(empresaLookup), none, false, "1|Frigorífico Ação;2|Beta Carnes"},
        {"lookup-2", lookup(empresaLookup, R"(WHERE Upper("Razão Social") LIKE 'BETA%' )"), none,
         false, "2|Beta Carnes"},
        {"lookup-3", lookup(empresaLookup, R"(WHERE Upper("Razão Social") LIKE '%AçãO%' )"), none,
         false, ""},
        {"lookup-4", lookup(empresaLookup, R"(WHERE Upper("Razão Social") LIKE '%AÇÃO%' )"), none,
         false, "1|Frigorífico Ação"},
        {"lookup-5", lookup(empresaLookup, R"(WHERE Lower("Razão Social") LIKE '%carnes' )"), none,
         false, "2|Beta Carnes"},
        {"lookup-6",
         lookup(empresaLookup, R"(WHERE "Razão Social" LIKE '%' )", R"(ORDER BY "Razão Social")"),
         none, false, "2|Beta Carnes;1|Frigorífico Ação"},
        {"lookup-7", lookup(empresaLookup, R"(WHERE "Código Empresa" = '2' )"), none, false,
         "2|Beta Carnes"},
        {"lookup-8", lookup(empresaLookup, R"(WHERE "Código Empresa" < 'abc' )"), none, false,
         "error:ORA-01722"},
        {"lookup-9", lookup(empresaLookup, R"(WHERE "Código Empresa" = '' )"), none, false, ""},
        {"lookup-10", lookup(empresaLookup, R"(WHERE Upper("Código Empresa") LIKE '1%' )"), none,
         false, "1|Frigorífico Ação"},
        {"lookup-11", lookup(linhaLookup), none, false, "0| <Todas>;10|Bovinos;20|Suínos"},
        {"lookup-12",
         lookup(linhaLookup, R"(WHERE Upper("Linha") LIKE 'SU%' )", R"(ORDER BY "Código")"), none,
         false, "20|Suínos"},
        {"lookup-13", lookup(camaraLookup), none, false,
         "0|  <Todas>|0;-1| <Sem Câmara>|0;102|Câmara Dois - 102|2;101|Câmara Um - 101|1"},
        {"lookup-14", lookup(contratoLookup), none, false,
         "0|  <Todos>| ;-1| <Sem Contrato>| ;5|Contrato cinco|R5"},
        {"lookup-15", lookup(conservacaoLookup, R"(WHERE Upper("Descrição") LIKE '%CONG%' )"), none,
         false, "2|Congelado"},
        {"lookup-16", lookup(produtoLookup), none, false, "0|<Todos>;1001|Picanha"},
        {"lookup-17", lookup(mixLookup, {}, R"(ORDER BY "Descrição")"), none, false,
         "7|Mix churrasco"},
        {"lookup-18", lookup(especieLookup, R"(WHERE Upper("Descrição") LIKE '%TRANS%' )"), none,
         false, "12|Transferência"},
        // report lookup (warehouses): active filter lines after the ORDER BY marker
        {"report-lookup-1",
         reportLookup(almoxarifadoList, R"(WHERE Upper("Descrição") LIKE '%%' )",
                      " AND ATIVO = 1 "),
         none, false, "1|Central|1"},
        {"report-lookup-2",
         reportLookup(almoxarifadoList, R"(WHERE Upper("Descrição") LIKE '%%' )",
                      " AND ATIVO = 0 "),
         none, false, "2|Antigo|0"},
        {"report-lookup-3",
         reportLookup(almoxarifadoTodas, R"(WHERE Upper("Código") LIKE '%' )", ""), none, false,
         "1|Central|1;2|Antigo|0;3|Filial|1"},
        {"report-lookup-4",
         lines({" SELECT T.* FROM ( ", almoxarifadoList, " ) T",
                R"( WHERE "Código" = :codigo_almoxarifado )"}),
         {{"codigo_almoxarifado", "2"}},
         true,
         "2|Antigo|0"},
        {"report-lookup-5",
         lines({" SELECT p.almoxarifado_padrao ", "   FROM qelta_ven.parametros p ",
                "  WHERE p.codigo_empresa = :codigo_empresa "}),
         {{"codigo_empresa", "2"}},
         true,
         "3"},
        {"report-lookup-6",
         lines({" Select p.descricao from qelta_ven.produto p , qelta_ven.linha l ",
                "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) ",
                "     and p.id_tipo_conservacao = "
                "decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) ",
                "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = "
                "p.sequencial_linha "}),
         {{"codigo_linha", "0"}, {"id_tipo_conservacao", 0.0}, {"codigo_produto", 2001.0}},
         true,
         "Lombo"},
        {"report-lookup-7",
         lines({" Select p.descricao from qelta_ven.produto p , qelta_ven.linha l ",
                "   where l.codigo_linha  = decode(:codigo_linha,0,codigo_linha,:codigo_linha) ",
                "     and p.id_tipo_conservacao = "
                "decode(:id_tipo_conservacao,0,id_tipo_conservacao,:id_tipo_conservacao) ",
                "     and p.codigo_produto  = :codigo_produto  and l.sequencial_linha = "
                "p.sequencial_linha "}),
         {{"codigo_linha", "10"}, {"id_tipo_conservacao", 0.0}, {"codigo_produto", 2001.0}},
         true,
         ""},
        // older lookups: OrdenaGrid's rewritten texts and the bound search word
        {"ordena-1",
         QStringLiteral("select codigo_linha, descricao from qelta_ven.linha  where codigo_linha > "
                        "0 order by \"DESCRICAO\" ASC /* ORDER ASC */"),
         none, false, "10|Bovinos;20|Suínos"},
        {"ordena-2",
         QStringLiteral("select codigo_linha, descricao from qelta_ven.linha  where codigo_linha > "
                        "0 order by \"DESCRICAO\" DESC /* ORDER DESC */"),
         none, false, "20|Suínos;10|Bovinos"},
        {"ordena-3",
         QStringLiteral(
             "select codigo_linha, descricao from qelta_ven.linha where upper(descricao) like "
             ":WordSearch order by \"CODIGO_LINHA\" ASC /* ORDER ASC */"),
         {{"WordSearch", "%OS%"}},
         false,
         "10|Bovinos;20|Suínos"},
        // consultation form: ordering by title click
        {"consulta-1",
         lines({"select i.*,", "       substr(i.descricao_erro, 1, 250) descricao",
                "  from qelta_fis.inconsistencia_contabilizacao i", "order by i.data,",
                "         i.especie", " "}),
         none, false, ""},
        {"consulta-2",
         lines({"select codigo_linha, descricao from qelta_ven.linha", "/* Clausula WHERE */",
                "/* Clausula ORDER BY */", "ORDER BY \"DESCRICAO\""}),
         none, false, "10|Bovinos;20|Suínos"},
        // report run
        {"run-1",
         lines({"SELECT SEQUENCIAL_PRODUTO                  ",
                "  FROM QELTA_VEN.PRODUTO_MIX_ITEM          ",
                " WHERE ID_PRODUTO_MIX = DECODE(:ID_PRODUTO_MIX, 0, ID_PRODUTO_MIX, "
                ":ID_PRODUTO_MIX)"}),
         {{"ID_PRODUTO_MIX", 0.0}},
         false,
         "100"},
        {"run-2",
         lines({" select 1 existe                                          ",
                "  from qelta_pcp.lote_entrada l                          ",
                "      ,qelta_mat.almoxarifado a                          ",
                " where nvl(l.expedido,0)+nvl(l.cancelado,0) > 0          ",
                "   and l.data_movimentacao_saida is null                 ",
                "   and l.data_producao >= sysdate-100                    ",
                "   and a.codigo_almoxarifado = l.codigo_almoxarifado     ",
                "   and a.codigo_almoxarifado = "
                "decode(:codigo_almoxarifado,0,a.codigo_almoxarifado,:codigo_almoxarifado)",
                "   order by nvl(l.expedido,0)+nvl(l.cancelado,0), l.data_movimentacao_saida"}),
         {{"codigo_almoxarifado", 0.0}},
         false,
         ""},
        {"run-3",
         lines({" begin                                                                     ",
                "    "
                "qelta_pcp.pkg_lote_entrada_dtbase.gerar_estoque_data_base(:p_codigo_almoxaifado,",
                "                                                              :p_data_base); ",
                " end;                                                                      "}),
         {{"p_codigo_almoxaifado", 1}, {"p_data_base", 46090.0}},
         false,
         "NULL"},
    };
}

// Values are passed by position, one for each occurrence and not one for each name. The text with
// decode(:codigo_linha,0,codigo_linha,:codigo_linha) therefore receives the same value twice.
RunResult runScanned(OracleFixture& f, const QString& text, const QVariantMap& binds) {
    qelta::db::ScannedSql scanned = qelta::db::scanParameters(text);
    QVariantList values;
    for (const QString& name : scanned.occurrences) {
        // A name without a value in the map leaves this variant empty, and the statement still
        // runs, so a misspelt key shows up as wrong rows and not as an error here. Keys the text
        // doesn't use are ignored, which lets one map serve several forms of the stock query.
        QVariant v;
        // Parameter names ignore case in the module's texts, but a lookup in QVariantMap does not,
        // so the keys are compared one by one.
        for (auto it = binds.begin(); it != binds.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                v = it.value();
        values << v;
    }
    return f.run(scanned.text, values);
}

// A failing check returns from this helper only, not from the test slot that called it. Code
// placed after a call to it would still run, so the call should stay the last statement of the
// slot.
void expect(const RunResult& r, const QString& expected) {
    // The part after the prefix, which is six characters long, must occur in the message. A
    // statement that succeeds fails this check too, because its error text is empty.
    if (expected.startsWith(QLatin1String("error:"))) {
        QVERIFY2(r.error.contains(expected.mid(6)), qPrintable(r.error));
        return;
    }
    // The error is checked before the rows, so a refused statement reports its message instead of
    // a puzzling difference from an empty result.
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    // Rows are counted by their separators: two semicolons mean three rows, and an empty text
    // means none. A semicolon inside a value would be counted as well.
    if (expected.startsWith(QLatin1String("n=")))
        QCOMPARE(r.rows.isEmpty() ? 0 : int(r.rows.count(u';') + 1), expected.mid(2).toInt());
    else
        QCOMPARE(r.rows, expected);
}

// The stock query's parameters with the report's default filters.
QVariantMap stockBinds(int listarFornecedor) {
    // Product, company, line, chamber and contract are 0, and the days in stock run from 0 to
    // 9999, so these values leave the whole test stock in view. DATA_BASE is the same moment the
    // SYSDATE case expects, 46096.4375. The one argument switches the supplier listing: 0 gives
    // one row per product, 1 splits it by origin.
    return {{"P_CODIGO_PRODUTO", 0.0},
            {"P_CODIGO_EMPRESA", 0.0},
            {"P_LINHA", 0.0},
            {"P_CAMARA", 0.0},
            {"P_CONTRATO", 0.0},
            {"P_DATA_INICIAL", 46000.0},
            {"P_DATA_FINAL", 46100.0},
            {"P_DIA_ESTOQUE_INI", 0.0},
            {"P_DIA_ESTOQUE_FIM", 9999.0},
            {"P_TENDAL", 1.0},
            {"P_DESOSSA", 1.0},
            {"P_MIUDO", 1.0},
            {"P_SUBPRODUTO", 1.0},
            {"FILTRA_SIF", 0.0},
            {"DATA_BASE", 46096.4375},
            {"P_ID_TIPO_CONSERVACAO", 0.0},
            {"P_ALMOXARIFADO", 1.0},
            {"litar_fornecedor", listarFornecedor}};
}

} // namespace

void TestOracleModuleTexts::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantMap>("binds");
    QTest::addColumn<bool>("brazilian");
    QTest::addColumn<QString>("expected");
    // The list returned by cases() lives until the loop ends, so the references are valid
    // throughout, and the row names are string literals.
    for (const Case& c : cases())
        QTest::newRow(c.name) << c.text << c.binds << c.brazilian << c.expected;
}

void TestOracleModuleTexts::texts() {
    QFETCH(QString, text);
    QFETCH(QVariantMap, binds);
    QFETCH(bool, brazilian);
    QFETCH(QString, expected);
    // Each row gets a fixture of its own, so the cases that delete or insert don't change what
    // another case reads.
    OracleFixture f;
    // Assigning the Brazilian settings replaces the whole object, the fixed SYSDATE with it, so
    // the date has to be set again afterwards. In the opposite order it would be lost, and results
    // that use SYSDATE would no longer be tied to the test day.
    if (brazilian)
        f.nls = NlsSettings::brazilian(), f.nls.fixedSysdate = OracleFixture::today;
    expect(runScanned(f, text, binds), expected);
}

// A row names the regions to switch on, the parameter values and the columns to compare. Showing
// only a few columns keeps a row readable and independent of the order in which the query returns
// them.
void TestOracleModuleTexts::stockQuery_data() {
    QTest::addColumn<QStringList>("regions");
    QTest::addColumn<QVariantMap>("binds");
    QTest::addColumn<QStringList>("columns"); // result columns to show, in this order
    QTest::addColumn<QString>("expected");
    const QStringList current{"P_CANCELADO", "P_EXPEDIDO", "P_BLOQUEADO"};
    // These columns allow the totals to be checked by hand: for product 1001, a weight of 50 at a
    // unit value of 11.6 gives 580, and for 2001, 10 at 13 gives 130.
    const QStringList shown{"CODIGO_PRODUTO", "DESCRICAO_LINHA", "CAIXAS",         "PESO",
                            "CAIXAS_END",     "PESO_NAO_END",    "VALOR_UNITARIO", "VALOR_TOTAL",
                            "P_EMPRESA",      "USUARIO"};
    // In the analytic form the supplier columns are NULL for boxes that came from no supplier, and
    // DOCUMENTO then shows an (OP) or (RP) number in place of the (NF) one.
    const QStringList analytic{"CODIGO_PRODUTO", "CODIGO_FORNECEDOR", "RAZAO_SOCIAL",
                               "DOCUMENTO",      "DATA_ENTRADA",      "CAIXAS"};
    QTest::newRow("stock-current-synthetic")
        << current << stockBinds(0) << shown
        << "1001|10 Bovinos|2|50|1|30|11.6|580|(0) - Todas |QELTA_TESTE;2001|20 "
           "Suínos|1|10|1|NULL|13|130|(0) - Todas |QELTA_TESTE";
    // The same stock with the supplier listing on: the two boxes of product 1001 become two rows
    // of one box each, so the box counts still add up to the synthetic result.
    QTest::newRow("stock-current-analytic")
        << current << stockBinds(1) << analytic
        << "1001|900|Fazenda Boa Vista|555 (NF)|46085|1;1001|NULL|NULL|1 "
           "(OP)|46091|1;2001|NULL|NULL|2 (RP)|46092|1";
    // The base-date region takes the place of the two regions for the current stock and must
    // arrive at the same box counts.
    QTest::newRow("stock-base-date") << QStringList{"P_CANCELADO", "P_DATA_BASE"} << stockBinds(0)
                                     << QStringList{"CODIGO_PRODUTO", "CAIXAS"} << "1001|2;2001|1";
    // The defaults are copied first, so a change stays within its own row. Setting the value alone
    // would not be enough: the region of the same name has to be listed too.
    QVariantMap company = stockBinds(0);
    company["P_CODIGO_EMPRESA"] = 1.0;
    // Product 2001 drops out, and the company label changes from "(0) - Todas " to the code and
    // name of company 1.
    QTest::newRow("stock-company")
        << QStringList{"P_CANCELADO", "P_EXPEDIDO", "P_CODIGO_EMPRESA"} << company
        << QStringList{"CODIGO_PRODUTO", "CAIXAS", "P_EMPRESA"}
        << "1001|2|( 01) - Frigorífico Ação";
    QVariantMap filters = stockBinds(0);
    filters["P_LINHA"] = 1.0;
    filters["P_CAMARA"] = 101.0;
    filters["P_ID_TIPO_CONSERVACAO"] = 1.0;
    // Of the two boxes of product 1001, which weigh 50 together, the filters leave one that weighs
    // 20. With so many regions on at once, the row also checks that their conditions fit together
    // in one statement.
    QTest::newRow("stock-line-chamber")
        << QStringList{"P_CANCELADO",        "P_EXPEDIDO",  "P_LINHA",
                       "P_CAMARA",           "P_DATA",      "P_ALMOXARIFADO",
                       "P_DISPONIVEL_VENDA", "P_BLOQUEADO", "P_ID_TIPO_CONSERVACAO"}
        << filters << QStringList{"CODIGO_PRODUTO", "CAIXAS", "PESO"} << "1001|1|20";
    // No box meets these conditions. The row still proves that the text with both regions compiles
    // and runs, because an error fails the test before the rows are compared.
    QTest::newRow("stock-no-chamber-no-contract")
        << QStringList{"P_CANCELADO", "P_EXPEDIDO", "P_SEM_CAMARA", "SEM_CONTRATO"} << stockBinds(0)
        << QStringList{"CODIGO_PRODUTO", "CAIXAS"} << "";
    // No rows are expected here either; what is tested is that the list conditions are accepted.
    QTest::newRow("stock-lists") << QStringList{"P_CANCELADO", "P_EXPEDIDO", "P_ESPECIE_MOVIMENTO",
                                                "P_MIX_PRODUTO"}
                                 << stockBinds(0) << QStringList{"CODIGO_PRODUTO", "CAIXAS"} << "";
    // The regions are those of the first row and only the value changes, from a filter of 0 that
    // lets the stock through to 1, which leaves nothing.
    QVariantMap sif = stockBinds(0);
    sif["FILTRA_SIF"] = 1.0;
    QTest::newRow("stock-sif") << current << sif << QStringList{"CODIGO_PRODUTO"} << "";
}

void TestOracleModuleTexts::stockQuery() {
    QFETCH(QStringList, regions);
    QFETCH(QVariantMap, binds);
    QFETCH(QStringList, columns);
    QFETCH(QString, expected);
    OracleFixture f;
    // The settings are replaced first and the fixed date is set on the new object, as in texts().
    f.nls = NlsSettings::brazilian();
    f.nls.fixedSysdate = OracleFixture::today;
    // run the text unchanged, then read the wanted columns by name from the same result
    QString text = stockQueryWith(regions);
    qelta::db::ScannedSql scanned = qelta::db::scanParameters(text);
    RunResult r = runScanned(f, text, binds);
    QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
    QStringList names;
    // Each entry of the column list ends in a part after a colon. Cutting off only the last such
    // part keeps a name that itself contains a colon, and the upper case matches the spelling used
    // in the test rows.
    for (const QString& c : r.columns.split(u','))
        names << c.section(u':', 0, -2).toUpper();
    QStringList rows;
    // Empty parts are skipped so that a result without rows yields an empty list and not one blank
    // row.
    for (const QString& row : r.rows.split(u';', Qt::SkipEmptyParts)) {
        QStringList values = row.split(u'|');
        QStringList picked;
        for (const QString& c : columns) {
            int index = int(names.indexOf(c));
            // A column missing from the result stops the test with its name. Without this check,
            // index -1 would silently give an empty value.
            QVERIFY2(index >= 0, qPrintable(c));
            picked << values.value(index);
        }
        rows << picked.join(u'|');
    }
    // The picked columns are joined with the same separators as the fixture's rows, so expected
    // texts look alike in both tests.
    QCOMPARE(rows.join(u';'), expected);
}

void TestOracleModuleTexts::designTimeStockQueryIsRefused() {
    OracleFixture f;
    // The text is taken as it stands, with no regions chosen. It leaves a FROM where a table name
    // is due, and the compiler has to say so.
    RunResult r = runScanned(f, stockQueryText(), stockBinds(0));
    QVERIFY2(r.error.startsWith(QLatin1String(
                 "ORA-00903: invalid table name: found \"FROM\" at line 59, column 29")),
             qPrintable(r.error));
}

// Bad input is refused with a message, never a crash or a statement SQLite rejects: the stock
// query cut after every blank compiles or fails with an Oracle message.
void TestOracleModuleTexts::everyCutOfTheStockQueryFailsCleanly() {
    const QString text = stockQueryWith({"P_CANCELADO", "P_EXPEDIDO", "P_BLOQUEADO"});
    // One fixture serves all the cuts, since a new one for each blank of a long query would cost
    // far more than the statement itself.
    OracleFixture f;
    int compiled = 0;
    for (int cut = 0; cut < text.size(); ++cut) {
        // Blanks inside string literals and comments count as well, so some cuts end in an open
        // literal or comment, which the compiler must also refuse properly.
        if (!text[cut].isSpace())
            continue;
        qelta::db::ScannedSql scanned = qelta::db::scanParameters(text.left(cut));
        // The number of parameters changes with the cut, so the list is sized from the scan. Its
        // entries are empty variants, which is enough here because only the outcome matters.
        RunResult r = f.run(scanned.text, QVariantList(scanned.occurrences.size()));
        if (r.error.isEmpty()) {
            ++compiled;
            continue;
        }
        // A message starting with "prepare:" means that the translation was accepted here but
        // refused by SQLite, which is the fault this test is looking for.
        QVERIFY2(!r.error.startsWith(QLatin1String("prepare:")), qPrintable(r.error));
        // compile errors carry their position; a cut that compiles may still fail when it runs
        // (a division by a sum of nothing), with Oracle's message
        QVERIFY2(r.error.startsWith(QLatin1String("ORA-")) ||
                     r.error.startsWith(QLatin1String("PLS-")) ||
                     r.error.startsWith(QLatin1String("unsupported SQL")),
                 qPrintable(r.error));
    }
    // Without this the test would also pass if every cut were refused, for example because the
    // query no longer compiled at all.
    QVERIFY(compiled > 0); // the whole text, and the cuts that end a complete query
}

// The same with one token left out at a time, over the stock query and the lookup texts: every
// variant compiles to SQL that SQLite accepts, or fails with a message of its own.
void TestOracleModuleTexts::everyTokenDroppedFailsCleanly() {
    // Three shapes are covered: the large query, a lookup with unions and its wrapper, and the
    // report wrapper with its trailing AND line.
    const QStringList texts{
        stockQueryWith({"P_CANCELADO", "P_EXPEDIDO", "P_BLOQUEADO"}),
        lookup(camaraLookup, R"(WHERE Upper("Câmara") LIKE 'C%' )", R"(ORDER BY "Código")"),
        reportLookup(almoxarifadoList, R"(WHERE Upper("Descrição") LIKE '%' )", " AND ATIVO = 1 ")};
    // The order of the alternatives matters. Quoted text comes first so that a literal is dropped
    // whole, and the two-character operators come before \S so that they are not split. A name
    // with dots, such as qelta_ven.linha, is one token. The marker comments are not, so dropping
    // their slash or asterisk also tests broken comments.
    static const QRegularExpression token(
        QStringLiteral(R"('[^']*'|"[^"]*"|[A-Za-z_][A-Za-z0-9_$#.]*|\d+|\|\||<=|>=|<>|\S)"));
    OracleFixture f;
    for (const QString& text : texts) {
        // Matches are taken from the unchanged text while each variant is a new string, so the
        // positions stay right and exactly one token is missing each time.
        for (auto it = token.globalMatch(text); it.hasNext();) {
            QRegularExpressionMatch m = it.next();
            // A blank takes the token's place so that its neighbours don't grow together: without
            // the comma in 0,a.codigo_empresa the text becomes "0 a.codigo_empresa" and not
            // "0a.codigo_empresa".
            QString variant = text.left(m.capturedStart()) + u' ' + text.mid(m.capturedEnd());
            qelta::db::ScannedSql scanned = qelta::db::scanParameters(variant);
            RunResult r = f.run(scanned.text, QVariantList(scanned.occurrences.size()));
            if (r.error.isEmpty())
                continue;
            // The dropped token is added to the message, because the error alone would not tell
            // which of the many variants failed.
            QVERIFY2(!r.error.startsWith(QLatin1String("prepare:")),
                     qPrintable(r.error + QStringLiteral("\nwithout ") + m.captured()));
            QVERIFY2(r.error.startsWith(QLatin1String("ORA-")) ||
                         r.error.startsWith(QLatin1String("PLS-")) ||
                         r.error.startsWith(QLatin1String("unsupported SQL")),
                     qPrintable(r.error));
        }
    }
}

// The statements fail in different places, when the password is checked and while the text is
// still being read, because either kind of message could quote part of the statement.
void TestOracleModuleTexts::setRoleKeepsThePasswordOutOfMessages_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("set-role-1") << "SET ROLE QELTA_USER IDENTIFIED BY Pw@9x"
                                << "ORA-01979";
    // The words after the password make this a syntax error. Such messages tend to name what was
    // found, so this is where the password could slip in.
    QTest::newRow("set-role-2") << "SET ROLE QELTA_USER IDENTIFIED BY Pw@9x and more"
                                << "ORA-00933";
    // The quote is never closed, so the password runs to the end of the text and must not be shown
    // as the unfinished token.
    QTest::newRow("set-role-3") << "SET ROLE QELTA_USER IDENTIFIED BY \"Pw@9x"
                                << "ORA-00933";
    // Quoted names, lower case and a closing semicolon lead to the same refusal as the first row,
    // so this spelling is understood and not merely rejected as bad syntax.
    QTest::newRow("set-role-4") << "set role \"QELTA_USER\" identified by \"Pw@9x\";"
                                << "ORA-01979";
    // There is no password in this form, so the message may repeat the whole statement.
    QTest::newRow("set-role-5") << "SET ROLE NONE"
                                << "unsupported SQL: SET ROLE NONE";
}

void TestOracleModuleTexts::setRoleKeepsThePasswordOutOfMessages() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    OracleFixture f;
    // The text goes to the fixture directly, without the parameter scanner, since these statements
    // have no named parameters.
    RunResult r = f.run(text);
    QVERIFY2(r.error.contains(error), qPrintable(r.error));
    // Checked after the error code, so an empty message can't pass as one that keeps the password
    // out.
    QVERIFY2(!r.error.contains(QLatin1String("Pw@9x")), qPrintable(r.error));
}

// As in the format test, no application object is needed, and the .moc include belongs to the
// Q_OBJECT class declared in this source file.
QTEST_APPLESS_MAIN(TestOracleModuleTexts)
#include "tst_oracle_module_texts.moc"
