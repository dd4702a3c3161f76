// Report EST026 as a workbook an accountant keeps working in: sheet "Estoque" holds the stock
// rows as the report groups them (synthetic or analytic), with the printed columns, the codes
// and each product's conservation type, figures as numbers in the report's display formats, one
// outline group per product line closed by a total row of SUBTOTAL formulas, a grand total the
// same way, the header row frozen and filterable; sheet "Filtros" says what the page header
// prints of the filters, with the user and the time of the run; sheet "Gráficos" charts value
// and weight by product line and the share of value by conservation type from formulas over
// "Estoque", so a figure edited there moves the totals and the charts.
//
// Every formula also keeps the value it computes to, for viewers that do not calculate. The rows
// are read by position from the stock query as the run left it open (the rows a preview shows),
// never moving its cursor and never running it again. The workbook is written in libxlsxwriter's
// constant-memory mode: what it holds besides a row is one total per product line and per
// conservation type.
#pragma once

#include "core/DateTime.h"
#include "reports/EstoqueReportLayout.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace qelta {
class OutputFile;
}
namespace qelta::db {
class Query;
}
namespace qelta::exporting {
class XlsxFile;
}

// What the workbook says of the run besides the rows.
struct TPlanilhaEstoque {
    TCabecalhoEstoque cabecalho;
    qelta::DateTime emissao = 0; // the time of the run
    // Conservation type of each product, by product sequence (SEQUENCIAL_PRODUTO).
    QHash<qint64, QString> conservacao;
    // Told the rows written so far after each one; what it throws stops the writing.
    std::function<void(qint64)> aCadaLinha;
};

inline const QString FolhaEstoque = QStringLiteral("Estoque");
inline const QString FolhaFiltros = QStringLiteral("Filtros");
inline const QString FolhaGraficos = QStringLiteral("Gráficos");
inline const QString FolhaIdade = QStringLiteral("Idade");
// The conservation type of a product that has none.
inline const QString SemTipoConservacao = QStringLiteral("<Sem Tipo>");

// The products' conservation types, one read of the product list on the database alias.
QHash<qint64, QString> tiposConservacaoProdutos(const QString& databaseName);

// Writes the workbook of the rows `Q_Linha` holds into a file opened with the three sheets.
void escrevePlanilhaEstoque(qelta::db::Query& Q_Linha, const TPlanilhaEstoque& dados,
                            qelta::exporting::XlsxFile& file);
// Writes it to `target`, which it replaces only when complete.
void gravaPlanilhaEstoque(qelta::db::Query& Q_Linha, const TPlanilhaEstoque& dados,
                          const QString& target);
// Writes it into `output`, which the caller commits.
void gravaPlanilhaEstoque(qelta::db::Query& Q_Linha, const TPlanilhaEstoque& dados,
                          qelta::OutputFile& output);

// The workbook of the ageing form, over the ageing statement as the run left it open: sheet
// "Idade" holds a row per product with its boxes, kilograms and value in each age bucket and in
// all of them, an outline group per product line closed by a total row of SUBTOTAL formulas, the
// grand total and each bucket's share of it, then the value of each line by bucket and a stacked
// bar chart of it; sheet "Filtros" as in the stock workbook. Only the ageing run writes it: the
// buckets need every box read again, which the synthetic and analytic runs do not do.
void gravaPlanilhaIdade(qelta::db::Query& Q_Idade, const TPlanilhaEstoque& dados,
                        const QString& target);
void gravaPlanilhaIdade(qelta::db::Query& Q_Idade, const TPlanilhaEstoque& dados,
                        qelta::OutputFile& output);
