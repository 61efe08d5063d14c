#include "app/cases/stagedFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex faultLock;
std::function<bool(const std::string&)>& stageFault()
{
    static std::function<bool(const std::string&)> fault;
    return fault;
}

// A pattern for mkstemp beside path: "." + its name + tag + "XXXXXX", the
// name cut so that the whole stays a file name (at most 255 bytes).
std::string besideName(const std::string& path, const char* tag)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t room = 255 - 1 - std::strlen(tag) - 6;
    return folder + "." + name.substr(0, room) + tag + "XXXXXX";
}

} // namespace

void stagedFiles::setStageFault(std::function<bool(const std::string&)> refuse)
{
    std::lock_guard<std::mutex> guard(faultLock);
    stageFault() = std::move(refuse);
}

stagedFiles::~stagedFiles() { discard(); }

bool stagedFiles::isStaged(const std::string& finalPath) const
{
    for (const file& f : files)
        if (f.final == finalPath)
            return true;
    return false;
}

std::string stagedFiles::stage(const std::string& finalPath, bool reservedFinal)
{
    {
        std::lock_guard<std::mutex> guard(faultLock);
        if (stageFault() && stageFault()(finalPath))
            return {};
    }
    std::string pattern = besideName(finalPath, ".");
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    if (files.empty())
        writing.emplace();
    files.push_back({pattern, finalPath, reservedFinal, {}});
    return pattern;
}

bool stagedFiles::commit()
{
    size_t placed = 0;
    bool ok = true;
    for (; placed < files.size(); ++placed) {
        file& f = files[placed];
        // Writers may have replaced the temporary with a file of their own mode.
        ::chmod(f.temporary.c_str(), 0600);
        struct stat st { };
        if (!f.reserved && ::lstat(f.final.c_str(), &st) == 0) {
            // The old file stays reachable under a second name until all are in place.
            std::string backup = besideName(f.final, ".old.");
            const int fd = ::mkstemp(backup.data());
            if (fd < 0) {
                ok = false;
                break;
            }
            ::close(fd);
            ::unlink(backup.c_str());
            if (::link(f.final.c_str(), backup.c_str()) != 0) {
                ok = false;
                break;
            }
            f.backup = backup;
        }
        if (std::rename(f.temporary.c_str(), f.final.c_str()) != 0) {
            ok = false;
            break;
        }
        f.temporary.clear();
    }
    if (ok) {
        for (const file& f : files)
            if (!f.backup.empty())
                ::unlink(f.backup.c_str());
        files.clear();
        writing.reset();
        return true;
    }
    // Put back what was replaced, newest first.
    for (size_t k = placed + 1; k-- > 0;) {
        if (k >= files.size())
            continue;
        file& f = files[k];
        if (!f.backup.empty()) {
            if (f.temporary.empty())
                std::rename(f.backup.c_str(), f.final.c_str());
            else
                ::unlink(f.backup.c_str());
            f.backup.clear();
        } else if (f.temporary.empty()) {
            ::unlink(f.final.c_str());
        }
    }
    discard();
    return false;
}

void stagedFiles::discard()
{
    for (const file& f : files) {
        if (!f.temporary.empty())
            std::remove(f.temporary.c_str());
        if (f.reserved)
            std::remove(f.final.c_str());
    }
    files.clear();
    writing.reset();
}
