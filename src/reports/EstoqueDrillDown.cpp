// The statements behind a line of the stock report and the previews that show them. A line is
// read back from the query that printed it (valueAt: the first preview may still be laying that
// query out). Its product narrows the boxes by SEQUENCIAL_PRODUTO, a number: the product-code
// condition of the stock query compares a text column with a number through DECODE, which no
// index serves, on the plant file as on the plant's server. An analytic line's boxes are those of
// its group: the same line, supplier, document and entry date, compared through DECODE, which
// takes two nulls as equal (a box without a receipt has no supplier), the entry date as text to
// the second so that no rounding of a day fraction loses a box.
#include "reports/EstoqueDrillDown.h"

#include "core/FormatFloat.h"
#include "core/FormatSettings.h"
#include "data/U_Qelta.h"
#include "db/Query.h"
#include "forms/base/PreviewDrillDown.h"
#include "lang/LangDispatcher.h"
#include "reports/EstoqueCaixasLayout.h"
#include "reports/EstoqueFiltros.h"
#include "reports/EstoqueQuery.h"

#include <QApplication>

using qelta::Variant;
using qelta::db::Query;

namespace {

// The boxes of one product, by the index on their product.
const QString CondicaoProduto =
    QStringLiteral("           AND V.SEQUENCIAL_PRODUTO = :P_SEQUENCIAL_PRODUTO");

// What a double-click opens, in Portuguese, Spanish and English.
const char* const DicaAnalitico[3] = {"Duplo clique: o analítico do produto %1",
                                      "Doble clic: el analítico del producto %1",
                                      "Double-click: the analytic report of product %1"};
const char* const DicaCaixas[3] = {"Duplo clique: as %1 caixas desta linha",
                                   "Doble clic: las %1 cajas de esta línea",
                                   "Double-click: the %1 boxes of this line"};
const char* const DicaCaixa[3] = {"Duplo clique: a caixa desta linha",
                                  "Doble clic: la caja de esta línea",
                                  "Double-click: the box of this line"};

Variant valor(Query& q, qint64 registro, const char* campo) {
    return q.valueAt(registro, q.fieldByName(QString::fromLatin1(campo)).index());
}

QString texto(const Variant& v) {
    return v.isEmptyOrNull() ? QString() : v.toString();
}

// A product code as the product field holds it: the number, in decimal.
QString codigoProduto(const Variant& v) {
    return v.isEmptyOrNull() ? QString() : QString::number(v.toInt64());
}

// A date and time to the second, as TO_CHAR(..., 'YYYYMMDDHH24MISS') writes it.
Variant segundos(const Variant& v) {
    if (v.isEmptyOrNull())
        return Variant::null();
    QDateTime t = qelta::toQDateTime(v.toDateTime());
    const int ms = t.time().msec();
    t = t.addMSecs(ms >= 500 ? 1000 - ms : -ms);
    return Variant::string(t.toString(QStringLiteral("yyyyMMddHHmmss")));
}

void copiaParametro(const qelta::db::Param& de, qelta::db::Param& para) {
    switch (de.dataType()) {
    case qelta::db::FieldType::Date:
        para.setAsDate(de.value().toDateTime());
        break;
    case qelta::db::FieldType::Integer:
        para.setAsInteger(de.value().toInt());
        break;
    default:
        para.setValue(de.value());
    }
}

// Switches the regions of `destino` as the run switched those of `origem`, and binds its
// parameters to the values the run bound.
void comoAConsulta(Query& destino, Query& origem) {
    for (const auto& [tag, ativa] : EstadoTagsSQL(origem.text()))
        AtivaTagsSQL(destino, {tag}, ativa);
    for (int i = 0; i < destino.paramCount(); ++i) {
        qelta::db::Param& p = destino.param(i);
        if (const qelta::db::Param* de = origem.findParam(p.name()); de && de->isBound())
            copiaParametro(*de, p);
    }
}

bool analitico(const TCabecalhoEstoque& c) {
    return c.Opcao == 1;
}

// The busy cursor over every window while a statement runs on this thread.
struct Espera {
    Espera() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Espera() { QApplication::restoreOverrideCursor(); }
};

void abreAnalitico(TF_Preview& preview, Query& consulta, const TCabecalhoEstoque& cabecalho,
                   qint64 registro) {
    Query linhas(consulta.databaseName());
    {
        const Espera espera;
        abreAnaliticoDoProduto(linhas, consulta, registro);
    }
    TCabecalhoEstoque c = cabecalho;
    c.Produto = {codigoProduto(valor(consulta, registro, "CODIGO_PRODUTO")),
                 texto(valor(consulta, registro, "DESCRICAO_PRODUTO"))};
    c.Opcao = 1;
    EstoqueReportLayout layout(
        linhas, [c] { return c; }, [] { return LogotipoEmpresa(); });
    qelta::report::Report& report = layout.ppReport_Linha();
    report.setDevice(qelta::report::DeviceType::Screen);
    report.allowPrintToFile = true;
    ExecutaPreviewSobre(preview, report,
                        [&](TF_Preview& novo) { instalaDetalheEstoque(novo, linhas, c); });
}

void abreCaixas(TF_Preview& preview, Query& consulta, const TCabecalhoEstoque& cabecalho,
                qint64 registro) {
    Query caixas(consulta.databaseName());
    {
        const Espera espera;
        abreCaixasDaLinha(caixas, consulta, registro);
    }
    TCabecalhoCaixas c;
    c.Filtros = cabecalho;
    c.Empresa = texto(valor(consulta, registro, "P_EMPRESA"));
    c.Linha = texto(valor(consulta, registro, "DESCRICAO_LINHA"));
    c.Produto = {codigoProduto(valor(consulta, registro, "CODIGO_PRODUTO")),
                 texto(valor(consulta, registro, "DESCRICAO_PRODUTO"))};
    const Variant fornecedor = valor(consulta, registro, "CODIGO_FORNECEDOR");
    if (!fornecedor.isEmptyOrNull())
        c.Fornecedor = codigoProduto(fornecedor) + QStringLiteral(" - ") +
                       texto(valor(consulta, registro, "RAZAO_SOCIAL"));
    c.Documento = texto(valor(consulta, registro, "DOCUMENTO"));
    const Variant entrada = valor(consulta, registro, "data_entrada");
    if (!entrada.isEmptyOrNull())
        c.DataCusto = qelta::formatDateTime(QStringLiteral("dd/mm/yyyy"), entrada.toDateTime());
    EstoqueCaixasLayout layout(caixas, c, estoque::idiomaAtivo(),
                               [] { return LogotipoEmpresa(); });
    qelta::report::Report& report = layout.report();
    report.setDevice(qelta::report::DeviceType::Screen);
    ExecutaPreviewSobre(preview, report, {});
}

} // namespace

