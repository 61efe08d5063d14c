// A disk that fills up part way through a write, for any user (root
// included, whom a read-only folder does not stop): while a fileSizeLimit
// lives, no write of this process may take a file past `bytes`. The write
// that would gets what fits, the next one EFBIG, as a full disk gives
// ENOSPC; SIGXFSZ, which would end the process, is ignored meanwhile. A
// program started meanwhile keeps the limit for its whole run.
#pragma once

#include <csignal>
#include <sys/resource.h>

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

} // namespace plat::testing
