// Chunk management of the row store. The first chunks are kept on reset: a query re-opened for
// the next search or the next report page fills memory it already has. Blobs are not looked up in the
// dictionaries: a picture or a document rarely repeats across rows, and hashing it costs as much
// as copying it.
#include "db/RowStore.h"

#include <algorithm>

namespace qelta::db {

RowStore::RowStore() = default;
RowStore::~RowStore() = default;

void RowStore::reset(int columnCount)
{
    chunks_.resize(std::min(chunks_.size(), 1 + KeptAcrossResetBytes / BigChunkBytes));
    columns_ = columnCount;
    rows_ = 0;
    rowCell_ = 0;
    chunk_ = 0;
    used_ = 0;
    capacity_ = 0;
    arena_.reset();
    dictionaries_.resize(size_t(columnCount));
    for (TextDictionary& d : dictionaries_)
        d.clear();
}

void RowStore::nextCellChunk()
{
    const bool first = capacity_ == 0;
    chunk_ = first ? 0 : chunk_ + 1;
    const size_t cells = chunk_ == 0 ? FirstChunkCells : BigChunkCells;
    if (chunk_ >= chunks_.size()) {
        CellChunk c;
        c.payloadBlock = allocateBlock(cells * sizeof(uint64_t));
        c.kindBlock = allocateBlock(cells);
        c.payloads = reinterpret_cast<uint64_t*>(c.payloadBlock.get());
        c.kinds = reinterpret_cast<uint8_t*>(c.kindBlock.get());
        chunks_.push_back(std::move(c));
    }
    payloads_ = chunks_[chunk_].payloads;
    kinds_ = chunks_[chunk_].kinds;
    capacity_ = cells;
    used_ = 0;
}

void RowStore::appendText(const char* utf8, size_t length)
{
    // The column is known before slot() counts the cell.
    const size_t column = size_t(rowCell_);
    const char* stored = column < dictionaries_.size()
                             ? dictionaries_[column].intern(utf8, length, arena_)
                             : arena_.store(utf8, length);
    slot(Cell::Text) = uint64_t(reinterpret_cast<uintptr_t>(stored));
}

void RowStore::appendBlob(const void* bytes, size_t length)
{
    slot(Cell::Blob) = uint64_t(reinterpret_cast<uintptr_t>(arena_.store(bytes, length)));
}

size_t RowStore::bytesHeld() const
{
    size_t bytes = arena_.bytesHeld();
    if (!chunks_.empty())
        bytes += (FirstChunkCells + (chunks_.size() - 1) * BigChunkCells) *
                 (sizeof(uint64_t) + sizeof(uint8_t));
    for (const TextDictionary& d : dictionaries_)
        bytes += d.bytesHeld();
    return bytes;
}

} // namespace qelta::db