void abreAnaliticoDoProduto(Query& linhas, Query& consulta, qint64 registro) {
    linhas.close();
    linhas.setSql(textoConsultaEstoque({CondicaoProduto}));
    comoAConsulta(linhas, consulta);
    linhas.paramByName(QStringLiteral("P_CODIGO_PRODUTO"))
        .setAsFloat(valor(consulta, registro, "CODIGO_PRODUTO").toDouble());
    linhas.paramByName(QStringLiteral("P_SEQUENCIAL_PRODUTO"))
        .setValue(valor(consulta, registro, "SEQUENCIAL_PRODUTO"));
    linhas.paramByName(QStringLiteral("litar_fornecedor")).setAsInteger(1);
    linhas.open();
    linhas.recordCount(); // the layout reads memory, never the database
}

void abreCaixasDaLinha(Query& caixas, Query& consulta, qint64 registro) {
    caixas.close();
    // clang-format off
    caixas.setSql(QStringList{
        QStringLiteral("SELECT TM.NUMERO_CAIXA,"),
        QStringLiteral("       TM.DATA_PRODUCAO,"),
        QStringLiteral("       TM.CODIGO_CAMARA,"),
        QStringLiteral("       TM.DESCRICAO_CAMARA,"),
        QStringLiteral("       TM.DIAS_ESTOQUE,"),
        QStringLiteral("       NVL(TM.PESO,0) PESO,"),
        QStringLiteral("       1 CAIXAS,"),
        QStringLiteral("       USER USUARIO"),
        QStringLiteral(" FROM("),
    } + textoCaixasEstoque({CondicaoProduto}) + QStringList{
        QStringLiteral("     )TM"),
        QStringLiteral(" WHERE TM.SEQUENCIAL_LINHA = :L_SEQUENCIAL_LINHA"),
        QStringLiteral("   AND DECODE(TM.CODIGO_FORNECEDOR, :L_CODIGO_FORNECEDOR, 1, 0) = 1"),
        QStringLiteral("   AND DECODE(TM.RAZAO_SOCIAL, :L_RAZAO_SOCIAL, 1, 0) = 1"),
        QStringLiteral("   AND DECODE(TM.DOCUMENTO, :L_DOCUMENTO, 1, 0) = 1"),
        QStringLiteral("   AND DECODE(TO_CHAR(TM.data_entrada, 'YYYYMMDDHH24MISS'), :L_DATA_ENTRADA, 1, 0) = 1"),
        QStringLiteral(" ORDER BY TM.DATA_PRODUCAO, TM.NUMERO_CAIXA"),
        QString(),
    });
    // clang-format on
    comoAConsulta(caixas, consulta);
    caixas.paramByName(QStringLiteral("P_SEQUENCIAL_PRODUTO"))
        .setValue(valor(consulta, registro, "SEQUENCIAL_PRODUTO"));
    const std::pair<const char*, const char*> chave[] = {
        {"L_SEQUENCIAL_LINHA", "SEQUENCIAL_LINHA"},
        {"L_CODIGO_FORNECEDOR", "CODIGO_FORNECEDOR"},
        {"L_RAZAO_SOCIAL", "RAZAO_SOCIAL"},
        {"L_DOCUMENTO", "DOCUMENTO"},
    };
    for (const auto& [parametro, campo] : chave)
        caixas.paramByName(QString::fromLatin1(parametro))
            .setValue(valor(consulta, registro, campo));
    caixas.paramByName(QStringLiteral("L_DATA_ENTRADA"))
        .setValue(segundos(valor(consulta, registro, "data_entrada")));
    caixas.open();
    caixas.recordCount();
}

