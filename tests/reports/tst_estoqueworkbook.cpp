// The stock workbook over the real stock query on a demo plant, unzipped and read from its sheet
// XML: rows in outline groups per product line, total rows of SUBTOTAL formulas over exactly
// their line's rows whose kept results equal the query's sums, the grand total the same way, the
// frozen and filtered header, the cells' number formats, the filter texts, the chart series over
// the sheet's own cells; the query's cursor left where it was; and, where LibreOffice is
// installed, its own calculation of the totals.
#include "../HostSessionFixture.h"
#include "../forms/base/ExportFixture.h"
#include "reports/EstoqueIdade.h"
#include "StockQuery.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "db/Query.h"
#include "forms/base/XlsxFile.h"
#include "reports/EstoqueWorkbook.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>
#include <cmath>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace qelta;
using fixture::SheetCell;
using fixture::Workbook;

namespace {

TCabecalhoEstoque cabecalhoPadrao(int opcao) {
    TCabecalhoEstoque c;
    c.Linha = {QStringLiteral("0"), QStringLiteral("<Todas>")};
    c.Camara = {QStringLiteral("-1"), QStringLiteral("<Sem Câmara>")};
    c.Contrato = {QStringLiteral("-1"), QStringLiteral(" <Sem Contrato>")};
    c.TipoConservacao = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.Produto = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.Almoxarifado = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.cabecalhoSIF = QStringLiteral("<Todos>");
    c.cabecalhoEspecieMovimento = QStringLiteral("<Todos>");
    c.Opcao = opcao;
    return c;
}

// A product line's rows as the query gives them: where they start (from 0) and their sums.
struct Grupo {
    int primeira = 0;
    int linhas = 0;
    double caixas = 0, peso = 0, valor = 0;
};

std::vector<Grupo> gruposDaConsulta(db::Query& q) {
    std::vector<Grupo> grupos;
    QString atual;
    int r = 0;
    for (q.first(); !q.eof(); q.next(), ++r) {
        const QString linha = q.fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).asString();
        if (grupos.empty() || linha != atual)
            grupos.push_back({r});
        atual = linha;
        Grupo& g = grupos.back();
        ++g.linhas;
        g.caixas += q.fieldByName(QStringLiteral("CAIXAS")).asFloat();
        g.peso += q.fieldByName(QStringLiteral("PESO")).asFloat();
        g.valor += q.fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
    }
    return grupos;
}

bool mesmoValor(const QString& escrito, double esperado) {
    bool ok = false;
    const double x = escrito.toDouble(&ok);
    return ok && std::fabs(x - esperado) <= 1e-9 * std::max(1.0, std::fabs(esperado));
}

int openFiles() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Leaves exactly `spare` descriptors free until destroyed. The limit bounds descriptor numbers,
// not their count, and a process may inherit one with gaps below it (a test runner's pipe), so
// every free number under the limit is taken first and `spare` of them given back.
class SpareDescriptors {
public:
    explicit SpareDescriptors(int spare) {
        getrlimit(RLIMIT_NOFILE, &limit_);
        int highest = 0;
        for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System))
            highest = std::max(highest, fd.toInt());
        const rlimit tight{rlim_t(highest + 1 + spare), limit_.rlim_max};
        setrlimit(RLIMIT_NOFILE, &tight);
        for (int fd; (fd = fcntl(0, F_DUPFD, 0)) >= 0;)
            taken_.push_back(fd);
        for (int i = 0; i < spare && !taken_.empty(); ++i) {
            close(taken_.back());
            taken_.pop_back();
        }
    }
    ~SpareDescriptors() {
        for (int fd : taken_)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &limit_);
    }
    SpareDescriptors(const SpareDescriptors&) = delete;
    SpareDescriptors& operator=(const SpareDescriptors&) = delete;

private:
    rlimit limit_{};
    std::vector<int> taken_;
};

QString soffice() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

} // namespace

class tst_EstoqueWorkbook : public QObject {
    Q_OBJECT

