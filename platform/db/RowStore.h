// Fetched rows of a result set, kept compactly: each value is an 8-byte payload and a 1-byte kind
// in two parallel arrays, and the bytes of texts and blobs live in an arena, each after its 4-byte
// length. A result repeats its texts on row after row (a product name, the header texts a report
// query selects on every row), so each column keeps a dictionary of the texts it has stored and
// a repeated text points at its one copy; a column whose texts hardly repeat gives its dictionary
// up (see TextDictionary.h). All of it grows in chunks, so fetching never copies what it already
// holds, and a reset keeps the first few for the next run. Texts stay UTF-8 until a field is read.
// The first chunks are small (most results are a few rows); the others are 2 MiB blocks on huge
// pages where the system offers them, since first-touch page faults were the largest cost of
// fetching a big result.
#pragma once

#include "db/TextArena.h"
#include "db/TextDictionary.h"

#include <QByteArray>
#include <QString>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qelta::db {

// One value as it is read: texts and blobs point into the store and stay valid until its reset.
struct Cell {
    enum Kind : uint8_t { Null, Int, Real, Text, Blob };
    Kind kind;
    uint32_t length; // bytes of a text or blob
    union {
        int64_t i;
        double d;
        const char* bytes;
    };
};

class RowStore {
public:
    RowStore();
    ~RowStore();
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    void reset(int columnCount);
    int columnCount() const { return columns_; }
    qint64 rowCount() const { return rows_; }

    // The cells of one row are appended in column order, then commit() makes them a row.
    void appendNull() { slot(Cell::Null) = 0; }
    void appendInt(int64_t v) { slot(Cell::Int) = uint64_t(v); }
    void appendReal(double v) { slot(Cell::Real) = std::bit_cast<uint64_t>(v); }
    void appendText(const char* utf8, size_t length);
    void appendBlob(const void* bytes, size_t length);
    void commit()
    {
        ++rows_;
        rowCell_ = 0;
    }

    Cell cell(qint64 row, int column) const
    {
        const size_t index = size_t(row) * size_t(columns_) + size_t(column);
        size_t chunk = 0;
        size_t at = index;
        if (index >= FirstChunkCells) {
            const size_t rest = index - FirstChunkCells;
            chunk = 1 + rest / BigChunkCells;
            at = rest % BigChunkCells;
        }
        Cell c;
        c.kind = Cell::Kind(chunks_[chunk].kinds[at]);
        c.length = 0;
        const uint64_t payload = chunks_[chunk].payloads[at];
        if (c.kind == Cell::Text || c.kind == Cell::Blob) {
            c.bytes = reinterpret_cast<const char*>(uintptr_t(payload));
            c.length = TextArena::lengthOf(c.bytes);
        } else {
            c.i = int64_t(payload);
        }
        return c;
    }
    QString text(const Cell& c) const { return QString::fromUtf8(c.bytes, qsizetype(c.length)); }
    QByteArray bytes(const Cell& c) const { return QByteArray(c.bytes, qsizetype(c.length)); }

    // The memory the store holds now: its chunks, texts, blobs and dictionaries.
    size_t bytesHeld() const;

private:
    static constexpr size_t BigChunkBytes = size_t(2) << 20;
    static constexpr size_t BigChunkCells = BigChunkBytes / sizeof(uint64_t);
    static constexpr size_t FirstChunkCells = 4096;

    struct CellChunk {
        MemoryBlock payloadBlock;
        MemoryBlock kindBlock;
        uint64_t* payloads;
        uint8_t* kinds;
    };

    uint64_t& slot(Cell::Kind kind)
    {
        if (used_ == capacity_)
            nextCellChunk();
        ++rowCell_;
        kinds_[used_] = kind;
        return payloads_[used_++];
    }
    void nextCellChunk();

    int columns_ = 0;
    qint64 rows_ = 0;
    int rowCell_ = 0; // cells of the row being appended so far: the column of the next one
    std::vector<CellChunk> chunks_;
    size_t chunk_ = 0;
    size_t used_ = 0;
    size_t capacity_ = 0; // cells of the current chunk; 0 forces the first one
    uint64_t* payloads_ = nullptr;
    uint8_t* kinds_ = nullptr;
    TextArena arena_;
    std::vector<TextDictionary> dictionaries_; // one a column
};

} // namespace qelta::db
