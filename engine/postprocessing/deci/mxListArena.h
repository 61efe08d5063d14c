// Growable lists of 32-bit ids, one per element (the faces around each
// vertex, the candidate pairs at each vertex), kept in one shared array so
// that a large model costs no allocation per element. Each list has a block
// of a power-of-two room; a list that outgrows it moves to a block twice as
// large, and the block it leaves is kept for the next list that needs one
// of that size. Pushing may move the shared array: a caller that pushes
// while it walks a list walks by index.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include "engine/postprocessing/deci/mxBulkArray.h"

namespace VYR::MESH::POSTPROCESSING::DECI {

// A read-only view of one list; valid until the next push into the arena.
struct MxIdSpan {
    const unsigned* first = nullptr;
    unsigned count = 0;
    const unsigned* begin() const { return first; }
    const unsigned* end() const { return first + count; }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    unsigned operator[](std::size_t i) const { return first[i]; }
    friend bool operator==(const MxIdSpan& a, const std::vector<unsigned>& b)
    {
        return a.count == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
};

class MxListArena {
public:
    // Adds empty lists until there are n (or drops those above n).
    void resize(std::size_t n) { heads.resize(n); }
    std::size_t lists() const { return heads.size(); }
    // Room for this many ids in all, so that filling does not move them.
    void reserve(std::size_t ids) { store.reserve(ids); }
    void reserveLists(std::size_t n) { heads.reserve(n); }
    void addList() { heads.emplace_back(); }
    void popList() { heads.pop_back(); }

    MxIdSpan list(std::size_t l) const { return {store.data() + heads[l].start, heads[l].size}; }
    unsigned size(std::size_t l) const { return heads[l].size; }
    unsigned at(std::size_t l, unsigned i) const { return store[heads[l].start + i]; }

    // Gives list l room for at least n ids (moving it if needed).
    void reserveList(std::size_t l, unsigned n)
    {
        head& h = heads[l];
        if (n <= h.room)
            return;
        const unsigned room = std::bit_ceil(std::max(n, MIN_ROOM));
        const unsigned start = take(room);
        std::copy_n(store.begin() + h.start, h.size, store.begin() + start);
        give(h.start, h.room);
        h.start = start;
        h.room = room;
    }
    void push(std::size_t l, unsigned id)
    {
        if (heads[l].size == heads[l].room)
            reserveList(l, heads[l].size + 1);
        head& h = heads[l];
        store[h.start + h.size++] = id;
    }
    // Removes the first id equal to id, moving the last one into its place.
    bool erase(std::size_t l, unsigned id)
    {
        head& h = heads[l];
        unsigned* a = store.data() + h.start;
        for (unsigned i = 0; i < h.size; ++i)
            if (a[i] == id) {
                a[i] = a[--h.size];
                return true;
            }
        return false;
    }
    void clear(std::size_t l) { heads[l].size = 0; }
    // Empties the list and gives its block back.
    void release(std::size_t l)
    {
        give(heads[l].start, heads[l].room);
        heads[l] = head();
    }
    void swapLists(std::size_t a, std::size_t b) { std::swap(heads[a], heads[b]); }

private:
    static constexpr unsigned MIN_ROOM = 8;
    static constexpr unsigned NONE = ~0u;
    struct head {
        unsigned start = 0, size = 0, room = 0;
    };
    static unsigned sizeClass(unsigned room) { return unsigned(std::countr_zero(room)); }
    // A block of `room` ids (a power of two): a kept one, else new at the end.
    unsigned take(unsigned room)
    {
        unsigned& first = freeBlocks[sizeClass(room)];
        if (first != NONE) {
            const unsigned start = first;
            first = store[start];
            return start;
        }
        const std::size_t start = store.size();
        store.resize(start + room);
        return unsigned(start);
    }
    // Keeps a block for reuse; its first entry links to the next kept one.
    void give(unsigned start, unsigned room)
    {
        if (!room)
            return;
        unsigned& first = freeBlocks[sizeClass(room)];
        store[start] = first;
        first = start;
    }
    MxArray<head> heads;
    MxArray<unsigned> store;
    std::array<unsigned, 32> freeBlocks = filledNone();
    static std::array<unsigned, 32> filledNone()
    {
        std::array<unsigned, 32> a;
        a.fill(NONE);
        return a;
    }
};

} // namespace VYR::MESH::POSTPROCESSING::DECI