QString destinoDetalheEstoque(Query& consulta, const TCabecalhoEstoque& cabecalho,
                              qint64 registro) {
    const int idioma = qelta::lang::textIndex(estoque::idiomaAtivo());
    if (analitico(cabecalho)) {
        const double caixas = valor(consulta, registro, "CAIXAS").toDouble();
        if (caixas == 1)
            return QString::fromUtf8(DicaCaixa[idioma]);
        return QString::fromUtf8(DicaCaixas[idioma]).arg(qelta::formatFloat(FormatoInteiro, caixas));
    }
    return QString::fromUtf8(DicaAnalitico[idioma])
        .arg(codigoProduto(valor(consulta, registro, "CODIGO_PRODUTO")));
}

void instalaDetalheEstoque(TF_Preview& preview, Query& consulta,
                           const TCabecalhoEstoque& cabecalho) {
    new TPreviewDrillDown(
        preview,
        [&consulta, cabecalho](const qelta::report::RecordHit& hit) -> std::optional<QString> {
            return destinoDetalheEstoque(consulta, cabecalho, hit.record);
        },
        [&preview, &consulta, cabecalho](const qelta::report::RecordHit& hit) {
            if (analitico(cabecalho))
                abreCaixas(preview, consulta, cabecalho, hit.record);
            else
                abreAnalitico(preview, consulta, cabecalho, hit.record);
        });
}
