// The three sheets of the stock workbook. "Estoque" is written as the rows come, a product
// line's total row as soon as the line ends; "Filtros" first; "Gráficos" last, from the totals
// kept per line and per conservation type.
#include "reports/EstoqueWorkbook.h"

#include "core/Errors.h"
#include "core/OutputFile.h"
#include "db/Query.h"
#include "forms/base/XlsxFile.h"
#include "reports/EstoqueIdade.h"
#include "reports/EstoqueIdadeLayout.h"

#include <QMap>
#include <cmath>
#include <vector>

using qelta::Variant;
using qelta::VarType;
using qelta::exporting::CellFormat;
using qelta::exporting::Chart;
using qelta::exporting::ChartKind;
using qelta::exporting::columnName;
using qelta::exporting::workbookNumberFormat;
using qelta::exporting::XlsxFile;
using qelta::exporting::XlsxSheet;

namespace {

// How a column's cells are written.
enum class Tipo {
    Valor,       // as the field's value is: a number, a date or a text
    Data,        // a date shown as the day, as the report prints it
    Figura,      // a number in the column's display format
    Conservacao, // the product's conservation type
};

// A column's place on the sheet is its place in the table, less the analytic columns dropped
// before it, so reordering the table moves the letters the formulas use. fechaLinha writes to
// sheet columns 0 and 1 by number and expects the line's code and description there, which holds
// in both forms.
struct Coluna {
    const char* titulo;
    // Besides finding the query's field, this name is the key by which letraDe finds a column and
    // fechaLinha picks out the value and the weight, so a renamed field has to change there too.
    const char* campo;
    Tipo tipo;
    const QString* formato; // the report's display format of a figure
    bool brancoQuandoZero;
    bool somada;    // totalled per line and overall
    bool analitica; // only in the analytic form
};

// The printed columns, in the printed order, with the codes beside their descriptions.
const Coluna Colunas[] = {
    {"Linha", "CODIGO_LINHA", Tipo::Valor, nullptr, false, false, false},
    {"Descrição da Linha", "DESC_LINHA", Tipo::Valor, nullptr, false, false, false},
    {"Produto", "CODIGO_PRODUTO", Tipo::Valor, nullptr, false, false, false},
    {"Descrição", "DESCRICAO_PRODUTO", Tipo::Valor, nullptr, false, false, false},
    {"Tipo Conservação", "SEQUENCIAL_PRODUTO", Tipo::Conservacao, nullptr, false, false, false},
    {"Fornecedor", "CODIGO_FORNECEDOR", Tipo::Valor, nullptr, false, false, true},
    {"Razão Social", "RAZAO_SOCIAL", Tipo::Valor, nullptr, false, false, true},
    {"Data Custo", "DATA_ENTRADA", Tipo::Data, nullptr, false, false, true},
    {"Documento", "DOCUMENTO", Tipo::Valor, nullptr, false, false, true},
    {"Caixas", "CAIXAS", Tipo::Figura, &FormatoInteiro, true, true, false},
    {"Peso", "PESO", Tipo::Figura, &FormatoDecimal, true, true, false},
    {"Valor Unit.", "VALOR_UNITARIO", Tipo::Figura, &FormatoDecimal, false, false, false},
    {"Valor Total", "VALOR_TOTAL", Tipo::Figura, &FormatoDecimal, false, true, false},
};

const QString TextoTotal = QStringLiteral("Total ");
const QString TextoTotalGeral = QStringLiteral("Total Geral");
// In characters. A longer text is still written whole; the column just stops growing.
constexpr double LarguraMaxima = 60;

// A column of this run: where it is, where its value comes from and how it shows.
struct ColunaPlanilha {
    const Coluna* coluna;
    int campo = -1;
    lxw_format* formato = nullptr;
    lxw_format* formatoTotal = nullptr;
    int decimais = 0;
    double largura = 0; // in characters, the widest cell so far
    // Set back to 0 by abreLinha, while somaGeral runs on over the whole sheet. Both end up as the
    // stored results of the total rows' formulas.
    double somaLinha = 0;
    double somaGeral = 0;
};

// Characters a figure takes in its display format: digits, thousands separators, decimals, sign.
int larguraFigura(double value, int decimais) {
    const double a = std::fabs(value);
    // log10 gives the digits before the decimal point: for 1234.5 it is about 3.09, so 4 digits.
    // Below 10 the answer is fixed at 1, because log10 of 0 is minus infinity and fractions give
    // negative numbers.
    const int digitos = a < 10 ? 1 : int(std::log10(a)) + 1;
    // For 1234.5 with 2 decimals: 4 digits, (4 - 1) / 3 = 1 separator, 2 + 1 for the decimals and
    // their point, no sign, so 8, as in 1,234.50. The same figure below zero takes 9.
    return digitos + (digitos - 1) / 3 + (decimais ? decimais + 1 : 0) + (value < 0 ? 1 : 0);
}

// Counts the zeros that directly follow the first point: "#,##0.00" gives 2, "0.0#" gives 1, and a
// format without a point gives 0.
int decimaisDe(const QString& formato) {
    const qsizetype ponto = formato.indexOf(u'.');
    if (ponto < 0)
        return 0;
    int n = 0;
    while (ponto + 1 + n < formato.size() && formato.at(ponto + 1 + n) == u'0')
        ++n;
    return n;
}

// The product line a run of rows belongs to, and where its rows lie on "Estoque" (from 0).
struct LinhaProduto {
    // Read from DESCRICAO_LINHA, not from the DESC_LINHA of the printed column. It labels the
    // line's total row and its bar in the charts.
    QString descricao;
    int primeira = 0;
    int total = -1; // its total row
    // The line's sums, filled in by fechaLinha. escreveGraficos stores them as the results of the
    // formulas that point at the total row.
    double valor = 0;
    double peso = 0;
};

// Writes "Estoque" in one pass from top to bottom and gathers on the way what escreveGraficos
// needs. It keeps references to the query and to dados, so both must outlive it, and its getters
// are complete once escreve() has run.
class EscritaEstoque {
public:
    EscritaEstoque(qelta::db::Query& q, const TPlanilhaEstoque& dados, XlsxFile& file)
        : q_(q)
        , dados_(dados)
        , folha_(file.sheet(0)) {
        // Opcao 1 is the analytic form, with all 13 columns. Otherwise the 4 analytic ones drop
        // out and 9 remain, so "Valor Total" moves from column M to column I.
        const bool analitico = dados.cabecalho.Opcao == 1;
        for (const Coluna& c : Colunas) {
            if (c.analitica && !analitico)
                continue;
            ColunaPlanilha col{&c};
            col.campo = q.fieldByName(QString::fromLatin1(c.campo)).index();
            if (c.formato) {
                const QString codigo = workbookNumberFormat(*c.formato, c.brancoQuandoZero);
                col.formato = file.format({codigo});
                col.formatoTotal = file.format({codigo, true});
                col.decimais = decimaisDe(*c.formato);
            } else if (c.tipo == Tipo::Data) {
                col.formato = file.format({QStringLiteral("dd/mm/yyyy")});
            }
            colunas_.push_back(col);
        }
        // Needed whichever columns are shown: the sequence tells where a product line ends, the
        // description and code fill its total row, and the value feeds the sums per conservation
        // type.
        seqLinha_ = q.fieldByName(QStringLiteral("SEQUENCIAL_LINHA")).index();
        descricaoLinha_ = q.fieldByName(QStringLiteral("DESCRICAO_LINHA")).index();
        codigoLinha_ = q.fieldByName(QStringLiteral("CODIGO_LINHA")).index();
        valorTotal_ = q.fieldByName(QStringLiteral("VALOR_TOTAL")).index();
        negrito_ = file.format({QString(), true});
    }

