// ORA$GROUPS (see HashGroups.h): the rows of a statement accumulated into a hash table of groups,
// read back as a virtual table. Keys are written into one byte arena in a canonical form (a tag,
// then the value; a REAL holding a whole number in 64 bits written as the INTEGER it equals), so
// two rows are in the same group exactly when their key bytes are equal, which is SQLite's own
// equality for GROUP BY. Aggregate states live in flat arrays, one run of states per group.

#include "HashGroups.h"

#include <QHash>

#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace qelta::plantdb::sql {

namespace {

enum Tag : unsigned char { NullTag, IntegerTag, RealTag, TextTag, BlobTag };

// The result columns after the keys: which aggregate, over which statement column.
struct Output {
    char stat = 'R';
    int column = -1;
    int state = -1; // index of its column's state in a group's run of states
};

// What SUM, AVG and COUNT of one column keep per group.
// An INTEGER sum while every value was one; from the first other value (or an overflow) on, a
// compensated REAL sum, high + low, of every value.
struct Sum {
    union {
        std::int64_t integer = 0;
        double high;
    };
    double low = 0;
    std::uint32_t count = 0;
    bool approximate = false;
    bool overflow = false; // the INTEGER sum went past 64 bits: SUM fails, AVG goes on
};

// MIN or MAX of one column per group: NullTag until a value comes.
struct Extreme {
    Tag tag = NullTag;
    std::uint32_t length = 0;
    union {
        std::int64_t integer = 0;
        double real;
        const char* bytes; // texts and blobs, in the grouping's arena
    };
};

// The head of a group's record; its Sum and then its Extreme states follow it.
struct Group {
    const char* key;            // in the grouping's arena: its length (4 bytes), then its bytes
    std::uint64_t realKeys = 0; // keys whose first value was a REAL holding a whole number
    std::int64_t rows = 0;

    // the length and the bytes together, as hashed and compared
    std::size_t size() const {
        std::uint32_t length;
        std::memcpy(&length, key, sizeof length);
        return sizeof length + length;
    }
    const char* keyBytes() const { return key + sizeof(std::uint32_t); }
};

// Bytes that never move once handed out, so growing copies nothing already there.
class Arena {
public:
    const char* copy(const char* bytes, std::size_t length) {
        if (length > left_) {
            const std::size_t size = std::max<std::size_t>(length, ChunkSize);
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
            next_ = chunks_.back().get();
            left_ = size;
        }
        char* out = next_;
        if (length)
            std::memcpy(out, bytes, length);
        next_ += length;
        left_ -= length;
        return out;
    }

private:
    static constexpr std::size_t ChunkSize = std::size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> chunks_;
    char* next_ = nullptr;
    std::size_t left_ = 0;
};

// The groups' records, all of one size, in chunks that never move.
class Records {
public:
    void setShape(std::size_t sums, std::size_t extremes) {
        sums_ = sums;
        extremes_ = extremes;
        size_ = sizeof(Group) + sums * sizeof(Sum) + extremes * sizeof(Extreme);
    }
    std::size_t count() const { return count_; }
    Group& group(std::size_t i) const {
        return *reinterpret_cast<Group*>(chunks_[i / PerChunk].get() + (i % PerChunk) * size_);
    }
    Sum* sums(std::size_t i) const { return reinterpret_cast<Sum*>(&group(i) + 1); }
    Extreme* extremes(std::size_t i) const { return reinterpret_cast<Extreme*>(sums(i) + sums_); }
    std::size_t add() {
        if (count_ % PerChunk == 0)
            chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(PerChunk * size_));
        const std::size_t i = count_++;
        new (&group(i)) Group();
        for (std::size_t k = 0; k < sums_; ++k)
            new (sums(i) + k) Sum();
        for (std::size_t k = 0; k < extremes_; ++k)
            new (extremes(i) + k) Extreme();
        return i;
    }

private:
    static constexpr std::size_t PerChunk = 4096;
    std::size_t sums_ = 0, extremes_ = 0, size_ = sizeof(Group), count_ = 0;
    std::vector<std::unique_ptr<std::byte[]>> chunks_;
};

// A value of the statement's current row, in the form the comparisons take.
struct Cell {
    Tag tag = NullTag;
    std::int64_t integer = 0;
    double real = 0;
    const char* bytes = nullptr;
    std::uint32_t length = 0;
};

