// The test schema. Tables are written as "SCHEMA.NAME: COLUMN TYPE, ..." with N number,
// V text, D date, B picture; a leading "view" makes it a view in the catalog (in SQLite it is a
// table, which is all a query needs).

#include "OracleFixture.h"

#include "core/DateTime.h"
#include "core/Errors.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QVariant>

namespace qelta::plantdb::test {

namespace {

const char* const schemaText[] = {
    "QELTA.QELTA_SESSION: NAME V, C_VALUE V, N_VALUE N",
    "QELTA.CLAUSULA_IN: CHAVE N, NUMERO N, DATA D, CARACTER V",
    "QELTA_FIS.EMPRESA: CODIGO_EMPRESA N, RAZAO_SOCIAL V, LOGOTIPO B",
    "QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO: CODIGO_EMPRESA N, DATA D, ESPECIE V, DESCRICAO_ERRO "
    "V",
    "QELTA_VEN.LINHA: SEQUENCIAL_LINHA N, CODIGO_LINHA V, DESCRICAO V",
    "QELTA_MAT.CAMARA: ID_CAMARA N, CODIGO_CAMARA N, NUMERO_CAMARA N, DESCRICAO V, "
    "NAO_DISPONIVEL_VENDA N",
    "QELTA_VEN.ORDEM_VENDA: ID_ORDEM_VENDA N, DESCRICAO V, NUMERO_REFERENCIA_CLIENTE V, "
    "CODIGO_EMPRESA N",
    "QELTA_VEN.TIPO_CONSERVACAO: ID_TIPO_CONSERVACAO N, DESCRICAO V",
    "QELTA_VEN.PRODUTO: SEQUENCIAL_PRODUTO N, CODIGO_PRODUTO V, DESCRICAO V, SEQUENCIAL_LINHA N, "
    "ID_TIPO_CONSERVACAO N",
    "QELTA_VEN.PRODUTO_MIX: ID_PRODUTO_MIX N, DESCRICAO V",
    "QELTA_VEN.PRODUTO_MIX_ITEM: ID_PRODUTO_MIX N, SEQUENCIAL_PRODUTO N",
    "QELTA_MAT.ESPECIE: CODIGO_ESPECIE V, DESCRICAO V",
    "QELTA_MAT.ALMOXARIFADO: CODIGO_ALMOXARIFADO N, NOME V, ATIVO N, CODIGO_EMPRESA N",
    "QELTA_VEN.PARAMETROS: CODIGO_EMPRESA N, ALMOXARIFADO_PADRAO N",
    "QELTA_PCP.LOTE_ENTRADA: CODIGO_ALMOXARIFADO N, EXPEDIDO N, CANCELADO N, "
    "DATA_MOVIMENTACAO_SAIDA D, DATA_PRODUCAO D",
    "view QELTA.V_POSICAO_ETIQUETA: NUMERO_CAIXA N, ID_CAMARA N, SEQUENCIAL_LINHA N, "
    "SEQUENCIAL_PRODUTO N, "
    "CODIGO_PRODUTO V, DESCRICAO_PRODUTO V, PESO N, QUANTIDADE N, CODIGO_ALMOXARIFADO N, "
    "ID_ITEM_RECEPCAO_PRODUTO N, ID_TABELA_PCP N, CANCELADO N, EXPEDIDO N, TIPO V, "
    "TIPO_CLASSIFICACAO V, "
    "DATA_PRODUCAO D, CODIGO_SIF N, ID_ORDEM_VENDA N, ESPECIE_MOVIMENTO V, ID_TIPO_CONSERVACAO N, "
    "BLOQUEADO N",
    "view QELTA.V_POSICAO_ETIQUETA_DBASE: NUMERO_CAIXA N, ID_CAMARA N, SEQUENCIAL_LINHA N, "
    "SEQUENCIAL_PRODUTO N, "
    "CODIGO_PRODUTO V, DESCRICAO_PRODUTO V, PESO N, QUANTIDADE N, CODIGO_ALMOXARIFADO N, "
    "ID_ITEM_RECEPCAO_PRODUTO N, ID_TABELA_PCP N, CANCELADO N, EXPEDIDO N, TIPO V, "
    "TIPO_CLASSIFICACAO V, "
    "DATA_PRODUCAO D, CODIGO_SIF N, ID_ORDEM_VENDA N, ESPECIE_MOVIMENTO V, ID_TIPO_CONSERVACAO N, "
    "BLOQUEADO N",
    "QELTA_VEN.ITEM_RECEPCAO_PRODUTO: ID_ITEM_RECEPCAO_PRODUTO N, ID_RECEPCAO_PRODUTO N",
    "QELTA_VEN.RECEPCAO_PRODUTO: ID_RECEPCAO_PRODUTO N, ID_ENTIDADE N, NUMERO_NOTA_ENTRADA N, "
    "DATA_RECEPCAO D",
    "QELTA_VEN.ENTIDADE: ID_ENTIDADE N, CODIGO_ENTIDADE N, NOME V",
    "QELTA_PCP.TABELA_PCP: ID_TABELA_PCP N, OPERACAO V, DATA_ENCERRAMENTO D",
    // tables of the semantic tests
    "TST.T: ID N, NAME V, AMOUNT N, D D",
    "TST.U: T_ID N, KIND V, QTY N",
    "TST.W: KIND V, LABEL V",
    "TST.T2: ID N, CODE V",
};

const char* const dataText[] = {
    "INSERT INTO \"TST.T\" VALUES (1, 'Alpha', 10.5, 46032), (2, 'Beta', NULL, 46033.5), "
    "(3, 'alpha', 4, NULL), (4, NULL, 7, 46040)",
    "INSERT INTO \"TST.U\" VALUES (1, 'X', 5), (1, 'Y', 6), (2, 'Y', 7), (9, 'X', 1)",
    "INSERT INTO \"TST.W\" VALUES ('X', 'Xis')",
    "INSERT INTO \"TST.T2\" VALUES (1, 'one')",
    "INSERT INTO \"QELTA_FIS.EMPRESA\" VALUES (1, 'Frigorífico Ação', NULL), (2, 'Beta Carnes', "
    "NULL)",
    "INSERT INTO \"QELTA_VEN.LINHA\" VALUES (1, 10, 'Bovinos'), (2, 20, 'Suínos')",
    "INSERT INTO \"QELTA_MAT.CAMARA\" VALUES (1, 101, 1, 'Câmara Um', 0), (2, 102, 2, 'Câmara "
    "Dois', 1)",
    "INSERT INTO \"QELTA_VEN.ORDEM_VENDA\" VALUES (5, 'Contrato cinco', 'R5', 1)",
    "INSERT INTO \"QELTA_VEN.TIPO_CONSERVACAO\" VALUES (1, 'Resfriado'), (2, 'Congelado')",
    "INSERT INTO \"QELTA_VEN.PRODUTO\" VALUES (100, 1001, 'Picanha', 1, 1), (200, 2001, 'Lombo', "
    "2, 2)",
    "INSERT INTO \"QELTA_VEN.PRODUTO_MIX\" VALUES (7, 'Mix churrasco')",
    "INSERT INTO \"QELTA_VEN.PRODUTO_MIX_ITEM\" VALUES (7, 100)",
    "INSERT INTO \"QELTA_MAT.ESPECIE\" VALUES ('1', 'Entrada'), ('12', 'Transferência'), ('A', "
    "'Ajuste')",
    "INSERT INTO \"QELTA_MAT.ALMOXARIFADO\" VALUES (1, 'Central', 1, 1), (2, 'Antigo', 0, 1), (3, "
    "'Filial', 1, 2)",
    "INSERT INTO \"QELTA_VEN.PARAMETROS\" VALUES (1, 1), (2, 3)",
    "INSERT INTO \"QELTA_PCP.LOTE_ENTRADA\" VALUES (1, 1, 0, 46090, 46080)",
    // boxes: two in chambers, one in none; one with a receipt and invoice, one from production
    "INSERT INTO \"QELTA.V_POSICAO_ETIQUETA\" VALUES "
    "(1, 1, 1, 100, '1001', 'Picanha', 20, 1, 1, 1, NULL, 0, 0, 'E', 'CCO', 46090.25, 10, NULL, "
    "'1', 1, 0), "
    "(2, NULL, 1, 100, '1001', 'Picanha', 30, 2, 1, NULL, 1, 0, 0, 'E', 'CCO', 46091, 10, 5, '1', "
    "1, 0), "
    "(3, 2, 2, 200, '2001', 'Lombo', 10, 1, 3, NULL, 2, 0, 0, 'E', 'CSO', 46092, 20, NULL, '12', "
    "2, 0), "
    "(4, 1, 1, 100, '1001', 'Picanha', 99, 1, 1, NULL, NULL, 1, 0, 'E', 'CCO', 46092, 10, NULL, "
    "'1', 1, 0)",
    "INSERT INTO \"QELTA.V_POSICAO_ETIQUETA_DBASE\" SELECT * FROM \"QELTA.V_POSICAO_ETIQUETA\"",
    "INSERT INTO \"QELTA_VEN.ITEM_RECEPCAO_PRODUTO\" VALUES (1, 1)",
    "INSERT INTO \"QELTA_VEN.RECEPCAO_PRODUTO\" VALUES (1, 1, 555, 46085)",
    "INSERT INTO \"QELTA_VEN.ENTIDADE\" VALUES (1, 900, 'Fazenda Boa Vista')",
    "INSERT INTO \"QELTA_PCP.TABELA_PCP\" VALUES (1, 'P', 46091), (2, 'R', 46092)",
    "INSERT INTO \"QELTA.QELTA_SESSION\" VALUES ('*BDE*LANGUAGE', '1', 1), ('OTHER', 'x', 2)",
};

OracleType typeOf(const QString& letter) {
    if (letter == QLatin1String("N"))
        return OracleType::Number;
    if (letter == QLatin1String("D"))
        return OracleType::Date;
    if (letter == QLatin1String("B"))
        return OracleType::Blob;
    return OracleType::Varchar2;
}

const char* declaredType(OracleType t) {
    switch (t) {
    case OracleType::Number:
        return "NUMERIC";
    case OracleType::Date:
        return "REAL";
    case OracleType::Blob:
        return "BLOB";
    default:
        return "TEXT";
    }
}

void exec(sqlite3* db, const QByteArray& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        qFatal("fixture statement failed: %s: %s", sql.constData(), qPrintable(text));
    }
}

OracleFixture* fixtureOf(sqlite3_context* ctx) {
    return static_cast<OracleFixture*>(sqlite3_user_data(ctx));
}

void user(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_text(ctx, "QELTA_TESTE", -1, SQLITE_STATIC);
}

void setRole(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const char* password = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!password || qstrcmp(password, "segredo") != 0) {
        QByteArray message =
            "ORA-01979: missing or invalid password for role '" +
            QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0]))) + "'";
        sqlite3_result_error(ctx, message.constData(), -1);
        return;
    }
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_double(ctx, fixtureOf(ctx)->currentCompany);
}

