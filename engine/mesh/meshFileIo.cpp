/*
 * Loads and saves complete files as byte blocks and passes on progress values. A load takes the
 * descriptor and size from openRegularFile, then lets readFully fill a local buffer, so the
 * caller's vector changes only once the last byte has arrived. Saves go to the platform layer.
 * Failures come back as false or -1 with a short reason text.
 */
#include "engine/mesh/meshFileIo.h"

#include "engine/system/callBack.h"
#include "platform/fs/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VYR::MESH::FILEIO {

int openRegularFile(const std::string& path, std::uint64_t& size, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = "open error";
        return -1;
    }
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        reason = "not a regular file";
        return -1;
    }
    size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

bool readFully(int fd, unsigned char* to, std::size_t n)
{
    while (n > 0) {
        // One read may return fewer bytes than asked for, so the loop advances by what arrived;
        // with n = 0, as for an empty file, it succeeds without reading.
        const ssize_t got = ::read(fd, to, n);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file with bytes still owed, for example when it shrank after its
        // size was taken.
        if (got <= 0)
            return false;
        to += got;
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool readWholeFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason)
{
    std::uint64_t size = 0;
    const int fd = openRegularFile(path, size, reason);
    if (fd < 0)
        return false;
    std::vector<unsigned char> data(static_cast<std::size_t>(size));
    const bool read = readFully(fd, data.data(), data.size());
    ::close(fd);
    if (!read) {
        reason = "read error";
        return false;
    }
    bytes.swap(data);
    return true;
}

bool writeFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& reason)
{
    if (plat::fs::replaceFileContents(path, data, size))
        return true;
    reason = std::strerror(errno);
    return false;
}

void progressRule::set(float v)
{
    if (cb_ && cb_->value.cV() != v)
        cb_->setValue(v);
}

} // namespace VYR::MESH::FILEIO
