// The demo plant's labelled boxes and their movement history. Each box enters stock (produced on
// a production table of its day, or received from a supplier), may be transferred to another
// chamber or warehouse, and may leave stock shipped or cancelled; older boxes are more likely to
// be gone. The box row states where the history leaves it, so the current position and the
// position at any earlier date tell the same story.
#include "plantdb/DemoWriter.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace qelta::plantdb::demo {

namespace {

struct Movement {
    double at;
    const char* type;
    const char* species;
    int warehouse;
    std::optional<int> chamber;
};

struct Box {
    const Product* product = nullptr;
    int company = 0;
    double production = 0;
    std::optional<int> table;
    std::optional<int> receiptItem;
    std::vector<Movement> movements;
    bool shipped = false;
    bool cancelled = false;
};

int pickCompany(Random& random, const Plant& plant)
{
    double u = random.unit();
    for (size_t c = 0; c < plant.companyWeights.size(); ++c) {
        u -= plant.companyWeights[c];
        if (u < 0)
            return int(c);
    }
    return 0;
}

std::optional<int> pickChamber(Random& random, const Warehouse& warehouse, double inChamber)
{
    if (!random.chance(inChamber))
        return std::nullopt;
    return random.pick(warehouse.chambers);
}

// Where and when the box came in: a receipt of its company, or a production table of its day.
void planEntry(Random& random, const Plant& plant, Box& box)
{
    const auto& receipts = plant.receipts[size_t(box.company)];
    const auto& warehouses = plant.warehouses[size_t(box.company)];
    const Warehouse& warehouse = random.chance(0.6) ? warehouses.front() : random.pick(warehouses);
    double entry = 0;
    const char* species = "PRD";
    if (!receipts.empty() && random.chance(0.15)) {
        const Receipt& r = random.pick(receipts);
        const auto& [item, product] = r.items[size_t(random.below(int(r.items.size())))];
        box.product = &plant.products[size_t(product - 1)];
        box.production = std::floor(r.date) - random.between(0, 20);
        box.table = r.table;
        box.receiptItem = item;
        entry = r.date + random.between(0.01, 0.2);
        species = "REC";
    } else {
        box.product = &random.pick(plant.products);
        const int back = random.between(1, 365);
        box.production = plant.now - back;
        if (!random.chance(0.01))
            box.table = productionTable(plant, box.company, back,
                                        operationIndex(box.product->classification));
        entry = box.production + random.between(0.3, 0.9);
        species = random.chance(0.03) ? "DEV" : random.chance(0.02) ? "AJE" : "PRD";
    }
    box.movements.push_back({entry, "ENT", species, warehouse.code,
                             pickChamber(random, warehouse, 0.85)});
}

// A transfer between chambers of the warehouse, or now and then to another warehouse.
void planTransfer(Random& random, const Plant& plant, Box& box)
{
    const Movement& last = box.movements.back();
    const double at = last.at + random.between(0.5, 40.0);
    if (!random.chance(0.35) || at >= plant.now)
        return;
    const auto& warehouses = plant.warehouses[size_t(box.company)];
    const bool otherWarehouse = random.chance(0.15);
    const Warehouse* target = &warehouses.front();
    for (const Warehouse& w : warehouses)
        if (w.code == last.warehouse)
            target = &w;
    if (otherWarehouse)
        target = &random.pick(warehouses);
    box.movements.push_back({at, "TRF", otherWarehouse ? "TRA" : "TRC", target->code,
                             pickChamber(random, *target, 0.9)});
}

void planExit(Random& random, const Plant& plant, Box& box)
{
    const Movement& last = box.movements.back();
    const double age = std::min(365.0, plant.now - box.production);
    const bool cancel = random.chance(0.02);
    const bool ship = !cancel && random.chance(0.1 + 0.6 * age / 365.0);
    const double at = last.at + random.between(0.2, 30.0);
    if ((!cancel && !ship) || at >= plant.now)
        return;
    box.movements.push_back({at, cancel ? "CAN" : "EXP", cancel ? "CAN" : "EXP", last.warehouse,
                             last.chamber});
    box.cancelled = cancel;
    box.shipped = ship;
}

// Five products of the 2,000 (codes 1123, 1523, 1923, 2323, 2723).
bool packedUnweighed(const Product& product)
{
    return product.id % 400 == 123;
}

Value optional(const std::optional<int>& v)
{
    return v ? Value(*v) : Value();
}

void insertBox(Random& random, const Plant& plant, const Box& box, qint64 number,
               Inserter& lote)
{
    const auto& contracts = plant.contracts[size_t(box.company)];
    const Value contract = !contracts.empty() && random.chance(0.15) ? Value(random.pick(contracts))
                                                                     : Value();
    // Some cancelled labels lack a weight, and so does every box still in stock of the few
    // products packed without weighing (weighed only when shipped): a group of stock whose
    // weights add up to nothing, which the report must print with a blank unit value.
    const double weighed = std::round(box.product->nominalWeight * random.between(0.9, 1.1) * 1000);
    const bool unweighed =
        (box.cancelled && random.chance(0.3)) || (!box.shipped && packedUnweighed(*box.product));
    const Value weight = unweighed ? Value() : Value(weighed / 1000);
    const Value quantity = random.chance(0.01) ? Value() : Value(random.between(1, 24));
    // Position and species: where the last entry or transfer left the box, by its last movement.
    const Movement* placed = &box.movements.front();
    for (const Movement& m : box.movements)
        if (std::string_view(m.type) == "ENT" || std::string_view(m.type) == "TRF")
            placed = &m;
    const Movement& last = box.movements.back();
    const bool left = box.shipped || box.cancelled;
    lote.row({number, random.chance(0.97) ? "E" : "A", box.product->classification,
              box.product->id, placed->warehouse, optional(placed->chamber), weight, quantity,
              box.production, random.pick(plant.sifs[size_t(box.company)]), contract,
              optional(box.receiptItem), optional(box.table), last.species,
              box.shipped ? 1 : 0, box.cancelled ? 1 : 0, random.chance(0.04) ? 1 : 0,
              left ? Value(last.at) : Value()});
}

} // namespace

