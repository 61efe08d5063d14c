/*
 * Checks that console output reaches its destination byte for byte, first through replaceable
 * sinks and then through the real standard streams. The sink tests use a scoped capture and
 * afterwards check that the earlier sink is back; the stream test redirects a file descriptor to a
 * temporary file and reads it back.
 */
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
        // An empty line still writes its newline, hence the two at the end of the expected text.
        consoleLine("");
        EXPECT_EQ(capture.text, std::string("slave g\xE0 presente\n\n"));
    }
    // The capture put back the standard output sink.
    EXPECT_FALSE(static_cast<bool>(setConsoleSink({})));
}

TEST(console, textAndErrorsGoToTheirOwnSinksAsTheyStand)
{
    {
        VYR::TEST::consoleCapture capture;
        consoleText("Finding holes... ");
        consoleErrorText("\nbroken at 7\n");
        consoleText("Done.\n");
        EXPECT_EQ(capture.text, "Finding holes... Done.\n");
        EXPECT_EQ(capture.errors, "\nbroken at 7\n");
    }
    // Setting a sink returns the one it replaces; an empty result shows that the capture's
    // destructor has already removed its own.
    EXPECT_FALSE(static_cast<bool>(setConsoleErrorSink({})));
}

namespace {

// What one write through the default sink puts on the file descriptor.
template <class Write> std::string written(int stream, Write write)
{
    // Flushed before the redirection, so that text buffered earlier does not end up in the
    // temporary file.
    std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
    char path[] = "/tmp/console-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    const int saved = ::dup(stream);
    ::dup2(fd, stream);
    // Nothing is flushed after this call, so the sink must have pushed its bytes out before
    // returning, or they would miss the file.
    write();
    ::dup2(saved, stream);
    ::close(saved);
    char buf[16] = {};
    // Reads from offset 0 explicitly, because the duplicated descriptor shares its file offset
    // with fd and writing has moved it to the end. Output beyond 16 bytes would be cut off.
    const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
    ::close(fd);
    ::unlink(path);
    return std::string(buf, n > 0 ? n : 0);
}

} // namespace

TEST(console, standardStreamsGetBytesUnchanged)
{
    EXPECT_EQ(written(STDOUT_FILENO, [] { consoleLine("a\xE0z"); }), std::string("a\xE0z\n"));
    EXPECT_EQ(written(STDOUT_FILENO, [] { consoleText("a "); }), std::string("a "));
    EXPECT_EQ(written(STDERR_FILENO, [] { consoleErrorText("\ne 3\n"); }), std::string("\ne 3\n"));
}