Cell cellOf(sqlite3_stmt* stmt, int column) {
    Cell c;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        c.tag = IntegerTag;
        c.integer = sqlite3_column_int64(stmt, column);
        break;
    case SQLITE_FLOAT:
        c.tag = RealTag;
        c.real = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
        c.tag = TextTag;
        c.bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        c.length = std::uint32_t(sqlite3_column_bytes(stmt, column));
        break;
    case SQLITE_BLOB:
        c.tag = BlobTag;
        c.bytes = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        c.length = std::uint32_t(sqlite3_column_bytes(stmt, column));
        break;
    default:
        break;
    }
    return c;
}

// Whether `r` is a whole number an int64 holds; -0.0 is 0, as SQLite compares it.
bool wholeInteger(double r, std::int64_t& out) {
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0) || std::trunc(r) != r)
        return false;
    out = std::int64_t(r);
    return true;
}

// SQLite's order of two values that are not NULL: numbers, then texts, then blobs; numbers by
// value (an INTEGER and a REAL exactly), texts and blobs byte by byte.
int compareCells(const Cell& a, const Cell& b) {
    const auto rank = [](Tag t) {
        return t == IntegerTag || t == RealTag ? 0 : t == TextTag ? 1 : 2;
    };
    if (rank(a.tag) != rank(b.tag))
        return rank(a.tag) < rank(b.tag) ? -1 : 1;
    if (rank(a.tag) == 0) {
        if (a.tag == IntegerTag && b.tag == IntegerTag)
            return a.integer < b.integer ? -1 : a.integer > b.integer;
        const long double x = a.tag == IntegerTag ? (long double)a.integer : a.real;
        const long double y = b.tag == IntegerTag ? (long double)b.integer : b.real;
        return x < y ? -1 : x > y;
    }
    const int c = std::memcmp(a.bytes, b.bytes, std::min(a.length, b.length));
    return c != 0 ? c : a.length < b.length ? -1 : a.length > b.length;
}

class Grouping {
public:
    // Parses "n;S4,C4,R,..."; false when it is not that.
    bool parseShape(const char* shape, int columns);
    // Steps `stmt` to its end, accumulating every row; SQLite's code of the first failure.
    int accumulate(sqlite3* db, sqlite3_stmt* stmt, std::string& error);
    std::size_t size() const { return records_.count(); }
    int outputCount() const { return keys_ + int(outputs_.size()); }
    // Result column `c` of group `g` into `ctx`.
    void result(sqlite3_context* ctx, std::size_t g, int c) const;

private:
    int sumState(int column, bool summed);
    int extremeState(int column, bool maximum);
    void writeKey(const Cell& c, int k, std::uint64_t& realKeys);
    std::size_t findOrAdd(std::uint64_t hash, std::uint64_t realKeys);
    void grow();
    void add(Sum& s, const Cell& c, bool summed) const;
    void keep(Extreme& e, const Cell& c, bool maximum);
    Cell extremeCell(const Extreme& e) const;
    void keyResult(sqlite3_context* ctx, const Group& g, int k) const;
    void outputResult(sqlite3_context* ctx, std::size_t g, const Output& o) const;

    int keys_ = 0;
    std::vector<Output> outputs_;
    // The states a group keeps, in the order of its record: a Sum per column that COUNT, SUM or
    // AVG read (summed unless COUNT alone reads it), an Extreme per column and MIN or MAX.
    struct SumState {
        int column;
        bool summed;
    };
    struct ExtremeState {
        int column;
        bool maximum;
    };
    std::vector<SumState> sumStates_;
    std::vector<ExtremeState> extremeStates_;
    Records records_;
    Arena arena_;        // keys, and texts kept by MIN and MAX
    std::string rowKey_; // the current row's key: its length, then its bytes
    // A slot per group and as many free: the high half of the key's hash, then the group's
    // index + 1 (0 for a free slot), so that probing reads no record but the one that matches.
    std::vector<std::uint64_t> table_;
};

