// The age of the stock of report EST026: the age buckets, and the ageing statement derived from
// the stock query's text as a run leaves it switched, so that every condition, join and region of
// the stock query (and any later change to them) is the ageing statement's too.
//
// The stock query groups boxes by product line and product; the ageing statement groups them by
// line, product and age bucket, with the stock query's own columns (boxes, weight, value, the
// header columns) and two more: DIAS_FAIXA, the first day of the bucket (0, 31, 61, 91, 181), and
// FAIXA, its name ("0-30" ... "181+"). Added up over a product's buckets its rows give the
// stock query's synthetic row. The age is the stock query's own count of days in stock (its
// "Dias Estoque" condition), taken to the stock query's DATA_BASE parameter instead of the
// database's current date: the base date when one is given, the time of the run otherwise.
#pragma once

#include <QString>
#include <array>

namespace estoque {

struct FaixaIdade {
    int primeiroDia; // the bucket's first day in stock; the last is the next bucket's first - 1
    const char* nome;
};

// 0-30, 31-60, 61-90, 91-180 and over 180 days. A box produced after the date it is aged to (a
// negative age) counts as 0-30, so the buckets always hold the whole stock.
inline constexpr std::array<FaixaIdade, 5> FaixasIdade{{
    {0, "0-30"},
    {31, "31-60"},
    {61, "61-90"},
    {91, "91-180"},
    {181, "181+"},
}};

// The bucket of an age in whole days, 0 to 4.
int faixaDaIdade(long long dias);

// A bucket's part of a column name: "0_30", "31_60", "61_90", "91_180", "181".
QString sufixoFaixa(size_t faixa);

// The texts the ageing form adds to the window, the printed report and the workbook.
enum class TextoIdade {
    Opcao,          // the radio item
    Titulo,         // the report's title
    Linha,          // the group heading's caption
    Produto,        // column headings
    Descricao,
    Caixas,
    Peso,
    Valor,
    Dias,           // a bucket's heading: "%1 dias"
    Total,          // the heading of the product's own totals
    TotalLinha,     // "Total da Linha " and the line's code
    TotalGeral,
    Participacao,   // the share of each bucket in the grand total
    SemEstoque,     // no box for the filters
    GraficoValor,   // the workbook chart's title
};

// The text in an interface language (1 Portuguese, 2 Spanish, 3 English; any other number
// Portuguese).
QString textoIdade(TextoIdade texto, int idioma);

// The ageing statement of a stock query text (as AtivaTagsSQL leaves it). Throws qelta::Error
// when the text does not have the stock query's shape: an outer SELECT ... FROM ( SELECT ... )
// alias GROUP BY ... over an inline view whose WHERE counts the days in stock with
// "BETWEEN :P_DIA_ESTOQUE_INI".
QString textoConsultaIdade(const QString& textoEstoque);

} // namespace estoque