void setEmpresa(sqlite3_context* ctx, int, sqlite3_value** argv) {
    fixtureOf(ctx)->currentCompany = sqlite3_value_double(argv[0]);
    sqlite3_result_null(ctx);
}

void one(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_int(ctx, 1);
}
void nothing(sqlite3_context* ctx, int, sqlite3_value**) {
    sqlite3_result_null(ctx);
}

void errorMessage(sqlite3_context* ctx, int, sqlite3_value** argv) {
    QByteArray text =
        "Erro: " + QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])));
    sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// Unit value per kilogram of a box: 10 plus the box number.
void unitValue(sqlite3_context* ctx, int, sqlite3_value** argv) {
    sqlite3_result_double(ctx, 10 + sqlite3_value_double(argv[0]));
}

QString render(sqlite3_stmt* stmt, int c) {
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_NULL:
        return QStringLiteral("NULL");
    case SQLITE_INTEGER:
        return QString::number(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return QString::number(sqlite3_column_double(stmt, c), 'g', 12);
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)));
    }
}

QString typeName(db::FieldType t) {
    switch (t) {
    case db::FieldType::Float:
        return QStringLiteral("Float");
    case db::FieldType::String:
        return QStringLiteral("String");
    case db::FieldType::DateTime:
        return QStringLiteral("DateTime");
    case db::FieldType::Blob:
        return QStringLiteral("Blob");
    case db::FieldType::Memo:
        return QStringLiteral("Memo");
    default:
        return QStringLiteral("Unknown");
    }
}

