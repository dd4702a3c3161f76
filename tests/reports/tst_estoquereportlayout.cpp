// The printed stock report over the real stock query on a demo plant, written to PDF and read back
// with pdftotext: the page header's filter texts, the synthetic and analytic forms, blank cells
// for zero counts and weights, and group and grand totals equal to the query's own sums. Rows held
// in memory serve where the demo plant cannot give the case (zero weights, many pages, the largest
// sums, whose every digit is looked for on the page as the screen, the printer and the PDF show
// it).
#include "../HostSessionFixture.h"
#include "../support/SamePdf.h"
#include "HostSession.h"
#include "StockQuery.h"
#include "core/DateTime.h"
#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "db/Database.h"
#include "db/Query.h"
#include "report/viewer/Viewer.h"
#include "reports/EstoqueReportLayout.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace qelta;
using qelta::report::MemoryPipeline;

Q_DECLARE_METATYPE(TCabecalhoEstoque)

namespace {

// The header of a run with the window's defaults: every filter at "0" (all).
TCabecalhoEstoque cabecalhoPadrao() {
    TCabecalhoEstoque c;
    c.Linha = {QStringLiteral("0"), QStringLiteral("<Todas>")};
    c.Camara = {QStringLiteral("0"), QStringLiteral("<Todas>")};
    c.Contrato = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.TipoConservacao = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.Produto = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    c.Almoxarifado = {QStringLiteral("0"), QStringLiteral("<Todos>")};
    return c;
}

QString semEspacosRepetidos(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// Group and grand totals as the report prints them: boxes, weight and value, blank when zero
// where the report blanks them.
QString linhaTotais(double caixas, double peso, double valor) {
    QStringList cells;
    if (caixas != 0)
        cells << formatFloat(FormatoInteiro, caixas);
    if (peso != 0)
        cells << formatFloat(FormatoDecimal, peso);
    cells << formatFloat(FormatoDecimal, valor);
    return cells.join(u' ');
}

// The figures of the total lines, blanks squeezed: the group footers ("Total da Linha 10 ...")
// and the summary ("Total Geral ...").
QStringList linhasSoNumeros(const QString& text) {
    static const QRegularExpression numbers(
        QStringLiteral("^(?:Total da Linha \\S+|Total Geral) ([-0-9.,]+( [-0-9.,]+)*)$"));
    QStringList out;
    for (const QString& line : text.split(u'\n')) {
        const QString squeezed = semEspacosRepetidos(line).trimmed();
        if (const auto m = numbers.match(squeezed); m.hasMatch())
            out << m.captured(1);
    }
    return out;
}

// What the query's rows add up to, per product line in query order and then overall.
QStringList totaisDaConsulta(db::Query& q) {
    QStringList out;
    double caixas = 0, peso = 0, valor = 0;
    double gCaixas = 0, gPeso = 0, gValor = 0;
    QString linhaAtual;
    const auto fechaGrupo = [&] {
        if (!linhaAtual.isNull())
            out << linhaTotais(gCaixas, gPeso, gValor);
        gCaixas = gPeso = gValor = 0;
    };
    for (q.first(); !q.eof(); q.next()) {
        const QString linha = q.fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).asString();
        if (linha != linhaAtual) {
            fechaGrupo();
            linhaAtual = linha;
        }
        const double c = q.fieldByName(QStringLiteral("CAIXAS")).asFloat();
        const double p = q.fieldByName(QStringLiteral("PESO")).asFloat();
        const double v = q.fieldByName(QStringLiteral("VALOR_TOTAL")).asFloat();
        gCaixas += c, gPeso += p, gValor += v;
        caixas += c, peso += p, valor += v;
    }
    fechaGrupo();
    out << linhaTotais(caixas, peso, valor);
    return out;
}

// The columns the layout reads, for rows made up in memory.
std::unique_ptr<MemoryPipeline> pipelineEmMemoria() {
    return std::make_unique<MemoryPipeline>(
        QStringLiteral("ppDBPipeline_Linha"),
        QStringList{"SEQUENCIAL_LINHA", "CODIGO_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO",
                    "DESCRICAO_PRODUTO", "RAZAO_SOCIAL", "DATA_ENTRADA", "DOCUMENTO", "CAIXAS",
                    "PESO", "VALOR_UNITARIO", "VALOR_TOTAL", "P_EMPRESA", "USUARIO"});
}

void adicionaLinha(MemoryPipeline& p, int linha, int produto, const QString& descricao,
                   Variant caixas, Variant peso, Variant unitario, Variant total) {
    p.addRow({Variant::real(linha), Variant::string(QString::number(linha * 10)),
              Variant::string(QStringLiteral("%1 LINHA %1").arg(linha * 10)),
              Variant::real(produto), Variant::string(descricao), Variant::null(), Variant::null(),
              Variant::null(), caixas, peso, unitario, total,
              Variant::string(QStringLiteral("(0) - Todas ")), Variant::string("QELTA")});
}

// 200 products in four lines: a few pages.
std::unique_ptr<MemoryPipeline> variasPaginas() {
    auto pipeline = pipelineEmMemoria();
    for (int i = 0; i < 200; ++i)
        adicionaLinha(*pipeline, 1 + i / 60, 100 + i, QStringLiteral("PRODUTO %1").arg(i),
                      Variant::real(2), Variant::real(40), Variant::real(10), Variant::real(400));
    return pipeline;
}

// The largest sums a plant reaches, ten digits before the decimals, in every figure of the
// layout: two rows of one product line whose boxes, weights and values add up to 9.999.999.999
// and 9.999.999.999,999, at a unit value as large; the product codes have ten digits too. The
// analytic form's supplier, entry date and document stand beside the figures, as its query gives
// them; the synthetic query leaves them empty.
std::unique_ptr<MemoryPipeline> somasMaximas(bool analitico) {
    auto pipeline = pipelineEmMemoria();
    const auto texto = [&](const char* t) {
        return analitico ? Variant::string(t) : Variant::null();
    };
    const auto linha = [&](double produto, const char* descricao, double caixas, double peso) {
        pipeline->addRow({Variant::real(1), Variant::string("1"), Variant::string("1 LINHA 1"),
                          Variant::real(produto), Variant::string(descricao),
                          texto("FRIGORÍFICO FORNECEDOR DE CARNES DO OESTE LTDA"),
                          analitico ? Variant::date(encodeDate(2025, 5, 31)) : Variant::null(),
                          texto("123456 (NF)"), Variant::real(caixas), Variant::real(peso),
                          Variant::real(9999999999.999), Variant::real(peso),
                          Variant::string("(0) - Todas "), Variant::string("QELTA")});
    };
    linha(9999999999, "PRODUTO A", 4999999999, 4999999999.999);
    linha(9999999998, "PRODUTO B", 5000000000, 5000000000);
    return pipeline;
}

// A word of a PDF's text layer and where it lies on the page, in points from the top-left corner.
struct Palavra {
    QString texto;
    QRectF caixa;
};

// The words of the first page's text layer (pdftotext -bbox).
QList<Palavra> palavrasDoPdf(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed on %s", qPrintable(pdf));
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" )re"
                       R"re(yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<Palavra> out;
    for (auto m = word.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); m.hasNext();) {
        const auto w = m.next();
        out << Palavra{w.captured(5),
                       QRectF(QPointF(w.captured(1).toDouble(), w.captured(2).toDouble()),
                              QPointF(w.captured(3).toDouble(), w.captured(4).toDouble()))};
    }
    return out;
}

