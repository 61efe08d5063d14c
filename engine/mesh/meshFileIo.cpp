#include "engine/mesh/meshFileIo.h"

#include "engine/system/callBack.h"
#include "platform/fs/writes.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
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
        const ssize_t got = ::read(fd, to, n);
        if (got < 0 && errno == EINTR)
            continue;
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
    // The end of the process waits for the rename: no temporary is left.
    const plat::fs::writeInProgress writing;
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
        // 0666 less the umask, like any file the user creates.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        reason = "cannot create file";
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(data);
    std::size_t left = size;
    bool ok = true;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        reason = "write error";
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        reason = "rename error";
        return false;
    }
    return true;
}

void progressRule::set(float v)
{
    if (cb_ && cb_->value.cV() != v)
        cb_->setValue(v);
}

} // namespace VYR::MESH::FILEIO
