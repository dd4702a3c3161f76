// Drilling down the EST026 preview. In the synthetic form a double-click on a product's line
// opens, over the preview, the analytic form of that product alone; in the analytic form a
// double-click on a line opens the boxes it adds up (EstoqueCaixasLayout). Each runs under the
// filters of the run that made the preview it came from, which it reads from the stock query as
// that run left it open: the text with its optional regions as switched, the parameters as bound
// (the window's filters are neither read nor changed). The statements are the stock query's own
// parts (EstoqueQuery.h) with the product narrowed by its sequence, which the plant's index on
// the boxes' product finds without reading the other boxes.
#pragma once

#include "reports/EstoqueReportLayout.h"

class TF_Preview;

namespace qelta::db {
class Query;
}

// Lets the lines of a preview of the stock report (`consulta` the stock query it shows, open,
// `cabecalho` the page header's texts of its run) open what lies behind them. Both must outlive
// the preview.
void instalaDetalheEstoque(TF_Preview& preview, qelta::db::Query& consulta,
                           const TCabecalhoEstoque& cabecalho);

// What a double-click on the line of `registro` opens, as the tooltip says it in the interface
// language; empty when the line leads nowhere.
QString destinoDetalheEstoque(qelta::db::Query& consulta, const TCabecalhoEstoque& cabecalho,
                              qint64 registro);

// The statements behind a line, opened and read, as the drill-down runs them: the analytic stock
// of the product of a synthetic line, and the boxes of an analytic line. For tests and
// benchmarks as much as for the drill-down.
void abreAnaliticoDoProduto(qelta::db::Query& analitico, qelta::db::Query& consulta,
                            qint64 registro);
void abreCaixasDaLinha(qelta::db::Query& caixas, qelta::db::Query& consulta, qint64 registro);