    // linha_ is the next free row throughout. With one line of two rows and another of one, the
    // heading takes row 0, the first line rows 1 and 2 with its total on 3, the second row 4 with
    // its total on 5, and the grand total lands on row 6.
    void escreve() {
        escreveCabecalho();
        const qint64 linhas = q_.recordCount();
        Variant seqAnterior;
        for (qint64 r = 0; r < linhas; ++r) {
            const Variant seq = q_.valueAt(r, seqLinha_);
            // A change of SEQUENCIAL_LINHA closes one line and opens the next, so the query has to
            // deliver a line's rows together; a line that came back later would get a second block
            // and a second total. The first row is tested apart because seqAnterior does not yet
            // hold a row's value.
            if (r == 0 || !(seq == seqAnterior)) {
                if (r > 0)
                    fechaLinha();
                abreLinha(r);
            }
            seqAnterior = seq;
            escreveDetalhe(r);
            // Progress hook, optional. It gets the number of rows already written, so the first
            // call passes 1.
            if (dados_.aCadaLinha)
                dados_.aCadaLinha(r + 1);
        }
        if (linhas > 0)
            fechaLinha();
        // Set while the last row it takes is still the sheet's current one: this mode refuses
        // any range that reaches back past it.
        ultimoFiltrado_ = linha_ - 1;
        // The range covers the details and the line totals but not the grand total, which
        // therefore stays in view under a filter. With no rows it is the heading alone, 0 to 0.
        folha_.autofilter(0, 0, ultimoFiltrado_, int(colunas_.size()) - 1);
        escreveTotalGeral(linhas > 0);
        folha_.freezeRows(1);
        // Left to the end because the widest cell of a column is known only after the last row.
        // The margin of 2 is added before the cap is applied.
        for (size_t c = 0; c < colunas_.size(); ++c)
            folha_.setColumnWidth(int(c), std::min(colunas_[c].largura + 2, LarguraMaxima));
    }

    const std::vector<LinhaProduto>& linhasProduto() const { return linhasProduto_; }
    const QMap<QString, double>& valorPorConservacao() const { return conservacao_; }
    // Columns of "Estoque" (letters) and the rows its formulas over the data may take.
    QString letraDe(const char* campo) const {
        for (size_t c = 0; c < colunas_.size(); ++c)
            if (qstrcmp(colunas_[c].coluna->campo, campo) == 0)
                return columnName(int(c));
        return {};
    }
    // Counted from 0, so a formula needs one more. The line totals lie within this range; the
    // grand total does not.
    int ultimaLinhaDados() const { return ultimoFiltrado_; }

private:
    void escreveCabecalho() {
        for (size_t c = 0; c < colunas_.size(); ++c) {
            const QString titulo = QString::fromUtf8(colunas_[c].coluna->titulo);
            folha_.writeText(0, int(c), titulo, negrito_);
            colunas_[c].largura = titulo.size() + 2; // the filter's button takes two more
        }
        linha_ = 1;
    }

    // Has to run before the line's first detail is written, since it notes the row that detail is
    // about to take as the start of the line's SUBTOTAL range.
    void abreLinha(qint64 r) {
        LinhaProduto l;
        l.descricao = q_.valueAt(r, descricaoLinha_).toString();
        l.primeira = linha_;
        linhasProduto_.push_back(l);
        // When fechaLinha runs, the loop has already read the next line's row, so the code of the
        // line being closed is kept from its first row.
        codigoLinhaAtual_ = q_.valueAt(r, codigoLinha_);
        for (ColunaPlanilha& c : colunas_)
            c.somaLinha = 0;
    }

