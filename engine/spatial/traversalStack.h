// The explicit stack of the tree traversals of the spatial indexes, so that
// no traversal recurses however deep a degenerate tree grows.
#pragma once

#include <vector>

namespace VYR::MATH::SPATIAL::DETAIL {

// A stack of node indices for the traversals: 128 entries inline, growing on
// the heap only for trees deeper than that. Entry is a small
// trivially copyable record.
template <class Entry> class traversalStack {
public:
    bool empty() const { return size == 0; }
    void push(const Entry& e)
    {
        if (size < INLINE) {
            inlineEntries[size++] = e;
            return;
        }
        if (heap.size() < size + 1 - INLINE)
            heap.resize(size + 1 - INLINE);
        heap[size++ - INLINE] = e;
    }
    Entry pop()
    {
        --size;
        return size < INLINE ? inlineEntries[size] : heap[size - INLINE];
    }

private:
    static constexpr unsigned INLINE = 128;
    Entry inlineEntries[INLINE];
    std::vector<Entry> heap;
    unsigned size = 0;
};

} // namespace VYR::MATH::SPATIAL::DETAIL
