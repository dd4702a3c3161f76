// The report's stock query as the module stores it (every optional region switched on), the
// region switching its run applies before opening it, and a hand-written SQLite query computing
// the rows of a run over all companies and warehouses with the default filters. Shared by the
// plant-database tests, the stock report's layout tests and the benchmarks.
#pragma once

#include "core/DateTime.h"
#include "db/Query.h"

#include <QString>
#include <QStringList>

namespace plantdbtest {

// The design-time text, line by line; an empty line ends it.
inline QStringList stockQueryDesignText()
{
    return {
        QStringLiteral("SELECT SEQUENCIAL_LINHA,"),
        QStringLiteral("       CODIGO_LINHA,"),
        QStringLiteral("       CODIGO_LINHA||' '||DESCRICAO_LINHA DESCRICAO_LINHA,"),
        QStringLiteral("       DESCRICAO_LINHA DESC_LINHA,"),
        QStringLiteral("       SEQUENCIAL_PRODUTO,"),
        QStringLiteral("       CODIGO_FORNECEDOR,"),
        QStringLiteral("       RAZAO_SOCIAL,"),
        QStringLiteral("       DOCUMENTO,"),
        QStringLiteral("       data_entrada,"),
        QStringLiteral("       TO_NUMBER(CODIGO_PRODUTO) CODIGO_PRODUTO,"),
        QStringLiteral("       DESCRICAO_PRODUTO,"),
        QStringLiteral("       COUNT(DECODE(ID_CAMARA,NULL,NVL(PESO,0)))  CAIXAS_NAO_END,"),
        QStringLiteral("       SUM(DECODE(ID_CAMARA,NULL,NVL(PESO,0)))  PESO_NAO_END,"),
        QStringLiteral("       COUNT(DECODE(ID_CAMARA,NULL,NULL,NVL(PESO,0)))  CAIXAS_END,"),
        QStringLiteral("       SUM(DECODE(ID_CAMARA,NULL,NULL,NVL(PESO,0)))  PESO_END,"),
        QStringLiteral("       COUNT(NVL(PESO,0)) CAIXAS,"),
        QStringLiteral("       SUM(NVL(PESO,0)) PESO,"),
        QStringLiteral("       SUM(NVL(PESO,0)) / COUNT(NVL(PESO,0)) MEDIA,"),
        QStringLiteral("       SUM(DECODE(ID_CAMARA,NULL,NULL,NVL(QUANTIDADE,0))) QTDE_ENDERECADA ,"),
        QStringLiteral("       SUM(DECODE(ID_CAMARA,NULL,NVL(QUANTIDADE,0), NULL))QTDE_NAO_ENDERECADAS ,"),
        QStringLiteral("       SUM((NVL(PESO,0)) * VALOR_UNITARIO) / DECODE(SUM(NVL(PESO,0)),0,NULL,SUM(NVL(PESO,0))) VALOR_UNITARIO,"),
        QStringLiteral("       SUM(QUANTIDADE) QUANTIDADE_TOTAL,"),
        QStringLiteral("       SUM((NVL(PESO,0)) * VALOR_UNITARIO) VALOR_TOTAL,"),
        QStringLiteral("      (SELECT '(' || TO_CHAR(CODIGO_EMPRESA,'09') || ') - ' || RAZAO_SOCIAL"),
        QStringLiteral("         FROM QELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA"),
        QStringLiteral("        UNION ALL"),
        QStringLiteral("       SELECT '(0) - Todas '"),
        QStringLiteral("         FROM DUAL"),
        QStringLiteral("         WHERE :P_CODIGO_EMPRESA = 0) P_EMPRESA,"),
        QStringLiteral("      :P_LINHA,"),
        QStringLiteral("      :P_CAMARA,"),
        QStringLiteral("      :P_CONTRATO,"),
        QStringLiteral("      :P_DATA_INICIAL,"),
        QStringLiteral("      :P_DATA_FINAL,"),
        QStringLiteral("      :DATA_BASE,"),
        QStringLiteral("      USER USUARIO,"),
        QStringLiteral("      :P_ID_TIPO_CONSERVACAO"),
        QStringLiteral(" FROM("),
        QStringLiteral("        SELECT V.ID_CAMARA,"),
        QStringLiteral("               V.SEQUENCIAL_LINHA,"),
        QStringLiteral("               V.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("               TO_NUMBER(V.CODIGO_PRODUTO) CODIGO_PRODUTO,"),
        QStringLiteral("               V.DESCRICAO_PRODUTO,"),
        QStringLiteral("               V.PESO,"),
        QStringLiteral("               LI.CODIGO_LINHA CODIGO_LINHA,"),
        QStringLiteral("               LI.DESCRICAO DESCRICAO_LINHA ,"),
        QStringLiteral("               V.QUANTIDADE,"),
        QStringLiteral("               QELTA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) VALOR_UNITARIO,"),
        QStringLiteral("               case when :litar_fornecedor = 1 then E.CODIGO_ENTIDADE else null end CODIGO_FORNECEDOR,"),
        QStringLiteral("               case when :litar_fornecedor = 1 then E.NOME  else null end RAZAO_SOCIAL,"),
        QStringLiteral("               case when :litar_fornecedor = 1 and rp.numero_nota_entrada is not null then rp.numero_nota_entrada||' (NF)'"),
        QStringLiteral("                    when :litar_fornecedor = 1 and rp.numero_nota_entrada is null and t.operacao <> 'R' then v.ID_TABELA_PCP||' (OP)'"),
        QStringLiteral("                    when :litar_fornecedor = 1 and rp.numero_nota_entrada is null and t.operacao = 'R' then v.ID_TABELA_PCP||' (RP)'"),
        QStringLiteral("                       else null end documento,"),
        QStringLiteral("                case when :litar_fornecedor = 1 and rp.numero_nota_entrada is not null then rp.data_recepcao"),
        QStringLiteral("                    when :litar_fornecedor = 1 and rp.numero_nota_entrada is null then T.DATA_ENCERRAMENTO"),
        QStringLiteral("                       else null end data_entrada"),
        QStringLiteral("          /*P_EXPEDIDO(I)*/ FROM QELTA.V_POSICAO_ETIQUETA V,  /*P_EXPEDIDO(F)*/"),
        QStringLiteral("         /*P_DATA_BASE(I)*/ FROM QELTA.V_POSICAO_ETIQUETA_DBASE V,  /*P_DATA_BASE(F)*/"),
        QStringLiteral("               QELTA_MAT.ALMOXARIFADO A,"),
        QStringLiteral("               QELTA_VEN.LINHA LI,"),
        QStringLiteral("               QELTA_MAT.CAMARA CA,"),
        QStringLiteral("               QELTA_VEN.ITEM_RECEPCAO_PRODUTO IRP,"),
        QStringLiteral("               QELTA_VEN.RECEPCAO_PRODUTO RP,"),
        QStringLiteral("               QELTA_VEN.ENTIDADE E,"),
        QStringLiteral("               QELTA_PCP.TABELA_PCP T"),
        QStringLiteral("         WHERE V.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO"),
        QStringLiteral("           AND V.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA"),
        QStringLiteral("           AND V.ID_CAMARA             = CA.ID_CAMARA(+)"),
        QStringLiteral("           AND V.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO(+)"),
        QStringLiteral("           AND IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO (+)"),
        QStringLiteral("           AND RP.ID_ENTIDADE = E.ID_ENTIDADE (+)"),
        QStringLiteral("           AND V.ID_TABELA_PCP = T.ID_TABELA_PCP(+)"),
        QStringLiteral("           /*P_CANCELADO(I)*/AND V.CANCELADO                = 0 /*P_CANCELADO(F)*/"),
        QStringLiteral("           /*P_EXPEDIDO(I)*/AND V.EXPEDIDO                  = 0 /*P_EXPEDIDO(F)*/"),
        QStringLiteral("           AND V.TIPO                      = 'E'"),
        QStringLiteral("           AND ((V.TIPO_CLASSIFICACAO = 'CCO' AND :P_TENDAL = 1) OR"),
        QStringLiteral("              (V.TIPO_CLASSIFICACAO = 'CSO' AND :P_DESOSSA = 1) OR"),
        QStringLiteral("              (V.TIPO_CLASSIFICACAO = 'MIU' AND :P_MIUDO = 1) OR"),
        QStringLiteral("              (V.TIPO_CLASSIFICACAO = 'SUB' AND :P_SUBPRODUTO = 1))"),
        QStringLiteral("           AND (TRUNC(SYSDATE) - TRUNC(V.DATA_PRODUCAO)) BETWEEN :P_DIA_ESTOQUE_INI AND :P_DIA_ESTOQUE_FIM"),
        QStringLiteral("           AND V.CODIGO_PRODUTO  =  DECODE(:P_CODIGO_PRODUTO,0,V.CODIGO_PRODUTO,:P_CODIGO_PRODUTO)"),
        QStringLiteral("           AND ((:FILTRA_SIF = 1) AND (V.CODIGO_SIF IN (SELECT NUMERO FROM QELTA.CLAUSULA_IN WHERE CHAVE = 2))"),
        QStringLiteral("            OR  (:FILTRA_SIF = 0))"),
        QStringLiteral("           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA  = :P_CODIGO_EMPRESA /*P_CODIGO_EMPRESA(F)*/"),
        QStringLiteral("           /*P_LINHA(I)*/ AND V.SEQUENCIAL_LINHA      = :P_LINHA /*P_LINHA(F)*/"),
        QStringLiteral("           /*P_CONTRATO(I)*/ AND V.ID_ORDEM_VENDA        = :P_CONTRATO /*P_CONTRATO(F)*/"),
        QStringLiteral("           /*SEM_CONTRATO(I)*/ AND V.ID_ORDEM_VENDA        IS NULL /*SEM_CONTRATO(F)*/"),
        QStringLiteral("           /*P_CAMARA(I)*/ AND CA.CODIGO_CAMARA             = :P_CAMARA /*P_CAMARA(F)*/"),
        QStringLiteral("           /*P_SEM_CAMARA(I)*/ AND V.ID_CAMARA            IS NULL /*P_SEM_CAMARA(F)*/"),
        QStringLiteral("           /*P_DATA(I)*/ AND V.DATA_PRODUCAO BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL /*P_DATA(F)*/"),
        QStringLiteral("           /*P_ALMOXARIFADO(I)*/ AND V.CODIGO_ALMOXARIFADO = :P_ALMOXARIFADO /*P_ALMOXARIFADO(F)*/"),
        QStringLiteral("           /*P_ESPECIE_MOVIMENTO(I)*/ AND V.ESPECIE_MOVIMENTO IN (SELECT CARACTER FROM QELTA.CLAUSULA_IN WHERE CHAVE = 3)/*P_ESPECIE_MOVIMENTO(F)*/"),
        QStringLiteral("           /*P_MIX_PRODUTO(I)*/ AND V.SEQUENCIAL_PRODUTO IN (SELECT NUMERO FROM QELTA.CLAUSULA_IN WHERE CHAVE = 4) /*P_MIX_PRODUTO(F)*/"),
        QStringLiteral("           /*P_ID_TIPO_CONSERVACAO(I)*/ AND V.ID_TIPO_CONSERVACAO = :P_ID_TIPO_CONSERVACAO /*P_ID_TIPO_CONSERVACAO(F)*/"),
        QStringLiteral("           /*P_DISPONIVEL_VENDA(I)*/ AND NVL(CA.NAO_DISPONIVEL_VENDA,0) = 0 /*P_DISPONIVEL_VENDA(F)*/"),
        QStringLiteral("           /*P_BLOQUEADO(I)*/ AND V.BLOQUEADO = 0 /*P_BLOQUEADO(F)*/"),
        QStringLiteral("     )TM"),
        QStringLiteral("GROUP BY TM.SEQUENCIAL_LINHA,"),
        QStringLiteral("       TM.CODIGO_LINHA,"),
        QStringLiteral("       TM.DESCRICAO_LINHA,"),
        QStringLiteral("       TM.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("       TO_NUMBER(TM.CODIGO_PRODUTO),"),
        QStringLiteral("       TM.DESCRICAO_PRODUTO,"),
        QStringLiteral("       CODIGO_FORNECEDOR,"),
        QStringLiteral("       RAZAO_SOCIAL,"),
        QStringLiteral("       DOCUMENTO,"),
        QStringLiteral("       data_entrada"),
        QStringLiteral("ORDER BY TM.CODIGO_LINHA, TO_NUMBER(TM.CODIGO_PRODUTO), TM.DESCRICAO_PRODUTO, nvl(data_entrada,sysdate), RAZAO_SOCIAL, DOCUMENTO"),
        QString(),
    };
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
