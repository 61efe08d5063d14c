// A forked child process for tests of what processes share. The child runs
// its body and ends with the body's result as exit code (_exit: no atexit
// handlers, no thread_local destructors, as a crash would end it). Parent
// and child step each other through two pipes: one side says a letter, the
// other hears it; hear() gives 0 once the other side has ended.
#pragma once

#include <cerrno>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace testSupport {

class childProcess {
public:
    explicit childProcess(const std::function<int(childProcess&)>& body)
    {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(up[0]);
            ::close(down[1]);
            out_ = up[1];
            in_ = down[0];
            int code = 99;
            try {
                code = body(*this);
            } catch (...) {
            }
            ::_exit(code);
        }
        ::close(up[1]);
        ::close(down[0]);
        in_ = up[0];
        out_ = down[1];
    }
    ~childProcess()
    {
        ::close(out_);
        join();
        ::close(in_);
    }
    childProcess(const childProcess&) = delete;
    childProcess& operator=(const childProcess&) = delete;

    bool started() const { return pid_ > 0; }

    void say(char c) { (void)!::write(out_, &c, 1); }
    char hear()
    {
        char c = 0;
        return ::read(in_, &c, 1) == 1 ? c : 0;
    }

    // Waits for the child to end: its exit code, or -1.
    int join()
    {
        if (pid_ > 0) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            pid_ = -1;
        }
        return code_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    int code_ = -1;
};

} // namespace testSupport
