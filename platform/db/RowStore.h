// Fetched rows of a result set, kept compactly: one 16-byte cell per value and the bytes of texts
// and blobs in an arena. Both grow in chunks, so fetching never copies what it already holds, and
// a reset keeps the chunks for the next run. Texts stay UTF-8 until a field is read.
// The first chunk is small (most results are a few rows); the others are 2 MiB blocks on huge
// pages where the system offers them, since first-touch page faults were the largest cost of
// fetching a big result.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace qelta::db {

// Trivial on purpose: chunks are allocated without initialising a million cells first.
struct Cell {
    enum Kind : uint8_t { Null, Int, Real, Text, Blob };
    Kind kind;
    uint32_t length; // bytes of a text or blob
    union {
        int64_t i;
        double d;
        const char* bytes; // into the arena
    };
};

class RowStore {
public:
    void reset(int columnCount);
    int columnCount() const { return columns_; }
    qint64 rowCount() const { return rows_; }

    // Appends the cells of one row, then commit() makes it a row.
    Cell& append()
    {
        if (used_ == capacity_)
            nextCellChunk();
        return cellChunks_[chunk_].get()[used_++];
    }
    void commit() { ++rows_; }

    void appendNull() { append().kind = Cell::Null; }
    void appendInt(int64_t v)
    {
        Cell& c = append();
        c.kind = Cell::Int;
        c.i = v;
    }
    void appendReal(double v)
    {
        Cell& c = append();
        c.kind = Cell::Real;
        c.d = v;
    }
    void appendText(const char* utf8, size_t length) { appendBytes(Cell::Text, utf8, length); }
    void appendBlob(const void* bytes, size_t length) { appendBytes(Cell::Blob, bytes, length); }
    // Appends a text cell of `length` UTF-8 bytes and returns where the caller writes them, for
    // drivers that convert from another encoding straight into the store.
    char* appendTextSpace(size_t length);

    const Cell& cell(qint64 row, int column) const
    {
        const size_t index = size_t(row) * size_t(columns_) + size_t(column);
        if (index < FirstChunkCells)
            return cellChunks_[0].get()[index];
        const size_t rest = index - FirstChunkCells;
        return cellChunks_[1 + rest / BigChunkCells].get()[rest % BigChunkCells];
    }
    QString text(const Cell& c) const { return QString::fromUtf8(c.bytes, qsizetype(c.length)); }
    QByteArray bytes(const Cell& c) const { return QByteArray(c.bytes, qsizetype(c.length)); }

private:
    static constexpr size_t BigChunkBytes = size_t(2) << 20;
    static constexpr size_t FirstChunkCells = 4096;
    static constexpr size_t BigChunkCells = BigChunkBytes / sizeof(Cell);
    static constexpr size_t FirstArenaBytes = 64 * 1024;

    struct FreeBlock {
        void operator()(void* p) const;
    };
    using Block = std::unique_ptr<char[], FreeBlock>;
    static Block allocate(size_t bytes);

    void nextCellChunk();
    char* arenaSpace(size_t length);
    void appendBytes(Cell::Kind kind, const void* bytes, size_t length);

    int columns_ = 0;
    qint64 rows_ = 0;
    std::vector<std::unique_ptr<Cell[], FreeBlock>> cellChunks_;
    size_t chunk_ = 0;
    size_t used_ = 0;
    size_t capacity_ = 0; // cells of the current chunk; 0 forces the first one
    std::vector<Block> arenaChunks_;
    std::vector<Block> oversized_; // texts longer than a chunk
    size_t arenaChunk_ = 0;
    size_t arenaUsed_ = 0;
    size_t arenaCapacity_ = 0;
};

} // namespace qelta::db