    void escreveDetalhe(qint64 r) {
        // Outline levels: details at 2, line totals at 1 and the grand total left at the top, so
        // collapsing the details leaves the totals standing.
        folha_.setRowLevel(linha_, 2);
        for (size_t c = 0; c < colunas_.size(); ++c)
            escreveCelula(r, int(c), colunas_[c]);
        ++linha_;
    }

    void escreveCelula(qint64 r, int c, ColunaPlanilha& col) {
        const Variant v = q_.valueAt(r, col.campo);
        switch (col.coluna->tipo) {
        case Tipo::Figura: {
            // A null figure leaves its cell blank and adds nothing. A zero is written as a number;
            // brancoQuandoZero acts through the cell format alone, not on the cell's content.
            if (v.isEmptyOrNull())
                return;
            const double x = v.toDouble();
            folha_.writeNumber(linha_, c, x, col.formato);
            col.somaLinha += x;
            col.somaGeral += x;
            col.largura = std::max<double>(col.largura, larguraFigura(x, col.decimais));
            return;
        }
        case Tipo::Conservacao: {
            // The column's field is the product's sequence, used here as the key into
            // dados_.conservacao. An empty sequence looks up -1, and a key that is not found shows
            // SemTipoConservacao.
            const QString tipo =
                dados_.conservacao.value(v.isEmptyOrNull() ? -1 : v.toInt64(), SemTipoConservacao);
            texto(c, tipo, col);
            // The sums per type are taken here because this column is present in both forms and so
            // is met once per row. A row without a value makes no entry, so a type whose rows all
            // lack one does not appear on the charts sheet.
            if (const Variant valor = q_.valueAt(r, valorTotal_); !valor.isEmptyOrNull())
                conservacao_[tipo] += valor.toDouble();
            return;
        }
        case Tipo::Data:
            if (!v.isEmptyOrNull()) {
                // floor drops the time of day, so that 45000.75 becomes 45000 and entries of the
                // same day hold equal values. A negative serial means the date cannot be written
                // as a number here, and it goes in as text instead.
                const double serial = qelta::exporting::workbookSerial(std::floor(v.toDateTime()));
                if (serial >= 0) {
                    folha_.writeNumber(linha_, c, serial, col.formato);
                    // The length of dd/mm/yyyy.
                    col.largura = std::max(col.largura, 10.0);
                } else {
                    texto(c, v.toString(), col);
                }
            }
            return;
        case Tipo::Valor:
            valor(c, v, col);
            return;
        }
    }

    // Chooses by the value's own type, so a code held as a number is stored as a number and sorts
    // as one. fechaLinha uses it too, so that a line's code takes the same type in the total row
    // as in the details.
    void valor(int c, const Variant& v, ColunaPlanilha& col) {
        if (v.isEmptyOrNull())
            return;
        if (v.isNumeric()) {
            const double x = v.toDouble();
            folha_.writeNumber(linha_, c, x);
            // There is no display format to measure by, so a whole number counts no decimals and a
            // fraction counts 3: 12 takes 2 characters, 12.5 takes 2 + 3 + 1 = 6.
            col.largura =
                std::max<double>(col.largura, larguraFigura(x, x == std::floor(x) ? 0 : 3));
        } else if (v.type() == VarType::Date) {
            folha_.writeDateTime(linha_, c, v.toDateTime());
            // Room for a day and a time to the second, as in dd/mm/yyyy hh:mm:ss.
            col.largura = std::max(col.largura, 19.0);
        } else {
            texto(c, v.toString(), col);
        }
    }

    void texto(int c, const QString& t, ColunaPlanilha& col) {
        folha_.writeText(linha_, c, t);
        col.largura = std::max<double>(col.largura, t.size());
    }

    // A SUBTOTAL over rows `de` to `ate` (from 0) of a column; totals inside are left out by
    // SUBTOTAL itself, and so are rows a filter hides.
    static QString subtotal(int c, int de, int ate) {
        // Rows come in counted from 0 and formulas count from 1: column 9 with rows 1 to 2 gives
        // SUBTOTAL(9,J2:J3). The 9 inside the formula is SUBTOTAL's number for a sum and has
        // nothing to do with the column.
        const QString letra = columnName(c);
        return QStringLiteral("SUBTOTAL(9,%1%2:%1%3)").arg(letra).arg(de + 1).arg(ate + 1);
    }

    // Writes the total on the row just below the line's last detail, so the range runs from
    // l.primeira to linha_ - 1. It holds at least one row, because escreve() follows abreLinha
    // with a detail before it can come here.
    void fechaLinha() {
        LinhaProduto& l = linhasProduto_.back();
        l.total = linha_;
        folha_.setRowLevel(linha_, 1);
        // Repeating the code in the total row means that a filter on the line's code keeps the
        // total together with its rows.
        valor(0, codigoLinhaAtual_, colunas_[0]);
        const QString titulo = TextoTotal + l.descricao;
        folha_.writeText(linha_, 1, titulo, negrito_);
        colunas_[1].largura = std::max<double>(colunas_[1].largura, titulo.size());
        for (size_t c = 0; c < colunas_.size(); ++c) {
            ColunaPlanilha& col = colunas_[c];
            if (!col.coluna->somada)
                continue;
            // The sum gathered in memory goes in as the formula's stored result, which is what a
            // program that opens the file without recalculating will show.
            folha_.writeFormula(linha_, int(c), subtotal(int(c), l.primeira, linha_ - 1),
                                col.somaLinha, col.formatoTotal);
            if (qstrcmp(col.coluna->campo, "VALOR_TOTAL") == 0)
                l.valor = col.somaLinha;
            else if (qstrcmp(col.coluna->campo, "PESO") == 0)
                l.peso = col.somaLinha;
        }
        ++linha_;
    }