bool Grouping::parseShape(const char* shape, int columns) {
    char* end = nullptr;
    const long keys = std::strtol(shape, &end, 10);
    if (end == shape || *end != ';' || keys < 1 || keys > HashGroupMaxKeys || keys > columns)
        return false;
    keys_ = int(keys);
    for (const char* p = end + 1; *p;) {
        Output o;
        o.stat = *p++;
        if (o.stat != 'R') {
            o.column = int(std::strtol(p, &end, 10));
            if (end == p || o.column < keys_ || o.column >= columns ||
                std::strchr("CSAmM", o.stat) == nullptr)
                return false;
            p = end;
            o.state = o.stat == 'm' || o.stat == 'M'
                          ? extremeState(o.column, o.stat == 'M')
                          : sumState(o.column, o.stat == 'S' || o.stat == 'A');
        }
        outputs_.push_back(o);
        if (*p == ',')
            ++p;
        else if (*p)
            return false;
    }
    records_.setShape(sumStates_.size(), extremeStates_.size());
    return keys_ + int(outputs_.size()) <= HashGroupMaxColumns;
}

int Grouping::sumState(int column, bool summed) {
    for (std::size_t i = 0; i < sumStates_.size(); ++i)
        if (sumStates_[i].column == column) {
            sumStates_[i].summed = sumStates_[i].summed || summed;
            return int(i);
        }
    sumStates_.push_back({column, summed});
    return int(sumStates_.size() - 1);
}

int Grouping::extremeState(int column, bool maximum) {
    for (std::size_t i = 0; i < extremeStates_.size(); ++i)
        if (extremeStates_[i].column == column && extremeStates_[i].maximum == maximum)
            return int(i);
    extremeStates_.push_back({column, maximum});
    return int(extremeStates_.size() - 1);
}

void Grouping::writeKey(const Cell& c, int k, std::uint64_t& realKeys) {
    Tag tag = c.tag;
    std::int64_t integer = c.integer;
    if (tag == RealTag && wholeInteger(c.real, integer)) {
        tag = IntegerTag;
        realKeys |= std::uint64_t(1) << k;
    }
    rowKey_ += char(tag);
    if (tag == IntegerTag)
        rowKey_.append(reinterpret_cast<const char*>(&integer), sizeof integer);
    else if (tag == RealTag)
        rowKey_.append(reinterpret_cast<const char*>(&c.real), sizeof c.real);
    else if (tag == TextTag || tag == BlobTag) {
        rowKey_.append(reinterpret_cast<const char*>(&c.length), sizeof c.length);
        rowKey_.append(c.bytes, c.length);
    }
}

void Grouping::grow() {
    std::vector<std::uint64_t> table(table_.empty() ? 1024 : table_.size() * 2, 0);
    const std::size_t mask = table.size() - 1;
    for (std::uint64_t slot : table_) {
        if (slot == 0)
            continue;
        // the slot keeps the hash's high half; the low half is the key's again
        const Group& g = records_.group((slot & 0xFFFFFFFFu) - 1);
        std::size_t i = qHashBits(g.key, g.size()) & mask;
        while (table[i] != 0)
            i = (i + 1) & mask;
        table[i] = slot;
    }
    table_.swap(table);
}

std::size_t Grouping::findOrAdd(std::uint64_t hash, std::uint64_t realKeys) {
    if ((records_.count() + 1) * 2 > table_.size())
        grow();
    const std::size_t mask = table_.size() - 1;
    const std::uint64_t high = hash & 0xFFFFFFFF00000000u;
    std::size_t i = hash & mask;
    for (; table_[i] != 0; i = (i + 1) & mask) {
        if ((table_[i] & 0xFFFFFFFF00000000u) != high)
            continue;
        const std::size_t index = (table_[i] & 0xFFFFFFFFu) - 1;
        const Group& g = records_.group(index);
        if (g.size() == rowKey_.size() && std::memcmp(g.key, rowKey_.data(), rowKey_.size()) == 0)
            return index;
    }
    if (records_.count() >= 0xFFFFFFFEu)
        throw std::bad_alloc();
    const std::size_t index = records_.add();
    table_[i] = high | (index + 1);
    Group& g = records_.group(index);
    g.key = arena_.copy(rowKey_.data(), rowKey_.size());
    g.realKeys = realKeys;
    return index;
}