    std::unique_ptr<fixture::HostSession> session_;
    QTemporaryDir out_;

    // The stock query of a run over every company and warehouse, open.
    std::unique_ptr<db::Query> consulta(int analitico) {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        plantdbtest::StockFilters f;
        q->setText(plantdbtest::switchedStockQuery(f));
        plantdbtest::bindStockQuery(*q, f, analitico, now());
        q->open();
        return q;
    }

    TPlanilhaEstoque dados(int opcao) {
        TPlanilhaEstoque d;
        d.cabecalho = cabecalhoPadrao(opcao);
        d.emissao = encodeDateTime(2026, 3, 5, 14, 7, 0, 0);
        d.conservacao = tiposConservacaoProdutos(QStringLiteral("Data_Base"));
        return d;
    }

    // The first sheet's lines as LibreOffice writes them to CSV after calculating every formula
    // itself on loading (a profile of the test's own says so), so what it shows is its own result
    // and not the one the workbook keeps; empty when it wrote nothing.
    QStringList calculaNoLibreOffice(const QString& path) {
        QTemporaryDir profile;
        QDir(profile.path()).mkpath(QStringLiteral("user"));
        QFile settings(profile.filePath(QStringLiteral("user/registrymodifications.xcu")));
        if (!settings.open(QIODevice::WriteOnly))
            return {};
        settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
                       "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\">"
                       "<prop oor:name=\"OOXMLRecalcMode\" oor:op=\"fuse\"><value>0</value>"
                       "</prop></item>\n</oor:items>\n");
        settings.close();
        QProcess lo;
        lo.setWorkingDirectory(out_.path());
        lo.start(soffice(),
                 {QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                 "false,false"),
                  QStringLiteral("--outdir"), out_.path(), path});
        if (!lo.waitForFinished(180000))
            return {};
        QFile csv(QFileInfo(path).path() + u'/' + QFileInfo(path).completeBaseName() +
                  QStringLiteral(".csv"));
        if (!csv.open(QIODevice::ReadOnly)) {
            qWarning("%s", lo.readAllStandardError().constData());
            return {};
        }
        return QString::fromUtf8(csv.readAll()).split(u'\n');
    }

