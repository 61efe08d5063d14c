#include "platform/shell/spawn.h"

#include "platform/win/errors.h"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace plat::shell {

namespace {

int decode(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void reapLater(int pid)
{
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

Child& Child::operator=(Child&& o) noexcept
{
    if (this != &o) {
        if (pid_ > 0 && !done_)
            reapLater(pid_);
        pid_ = o.pid_;
        exit_ = o.exit_;
        done_ = o.done_;
        o.pid_ = -1;
    }
    return *this;
}

Child::~Child()
{
    if (pid_ > 0 && !done_)
        reapLater(pid_);
}

bool Child::wait(uint32_t ms)
{
    if (pid_ <= 0)
        return false;
    if (done_)
        return true;
    int status = 0;
    if (ms != 0xFFFFFFFFu) {
        const int pidfd = int(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            int r;
            do {
                r = ::poll(&p, 1, int(ms > 0x7FFFFFFF ? 0x7FFFFFFF : ms));
            } while (r < 0 && errno == EINTR);
            ::close(pidfd);
            if (r == 0)
                return false;
        } else {
            // No pidfd: poll the child's state.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            for (;;) {
                const int r = ::waitpid(pid_, &status, WNOHANG);
                if (r == pid_) {
                    exit_ = decode(status);
                    done_ = true;
                    return true;
                }
                if (r < 0 || std::chrono::steady_clock::now() >= end)
                    return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    }
    int r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid_)
        return false;
    exit_ = decode(status);
    done_ = true;
    return true;
}

Child spawn(const std::vector<std::string>& argv, const std::string& currentDirectory)
{
    if (argv.empty() || argv[0].empty()) {
        win::setLastError(win::ERROR_FILE_NOT_FOUND);
        return Child();
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!currentDirectory.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, currentDirectory.c_str());
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        win::setLastError(rc == ENOENT ? win::ERROR_FILE_NOT_FOUND : uint32_t(rc));
        return Child();
    }
    return Child(pid);
}

std::vector<std::string> splitCommandLine(const std::string& line)
{
    std::vector<std::string> out;
    std::string current;
    bool inArgument = false, quoted = false;
    for (size_t i = 0; i < line.size();) {
        const char c = line[i];
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                out.push_back(current);
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        out.push_back(current);
    return out;
}

std::string absoluteFile(const std::string& path)
{
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

} // namespace plat::shell
