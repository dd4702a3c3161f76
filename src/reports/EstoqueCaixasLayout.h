// The boxes behind one line of the analytic stock report, as a report of their own: a page
// header in the stock report's style (the company logo, the title, the line the boxes make up:
// company, product line, product, supplier, document and cost date; the filters of the run that
// narrow the boxes; the report code), one detail line per box (label number, production date,
// chamber, days in stock, weight), the count of the boxes and their weight at the end, and the
// stock report's page footer. A4 portrait, in the interface language.
//
// It reads the boxes' statement (EstoqueDrillDown) through a pipeline with the columns
// NUMERO_CAIXA, DATA_PRODUCAO, CODIGO_CAMARA, DESCRICAO_CAMARA, DIAS_ESTOQUE, PESO, CAIXAS (1 a
// box) and USUARIO.
#pragma once

#include "reports/EstoqueReportLayout.h"

#include <memory>

// What the page header says of the line the boxes make up, and the filters of the run.
struct TCabecalhoCaixas {
    TCabecalhoEstoque Filtros;
    QString Empresa; // the line's P_EMPRESA, "(01) - Company"
    QString Linha;   // the product line, "10 Bovinos"
    TFiltroCabecalho Produto;
    QString Fornecedor; // "code - name", empty for none
    QString Documento;
    QString DataCusto; // dd/mm/yyyy
};

class EstoqueCaixasLayout {
public:
    using FonteLogotipo = EstoqueReportLayout::FonteLogotipo;

    // Over the boxes' statement, open; the report reads it and never closes it. `idioma`: 1
    // Portuguese, 2 Spanish, 3 English.
    EstoqueCaixasLayout(qelta::db::Query& caixas, TCabecalhoCaixas cabecalho, int idioma,
                        FonteLogotipo logotipo);
    ~EstoqueCaixasLayout();
    EstoqueCaixasLayout(const EstoqueCaixasLayout&) = delete;
    EstoqueCaixasLayout& operator=(const EstoqueCaixasLayout&) = delete;

    qelta::report::Report& report() { return report_; }

private:
    void declarePageHeader();
    void declareDetail();
    void declareSummary();
    void declarePageFooter();
    void preencheCabecalho();

    struct Itens;
    qelta::report::QueryPipeline pipeline_;
    TCabecalhoCaixas cabecalho_;
    int texto_; // where the interface language stands in the tables of texts
    FonteLogotipo logotipo_;
    qelta::report::Report report_;
    std::unique_ptr<Itens> itens_;
};
