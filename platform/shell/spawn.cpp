/*
 * Starts programs, waits for them and collects their exit status, and prepares argument text.
 * spawn returns a Child that owns the pid until wait has collected it; a Child destroyed or
 * overwritten before that passes the pid to the reaper. The reaper is one background thread,
 * started with the first such pid, that sleeps in poll on a pipe and the children's pidfds. mutex_
 * guards the pids handed over and the stop flag; the thread's own list of children needs no lock.
 */
#include "platform/shell/spawn.h"

#include "platform/win/errors.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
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
    // An exit with 3 gives 3; a child killed by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Waits for the children nobody waits for any more, so that none stays a
// zombie. One thread watches their pidfds (without pidfd it looks every
// 100 ms); it ends with the process and never waits for a child that is
// still running, so a mail program left open holds nothing up.
class reaper {
public:
    static void adopt(int pid)
    {
        if (gone.load())
            return; // the process is ending: init takes the child over
        instance().add(pid);
    }

    // The stop flag is set before the pipe is written, so the thread either sees the flag before
    // it sleeps or is woken from poll. The join comes before the pipe is closed, since the thread
    // still uses it.
    ~reaper()
    {
        gone = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake();
        if (thread_ && ::getpid() != owner_) {
            // A copy of the process made by fork without exec: the thread
            // was not copied with it, so there is nothing to join.
            [[maybe_unused]] static std::thread* notCopied = nullptr;
            // Destroying a joinable std::thread calls std::terminate, so the object is released
            // instead; the static pointer keeps it reachable.
            notCopied = thread_.release();
            return;
        }
        if (thread_)
            thread_->join();
        for (const int fd : wake_)
            if (fd >= 0)
                ::close(fd);
    }

private:
    static reaper& instance()
    {
        static reaper r;
        return r;
    }

    void add(int pid)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        if (!thread_) {
            // Nonblocking, so that a full pipe cannot stall add while it holds the lock, and the
            // thread's read loop ends once the pipe is empty.
            if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
                wake_[0] = wake_[1] = -1;
            owner_ = ::getpid();
            thread_ = std::make_unique<std::thread>([this] { run(); });
        }
        adopted_.push_back(pid);
        wake();
    }

    void wake()
    {
        if (wake_[1] >= 0) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
        }
    }

    struct watched {
        int pid;
        int pidfd; // -1: looked at by the clock
    };

    void run()
    {
        std::vector<watched> children;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (stopping_)
                    break;
                for (const int pid : adopted_)
                    children.push_back({pid, int(::syscall(SYS_pidfd_open, pid, 0))});
                adopted_.clear();
            }
            // Runs before the poll, so a child that ended before it was handed over is collected
            // at once. An error such as ECHILD also drops the child, as there is nothing left to
            // collect.
            std::erase_if(children, [](const watched& c) {
                int status = 0;
                int r;
                do {
                    r = ::waitpid(c.pid, &status, WNOHANG);
                } while (r < 0 && errno == EINTR);
                if (r == 0)
                    return false; // still running
                if (c.pidfd >= 0)
                    ::close(c.pidfd);
                return true;
            });
            std::vector<pollfd> fds;
            if (wake_[0] >= 0)
                fds.push_back({wake_[0], POLLIN, 0});
            bool byClock = wake_[0] < 0;
            for (const watched& c : children) {
                if (c.pidfd >= 0)
                    fds.push_back({c.pidfd, POLLIN, 0});
                else
                    byClock = true;
            }
            ::poll(fds.data(), fds.size(), byClock ? 100 : -1);
            // The pipe is emptied before the list is read again. add stores the pid before it
            // writes the byte, so no pid is missed; a byte left behind would make every later poll
            // return at once.
            char buffer[64];
            if (wake_[0] >= 0)
                while (::read(wake_[0], buffer, sizeof buffer) > 0) {
                }
        }
        for (const watched& c : children)
            if (c.pidfd >= 0)
                ::close(c.pidfd);
    }

    // Needs no destruction, so adopt can still read it after the reaper itself is gone.
    static inline std::atomic<bool> gone{false};
    std::mutex mutex_;
    std::vector<int> adopted_;
    bool stopping_ = false;
    int wake_[2] = {-1, -1};
    pid_t owner_ = 0;
    std::unique_ptr<std::thread> thread_;
};

} // namespace

Child& Child::operator=(Child&& o) noexcept
{
    if (this != &o) {
        if (pid_ > 0 && !done_)
            reaper::adopt(pid_);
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
        reaper::adopt(pid_);
}

bool Child::wait(uint32_t ms)
{
    if (pid_ <= 0)
        return false;
    // A status can be collected only once; a second waitpid would fail or meet a new child with
    // the same pid.
    if (done_)
        return true;
    int status = 0;
    if (ms != 0xFFFFFFFFu) {
        // A pidfd turns readable when the process ends, so poll can wait with a limit and leave
        // the status for the waitpid below.
        const int pidfd = int(::syscall(SYS_pidfd_open, pid_, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            int r;
            do {
                // poll takes an int and reads a negative one as no limit, hence the cap.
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
        // Set for a quote too, so "" gives an empty argument while a run of blanks gives none.
        inArgument = true;
        if (c == '\\') {
            size_t n = 0;
            while (i < line.size() && line[i] == '\\') {
                ++n;
                ++i;
            }
            if (i < line.size() && line[i] == '"') {
                // In a\\"b c" the two backslashes leave one, and the quote goes on to the toggle
                // below: the argument is a\b c. With three, one backslash and a plain quote are
                // kept, and the quote is skipped here so that it does not toggle.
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
    // An unclosed quote groups up to the end of the line, and its text still counts.
    if (inArgument)
        out.push_back(current);
    return out;
}

std::string absoluteFile(const std::string& path)
{
    std::error_code ec;
    // In /work, "-x" becomes "/work/-x" and "../a" becomes "/a". Only the text is normalised;
    // symbolic links are not resolved.
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

} // namespace plat::shell