void Grouping::add(Sum& s, const Cell& c, bool summed) const {
    if (c.tag == NullTag)
        return;
    ++s.count;
    if (!summed)
        return;
    if (c.tag == IntegerTag && !s.approximate) {
        std::int64_t sum;
        if (!__builtin_add_overflow(s.integer, c.integer, &sum)) {
            s.integer = sum;
            return;
        }
        s.overflow = true;
    }
    if (!s.approximate) {
        s.high = double(s.integer);
        s.approximate = true;
    }
    double x = c.real;
    if (c.tag == IntegerTag)
        x = double(c.integer);
    else if (c.tag != RealTag) // a text or blob: its numeric prefix, as SQLite reads it
        x = std::strtod(std::string(c.bytes, c.length).c_str(), nullptr);
    const double t = s.high + x;
    s.low += std::fabs(s.high) >= std::fabs(x) ? (s.high - t) + x : (x - t) + s.high;
    s.high = t;
}

Cell Grouping::extremeCell(const Extreme& e) const {
    Cell c;
    c.tag = e.tag;
    if (e.tag == IntegerTag)
        c.integer = e.integer;
    else if (e.tag == RealTag)
        c.real = e.real;
    else if (e.tag != NullTag) {
        c.bytes = e.bytes;
        c.length = e.length;
    }
    return c;
}

// Ties keep the first value, as SQLite's MIN and MAX do.
void Grouping::keep(Extreme& e, const Cell& c, bool maximum) {
    if (c.tag == NullTag)
        return;
    if (e.tag != NullTag) {
        const int order = compareCells(c, extremeCell(e));
        if (maximum ? order <= 0 : order >= 0)
            return;
    }
    e.tag = c.tag;
    if (c.tag == IntegerTag)
        e.integer = c.integer;
    else if (c.tag == RealTag)
        e.real = c.real;
    else {
        e.bytes = arena_.copy(c.bytes, c.length);
        e.length = c.length;
    }
}

int Grouping::accumulate(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
    int rc;
    std::vector<Cell> values(std::size_t(sqlite3_column_count(stmt)));
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        rowKey_.assign(sizeof(std::uint32_t), '\0');
        std::uint64_t realKeys = 0;
        for (int k = 0; k < keys_; ++k)
            writeKey(cellOf(stmt, k), k, realKeys);
        const std::uint32_t length = std::uint32_t(rowKey_.size() - sizeof length);
        std::memcpy(rowKey_.data(), &length, sizeof length);
        const std::size_t g = findOrAdd(qHashBits(rowKey_.data(), rowKey_.size()), realKeys);
        ++records_.group(g).rows;
        Sum* sums = records_.sums(g);
        for (std::size_t i = 0; i < sumStates_.size(); ++i)
            add(sums[i], cellOf(stmt, sumStates_[i].column), sumStates_[i].summed);
        Extreme* extremes = records_.extremes(g);
        for (std::size_t i = 0; i < extremeStates_.size(); ++i)
            keep(extremes[i], cellOf(stmt, extremeStates_[i].column), extremeStates_[i].maximum);
    }
    if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(db);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void Grouping::keyResult(sqlite3_context* ctx, const Group& g, int k) const {
    const char* p = g.keyBytes();
    for (int i = 0;; ++i) {
        const Tag tag = Tag(*p++);
        std::uint32_t length = 0;
        if (tag == TextTag || tag == BlobTag)
            std::memcpy(&length, p, sizeof length);
        const char* value = p + (tag == TextTag || tag == BlobTag ? sizeof length : 0);
        if (i == k) {
            std::int64_t integer;
            double real;
            switch (tag) {
            case IntegerTag:
                std::memcpy(&integer, value, sizeof integer);
                if (g.realKeys & (std::uint64_t(1) << k))
                    sqlite3_result_double(ctx, double(integer));
                else
                    sqlite3_result_int64(ctx, integer);
                break;
            case RealTag:
                std::memcpy(&real, value, sizeof real);
                sqlite3_result_double(ctx, real);
                break;
            case TextTag:
                sqlite3_result_text(ctx, value, int(length), SQLITE_TRANSIENT);
                break;
            case BlobTag:
                sqlite3_result_blob(ctx, value, int(length), SQLITE_TRANSIENT);
                break;
            default:
                sqlite3_result_null(ctx);
            }
            return;
        }
        p = tag == NullTag ? p : tag == IntegerTag || tag == RealTag ? p + 8 : value + length;
    }
}