    // Needs the last line to be closed already: the range runs from row 1 to the row above, line
    // totals included, and SUBTOTAL passes over those because they are SUBTOTALs themselves.
    void escreveTotalGeral(bool haLinhas) {
        folha_.writeText(linha_, 1, TextoTotalGeral, negrito_);
        for (size_t c = 0; c < colunas_.size(); ++c) {
            ColunaPlanilha& col = colunas_[c];
            if (!col.coluna->somada)
                continue;
            // Without rows the total sits on row 1 and its range would be 1 to 0, for example
            // J2:J1, which takes in the total's own cell and makes a circular reference. A plain 0
            // is written instead.
            if (haLinhas)
                folha_.writeFormula(linha_, int(c), subtotal(int(c), 1, linha_ - 1), col.somaGeral,
                                    col.formatoTotal);
            else
                folha_.writeNumber(linha_, int(c), 0, col.formatoTotal);
            col.largura = std::max<double>(col.largura, larguraFigura(col.somaGeral, col.decimais));
        }
        ++linha_;
    }

    qelta::db::Query& q_;
    const TPlanilhaEstoque& dados_;
    XlsxSheet folha_;
    std::vector<ColunaPlanilha> colunas_;
    int seqLinha_ = -1;
    int descricaoLinha_ = -1;
    int codigoLinha_ = -1;
    int valorTotal_ = -1;
    lxw_format* negrito_ = nullptr;
    int linha_ = 0;
    int ultimoFiltrado_ = 0;
    Variant codigoLinhaAtual_;
    std::vector<LinhaProduto> linhasProduto_;
    QMap<QString, double> conservacao_;
};

// The first row's value of a column, as text; empty when there is no row.
QString primeiroValor(qelta::db::Query& q, const char* campo) {
    // Row 0 is read by its number below, so an empty result has to be caught first.
    if (q.recordCount() == 0)
        return {};
    const Variant v = q.valueAt(0, q.fieldByName(QString::fromLatin1(campo)).index());
    return v.isEmptyOrNull() ? QString() : v.toString();
}

QString simNao(bool marcado) {
    return marcado ? QStringLiteral("Sim") : QStringLiteral("Não");
}

void escreveFiltros(XlsxFile& file, qelta::db::Query& q, const TPlanilhaEstoque& dados) {
    // Both workbooks name this sheet second in their lists, so index 1 holds for the stock and the
    // ageing report alike.
    XlsxSheet folha = file.sheet(1);
    const TCabecalhoEstoque& c = dados.cabecalho;
    lxw_format* negrito = file.format({QString(), true});
    lxw_format* dataHora = file.format({QStringLiteral("dd/mm/yyyy hh:mm")});
    const double emissao = qelta::exporting::workbookSerial(dados.emissao);

    int linha = 0;
    double largura = 0;
    // Both lambdas share linha by reference and move it on by one row, so the sheet's order is
    // simply the order of the calls below. An optional filter that is skipped leaves no gap.
    auto texto = [&](const QString& legenda, const QString& valor) {
        folha.writeText(linha, 0, legenda, negrito);
        folha.writeText(linha, 1, valor);
        largura = std::max<double>(largura, valor.size());
        ++linha;
    };
    // Writes the moment of issue as a real date. When it has no valid serial the legend still
    // takes its row, with the value left blank. The stock's moment and the issue's are the same
    // dados.emissao.
    auto momento = [&](const QString& legenda) {
        folha.writeText(linha, 0, legenda, negrito);
        if (emissao >= 0)
            folha.writeNumber(linha, 1, emissao, dataHora);
        ++linha;
    };
    texto(QStringLiteral("Relatório"), QStringLiteral("EST026 - ") + tituloEstoque(c));
    texto(QStringLiteral("Empresa:"), primeiroValor(q, "P_EMPRESA"));
    if (mostraEstoqueEm(c))
        momento(QStringLiteral("Estoque em:"));
    if (c.DataBase)
        texto(QStringLiteral("Data Base:"), c.TextoDataBase);
    if (c.DataProducao)
        texto(QStringLiteral("Período:"), textoPeriodo(c));
    texto(QStringLiteral("Linha:"), textoFiltro(c.Linha));
    texto(QStringLiteral("Câmara:"), textoFiltro(c.Camara));
    if (c.MixProduto)
        texto(QStringLiteral("Mix de Produto:"), c.cabecalhoMixProduto);
    texto(QStringLiteral("Contrato:"), textoFiltro(c.Contrato));
    texto(QStringLiteral("Tipo Conservação:"), textoFiltro(c.TipoConservacao));
    texto(QStringLiteral("SIF:"), c.cabecalhoSIF);
    texto(QStringLiteral("Produto:"), textoFiltro(c.Produto));
    texto(QStringLiteral("Espécie Movimento:"), c.cabecalhoEspecieMovimento);
    texto(QStringLiteral("Almoxarifado"), textoFiltro(c.Almoxarifado));
    texto(QStringLiteral("Dias Estoque"), textoDiasEstoque(c));
    texto(QStringLiteral("Listar Somente Caixas em Câmaras Disponíveis para Venda"),
          simNao(c.ListarSomenteCaixasDisponivel));
    texto(QStringLiteral("Listar Caixas com produção \"Bloqueada\""),
          simNao(c.ListarCaixasProducaoBloqueada));
    texto(QStringLiteral("Usuário:"), primeiroValor(q, "USUARIO"));
    momento(QStringLiteral("Emissão"));
    // 55 characters is the length of the longest legend, the one on boxes in chambers available
    // for sale.
    folha.setColumnWidth(0, 55);
    // momento does not measure what it writes, so the floor of 16 stands in for it: dd/mm/yyyy
    // hh:mm is 16 characters.
    folha.setColumnWidth(1, std::min(std::max(largura, 16.0) + 2, LarguraMaxima));
}

// The figures the charts draw, as formulas over "Estoque" that keep their values too.
void escreveGraficos(XlsxFile& file, const EscritaEstoque& estoque) {
    // Needs estoque.escreve() to have finished: the formulas below use the total rows, the last
    // data row and the sums per type that it leaves behind.
    XlsxSheet folha = file.sheet(2);
    lxw_format* negrito = file.format({QString(), true});
    lxw_format* decimal = file.format({workbookNumberFormat(FormatoDecimal, false)});
    const QString valor = estoque.letraDe("VALOR_TOTAL");
    const QString peso = estoque.letraDe("PESO");

    const auto& linhas = estoque.linhasProduto();
    folha.writeText(0, 0, QStringLiteral("Linha"), negrito);
    folha.writeText(0, 1, QStringLiteral("Valor Total"), negrito);
    folha.writeText(0, 2, QStringLiteral("Peso (kg)"), negrito);
    int r = 1;
    for (const LinhaProduto& l : linhas) {
        folha.writeText(r, 0, l.descricao);
        // Points at the line's total row on "Estoque", one more than the row counted from 0: a
        // total on row 3 gives column M, cell M4, in the analytic form. Since that cell is a
        // SUBTOTAL, a filter set on "Estoque" changes the charts as well.
        folha.writeFormula(r, 1,
                           QStringLiteral("%1!%2%3").arg(FolhaEstoque, valor).arg(l.total + 1),
                           l.valor, decimal);
        folha.writeFormula(r, 2, QStringLiteral("%1!%2%3").arg(FolhaEstoque, peso).arg(l.total + 1),
                           l.peso, decimal);
        ++r;
    }
    // r is already one past the last line. With no lines this is 0, and the column charts below
    // are skipped.
    const int ultimaLinha = r - 1;

    // Leaves two blank rows between the tables. Two lines occupy rows 1 and 2, r is then 3, and
    // the second heading goes on row 5.
    const int inicioConservacao = r + 2;
    r = inicioConservacao;
    folha.writeText(r, 0, QStringLiteral("Tipo Conservação"), negrito);
    folha.writeText(r, 1, QStringLiteral("Valor Total"), negrito);
    ++r;
    const QString tipo = estoque.letraDe("SEQUENCIAL_PRODUTO");
    const int ultimaDados = estoque.ultimaLinhaDados() + 1;
    const auto& tipos = estoque.valorPorConservacao();
    for (auto it = tipos.cbegin(); it != tipos.cend(); ++it, ++r) {
        folha.writeText(r, 0, it.key());
        // Adds up the values whose type equals the name in column A of this same row. With data
        // down to row 6 and the table's row at 7, the analytic form gives SUMIF over $E$2:$E$6, A7
        // and $M$2:$M$6. The line totals fall within those ranges but are not counted, as their
        // type cell is blank. Unlike SUBTOTAL, SUMIF also counts rows hidden by a filter.
        folha.writeFormula(r, 1,
                           QStringLiteral("SUMIF(%1!$%2$2:$%2$%3,A%4,%1!$%5$2:$%5$%3)")
                               .arg(FolhaEstoque, tipo)
                               .arg(ultimaDados)
                               .arg(r + 1)
                               .arg(valor),
                           it.value(), decimal);
    }
    folha.setColumnWidth(0, 40);
    folha.setColumnWidth(1, 18);
    folha.setColumnWidth(2, 18);

    const QString graficos = FolhaGraficos;
    // Value and weight each on their own axis: kilograms run about a tenth of the value, and
    // on one shared axis their bars would barely show.
    if (!linhas.empty()) {
        // First row, first column, last row, last column, counted from 0: the line names below the
        // heading in column A, shared by both column charts.
        const qelta::exporting::CellRange nomes{graficos, 1, 0, ultimaLinha, 0};
        const auto barras = [&](const QString& titulo, const QString& serie, int coluna) {
            Chart c;
            c.kind = ChartKind::Column;
            c.title = titulo;
            c.valueFormat = QStringLiteral("#,##0");
            c.series.push_back({serie, nomes, {graficos, 1, coluna, ultimaLinha, coluna}});
            return c;
        };
        // The charts start at column E, clear of the tables in A to C, and 22 rows apart at rows
        // 0, 22 and 44 so that they do not overlap.
        folha.insertChart(
            0, 4, barras(QStringLiteral("Valor por linha"), QStringLiteral("Valor Total"), 1), 2,
            1.4);
        folha.insertChart(22, 4,
                          barras(QStringLiteral("Peso por linha"), QStringLiteral("Peso (kg)"), 2),
                          2, 1.4);
    }
    if (!tipos.isEmpty()) {
        Chart pizza;
        pizza.kind = ChartKind::Pie;
        pizza.title = QStringLiteral("Valor por tipo de conservação");
        // The types follow their heading directly: with the heading on row 5 and two types, the
        // slices come from rows 6 to 7.
        const int primeiro = inicioConservacao + 1;
        const int ultimo = inicioConservacao + int(tipos.size());
        pizza.series.push_back({QStringLiteral("Valor Total"),
                                {graficos, primeiro, 0, ultimo, 0},
                                {graficos, primeiro, 1, ultimo, 1}});
        folha.insertChart(44, 4, pizza, 1.4, 1.4);
    }
}

// --- the ageing sheet

constexpr int PrimeiraFigura = 4; // Linha, Descrição da Linha, Produto, Descrição
// One block of three columns for each age bucket, and a last one for the product's totals. A block
// number equal to FaixasIdade.size() therefore means the totals.
constexpr int Blocos = int(estoque::FaixasIdade.size()) + 1;

// Builds the field name of one figure: medida 0 is boxes, 1 weight and 2 value. A bucket's field
// is the measure, an underscore and the bucket's suffix; the totals block has plain names, where
// the value is called VALOR_TOTAL.
QString campoIdade(int bloco, int medida) {
    static const char* const medidas[] = {"CAIXAS", "PESO", "VALOR"};
    static const char* const totais[] = {"CAIXAS", "PESO", "VALOR_TOTAL"};
    if (bloco == int(estoque::FaixasIdade.size()))
        return QString::fromLatin1(totais[medida]);
    return QString::fromLatin1(medidas[medida]) + u'_' + estoque::sufixoFaixa(size_t(bloco));
}

// Writes the ageing sheet: one row per row of the pipeline, a total per product line, the grand
// total with the shares beneath it, and then the chart's table and the chart. Unlike
// EscritaEstoque it passes the current row along as an argument and a return value instead of
// keeping it in a member.
class EscritaIdade {
public:
    EscritaIdade(qelta::db::Query& q, const TPlanilhaEstoque& dados, XlsxFile& file)
        : pipeline_(QStringLiteral("Idade"), q)
        , dados_(dados)
        , folha_(file.sheet(0)) {
        negrito_ = file.format({QString(), true});
        for (int m = 0; m < 3; ++m) {
            const QString codigo =
                workbookNumberFormat(m == 0 ? FormatoInteiro : FormatoDecimal, true);
            formatos_[m] = file.format({codigo});
            formatosTotal_[m] = file.format({codigo, true});
        }
        percentual_ = file.format({QStringLiteral("0.0%"), true});
        // The order fixed here carries the rest of the class: entry c of campos_ belongs to block
        // c / 3 and measure c % 3, and stands in column PrimeiraFigura + c. formatos_, somas and
        // geral_ are read by that same rule.
        for (int bloco = 0; bloco < Blocos; ++bloco)
            for (int m = 0; m < 3; ++m)
                campos_.push_back(pipeline_.fieldIndex(campoIdade(bloco, m)));
        codigoLinha_ = pipeline_.fieldIndex(QStringLiteral("CODIGO_LINHA"));
        descricaoLinha_ = pipeline_.fieldIndex(QStringLiteral("DESC_LINHA"));
        seqLinha_ = pipeline_.fieldIndex(QStringLiteral("SEQUENCIAL_LINHA"));
        codigoProduto_ = pipeline_.fieldIndex(QStringLiteral("CODIGO_PRODUTO"));
        descricaoProduto_ = pipeline_.fieldIndex(QStringLiteral("DESCRICAO_PRODUTO"));
    }

