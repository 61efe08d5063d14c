#include "platform/fs/files.h"

#include "platform/fs/find.h"
#include "platform/fs/writes.h"
#include "platform/win/errors.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/mman.h>
#include <sys/random.h>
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

// The temporaries of uncommitted file replacements, kept alike.
temporaryFolders& liveTemporaries()
{
    static temporaryFolders* const files = new temporaryFolders;
    return *files;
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

void removeTemporaries()
{
    {
        temporaryFolders& live = liveFolders();
        std::lock_guard guard(live.lock);
        for (const std::string& path : live.paths)
            removeTree(path);
        live.paths.clear();
    }
    temporaryFolders& files = liveTemporaries();
    std::lock_guard guard(files.lock);
    for (const std::string& path : files.paths)
        ::unlink(path.c_str());
    files.paths.clear();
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

// The folder a path names a file in ("." for a bare name).
std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Fills the plan for a file that is there (st): its mode, owner and group
// are kept, and it is replaced by a rename only where that keeps what users
// expect. A rename would leave the other hard links with the old bytes,
// cannot happen in a folder the user may not write (`folderPath` relative to
// `at`), and would put a regular file in the place of a device or FIFO.
void keepExisting(savePlan& plan, const struct stat& st, int at, const char* folderPath)
{
    plan.exists = true;
    plan.mode = st.st_mode & 07777;
    plan.owner = st.st_uid;
    plan.group = st.st_gid;
    const bool renamable
        = S_ISREG(st.st_mode) && st.st_nlink == 1 && ::faccessat(at, folderPath, W_OK | X_OK, AT_EACCESS) == 0;
    plan.how = renamable ? savePlan::way::replace : savePlan::way::inPlace;
}

// Writes all bytes; false with errno set when a write fails (one that takes
// nothing is a full disk).
bool writeAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

savePlan planSave(const std::string& path)
{
    savePlan plan;
    if (path.empty()) {
        plan.error = ENOENT;
        return plan;
    }
    if (!followLinks(path, plan.target, plan.error))
        return plan;
    struct stat st { };
    if (::stat(plan.target.c_str(), &st) != 0) {
        // Nothing there yet: made new (a missing folder fails then).
        if (errno == ENOENT)
            plan.how = savePlan::way::create;
        else
            plan.error = errno;
        return plan;
    }
    if (S_ISDIR(st.st_mode)) {
        plan.error = EISDIR;
        return plan;
    }
    // A file the user may not write is not replaced behind their back.
    if (::faccessat(AT_FDCWD, plan.target.c_str(), W_OK, AT_EACCESS) != 0) {
        plan.error = errno;
        return plan;
    }
    keepExisting(plan, st, AT_FDCWD, folderOf(plan.target).c_str());
    return plan;
}

namespace {

// planSave for the file `name` in the folder open as `folder`: a link in its
// place is refused, never followed.
savePlan planSaveAt(int folder, const std::string& name)
{
    savePlan plan;
    plan.target = name;
    struct stat st { };
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            plan.how = savePlan::way::create;
        else
            plan.error = errno;
        return plan;
    }
    if (S_ISLNK(st.st_mode) || S_ISDIR(st.st_mode)) {
        plan.error = S_ISLNK(st.st_mode) ? ELOOP : EISDIR;
        return plan;
    }
    if (::faccessat(folder, name.c_str(), W_OK, AT_EACCESS) != 0) {
        plan.error = errno;
        return plan;
    }
    keepExisting(plan, st, folder, ".");
    return plan;
}

// overwriteInPlace on the file open for writing as fd, which it closes.
bool overwriteOpened(int from, int fd, int& error)
{
    struct stat source { };
    if (::fstat(from, &source) != 0) {
        const int why = errno;
        ::close(fd);
        error = why;
        return false;
    }
    auto failed = [&](int why) {
        ::close(fd);
        error = why;
        return false;
    };
    struct stat old { };
    if (::fstat(fd, &old) != 0 || ::fcntl(fd, F_SETFL, 0) != 0)
        return failed(errno);
    const bool regular = S_ISREG(old.st_mode);
    // Room for the longer content before any old byte changes; what a
    // failed reservation added is cut off again.
    if (regular && source.st_size > old.st_size && ::fallocate(fd, 0, old.st_size, source.st_size - old.st_size) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int why = errno;
        (void)!::ftruncate(fd, old.st_size);
        return failed(why);
    }
    std::vector<char> buffer(std::size_t(1) << 20);
    for (off_t at = 0; at < source.st_size;) {
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(n < 0 ? errno : EIO);
        if (!writeAll(fd, buffer.data(), std::size_t(n)))
            return failed(errno);
        at += n;
    }
    if (regular && (::ftruncate(fd, source.st_size) != 0 || ::fsync(fd) != 0))
        return failed(errno);
    if (::close(fd) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// overwriteInPlace of the file `target` in the folder open as `folder`
// (AT_FDCWD: a path), no link followed.
bool overwriteInPlaceAt(int from, int folder, const std::string& target, int& error)
{
    // Non-blocking only while opening: a FIFO without a reader fails at once.
    const int fd = ::openat(folder, target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return false;
    }
    return overwriteOpened(from, fd, error);
}

// createBeside for a target in the folder open as `folder` (AT_FDCWD: a path).
int createBesideAt(int folder, const std::string& target, std::string& temp);

} // namespace

bool takeOldAttributes(int fd, const savePlan& plan)
{
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        return false;
    // Owner and group first: a change of owner clears the set-id bits.
    if ((st.st_uid != plan.owner || st.st_gid != plan.group)
        && ::fchown(
               fd, st.st_uid != plan.owner ? plan.owner : uid_t(-1), st.st_gid != plan.group ? plan.group : gid_t(-1))
            != 0)
        return false;
    return ::fchmod(fd, plan.mode) == 0;
}

bool overwriteInPlace(int from, const std::string& target, int& error)
{
    return overwriteInPlaceAt(from, AT_FDCWD, target, error);
}

namespace {

void forgetTemporary(const std::string& temp)
{
    if (temp.empty())
        return;
    temporaryFolders& live = liveTemporaries();
    std::lock_guard guard(live.lock);
    live.paths.erase(temp);
}

} // namespace

int createBeside(const std::string& target, std::string& temp) { return createBesideAt(AT_FDCWD, target, temp); }

namespace {

int createBesideAt(int folder, const std::string& target, std::string& temp)
{
    const std::size_t slash = target.find_last_of('/');
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The temporary's name must be a file name too: at most 255 bytes, so a
    // long name is cut (the letters make it unique either way).
    name = name.substr(0, 255 - std::string_view("..XXXXXX").size());
    const std::string stem
        = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + name + ".";
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
            // No random bytes yet (early in a boot): the process and a count.
            static std::atomic<unsigned> count{0};
            const unsigned long seed = static_cast<unsigned long>(::getpid()) * 2654435761u + count++;
            for (std::size_t i = 0; i < sizeof random; ++i)
                random[i] = static_cast<unsigned char>(seed >> (5 * i));
        }
        std::string candidate = stem;
        for (unsigned char r : random)
            candidate += letters[r % (sizeof letters - 1)];
        // 0666: the umask and a folder's default permissions apply, as to
        // any file the user makes.
        const int fd = ::openat(folder, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

fileReplacement::fileReplacement(const std::string& path, bool holdProcessEnd) : folder_(AT_FDCWD)
{
    if (holdProcessEnd)
        writing_.emplace();
    savePlan plan = planSave(path);
    target_ = plan.target;
    start(std::move(plan));
}

fileReplacement::fileReplacement(int folder, const std::string& name, bool holdProcessEnd) : folder_(-1)
{
    if (holdProcessEnd)
        writing_.emplace();
    target_ = name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        error_ = EINVAL;
        return;
    }
    folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (folder_ < 0) {
        error_ = errno;
        return;
    }
    start(planSaveAt(folder_, name));
}

std::string fileReplacement::livePath() const
{
    // The folder's descriptor names it as long as this object lives.
    return folder_ == AT_FDCWD ? temp_ : "/proc/self/fd/" + std::to_string(folder_) + "/" + temp_;
}

void fileReplacement::start(savePlan plan)
{
    if (plan.how == savePlan::way::refused) {
        error_ = plan.error;
        return;
    }
    if (plan.how != savePlan::way::inPlace) {
        fd_ = createBesideAt(folder_, target_, temp_);
        if (fd_ < 0) {
            error_ = errno;
            return;
        }
        {
            temporaryFolders& live = liveTemporaries();
            std::lock_guard guard(live.lock);
            live.paths.insert(livePath());
        }
        if (plan.exists && !takeOldAttributes(fd_, plan)) {
            const int why = errno;
            abandon(why);
            // An owner or group only the old file can keep: written in place.
            if (why != EPERM)
                return;
            error_ = 0;
            plan.how = savePlan::way::inPlace;
        }
    }
    if (plan.how == savePlan::way::inPlace) {
        inPlace_ = true;
        fd_ = ::memfd_create("plenvue-save", MFD_CLOEXEC);
        if (fd_ < 0)
            error_ = errno;
    }
}

fileReplacement::~fileReplacement()
{
    if (fd_ >= 0)
        abandon(0);
    if (folder_ >= 0)
        ::close(folder_);
}

void fileReplacement::abandon(int error)
{
    if (error_ == 0)
        error_ = error;
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) {
        ::unlinkat(folder_, temp_.c_str(), 0);
        forgetTemporary(livePath());
        temp_.clear();
    }
}

bool fileReplacement::write(const void* data, std::size_t size)
{
    if (fd_ < 0)
        return false;
    if (!writeAll(fd_, static_cast<const char*>(data), size)) {
        abandon(errno);
        return false;
    }
    return true;
}

bool fileReplacement::commit()
{
    if (fd_ < 0)
        return false;
    // The end of the process waits for the file to be whole.
    std::optional<writeInProgress> committing;
    if (!writing_)
        committing.emplace();
    if (inPlace_) {
        int why = 0;
        const bool ok = overwriteInPlaceAt(fd_, folder_, target_, why);
        abandon(why);
        return ok;
    }
    if (::fsync(fd_) != 0) {
        abandon(errno);
        return false;
    }
    const int fd = fd_;
    fd_ = -1;
    const bool ok = ::close(fd) == 0 && ::renameat(folder_, temp_.c_str(), folder_, target_.c_str()) == 0;
    if (!ok) {
        error_ = errno;
        ::unlinkat(folder_, temp_.c_str(), 0);
    }
    forgetTemporary(livePath());
    temp_.clear();
    return ok;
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
