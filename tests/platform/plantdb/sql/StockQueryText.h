// The stock query of report EST026 as its design-time text stands, line by line, and the region
// switching a run applies before opening it: a region "/*TAG(I)*/ ... /*TAG(F)*/" switched off
// becomes the comment "/*TAG(R) ... TAG(R)*/" with its colons doubled.
#pragma once

#include <QString>
#include <QStringList>

namespace qelta::plantdb::test {

inline const char* const stockQueryLines[] = {
    "SELECT SEQUENCIAL_LINHA,",
    "       CODIGO_LINHA,",
    "       CODIGO_LINHA||' '||DESCRICAO_LINHA DESCRICAO_LINHA,",
    "       DESCRICAO_LINHA DESC_LINHA,",
    "       SEQUENCIAL_PRODUTO,",
    "       CODIGO_FORNECEDOR,",
    "       RAZAO_SOCIAL,",
    "       DOCUMENTO,",
    "       data_entrada,",
    "       TO_NUMBER(CODIGO_PRODUTO) CODIGO_PRODUTO,",
    "       DESCRICAO_PRODUTO,",
    "       COUNT(DECODE(ID_CAMARA,NULL,NVL(PESO,0)))  CAIXAS_NAO_END,",
    "       SUM(DECODE(ID_CAMARA,NULL,NVL(PESO,0)))  PESO_NAO_END,",
    "       COUNT(DECODE(ID_CAMARA,NULL,NULL,NVL(PESO,0)))  CAIXAS_END,",
    "       SUM(DECODE(ID_CAMARA,NULL,NULL,NVL(PESO,0)))  PESO_END,",
    "       COUNT(NVL(PESO,0)) CAIXAS,",
    "       SUM(NVL(PESO,0)) PESO,",
    "       SUM(NVL(PESO,0)) / COUNT(NVL(PESO,0)) MEDIA,",
    "       SUM(DECODE(ID_CAMARA,NULL,NULL,NVL(QUANTIDADE,0))) QTDE_ENDERECADA ,",
    "       SUM(DECODE(ID_CAMARA,NULL,NVL(QUANTIDADE,0), NULL))QTDE_NAO_ENDERECADAS ,",
    "       SUM((NVL(PESO,0)) * VALOR_UNITARIO) / SUM(NVL(PESO,0)) VALOR_UNITARIO,",
    "       SUM(QUANTIDADE) QUANTIDADE_TOTAL,",
    "       SUM((NVL(PESO,0)) * VALOR_UNITARIO) VALOR_TOTAL,",
    "      (SELECT '(' || TO_CHAR(CODIGO_EMPRESA,'09') || ') - ' || RAZAO_SOCIAL",
    "         FROM QELTA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :P_CODIGO_EMPRESA",
    "        UNION ALL",
    "       SELECT '(0) - Todas '",
    "         FROM DUAL",
    "         WHERE :P_CODIGO_EMPRESA = 0) P_EMPRESA,",
    "      :P_LINHA,",
    "      :P_CAMARA,",
    "      :P_CONTRATO,",
    "      :P_DATA_INICIAL,",
    "      :P_DATA_FINAL,",
    "      :DATA_BASE,",
    "      USER USUARIO,",
    "      :P_ID_TIPO_CONSERVACAO",
    " FROM(",
    "        SELECT V.ID_CAMARA,",
    "               V.SEQUENCIAL_LINHA,",
    "               V.SEQUENCIAL_PRODUTO,",
    "               TO_NUMBER(V.CODIGO_PRODUTO) CODIGO_PRODUTO,",
    "               V.DESCRICAO_PRODUTO,",
    "               V.PESO,",
    "               LI.CODIGO_LINHA CODIGO_LINHA,",
    "               LI.DESCRICAO DESCRICAO_LINHA ,",
    "               V.QUANTIDADE,",
    "               QELTA_CST.PKG_INDUSTRIALIZADO.valor_produto_acabado_kg_cx(V.NUMERO_CAIXA) "
    "VALOR_UNITARIO,",
    "               case when :litar_fornecedor = 1 then E.CODIGO_ENTIDADE else null end "
    "CODIGO_FORNECEDOR,",
    "               case when :litar_fornecedor = 1 then E.NOME  else null end RAZAO_SOCIAL,",
    "               case when :litar_fornecedor = 1 and rp.numero_nota_entrada is not null then "
    "rp.numero_nota_entrada||' (NF)'",
    "                    when :litar_fornecedor = 1 and rp.numero_nota_entrada is null and "
    "t.operacao <> 'R' then v.ID_TABELA_PCP||' (OP)'",
    "                    when :litar_fornecedor = 1 and rp.numero_nota_entrada is null and "
    "t.operacao = 'R' then v.ID_TABELA_PCP||' (RP)'",
    "                       else null end documento,",
    "                case when :litar_fornecedor = 1 and rp.numero_nota_entrada is not null then "
    "rp.data_recepcao",
    "                    when :litar_fornecedor = 1 and rp.numero_nota_entrada is null then "
    "T.DATA_ENCERRAMENTO",
    "                       else null end data_entrada",
    "          /*P_EXPEDIDO(I)*/ FROM QELTA.V_POSICAO_ETIQUETA V,  /*P_EXPEDIDO(F)*/",
    "         /*P_DATA_BASE(I)*/ FROM QELTA.V_POSICAO_ETIQUETA_DBASE V,  /*P_DATA_BASE(F)*/",
    "               QELTA_MAT.ALMOXARIFADO A,",
    "               QELTA_VEN.LINHA LI,",
    "               QELTA_MAT.CAMARA CA,",
    "               QELTA_VEN.ITEM_RECEPCAO_PRODUTO IRP,",
    "               QELTA_VEN.RECEPCAO_PRODUTO RP,",
    "               QELTA_VEN.ENTIDADE E,",
    "               QELTA_PCP.TABELA_PCP T",
    "         WHERE V.CODIGO_ALMOXARIFADO = A.CODIGO_ALMOXARIFADO",
    "           AND V.SEQUENCIAL_LINHA      = LI.SEQUENCIAL_LINHA",
    "           AND V.ID_CAMARA             = CA.ID_CAMARA(+)",
    "           AND V.ID_ITEM_RECEPCAO_PRODUTO = IRP.ID_ITEM_RECEPCAO_PRODUTO(+)",
    "           AND IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO (+)",
    "           AND RP.ID_ENTIDADE = E.ID_ENTIDADE (+)",
    "           AND V.ID_TABELA_PCP = T.ID_TABELA_PCP(+)",
    "           /*P_CANCELADO(I)*/AND V.CANCELADO                = 0 /*P_CANCELADO(F)*/",
    "           /*P_EXPEDIDO(I)*/AND V.EXPEDIDO                  = 0 /*P_EXPEDIDO(F)*/",
    "           AND V.TIPO                      = 'E'",
    "           AND ((V.TIPO_CLASSIFICACAO = 'CCO' AND :P_TENDAL = 1) OR",
    "              (V.TIPO_CLASSIFICACAO = 'CSO' AND :P_DESOSSA = 1) OR",
    "              (V.TIPO_CLASSIFICACAO = 'MIU' AND :P_MIUDO = 1) OR",
    "              (V.TIPO_CLASSIFICACAO = 'SUB' AND :P_SUBPRODUTO = 1))",
    "           AND (TRUNC(SYSDATE) - TRUNC(V.DATA_PRODUCAO)) BETWEEN :P_DIA_ESTOQUE_INI AND "
    ":P_DIA_ESTOQUE_FIM",
    "           AND V.CODIGO_PRODUTO  =  "
    "DECODE(:P_CODIGO_PRODUTO,0,V.CODIGO_PRODUTO,:P_CODIGO_PRODUTO)",
    "           AND ((:FILTRA_SIF = 1) AND (V.CODIGO_SIF IN (SELECT NUMERO FROM QELTA.CLAUSULA_IN "
    "WHERE CHAVE = 2))",
    "            OR  (:FILTRA_SIF = 0))",
    "           /*P_CODIGO_EMPRESA(I)*/ AND A.CODIGO_EMPRESA  = :P_CODIGO_EMPRESA "
    "/*P_CODIGO_EMPRESA(F)*/",
    "           /*P_LINHA(I)*/ AND V.SEQUENCIAL_LINHA      = :P_LINHA /*P_LINHA(F)*/",
    "           /*P_CONTRATO(I)*/ AND V.ID_ORDEM_VENDA        = :P_CONTRATO /*P_CONTRATO(F)*/",
    "           /*SEM_CONTRATO(I)*/ AND V.ID_ORDEM_VENDA        IS NULL /*SEM_CONTRATO(F)*/",
    "           /*P_CAMARA(I)*/ AND CA.CODIGO_CAMARA             = :P_CAMARA /*P_CAMARA(F)*/",
    "           /*P_SEM_CAMARA(I)*/ AND V.ID_CAMARA            IS NULL /*P_SEM_CAMARA(F)*/",
    "           /*P_DATA(I)*/ AND V.DATA_PRODUCAO BETWEEN :P_DATA_INICIAL AND :P_DATA_FINAL "
    "/*P_DATA(F)*/",
    "           /*P_ALMOXARIFADO(I)*/ AND V.CODIGO_ALMOXARIFADO = :P_ALMOXARIFADO "
    "/*P_ALMOXARIFADO(F)*/",
    "           /*P_ESPECIE_MOVIMENTO(I)*/ AND V.ESPECIE_MOVIMENTO IN (SELECT CARACTER FROM "
    "QELTA.CLAUSULA_IN WHERE CHAVE = 3)/*P_ESPECIE_MOVIMENTO(F)*/",
    "           /*P_MIX_PRODUTO(I)*/ AND V.SEQUENCIAL_PRODUTO IN (SELECT NUMERO FROM "
    "QELTA.CLAUSULA_IN WHERE CHAVE = 4) /*P_MIX_PRODUTO(F)*/",
    "           /*P_ID_TIPO_CONSERVACAO(I)*/ AND V.ID_TIPO_CONSERVACAO = :P_ID_TIPO_CONSERVACAO "
    "/*P_ID_TIPO_CONSERVACAO(F)*/",
    "           /*P_DISPONIVEL_VENDA(I)*/ AND NVL(CA.NAO_DISPONIVEL_VENDA,0) = 0 "
    "/*P_DISPONIVEL_VENDA(F)*/",
    "           /*P_BLOQUEADO(I)*/ AND V.BLOQUEADO = 0 /*P_BLOQUEADO(F)*/",
    "     )TM",
    "GROUP BY TM.SEQUENCIAL_LINHA,",
    "       TM.CODIGO_LINHA,",
    "       TM.DESCRICAO_LINHA,",
    "       TM.SEQUENCIAL_PRODUTO,",
    "       TO_NUMBER(TM.CODIGO_PRODUTO),",
    "       TM.DESCRICAO_PRODUTO,",
    "       CODIGO_FORNECEDOR,",
    "       RAZAO_SOCIAL,",
    "       DOCUMENTO,",
    "       data_entrada",
    "ORDER BY TM.CODIGO_LINHA, TO_NUMBER(TM.CODIGO_PRODUTO), TM.DESCRICAO_PRODUTO, "
    "nvl(data_entrada,sysdate), RAZAO_SOCIAL, DOCUMENTO",
    "",
};

inline QString stockQueryText() {
    QString text;
    for (const char* line : stockQueryLines)
        text += QString::fromUtf8(line) + QStringLiteral("\r\n");
    return text;
}

// Switches every region of `tag` off, as the report's tag switching does.
inline QString switchOff(QString text, const QString& tag) {
    const QString start = QStringLiteral("/*") + tag + QStringLiteral("(I)*/");
    const QString end = QStringLiteral("/*") + tag + QStringLiteral("(F)*/");
    for (;;) {
        int s = int(text.indexOf(start)), e = int(text.indexOf(end));
        if (s < 0 || e < 0)
            return text;
        QString fragment = text.mid(s, e + end.size() - s);
        fragment.replace(start, QStringLiteral("/*") + tag + QStringLiteral("(R)"));
        fragment.replace(end, tag + QStringLiteral("(R)*/"));
        fragment.replace(u':', QStringLiteral("::"));
        text = text.left(s) + fragment + text.mid(e + end.size());
    }
}

inline const QStringList& stockQueryTags() {
    static const QStringList tags{"P_LINHA",
                                  "P_CONTRATO",
                                  "SEM_CONTRATO",
                                  "P_CAMARA",
                                  "P_SEM_CAMARA",
                                  "P_DATA",
                                  "P_CODIGO_EMPRESA",
                                  "P_ALMOXARIFADO",
                                  "P_ESPECIE_MOVIMENTO",
                                  "P_MIX_PRODUTO",
                                  "P_DATA_BASE",
                                  "P_ID_TIPO_CONSERVACAO",
                                  "P_DISPONIVEL_VENDA",
                                  "P_BLOQUEADO",
                                  "P_EXPEDIDO",
                                  "P_CANCELADO"};
    return tags;
}

// The text with only the regions in `on` left switched on.
inline QString stockQueryWith(const QStringList& on) {
    QString text = stockQueryText();
    for (const QString& tag : stockQueryTags())
        if (!on.contains(tag))
            text = switchOff(text, tag);
    return text;
}

} // namespace qelta::plantdb::test
