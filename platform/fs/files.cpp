#include "platform/fs/files.h"

#include "platform/fs/find.h"
#include "platform/fs/writes.h"
#include "platform/win/errors.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace plat::fs {

namespace {

// The TempDir folders that exist. Never destroyed: a thread may make or
// remove one while the process ends.
struct temporaryFolders {
    std::mutex lock;
    std::set<std::string> paths;
};

temporaryFolders& liveFolders()
{
    static temporaryFolders* const folders = new temporaryFolders;
    return *folders;
}

} // namespace

createResult createExclusiveFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return createResult::created;
    }
    if (errno == EEXIST || errno == ELOOP)
        return createResult::exists;
    win::setLastError(errno == EACCES ? win::ERROR_ACCESS_DENIED : uint32_t(errno));
    return createResult::failed;
}

createResult createExclusiveFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0)
        return createResult::created;
    if (errno == EEXIST)
        return createResult::exists;
    win::setLastError(errno == EACCES ? win::ERROR_ACCESS_DENIED : uint32_t(errno));
    return createResult::failed;
}

bool pathExists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

bool statExists(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool removeTree(const std::string& folder)
{
    struct stat st { };
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    for (const FindData& e : list(folder, "*")) {
        const std::string child = folder + "/" + e.fileName;
        if (!e.isLink && (e.attributes & FILE_ATTRIBUTE_DIRECTORY))
            removeTree(child);
        else
            ::unlink(child.c_str()); // a link goes, its target stays
    }
    return ::rmdir(folder.c_str()) == 0;
}

TempDir::TempDir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/plenvue-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    temporaryFolders& live = liveFolders();
    std::lock_guard guard(live.lock);
    if (::mkdtemp(buffer.data())) {
        path_ = buffer.data();
        live.paths.insert(path_);
    }
}

TempDir::~TempDir()
{
    if (path_.empty())
        return;
    temporaryFolders& live = liveFolders();
    {
        std::lock_guard guard(live.lock);
        live.paths.erase(path_);
    }
    removeTree(path_);
}

void removeTemporaryFolders()
{
    temporaryFolders& live = liveFolders();
    std::lock_guard guard(live.lock);
    for (const std::string& path : live.paths)
        removeTree(path);
    live.paths.clear();
}

bool replaceFileContents(const std::string& path, const void* data, std::size_t size)
{
    if (path.empty())
        return false;
    // The end of the process waits for the rename: no temporary is left
    // beside the file.
    const writeInProgress writing;
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    std::string name = (slash == std::string::npos ? path : path.substr(slash + 1));
    // The temporary's name must be a file name too: at most 255 bytes, so
    // a long name is cut (mkostemp makes it unique either way).
    name = name.substr(0, 255 - std::string_view("..XXXXXX").size());
    std::string temp = (slash == std::string::npos ? std::string() : folder) + "." + name + ".XXXXXX";
    std::vector<char> buffer(temp.begin(), temp.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    temp.assign(buffer.data());

    // Permission bits: those of the file being replaced, else what a plain
    // creation would give (mkostemp makes it 0600).
    struct stat old { };
    mode_t mode;
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (ok && done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

} // namespace plat::fs