void writeBoxes(sqlite3* db, Random& random, const DemoOptions& options, const Plant& plant)
{
    Inserter lote(db, QStringLiteral("QELTA_PCP.LOTE_ENTRADA"),
                  {"NUMERO_CAIXA", "TIPO", "TIPO_CLASSIFICACAO", "SEQUENCIAL_PRODUTO",
                   "CODIGO_ALMOXARIFADO", "ID_CAMARA", "PESO", "QUANTIDADE", "DATA_PRODUCAO",
                   "CODIGO_SIF", "ID_ORDEM_VENDA", "ID_ITEM_RECEPCAO_PRODUTO", "ID_TABELA_PCP",
                   "ESPECIE_MOVIMENTO", "EXPEDIDO", "CANCELADO", "BLOQUEADO",
                   "DATA_MOVIMENTACAO_SAIDA"});
    Inserter movimento(db, QStringLiteral("QELTA_PCP.MOVIMENTO_ETIQUETA"),
                       {"NUMERO_CAIXA", "DATA_MOVIMENTO", "TIPO_MOVIMENTO", "CODIGO_ESPECIE",
                        "CODIGO_ALMOXARIFADO", "ID_CAMARA"});
    const QString stage = QStringLiteral("caixas");
    for (qint64 i = 0; i < options.boxes; ++i) {
        if (options.progress && i % 10000 == 0)
            options.progress(stage, i, options.boxes);
        Box box;
        box.company = pickCompany(random, plant);
        planEntry(random, plant, box);
        planTransfer(random, plant, box);
        planExit(random, plant, box);
        const qint64 number = 100000001 + i;
        insertBox(random, plant, box, number, lote);
        for (const Movement& m : box.movements)
            movimento.row({number, m.at, m.type, m.species, m.warehouse, optional(m.chamber)});
    }
    if (options.progress)
        options.progress(stage, options.boxes, options.boxes);
}

} // namespace qelta::plantdb::demo
