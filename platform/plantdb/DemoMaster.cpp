// The demo plant's master data: companies (some with a logo), users and their companies, error
// messages, pending accounting inconsistencies, warehouses and chambers, movement species, product
// lines, conservation types, products and mixes, suppliers and customers, sales contracts,
// production tables, receipts and finished-product costs. Sizes are fixed (a plant does not grow
// with its stock); only the boxes follow the requested count.
#include "plantdb/DemoWriter.h"

#include "core/DateTime.h"
#include "core/Errors.h"

#include <cmath>
#include <sqlite3.h>

namespace qelta::plantdb::demo {

// Adds a fixed step to the state and returns a scrambled copy of it, the SplitMix64 scheme.
// Nothing but the state feeds the result, so one seed gives one sequence. Master data and boxes
// draw from the same generator, so adding, removing or reordering a draw shifts the draws after it
// and with them the generated rows.
quint64 Random::next()
{
    // Unsigned overflow wraps, and because the step is odd the state passes through all 2^64
    // values before repeating; a zero seed works too.
    quint64 z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Prepares one INSERT that row() then runs again and again, so the SQL is parsed once per table,
// not once per row. Columns A and B give VALUES (?1,?2). If preparing fails the destructor does
// not run, but SQLite leaves no statement behind in that case.
Inserter::Inserter(sqlite3* db, const QString& table, const QStringList& columns)
    : db_(db), table_(table)
{
    QStringList marks;
    for (int k = 1; k <= columns.size(); ++k)
        marks << QStringLiteral("?%1").arg(k);
    // The quotes make a name such as QELTA_FIS.EMPRESA a single identifier; unquoted, SQLite would
    // read the part before the dot as an attached database.
    const QString sql = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                            .arg(table, columns.join(u','), marks.join(u','));
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &stmt_, nullptr) != SQLITE_OK)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db)), sql);
}

// Inserters are locals of the writing functions, so their statements are gone before
// NewFile::commit() closes the connection. sqlite3_close_v2 would otherwise put off the real close
// while a statement remained.
Inserter::~Inserter()
{
    sqlite3_finalize(stmt_);
}

// Takes one value per column, in the order given to the constructor. Bindings survive
// sqlite3_reset, so a row with too few values would repeat those of the row before.
void Inserter::row(std::initializer_list<Value> values)
{
    int index = 1;
    for (const Value& v : values) {
        switch (v.kind) {
        case Value::Null: sqlite3_bind_null(stmt_, index); break;
        case Value::Int: sqlite3_bind_int64(stmt_, index, v.i); break;
        case Value::Real: sqlite3_bind_double(stmt_, index, v.d); break;
        case Value::Text:
            // SQLITE_STATIC makes SQLite use these bytes without copying them. They belong to the
            // caller's list, which outlives the step below; the next row binds anew before
            // anything reads them again.
            sqlite3_bind_text(stmt_, index, v.bytes.constData(), int(v.bytes.size()),
                              SQLITE_STATIC);
            break;
        case Value::Blob:
            sqlite3_bind_blob(stmt_, index, v.bytes.constData(), int(v.bytes.size()),
                              SQLITE_STATIC);
            break;
        }
        ++index;
    }
    const int rc = sqlite3_step(stmt_);
    // Reset before the check, so the statement is ready for the next row either way. After a
    // failed step the reset reports the same error again, so sqlite3_errmsg still describes it.
    sqlite3_reset(stmt_);
    if (rc != SQLITE_DONE)
        throw DatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)),
                            QStringLiteral("inserting into %1").arg(table_));
}

// The result is the operation's offset within a day's three production tables, as
// productionTable() expects it. A classification other than the two named falls into the last
// group.
int operationIndex(const QString& classification)
{
    if (classification == u"CCO")
        return 0; // slaughter: carcasses and quarters hang in the "tendal"
    if (classification == u"CSO")
        return 1; // deboning
    return 2;     // offal and by-products
}

// Computes the id instead of looking it up: ids run by company, then day, then operation, three to
// a day. With 400 production days, company index 1, 10 days back and operation 1 give the first id
// + (400 + 10) * 3 + 1, that is + 1231. The company index counts from zero, and daysBack must stay
// below productionDays or the id falls in the next company's range.
int productionTable(const Plant& plant, int companyIndex, int daysBack, int operation)
{
    return plant.firstProductionTable +
           (companyIndex * plant.productionDays + daysBack) * 3 + operation;
}