    void escreve() {
        escreveCabecalho();
        int r = 1;
        qint64 produtos = 0;
        Variant seqAnterior;
        for (pipeline_.first(); !pipeline_.eof(); pipeline_.next()) {
            const Variant seq = pipeline_.value(seqLinha_);
            // Relies on a product line's rows arriving together, as a change of sequence closes
            // the line. produtos also serves as the first-row test, when there is no earlier
            // sequence to compare with.
            if (produtos == 0 || !(seq == seqAnterior)) {
                if (produtos > 0)
                    r = fechaLinha(r);
                // The total row is -1 until fechaLinha sets it, and the sums start at zero, one
                // for each entry of campos_.
                linhas_.push_back({pipeline_.value(codigoLinha_),
                                   pipeline_.value(descricaoLinha_).toString(), r, -1,
                                   std::vector<double>(campos_.size())});
            }
            seqAnterior = seq;
            escreveProduto(r++);
            ++produtos;
            if (dados_.aCadaLinha)
                dados_.aCadaLinha(produtos);
        }
        if (produtos > 0)
            r = fechaLinha(r);
        // Set before the grand total is written, for the same reason as on "Estoque": r - 1, the
        // last line total, is still the current row.
        folha_.autofilter(0, 0, r - 1, PrimeiraFigura + int(campos_.size()) - 1);
        r = escreveTotalGeral(r, produtos > 0);
        // r is the first free row after the shares, so two blank rows separate them from the
        // chart's table.
        escreveGrafico(r + 2);
        folha_.freezeRows(1);
        folha_.setColumnWidth(0, 8);
        folha_.setColumnWidth(1, 30);
        folha_.setColumnWidth(2, 10);
        folha_.setColumnWidth(3, 40);
        // Widths are fixed here rather than measured: boxes, the first of each three, get 10 and
        // weights and values 16.
        for (size_t c = 0; c < campos_.size(); ++c)
            folha_.setColumnWidth(PrimeiraFigura + int(c), c % 3 == 0 ? 10 : 16);
    }

private:
    // One product line. The entries stay in linhas_ after their rows are written, because
    // escreveGrafico needs the total rows and the sums again.
    struct Linha {
        Variant codigo;
        QString descricao;
        int primeira;
        int total;
        std::vector<double> somas;
    };