// The words that are figures of ten digits or more.
QList<Palavra> figurasGrandes(const QList<Palavra>& palavras) {
    static const QRegularExpression figura(QStringLiteral("^[0-9][0-9.,]*$"));
    QList<Palavra> out;
    for (const Palavra& p : palavras)
        if (figura.match(p.texto).hasMatch() && p.texto.count(QRegularExpression("[0-9]")) >= 10)
            out << p;
    return out;
}

// The first page of a PDF as poppler draws it, at `dpi`.
QImage paginaDoPdf(const QString& pdf, int dpi) {
    const QString base = pdf + QStringLiteral("-pagina");
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {"-r", QString::number(dpi), "-png", "-f", "1", "-l", "1", "-singlefile", pdf, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftoppm failed on %s", qPrintable(pdf));
    return QImage(base + QStringLiteral(".png"));
}

// The characters of a figure that leave no ink on the page: its box is split among its characters
// by their advances (a regular and a bold Arial give digits and separators the same shares), and
// the middle of each share must hold ink.
QString semTinta(const QImage& pagina, double dotsPerPoint, const Palavra& figura) {
    const QFontMetricsF metrics(report::toQFont(report::font(7)));
    const double total = metrics.horizontalAdvance(figura.texto);
    const double escala = figura.caixa.width() / total * dotsPerPoint;
    const int top = int(figura.caixa.top() * dotsPerPoint);
    const int bottom = int(std::ceil(figura.caixa.bottom() * dotsPerPoint));
    QString faltando;
    double x = figura.caixa.left() * dotsPerPoint;
    for (const QChar c : figura.texto) {
        const double largura = metrics.horizontalAdvance(c) * escala;
        bool tinta = false;
        for (int px = int(x + 0.2 * largura); px <= int(x + 0.8 * largura) && !tinta; ++px)
            for (int py = top; py <= bottom && !tinta; ++py)
                tinta = qGray(pagina.pixel(px, py)) < 160;
        if (!tinta)
            faltando += c;
        x += largura;
    }
    return faltando;
}

} // namespace

