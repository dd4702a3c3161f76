// The report's stock query as the module stores it (every optional region switched on), the
// region switching its run applies before opening it, and a hand-written SQLite query computing
// the rows of a run over all companies and warehouses with the default filters. Shared by the
// plant-database tests, the stock report's layout tests and the benchmarks.
#pragma once

#include "core/DateTime.h"
#include "db/Query.h"
#include "reports/EstoqueQuery.h"

#include <QString>
#include <QStringList>

namespace plantdbtest {

// The design-time text the report window stores, line by line; an empty line ends it.
inline QStringList stockQueryDesignText()
{
    return textoConsultaEstoque();
}

// Switches every region of each tag on or off: a region switched off becomes one comment with
// its colons doubled, so its parameters stop being parameters; switched on, it is restored.
inline QString switchTags(QString text, const QStringList& tags, bool on)
{
    for (const QString& tag : tags) {
        const QString activeStart = QStringLiteral("/*") + tag + QStringLiteral("(I)*/");
        const QString activeEnd = QStringLiteral("/*") + tag + QStringLiteral("(F)*/");
        const QString hiddenStart = QStringLiteral("/*") + tag + QStringLiteral("(R)");
        const QString hiddenEnd = tag + QStringLiteral("(R)*/");
        const QString& fromStart = on ? hiddenStart : activeStart;
        const QString& fromEnd = on ? hiddenEnd : activeEnd;
        for (;;) {
            const qsizetype a = text.indexOf(fromStart);
            const qsizetype b = text.indexOf(fromEnd);
            if (a < 0 || b < a)
                break;
            const qsizetype end = b + fromEnd.size();
            QString fragment = text.mid(a, end - a);
            fragment.replace(fromStart, on ? activeStart : hiddenStart);
            fragment.replace(fromEnd, on ? activeEnd : hiddenEnd);
            if (on)
                fragment.replace(QStringLiteral("::"), QStringLiteral(":"));
            else
                fragment.replace(QStringLiteral(":"), QStringLiteral("::"));
            text = text.left(a) + fragment + text.mid(end);
        }
    }
    return text;
}

// The filters that decide which regions a run switches on.
struct StockFilters {
    int company = 0;
    int warehouse = 0;
    int line = 0;
    int contract = 0;  // -1: boxes of no contract
    int chamber = 0;   // -1: boxes in no chamber
    int conservation = 0;
    bool period = false;
    bool species = false;
    bool mix = false;
    bool baseDate = false;
    bool availableForSale = false;
    bool listBlocked = false; // checked whenever the base date is
};

// The text as a run with these filters leaves it: every region off, then on as the filters ask.
inline QString switchedStockQuery(const StockFilters& f)
{
    QString text = stockQueryDesignText().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    text = switchTags(text,
                      {"P_LINHA", "P_CONTRATO", "SEM_CONTRATO", "P_CAMARA", "P_SEM_CAMARA",
                       "P_DATA", "P_CODIGO_EMPRESA", "P_ALMOXARIFADO", "P_ESPECIE_MOVIMENTO",
                       "P_MIX_PRODUTO", "P_DATA_BASE", "P_ID_TIPO_CONSERVACAO",
                       "P_DISPONIVEL_VENDA", "P_BLOQUEADO", "P_EXPEDIDO"},
                      false);
    const auto on = [&](bool condition, const char* tag) {
        if (condition)
            text = switchTags(text, {QString::fromLatin1(tag)}, true);
    };
    on(f.company > 0, "P_CODIGO_EMPRESA");
    on(f.line > 0, "P_LINHA");
    on(f.contract > 0, "P_CONTRATO");
    on(f.contract == -1, "SEM_CONTRATO");
    on(f.chamber > 0, "P_CAMARA");
    on(f.chamber == -1, "P_SEM_CAMARA");
    on(f.period, "P_DATA");
    on(f.species, "P_ESPECIE_MOVIMENTO");
    on(f.mix, "P_MIX_PRODUTO");
    on(f.baseDate, "P_DATA_BASE");
    on(!f.baseDate, "P_CANCELADO");
    on(!f.baseDate, "P_EXPEDIDO");
    on(f.warehouse > 0, "P_ALMOXARIFADO");
    on(f.conservation > 0, "P_ID_TIPO_CONSERVACAO");
    on(f.availableForSale, "P_DISPONIVEL_VENDA");
    on(!f.listBlocked && !f.baseDate, "P_BLOQUEADO");
    return text;
}

// Binds the parameters of the switched text as a run with these filters does: every product,
// classification and day in stock, no SIF list, the analytic flag (1: by supplier, document and
// entry date) and the base date. Parameters a switched-off region hid are left alone.
inline void bindStockQuery(qelta::db::Query& q, const StockFilters& f, int analytic,
                           qelta::DateTime dataBase)
{
    const auto set = [&](const char* name, double value) {
        if (qelta::db::Param* p = q.findParam(QString::fromLatin1(name)))
            p->setAsFloat(value);
    };
    set("P_CODIGO_PRODUTO", 0);
    set("P_CODIGO_EMPRESA", f.company);
    set("P_LINHA", f.line);
    set("P_CAMARA", f.chamber);
    set("P_CONTRATO", f.contract);
    q.paramByName(QStringLiteral("P_DATA_INICIAL")).setValue(qelta::Variant::null());
    q.paramByName(QStringLiteral("P_DATA_FINAL")).setValue(qelta::Variant::null());
    set("P_DIA_ESTOQUE_INI", 0);
    set("P_DIA_ESTOQUE_FIM", 9999);
    for (const char* name : {"P_TENDAL", "P_DESOSSA", "P_MIUDO", "P_SUBPRODUTO"})
        set(name, 1);
    set("FILTRA_SIF", 0);
    q.paramByName(QStringLiteral("DATA_BASE")).setAsDateTime(dataBase);
    set("P_ID_TIPO_CONSERVACAO", f.conservation);
    set("P_ALMOXARIFADO", f.warehouse);
    q.paramByName(QStringLiteral("litar_fornecedor")).setAsInteger(analytic);
}

// The rows of a run over all companies and warehouses with the default filters (every
// classification, days in stock ?3 to ?4), written for SQLite by hand. ?1 is the analytic flag,
// ?2 the current date and time (SYSDATE), ?5 the user. With `baseDate` it reads the session's
// base-date stock instead of the current one, as the run does with "Data Base" checked.
inline QString handWrittenStockQuery(bool baseDate)
{
    const QString source = baseDate
        ? QStringLiteral("\"QELTA_PCP.LOTE_ENTRADA_DTBASE\" d"
                         " JOIN \"QELTA_PCP.LOTE_ENTRADA\" b ON b.NUMERO_CAIXA = d.NUMERO_CAIXA")
        : QStringLiteral("\"QELTA_PCP.LOTE_ENTRADA\" b");
    const QString place = baseDate ? QStringLiteral("d") : QStringLiteral("b");
    const QString flags = baseDate ? QStringLiteral("b.CANCELADO = 0")
                                   : QStringLiteral("b.CANCELADO = 0 AND b.EXPEDIDO = 0 AND b.BLOQUEADO = 0");
    return QStringLiteral(
        "SELECT SEQUENCIAL_LINHA, CODIGO_LINHA, CODIGO_LINHA || ' ' || DESCRICAO_LINHA,"
        " DESCRICAO_LINHA, SEQUENCIAL_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL, DOCUMENTO,"
        " DATA_ENTRADA, CODIGO_PRODUTO, DESCRICAO_PRODUTO,"
        " count(CASE WHEN ID_CAMARA IS NULL THEN 1 END), sum(CASE WHEN ID_CAMARA IS NULL THEN PESO END),"
        " count(ID_CAMARA), sum(CASE WHEN ID_CAMARA IS NOT NULL THEN PESO END),"
        " count(*), sum(PESO), sum(PESO) / count(*),"
        " sum(CASE WHEN ID_CAMARA IS NOT NULL THEN ifnull(QUANTIDADE, 0) END),"
        " sum(CASE WHEN ID_CAMARA IS NULL THEN ifnull(QUANTIDADE, 0) END),"
        " sum(PESO * VALOR_UNITARIO) / sum(PESO), sum(QUANTIDADE), sum(PESO * VALOR_UNITARIO),"
        " '(0) - Todas ', 0, 0, 0, NULL, NULL, ?2, ?5, 0"
        " FROM (SELECT %2.ID_CAMARA, p.SEQUENCIAL_LINHA, b.SEQUENCIAL_PRODUTO,"
        "  CAST(p.CODIGO_PRODUTO AS NUMERIC) CODIGO_PRODUTO, p.DESCRICAO DESCRICAO_PRODUTO,"
        "  ifnull(b.PESO, 0) PESO, li.CODIGO_LINHA, li.DESCRICAO DESCRICAO_LINHA, b.QUANTIDADE,"
        "  QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX(b.NUMERO_CAIXA) VALOR_UNITARIO,"
        "  CASE WHEN ?1 = 1 THEN e.CODIGO_ENTIDADE END CODIGO_FORNECEDOR,"
        "  CASE WHEN ?1 = 1 THEN e.NOME END RAZAO_SOCIAL,"
        "  CASE WHEN ?1 = 1 THEN CASE WHEN rp.NUMERO_NOTA_ENTRADA IS NOT NULL THEN rp.NUMERO_NOTA_ENTRADA || ' (NF)'"
        "   WHEN t.OPERACAO <> 'R' THEN b.ID_TABELA_PCP || ' (OP)'"
        "   WHEN t.OPERACAO = 'R' THEN b.ID_TABELA_PCP || ' (RP)' END END DOCUMENTO,"
        "  CASE WHEN ?1 = 1 THEN CASE WHEN rp.NUMERO_NOTA_ENTRADA IS NOT NULL THEN rp.DATA_RECEPCAO"
        "   ELSE t.DATA_ENCERRAMENTO END END DATA_ENTRADA"
        "  FROM %1"
        "  JOIN \"QELTA_VEN.PRODUTO\" p ON p.SEQUENCIAL_PRODUTO = b.SEQUENCIAL_PRODUTO"
        "  JOIN \"QELTA_MAT.ALMOXARIFADO\" a ON a.CODIGO_ALMOXARIFADO = %2.CODIGO_ALMOXARIFADO"
        "  JOIN \"QELTA_VEN.LINHA\" li ON li.SEQUENCIAL_LINHA = p.SEQUENCIAL_LINHA"
        "  LEFT JOIN \"QELTA_VEN.ITEM_RECEPCAO_PRODUTO\" irp ON irp.ID_ITEM_RECEPCAO_PRODUTO = b.ID_ITEM_RECEPCAO_PRODUTO"
        "  LEFT JOIN \"QELTA_VEN.RECEPCAO_PRODUTO\" rp ON rp.ID_RECEPCAO_PRODUTO = irp.ID_RECEPCAO_PRODUTO"
        "  LEFT JOIN \"QELTA_VEN.ENTIDADE\" e ON e.ID_ENTIDADE = rp.ID_ENTIDADE"
        "  LEFT JOIN \"QELTA_PCP.TABELA_PCP\" t ON t.ID_TABELA_PCP = b.ID_TABELA_PCP"
        "  WHERE %3 AND b.TIPO = 'E' AND b.TIPO_CLASSIFICACAO IN ('CCO', 'CSO', 'MIU', 'SUB')"
        "  AND CAST(?2 AS INTEGER) - CAST(b.DATA_PRODUCAO AS INTEGER) BETWEEN ?3 AND ?4)"
        " GROUP BY SEQUENCIAL_LINHA, CODIGO_LINHA, DESCRICAO_LINHA, SEQUENCIAL_PRODUTO, CODIGO_PRODUTO,"
        "  DESCRICAO_PRODUTO, CODIGO_FORNECEDOR, RAZAO_SOCIAL, DOCUMENTO, DATA_ENTRADA"
        " ORDER BY CODIGO_LINHA, CODIGO_PRODUTO, DESCRICAO_PRODUTO, ifnull(DATA_ENTRADA, ?2),"
        "  RAZAO_SOCIAL NULLS LAST, DOCUMENTO NULLS LAST")
        .arg(source, place, flags);
}

} // namespace plantdbtest
