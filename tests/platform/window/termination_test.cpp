// How a termination signal ends the process, in a child of the test (a death
// test): with code 0, never in the middle of a write, and without leaving
// temporary folders behind.
#include "platform/fs/files.h"
#include "platform/fs/writes.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Termination : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A signal that comes while a worker writes a file in place (a snapshot,
// say) and while a temporary folder holds a case's extracted files: the
// write is finished and the folder removed before the process goes. The
// child has no window, so the signal ends it at once; the alarm ends a child
// the signal did not end, so that the test fails.
TEST_F(Termination, aSignalEndsWithZeroAfterTheWriteInProgressAndRemovesTheTemporaryFolders)
{
    const fs::path written = fs::path(std::getenv("HOME")) / "snapshot.bmp";
    const fs::path temporary = std::getenv("TMPDIR");
    const std::string head(100000, 'h'), tail(100000, 't');
    EXPECT_EXIT(
        {
            ::alarm(60);
            plat::window::closeOnTerminationSignal(0);
            plat::fs::TempDir scratch;
            std::ofstream(scratch.path() + "/upper.em2") << "a patient's arch";
            std::atomic<bool> begun{false};
            std::thread([&] {
                const plat::fs::writeInProgress writing;
                std::ofstream out(written, std::ios::binary);
                out << head << std::flush;
                begun = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                out << tail;
            }).detach();
            while (!begun)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::kill(::getpid(), SIGTERM);
            for (;;)
                ::pause();
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(contents(written), head + tail) << "the write was cut short";
    for (const auto& entry : fs::directory_iterator(temporary))
        EXPECT_FALSE(entry.is_directory()) << "left behind: " << entry.path();
}

} // namespace
