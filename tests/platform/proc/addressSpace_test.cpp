// The address space and its limit as the program reads them to charge what
// it builds: the limit less what is mapped, in bytes, and one heap for
// every thread under a limit. Each case sets its limit in a child process.
#include "platform/proc/addressSpace.h"

#include "tests/support/childProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>

namespace {

using namespace plat::proc;

constexpr std::uint64_t MiB = std::uint64_t(1) << 20;

// Sets the soft limit of this process; false when it cannot.
bool limitAddressSpace(std::uint64_t bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    if (limit.rlim_max != RLIM_INFINITY && bytes > limit.rlim_max)
        return false;
    limit.rlim_cur = bytes;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// What is left is the limit less every mapping, in bytes: a mapping of
// 64 MiB that holds no memory (PROT_NONE) takes 64 MiB of it, as it takes
// them from the limit; a limit below what is mapped leaves nothing.
TEST(AddressSpace, whatIsLeftIsTheLimitLessEveryMapping)
{
    testSupport::childProcess child([](testSupport::childProcess&) {
        if (addressSpaceLimit() == NO_ADDRESS_SPACE_LIMIT && addressSpaceLeft() != NO_ADDRESS_SPACE_LIMIT)
            return 2;
        const std::uint64_t used = addressSpaceInUse();
        if (used < 4 * MiB)
            return 3;
        const std::uint64_t limit = used + 1024 * MiB;
        if (!limitAddressSpace(limit))
            return 4;
        if (addressSpaceLimit() != limit)
            return 5;
        const std::uint64_t before = addressSpaceLeft();
        if (before > 1024 * MiB || before < 1000 * MiB)
            return 6;
        void* block = ::mmap(nullptr, 64 * MiB, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (block == MAP_FAILED)
            return 7;
        const std::uint64_t after = addressSpaceLeft();
        ::munmap(block, 64 * MiB);
        if (before - after < 64 * MiB || before - after > 65 * MiB)
            return 8;
        if (!limitAddressSpace(addressSpaceInUse() / 2) || addressSpaceLeft() != 0)
            return 9;
        return 0;
    });
    ASSERT_TRUE(child.started());
    EXPECT_EQ(child.join(), 0);
}

class OneHeap : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Malloc gave every new thread a heap of its own, each reserving 64 MiB of
// address space: under a limit the renderer's, the timers' and the
// workers' threads took more than a gigabyte without using it. Under a
// limit eight threads that each allocate take their stacks and at most one
// heap more; without a limit nothing is changed. A process of its own (a
// death test runs the program again), whose heaps are all in use.
TEST_F(OneHeap, underALimitThreadsAllocateFromTheHeapTheProcessStartedWith)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' allocator has no heaps of malloc's";
#else
    EXPECT_EXIT(
        {
            if (addressSpaceLimit() == NO_ADDRESS_SPACE_LIMIT && keepOneHeapUnderLimit())
                std::_Exit(2);
            if (!limitAddressSpace(addressSpaceInUse() + 2048 * MiB) || !keepOneHeapUnderLimit())
                std::_Exit(3);
            constexpr int THREADS = 8;
            const std::uint64_t before = addressSpaceInUse();
            std::atomic<int> allocated{0};
            std::atomic<bool> done{false};
            // Kept past the threads, so that no allocation is left out as
            // unused.
            std::vector<void*> blocks(THREADS);
            std::vector<std::thread> threads;
            for (int i = 0; i < THREADS; ++i)
                threads.emplace_back([&, i] {
                    blocks[std::size_t(i)] = std::malloc(4096);
                    ++allocated;
                    while (!done.load())
                        std::this_thread::yield();
                });
            while (allocated.load() < THREADS)
                std::this_thread::yield();
            const std::uint64_t grown = addressSpaceInUse() - before;
            done = true;
            for (std::thread& t : threads)
                t.join();
            for (void* block : blocks)
                std::free(block);
            std::_Exit(grown <= THREADS * threadStackBytes() + 64 * MiB ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
