#include "engine/system/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "tests/engine/system/consoleCapture.h"

using namespace VYR::SYSTEM;

TEST(console, sinkGetsRawBytesWithNewlineAndIsRestored)
{
    {
        VYR::TEST::consoleCapture capture;
        consoleLine("slave g\xE0 presente");
        consoleLine("");
        EXPECT_EQ(capture.text, std::string("slave g\xE0 presente\n\n"));
    }
    // The capture put back the standard output sink.
    EXPECT_FALSE(static_cast<bool>(setConsoleSink({})));
}

TEST(console, standardOutputGetsBytesUnchanged)
{
    std::fflush(stdout);
    char path[] = "/tmp/console-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    consoleLine("a\xE0z");
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    char buf[16] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    ::close(fd);
    ::unlink(path);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), std::string("a\xE0z\n"));
}
