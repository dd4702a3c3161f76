// The package routines of the plant database as SQLite functions. Each routine reads its session
// from the function's user data, runs the statements it needs through the session's prepared
// statements, and reports a failure as an SQLite error with Oracle's text. Exceptions never cross
// SQLite's C frames: every entry point catches them.
#include "plantdb/Packages.h"

#include "core/Errors.h"
#include "plantdb/RolePassword.h"
#include "plantdb/Schema.h"
#include "plantdb/Session.h"
#include "plantdb/sql/FunctionGuard.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <sqlite3.h>

namespace qelta::plantdb {

namespace {

// One run of a session statement: binds, steps, and resets it when done, also on an exception.
class Run {
public:
    Run(Session& session, const char* sql) : db_(session.db()), stmt_(session.statement(sql)) {}
    ~Run()
    {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    Run& bind(int index, std::optional<double> v)
    {
        v ? sqlite3_bind_double(stmt_, index, *v) : sqlite3_bind_null(stmt_, index);
        return *this;
    }
    Run& bind(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row; throws on an error.
    bool next()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }
    void execute() { while (next()) {} }
    sqlite3_stmt* stmt() const { return stmt_; }
    QString text(int column) const
    {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
            sqlite3_column_bytes(stmt_, column));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

Session& sessionOf(sqlite3_context* ctx)
{
    return *static_cast<Session*>(sqlite3_user_data(ctx));
}

// A NUMBER argument; NULL gives no value. A text that is no number fails as PL/SQL does.
std::optional<double> numberArg(sqlite3_value* v)
{
    switch (sqlite3_value_numeric_type(v)) {
    case SQLITE_NULL: return std::nullopt;
    case SQLITE_INTEGER: case SQLITE_FLOAT: return sqlite3_value_double(v);
    default:
        throw Error(QStringLiteral(
            "ORA-06502: PL/SQL: numeric or value error: character to number conversion error"));
    }
}

QString textArg(sqlite3_value* v)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                             sqlite3_value_bytes(v));
}

void resultNumber(sqlite3_context* ctx, double v)
{
    if (std::floor(v) == v && std::fabs(v) < 9.0e15)
        sqlite3_result_int64(ctx, sqlite3_int64(v));
    else
        sqlite3_result_double(ctx, v);
}

void resultText(sqlite3_context* ctx, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

using Body = void (*)(sqlite3_context*, Session&, sqlite3_value**);

template <Body F>
void entry(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    sql::callGuarded(ctx, [&] {
        sqlite3_result_null(ctx); // procedures return nothing; functions overwrite it
        F(ctx, sessionOf(ctx), argv);
    });
}

// --- session built-ins -------------------------------------------------------------------------

void oraUser(sqlite3_context* ctx, Session& s, sqlite3_value**)
{
    resultText(ctx, s.user());
}

// SET ROLE role IDENTIFIED BY password. The password is checked against the stored hash and
// appears in no message. A hash of the older fast form is only read here: a login is a reader,
// and a report run must not write into the plant file; setting the password replaces it.
void oraSetRole(sqlite3_context* ctx, Session& s, sqlite3_value** argv)
{
    const QString role = textArg(argv[0]).toUpper();
    Run run(s, "SELECT SALT, PASSWORD_HASH FROM \"ORA$ROLE\" WHERE ROLE_NAME = ?1");
    run.bind(1, role);
    if (!run.next())
        throw Error(QStringLiteral("ORA-01919: role '%1' does not exist").arg(role));
    const auto blob = [&](int c) {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(run.stmt(), c)),
                          sqlite3_column_bytes(run.stmt(), c));
    };
    const bool given = sqlite3_value_type(argv[1]) != SQLITE_NULL;
    if (!given || !passwordMatches({blob(0), blob(1)}, textArg(argv[1])))
        throw Error(QStringLiteral("ORA-01979: missing or invalid password for role '%1'")
                        .arg(role));
    if (!s.enabledRoles().contains(role))
        s.enabledRoles() << role;
    sqlite3_result_int(ctx, 0);
}

// --- QELTA ------------------------------------------------------------------------------------

void setEmpresa(sqlite3_context*, Session& s, sqlite3_value** argv)
{
    if (const auto company = numberArg(argv[0]))
        s.setCompany(*company);
    else
        s.clearCompany();
}

void getEmpresa(sqlite3_context* ctx, Session& s, sqlite3_value**)
{
    if (s.hasCompany())
        resultNumber(ctx, s.company());
}

void setNlsParameters(sqlite3_context*, Session& s, sqlite3_value**)
{
    // The clock override is a property of the connection, not of the NLS parameters.
    const double fixedSysdate = s.nls().fixedSysdate;
    s.nls() = NlsSettings::brazilian();
    s.nls().fixedSysdate = fixedSysdate;
}

void permissaoEmpresa(sqlite3_context* ctx, Session& s, sqlite3_value** argv)
{
    Run run(s, "SELECT 1 FROM \"QELTA.USUARIO_EMPRESA\""
               " WHERE USUARIO = ?1 AND CODIGO_EMPRESA = ?2");
    run.bind(1, s.user()).bind(2, numberArg(argv[0]));
    sqlite3_result_int(ctx, run.next() ? 1 : 0);
}

// The first message whose pattern occurs in the raw text; otherwise a general message that still
// carries the raw text, so the operator can pass it on.
void mensagemErro(sqlite3_context* ctx, Session& s, sqlite3_value** argv)
{
    const QString raw = sqlite3_value_type(argv[0]) == SQLITE_NULL ? QString() : textArg(argv[0]);
    Run run(s, "SELECT PADRAO, MENSAGEM FROM \"QELTA.MENSAGEM_ERRO\" ORDER BY ID_MENSAGEM");
    while (run.next()) {
        const QString pattern = run.text(0);
        if (!pattern.isEmpty() && raw.contains(pattern)) {
            resultText(ctx, run.text(1));
            return;
        }
    }
    resultText(ctx, QStringLiteral("Ocorreu um erro não previsto. Informe ao suporte técnico "
                                   "a mensagem abaixo.\r\n") + raw);
}

// --- QELTA_FIS.PKG_INCONSISTENCIA_CONTABIL ----------------------------------------------------

constexpr const char* ClearInconsistencies =
    "DELETE FROM \"QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO\"";

// Records the pending inconsistencies of the session's company (of every company when none or
// company 0 is current), replacing what the session had recorded before.
void gravaInconsistencia(sqlite3_context*, Session& s, sqlite3_value**)
{
    Run(s, ClearInconsistencies).execute();
    Run run(s, "INSERT INTO \"QELTA_FIS.INCONSISTENCIA_CONTABILIZACAO\" (CODIGO_EMPRESA, DATA,"
               " CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)"
               " SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO"
               " FROM \"QELTA_FIS.CONTABILIZACAO_PENDENTE\""
               " WHERE ?1 IS NULL OR ?1 = 0 OR CODIGO_EMPRESA = ?1 ORDER BY ID_PENDENCIA");
    run.bind(1, s.hasCompany() ? std::optional(s.company()) : std::nullopt);
    run.execute();
}

void zeraInconsistencia(sqlite3_context*, Session& s, sqlite3_value**)
{
    Run(s, ClearInconsistencies).execute();
}

// --- QELTA_PCP.PKG_LOTE_ENTRADA_DTBASE --------------------------------------------------------

// Rebuilds the session's base-date stock: every box whose last movement before the end of the
// base date's day is an entry or a transfer, placed where that movement left it. Warehouse 0 (or
// NULL) takes every warehouse.
void gerarEstoqueDataBase(sqlite3_context*, Session& s, sqlite3_value** argv)
{
    const std::optional<double> warehouse = numberArg(argv[0]);
    const std::optional<double> baseDate = numberArg(argv[1]);
    if (!baseDate)
        throw Error(QStringLiteral("ORA-20001: Data base não informada para gerar o estoque."));
    Run(s, "DELETE FROM \"QELTA_PCP.LOTE_ENTRADA_DTBASE\"").execute();
    Run run(s,
            "INSERT INTO \"QELTA_PCP.LOTE_ENTRADA_DTBASE\" (NUMERO_CAIXA, CODIGO_ALMOXARIFADO,"
            " ID_CAMARA, ESPECIE_MOVIMENTO, DATA_BASE)"
            " SELECT m.NUMERO_CAIXA, m.CODIGO_ALMOXARIFADO, m.ID_CAMARA, m.CODIGO_ESPECIE, ?2"
            " FROM \"QELTA_PCP.MOVIMENTO_ETIQUETA\" m"
            " WHERE m.ID_MOVIMENTO = (SELECT l.ID_MOVIMENTO FROM \"QELTA_PCP.MOVIMENTO_ETIQUETA\" l"
            "   WHERE l.NUMERO_CAIXA = m.NUMERO_CAIXA AND l.DATA_MOVIMENTO < ?3"
            "   ORDER BY l.DATA_MOVIMENTO DESC, l.ID_MOVIMENTO DESC LIMIT 1)"
            " AND m.TIPO_MOVIMENTO IN ('ENT', 'TRF')"
            " AND (?1 IS NULL OR ?1 = 0 OR m.CODIGO_ALMOXARIFADO = ?1)");
    run.bind(1, warehouse).bind(2, baseDate).bind(3, std::floor(*baseDate) + 1);
    run.execute();
}

// --- QELTA_CST.PKG_INDUSTRIALIZADO ------------------------------------------------------------

// Reads the cost rows into the session's cache when the database changed since the last read.
Session::CostCache& currentCosts(Session& s)
{
    Session::CostCache& cache = s.costCache();
    const auto stamp = s.dataStamp();
    if (cache.stamp == stamp)
        return cache;
    cache = {};
    Run run(s, "SELECT SEQUENCIAL_PRODUTO, DATA_INICIO_VIGENCIA, VALOR_KG"
               " FROM \"QELTA_CST.CUSTO_PRODUTO_ACABADO\""
               " ORDER BY SEQUENCIAL_PRODUTO, DATA_INICIO_VIGENCIA");
    while (run.next())
        cache.byProduct[sqlite3_column_int64(run.stmt(), 0)].emplace_back(
            sqlite3_column_double(run.stmt(), 1), sqlite3_column_double(run.stmt(), 2));
    cache.stamp = stamp;
    return cache;
}

// A box's product and production date, read with one lookup; nothing when the box is unknown.
std::optional<Session::BoxFacts> readBox(Session& s, double box)
{
    Run run(s, "SELECT SEQUENCIAL_PRODUTO, DATA_PRODUCAO FROM \"QELTA_PCP.LOTE_ENTRADA\""
               " WHERE NUMERO_CAIXA = ?1");
    run.bind(1, box);
    if (!run.next())
        return std::nullopt;
    return Session::BoxFacts{qint64(box), sqlite3_column_int64(run.stmt(), 0),
                             sqlite3_column_double(run.stmt(), 1)};
}

// Boxes asked for in rising numbers close to each other are a statement scanning the boxes;
// after a few of them the routine reads the boxes ahead in one range instead of one lookup each.
// Stepping over a box costs about a tenth of a lookup, so with gaps of up to 16 numbers a range
// of 256 boxes costs no more than the lookups it saves.
constexpr int ScanSignature = 4;
constexpr qint64 ScanGap = 16;
constexpr int ReadAhead = 256;

void readAhead(Session& s, Session::BoxWindow& w, qint64 from)
{
    Run run(s, "SELECT NUMERO_CAIXA, SEQUENCIAL_PRODUTO, DATA_PRODUCAO"
               " FROM \"QELTA_PCP.LOTE_ENTRADA\" WHERE NUMERO_CAIXA >= ?1"
               " ORDER BY NUMERO_CAIXA LIMIT 256");
    static_assert(ReadAhead == 256, "the statement's LIMIT");
    run.bind(1, double(from));
    w.boxes.clear();
    while (run.next())
        w.boxes.push_back({sqlite3_column_int64(run.stmt(), 0),
                           sqlite3_column_int64(run.stmt(), 1),
                           sqlite3_column_double(run.stmt(), 2)});
    w.first = from;
    w.last = int(w.boxes.size()) < ReadAhead ? std::numeric_limits<qint64>::max()
                                              : w.boxes.back().box;
}

// The box's facts: from the read-ahead when a scan is under way, otherwise by one lookup. The
// read-ahead serves only inside a read transaction (the calling statement's), where the data
// stamp has seen what other connections committed; a box number that is no whole number is
// looked up, which finds nothing as SQLite compares.
std::optional<Session::BoxFacts> boxFacts(Session& s, double box)
{
    if (!(std::fabs(box) < 9.0e15) || std::floor(box) != box ||
        sqlite3_txn_state(s.db(), "main") == SQLITE_TXN_NONE)
        return readBox(s, box);
    Session::BoxWindow& w = s.boxWindow();
    const qint64 number = qint64(box);
    const bool scanning = number > w.previous && number - w.previous <= ScanGap;
    w.ascending = scanning ? w.ascending + 1 : 0;
    w.previous = number;
    const bool held = number >= w.first && number <= w.last;
    if (!held && w.ascending < ScanSignature)
        return readBox(s, box);
    if (!held || w.stamp != s.dataStamp()) {
        readAhead(s, w, number);
        w.stamp = s.dataStamp();
    }
    const auto it = std::lower_bound(
        w.boxes.begin(), w.boxes.end(), number,
        [](const Session::BoxFacts& f, qint64 n) { return f.box < n; });
    if (it == w.boxes.end() || it->box != number)
        return std::nullopt;
    return *it;
}

// Unit value per kilogram of a box: the finished-product cost of its product in force on its
// production date; 0 when the box is unknown or its product has no cost yet. The report calls it
// for every box in stock, so the costs are kept in memory while the database does not change.
void valorProdutoAcabadoKgCx(sqlite3_context* ctx, Session& s, sqlite3_value** argv)
{
    const std::optional<double> box = numberArg(argv[0]);
    if (!box)
        return;
    double value = 0;
    if (const std::optional<Session::BoxFacts> facts = boxFacts(s, *box)) {
        const Session::CostCache& cache = currentCosts(s);
        const auto it = cache.byProduct.find(facts->product);
        if (it != cache.byProduct.end()) {
            // The last cost row starting on or before the production date.
            const auto& rows = it->second;
            const auto after = std::upper_bound(
                rows.begin(), rows.end(), facts->produced,
                [](double d, const auto& row) { return d < row.first; });
            if (after != rows.begin())
                value = std::prev(after)->second;
        }
    }
    resultNumber(ctx, value);
}

struct Registration {
    const char* name;
    int args;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
};

} // namespace

