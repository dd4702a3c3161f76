// The printed form of report EST026, the valued physical stock: `ppReport_Linha` declared on the
// report engine over the stock query's pipeline. A page header with the company logo, the title
// and the filters of the run; one detail line per query row; a group per product line with its
// heading (again at the top of each page the line continues on) and its sums of boxes, weight and
// value ("Total da Linha 10"); grand totals ("Total Geral") after the last group, never alone on a
// page, or, when no box is in stock, a line saying so; a page footer with the user, the printing
// time and the page number.
//
// The layout knows nothing of the window that runs it. Whatever the page header shows of the
// filters it asks, at each page, from a header-text source (the window fills a
// TCabecalhoEstoque from its controls at that moment); the company logo is asked anew at each
// page too. The synthetic and the analytic form share one layout: the radio group's item index
// in the header texts picks the title and the three analytic column headings; the query decides
// whether supplier, document and entry date are filled.
#pragma once

#include "report/Pipeline.h"
#include "report/Report.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

namespace qelta::db {
class Query;
}

// A code field of the filter panel as the page header prints it: "code - description".
struct TFiltroCabecalho {
    QString Codigo;    // the code field's text, "0" for all
    QString Descricao; // the description label's text, "<Todas>", " <Sem Contrato>", ...
};

// Everything the page header prints of the filters, as the window holds it when a page prints.
struct TCabecalhoEstoque {
    TFiltroCabecalho Linha;           // edLinha, lblLinha
    TFiltroCabecalho Camara;          // edCamara, lblCamara
    TFiltroCabecalho Contrato;        // edContrato, lblContrato
    TFiltroCabecalho TipoConservacao; // edtConservacao, txtConservacao
    TFiltroCabecalho Produto;         // EdtProduto, Label8
    TFiltroCabecalho Almoxarifado;    // Edt_Almoxarifado, lbl_AlmoxarifadoDescricao
    QString DiasEstoqueInicial = QStringLiteral("0");
    QString DiasEstoqueFinal = QStringLiteral("9999");
    QString cabecalhoSIF;
    QString cabecalhoEspecieMovimento;
    bool MixProduto = false;     // the "Mix de Produto" box
    QString cabecalhoMixProduto; // code, " - ", mix name
    bool DataBase = false;       // the "Data Base" box
    QString TextoDataBase;       // the base-date field's text
    bool DataProducao = false;   // the "Data Produção" box
    QString DataProducaoInicial; // the initial and final date fields' texts
    QString DataProducaoFinal;
    bool ListarSomenteCaixasDisponivel = false; // chkListarSomenteCaixasDisponivel
    bool ListarCaixasProducaoBloqueada = false; // ckbListarCaixasProducaoBloqueada
    int Opcao = 0; // the options radio group's item index: 0 synthetic, 1 analytic, 2 ageing
    int Idioma = 1; // the interface language of the texts the ageing form adds (1 pt, 2 es, 3 en)
};

// The radio group's item of the ageing form.
inline constexpr int OpcaoIdade = 2;

// The display formats of the report's figures: whole boxes, and weights and values to three
// decimals, both with thousands separators.
inline const QString FormatoInteiro = QStringLiteral("#,0;-#,0");
inline const QString FormatoDecimal = QStringLiteral("#,0.000;-#,0.000");

// The page header's texts of the filters, as it prints them; the workbook's "Filtros" sheet
// says the same.
QString textoFiltro(const TFiltroCabecalho& filtro);  // "code - description"
QString textoDiasEstoque(const TCabecalhoEstoque& c); // "0 à 9999"
QString textoPeriodo(const TCabecalhoEstoque& c);     // "01/01/2026 a 31/01/2026"
QString tituloEstoque(const TCabecalhoEstoque& c);    // synthetic, analytic or ageing title
// Whether the header shows "Estoque em:" and the time of printing: neither a base date nor a
// production period says when the stock is from.
bool mostraEstoqueEm(const TCabecalhoEstoque& c);

