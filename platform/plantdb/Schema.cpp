// The plant schema's one definition and what is derived from it: DDL for a new file, the session
// objects of each connection, and the catalog of the front end.
//
// Columns are written as compact lists, "NAME:T" with T one of N (NUMBER), K (NUMBER that is the
// table's integer key), V (VARCHAR2), D (DATE) and B (BLOB), so that a table reads as one line
// and the Oracle types cannot drift between the DDL and the catalog.
#include "plantdb/Schema.h"

#include <QHash>

namespace qelta::plantdb {

QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

namespace {

std::vector<ColumnDef> columns(const char* columnList)
{
    std::vector<ColumnDef> out;
    for (const QString& item : QString::fromLatin1(columnList).split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(u':');
        ColumnDef c;
        c.name = parts.value(0);
        switch (parts.value(1).at(0).toLatin1()) {
        case 'K': c.integerKey = true; [[fallthrough]];
        case 'N': c.type = OracleType::Number; break;
        case 'D': c.type = OracleType::Date; break;
        case 'B': c.type = OracleType::Blob; break;
        default: c.type = OracleType::Varchar2; break;
        }
        out.push_back(c);
    }
    return out;
}

ObjectDef table(const char* schema, const char* name, const char* columnList,
                const char* constraints = nullptr, QStringList indexes = {},
                ObjectKind kind = ObjectKind::Table)
{
    ObjectDef d;
    d.schema = QString::fromLatin1(schema);
    d.name = QString::fromLatin1(name);
    d.kind = kind;
    d.columns = columns(columnList);
    d.constraints = QString::fromLatin1(constraints ? constraints : "");
    d.indexes = std::move(indexes);
    return d;
}

ObjectDef sessionTable(const char* schema, const char* name, const char* columnList)
{
    return table(schema, name, columnList, nullptr, {}, ObjectKind::SessionTable);
}

ObjectDef view(const char* schema, const char* name, const char* columnList, const char* body,
               ObjectKind kind = ObjectKind::View)
{
    ObjectDef d = table(schema, name, columnList, nullptr, {}, kind);
    d.viewBody = QString::fromLatin1(body);
    return d;
}

// The label position of a box: the box with its product. Both position views have these columns;
// the base-date one adds the base date it was generated for.
constexpr const char* PositionColumns =
    "NUMERO_CAIXA:N, TIPO:V, TIPO_CLASSIFICACAO:V, SEQUENCIAL_PRODUTO:N, CODIGO_PRODUTO:V,"
    "DESCRICAO_PRODUTO:V, SEQUENCIAL_LINHA:N, ID_TIPO_CONSERVACAO:N, CODIGO_ALMOXARIFADO:N,"
    "ID_CAMARA:N, PESO:N, QUANTIDADE:N, DATA_PRODUCAO:D, CODIGO_SIF:N, ID_ORDEM_VENDA:N,"
    "ID_ITEM_RECEPCAO_PRODUTO:N, ID_TABELA_PCP:N, ESPECIE_MOVIMENTO:V, EXPEDIDO:N, CANCELADO:N,"
    "BLOQUEADO:N, DATA_MOVIMENTACAO_SAIDA:D";

// Current position: where the box is now, with its current flags. The product is joined through
// "+l.SEQUENCIAL_PRODUTO", which no index serves: a report over the whole stock reads the boxes in
// their own order and looks each product up, rather than going product by product through the
// index of the boxes' product (1.7 times the processor time of the 1,000,000-box synthetic
// report, and the unit values no longer read ahead); a condition on the boxes' product still
// finds them by that index.
constexpr const char* CurrentPositionBody =
    "SELECT l.NUMERO_CAIXA, l.TIPO, l.TIPO_CLASSIFICACAO, l.SEQUENCIAL_PRODUTO, p.CODIGO_PRODUTO,"
    " p.DESCRICAO, p.SEQUENCIAL_LINHA, p.ID_TIPO_CONSERVACAO, l.CODIGO_ALMOXARIFADO, l.ID_CAMARA,"
    " l.PESO, l.QUANTIDADE, l.DATA_PRODUCAO, l.CODIGO_SIF, l.ID_ORDEM_VENDA,"
    " l.ID_ITEM_RECEPCAO_PRODUTO, l.ID_TABELA_PCP, l.ESPECIE_MOVIMENTO, l.EXPEDIDO, l.CANCELADO,"
    " l.BLOQUEADO, l.DATA_MOVIMENTACAO_SAIDA"
    " FROM \"QELTA_PCP.LOTE_ENTRADA\" l"
    " JOIN \"QELTA_VEN.PRODUTO\" p ON p.SEQUENCIAL_PRODUTO = +l.SEQUENCIAL_PRODUTO";

// Base-date position: the boxes the session's last generation found in stock, placed where they
// stood at the base date (warehouse, chamber, species of their last movement by then). The flags
// are the box's current ones: a label cancelled later was never valid stock, and the report
// decides what to do with a box shipped after the base date.
constexpr const char* BaseDatePositionBody =
    "SELECT l.NUMERO_CAIXA, l.TIPO, l.TIPO_CLASSIFICACAO, l.SEQUENCIAL_PRODUTO, p.CODIGO_PRODUTO,"
    " p.DESCRICAO, p.SEQUENCIAL_LINHA, p.ID_TIPO_CONSERVACAO, d.CODIGO_ALMOXARIFADO, d.ID_CAMARA,"
    " l.PESO, l.QUANTIDADE, l.DATA_PRODUCAO, l.CODIGO_SIF, l.ID_ORDEM_VENDA,"
    " l.ID_ITEM_RECEPCAO_PRODUTO, l.ID_TABELA_PCP, d.ESPECIE_MOVIMENTO, l.EXPEDIDO, l.CANCELADO,"
    " l.BLOQUEADO, l.DATA_MOVIMENTACAO_SAIDA, d.DATA_BASE"
    " FROM \"QELTA_PCP.LOTE_ENTRADA_DTBASE\" d"
    " JOIN \"QELTA_PCP.LOTE_ENTRADA\" l ON l.NUMERO_CAIXA = d.NUMERO_CAIXA"
    " JOIN \"QELTA_VEN.PRODUTO\" p ON p.SEQUENCIAL_PRODUTO = +l.SEQUENCIAL_PRODUTO";

std::vector<ObjectDef> buildObjects()
{
    std::vector<ObjectDef> o;
    o.push_back(table("", "DUAL", "DUMMY:V"));

    // QELTA: session hand-over, scratch lists, permissions, error messages, stock position.
    o.push_back(sessionTable("QELTA", "QELTA_SESSION", "NAME:V, C_VALUE:V, N_VALUE:N"));
    o.push_back(sessionTable("QELTA", "CLAUSULA_IN", "CHAVE:N, NUMERO:N, DATA:D, CARACTER:V"));
    o.push_back(table("QELTA", "USUARIO_EMPRESA", "USUARIO:V, CODIGO_EMPRESA:N",
                      "PRIMARY KEY (USUARIO, CODIGO_EMPRESA)"));
    // PADRAO is a text looked for in the raw error (exact, case-sensitive); the lowest
    // ID_MENSAGEM among the matches wins.
    o.push_back(table("QELTA", "MENSAGEM_ERRO", "ID_MENSAGEM:K, PADRAO:V, MENSAGEM:V"));

    // QELTA_FIS: companies and accounting inconsistencies.
    o.push_back(table("QELTA_FIS", "EMPRESA",
                      "CODIGO_EMPRESA:K, RAZAO_SOCIAL:V, NOME_FANTASIA:V, CNPJ:V, CIDADE:V, UF:V,"
                      "LOGOTIPO:B"));
    o.push_back(table("QELTA_FIS", "CONTABILIZACAO_PENDENTE",
                      "ID_PENDENCIA:K, CODIGO_EMPRESA:N, DATA:D, CHAVE:N, ESPECIE:V,"
                      "DOCUMENTO:V, DESCRICAO_ERRO:V"));
    o.push_back(sessionTable("QELTA_FIS", "INCONSISTENCIA_CONTABILIZACAO",
                             "CODIGO_EMPRESA:N, DATA:D, CHAVE:N, ESPECIE:V, DOCUMENTO:V,"
                             "DESCRICAO_ERRO:V"));

    // QELTA_MAT: warehouses, chambers, movement species.
    o.push_back(table("QELTA_MAT", "ALMOXARIFADO",
                      "CODIGO_ALMOXARIFADO:K, CODIGO_EMPRESA:N, NOME:V, ATIVO:N"));
    o.push_back(table("QELTA_MAT", "CAMARA",
                      "ID_CAMARA:K, CODIGO_CAMARA:N, NUMERO_CAMARA:N, DESCRICAO:V,"
                      "CODIGO_ALMOXARIFADO:N, NAO_DISPONIVEL_VENDA:N"));
    o.push_back(table("QELTA_MAT", "ESPECIE", "CODIGO_ESPECIE:V, DESCRICAO:V, TIPO_MOVIMENTO:V",
                      "PRIMARY KEY (CODIGO_ESPECIE)"));

    // QELTA_VEN: product master data, sales orders, suppliers and receipts.
    o.push_back(table("QELTA_VEN", "LINHA", "SEQUENCIAL_LINHA:K, CODIGO_LINHA:V, DESCRICAO:V"));
    o.push_back(table("QELTA_VEN", "TIPO_CONSERVACAO", "ID_TIPO_CONSERVACAO:K, DESCRICAO:V"));
    o.push_back(table("QELTA_VEN", "PRODUTO",
                      "SEQUENCIAL_PRODUTO:K, CODIGO_PRODUTO:V, DESCRICAO:V, SEQUENCIAL_LINHA:N,"
                      "ID_TIPO_CONSERVACAO:N, TIPO_CLASSIFICACAO:V, PESO_PADRAO:N, ATIVO:N",
                      nullptr, {QStringLiteral("CODIGO_PRODUTO")}));
    o.push_back(table("QELTA_VEN", "PRODUTO_MIX", "ID_PRODUTO_MIX:K, DESCRICAO:V"));
    o.push_back(table("QELTA_VEN", "PRODUTO_MIX_ITEM", "ID_PRODUTO_MIX:N, SEQUENCIAL_PRODUTO:N",
                      "PRIMARY KEY (ID_PRODUTO_MIX, SEQUENCIAL_PRODUTO)"));
    o.push_back(table("QELTA_VEN", "PARAMETROS", "CODIGO_EMPRESA:K, ALMOXARIFADO_PADRAO:N"));
    o.push_back(table("QELTA_VEN", "ENTIDADE",
                      "ID_ENTIDADE:K, CODIGO_ENTIDADE:N, NOME:V, CNPJ_CPF:V, TIPO_ENTIDADE:V"));
    o.push_back(table("QELTA_VEN", "ORDEM_VENDA",
                      "ID_ORDEM_VENDA:K, CODIGO_EMPRESA:N, DESCRICAO:V,"
                      "NUMERO_REFERENCIA_CLIENTE:V, ID_ENTIDADE:N, DATA_EMISSAO:D"));
    o.push_back(table("QELTA_VEN", "RECEPCAO_PRODUTO",
                      "ID_RECEPCAO_PRODUTO:K, CODIGO_EMPRESA:N, ID_ENTIDADE:N,"
                      "NUMERO_NOTA_ENTRADA:N, DATA_RECEPCAO:D"));
    o.push_back(table("QELTA_VEN", "ITEM_RECEPCAO_PRODUTO",
                      "ID_ITEM_RECEPCAO_PRODUTO:K, ID_RECEPCAO_PRODUTO:N, SEQUENCIAL_PRODUTO:N,"
                      "QUANTIDADE:N, PESO:N"));

    // QELTA_PCP: production tables, the labelled boxes and their movement history.
    o.push_back(table("QELTA_PCP", "TABELA_PCP",
                      "ID_TABELA_PCP:K, CODIGO_EMPRESA:N, OPERACAO:V, DATA_ABERTURA:D,"
                      "DATA_ENCERRAMENTO:D"));
    // One row per labelled box, as it is now. Flags are 0 or 1; DATA_MOVIMENTACAO_SAIDA is the
    // date of the movement that took a shipped or cancelled box out of stock. The boxes of one
    // product are found by their product (the report's drill-down from a line).
    o.push_back(table("QELTA_PCP", "LOTE_ENTRADA",
                      "NUMERO_CAIXA:K, TIPO:V, TIPO_CLASSIFICACAO:V, SEQUENCIAL_PRODUTO:N,"
                      "CODIGO_ALMOXARIFADO:N, ID_CAMARA:N, PESO:N, QUANTIDADE:N, DATA_PRODUCAO:D,"
                      "CODIGO_SIF:N, ID_ORDEM_VENDA:N, ID_ITEM_RECEPCAO_PRODUTO:N,"
                      "ID_TABELA_PCP:N, ESPECIE_MOVIMENTO:V, EXPEDIDO:N, CANCELADO:N,"
                      "BLOQUEADO:N, DATA_MOVIMENTACAO_SAIDA:D",
                      nullptr, {QStringLiteral("SEQUENCIAL_PRODUTO")}));
    // Every movement of a box: TIPO_MOVIMENTO 'ENT' (entry into stock), 'TRF' (transfer),
    // 'EXP' (shipped) or 'CAN' (cancelled); warehouse and chamber are where the box is after it.
    o.push_back(table("QELTA_PCP", "MOVIMENTO_ETIQUETA",
                      "ID_MOVIMENTO:K, NUMERO_CAIXA:N, DATA_MOVIMENTO:D, TIPO_MOVIMENTO:V,"
                      "CODIGO_ESPECIE:V, CODIGO_ALMOXARIFADO:N, ID_CAMARA:N",
                      nullptr, {QStringLiteral("NUMERO_CAIXA, DATA_MOVIMENTO, ID_MOVIMENTO")}));
    o.push_back(sessionTable("QELTA_PCP", "LOTE_ENTRADA_DTBASE",
                             "NUMERO_CAIXA:N, CODIGO_ALMOXARIFADO:N, ID_CAMARA:N,"
                             "ESPECIE_MOVIMENTO:V, DATA_BASE:D"));

    // QELTA_CST: finished-product cost per kilogram, valid from a date until the next row.
    o.push_back(table("QELTA_CST", "CUSTO_PRODUTO_ACABADO",
                      "SEQUENCIAL_PRODUTO:N, DATA_INICIO_VIGENCIA:D, VALOR_KG:N",
                      "PRIMARY KEY (SEQUENCIAL_PRODUTO, DATA_INICIO_VIGENCIA)"));

    o.push_back(view("QELTA", "V_POSICAO_ETIQUETA", PositionColumns, CurrentPositionBody));
    const QByteArray baseColumns = QByteArray(PositionColumns) + ", DATA_BASE:D";
    o.push_back(view("QELTA", "V_POSICAO_ETIQUETA_DBASE", baseColumns.constData(),
                     BaseDatePositionBody, ObjectKind::SessionView));
    return o;
}

CatalogRoutine routine(const char* schema, const char* package, const char* name,
                       bool isProcedure, OracleType returns, int args)
{
    CatalogRoutine r;
    r.schema = QString::fromLatin1(schema);
    r.package = QString::fromLatin1(package);
    r.name = QString::fromLatin1(name);
    r.isProcedure = isProcedure;
    r.returns = isProcedure ? OracleType::Null : returns;
    r.minArgs = r.maxArgs = args;
    return r;
}

std::vector<CatalogRoutine> buildRoutines()
{
    constexpr bool Proc = true, Func = false;
    constexpr auto N = OracleType::Number, V = OracleType::Varchar2;
    return {
        routine("QELTA", "PKG_QELTA", "GET_EMPRESA", Func, N, 0),
        routine("QELTA", "PKG_QELTA", "SET_EMPRESA", Proc, N, 1),
        routine("QELTA", "", "SET_NLS_PARAMETERS", Proc, N, 0),
        routine("QELTA", "", "PERMISSAO_EMPRESA", Func, N, 1),
        routine("QELTA", "PKG_ERRO", "MENSAGEM_ERRO", Func, V, 1),
        routine("QELTA_FIS", "PKG_INCONSISTENCIA_CONTABIL", "GRAVA_INCONSISTENCIA", Proc, N, 0),
        routine("QELTA_FIS", "PKG_INCONSISTENCIA_CONTABIL", "ZERA_INCONSISTENCIA", Proc, N, 0),
        routine("QELTA_PCP", "PKG_LOTE_ENTRADA_DTBASE", "GERAR_ESTOQUE_DATA_BASE", Proc, N, 2),
        routine("QELTA_CST", "PKG_INDUSTRIALIZADO", "VALOR_PRODUTO_ACABADO_KG_CX", Func, N, 1),
    };
}

QString sqliteType(const ColumnDef& c)
{
    if (c.integerKey)
        return QStringLiteral("INTEGER PRIMARY KEY");
    switch (c.type) {
    case OracleType::Number: return QStringLiteral("NUMBER");
    case OracleType::Date: return QStringLiteral("DATE");
    case OracleType::Blob: return QStringLiteral("BLOB");
    case OracleType::Clob: return QStringLiteral("CLOB");
    default: return QStringLiteral("VARCHAR2");
    }
}

QString columnNames(const ObjectDef& d)
{
    QStringList names;
    for (const ColumnDef& c : d.columns)
        names << quoted(c.name);
    return names.join(QStringLiteral(", "));
}

QString createStatement(const ObjectDef& d, bool temp)
{
    const QString create = temp ? QStringLiteral("CREATE TEMP ") : QStringLiteral("CREATE ");
    if (d.isView()) {
        return create + QStringLiteral("VIEW IF NOT EXISTS %1 (%2) AS %3")
                            .arg(quoted(d.sqliteName()), columnNames(d), d.viewBody);
    }
    QStringList defs;
    for (const ColumnDef& c : d.columns)
        defs << quoted(c.name) + u' ' + sqliteType(c);
    if (!d.constraints.isEmpty())
        defs << d.constraints;
    return create + QStringLiteral("TABLE IF NOT EXISTS %1 (%2)")
                        .arg(quoted(d.sqliteName()), defs.join(QStringLiteral(", ")));
}

} // namespace

const std::vector<ObjectDef>& plantObjects()
{
    static const std::vector<ObjectDef> objects = buildObjects();
    return objects;
}

const ObjectDef* findPlantObject(const QString& schema, const QString& name)
{
    for (const ObjectDef& d : plantObjects())
        if (d.schema == schema && d.name == name)
            return &d;
    return nullptr;
}

const std::vector<CatalogRoutine>& plantRoutines()
{
    static const std::vector<CatalogRoutine> routines = buildRoutines();
    return routines;
}

QStringList indexDdl()
{
    QStringList out;
    for (const ObjectDef& d : plantObjects()) {
        for (int k = 0; k < d.indexes.size(); ++k) {
            const QString index = QStringLiteral("%1_I%2").arg(d.sqliteName()).arg(k + 1);
            out << QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                       .arg(quoted(index), quoted(d.sqliteName()), d.indexes.at(k));
        }
    }
    return out;
}

QStringList mainSchemaDdl(bool withIndexes)
{
    QStringList out;
    // Tables first, views after them: a view is checked against the tables it reads.
    for (const ObjectDef& d : plantObjects())
        if (!d.isView())
            out << createStatement(d, false);
    for (const ObjectDef& d : plantObjects())
        if (d.isView())
            out << createStatement(d, false);
    out << QStringLiteral("INSERT INTO \"DUAL\" (\"DUMMY\") SELECT 'X' WHERE NOT EXISTS "
                          "(SELECT 1 FROM \"DUAL\")");
    // Application roles and their password digests; not part of the catalog, so no statement of
    // the module can read them.
    out << QStringLiteral("CREATE TABLE IF NOT EXISTS \"ORA$ROLE\" (ROLE_NAME TEXT PRIMARY KEY, "
                          "SALT BLOB NOT NULL, PASSWORD_HASH BLOB NOT NULL)");
    if (withIndexes)
        out << indexDdl();
    return out;
}

QStringList sessionDdl()
{
    QStringList out;
    for (const ObjectDef& d : plantObjects())
        if (d.kind == ObjectKind::SessionTable)
            out << createStatement(d, true);
    for (const ObjectDef& d : plantObjects())
        if (d.kind == ObjectKind::SessionView)
            out << createStatement(d, true);
    return out;
}

PlantCatalog::PlantCatalog()
{
    for (const ObjectDef& d : plantObjects()) {
        CatalogTable t;
        t.schema = d.schema;
        t.name = d.name;
        t.isView = d.isView();
        for (const ColumnDef& c : d.columns)
            t.columns.push_back({c.name, c.type});
        tables_.push_back(std::move(t));
    }
}

const CatalogTable* PlantCatalog::table(const QString& schema, const QString& name) const
{
    for (const CatalogTable& t : tables_)
        if (t.name == name && t.schema == schema)
            return &t;
    return nullptr;
}

const CatalogRoutine* PlantCatalog::routine(const QString& schema, const QString& package,
                                            const QString& name) const
{
    for (const CatalogRoutine& r : plantRoutines())
        if (r.name == name && r.package == package && r.schema == schema)
            return &r;
    return nullptr;
}

const PlantCatalog& plantCatalog()
{
    static const PlantCatalog catalog;
    return catalog;
}

} // namespace qelta::plantdb