// As the plant driver binds: dates as day numbers, an empty text as NULL.
void bind(sqlite3_stmt* stmt, int index, const QVariant& v) {
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) {
        sqlite3_bind_null(stmt, index);
    } else if (v.typeId() == QMetaType::QDateTime) {
        sqlite3_bind_double(stmt, index, fromQDateTime(v.toDateTime()));
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(stmt, index, v.toDouble());
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(stmt, index, v.toLongLong());
    } else {
        QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

// The type the plant driver gives the front end for a bound value.
OracleType boundType(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return OracleType::Date;
    case QMetaType::QString:
        return OracleType::Varchar2;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return OracleType::Number;
    default:
        return OracleType::Null;
    }
}

} // namespace

TestCatalog::TestCatalog() {
    for (const char* line : schemaText) {
        QString text = QString::fromUtf8(line);
        CatalogTable t;
        if (text.startsWith(QLatin1String("view "))) {
            t.isView = true;
            text = text.mid(5);
        }
        QString name = text.section(u':', 0, 0);
        t.schema = name.section(u'.', 0, 0);
        t.name = name.section(u'.', 1, 1);
        for (const QString& column : text.section(u':', 1).split(u',')) {
            QStringList parts = column.trimmed().split(u' ');
            t.columns.push_back(CatalogColumn{parts[0], typeOf(parts[1])});
        }
        tables_.push_back(std::move(t));
    }
    auto add = [this](const char* schema, const char* package, const char* name, bool procedure,
                      OracleType returns, int minArgs, int maxArgs) {
        routines_.push_back(CatalogRoutine{QString::fromLatin1(schema),
                                           QString::fromLatin1(package), QString::fromLatin1(name),
                                           procedure, returns, minArgs, maxArgs});
    };
    add("QELTA", "PKG_QELTA", "GET_EMPRESA", false, OracleType::Number, 0, 0);
    add("QELTA", "PKG_QELTA", "SET_EMPRESA", true, OracleType::Null, 1, 1);
    add("QELTA", "", "SET_NLS_PARAMETERS", true, OracleType::Null, 0, 0);
    add("QELTA", "", "PERMISSAO_EMPRESA", false, OracleType::Number, 1, 1);
    add("QELTA", "PKG_ERRO", "MENSAGEM_ERRO", false, OracleType::Varchar2, 1, 1);
    add("QELTA_FIS", "PKG_INCONSISTENCIA_CONTABIL", "GRAVA_INCONSISTENCIA", true, OracleType::Null,
        0, 0);
    add("QELTA_FIS", "PKG_INCONSISTENCIA_CONTABIL", "ZERA_INCONSISTENCIA", true, OracleType::Null,
        0, 0);
    add("QELTA_PCP", "PKG_LOTE_ENTRADA_DTBASE", "GERAR_ESTOQUE_DATA_BASE", true, OracleType::Null,
        2, 2);
    add("QELTA_CST", "PKG_INDUSTRIALIZADO", "VALOR_PRODUTO_ACABADO_KG_CX", false,
        OracleType::Number, 1, 1);
}

