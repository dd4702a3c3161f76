// The design-time text of the EST026 stock query, line by line; an empty line ends it. The
// statements behind a line of the report are put together from the same parts.
#pragma once

#include <QStringList>

QStringList textoConsultaEstoque();
// The stock query with more conditions on its boxes: lines beginning with AND, written after the
// conditions of the boxes' block (the stock of one product, for instance).
QStringList textoConsultaEstoque(const QStringList& condicoes);
// The block of the boxes the stock query groups, one row per box: its source, joins, conditions
// and optional regions, then `condicoes`; the columns it groups (line, product, supplier,
// document, entry date, ...) and of each box NUMERO_CAIXA, DATA_PRODUCAO, CODIGO_CAMARA,
// DESCRICAO_CAMARA and DIAS_ESTOQUE (its age in days, as the days-in-stock filter counts it).
// Opens with its SELECT and has no end line: the caller selects from it as from an inline view.
QStringList textoCaixasEstoque(const QStringList& condicoes);
