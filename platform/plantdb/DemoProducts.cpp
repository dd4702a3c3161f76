// The demo plant's products and commerce: product lines, conservation types, products and their
// finished-product costs, product mixes, suppliers and customers, sales contracts, production
// tables and receipts of purchased boxes.
#include "plantdb/DemoWriter.h"

#include "core/DateTime.h"

#include <cmath>

namespace qelta::plantdb::demo {

namespace {

struct LineDef {
    const char* name;
    const char* classification;
    const char* cuts; // "|"-separated product names
};

const LineDef Lines[] = {
    {"Bovino Traseiro", "CCO", "Traseiro Especial|Traseiro Serrote|Traseiro Casado"},
    {"Bovino Dianteiro", "CCO", "Dianteiro com Costela|Dianteiro sem Costela|Ponta de Agulha"},
    {"Bovino Desossado Nobre", "CSO", "Picanha|Alcatra|Contrafilé|Filé Mignon|Maminha|Fraldinha"},
    {"Bovino Desossado Popular", "CSO", "Acém|Paleta|Músculo|Peito|Cupim|Costela Ripa"},
    {"Bovino Miúdos", "MIU", "Fígado|Coração|Língua|Rabo|Bucho|Rim"},
    {"Suíno Carcaça", "CCO", "Meia Carcaça Suína|Pernil com Osso|Paleta Suína com Osso"},
    {"Suíno Cortes", "CSO", "Lombo|Bisteca|Costela Suína|Pernil sem Osso|Copa Lombo|Barriga"},
    {"Suíno Miúdos", "MIU", "Pé Suíno|Orelha Suína|Fígado Suíno|Máscara Suína"},
    {"Frango Inteiro", "CCO", "Frango Inteiro|Galeto|Galinha"},
    {"Frango Cortes", "CSO", "Peito de Frango|Coxa|Sobrecoxa|Asa|Filé de Peito|Coxinha da Asa"},
    {"Frango Miúdos", "MIU", "Moela|Coração de Frango|Fígado de Frango|Pé de Frango"},
    {"Embutidos", "CSO", "Linguiça Toscana|Linguiça Calabresa|Salsicha|Mortadela"},
    {"Charque e Salgados", "CSO", "Charque Dianteiro|Charque Ponta de Agulha|Carne Salgada"},
    {"Subprodutos Graxaria", "SUB", "Sebo Bovino|Farinha de Carne|Farinha de Osso|Banha"},
    {"Couros", "SUB", "Couro Verde|Couro Salgado|Raspa de Couro"},
    {"Ossos e Aparas", "SUB", "Osso Bovino|Aparas Bovinas|Aparas Suínas|Osso Suíno"},
    {"Exportação Cortes Especiais", "CSO", "Striploin|Tenderloin|Ribeye|Rump Steak|Outside Flat"},
    {"Hambúrgueres", "CSO", "Hambúrguer Bovino|Hambúrguer de Frango|Hambúrguer Suíno"},
    {"Carne Moída e Porcionados", "CSO", "Carne Moída|Cubos de Acém|Iscas de Alcatra|Bife de Coxão"},
    {"Kit Churrasco", "CSO", "Kit Churrasco Tradicional|Kit Churrasco Premium|Kit Costela"},
};

const char* const Operations[] = {"A", "D", "M"}; // slaughter, deboning, offal

const char* const Conservation[] = {"Resfriado", "Congelado", "Temperatura Ambiente", "Salgado"};

void writeLines(sqlite3* db)
{
    Inserter linha(db, QStringLiteral("QELTA_VEN.LINHA"),
                   {"SEQUENCIAL_LINHA", "CODIGO_LINHA", "DESCRICAO"});
    int seq = 0;
    for (const LineDef& l : Lines) {
        ++seq;
        linha.row({seq, QString::number(9 + seq), QString::fromUtf8(l.name).toUpper()});
    }
    Inserter tipo(db, QStringLiteral("QELTA_VEN.TIPO_CONSERVACAO"),
                  {"ID_TIPO_CONSERVACAO", "DESCRICAO"});
    for (int k = 0; k < 4; ++k)
        tipo.row({k + 1, QString::fromUtf8(Conservation[k])});
}

// Monthly finished-product costs, starting well before the oldest production date.
void writeCosts(Random& random, const Plant& plant, Inserter& custo, int product, double baseValue)
{
    const QDate today = toQDate(plant.now);
    double value = baseValue;
    for (int m = 14; m >= 0; --m) {
        const QDate month = QDate(today.year(), today.month(), 1).addMonths(-m);
        value *= random.between(0.97, 1.035);
        custo.row({product, fromQDate(month), std::round(value * 100) / 100});
    }
}

} // namespace

void writeProducts(sqlite3* db, Random& random, Plant& plant)
{
    writeLines(db);
    Inserter produto(db, QStringLiteral("QELTA_VEN.PRODUTO"),
                     {"SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO", "SEQUENCIAL_LINHA",
                      "ID_TIPO_CONSERVACAO", "TIPO_CLASSIFICACAO", "PESO_PADRAO", "ATIVO"});
    Inserter custo(db, QStringLiteral("QELTA_CST.CUSTO_PRODUTO_ACABADO"),
                   {"SEQUENCIAL_PRODUTO", "DATA_INICIO_VIGENCIA", "VALOR_KG"});
    const char* const packs[] = {"CX 10 KG", "CX 20 KG", "CX 25 KG", "CX 30 KG", "PCT 1 KG",
                                 "PCT 5 KG", "EMB VACUO", "IQF"};
    for (int id = 1; id <= 2000; ++id) {
        const int line = random.between(1, int(std::size(Lines)));
        const LineDef& l = Lines[line - 1];
        const QStringList cuts = QString::fromUtf8(l.cuts).split(u'|');
        const int conservation = random.chance(0.55)  ? 1
                                 : random.chance(0.8) ? 2
                                                      : random.between(3, 4);
        const double weight = random.between(8, 30);
        const QString description = QStringLiteral("%1 %2 %3")
                                        .arg(cuts.at(random.below(int(cuts.size()))).toUpper(),
                                             QString::fromUtf8(Conservation[conservation - 1])
                                                 .toUpper(),
                                             QLatin1String(packs[random.below(8)]));
        produto.row({id, QString::number(1000 + id), description, line, conservation,
                     l.classification, std::round(weight), random.chance(0.95) ? 1 : 0});
        plant.products.push_back({id, line, QString::fromLatin1(l.classification), weight});
        const double base = QString::fromLatin1(l.classification) == u"SUB" ? random.between(1, 4)
                                                                            : random.between(9, 60);
        writeCosts(random, plant, custo, id, base);
    }
    Inserter mix(db, QStringLiteral("QELTA_VEN.PRODUTO_MIX"), {"ID_PRODUTO_MIX", "DESCRICAO"});
    Inserter item(db, QStringLiteral("QELTA_VEN.PRODUTO_MIX_ITEM"),
                  {"ID_PRODUTO_MIX", "SEQUENCIAL_PRODUTO"});
    const char* const mixes[] = {"Mix Churrascaria", "Mix Varejo Sul", "Mix Exportação Europa",
                                 "Mix Exportação Ásia", "Mix Food Service", "Mix Atacado",
                                 "Mix Açougues Parceiros", "Mix Institucional", "Mix Miúdos África",
                                 "Mix Supermercados", "Mix Congelados", "Mix Promoção Mensal"};
    for (int m = 1; m <= 12; ++m) {
        mix.row({m, QString::fromUtf8(mixes[m - 1])});
        std::vector<bool> taken(2001, false);
        for (int k = random.between(10, 60); k > 0; --k) {
            const int p = random.between(1, 2000);
            if (!taken[size_t(p)])
                item.row({m, p});
            taken[size_t(p)] = true;
        }
    }
}

namespace {

const char* const FirstNames[] = {"José", "João", "Antônio", "Sebastião", "Luíza", "Márcia",
                                  "Conceição", "André", "Élio", "Ângela"};
const char* const LastNames[] = {"da Silva", "Gonçalves", "Araújo", "Simões", "Brandão",
                                 "Magalhães", "Conceição", "Fálcão", "Sant'Ana", "Ribeiro"};
const char* const Farms[] = {"Fazenda Boa Esperança", "Agropecuária São José",
                             "Granja Três Irmãos", "Fazenda Santa Luzia", "Pecuária Vale do Araguaia",
                             "Cooperativa Agrícola Mourãoense", "Frigorífico Irmãos Peçanha",
                             "Agroindústria Piracicaba"};

QString personName(Random& random)
{
    return QStringLiteral("%1 %2").arg(QString::fromUtf8(FirstNames[random.below(10)]),
                                       QString::fromUtf8(LastNames[random.below(10)]));
}

// Suppliers (first half) and customers; returns the supplier ids.
std::vector<int> writeEntities(sqlite3* db, Random& random)
{
    Inserter entidade(db, QStringLiteral("QELTA_VEN.ENTIDADE"),
                      {"ID_ENTIDADE", "CODIGO_ENTIDADE", "NOME", "CNPJ_CPF", "TIPO_ENTIDADE"});
    std::vector<int> suppliers;
    for (int id = 1; id <= 100; ++id) {
        const bool supplier = id <= 60;
        const QString name = random.chance(0.5) ? personName(random)
                                                : QStringLiteral("%1 %2").arg(
                                                      QString::fromUtf8(Farms[random.below(8)]))
                                                      .arg(id);
        entidade.row({id, 5000 + id * 3, name,
                      QStringLiteral("%1").arg(10000000000ll + qint64(id) * 7919),
                      supplier ? "F" : "C"});
        if (supplier)
            suppliers.push_back(id);
    }
    return suppliers;
}

void writeContracts(sqlite3* db, Random& random, Plant& plant)
{
    Inserter ordem(db, QStringLiteral("QELTA_VEN.ORDEM_VENDA"),
                   {"ID_ORDEM_VENDA", "CODIGO_EMPRESA", "DESCRICAO", "NUMERO_REFERENCIA_CLIENTE",
                    "ID_ENTIDADE", "DATA_EMISSAO"});
    const char* const kinds[] = {"Contrato de exportação", "Pedido programado",
                                 "Contrato de fornecimento contínuo para rede de supermercados",
                                 "Venda à ordem"};
    plant.contracts.assign(plant.companies.size(), {});
    for (int id = 1; id <= 80; ++id) {
        const int c = random.below(int(plant.companies.size()));
        const int customer = random.between(61, 100);
        ordem.row({id, plant.companies[size_t(c)],
                   QStringLiteral("%1 %2/%3 - cliente %4")
                       .arg(QString::fromUtf8(kinds[random.below(4)]))
                       .arg(toQDate(plant.now).year())
                       .arg(id, 3, 10, QLatin1Char('0'))
                       .arg(customer),
                   QStringLiteral("PO-%1").arg(70000 + id * 13), customer,
                   plant.now - random.between(5, 300)});
        plant.contracts[size_t(c)].push_back(id);
    }
}

// One production table per company, day and operation; those of the last two days are still
// open (no closing date).
void writeProductionTables(Plant& plant, Inserter& tabela)
{
    plant.productionDays = 366;
    for (size_t c = 0; c < plant.companies.size(); ++c) {
        for (int back = 0; back < plant.productionDays; ++back) {
            const double day = plant.now - back;
            for (int op = 0; op < 3; ++op) {
                const Value closed = back < 2 ? Value() : Value(day + 0.75);
                tabela.row({productionTable(plant, int(c), back, op), plant.companies[c],
                            Operations[op], day + 0.25, closed});
            }
        }
    }
}

// Receipts of purchased boxes, each with its own production table (operation 'R') and a few
// items; about one in three has no invoice yet.
void writeReceipts(sqlite3* db, Random& random, Plant& plant, Inserter& tabela,
                   const std::vector<int>& suppliers)
{
    Inserter recepcao(db, QStringLiteral("QELTA_VEN.RECEPCAO_PRODUTO"),
                      {"ID_RECEPCAO_PRODUTO", "CODIGO_EMPRESA", "ID_ENTIDADE",
                       "NUMERO_NOTA_ENTRADA", "DATA_RECEPCAO"});
    Inserter item(db, QStringLiteral("QELTA_VEN.ITEM_RECEPCAO_PRODUTO"),
                  {"ID_ITEM_RECEPCAO_PRODUTO", "ID_RECEPCAO_PRODUTO", "SEQUENCIAL_PRODUTO",
                   "QUANTIDADE", "PESO"});
    plant.receipts.assign(plant.companies.size(), {});
    int table = productionTable(plant, int(plant.companies.size()), 0, 0);
    int itemId = 0;
    for (int id = 1; id <= 600; ++id) {
        const int c = random.below(int(plant.companies.size()));
        Receipt r{id, plant.companies[size_t(c)],
                  std::floor(plant.now - random.between(1, 360)) + random.between(0.3, 0.7),
                  table++, {}};
        const Value invoice = random.chance(0.67) ? Value(100000 + id * 7) : Value();
        recepcao.row({id, r.company, random.pick(suppliers), invoice, r.date});
        tabela.row({r.table, r.company, "R", r.date, r.date + 0.05});
        for (int k = random.between(1, 3); k > 0; --k) {
            const Product& p = random.pick(plant.products);
            item.row({++itemId, id, p.id, random.between(20, 200),
                      std::round(p.nominalWeight * 50)});
            r.items.emplace_back(itemId, p.id);
        }
        plant.receipts[size_t(c)].push_back(std::move(r));
    }
}

} // namespace

void writeCommercial(sqlite3* db, Random& random, Plant& plant)
{
    const std::vector<int> suppliers = writeEntities(db, random);
    writeContracts(db, random, plant);
    Inserter tabela(db, QStringLiteral("QELTA_PCP.TABELA_PCP"),
                    {"ID_TABELA_PCP", "CODIGO_EMPRESA", "OPERACAO", "DATA_ABERTURA",
                     "DATA_ENCERRAMENTO"});
    writeProductionTables(plant, tabela);
    writeReceipts(db, random, plant, tabela, suppliers);
}

} // namespace qelta::plantdb::demo
