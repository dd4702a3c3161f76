// Blocks for the row store and its text arena. The arena's first chunks stay allocated across
// resets: a query re-opened for the next search or the next report page fills memory it already
// has.
#include "db/TextArena.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <sys/mman.h>

namespace qelta::db {

void FreeBlock::operator()(void* p) const { std::free(p); }

MemoryBlock allocateBlock(size_t bytes)
{
    const bool huge = bytes >= HugeBlockBytes;
    void* p = nullptr;
    if (!huge)
        p = std::malloc(bytes);
    else if (posix_memalign(&p, HugeBlockBytes, bytes) != 0)
        p = nullptr; // aligned_alloc would want a size that is a multiple of the alignment,
                     // which an oversized text seldom is; posix_memalign takes any size
    if (!p)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (huge)
        madvise(p, bytes, MADV_HUGEPAGE); // a hint; without huge pages it changes nothing
#endif
    return MemoryBlock(static_cast<char*>(p));
}

namespace {

// The record every empty value points at: a zero length and nothing after it.
constexpr char EmptyRecord[sizeof(uint32_t) + 1] = {};

} // namespace

const char* TextArena::store(const void* bytes, size_t length)
{
    if (length == 0)
        return EmptyRecord + sizeof(uint32_t);
    if (length > std::numeric_limits<uint32_t>::max())
        throw std::length_error("a fetched value is longer than 4 GiB");
    const uint32_t length32 = uint32_t(length);
    char* record = space(sizeof length32 + length);
    std::memcpy(record, &length32, sizeof length32);
    std::memcpy(record + sizeof length32, bytes, length);
    return record + sizeof length32;
}

char* TextArena::space(size_t bytes)
{
    if (bytes > FirstChunkBytes) {
        oversized_.push_back(allocateBlock(bytes));
        oversizedBytes_ += bytes;
        return oversized_.back().get();
    }
    if (used_ + bytes > capacity_) {
        const bool first = capacity_ == 0;
        chunk_ = first ? 0 : chunk_ + 1;
        if (chunk_ >= chunks_.size())
            chunks_.push_back(allocateBlock(chunk_ == 0 ? FirstChunkBytes : HugeBlockBytes));
        capacity_ = chunk_ == 0 ? FirstChunkBytes : HugeBlockBytes;
        used_ = 0;
    }
    char* target = chunks_[chunk_].get() + used_;
    used_ += bytes;
    return target;
}

void TextArena::reset()
{
    chunks_.resize(std::min(chunks_.size(), 1 + KeptAcrossResetBytes / HugeBlockBytes));
    chunk_ = 0;
    used_ = 0;
    capacity_ = chunks_.empty() ? 0 : FirstChunkBytes;
    oversized_.clear();
    oversizedBytes_ = 0;
}

size_t TextArena::bytesHeld() const
{
    const size_t chunkBytes =
        chunks_.empty() ? 0 : FirstChunkBytes + (chunks_.size() - 1) * HugeBlockBytes;
    return chunkBytes + oversizedBytes_;
}

} // namespace qelta::db
