// Fetched rows of a result set, kept compactly: one 16-byte cell per value and the bytes of texts
// and blobs in one arena. Texts stay UTF-8 until a field is read, so fetching costs little more
// than the database's own stepping.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace qelta::db {

struct Cell {
    enum Kind : uint8_t { Null, Int, Real, Text, Blob };
    Kind kind = Null;
    uint32_t length = 0; // bytes of a text or blob
    union {
        int64_t i;
        double d;
        uint64_t offset; // into the arena
    };
    Cell() : i(0) {}
};

class RowStore {
public:
    void reset(int columnCount);
    int columnCount() const { return columns_; }
    qint64 rowCount() const { return columns_ ? qint64(cells_.size() / size_t(columns_)) : 0; }

    void appendNull() { cells_.emplace_back(); }
    void appendInt(int64_t v);
    void appendReal(double v);
    void appendText(const char* utf8, size_t length);
    void appendBlob(const void* bytes, size_t length);

    const Cell& cell(qint64 row, int column) const { return cells_[size_t(row) * columns_ + column]; }
    QString text(const Cell& c) const;
    QByteArray bytes(const Cell& c) const;

private:
    void appendBytes(Cell::Kind kind, const void* bytes, size_t length);

    int columns_ = 0;
    std::vector<Cell> cells_;
    std::vector<char> arena_;
};

} // namespace qelta::db
