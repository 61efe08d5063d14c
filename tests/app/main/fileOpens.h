// The opens of one file as the kernel reports them (inotify), for tests that
// count how often a program reads a file. An open and its close alternate,
// so no two reports in a row are alike and none is merged with the one
// before; a file renamed over the watched one ends the watch, so the opens
// of the new file do not count.
#pragma once

#include <string>

#include <sys/inotify.h>
#include <unistd.h>

class fileOpens {
public:
    explicit fileOpens(const std::string& path) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            watching = ::inotify_add_watch(fd, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE | IN_CLOSE_WRITE) >= 0;
    }
    ~fileOpens()
    {
        if (fd >= 0)
            ::close(fd);
    }
    fileOpens(const fileOpens&) = delete;
    fileOpens& operator=(const fileOpens&) = delete;

    // The opens reported since the last call.
    int count()
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return opens;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                opens += (event->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    // Whether the watch was set.
    bool watching = false;

private:
    int fd;
};
