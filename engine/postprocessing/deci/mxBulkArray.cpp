#include "engine/postprocessing/deci/mxBulkArray.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace VYR::MESH::POSTPROCESSING::DECI {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
constexpr std::size_t BULK_THRESHOLD = std::size_t(1) << 20;

} // namespace

void* bulkAllocate(std::size_t bytes)
{
    if (bytes < BULK_THRESHOLD)
        return ::operator new(bytes);
    // The block starts at the first huge-page boundary past the raw start
    // (at least 16 bytes on), and the raw start is kept just before it.
    char* raw = static_cast<char*>(::operator new(bytes + HUGE_PAGE));
    char* block = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + HUGE_PAGE) & ~(HUGE_PAGE - 1));
    reinterpret_cast<char**>(block)[-1] = raw;
#ifdef MADV_HUGEPAGE
    ::madvise(block, bytes, MADV_HUGEPAGE); // advice only: failure changes nothing
#endif
    return block;
}

void bulkFree(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes < BULK_THRESHOLD)
        ::operator delete(p);
    else
        ::operator delete(reinterpret_cast<char**>(p)[-1]);
}

} // namespace VYR::MESH::POSTPROCESSING::DECI
