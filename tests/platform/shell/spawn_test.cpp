// Children left to the background reaper.
#include "platform/shell/spawn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Starts a child that ends at once and leaves it to the reaper; true once
// it is gone, zombie and all.
bool leftAndReaped()
{
    int pid = 0;
    {
        const plat::shell::Child child = plat::shell::spawn({"true"});
        if (!child.started())
            return false;
        pid = child.pid();
    }
    struct stat st { };
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 10000 && ::stat(proc.c_str(), &st) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ::stat(proc.c_str(), &st) != 0;
}

} // namespace

// The reaper lets go of a child it waited for, and of the descriptor it
// watched it by: the number, free again, belongs to what the program opens
// next, and a later child must not make the reaper close it.
TEST(PlatSpawn, aReapedChildLeavesTheDescriptorsOpenedAfterItAlone)
{
    ASSERT_TRUE(leftAndReaped());
    struct stat null { };
    ASSERT_EQ(::stat("/dev/null", &null), 0);
    std::vector<int> mine;
    for (int i = 0; i < 16; ++i)
        mine.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(leftAndReaped());
    for (const int fd : mine) {
        struct stat st { };
        EXPECT_EQ(::fstat(fd, &st), 0) << fd << " was closed";
        EXPECT_EQ(st.st_rdev, null.st_rdev) << fd << " is no longer the file opened";
        ::close(fd);
    }
}
