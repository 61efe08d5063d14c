// Whole files in and out of memory; the ZIP operations are in ioFileZip.cpp.
#include "engine/core/ioFile.h"

#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VYR::IO {

namespace {

void logLine(const std::string& path, const char* reason)
{
    VYR::SYSTEM::consoleLine("ioFile: " + path + ": " + reason);
}

bool writeFile(const std::string& path, const char* bytes, std::size_t size)
{
    // Saved as one step (a failed write keeps the old file), by the rules
    // every save follows.
    if (plat::fs::replaceFileContents(path, bytes, size))
        return true;
    const int error = errno;
    logLine(path, std::strerror(error));
    errno = error;
    return false;
}

} // namespace

bool ioFile::readFromFile(const std::string& path, void*& data, std::uint32_t& length, bool binary)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        logLine(path, "not a regular file");
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > 0xFFFFFFFFu) {
        ::close(fd);
        logLine(path, "larger than 4 GiB");
        return false;
    }
    const auto size = static_cast<std::uint32_t>(st.st_size);
    // One byte more than needed, so that an empty file still gives a block.
    auto* block = static_cast<char*>(std::calloc(static_cast<std::size_t>(size) + 1, 1));
    if (!block) {
        ::close(fd);
        logLine(path, "out of memory");
        return false;
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, block + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the file shrank meanwhile: the rest stays zero
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (!binary) {
        // Text mode: CR LF becomes LF; the freed tail stays zero.
        std::size_t out = 0;
        for (std::size_t i = 0; i < got; ++i)
            if (!(block[i] == '\r' && i + 1 < got && block[i + 1] == '\n'))
                block[out++] = block[i];
        std::memset(block + out, 0, got - out);
    }
    data = block;
    length = size;
    return true;
}

bool ioFile::writeToFile(const std::string& path, const std::string& text)
{
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            crlf.push_back('\r');
        crlf.push_back(c);
    }
    return writeFile(path, crlf.data(), crlf.size());
}

bool ioFile::writeToFile(const std::string& path, const void* const& data, std::uint32_t length)
{
    if (path.empty() || !data || length == 0)
        return false;
    return writeFile(path, static_cast<const char*>(data), length);
}

bool ioFile::readFromResource(plat::res::handle resource, void* /*module*/, void*& data, std::uint32_t& length)
{
    const unsigned char* bytes = plat::res::data(resource);
    if (!bytes)
        return false;
    // Static bytes of the executable: callers only read them.
    data = const_cast<unsigned char*>(bytes);
    length = plat::res::size(resource);
    return true;
}

} // namespace VYR::IO
