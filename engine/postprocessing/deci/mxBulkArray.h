// The simplifier's large arrays (per vertex, per face, per candidate pair):
// std::vector with an allocator that asks Linux for transparent huge pages
// on blocks of a megabyte and more. A million-face model touches a few
// hundred megabytes for the first time; page by page, the faults of that
// first touch cost more than the simplification itself on a virtual
// machine. Blocks still come from operator new (so memory accounting sees
// them), over-allocated by one huge page to align them.
#pragma once

#include <cstddef>
#include <vector>

namespace VYR::MESH::POSTPROCESSING::DECI {

void* bulkAllocate(std::size_t bytes);
void bulkFree(void* p, std::size_t bytes) noexcept;

template <class T> struct MxBulkAllocator {
    using value_type = T;
    MxBulkAllocator() = default;
    template <class U> MxBulkAllocator(const MxBulkAllocator<U>&) noexcept { }
    T* allocate(std::size_t n) { return static_cast<T*>(bulkAllocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { bulkFree(p, n * sizeof(T)); }
    template <class U> bool operator==(const MxBulkAllocator<U>&) const noexcept { return true; }
};

template <class T> using MxArray = std::vector<T, MxBulkAllocator<T>>;

} // namespace VYR::MESH::POSTPROCESSING::DECI
