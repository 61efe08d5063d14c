/*
 * Works out per-user folder paths from the environment, falling back to fixed places when a
 * variable is unset or not absolute, and finds the running executable. Settings and data paths are
 * only computed, while the lock and handover folders are also created and checked on each call.
 * Failure gives an empty string.
 */
#include "platform/fs/folders.h"

#include "platform/win/errors.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat::fs {

namespace {

// Creates path (0700) unless it exists, then checks that it is a real
// folder owned by us and closed to others.
bool privateFolder(const std::string& path)
{
    // An existing path goes on to the checks below, since mkdir says nothing about its kind, owner
    // or mode.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        win::setLastError(errno == EACCES ? win::ERROR_ACCESS_DENIED : uint32_t(errno));
        return false;
    }
    struct stat st { };
    // lstat does not follow a link, so even a link to a private folder fails S_ISDIR. Any group or
    // other bit, as in 0750, is refused too.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()
        || (st.st_mode & 077) != 0) {
        win::setLastError(win::ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

// $variable/plenvue when it holds an absolute path, else
// $HOME/fallback/plenvue.
std::string userFolder(const char* variable, const char* fallback)
{
    const char* base = std::getenv(variable);
    if (base && base[0] == '/')
        return std::string(base) + "/plenvue";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/" + fallback + "/plenvue";
    return {};
}

} // namespace

std::string configFolder() { return userFolder("XDG_CONFIG_HOME", ".config"); }

std::string dataFolder() { return userFolder("XDG_DATA_HOME", ".local/share"); }

std::string lockFolder()
{
    // All users share /tmp, so the fallback name carries the effective uid, the same one
    // privateFolder compares with the owner.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (runtime && runtime[0] == '/')
        path = std::string(runtime) + "/plenvue";
    else
        path = "/tmp/plenvue-" + std::to_string(::geteuid());
    return privateFolder(path) ? path : std::string();
}

std::string handoverFolder()
{
    // mkdir creates a single level, so the parent must exist and have passed its own checks first.
    const std::string parent = lockFolder();
    if (parent.empty())
        return {};
    const std::string path = parent + "/handover";
    return privateFolder(path) ? path : std::string();
}

std::string executablePath()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path without reporting it and adds no terminator. A completely
        // filled buffer may therefore hold a cut path, and the read is repeated with 8192 bytes,
        // then 16384.
        if (size_t(n) < buffer.size())
            return std::string(buffer.data(), size_t(n));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace plat::fs
