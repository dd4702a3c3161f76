// Memory for fetched rows: blocks that are 2 MiB-aligned on huge pages when they are that large,
// and an arena of byte strings in such blocks, each stored after its 4-byte length so that one
// pointer is all a cell keeps of a text. Reset keeps a few blocks for the next run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace qelta::db {

struct FreeBlock {
    void operator()(void* p) const;
};
using MemoryBlock = std::unique_ptr<char[], FreeBlock>;

// Huge blocks are handed to the system's huge pages where it offers them.
constexpr size_t HugeBlockBytes = size_t(2) << 20;

// What a reset keeps of the blocks a result filled, for the next one to fill: enough for the
// lookups and report pages that re-open a query again and again. A big result gives the rest
// back, or it would lie under the next run's own working memory (a second report run of a
// million rows peaked 140 MiB higher than the first, holding the first one's blocks).
constexpr size_t KeptAcrossResetBytes = size_t(8) << 20;
MemoryBlock allocateBlock(size_t bytes);

class TextArena {
public:
    // Stores a copy of the bytes and returns where the copy starts; empty values share one
    // record and take no room.
    const char* store(const void* bytes, size_t length);
    static uint32_t lengthOf(const char* stored)
    {
        uint32_t length;
        std::memcpy(&length, stored - sizeof length, sizeof length);
        return length;
    }

    void reset();
    size_t bytesHeld() const;

private:
    static constexpr size_t FirstChunkBytes = 64 * 1024;

    char* space(size_t bytes);

    std::vector<MemoryBlock> chunks_;
    std::vector<MemoryBlock> oversized_; // values longer than the first chunk, a block each
    size_t oversizedBytes_ = 0;
    size_t chunk_ = 0;
    size_t used_ = 0;
    size_t capacity_ = 0; // bytes of the current chunk; 0 until the first is taken
};

} // namespace qelta::db
