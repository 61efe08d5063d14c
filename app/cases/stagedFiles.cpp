#include "app/cases/stagedFiles.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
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

// A new empty name beside path: the file made and closed; empty (errno
// set) when none could be made.
std::string besideName(const std::string& path)
{
    std::string name;
    const int fd = plat::fs::createBeside(path, name);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

// The name of the file path names, without its folder.
std::string leafOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the bytes of the file at from over the file at to, in place.
bool copyInPlace(const std::string& from, const std::string& to)
{
    const int fd = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    int error = 0;
    const bool ok = plat::fs::overwriteInPlace(fd, to, error);
    ::close(fd);
    return ok;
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
    plat::fs::savePlan plan = plat::fs::planSave(finalPath);
    if (reservedFinal) {
        // The caller's own empty file: the new one is made as any new file.
        plan.how = plat::fs::savePlan::way::create;
        plan.exists = false;
    }
    if (plan.how == plat::fs::savePlan::way::refused) {
        errno = plan.error;
        return {};
    }
    const std::string temporary = spareBeside(plan.target, plan.how == plat::fs::savePlan::way::inPlace);
    if (temporary.empty())
        return {};
    if (files.empty())
        writing.emplace();
    files.push_back({temporary, finalPath, plan, reservedFinal, {}, false});
    return temporary;
}

std::string stagedFiles::spareBeside(const std::string& target, bool elsewhere)
{
    std::string name = besideName(target);
    if (!name.empty() || !elsewhere)
        return name;
    // A folder the user may not write: the file is written over in place,
    // from a temporary in a private folder of its own.
    if (!spare)
        spare.emplace();
    if (spare->path().empty()) {
        errno = spare->error();
        return {};
    }
    return besideName(spare->path() + "/" + leafOf(target));
}

bool stagedFiles::place(file& f)
{
    const std::string& target = f.plan.target;
    // A new file holds a patient's data: only its user may read it. (Writers
    // may have replaced the temporary with a file of their own mode.)
    if (!f.plan.exists && ::chmod(f.temporary.c_str(), 0600) != 0)
        return false;
    if (f.plan.exists) {
        // The old file's permission bits, owner and group on the new one
        // (writers may have replaced the temporary with a file of their own);
        // an owner or group only the old file can keep means writing over it.
        f.inPlace = f.plan.how == plat::fs::savePlan::way::inPlace;
        if (!f.inPlace) {
            const int fd = ::open(f.temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                return false;
            const bool kept = plat::fs::takeOldAttributes(fd, f.plan);
            const int error = errno;
            ::close(fd);
            if (!kept && error != EPERM)
                return false;
            f.inPlace = !kept;
        }
        // The old file stays reachable until all are in place: under a
        // second name, or as a copy of its bytes when it is written over.
        const std::string backup = spareBeside(target, f.inPlace);
        if (backup.empty())
            return false;
        const bool kept = f.inPlace ? copyInPlace(target, backup)
                                    : ::unlink(backup.c_str()) == 0 && ::link(target.c_str(), backup.c_str()) == 0;
        if (!kept) {
            ::unlink(backup.c_str());
            return false;
        }
        f.backup = backup;
    }
    if (f.inPlace) {
        if (!copyInPlace(f.temporary, target))
            return false;
        ::unlink(f.temporary.c_str());
    } else if (std::rename(f.temporary.c_str(), target.c_str()) != 0) {
        return false;
    }
    f.temporary.clear();
    return true;
}

void stagedFiles::putBack(file& f)
{
    const bool placed = f.temporary.empty();
    if (f.inPlace && !f.backup.empty()) {
        // Written over (or perhaps part way): its old bytes go back.
        copyInPlace(f.backup, f.plan.target);
        ::unlink(f.backup.c_str());
    } else if (!f.backup.empty()) {
        if (placed)
            std::rename(f.backup.c_str(), f.plan.target.c_str());
        else
            ::unlink(f.backup.c_str());
    } else if (placed) {
        ::unlink(f.plan.target.c_str());
    }
    f.backup.clear();
}

bool stagedFiles::commit()
{
    size_t placed = 0;
    bool ok = true;
    for (; placed < files.size(); ++placed)
        if (!place(files[placed])) {
            ok = false;
            break;
        }
    if (ok) {
        for (const file& f : files)
            if (!f.backup.empty())
                ::unlink(f.backup.c_str());
        files.clear();
        spare.reset();
        writing.reset();
        return true;
    }
    // Put back what was replaced, newest first.
    for (size_t k = placed + 1; k-- > 0;)
        if (k < files.size())
            putBack(files[k]);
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
    spare.reset();
    writing.reset();
}
