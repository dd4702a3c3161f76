// Chunk management of the row store. Chunks are kept on reset: a query re-opened for the next
// search or the next report page fills memory it already has.
#include "db/RowStore.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace qelta::db {

void RowStore::FreeBlock::operator()(void* p) const { std::free(p); }

RowStore::Block RowStore::allocate(size_t bytes)
{
    const bool big = bytes >= BigChunkBytes;
    void* p = big ? std::aligned_alloc(BigChunkBytes, bytes) : std::malloc(bytes);
    if (!p)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (big)
        madvise(p, bytes, MADV_HUGEPAGE); // a hint; without huge pages it changes nothing
#endif
    return Block(static_cast<char*>(p));
}

void RowStore::reset(int columnCount)
{
    columns_ = columnCount;
    rows_ = 0;
    chunk_ = 0;
    used_ = 0;
    capacity_ = cellChunks_.empty() ? 0 : FirstChunkCells;
    arenaChunk_ = 0;
    arenaUsed_ = 0;
    arenaCapacity_ = arenaChunks_.empty() ? 0 : FirstArenaBytes;
    oversized_.clear();
}

void RowStore::nextCellChunk()
{
    const bool first = capacity_ == 0;
    if (!first)
        ++chunk_;
    else
        chunk_ = 0;
    if (chunk_ >= cellChunks_.size()) {
        const size_t cells = chunk_ == 0 ? FirstChunkCells : BigChunkCells;
        Block block = allocate(cells * sizeof(Cell));
        cellChunks_.emplace_back(reinterpret_cast<Cell*>(block.release()));
    }
    capacity_ = chunk_ == 0 ? FirstChunkCells : BigChunkCells;
    used_ = 0;
}

char* RowStore::arenaSpace(size_t length)
{
    if (length > FirstArenaBytes) {
        oversized_.push_back(allocate(length));
        return oversized_.back().get();
    }
    if (arenaUsed_ + length > arenaCapacity_) {
        const bool first = arenaCapacity_ == 0;
        arenaChunk_ = first ? 0 : arenaChunk_ + 1;
        if (arenaChunk_ >= arenaChunks_.size())
            arenaChunks_.push_back(allocate(arenaChunk_ == 0 ? FirstArenaBytes : BigChunkBytes));
        arenaCapacity_ = arenaChunk_ == 0 ? FirstArenaBytes : BigChunkBytes;
        arenaUsed_ = 0;
    }
    char* target = arenaChunks_[arenaChunk_].get() + arenaUsed_;
    arenaUsed_ += length;
    return target;
}

void RowStore::appendBytes(Cell::Kind kind, const void* bytes, size_t length)
{
    Cell& c = append();
    c.kind = kind;
    c.length = uint32_t(length);
    if (length == 0) {
        // An empty value needs no arena, which may not have a chunk yet.
        c.bytes = "";
        return;
    }
    char* target = arenaSpace(length);
    std::memcpy(target, bytes, length);
    c.bytes = target;
}

} // namespace qelta::db