    QString texto(estoque::TextoIdade t) const {
        return estoque::textoIdade(t, dados_.cabecalho.Idioma);
    }

    void escreveCabecalho() {
        using estoque::TextoIdade;
        folha_.writeText(0, 0, texto(TextoIdade::Linha), negrito_);
        folha_.writeText(0, 1, texto(TextoIdade::Descricao), negrito_);
        folha_.writeText(0, 2, texto(TextoIdade::Produto), negrito_);
        folha_.writeText(0, 3, texto(TextoIdade::Descricao), negrito_);
        const TextoIdade medidas[] = {TextoIdade::Caixas, TextoIdade::Peso, TextoIdade::Valor};
        for (int bloco = 0; bloco < Blocos; ++bloco) {
            const QString faixa = bloco == int(estoque::FaixasIdade.size())
                                      ? texto(TextoIdade::Total)
                                      : QString::fromLatin1(estoque::FaixasIdade[bloco].nome);
            for (int m = 0; m < 3; ++m)
                folha_.writeText(0, PrimeiraFigura + bloco * 3 + m,
                                 texto(medidas[m]) + u' ' + faixa, negrito_);
        }
    }

    void escreveProduto(int r) {
        folha_.setRowLevel(r, 2);
        // escreve() has just added or kept this entry, so the last one is the line this product
        // belongs to. Its code and description are repeated on each product row, which lets a
        // filter work on them.
        Linha& l = linhas_.back();
        valor(r, 0, l.codigo);
        folha_.writeText(r, 1, l.descricao);
        valor(r, 2, pipeline_.value(codigoProduto_));
        folha_.writeText(r, 3, pipeline_.value(descricaoProduto_).toString());
        for (size_t c = 0; c < campos_.size(); ++c) {
            const Variant v = pipeline_.value(campos_[c]);
            // A null figure leaves a blank cell and does not touch the sum, which agrees with how
            // SUBTOTAL treats a blank.
            if (v.isEmptyOrNull())
                continue;
            folha_.writeNumber(r, PrimeiraFigura + int(c), v.toDouble(), formatos_[c % 3]);
            l.somas[c] += v.toDouble();
        }
    }

