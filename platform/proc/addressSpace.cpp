/*
 * Tells how much address space the process may still map, by setting the soft RLIMIT_AS against
 * the mappings listed in /proc, and helps callers stay within it.
 */
#include "platform/proc/addressSpace.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace plat::proc {

std::uint64_t addressSpaceLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return NO_ADDRESS_SPACE_LIMIT;
    return limit.rlim_cur;
}

// Returns 0 on failure, so addressSpaceLeft then reports the whole limit.
std::uint64_t addressSpaceInUse()
{
    // The first figure of statm is the size of every mapping, in pages.
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    ssize_t n = -1;
    do
        n = ::read(fd, text, sizeof text - 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return 0;
    std::uint64_t pages = 0;
    // Stops at the first space: "12345 678" gives 12345 pages, or 50565120 bytes at 4096 each.
    for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
        pages = pages * 10 + std::uint64_t(text[i] - '0');
    const long page = ::sysconf(_SC_PAGESIZE);
    return pages * std::uint64_t(page > 0 ? page : 4096);
}

std::uint64_t addressSpaceLeft()
{
    const std::uint64_t limit = addressSpaceLimit();
    if (limit == NO_ADDRESS_SPACE_LIMIT)
        return NO_ADDRESS_SPACE_LIMIT;
    const std::uint64_t used = addressSpaceInUse();
    // Avoids unsigned wrap-around when usage exceeds the limit.
    return used < limit ? limit - used : 0;
}

std::uint64_t threadStackBytes()
{
    pthread_attr_t attributes;
    if (::pthread_getattr_default_np(&attributes) != 0)
        return std::uint64_t(8) << 20;
    std::size_t stack = 0, guard = 0;
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_getguardsize(&attributes, &guard);
    ::pthread_attr_destroy(&attributes);
    // The guard area takes up address space too.
    return std::uint64_t(stack) + guard;
}

// Extra malloc arenas each reserve address space. False means either no limit or a refused
// setting.
bool keepOneHeapUnderLimit()
{
    if (addressSpaceLimit() == NO_ADDRESS_SPACE_LIMIT)
        return false;
    return ::mallopt(M_ARENA_MAX, 1) == 1;
}

} // namespace plat::proc
