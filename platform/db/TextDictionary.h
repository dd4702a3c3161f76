// The texts one column of a result has stored, so that a text met again is pointed at instead of
// copied: a product or supplier name, or a header text a report query repeats on every row, is
// kept once however many rows carry it. A column whose texts hardly repeat (a document number on
// every row) would only pay for the table, so once the table is large and fewer than half of the
// texts since its last growth check were found in it, the dictionary gives up for the rest of the
// run and frees the table; the texts it stored stay where they are.
#pragma once

#include "db/TextArena.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelta::db {

class TextDictionary {
public:
    // Entries a table holds before its first check whether it pays off.
    static constexpr size_t FirstCheck = 65536;

    // Where the arena holds these bytes: the copy stored before, or a new one.
    const char* intern(const char* bytes, size_t length, TextArena& arena);

    bool active() const { return active_; }
    size_t size() const { return count_; }
    void clear();
    size_t bytesHeld() const { return slots_.capacity() * sizeof(Slot); }

private:
    struct Slot {
        const char* text = nullptr;
        uint32_t hash = 0;
    };

    const char* find(const char* bytes, size_t length, uint32_t hash, size_t& at) const;
    void add(const char* stored, uint32_t hash, size_t at);
    void grow();
    bool paysOff() const;

    std::vector<Slot> slots_; // open addressing, a power of two, at most half full
    size_t count_ = 0;
    bool active_ = true;
    size_t nextCheck_ = FirstCheck;
    size_t lookups_ = 0; // since the last check
    size_t found_ = 0;
};

} // namespace qelta::db