    void valor(int r, int c, const Variant& v) {
        if (v.isEmptyOrNull())
            return;
        if (v.isNumeric())
            folha_.writeNumber(r, c, v.toDouble());
        else
            folha_.writeText(r, c, v.toString());
    }

    static QString subtotal(int c, int de, int ate) {
        return QStringLiteral("SUBTOTAL(9,%1%2:%1%3)").arg(columnName(c)).arg(de + 1).arg(ate + 1);
    }

    // Takes the row for the total and returns the next free one. The line's details lie from
    // l.primeira to r - 1.
    int fechaLinha(int r) {
        Linha& l = linhas_.back();
        l.total = r;
        folha_.setRowLevel(r, 1);
        valor(r, 0, l.codigo);
        folha_.writeText(r, 1,
                         texto(estoque::TextoIdade::TotalLinha) + l.codigo.toString(), negrito_);
        for (size_t c = 0; c < campos_.size(); ++c) {
            const int coluna = PrimeiraFigura + int(c);
            folha_.writeFormula(r, coluna, subtotal(coluna, l.primeira, r - 1), l.somas[c],
                                formatosTotal_[c % 3]);
            // Gives geral_ its size, filled with zeros, at the first line closed; later calls find
            // the size already right and leave the sums alone.
            geral_.resize(campos_.size());
            geral_[c] += l.somas[c];
        }
        return r + 1;
    }

    int escreveTotalGeral(int r, bool haLinhas) {
        // With no rows fechaLinha has not run and geral_ is still empty, so it is sized here
        // before it is read.
        geral_.resize(campos_.size());
        folha_.writeText(r, 1, texto(estoque::TextoIdade::TotalGeral), negrito_);
        for (size_t c = 0; c < campos_.size(); ++c) {
            const int coluna = PrimeiraFigura + int(c);
            if (haLinhas)
                folha_.writeFormula(r, coluna, subtotal(coluna, 1, r - 1), geral_[c],
                                    formatosTotal_[c % 3]);
            else
                folha_.writeNumber(r, coluna, 0, formatosTotal_[c % 3]);
        }
        // Each bucket's share of the whole stock, boxes of boxes, kilograms of kilograms.
        const int p = r + 1;
        folha_.writeText(p, 1, texto(estoque::TextoIdade::Participacao), negrito_);
        // Start of the totals block, the last three entries. With five buckets there would be 18
        // entries and total would be 15; entry 4, the weight of the second bucket, is then divided
        // by entry 16, the total weight.
        const size_t total = campos_.size() - 3;
        for (size_t c = 0; c < campos_.size(); ++c) {
            const int coluna = PrimeiraFigura + int(c);
            const int colunaTotal = PrimeiraFigura + int(total + c % 3);
            const double todo = geral_[total + c % 3];
            // Avoids dividing by zero for the stored result; the share's cell stays blank.
            if (todo == 0)
                continue;
            folha_.writeFormula(p, coluna,
                                QStringLiteral("IF(%1%3=0,0,%2%3/%1%3)")
                                    .arg(columnName(colunaTotal), columnName(coluna))
                                    .arg(r + 1),
                                geral_[c] / todo, percentual_);
        }
        return p + 1;
    }