namespace {

// A small 24-bit BMP: a band in the company's colour with a lighter diagonal, enough for the
// report header to show a picture.
QByteArray companyLogo(int width, int height, quint8 r, quint8 g, quint8 b)
{
    // BMP rows are padded to a multiple of four bytes: a width of 64 needs 192 and stays there, 65
    // would need 195 and gets 196.
    const int rowBytes = (width * 3 + 3) & ~3;
    const int imageBytes = rowBytes * height;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // row padding and the header fields not set below, among them the compression field, where
    // zero means uncompressed.
    QByteArray bmp(54 + imageBytes, '\0');
    // Header numbers are little-endian, written byte by byte so that the host's byte order does
    // not matter.
    auto put32 = [&](int at, quint32 v) {
        for (int k = 0; k < 4; ++k)
            bmp[at + k] = char((v >> (8 * k)) & 0xff);
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, quint32(bmp.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    // A positive height means the rows are stored bottom-up, so y = 0 below is the lowest row and
    // the diagonal climbs from bottom left to top right.
    put32(22, quint32(height));
    bmp[26] = 1;  // planes
    bmp[28] = 24; // bits per pixel
    put32(34, quint32(imageBytes));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Five pixels wide: in a 64 by 24 logo, row 12 centres on x = 32 and lights 30 to 34.
            const bool stripe = std::abs(x - y * width / height) < 3;
            char* p = bmp.data() + 54 + y * rowBytes + x * 3;
            // BMP stores a pixel as blue, green, red.
            p[0] = char(stripe ? 255 : b);
            p[1] = char(stripe ? 255 : g);
            p[2] = char(stripe ? 255 : r);
        }
    }
    return bmp;
}

// Fills companies, companyWeights and sifs in step, so one index, the code minus one, serves all
// three. The box writer relies on that when it picks a company and then its other data.
void writeCompanies(sqlite3* db, const DemoOptions& options, Plant& plant)
{
    struct Company {
        const char* name;
        const char* shortName;
        const char* city;
        const char* state;
        int r, g, b;
        bool logo;
        // Share of the boxes; the four add up to 1, as pickCompany() subtracts them in turn from a
        // draw.
        double weight;
    };
    const Company companies[] = {
        {"Frigorífico Araguaia Ltda", "Araguaia", "Goiânia", "GO", 180, 20, 30, true, 0.4},
        {"Indústria de Carnes São Miguel S.A.", "São Miguel", "São Miguel do Oeste", "SC", 20, 60,
         150, true, 0.3},
        {"Açougue e Distribuidora Paraná Ltda", "Paraná", "Maringá", "PR", 0, 0, 0, false, 0.2},
        {"Cooperativa Agroindustrial Três Fronteiras", "Três Fronteiras", "Foz do Iguaçu", "PR",
         30, 130, 60, true, 0.1},
    };
    Inserter empresa(db, QStringLiteral("QELTA_FIS.EMPRESA"),
                     {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "NOME_FANTASIA", "CNPJ", "CIDADE", "UF",
                      "LOGOTIPO"});
    int code = 1;
    for (const Company& c : companies) {
        const Value logo = c.logo ? Value::blob(companyLogo(64, 24, quint8(c.r), quint8(c.g),
                                                            quint8(c.b)))
                                  : Value();
        // Derived from the code so that each company's differs and the digit groups keep their
        // width: code 1 gives 17.211.237/0001-13.
        const QString cnpj = QStringLiteral("%1.%2.%3/0001-%4")
                                 .arg(10 + code * 7).arg(100 + code * 111).arg(200 + code * 37)
                                 .arg(10 + code * 3);
        empresa.row({code, QString::fromUtf8(c.name), QString::fromUtf8(c.shortName), cnpj,
                     QString::fromUtf8(c.city), c.state, logo});
        plant.companies.push_back(code);
        plant.companyWeights.push_back(c.weight);
        // Company 3 has a single number, the others two: code 1 gets 1411 and 2017. insertBox()
        // picks from this list for each box, so it must not be empty.
        plant.sifs.push_back(code == 3 ? std::vector<int>{1550}
                                       : std::vector<int>{300 + code * 1111, 2000 + code * 17});
        ++code;
    }
    Inserter permission(db, QStringLiteral("QELTA.USUARIO_EMPRESA"),
                        {"USUARIO", "CODIGO_EMPRESA"});
    for (int u = 0; u < options.users.size(); ++u)
        for (int company : plant.companies)
            if (u == 0 || company <= 2)
                permission.row({options.users.at(u).toUpper(), company});
}

void writeMessages(sqlite3* db, Plant& plant)
{
    // Pairs of pattern and message. The last two patterns are pieces of message text, not ORA
    // codes.
    const char* const messages[][2] = {
        {"ORA-00001", "Registro já cadastrado. Verifique os dados informados."},
        {"ORA-02292", "Este registro possui dependentes e não pode ser excluído."},
        {"ORA-02291", "Registro relacionado não encontrado. Verifique os códigos informados."},
        {"ORA-01400", "Campo obrigatório não informado."},
        {"ORA-01722", "Número inválido em um filtro ou campo numérico.\r\n"
                      "Causa: o campo contém letras ou símbolos onde se espera um número.\r\n"
                      "Ação: digite apenas algarismos, com vírgula como separador decimal, e "
                      "repita a operação."},
        {"ORA-01476", "Divisão por zero: existe produto com peso total zerado no relatório.\r\n"
                      "Causa: o valor por quilo é o valor dividido pelo peso, e um grupo do "
                      "relatório soma peso zero.\r\n"
                      "Ação: corrija o peso das caixas do produto (ou retire-o do filtro) e "
                      "emita o relatório novamente."},
        {"ORA-03113", "Conexão com o banco de dados perdida.\r\n"
                      "Causa: a comunicação com o servidor foi interrompida (rede ou servidor "
                      "fora do ar).\r\n"
                      "Ação: verifique a rede, feche o sistema e entre novamente; se persistir, "
                      "avise o suporte técnico."},
        {"ORA-03114", "Sem conexão com o banco de dados.\r\n"
                      "Causa: a sessão foi encerrada pelo servidor ou pela rede.\r\n"
                      "Ação: feche o sistema e entre novamente; se persistir, avise o suporte "
                      "técnico."},
        {"ORA-01979", "Senha do papel da aplicação inválida. Contate o administrador."},
        {"ORA-00054", "Registro em uso por outro usuário. Tente novamente em instantes."},
        {"is not a valid", "Valor digitado inválido.\r\n"
                           "Causa: o campo não contém um número ou uma data válida.\r\n"
                           "Ação: corrija o campo informado (datas como dd/mm/aaaa) e repita a "
                           "operação."},
        {"Tipo de dado inválido", "Tipo de dado inválido para a lista de parâmetros."},
    };
    Inserter insert(db, QStringLiteral("QELTA.MENSAGEM_ERRO"), {"PADRAO", "MENSAGEM"});
    for (const auto& m : messages)
        insert.row({m[0], QString::fromUtf8(m[1])});

    Inserter pending(db, QStringLiteral("QELTA_FIS.CONTABILIZACAO_PENDENTE"),
                     {"CODIGO_EMPRESA", "DATA", "CHAVE", "ESPECIE", "DOCUMENTO", "DESCRICAO_ERRO"});
    // Repeated to give one description far longer than its neighbours.
    const QString longText = QString::fromUtf8(
        "Conta contábil de estoque não parametrizada para o tipo de conservação do produto. ")
                                 .repeated(4);
    // Dates count back from the plant's last day, so plant.now must be set before this runs.
    // Companies 3 and 4 get no pending rows.
    pending.row({1, plant.now - 2, 4711, "NF ENTRADA", "123456",
                 QString::fromUtf8("Conta contábil do fornecedor não informada.")});
    pending.row({1, plant.now - 1, 4712, "TRANSFERENCIA", "TRF-88", longText});
    pending.row({1, plant.now - 1, 4713, "PRODUCAO", "OP 9921",
                 QString::fromUtf8("Centro de custo inativo para a operação de desossa.")});
    pending.row({2, plant.now - 3, 5120, "NF SAIDA", "778899",
                 QString::fromUtf8("Histórico padrão não cadastrado.")});
}

void writeWarehouses(sqlite3* db, Random& random, Plant& plant)
{
    const char* const names[] = {"Almoxarifado Central - Câmaras Frias",
                                 "Almoxarifado Expedição", "Almoxarifado Congelados",
                                 "Almoxarifado Miúdos e Subprodutos"};
    const char* const purposes[] = {"Resfriados", "Congelados", "Túnel de Congelamento",
                                    "Miúdos", "Expedição", "Estocagem Geral"};
    Inserter almox(db, QStringLiteral("QELTA_MAT.ALMOXARIFADO"),
                   {"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA", "NOME", "ATIVO"});
    Inserter camara(db, QStringLiteral("QELTA_MAT.CAMARA"),
                    {"ID_CAMARA", "CODIGO_CAMARA", "NUMERO_CAMARA", "DESCRICAO",
                     "CODIGO_ALMOXARIFADO", "NAO_DISPONIVEL_VENDA"});
    Inserter parametros(db, QStringLiteral("QELTA_VEN.PARAMETROS"),
                        {"CODIGO_EMPRESA", "ALMOXARIFADO_PADRAO"});
    // Runs on across warehouses and companies, which keeps chamber ids unique; n restarts at 1 in
    // each warehouse.
    int chamber = 0;
    for (size_t c = 0; c < plant.companies.size(); ++c) {
        const int company = plant.companies[c];
        std::vector<Warehouse> list;
        // Three warehouses for the first and third company, four for the second and fourth.
        const int count = 3 + int(c % 2);
        for (int w = 0; w < count; ++w) {
            // Company 2's fourth warehouse is 24. Codes stay unique while a company has fewer than
            // ten.
            Warehouse wh{company * 10 + w + 1, company, {}};
            // The fourth warehouse is written as inactive, yet it joins the list below, so boxes
            // can still be placed in it.
            almox.row({wh.code, company, QString::fromUtf8(names[w]), w == 3 ? 0 : 1});
            for (int n = 1; n <= 7; ++n) {
                ++chamber;
                // About 10% get 1, 27% NULL (30% of the remaining 90%) and 63% 0, so queries meet
                // both NULL and 0.
                const Value unavailable = random.chance(0.1) ? Value(1)
                                          : random.chance(0.3) ? Value() : Value(0);
                camara.row({chamber, 100 + chamber, n,
                            QStringLiteral("Câmara %1 - %2").arg(n, 2, 10, QLatin1Char('0'))
                                .arg(QString::fromUtf8(purposes[random.below(6)])),
                            wh.code, unavailable});
                wh.chambers.push_back(chamber);
            }
            list.push_back(wh);
        }
        // The default is the first warehouse, the one planEntry() also favours.
        parametros.row({company, list.front().code});
        plant.warehouses.push_back(list);
    }
}

// These codes must cover the species the box movements use. The third column has its own
// one-letter types, E, T and S, unlike the ENT, TRF, EXP and CAN of the movement rows; shipping
// and cancelling are both S.
void writeSpecies(sqlite3* db)
{
    const char* const species[][3] = {
        {"PRD", "Produção", "E"},       {"REC", "Recepção de produto", "E"},
        {"DEV", "Devolução de venda", "E"}, {"AJE", "Ajuste de estoque - entrada", "E"},
        {"TRC", "Transferência entre câmaras", "T"},
        {"TRA", "Transferência entre almoxarifados", "T"},
        {"EXP", "Expedição", "S"},       {"CAN", "Cancelamento de etiqueta", "S"},
    };
    Inserter insert(db, QStringLiteral("QELTA_MAT.ESPECIE"),
                    {"CODIGO_ESPECIE", "DESCRICAO", "TIPO_MOVIMENTO"});
    for (const auto& s : species)
        insert.row({s[0], QString::fromUtf8(s[1]), s[2]});
}

} // namespace

// Companies come first because the warehouses are built from plant.companies. The whole must
// finish before writeBoxes(), which reads the lists gathered in plant. The caller opens the
// transaction around both.
void writeMasterData(sqlite3* db, Random& random, const DemoOptions& options, Plant& plant)
{
    writeCompanies(db, options, plant);
    writeMessages(db, plant);
    writeWarehouses(db, random, plant);
    writeSpecies(db);
    writeProducts(db, random, plant);
    writeCommercial(db, random, plant);
}

} // namespace qelta::plantdb::demo