const CatalogTable* TestCatalog::table(const QString& schema, const QString& name) const {
    for (const CatalogTable& t : tables_)
        if (t.name == name && (t.schema == schema || schema.isEmpty()))
            return &t;
    return nullptr;
}

const CatalogRoutine* TestCatalog::routine(const QString& schema, const QString& package,
                                           const QString& name) const {
    for (const CatalogRoutine& r : routines_)
        if (r.schema == schema && r.package == package && r.name == name)
            return &r;
    return nullptr;
}

OracleFixture::OracleFixture() {
    nls.fixedSysdate = today;
    sqlite3_open(":memory:", &db_);
    registerOracleFunctions(db_, &nls);
    createTables();
    registerStandIns();
    fill();
}

OracleFixture::~OracleFixture() {
    sqlite3_close(db_);
}

void OracleFixture::createTables() {
    for (const CatalogTable& t : catalog.tables()) {
        QStringList columns;
        for (const CatalogColumn& c : t.columns)
            columns << u'"' + c.name + QStringLiteral("\" ") + QLatin1String(declaredType(c.type));
        exec(db_, QStringLiteral("CREATE TABLE \"%1.%2\" (%3)")
                      .arg(t.schema, t.name, columns.join(u','))
                      .toUtf8());
    }
}

void OracleFixture::registerStandIns() {
    struct StandIn {
        const char* name;
        int args;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    const StandIn standIns[] = {
        {"ORA$USER", 0, user},
        {"ORA$SET_ROLE", 2, setRole},
        {"QELTA$PKG_QELTA$GET_EMPRESA", 0, getEmpresa},
        {"QELTA$PKG_QELTA$SET_EMPRESA", 1, setEmpresa},
        {"QELTA$SET_NLS_PARAMETERS", 0, nothing},
        {"QELTA$PERMISSAO_EMPRESA", 1, one},
        {"QELTA$PKG_ERRO$MENSAGEM_ERRO", 1, errorMessage},
        {"QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$GRAVA_INCONSISTENCIA", 0, nothing},
        {"QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$ZERA_INCONSISTENCIA", 0, nothing},
        {"QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE", 2, nothing},
        {"QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX", 1, unitValue},
    };
    for (const StandIn& s : standIns)
        sqlite3_create_function_v2(db_, s.name, s.args, SQLITE_UTF8, this, s.call, nullptr, nullptr,
                                   nullptr);
}

void OracleFixture::fill() {
    for (const char* sql : dataText)
        exec(db_, QByteArray(sql));
}

RunResult OracleFixture::run(const QString& sql, const QVariantList& binds) {
    RunResult out;
    db::CompiledStatement compiled;
    try {
        std::vector<OracleType> types;
        for (const QVariant& v : binds)
            types.push_back(boundType(v));
        compiled = compileOracle(sql, int(binds.size()), catalog, {}, types);
    } catch (const DatabaseError& e) {
        out.error = e.message();
        return out;
    }
    QStringList columns;
    for (const db::ColumnInfo& c : compiled.columns)
        columns << c.name + u':' + typeName(c.type);
    out.columns = columns.join(u',');
    QStringList rows;
    for (const db::CompiledStep& step : compiled.steps) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, step.sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            out.error = QStringLiteral("prepare: ") + QString::fromUtf8(sqlite3_errmsg(db_)) +
                        QStringLiteral(" in ") + QString::fromUtf8(step.sql);
            return out;
        }
        for (size_t k = 0; k < step.parameters.size(); ++k) {
            int p = step.parameters[k];
            QVariant value = binds.value(p);
            if (p < 0) {
                const Variant& constant = step.constants.at(size_t(-p - 1));
                value = constant.isNull() ? QVariant() : QVariant(constant.toString());
            }
            bind(stmt, int(k + 1), value);
        }
        rows.clear();
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                row << render(stmt, c);
            rows << row.join(u'|');
        }
        if (rc != SQLITE_DONE)
            out.error = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(stmt);
        if (!out.error.isEmpty())
            return out;
    }
    out.rows = rows.join(u';');
    return out;
}

} // namespace qelta::plantdb::test