void Grouping::outputResult(sqlite3_context* ctx, std::size_t g, const Output& o) const {
    if (o.stat == 'R') {
        sqlite3_result_int64(ctx, records_.group(g).rows);
        return;
    }
    if (o.stat == 'm' || o.stat == 'M') {
        const Cell c = extremeCell(records_.extremes(g)[o.state]);
        if (c.tag == IntegerTag)
            sqlite3_result_int64(ctx, c.integer);
        else if (c.tag == RealTag)
            sqlite3_result_double(ctx, c.real);
        else if (c.tag == TextTag)
            sqlite3_result_text(ctx, c.bytes, int(c.length), SQLITE_TRANSIENT);
        else if (c.tag == BlobTag)
            sqlite3_result_blob(ctx, c.bytes, int(c.length), SQLITE_TRANSIENT);
        else
            sqlite3_result_null(ctx);
        return;
    }
    const Sum& s = records_.sums(g)[o.state];
    if (o.stat == 'C')
        sqlite3_result_int64(ctx, s.count);
    else if (s.count == 0)
        sqlite3_result_null(ctx);
    else if (o.stat == 'A')
        sqlite3_result_double(ctx, (s.approximate ? s.high + s.low : double(s.integer)) / s.count);
    else if (s.overflow)
        sqlite3_result_error(ctx, "integer overflow", -1);
    else if (s.approximate)
        sqlite3_result_double(ctx, s.high + s.low);
    else
        sqlite3_result_int64(ctx, s.integer);
}

void Grouping::result(sqlite3_context* ctx, std::size_t g, int c) const {
    if (c < keys_)
        keyResult(ctx, records_.group(g), c);
    else if (c < outputCount())
        outputResult(ctx, g, outputs_[std::size_t(c - keys_)]);
    else
        sqlite3_result_null(ctx);
}

// ---- the virtual table -------------------------------------------------------------------------

constexpr int StatementArgument = HashGroupMaxColumns; // the hidden columns after the results
constexpr int ShapeArgument = HashGroupMaxColumns + 1;
constexpr int FirstParameter = HashGroupMaxColumns + 2;

struct Table : sqlite3_vtab {
    sqlite3* db = nullptr;
};

// SQLite leaves out only its first 16 constraints when told to, and checks the others itself by
// reading the hidden columns; so these return the arguments the cursor was started with.
struct Cursor : sqlite3_vtab_cursor {
    std::unique_ptr<Grouping> grouping;
    std::size_t row = 0;
    std::vector<std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>> arguments;
};

std::string schema() {
    std::string sql = "CREATE TABLE x(";
    for (int c = 0; c < HashGroupMaxColumns; ++c)
        sql += "C" + std::to_string(c) + ", ";
    sql += "\"SQL\" HIDDEN, \"SHAPE\" HIDDEN";
    for (int p = 0; p < HashGroupMaxParameters; ++p)
        sql += ", P" + std::to_string(p) + " HIDDEN";
    return sql + ")";
}

int connect(sqlite3* db, void*, int, const char* const*, sqlite3_vtab** out, char**) {
    const int rc = sqlite3_declare_vtab(db, schema().c_str());
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    auto* table = new (std::nothrow) Table();
    if (!table)
        return SQLITE_NOMEM;
    table->db = db;
    *out = table;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab) {
    delete static_cast<Table*>(vtab);
    return SQLITE_OK;
}

// The arguments are equality constraints on the hidden columns, in order: the statement, the
// shape and as many parameters as were given. A plan without the first two is refused.
int bestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    std::vector<int> constraintOf(HashGroupMaxParameters + 2, -1);
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (c.iColumn >= StatementArgument && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            if (!c.usable)
                return SQLITE_CONSTRAINT;
            constraintOf[std::size_t(c.iColumn - StatementArgument)] = i;
        }
    }
    int arguments = 0;
    while (arguments < int(constraintOf.size()) && constraintOf[std::size_t(arguments)] >= 0)
        ++arguments;
    if (arguments < 2)
        return SQLITE_CONSTRAINT;
    for (int a = 0; a < arguments; ++a) {
        info->aConstraintUsage[constraintOf[std::size_t(a)]].argvIndex = a + 1;
        info->aConstraintUsage[constraintOf[std::size_t(a)]].omit = 1;
    }
    info->idxNum = arguments;
    info->estimatedCost = 1e6;
    info->estimatedRows = 1000;
    return SQLITE_OK;
}