class tst_EstoqueReportLayout : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        formatSettings() =
            FormatSettings::fromLocaleName(QStringLiteral("pt_BR"), QStringLiteral("en_US"));
        formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
        session_ = std::make_unique<fixture::HostSession>(300);
    }

    void cleanupTestCase() {
        session_.reset();
    }

    // Each filter line of the page header, and the captions shown or hidden with the boxes.
    void headerTexts_data() {
        QTest::addColumn<TCabecalhoEstoque>("cabecalho");
        QTest::addColumn<QStringList>("presentes");
        QTest::addColumn<QStringList>("ausentes");

        const TCabecalhoEstoque padrao = cabecalhoPadrao();
        QTest::newRow("defaults")
            << padrao
            << QStringList{"Estoque Físico Valorizado Sintético",
                           "Linha: 0 - <Todas>",
                           "Câmara: 0 - <Todas>",
                           "Contrato: 0 - <Todos>",
                           "Tipo Conservação: 0 - <Todos>",
                           "Produto: 0 - <Todos>",
                           "Almoxarifado 0 - <Todos>",
                           "Dias Estoque 0 à 9999",
                           "Estoque em:",
                           "EST026",
                           "Listar Somente Caixas em Câmaras Disponíveis para Venda",
                           "Listar Caixas com produção \"Bloqueada\"",
                           "Empresa: (0) - Todas"}
            << QStringList{"Período:",   "Data Base:", "Mix de Produto:", "Analítico",
                           "Data Custo", "Documento",  "Fornecedor"};

        TCabecalhoEstoque filtros = padrao;
        filtros.Linha = {"3", "CORTES BOVINOS"};
        filtros.Camara = {"-1", " <Sem Câmara>"};
        filtros.Contrato = {"-1", " <Sem Contrato>"};
        filtros.Almoxarifado = {"12", "ALMOXARIFADO CENTRAL"};
        filtros.DiasEstoqueInicial = "5";
        filtros.DiasEstoqueFinal = "30";
        filtros.cabecalhoSIF = "1411, 2050";
        filtros.cabecalhoEspecieMovimento = "ENT - ENTRADA";
        QTest::newRow("code-fields") << filtros
                                     << QStringList{"Linha: 3 - CORTES BOVINOS",
                                                    "Câmara: -1 - <Sem Câmara>",
                                                    "Contrato: -1 - <Sem Contrato>",
                                                    "Almoxarifado 12 - ALMOXARIFADO CENTRAL",
                                                    "Dias Estoque 5 à 30",
                                                    "SIF: 1411, 2050",
                                                    "Espécie Movimento: ENT - ENTRADA"}
                                     << QStringList{"0 à 9999", "Linha: 0 - <Todas>"};

        TCabecalhoEstoque mix = padrao;
        mix.MixProduto = true;
        mix.cabecalhoMixProduto = "7 - MIX CHURRASCO";
        QTest::newRow("mix") << mix << QStringList{"Mix de Produto: 7 - MIX CHURRASCO"}
                             << QStringList{};

        TCabecalhoEstoque periodo = padrao;
        periodo.DataProducao = true;
        periodo.DataProducaoInicial = "01/01/2025";
        periodo.DataProducaoFinal = "31/05/2025";
        QTest::newRow("production-period")
            << periodo << QStringList{"Período: 01/01/2025 a 31/05/2025"}
            << QStringList{"Estoque em:", "Data Base:"};

        TCabecalhoEstoque dataBase = padrao;
        dataBase.DataBase = true;
        dataBase.TextoDataBase = "31/05/2025 18:00";
        dataBase.ListarCaixasProducaoBloqueada = true;
        QTest::newRow("base-date") << dataBase << QStringList{"Data Base: 31/05/2025 18:00"}
                                   << QStringList{"Estoque em:", "Período:"};

        TCabecalhoEstoque ambos = periodo;
        ambos.DataBase = true;
        ambos.TextoDataBase = "31/05/2025 18:00";
        QTest::newRow("base-date-and-period")
            << ambos
            << QStringList{"Data Base: 31/05/2025 18:00", "Período: 01/01/2025 a 31/05/2025"}
            << QStringList{"Estoque em:"};

        TCabecalhoEstoque analitico = padrao;
        analitico.Opcao = 1;
        QTest::newRow("analytic")
            << analitico
            << QStringList{"Estoque Físico Valorizado Analítico (por Fornecedor)",
                           "Descrição Fornecedor Data Custo Documento"}
            << QStringList{"Sintético"};
    }

    void headerTexts() {
        QFETCH(TCabecalhoEstoque, cabecalho);
        QFETCH(QStringList, presentes);
        QFETCH(QStringList, ausentes);
        auto q = abreEstoque(cabecalho.Opcao);
        EstoqueReportLayout layout(
            *q, [&] { return cabecalho; }, nullptr);
        const QString texto = semEspacosRepetidos(textoDoPdf(layout.ppReport_Linha()));
        for (const QString& p : presentes)
            QVERIFY2(texto.contains(p), qPrintable(p + QStringLiteral(" missing in: ") + texto));
        for (const QString& a : ausentes)
            QVERIFY2(!texto.contains(a), qPrintable(a + QStringLiteral(" printed")));
    }

    // The engine's own texts keep what a PDF reader may squeeze: two blanks after the dash.
    void codeFieldKeepsDescriptionAsGiven() {
        TCabecalhoEstoque c = cabecalhoPadrao();
        c.Contrato = {"-1", " <Sem Contrato>"};
        auto q = abreEstoque(0);
        EstoqueReportLayout layout(
            *q, [&] { return c; }, nullptr);
        const auto doc = layout.ppReport_Linha().generate();
        QVERIFY(doc->texts(0).contains(QStringLiteral("-1 -  <Sem Contrato>")));
    }

    // The header asks the window at every page, and the logo is read anew every time.
    void headerAndLogoAskedAtEachPage() {
        auto pipeline = variasPaginas();
        int pedidos = 0;
        int logotipos = 0;
        EstoqueReportLayout layout(
            *pipeline,
            [&] {
                TCabecalhoEstoque c = cabecalhoPadrao();
                c.Linha.Descricao = QStringLiteral("PEDIDO %1").arg(++pedidos);
                return c;
            },
            [&]() -> std::unique_ptr<QImage> {
                if (++logotipos % 2 == 0)
                    return nullptr; // read failed this time: an empty box, the page still prints
                auto logo = std::make_unique<QImage>(40, 10, QImage::Format_RGB32);
                logo->fill(Qt::darkRed);
                return logo;
            });
        const auto doc = layout.ppReport_Linha().generate();
        QVERIFY(doc->pageCount() >= 3);
        QCOMPARE(logotipos, doc->pageCount());
        QString anterior;
        for (int page = 0; page < doc->pageCount(); ++page) {
            const QString linha = doc->texts(page).filter(QStringLiteral("0 - PEDIDO")).value(0);
            QVERIFY2(!linha.isEmpty() && linha != anterior, qPrintable(linha));
            anterior = linha;
            const auto& cmds = doc->page(page).commands;
            const bool temImagem = std::any_of(cmds.begin(), cmds.end(), [](const auto& c) {
                return c.type == qelta::report::DrawCommand::Type::Image;
            });
            QCOMPARE(temImagem, page % 2 == 0);
        }
    }

    // Written page by page to PDF, the header is asked again while the pages are counted (its
    // texts may make it taller), the logo only for the pages drawn.
    void logoReadOnlyForPagesDrawn() {
        auto pipeline = variasPaginas();
        int pedidos = 0;
        int logotipos = 0;
        EstoqueReportLayout layout(
            *pipeline,
            [&] {
                ++pedidos;
                return cabecalhoPadrao();
            },
            [&] {
                ++logotipos;
                return std::unique_ptr<QImage>();
            });
        QTemporaryDir dir;
        const auto figures = layout.ppReport_Linha().writePdf(dir.filePath("EST026.pdf"));
        QVERIFY(figures.pages >= 3);
        QCOMPARE(logotipos, figures.pages);
        QCOMPARE(pedidos, 2 * (figures.pages + 1)); // and once per run before the first page
    }

    // A long SIF list wraps and makes the header taller: the species list moves below it and the
    // first detail line below the grown header.
    void longSifListGrowsHeader() {
        auto pipeline = pipelineEmMemoria();
        adicionaLinha(*pipeline, 1, 101, "PRIMEIRO", Variant::real(1), Variant::real(10),
                      Variant::real(2), Variant::real(20));
        TCabecalhoEstoque c = cabecalhoPadrao();
        c.cabecalhoEspecieMovimento = QStringLiteral("ENT - ENTRADA");
        EstoqueReportLayout layout(
            *pipeline, [&] { return c; }, nullptr);
        const auto topo = [&](const QString& start) {
            const auto doc = layout.ppReport_Linha().generate();
            for (const auto& cmd : doc->page(0).commands)
                if (cmd.type == qelta::report::DrawCommand::Type::Text &&
                    cmd.text.startsWith(start))
                    return cmd.box;
            return QRectF();
        };
        c.cabecalhoSIF = QStringLiteral("1411");
        const QRectF especieCurto = topo(QStringLiteral("ENT - ENTRADA"));
        const QRectF detalheCurto = topo(QStringLiteral("PRIMEIRO"));
        const QRectF cabecalhoCaixasCurto = topo(QStringLiteral("Caixas"));
        QStringList sifs;
        for (int i = 0; i < 60; ++i)
            sifs << QString::number(1000 + i);
        c.cabecalhoSIF = sifs.join(QStringLiteral(", "));
        const QRectF sif = topo(QStringLiteral("1000, 1001"));
        const QRectF especie = topo(QStringLiteral("ENT - ENTRADA"));
        const QRectF detalhe = topo(QStringLiteral("PRIMEIRO"));
        QVERIFY(sif.isValid() && especie.isValid() && detalhe.isValid());
        const double crescimento = especie.top() - especieCurto.top();
        QVERIFY2(crescimento > 5, qPrintable(QString::number(crescimento)));
        QVERIFY(especie.top() >= sif.bottom() - 0.5);
        const QRectF caixas = topo(QStringLiteral("Caixas"));
        QCOMPARE(caixas.top() - cabecalhoCaixasCurto.top(), crescimento);
        QVERIFY(detalhe.top() > detalheCurto.top());
        QVERIFY(detalhe.top() >= caixas.bottom());
    }

    // The PDF the report writes is the document its pages painted on Qt's PDF writer give: the
    // same text, the same look, its fonts embedded as subsets.
    void writtenPdfIsThePaintedOne_data() {
        QTest::addColumn<TCabecalhoEstoque>("cabecalho");
        QTest::addColumn<bool>("logotipo");
        TCabecalhoEstoque sintetico = cabecalhoPadrao();
        QTest::newRow("synthetic") << sintetico << false;
        TCabecalhoEstoque analitico = cabecalhoPadrao();
        analitico.Opcao = 1;
        QTest::newRow("analytic, logo") << analitico << true;
        TCabecalhoEstoque sif = analitico;
        QStringList sifs;
        for (int i = 0; i < 60; ++i)
            sifs << QString::number(1000 + i);
        sif.cabecalhoSIF = sifs.join(QStringLiteral(", "));
        sif.cabecalhoEspecieMovimento = QStringLiteral("ENT - ENTRADA");
        QTest::newRow("long SIF header") << sif << false;
        TCabecalhoEstoque acentos = cabecalhoPadrao();
        acentos.Linha = {"3", "AÇÃO É ç ã é"};
        acentos.Camara = {"-1", " <Sem Câmara>"};
        acentos.TipoConservacao = {"2", "CONGELAÇÃO À -18 ºC"};
        acentos.Almoxarifado = {"12", "ALMOXARIFADO SÃO JOSÉ"};
        QTest::newRow("accents") << acentos << false;
    }

    void writtenPdfIsThePaintedOne() {
        QFETCH(TCabecalhoEstoque, cabecalho);
        QFETCH(bool, logotipo);
        auto q = abreEstoque(cabecalho.Opcao);
        QImage logo(120, 40, QImage::Format_RGB32);
        logo.fill(QColor(30, 90, 160));
        EstoqueReportLayout layout(
            *q, [&] { return cabecalho; },
            [&]() -> std::unique_ptr<QImage> {
                return logotipo ? std::make_unique<QImage>(logo) : nullptr;
            });
        const auto doc = layout.ppReport_Linha().generate();
        const QString pdf = dir_.filePath(QStringLiteral("EST026-%1.pdf").arg(++pdfs_));
        const QString diferencas = fixture::writtenAsPainted(layout.ppReport_Linha(), *doc, pdf);
        QVERIFY2(diferencas.isEmpty(), qPrintable(diferencas));
    }

    // Group footers and the summary add up what the query gives, line by line and overall.
    void totalsEqualQuerySums_data() {
        QTest::addColumn<int>("analitico");
        QTest::addColumn<int>("empresa");
        QTest::newRow("synthetic-all-companies") << 0 << 0;
        QTest::newRow("analytic-all-companies") << 1 << 0;
        QTest::newRow("synthetic-company-2") << 0 << 2;
    }

    void totalsEqualQuerySums() {
        QFETCH(int, analitico);
        QFETCH(int, empresa);
        plantdbtest::StockFilters f;
        f.company = empresa;
        auto q = abreEstoque(analitico, f);
        QVERIFY(q->recordCount() > 1);
        const QStringList esperados = totaisDaConsulta(*q);
        TCabecalhoEstoque c = cabecalhoPadrao();
        c.Opcao = analitico;
        EstoqueReportLayout layout(
            *q, [&] { return c; }, nullptr);
        QCOMPARE(linhasSoNumeros(textoDoPdf(layout.ppReport_Linha())), esperados);
        QVERIFY(q->active()); // the report reads the query and leaves it open
    }

    // The analytic form lists supplier, document and entry date and shows their headings; the
    // synthetic one leaves them out. Both add up to the same.
    void syntheticAndAnalyticDiffer() {
        auto sintetica = abreEstoque(0);
        auto analitica = abreEstoque(1);
        QVERIFY(analitica->recordCount() > sintetica->recordCount());
        TCabecalhoEstoque c = cabecalhoPadrao();
        EstoqueReportLayout sintetico(
            *sintetica, [&] { return c; }, nullptr);
        const QString textoSintetico = textoDoPdf(sintetico.ppReport_Linha());
        c.Opcao = 1;
        EstoqueReportLayout analitico(
            *analitica, [&] { return c; }, nullptr);
        const QString textoAnalitico = textoDoPdf(analitico.ppReport_Linha());

        QString fornecedor, documento;
        QDateTime entrada;
        for (analitica->first(); !analitica->eof() && (fornecedor.isEmpty() || documento.isEmpty() ||
                                                      entrada.isNull());
             analitica->next()) {
            if (fornecedor.isEmpty())
                fornecedor = analitica->fieldByName(QStringLiteral("RAZAO_SOCIAL")).asString();
            if (documento.isEmpty())
                documento = analitica->fieldByName(QStringLiteral("DOCUMENTO")).asString();
            const db::Field& data = analitica->fieldByName(QStringLiteral("DATA_ENTRADA"));
            const QDateTime valor = data.isNull() ? QDateTime() : toQDateTime(data.asDateTime());
            if (entrada.isNull() && valor.isValid() && valor.time() != QTime(0, 0))
                entrada = valor;
        }
        QVERIFY(!fornecedor.isEmpty() && !documento.isEmpty() && !entrada.isNull());
        QVERIFY(textoAnalitico.contains(documento));
        // The cost date prints as the day alone: with its time it would not fit the column.
        const QString dia = entrada.toString(QStringLiteral("dd/MM/yyyy"));
        QVERIFY2(textoAnalitico.contains(dia), qPrintable(dia));
        QVERIFY(!textoAnalitico.contains(dia + u' ' + entrada.toString(QStringLiteral("HH:mm"))));
        QVERIFY(textoAnalitico.contains(fornecedor.left(12)));
        QVERIFY(!textoSintetico.contains(fornecedor.left(12)));
        for (const char* marca : {"(NF)", "(OP)", "(RP)", "Data Custo", "Documento"})
            QVERIFY2(!textoSintetico.contains(QLatin1String(marca)), marca);
        QCOMPARE(linhasSoNumeros(textoSintetico).last(), linhasSoNumeros(textoAnalitico).last());
    }

    // A line that runs over pages has its heading at the top of each of them, above its products.
    void linhaRepetidaNoAltoDaPagina() {
        auto pipeline = variasPaginas();
        EstoqueReportLayout layout(*pipeline, cabecalhoPadrao, nullptr);
        const auto doc = layout.ppReport_Linha().generate();
        QVERIFY(doc->pageCount() >= 3);
        for (int page = 1; page < doc->pageCount(); ++page) {
            const QStringList textos = doc->texts(page);
            const qsizetype produto = textos.indexOf(QRegularExpression("^PRODUTO \\d+$"));
            QVERIFY(produto > 0);
            const int linha = (1 + textos.at(produto).mid(8).toInt() / 60) * 10;
            const qsizetype cabecalho = textos.indexOf(QStringLiteral("%1 LINHA %1").arg(linha));
            QVERIFY2(cabecalho >= 0 && cabecalho < produto && textos.at(cabecalho - 1) == "Linha",
                     qPrintable(QStringLiteral("page %1: %2").arg(page + 1).arg(textos.join('|'))));
        }
    }

    // Each total says what it adds up: the line by its code, and the whole report.
    void totaisComRotulo() {
        auto pipeline = variasPaginas();
        EstoqueReportLayout layout(*pipeline, cabecalhoPadrao, nullptr);
        const auto doc = layout.ppReport_Linha().generate();
        QStringList rotulos;
        for (int page = 0; page < doc->pageCount(); ++page)
            rotulos << doc->texts(page).filter(QRegularExpression("^Total "));
        QCOMPARE(rotulos, (QStringList{"Total da Linha 10", "Total da Linha 20",
                                       "Total da Linha 30", "Total da Linha 40", "Total Geral"}));
        // On the line of their figures (linhasSoNumeros reads them so).
        QCOMPARE(linhasSoNumeros(textoDoPdf(layout.ppReport_Linha())).size(), 5);
    }

    // However many products a line has, its total and the grand total are printed on a page
    // together with at least the line's last product, never alone at the top of one.
    void totalNuncaSozinhoNaPagina() {
        for (int produtos = 40; produtos <= 60; ++produtos) {
            auto pipeline = pipelineEmMemoria();
            for (int i = 0; i < produtos; ++i)
                adicionaLinha(*pipeline, 1, 100 + i, QStringLiteral("PRODUTO %1").arg(i),
                              Variant::real(1), Variant::real(10), Variant::real(2),
                              Variant::real(20));
            EstoqueReportLayout layout(*pipeline, cabecalhoPadrao, nullptr);
            const auto doc = layout.ppReport_Linha().generate();
            // Both totals end the report: its last page.
            const QStringList ultima = doc->texts(doc->pageCount() - 1);
            QVERIFY2(ultima.contains(QStringLiteral("PRODUTO %1").arg(produtos - 1)),
                     qPrintable(QStringLiteral("%1 products: the totals alone on page %2")
                                    .arg(produtos)
                                    .arg(doc->pageCount())));
        }
    }

    // The header's check boxes end before their captions begin: no letter lies under a box.
    void caixasDeMarcarNaoCobremLegenda() {
        auto pipeline = pipelineEmMemoria();
        adicionaLinha(*pipeline, 1, 101, "PRIMEIRO", Variant::real(1), Variant::real(10),
                      Variant::real(2), Variant::real(20));
        TCabecalhoEstoque c = cabecalhoPadrao();
        c.ListarSomenteCaixasDisponivel = true;
        EstoqueReportLayout layout(
            *pipeline, [&] { return c; }, nullptr);
        const auto doc = layout.ppReport_Linha().generate();
        using qelta::report::DrawCommand;
        QList<DrawCommand> caixas;
        QList<QRectF> legendas;
        for (const DrawCommand& cmd : doc->page(0).commands) {
            if (cmd.type == DrawCommand::Type::Check)
                caixas << cmd;
            else if (cmd.type == DrawCommand::Type::Text && cmd.text.startsWith("Listar "))
                legendas << cmd.box;
        }
        QCOMPARE(caixas.size(), 2);
        QCOMPARE(legendas.size(), 2);
        constexpr double PontosPorMm = 20;
        for (int i = 0; i < 2; ++i) {
            // The box painted alone: where its ink ends.
            qelta::report::Document sozinha(doc->paper(), doc->orientation(), {});
            sozinha.addPage().commands.push_back(caixas[i]);
            QImage imagem(int(210 * PontosPorMm), int(80 * PontosPorMm), QImage::Format_RGB32);
            imagem.fill(Qt::white);
            {
                QPainter p(&imagem);
                sozinha.paintPage(0, p, PontosPorMm);
            }
            int direita = -1;
            for (int y = 0; y < imagem.height(); ++y)
                for (int x = 0; x < imagem.width(); ++x)
                    if (qGray(imagem.pixel(x, y)) < 160)
                        direita = std::max(direita, x);
            QVERIFY(direita > 0);
            const double fimDaCaixa = (direita + 1) / PontosPorMm;
            QVERIFY2(fimDaCaixa <= legendas[i].left(),
                     qPrintable(QStringLiteral("box ends at %1 mm, caption starts at %2 mm")
                                    .arg(fimDaCaixa)
                                    .arg(legendas[i].left())));
        }
    }

    // Zero boxes and zero weight print blank; a zero value still prints. A line whose weights add
    // up to nothing has no unit value: its cell stays blank and its value is zero.
    void blankWhenZero() {
        auto pipeline = pipelineEmMemoria();
        adicionaLinha(*pipeline, 1, 101, "SEM PESO", Variant::real(2), Variant::real(0),
                      Variant::null(), Variant::real(0));
        adicionaLinha(*pipeline, 1, 102, "NADA", Variant::real(0), Variant::real(0),
                      Variant::real(0), Variant::real(0));
        adicionaLinha(*pipeline, 2, 201, "PESADO", Variant::real(1234), Variant::real(25000.5),
                      Variant::real(12.25), Variant::real(306256.125));
        EstoqueReportLayout layout(*pipeline, cabecalhoPadrao, nullptr);
        const QString texto = textoDoPdf(layout.ppReport_Linha());
        const auto celulas = [&](const QString& descricao) {
            for (const QString& line : texto.split(u'\n'))
                if (line.contains(descricao))
                    return semEspacosRepetidos(line.mid(line.indexOf(descricao) + descricao.size()))
                        .trimmed();
            return QStringLiteral("(absent)");
        };
        const QString zero = formatFloat(FormatoDecimal, 0);
        QCOMPARE(celulas("SEM PESO"), QStringLiteral("2 ") + zero);
        QCOMPARE(celulas("NADA"), zero + u' ' + zero);
        QCOMPARE(celulas("PESADO"), QStringLiteral("1.234 25.000,500 12,250 306.256,125"));
        QCOMPARE(linhasSoNumeros(texto),
                 (QStringList{QStringLiteral("2 ") + zero, "1.234 25.000,500 306.256,125",
                              "1.236 25.000,500 306.256,125"}));
    }

    // A run that finds no box says so where the grand total would print 0,000; one that finds
    // some prints its totals and not the line.
    void noStockSaysSo() {
        const QString semEstoque =
            QStringLiteral("Nenhuma caixa em estoque para os filtros informados");
        auto vazio = pipelineEmMemoria();
        EstoqueReportLayout semLinhas(*vazio, cabecalhoPadrao, nullptr);
        const QString textoVazio = textoDoPdf(semLinhas.ppReport_Linha());
        QVERIFY2(textoVazio.contains(semEstoque), qPrintable(textoVazio));
        QCOMPARE(linhasSoNumeros(textoVazio), QStringList());

        auto umaLinha = pipelineEmMemoria();
        adicionaLinha(*umaLinha, 1, 101, "PICANHA", Variant::real(2), Variant::real(10),
                      Variant::real(3), Variant::real(30));
        EstoqueReportLayout comLinhas(*umaLinha, cabecalhoPadrao, nullptr);
        const QString texto = textoDoPdf(comLinhas.ppReport_Linha());
        QVERIFY(!texto.contains(semEstoque));
        QCOMPARE(linhasSoNumeros(texto).size(), 2); // the line's total and the grand total
    }

    // The largest sums print every digit in every figure, whether they fit their box or not, on
    // the screen, on the printer and in the PDF written page by page.
    void figurasMostramTodosOsDigitos_data() {
        QTest::addColumn<int>("analitico");
        QTest::addColumn<QString>("saida");
        for (int analitico : {0, 1})
            for (const char* saida : {"tela", "impressora", "pdf"})
                QTest::addRow("%s, %s", analitico ? "analytic" : "synthetic", saida)
                    << analitico << QString::fromLatin1(saida);
    }

    void figurasMostramTodosOsDigitos() {
        QFETCH(int, analitico);
        QFETCH(QString, saida);
        auto pipeline = somasMaximas(analitico);
        TCabecalhoEstoque c = cabecalhoPadrao();
        c.Opcao = analitico;
        EstoqueReportLayout layout(
            *pipeline, [&] { return c; }, nullptr);
        report::Report& r = layout.ppReport_Linha();
        const QString pdf = dir_.filePath(QStringLiteral("EST026-%1.pdf").arg(++pdfs_));
        QImage pagina;
        if (saida == QLatin1String("tela")) {
            report::Viewer viewer;
            viewer.setReport(&r);
            viewer.setZoomPercentage(200);
            viewer.generate();
            pagina = viewer.pageImage();
            r.writePdf(pdf, *r.document()); // for where the words lie
        } else if (saida == QLatin1String("impressora")) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            r.printTo(printer);
            pagina = paginaDoPdf(pdf, 200);
        } else {
            r.writePdf(pdf);
            pagina = paginaDoPdf(pdf, 200);
        }
        QVERIFY(!pagina.isNull());
        const double dotsPerPoint = pagina.width() / (210 / 25.4 * 72);

        const QList<Palavra> figuras = figurasGrandes(palavrasDoPdf(pdf));
        QStringList textos;
        for (const Palavra& f : figuras)
            textos << f.texto;
        textos.sort();
        QStringList esperados = {
            "9999999999", "4.999.999.999", "4.999.999.999,999", "9.999.999.999,999",
            "4.999.999.999,999", // the first row
            "9999999998", "5.000.000.000", "5.000.000.000,000", "9.999.999.999,999",
            "5.000.000.000,000", // the second
        };
        for (int somas = 0; somas < 2; ++somas) // the line's and the grand totals
            esperados << "9.999.999.999" << "9.999.999.999,999" << "9.999.999.999,999";
        esperados.sort();
        QCOMPARE(textos, esperados);
        for (const Palavra& f : figuras) {
            const QString faltando = semTinta(pagina, dotsPerPoint, f);
            QVERIFY2(faltando.isEmpty(), qPrintable(QStringLiteral("%1 at %2,%3 shows no %4")
                                                        .arg(f.texto)
                                                        .arg(f.caixa.left())
                                                        .arg(f.caixa.top())
                                                        .arg(faltando)));
            for (const Palavra& outra : figuras)
                QVERIFY2(&outra == &f || !outra.caixa.intersects(f.caixa),
                         qPrintable(f.texto + QStringLiteral(" over ") + outra.texto));
        }
    }

private:
    std::unique_ptr<db::Query> abreEstoque(int analitico, const plantdbtest::StockFilters& f = {}) {
        auto q = std::make_unique<db::Query>(QStringLiteral("Data_Base"));
        q->setText(plantdbtest::switchedStockQuery(f));
        plantdbtest::bindStockQuery(*q, f, analitico, now());
        q->open();
        return q;
    }

    // Prints through the PDF device, as a run without a screen does, and reads the file back.
    QString textoDoPdf(report::Report& r) {
        const QString pdf = dir_.filePath(QStringLiteral("EST026-%1.pdf").arg(++pdfs_));
        r.setDevice(report::DeviceType::PdfFile);
        r.outputFileName = pdf;
        r.print();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", pdf, "-"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            qFatal("pdftotext failed on %s", qPrintable(pdf));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    std::unique_ptr<fixture::HostSession> session_;
    QTemporaryDir dir_;
    int pdfs_ = 0;
};

QTEST_MAIN(tst_EstoqueReportLayout)
#include "tst_estoquereportlayout.moc"
