// Internals of the demo-data generator shared by its two halves (master data and boxes): a
// seeded random source that gives the same numbers on every platform, a bulk row inserter, and
// the master data the boxes refer to.
#pragma once

#include "plantdb/DemoData.h"

#include <QByteArray>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace qelta::plantdb::demo {

// SplitMix64: tiny, fast, and fully specified (the standard distributions are not), so a seed
// gives the same plant everywhere.
class Random {
public:
    explicit Random(quint64 seed) : state_(seed) {}
    quint64 next();
    int below(int n) { return n <= 0 ? 0 : int(next() % quint64(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double between(double lo, double hi) { return lo + (hi - lo) * unit(); }
    bool chance(double p) { return unit() < p; }
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[size_t(below(int(items.size())))];
    }

private:
    quint64 state_;
};

// A value bound into an inserted row.
struct Value {
    enum Kind { Null, Int, Real, Text, Blob } kind = Null;
    qint64 i = 0;
    double d = 0;
    QByteArray bytes;
    Value() = default;
    Value(std::nullptr_t) {}
    Value(int v) : kind(Int), i(v) {}
    Value(qint64 v) : kind(Int), i(v) {}
    Value(double v) : kind(Real), d(v) {}
    Value(const char* v) : kind(Text), bytes(v) {}
    Value(const QString& v) : kind(Text), bytes(v.toUtf8()) {}
    static Value blob(const QByteArray& b)
    {
        Value v;
        v.kind = Blob;
        v.bytes = b;
        return v;
    }
};

// Inserts rows into one table through one prepared statement.
class Inserter {
public:
    Inserter(sqlite3* db, const QString& table, const QStringList& columns);
    ~Inserter();
    Inserter(const Inserter&) = delete;
    Inserter& operator=(const Inserter&) = delete;
    void row(std::initializer_list<Value> values);

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    QString table_;
};

struct Warehouse {
    int code;
    int company;
    std::vector<int> chambers; // ID_CAMARA
};

struct Product {
    int id;
    int line;
    QString classification;
    double nominalWeight;
};

struct Receipt {
    int id;
    int company;
    double date;
    int table; // its production table, operation 'R'
    std::vector<std::pair<int, int>> items; // ID_ITEM_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO
};

// What the boxes need to know of the master data.
struct Plant {
    double now = 0; // day number of the start of `today`
    std::vector<int> companies;
    std::vector<double> companyWeights;
    std::vector<std::vector<int>> sifs;       // per company index
    std::vector<std::vector<Warehouse>> warehouses; // per company index
    std::vector<std::vector<int>> contracts;  // per company index
    std::vector<std::vector<Receipt>> receipts; // per company index
    std::vector<Product> products;
    // Production table of (company index, day back from today, operation index): see
    // productionTable().
    int firstProductionTable = 1;
    int productionDays = 0;
};

// Operation of the production table a box of this classification is labelled on.
int operationIndex(const QString& classification);
int productionTable(const Plant& plant, int companyIndex, int daysBack, int operation);

// The parts of the generator, in the order they run.
void writeMasterData(sqlite3* db, Random& random, const DemoOptions& options, Plant& plant);
void writeProducts(sqlite3* db, Random& random, Plant& plant);     // called by writeMasterData
void writeCommercial(sqlite3* db, Random& random, Plant& plant);   // called by writeMasterData
void writeBoxes(sqlite3* db, Random& random, const DemoOptions& options, const Plant& plant);

} // namespace qelta::plantdb::demo
