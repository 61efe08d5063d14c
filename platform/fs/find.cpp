/*
 * Reads file metadata with statx and turns it into Windows-style records, for one path or for the
 * entries of a folder. Both findData and list go through fill, which resolves names against a
 * directory descriptor, so list never has to join paths. Names are matched before statx runs, so a
 * rejected entry costs no metadata call. Nothing is cached between calls.
 */
#include "platform/fs/find.h"

#include "platform/win/errors.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::fs {

namespace {

int64_t nanoseconds(const struct statx_timestamp& t) { return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

// Folds ASCII letters only and ignores the locale; the bytes of other UTF-8 characters pass
// through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool fill(int dirfd, const char* path, const std::string& name, FindData& out)
{
    struct statx sx { };
    const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(dirfd, path, AT_SYMLINK_NOFOLLOW, mask, &sx) != 0)
        return false;
    // The reset comes after statx has succeeded, so a failure leaves the caller's record
    // untouched.
    out = FindData{};
    out.fileName = name;
    out.isLink = S_ISLNK(sx.stx_mode);
    // A link takes its target's mode, size and times. When the target cannot be read, as with a
    // dangling link, the link's own values stay.
    if (out.isLink) {
        struct statx target { };
        if (::statx(dirfd, path, 0, mask, &target) == 0)
            sx = target;
    }
    uint32_t attributes = 0;
    if (S_ISDIR(sx.stx_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that owner, group and others all lack the write bit: 0444 sets it, 0644 does
    // not.
    if ((sx.stx_mode & 0222) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.')
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands for "no other attribute" and is never combined with one.
    out.attributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    out.lastAccessTime = nanoseconds(sx.stx_atime);
    out.lastWriteTime = nanoseconds(sx.stx_mtime);
    out.creationTime = (sx.stx_mask & STATX_BTIME) ? nanoseconds(sx.stx_btime) : out.lastWriteTime;
    out.size = sx.stx_size;
    return true;
}

} // namespace

bool findData(const std::string& path, FindData& out)
{
    std::string name = path;
    // "/a/b/" becomes "/a/b" and then "b"; "/" keeps its only character and is its own name.
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos && name.size() > 1)
        name = name.substr(slash + 1);
    if (!fill(AT_FDCWD, path.c_str(), name, out)) {
        win::setLastError(win::ERROR_FILE_NOT_FOUND);
        return false;
    }
    return true;
}

bool wildcardMatch(const std::string& pattern, const std::string& name)
{
    // Iterative match with one backtrack point for the last '*'.
    size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            // Retry with the last '*' taking one more character. For "a*b" against "axbb", the
            // star first takes nothing, then "x", then "xb", and the final 'b' matches at the end.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

std::vector<FindData> list(const std::string& folder, const std::string& pattern)
{
    std::vector<FindData> out;
    const int dirfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return out;
    // From here the stream owns dirfd and closedir closes it; only a failed fdopendir leaves it to
    // be closed by hand.
    DIR* dir = ::fdopendir(dirfd);
    if (!dir) {
        ::close(dirfd);
        return out;
    }
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // "*.*" names every entry, with or without a dot, as on Windows.
        if (name == "." || name == ".." || (pattern != "*.*" && !wildcardMatch(pattern, name)))
            continue;
        FindData record;
        // An entry removed between readdir and statx is left out and does not fail the listing.
        if (fill(dirfd, e->d_name, name, record))
            out.push_back(std::move(record));
    }
    ::closedir(dir);
    // readdir gives no fixed order. This one is by byte value, so "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const FindData& a, const FindData& b) { return a.fileName < b.fileName; });
    return out;
}

} // namespace plat::fs
