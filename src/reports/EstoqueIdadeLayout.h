// The ageing form of report EST026, "Estoque Físico Valorizado por Idade": on A4 landscape under
// the same page header as the other forms, one line per product with its boxes, kilograms and
// value in each age bucket (0-30, 31-60, 61-90, 91-180 and over 180 days) and in all of them, a
// group per product line with its sums ("Total da Linha 10"), the grand totals and, under them,
// each bucket's share of the grand total.
//
// The ageing statement gives a row per line, product and bucket (EstoqueIdade.h); PipelineIdade
// turns those rows into one record per product, with a column per bucket and figure, reading the
// open query where it stands (the rows are in memory once the run has read them).
#pragma once

#include "report/Pipeline.h"
#include "report/Report.h"
#include "reports/EstoqueReportLayout.h"

#include <QImage>
#include <functional>
#include <memory>
#include <vector>

namespace qelta::db {
class Query;
}

// One record per run of the query's rows with the same line and product sequence. Its fields:
// the query's columns as the first row of the run holds them; CAIXAS, PESO and VALOR_TOTAL summed
// over the run; CAIXAS_<f>, PESO_<f> and VALOR_<f> for each bucket f ("0_30" ... "181"), summed
// over the run's rows of that bucket (null when none).
class PipelineIdade : public qelta::report::DataPipeline {
public:
    PipelineIdade(QString name, qelta::db::Query& query);

    void first() override;
    void next() override { ++atual_; }
    bool eof() const override { return atual_ >= produtos_.size(); }
    int fieldIndex(const QString& name) const override;
    qelta::Variant value(int field) const override;

    // The column names of the per-bucket figures, in order: CAIXAS_0_30, PESO_0_30, VALOR_0_30,
    // CAIXAS_31_60, ...
    static QStringList colunasFaixas();

private:
    struct Produto {
        qint64 primeira;
        qint64 ultima; // the last of its rows
    };
    qelta::db::Query& query_;
    std::vector<Produto> produtos_;
    size_t atual_ = 0;
    int faixa_ = -1;   // the query's DIAS_FAIXA
    int medidas_[3] = {-1, -1, -1}; // the query's CAIXAS, PESO and VALOR_TOTAL
};

class EstoqueIdadeLayout {
public:
    using FonteCabecalho = EstoqueReportLayout::FonteCabecalho;
    using FonteLogotipo = EstoqueReportLayout::FonteLogotipo;

    // Over the ageing statement as the run leaves it open; the report never closes it.
    EstoqueIdadeLayout(qelta::db::Query& Q_Idade, FonteCabecalho cabecalho, FonteLogotipo logotipo);
    ~EstoqueIdadeLayout();
    EstoqueIdadeLayout(const EstoqueIdadeLayout&) = delete;
    EstoqueIdadeLayout& operator=(const EstoqueIdadeLayout&) = delete;

    qelta::report::Report& ppReport_Idade() { return report_; }

private:
    void declareHeadings();
    void declareGroup();
    void declareDetail();
    void declareSummary();
    void beforePrint();
    void headerBeforePrint();

    struct Itens;
    PipelineIdade pipeline_;
    FonteCabecalho cabecalho_;
    FonteLogotipo logotipo_;
    qelta::report::Report report_;
    std::unique_ptr<PaginaEstoque> pagina_;
    std::unique_ptr<Itens> itens_;
};
