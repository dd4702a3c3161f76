// Open addressing with linear probing over a table kept at most half full; each slot keeps the
// text's hash beside the pointer so that a probe compares bytes only when the hashes agree.
#include "db/TextDictionary.h"

#include <QHashFunctions>

namespace qelta::db {

namespace {

constexpr size_t FirstSlots = 64;

} // namespace

const char* TextDictionary::intern(const char* bytes, size_t length, TextArena& arena)
{
    if (!active_ || length == 0)
        return arena.store(bytes, length);
    if (slots_.empty())
        slots_.resize(FirstSlots);
    const auto hash = uint32_t(qHashBits(bytes, length));
    size_t at = 0;
    ++lookups_;
    if (const char* stored = find(bytes, length, hash, at)) {
        ++found_;
        return stored;
    }
    const char* stored = arena.store(bytes, length);
    add(stored, hash, at);
    return stored;
}

const char* TextDictionary::find(const char* bytes, size_t length, uint32_t hash,
                                 size_t& at) const
{
    const size_t mask = slots_.size() - 1;
    for (at = hash & mask; slots_[at].text; at = (at + 1) & mask) {
        const Slot& s = slots_[at];
        if (s.hash == hash && TextArena::lengthOf(s.text) == length &&
            std::memcmp(s.text, bytes, length) == 0)
            return s.text;
    }
    return nullptr;
}

void TextDictionary::add(const char* stored, uint32_t hash, size_t at)
{
    slots_[at] = {stored, hash};
    ++count_;
    if (count_ >= nextCheck_) {
        if (!paysOff()) {
            // The texts stay in the arena; only the table goes.
            active_ = false;
            std::vector<Slot>().swap(slots_);
            return;
        }
        nextCheck_ *= 2;
        lookups_ = 0;
        found_ = 0;
    }
    if (count_ * 2 > slots_.size())
        grow();
}

bool TextDictionary::paysOff() const { return found_ * 2 >= lookups_; }

void TextDictionary::grow()
{
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
        if (!s.text)
            continue;
        size_t at = s.hash & mask;
        while (slots_[at].text)
            at = (at + 1) & mask;
        slots_[at] = s;
    }
}

void TextDictionary::clear()
{
    // A large table from a big result is not kept for the small ones that usually follow.
    std::vector<Slot>().swap(slots_);
    count_ = 0;
    active_ = true;
    nextCheck_ = FirstCheck;
    lookups_ = 0;
    found_ = 0;
}

} // namespace qelta::db