    // Value by bucket and line, drawn as one bar per line cut into its buckets.
    void escreveGrafico(int inicio) {
        using estoque::FaixasIdade;
        // The totals block is left out: the buckets stacked in a bar already add up to it.
        const int faixas = int(FaixasIdade.size());
        folha_.writeText(inicio, 0, texto(estoque::TextoIdade::Linha), negrito_);
        for (int f = 0; f < faixas; ++f)
            folha_.writeText(inicio, 1 + f,
                             texto(estoque::TextoIdade::Dias)
                                 .arg(QString::fromLatin1(FaixasIdade[f].nome)),
                             negrito_);
        lxw_format* decimal = formatos_[2];
        int r = inicio + 1;
        for (const Linha& l : linhas_) {
            folha_.writeText(r, 0, l.descricao);
            for (int f = 0; f < faixas; ++f) {
                // The value is the third measure of its block: for bucket 1 this is 4 + 3 + 2 = 9,
                // column J. The table lies on the same sheet as the totals, so the formulas carry
                // no sheet name.
                const int origem = PrimeiraFigura + f * 3 + 2;
                folha_.writeFormula(r, 1 + f,
                                    QStringLiteral("%1%2").arg(columnName(origem)).arg(l.total + 1),
                                    l.somas[size_t(f * 3 + 2)], decimal);
            }
            ++r;
        }
        // The heading stays even without lines, but a chart would have no rows to take its ranges
        // from.
        if (linhas_.empty())
            return;
        Chart c;
        c.kind = ChartKind::StackedBar;
        c.title = texto(estoque::TextoIdade::GraficoValor);
        c.valueFormat = QStringLiteral("#,##0");
        // r is one past the last line of the table, so the names run from the row under the
        // heading to r - 1 in column A. Each bucket's series takes the same rows in its own
        // column.
        const qelta::exporting::CellRange nomes{FolhaIdade, inicio + 1, 0, r - 1, 0};
        for (int f = 0; f < faixas; ++f)
            c.series.push_back({texto(estoque::TextoIdade::Dias)
                                    .arg(QString::fromLatin1(FaixasIdade[f].nome)),
                                nomes,
                                {FolhaIdade, inicio + 1, 1 + f, r - 1, 1 + f}});
        // Tall enough for a bar a line: twenty lines in the demo plant.
        folha_.insertChart(inicio, faixas + 2, c, 2, std::max(1.4, 0.1 * linhas_.size()));
    }

    PipelineIdade pipeline_;
    const TPlanilhaEstoque& dados_;
    XlsxSheet folha_;
    lxw_format* negrito_ = nullptr;
    lxw_format* formatos_[3] = {};
    lxw_format* formatosTotal_[3] = {};
    lxw_format* percentual_ = nullptr;
    // Pipeline field indexes by block and then measure, as the constructor fills them.
    std::vector<int> campos_;
    int codigoLinha_ = -1, descricaoLinha_ = -1, seqLinha_ = -1;
    int codigoProduto_ = -1, descricaoProduto_ = -1;
    std::vector<Linha> linhas_;
    std::vector<double> geral_;
};

} // namespace

// Maps a product's sequence to the description of its conservation type. The join drops products
// that have no matching type, so a lookup has to expect missing keys, as escreveCelula does with
// SemTipoConservacao.
QHash<qint64, QString> tiposConservacaoProdutos(const QString& databaseName) {
    qelta::db::Query q(databaseName);
    q.setSql({QStringLiteral("SELECT p.sequencial_produto, t.descricao"),
              QStringLiteral("  FROM qelta_ven.produto p, qelta_ven.tipo_conservacao t"),
              QStringLiteral(" WHERE t.id_tipo_conservacao = p.id_tipo_conservacao")});
    q.open();
    QHash<qint64, QString> tipos;
    // A type without a description is left out as well, so its products are treated like those
    // without a type.
    for (q.first(); !q.eof(); q.next())
        if (!q.field(1).isNull())
            tipos.insert(q.field(0).asLargeInt(), q.field(1).asString());
    return tipos;
}

// The charts come last because they read what estoque.escreve() leaves behind. Saving is left to
// the caller, which commits the file afterwards.
void escrevePlanilhaEstoque(qelta::db::Query& Q_Linha, const TPlanilhaEstoque& dados,
                            XlsxFile& file) {
    escreveFiltros(file, Q_Linha, dados);
    EscritaEstoque estoque(Q_Linha, dados, file);
    estoque.escreve();
    escreveGraficos(file, estoque);
}

void gravaPlanilhaEstoque(qelta::db::Query& Q_Linha, const TPlanilhaEstoque& dados,
                          const QString& target) {
    // The order of the names sets the sheet numbers the writers use: 0 for the stock, 1 for the
    // filters, 2 for the charts.
    XlsxFile file(target, {FolhaEstoque, FolhaFiltros, FolhaGraficos});
    escrevePlanilhaEstoque(Q_Linha, dados, file);
    file.commit();
}

// The same workbook as above, written to an output the caller has opened instead of to a named
// target.
void gravaPlanilhaEstoque(qelta::db::Query& Q_Linha, const TPlanilhaEstoque& dados,
                          qelta::OutputFile& output) {
    XlsxFile file(output, {FolhaEstoque, FolhaFiltros, FolhaGraficos});
    escrevePlanilhaEstoque(Q_Linha, dados, file);
    file.commit();
}

void gravaPlanilhaIdade(qelta::db::Query& Q_Idade, const TPlanilhaEstoque& dados,
                        const QString& target) {
    // Two sheets here, as the ageing chart sits on the data's own sheet. The filters stay at index
    // 1, where escreveFiltros expects them.
    XlsxFile file(target, {FolhaIdade, FolhaFiltros});
    escreveFiltros(file, Q_Idade, dados);
    // The writer is a temporary, gone by the end of this statement, so its references and the
    // pipeline end before the file is committed.
    EscritaIdade(Q_Idade, dados, file).escreve();
    file.commit();
}

void gravaPlanilhaIdade(qelta::db::Query& Q_Idade, const TPlanilhaEstoque& dados,
                        qelta::OutputFile& output) {
    XlsxFile file(output, {FolhaIdade, FolhaFiltros});
    escreveFiltros(file, Q_Idade, dados);
    EscritaIdade(Q_Idade, dados, file).escreve();
    file.commit();
}