// A caption followed by a field of the record the band prints ("Total da Linha 10"): the value
// goes right after the caption, however wide the caption prints.
class RotuloComCampo : public qelta::report::DBText {
public:
    RotuloComCampo(QString name, qelta::report::MmRect rect, QString rotulo, QString fieldName,
                   qelta::report::FontSpec fonte)
        : DBText(std::move(name), rect, std::move(fieldName), std::move(fonte))
        , rotulo(std::move(rotulo)) {}
    QString rotulo;
    void render(qelta::report::LayoutContext& ctx, double left, double top) override;
};

// The printable width of the portrait A4 page the report was designed on, in millimetres.
inline constexpr double LarguraRetrato = 210 - 2 * 6.35;

// The page header above the column headings (logo, title, the filters of the run) and the page
// footer, as every form of the report prints them, declared on its report. On a page wider than
// the portrait one (the ageing form's landscape page) what stands on the right of the portrait
// page keeps its distance from the right margin.
class PaginaEstoque {
public:
    explicit PaginaEstoque(qelta::report::Report& report);
    ~PaginaEstoque();
    PaginaEstoque(const PaginaEstoque&) = delete;
    PaginaEstoque& operator=(const PaginaEstoque&) = delete;

    // The page header's before-print: the filters' texts, the title and the logo.
    void preenche(const TCabecalhoEstoque& c,
                  const std::function<std::unique_ptr<QImage>()>& logotipo);
    // The lowest of the header's two stretching lists: the column headings follow it down.
    const qelta::report::Item* listas() const;
    // Where the column headings start in the page header band, in millimetres.
    static constexpr double TopoColunas = 57.415;

private:
    void declaraRodape();
    struct Itens;
    qelta::report::Report& report_;
    std::unique_ptr<Itens> itens_;
};
// The page footer of the report's forms: the software's name, the user (field USUARIO), the time
// of printing and the page number, with the captions of the user and of the time given.
void declaraRodapeEstoque(qelta::report::Band& rodape, const QString& usuario,
                          const QString& emissao);

class EstoqueReportLayout {
public:
    // Asked each time the page header prints (and once before the first page).
    using FonteCabecalho = std::function<TCabecalhoEstoque()>;
    // The logo to print, or nullptr for an empty logo box; LogotipoEmpresa in the module.
    using FonteLogotipo = std::function<std::unique_ptr<QImage>()>;

    // Over the stock query as the run leaves it open; the report reads it and never closes it.
    EstoqueReportLayout(qelta::db::Query& Q_Linha, FonteCabecalho cabecalho,
                        FonteLogotipo logotipo);
    // Over any pipeline with the stock query's columns (rows held in memory, for instance).
    EstoqueReportLayout(qelta::report::DataPipeline& pipeline, FonteCabecalho cabecalho,
                        FonteLogotipo logotipo);
    ~EstoqueReportLayout();
    EstoqueReportLayout(const EstoqueReportLayout&) = delete;
    EstoqueReportLayout& operator=(const EstoqueReportLayout&) = delete;

    // The report definition: what the preview window's Execute and the printer take.
    qelta::report::Report& ppReport_Linha() { return report_; }

    // The report's and the page header's before-print events.
    void ppReport_LinhaBeforePrint();
    void ppHeaderBand2BeforePrint();

private:
    void declare(qelta::report::DataPipeline& pipeline);
    void declarePage();
    void declarePageHeader();
    void declareGroup();
    void declareDetail();
    void declareSummary();

    struct Itens; // the items the before-print events change

    std::unique_ptr<qelta::report::QueryPipeline> ppDBPipeline_Linha_;
    qelta::report::DataPipeline* pipeline_ = nullptr; // the one the report reads
    FonteCabecalho cabecalho_;
    FonteLogotipo logotipo_;
    qelta::report::Report report_;
    std::unique_ptr<Itens> itens_;
};
