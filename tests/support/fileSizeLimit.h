// A disk that fills up part way through a write, for any user (root
// included, whom a read-only folder does not stop): while a fileSizeLimit
// lives, no write of this process may take a file past `bytes`. The write
// that would gets what fits, the next one EFBIG, as a full disk gives
// ENOSPC; SIGXFSZ, which would end the process, is ignored meanwhile. A
// program started meanwhile keeps the limit for its whole run (and SIGXFSZ
// ignored: spawnUnderFileSizeLimit starts one as a shell would).
#pragma once

#include <algorithm>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace plat::testing {

class fileSizeLimit {
public:
    explicit fileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &was_);
        rlimit limit = was_;
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~fileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &was_);
        std::signal(SIGXFSZ, signal_);
    }
    fileSizeLimit(const fileSizeLimit&) = delete;
    fileSizeLimit& operator=(const fileSizeLimit&) = delete;

    // Whether the limit holds.
    bool active() const { return active_; }

private:
    rlimit was_{};
    void (*signal_)(int) = SIG_DFL;
    bool active_ = false;
};

// Starts a program as a shell under `ulimit -f` would: with a file-size
// limit of `bytes` (none for RLIM_INFINITY) and SIGXFSZ at its default,
// whatever this process has, so that a program that does not ignore it ends
// at its first write past the limit. actions may be null. Its pid, or -1.
inline pid_t spawnUnderFileSizeLimit(
    const std::vector<std::string>& argv, rlim_t bytes, const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // The child takes the limit this process has while it starts it.
    rlimit was{};
    ::getrlimit(RLIMIT_FSIZE, &was);
    rlimit limit = was;
    limit.rlim_cur = std::min(bytes, was.rlim_max);
    if (bytes != RLIM_INFINITY)
        ::setrlimit(RLIMIT_FSIZE, &limit);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, &attributes, args.data(), environ) != 0)
        pid = -1;
    if (bytes != RLIM_INFINITY)
        ::setrlimit(RLIMIT_FSIZE, &was);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

} // namespace plat::testing