int open(sqlite3_vtab*, sqlite3_vtab_cursor** out) {
    auto* cursor = new (std::nothrow) Cursor();
    if (!cursor)
        return SQLITE_NOMEM;
    *out = cursor;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor* cursor) {
    delete static_cast<Cursor*>(cursor);
    return SQLITE_OK;
}

int fail(sqlite3_vtab* vtab, int rc, const std::string& message) {
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.c_str());
    return rc;
}

// Prepares the rows' statement, binds its values and groups its rows.
int group(Table& table, Cursor& cursor, int argc, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* shape = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!text || !shape)
        return fail(&table, SQLITE_ERROR, "ORA$GROUPS: no statement or shape");
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(table.db, text, -1, &raw, nullptr) != SQLITE_OK)
        return fail(&table, SQLITE_ERROR, sqlite3_errmsg(table.db));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> stmt(raw, sqlite3_finalize);
    auto grouping = std::make_unique<Grouping>();
    if (!stmt || sqlite3_bind_parameter_count(raw) != argc - 2 ||
        !grouping->parseShape(shape, sqlite3_column_count(raw)))
        return fail(&table, SQLITE_ERROR, "ORA$GROUPS: the shape does not fit the statement");
    for (int p = 2; p < argc; ++p)
        sqlite3_bind_value(raw, p - 1, argv[p]);
    std::string error;
    const int rc = grouping->accumulate(table.db, raw, error);
    if (rc != SQLITE_OK)
        return fail(&table, rc, error);
    cursor.grouping = std::move(grouping);
    cursor.row = 0;
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor* base, int, const char*, int argc, sqlite3_value** argv) {
    auto& cursor = *static_cast<Cursor*>(base);
    auto& table = *static_cast<Table*>(base->pVtab);
    cursor.grouping.reset();
    cursor.arguments.clear();
    try {
        for (int a = 0; a < argc; ++a) {
            cursor.arguments.emplace_back(sqlite3_value_dup(argv[a]), sqlite3_value_free);
            if (!cursor.arguments.back())
                return SQLITE_NOMEM;
        }
        return group(table, cursor, argc, argv);
    } catch (const std::bad_alloc&) {
        return SQLITE_NOMEM;
    }
}

int next(sqlite3_vtab_cursor* base) {
    ++static_cast<Cursor*>(base)->row;
    return SQLITE_OK;
}

// The groups are let go as soon as the last one has been read: an ORDER BY above has copied them
// all into its sorter by then, and the statement's rows are yet to be fetched.
int eof(sqlite3_vtab_cursor* base) {
    auto& cursor = *static_cast<Cursor*>(base);
    if (cursor.grouping && cursor.row >= cursor.grouping->size())
        cursor.grouping.reset();
    return !cursor.grouping;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int c) {
    const auto& cursor = *static_cast<Cursor*>(base);
    const std::size_t argument = std::size_t(c - StatementArgument);
    if (c < StatementArgument)
        cursor.grouping->result(ctx, cursor.row, c);
    else if (argument < cursor.arguments.size())
        sqlite3_result_value(ctx, cursor.arguments[argument].get());
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out) {
    *out = sqlite3_int64(static_cast<Cursor*>(base)->row);
    return SQLITE_OK;
}

const sqlite3_module& groupsModule() {
    static const sqlite3_module module = [] {
        sqlite3_module m{};
        m.xConnect = connect;
        m.xBestIndex = bestIndex;
        m.xDisconnect = disconnect;
        m.xDestroy = disconnect;
        m.xOpen = open;
        m.xClose = close;
        m.xFilter = filter;
        m.xNext = next;
        m.xEof = eof;
        m.xColumn = column;
        m.xRowid = rowid;
        return m;
    }();
    return module;
}

} // namespace

void registerHashGroups(sqlite3* db) {
    sqlite3_create_module_v2(db, "ORA$GROUPS", &groupsModule(), nullptr, nullptr);
}

} // namespace qelta::plantdb::sql