private slots:
    void initTestCase() {
        session_ = std::make_unique<fixture::HostSession>(600);
        QVERIFY(out_.isValid());
    }

    void estoqueSheet_data() {
        QTest::addColumn<int>("opcao");
        QTest::addColumn<QStringList>("titulos");
        QTest::newRow("synthetic")
            << 0 << QStringList{"Linha",     "Descrição da Linha", "Produto",
                                "Descrição", "Tipo Conservação",   "Caixas",
                                "Peso",      "Valor Unit.",        "Valor Total"};
        QTest::newRow("analytic") << 1 << QStringList{"Linha",
                                                      "Descrição da Linha",
                                                      "Produto",
                                                      "Descrição",
                                                      "Tipo Conservação",
                                                      "Fornecedor",
                                                      "Razão Social",
                                                      "Data Custo",
                                                      "Documento",
                                                      "Caixas",
                                                      "Peso",
                                                      "Valor Unit.",
                                                      "Valor Total"};
    }

    void estoqueSheet() {
        QFETCH(int, opcao);
        QFETCH(QStringList, titulos);
        auto q = consulta(opcao);
        const std::vector<Grupo> grupos = gruposDaConsulta(*q);
        QVERIFY(grupos.size() >= 2);
        q->first();
        q->next();
        q->next(); // the preview stands on the third row

        const QString path = out_.filePath(QStringLiteral("estoque%1.xlsx").arg(opcao));
        gravaPlanilhaEstoque(*q, dados(opcao), path);
        QCOMPARE(q->recNo(), 3);

        const Workbook book(path);
        QCOMPARE(book.sheetNames, (QStringList{"Estoque", "Filtros", "Gráficos"}));
        const auto cells = book.cells(1);
        for (int c = 0; c < titulos.size(); ++c)
            QCOMPARE(cells.value(exporting::cellName(0, c)).value, titulos[c]);
        const int cols = int(titulos.size());
        const QString caixas = exporting::columnName(cols - 4);
        const QString peso = exporting::columnName(cols - 3);
        const QString unitario = exporting::columnName(cols - 2);
        const QString valor = exporting::columnName(cols - 1);

        const QMap<int, int> niveis = book.rowLevels(1);
        int linha = 2; // sheet rows from 1, after the header
        double caixasGeral = 0, pesoGeral = 0, valorGeral = 0;
        for (const Grupo& g : grupos) {
            for (int i = 0; i < g.linhas; ++i)
                QCOMPARE(niveis.value(linha + i), 2);
            const int total = linha + g.linhas;
            QCOMPARE(niveis.value(total), 1);
            const QString faixa = QStringLiteral("%1:%2").arg(linha).arg(total - 1);
            const SheetCell v = cells.value(valor + QString::number(total));
            QCOMPARE(v.formula,
                     QStringLiteral("SUBTOTAL(9,%1%2:%1%3)").arg(valor).arg(linha).arg(total - 1));
            QVERIFY2(mesmoValor(v.value, g.valor), qPrintable(v.value + " " + faixa));
            QVERIFY(mesmoValor(cells.value(caixas + QString::number(total)).value, g.caixas));
            QVERIFY(mesmoValor(cells.value(peso + QString::number(total)).value, g.peso));
            QVERIFY(cells.value(QStringLiteral("B%1").arg(total)).value.startsWith("Total "));
            QVERIFY(!cells.contains(unitario + QString::number(total)));
            caixasGeral += g.caixas, pesoGeral += g.peso, valorGeral += g.valor;
            linha = total + 1;
        }
        const SheetCell geral = cells.value(valor + QString::number(linha));
        QCOMPARE(cells.value(QStringLiteral("B%1").arg(linha)).value,
                 QStringLiteral("Total Geral"));
        QCOMPARE(geral.formula,
                 QStringLiteral("SUBTOTAL(9,%1%2:%1%3)").arg(valor).arg(2).arg(linha - 1));
        QVERIFY(mesmoValor(geral.value, valorGeral));
        QVERIFY(mesmoValor(cells.value(caixas + QString::number(linha)).value, caixasGeral));
        QVERIFY(mesmoValor(cells.value(peso + QString::number(linha)).value, pesoGeral));
        QVERIFY(!niveis.contains(linha));

        const QString sheet = QStringLiteral("xl/worksheets/sheet1.xml");
        QCOMPARE(book.attribute(sheet, u"pane", QStringLiteral("state")), QStringLiteral("frozen"));
        QCOMPARE(book.attribute(sheet, u"pane", QStringLiteral("ySplit")), QStringLiteral("1"));
        QCOMPARE(book.attribute(sheet, u"autoFilter", QStringLiteral("ref")),
                 QStringLiteral("A1:%1%2").arg(valor).arg(linha - 1));

        QCOMPARE(cells.value(caixas + "2").format, QStringLiteral("#,##0;-#,##0;"));
        QCOMPARE(cells.value(peso + "2").format, QStringLiteral("#,##0.000;-#,##0.000;"));
        QCOMPARE(cells.value(unitario + "2").format, QStringLiteral("#,##0.000;-#,##0.000"));
        QCOMPARE(cells.value(valor + "2").format, QStringLiteral("#,##0.000;-#,##0.000"));
        if (opcao == 1) {
            const SheetCell data = cells.value(QStringLiteral("H2"));
            QCOMPARE(data.format, QStringLiteral("dd/mm/yyyy"));
            QCOMPARE(data.type, QStringLiteral("n"));
        }
        for (int c = 1; c <= cols; ++c)
            QVERIFY(book.columnWidth(c) > titulos[c - 1].size());
    }

    // What the page header prints of the filters, each on its own line, and the run's user and
    // time; "Estoque em:" only when no date says when the stock is from.
    void filtrosSheet_data() {
        QTest::addColumn<bool>("dataBase");
        QTest::addColumn<QString>("quando"); // the caption that says when the stock is from
        QTest::newRow("current-stock") << false << "Estoque em:";
        QTest::newRow("base-date") << true << "Data Base:";
    }

    void filtrosSheet() {
        QFETCH(bool, dataBase);
        QFETCH(QString, quando);
        const QStringList legendas{"Relatório",
                                   "Empresa:",
                                   quando,
                                   "Linha:",
                                   "Câmara:",
                                   "Contrato:",
                                   "Tipo Conservação:",
                                   "SIF:",
                                   "Produto:",
                                   "Espécie Movimento:",
                                   "Almoxarifado",
                                   "Dias Estoque",
                                   "Listar Somente Caixas em Câmaras Disponíveis para Venda",
                                   "Listar Caixas com produção \"Bloqueada\"",
                                   "Usuário:",
                                   "Emissão"};
        auto q = consulta(0);
        TPlanilhaEstoque d = dados(0);
        d.cabecalho.DataBase = dataBase;
        d.cabecalho.TextoDataBase = QStringLiteral("01/03/2026 06:00");
        d.cabecalho.ListarCaixasProducaoBloqueada = dataBase;
        const QString path = out_.filePath(QStringLiteral("filtros.xlsx"));
        gravaPlanilhaEstoque(*q, d, path);
        const auto cells = Workbook(path).cells(2);
        QStringList lidas;
        QMap<QString, SheetCell> valores;
        for (int r = 1; cells.contains(QStringLiteral("A%1").arg(r)); ++r) {
            lidas << cells.value(QStringLiteral("A%1").arg(r)).value;
            valores.insert(lidas.last(), cells.value(QStringLiteral("B%1").arg(r)));
        }
        QCOMPARE(lidas, legendas);
        QCOMPARE(valores.value("Relatório").value,
                 QStringLiteral("EST026 - Estoque Físico Valorizado Sintético"));
        QCOMPARE(valores.value("Empresa:").value, QStringLiteral("(0) - Todas "));
        QCOMPARE(valores.value("Contrato:").value, QStringLiteral("-1 -  <Sem Contrato>"));
        QCOMPARE(valores.value("Câmara:").value, QStringLiteral("-1 - <Sem Câmara>"));
        QCOMPARE(valores.value("SIF:").value, QStringLiteral("<Todos>"));
        QCOMPARE(valores.value("Dias Estoque").value, QStringLiteral("0 à 9999"));
        QCOMPARE(valores.value("Listar Caixas com produção \"Bloqueada\"").value,
                 dataBase ? QStringLiteral("Sim") : QStringLiteral("Não"));
        QCOMPARE(valores.value("Usuário:").value, QStringLiteral("QELTA"));
        const SheetCell emissao = valores.value("Emissão");
        QCOMPARE(emissao.format, QStringLiteral("dd/mm/yyyy hh:mm"));
        QVERIFY(mesmoValor(emissao.value, exporting::workbookSerial(d.emissao)));
        if (dataBase)
            QCOMPARE(valores.value("Data Base:").value, QStringLiteral("01/03/2026 06:00"));
    }

    // The chart figures are formulas over the line totals of "Estoque" keeping their values, and
    // the charts' series name those cells.
    void graficosSheet() {
        auto q = consulta(0);
        const std::vector<Grupo> grupos = gruposDaConsulta(*q);
        const QString path = out_.filePath(QStringLiteral("graficos.xlsx"));
        gravaPlanilhaEstoque(*q, dados(0), path);
        const Workbook book(path);
        const auto cells = book.cells(3);
        int total = 1;
        for (size_t i = 0; i < grupos.size(); ++i) {
            total += grupos[i].linhas + 1;
            const int r = int(i) + 2;
            QCOMPARE(cells.value(QStringLiteral("B%1").arg(r)).formula,
                     QStringLiteral("Estoque!I%1").arg(total));
            QVERIFY(mesmoValor(cells.value(QStringLiteral("B%1").arg(r)).value, grupos[i].valor));
            QCOMPARE(cells.value(QStringLiteral("C%1").arg(r)).formula,
                     QStringLiteral("Estoque!G%1").arg(total));
            QVERIFY(mesmoValor(cells.value(QStringLiteral("C%1").arg(r)).value, grupos[i].peso));
        }
        const int ultima = int(grupos.size()) + 1;
        // Value and weight in charts of their own, each on its own axis.
        const QByteArray valor = book.part(QStringLiteral("xl/charts/chart1.xml"));
        const QByteArray peso = book.part(QStringLiteral("xl/charts/chart2.xml"));
        const QByteArray linhas =
            QStringLiteral("<c:f>'Gráficos'!$A$2:$A$%1</c:f>").arg(ultima).toUtf8();
        const auto serie = [&](char coluna) {
            return QStringLiteral("<c:f>'Gráficos'!$%1$2:$%1$%2</c:f>")
                .arg(QLatin1Char(coluna))
                .arg(ultima)
                .toUtf8();
        };
        for (const QByteArray& grafico : {valor, peso}) {
            QVERIFY(grafico.contains("<c:barChart>"));
            QVERIFY(grafico.contains(linhas));
            QCOMPARE(grafico.count("<c:ser>"), 1);
        }
        QVERIFY(valor.contains(serie('B')));
        QVERIFY(peso.contains(serie('C')));

        // The share by conservation type: one SUMIF per type over the whole column, whose kept
        // results add up to the grand total.
        const int cabecalho = ultima + 3;
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(cabecalho)).value,
                 QStringLiteral("Tipo Conservação"));
        double soma = 0;
        int r = cabecalho + 1;
        for (; cells.contains(QStringLiteral("A%1").arg(r)); ++r) {
            const SheetCell c = cells.value(QStringLiteral("B%1").arg(r));
            QVERIFY2(c.formula.startsWith(QStringLiteral("SUMIF(Estoque!$E$2:$E$")),
                     qPrintable(c.formula));
            soma += c.value.toDouble();
        }
        QVERIFY(r > cabecalho + 1);
        double valorGeral = 0;
        for (const Grupo& g : grupos)
            valorGeral += g.valor;
        QVERIFY(std::fabs(soma - valorGeral) < 1e-6 * valorGeral);
        const QByteArray pizza = book.part(QStringLiteral("xl/charts/chart3.xml"));
        QVERIFY(pizza.contains("<c:pieChart>"));
        QVERIFY(pizza.contains(QStringLiteral("<c:f>'Gráficos'!$B$%1:$B$%2</c:f>")
                                   .arg(cabecalho + 1)
                                   .arg(r - 1)
                                   .toUtf8()));
    }

    // An empty result still gives the header, a grand total of zeros, and no chart to draw.
    void noRows() {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        plantdbtest::StockFilters f;
        f.company = 999;
        q->setText(plantdbtest::switchedStockQuery(f));
        plantdbtest::bindStockQuery(*q, f, 0, now());
        q->open();
        QVERIFY(q->isEmpty());
        const QString path = out_.filePath(QStringLiteral("vazio.xlsx"));
        gravaPlanilhaEstoque(*q, dados(0), path);
        const Workbook book(path);
        const auto cells = book.cells(1);
        QCOMPARE(cells.value(QStringLiteral("B2")).value, QStringLiteral("Total Geral"));
        QCOMPARE(cells.value(QStringLiteral("I2")).value, QStringLiteral("0"));
        QVERIFY(book.part(QStringLiteral("xl/charts/chart1.xml")).isEmpty());
    }

    // A folder the workbook cannot be written in: an error naming it, nothing left there.
    void missingFolderLeavesNothing() {
        auto q = consulta(0);
        const QString folder = out_.filePath(QStringLiteral("nao-existe"));
        QVERIFY_THROWS_EXCEPTION(Error, gravaPlanilhaEstoque(*q, dados(0), folder + "/x.xlsx"));
        QVERIFY(!QFileInfo::exists(folder));
        const QStringList antes = QDir(out_.path()).entryList(QDir::Files | QDir::Hidden);
        TPlanilhaEstoque d = dados(0);
        d.aCadaLinha = [](qint64 linhas) {
            if (linhas == 3)
                throw Error(QStringLiteral("stopped"));
        };
        QVERIFY_THROWS_EXCEPTION(Error, gravaPlanilhaEstoque(*q, d, out_.filePath("parado.xlsx")));
        QCOMPARE(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden), antes);
    }

    // LibreOffice opens the workbook and, calculating its formulas itself, finds the query's
    // totals on the total rows.
    void libreOfficeCalculatesTheTotals() {
        if (soffice().isEmpty())
            QSKIP("LibreOffice is not installed");
        auto q = consulta(1);
        const std::vector<Grupo> grupos = gruposDaConsulta(*q);
        const QString path = out_.filePath(QStringLiteral("calc.xlsx"));
        gravaPlanilhaEstoque(*q, dados(1), path);
        const QStringList linhas = calculaNoLibreOffice(path);
        QVERIFY(!linhas.isEmpty());
        int linha = 1; // from 0, after the header
        double geral = 0;
        auto valorNaLinha = [&](int l) {
            return linhas.value(l).trimmed().split(u',').last().toDouble();
        };
        for (const Grupo& g : grupos) {
            linha += g.linhas;
            QVERIFY2(std::fabs(valorNaLinha(linha) - g.valor) < 1e-6 * std::max(1.0, g.valor),
                     qPrintable(linhas.value(linha)));
            geral += g.valor;
            ++linha;
        }
        QVERIFY2(std::fabs(valorNaLinha(linha) - geral) < 1e-6 * geral,
                 qPrintable(linhas.value(linha)));
    }

    // The ageing workbook: "Idade" and "Filtros"; a line's total row and the grand total add up
    // the synthetic stock query's value as LibreOffice calculates them, each bucket's share of
    // the value adds up to the whole, and the chart is a stacked bar chart of the lines.
    void idadeSheet() {
        auto sintetica = consulta(0);
        const std::vector<Grupo> grupos = gruposDaConsulta(*sintetica);
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        plantdbtest::StockFilters f;
        q->setText(estoque::textoConsultaIdade(plantdbtest::switchedStockQuery(f)));
        plantdbtest::bindStockQuery(*q, f, 0, now());
        q->open();
        const QString path = out_.filePath(QStringLiteral("idade.xlsx"));
        gravaPlanilhaIdade(*q, dados(OpcaoIdade), path);

        const fixture::Workbook book(path);
        QCOMPARE(book.sheetNames, (QStringList{"Idade", "Filtros"}));
        const QByteArray grafico = book.part(QStringLiteral("xl/charts/chart1.xml"));
        QVERIFY(grafico.contains("<c:barDir val=\"bar\"/>"));
        QVERIFY(grafico.contains("<c:grouping val=\"stacked\"/>"));
        QCOMPARE(grafico.count("<c:ser>"), qsizetype(estoque::FaixasIdade.size()));

        if (soffice().isEmpty())
            QSKIP("LibreOffice is not installed");
        const QStringList linhas = calculaNoLibreOffice(path);
        QVERIFY(!linhas.isEmpty());
        // Value of the whole stock: the last column; share of value of a bucket: every third.
        auto campos = [&](int l) { return linhas.value(l).trimmed().split(u','); };
        const int valor = 4 + 3 * int(estoque::FaixasIdade.size()) + 2;
        int linha = 0;
        double geral = 0;
        for (const Grupo& g : grupos) {
            while (linha < linhas.size() && !campos(linha).value(1).startsWith(u"Total da Linha"))
                ++linha;
            QVERIFY2(std::fabs(campos(linha).value(valor).toDouble() - g.valor) <
                         1e-6 * std::max(1.0, g.valor),
                     qPrintable(linhas.value(linha)));
            geral += g.valor;
            ++linha;
        }
        QCOMPARE(campos(linha).value(1), QStringLiteral("Total Geral"));
        QVERIFY2(std::fabs(campos(linha).value(valor).toDouble() - geral) < 1e-6 * geral,
                 qPrintable(linhas.value(linha)));
        const QStringList partes = campos(linha + 1);
        QCOMPARE(partes.value(1), QStringLiteral("Participação"));
        double soma = 0;
        for (size_t f = 0; f < estoque::FaixasIdade.size(); ++f) {
            QString parte = partes.value(4 + 3 * int(f) + 2);
            soma += parte.endsWith(u'%') ? parte.chopped(1).toDouble() : 100 * parte.toDouble();
        }
        QVERIFY2(std::fabs(soma - 100) < 0.5, qPrintable(linhas.value(linha + 1)));
    }

    // Report formats as the workbook writes them.
    void numberFormats_data() {
        QTest::addColumn<QString>("relatorio");
        QTest::addColumn<bool>("brancoQuandoZero");
        QTest::addColumn<QString>("planilha");
        QTest::newRow("boxes") << "#,0;-#,0" << true << "#,##0;-#,##0;";
        QTest::newRow("weight") << "#,0.000;-#,0.000" << true << "#,##0.000;-#,##0.000;";
        QTest::newRow("value") << "#,0.000;-#,0.000" << false << "#,##0.000;-#,##0.000";
        QTest::newRow("one-section") << "0.00" << true << "0.00;-0.00;";
        QTest::newRow("spelt-out") << "#,##0" << false << "#,##0";
    }

    void numberFormats() {
        QFETCH(QString, relatorio);
        QFETCH(bool, brancoQuandoZero);
        QFETCH(QString, planilha);
        QCOMPARE(exporting::workbookNumberFormat(relatorio, brancoQuandoZero), planilha);
    }

    // Constant-memory mode cannot go back to a row already left: the write is refused by name
    // instead of losing the cell.
    void rowsOutOfOrderAreRefused() {
        exporting::XlsxFile file(out_.filePath(QStringLiteral("ordem.xlsx")), {"A", "B"});
        file.sheet(1).writeNumber(5, 0, 1);
        file.sheet(0).writeNumber(2, 0, 1); // another sheet has rows of its own
        try {
            file.sheet(1).setRowLevel(4, 1);
            QFAIL("an earlier row was taken");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(QStringLiteral("\"B\", célula A5")),
                     qPrintable(e.message()));
        }
    }

    // A sheet left without rows, a workbook abandoned, and one whose sheets could not all be
    // made for want of descriptors: none keeps a file open, and a sheet that could not be made
    // is an error saying why.
    void workbooksKeepNoFileOpen() {
        const int before = openFiles();
        {
            exporting::XlsxFile file(out_.filePath(QStringLiteral("vazia.xlsx")), {"A", "B"});
            file.sheet(0).writeNumber(0, 0, 1);
            file.commit();
        }
        {
            exporting::XlsxFile file(out_.filePath(QStringLiteral("padrao.xlsx")), {});
            file.commit();
        }
        { exporting::XlsxFile abandoned(out_.filePath(QStringLiteral("largada.xlsx")), {"A"}); }
        QCOMPARE(openFiles(), before);

        QStringList refused;
        for (int spare = 0; spare < 5; ++spare) {
            {
                const SpareDescriptors tight(spare);
                for (const QStringList& names : {QStringList{}, QStringList{"A", "B", "C"}}) {
                    try {
                        exporting::XlsxFile file(
                            out_.filePath(QStringLiteral("sem-descritor.xlsx")), names);
                        file.commit();
                    } catch (const Error& e) {
                        refused << e.message();
                    }
                }
            }
            QCOMPARE(openFiles(), before);
            QVERIFY(!QFileInfo::exists(out_.filePath(QStringLiteral("sem-descritor.xlsx"))));
        }
        QVERIFY(refused.filter(QStringLiteral("Sheet1\" da planilha: Too many open files")).size());
        QVERIFY(refused.filter(QStringLiteral("\"C\" da planilha: Too many open files")).size());
    }
};

QTEST_MAIN(tst_EstoqueWorkbook)
#include "tst_estoqueworkbook.moc"
