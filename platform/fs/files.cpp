#include "platform/fs/files.h"

#include "platform/fs/find.h"
#include "platform/fs/writes.h"
#include "platform/win/errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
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

std::string whyNotRegularFile(const std::string& path)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    return S_ISREG(st.st_mode) ? std::string() : std::string("not a regular file");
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
    parent_ = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = parent_ + "/plenvue-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    temporaryFolders& live = liveFolders();
    std::lock_guard guard(live.lock);
    if (::mkdtemp(buffer.data())) {
        path_ = buffer.data();
        live.paths.insert(path_);
    } else {
        error_ = errno;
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

namespace {

// The file path stands for: each link in the last place followed to what
// it names (a relative target taken from the link's folder), at most 40 of
// them as the system does; ELOOP beyond.
bool followLinks(const std::string& path, std::string& target, int& error)
{
    target = path;
    for (int hops = 0; hops <= 40; ++hops) {
        struct stat st { };
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true; // no link (or nothing there yet): this is the file
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (n < 0 || std::size_t(n) >= sizeof buffer) {
            error = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string link(buffer, std::size_t(n));
        const std::size_t slash = target.find_last_of('/');
        if (link.empty() || link[0] == '/' || slash == std::string::npos)
            target = link;
        else
            target = target.substr(0, slash + 1) + link;
    }
    error = ELOOP;
    return false;
}

} // namespace

fileReplacement::fileReplacement(const std::string& path)
{
    if (path.empty()) {
        error_ = ENOENT;
        return;
    }
    if (!followLinks(path, target_, error_))
        return;
    const std::size_t slash = target_.find_last_of('/');
    std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The temporary's name must be a file name too: at most 255 bytes, so
    // a long name is cut (mkostemp makes it unique either way).
    name = name.substr(0, 255 - std::string_view("..XXXXXX").size());
    std::string temp
        = (slash == std::string::npos ? std::string() : target_.substr(0, slash + 1)) + "." + name + ".XXXXXX";
    std::vector<char> buffer(temp.begin(), temp.end());
    buffer.push_back('\0');
    fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    temp_.assign(buffer.data());

    // Permission bits: those of the file being replaced, else what a plain
    // creation would give (mkostemp makes it 0600).
    struct stat old { };
    mode_t mode;
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0)
        abandon(errno);
}

fileReplacement::~fileReplacement()
{
    if (fd_ >= 0)
        abandon(0);
}

void fileReplacement::abandon(int error)
{
    if (error_ == 0)
        error_ = error;
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temp_.c_str());
}

bool fileReplacement::write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return false;
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing is a full disk.
            abandon(n < 0 ? errno : ENOSPC);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool fileReplacement::commit()
{
    if (fd_ < 0)
        return false;
    if (::fsync(fd_) != 0) {
        abandon(errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
        ::unlink(temp_.c_str());
        return false;
    }
    return true;
}

bool replaceFileContents(const std::string& path, const void* data, std::size_t size)
{
    fileReplacement file(path);
    if (file.write(data, size) && file.commit())
        return true;
    errno = file.error();
    return false;
}

} // namespace plat::fs
