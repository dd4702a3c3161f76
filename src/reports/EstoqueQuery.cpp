// The stock query of report EST026 as the report window stores it: every optional region switched
// on, each region between "/*NAME(I)*/" and "/*NAME(F)*/" so that the run can switch it off into a
// comment. The weighted mean unit value divides by the group's weight only when that weight is not
// 0, so a product whose boxes weigh nothing prints a blank unit value instead of failing the run.
//
// The text is put together from its parts (the grouped columns, the columns of each box, the
// boxes' source, joins and conditions, the grouping), so that the statements behind a line of
// the report (one product's stock, the boxes of a line) select their boxes by these very
// conditions and regions.
#include "reports/EstoqueQuery.h"

namespace {

// A box's age in whole days, as the days-in-stock filter counts it.
const QString DiasEstoque = QStringLiteral("(TRUNC(SYSDATE) - TRUNC(V.DATA_PRODUCAO))");

// clang-format off

// What the report prints of each group of boxes; ends opening the block of the boxes.
QStringList colunasAgrupadas() {
    // DECODE without a default gives NULL, which COUNT and SUM pass over; that splits boxes with
    // and without ID_CAMARA. NVL keeps a box of unknown weight in the counts. Boxes of 10 and 20
    // kg in a chamber and one without weight or chamber give CAIXAS_END 2, PESO_END 30,
    // CAIXAS_NAO_END 1, PESO_NAO_END 0, CAIXAS 3 and MEDIA 10. With unit values 5 and 8 for the
    // first two and any known value for the third, VALOR_UNITARIO is (50 + 160) / 30 = 7.
    // P_EMPRESA is a scalar subquery, so its two branches may give one row at most between them.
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
    };
}

// The columns of each box the query groups.
QStringList colunasCaixa() {
    // The supplier, document and date columns are null unless :litar_fornecedor is 1. They are
    // grouping columns, and GROUP BY takes nulls as equal, so a product then has a single row;
    // with 1, boxes from notes 100 and 200 become two rows, "100 (NF)" and "200 (NF)". Without a
    // note the document is ID_TABELA_PCP, marked by operacao; a box with no TABELA_PCP row has a
    // null operacao, neither comparison holds and its document is null. The last column has no
    // comma after it, because either the FROM or textoCaixasEstoque's further columns follow.
    return {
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
    };
}

// Where the boxes come from and which of them count: the source view, the joins and the
// conditions, with their optional regions.
QStringList origemCondicoes() {
    // The two FROM regions are alternatives giving the same alias V, so a run must leave exactly
    // one on; the P_EXPEDIDO tag also marks the EXPEDIDO = 0 condition. P_CONTRATO with
    // SEM_CONTRATO, or P_CAMARA with P_SEM_CAMARA, would select nothing together. Each region
    // after the WHERE brings its own AND, so it can go without harming the rest. CA is outer
    // joined: the P_CAMARA condition drops boxes without a chamber, while NVL in
    // P_DISPONIVEL_VENDA keeps them. Product 0 means every product, and all four classification
    // flags at 0 select no box. The CLAUSULA_IN lists must be filled before the run.
    return {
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
        QStringLiteral("           AND ") + DiasEstoque + QStringLiteral(" BETWEEN :P_DIA_ESTOQUE_INI AND :P_DIA_ESTOQUE_FIM"),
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
    };
}

// Closes the block of the boxes; grouping and order.
QStringList agrupamento() {
    // The first line closes the parenthesis that colunasAgrupadas() leaves open and names the
    // block TM. Every column selected there without an aggregate must be grouped here, so a new
    // one is added in colunasCaixa(), in colunasAgrupadas() and in this list. Lines and then
    // products come first in the order, which keeps the rows of a product together when suppliers
    // split it. A row without data_entrada sorts as if dated at the time of the run: on 10 March
    // it comes after one of 1 March.
    return {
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
    };
}

// clang-format on

} // namespace

// An empty list adds nothing, so the boxes are limited by origemCondicoes() alone.
QStringList textoConsultaEstoque() {
    return textoConsultaEstoque({});
}

// The parts are fragments that only make a statement in this order. The extra conditions land
// inside the block of the boxes, after the last optional region, so each must begin with AND and
// use the inner aliases such as V or CA, not TM; they limit the boxes before anything is summed.
// The list ends with one empty line.
QStringList textoConsultaEstoque(const QStringList& condicoes) {
    return colunasAgrupadas() + colunasCaixa() + origemCondicoes() + condicoes + agrupamento() +
           QStringList{QString()};
}

// Gives one row per box, with no grouping, order or enclosing parenthesis. The first added column
// opens with a comma because colunasCaixa() ends without one. DIAS_ESTOQUE is the very expression
// the filter tests, so it lies within the range asked for: a box produced on 1 March shows 10 on
// 11 March, whatever the hour. The optional regions are still in the text, both FROM lines
// included, and have to be switched as for the stock query if the boxes are to match its figures.
QStringList textoCaixasEstoque(const QStringList& condicoes) {
    // clang-format off
    const QStringList daCaixa = {
        QStringLiteral("               ,V.NUMERO_CAIXA,"),
        QStringLiteral("               V.DATA_PRODUCAO,"),
        QStringLiteral("               CA.CODIGO_CAMARA,"),
        QStringLiteral("               CA.DESCRICAO DESCRICAO_CAMARA,"),
        QStringLiteral("               ") + DiasEstoque + QStringLiteral(" DIAS_ESTOQUE"),
    };
    // clang-format on
    return colunasCaixa() + daCaixa + origemCondicoes() + condicoes;
}