void registerPackageFunctions(sqlite3* db, Session* session)
{
    const Registration functions[] = {
        {"ORA$USER", 0, entry<oraUser>},
        {"ORA$SET_ROLE", 2, entry<oraSetRole>},
        {"QELTA$PKG_QELTA$SET_EMPRESA", 1, entry<setEmpresa>},
        {"QELTA$PKG_QELTA$GET_EMPRESA", 0, entry<getEmpresa>},
        {"QELTA$SET_NLS_PARAMETERS", 0, entry<setNlsParameters>},
        {"QELTA$PERMISSAO_EMPRESA", 1, entry<permissaoEmpresa>},
        {"QELTA$PKG_ERRO$MENSAGEM_ERRO", 1, entry<mensagemErro>},
        {"QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$GRAVA_INCONSISTENCIA", 0,
         entry<gravaInconsistencia>},
        {"QELTA_FIS$PKG_INCONSISTENCIA_CONTABIL$ZERA_INCONSISTENCIA", 0,
         entry<zeraInconsistencia>},
        {"QELTA_PCP$PKG_LOTE_ENTRADA_DTBASE$GERAR_ESTOQUE_DATA_BASE", 2,
         entry<gerarEstoqueDataBase>},
        {"QELTA_CST$PKG_INDUSTRIALIZADO$VALOR_PRODUTO_ACABADO_KG_CX", 1,
         entry<valorProdutoAcabadoKgCx>},
    };
    for (const Registration& r : functions) {
        if (sqlite3_create_function_v2(db, r.name, r.args, SQLITE_UTF8, session, r.function,
                                       nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)),
                                QStringLiteral("registering %1").arg(QLatin1String(r.name)));
    }
}

void setRolePassword(sqlite3* db, const QString& role, const QString& password)
{
    const StoredPassword stored = storedPassword(password);
    sqlite3_stmt* stmt = nullptr;
    const char* sql =
        "INSERT OR REPLACE INTO \"ORA$ROLE\" (ROLE_NAME, SALT, PASSWORD_HASH) VALUES (?1, ?2, ?3)";
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        const QByteArray name = role.toUpper().toUtf8();
        sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        // An empty salt is still a blob: the column is NOT NULL.
        sqlite3_bind_blob(stmt, 2, "", 0, SQLITE_STATIC);
        sqlite3_bind_blob(stmt, 3, stored.hash.constData(), int(stored.hash.size()),
                          SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_OK)
        throw DatabaseError(message, QStringLiteral("storing the password of role %1").arg(role));
}

} // namespace qelta::plantdb
