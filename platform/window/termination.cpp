// The end of the process: termination signals, and the one way out that
// leaves no file half written.
//
// SIGINT and SIGTERM (logout, shutdown, kill, Ctrl+C) must end the program
// within seconds, whatever its main thread is doing. The handler only
// writes a byte to a pipe; a watcher thread then ends any box on screen and
// posts WM_CLOSE, which the main loop takes at its next pass and answers
// with endProcess. A main thread that does not come back to its loop within
// a short grace (a frame, a handler or a freeing that takes minutes) is not
// waited for: the watcher ends the process itself, as the loop would have.
#include "platform/dialog/dialog.h"
#include "platform/fs/files.h"
#include "platform/fs/writes.h"
#include "platform/win/messages.h"
#include "platform/window/mainThread.h"
#include "platform/window/window.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace plat::window {

namespace {

// How long the main loop has to close after a termination signal before the
// watcher ends the process itself: long enough for the loop to finish a
// normal pass on a loaded machine, short enough for a logout.
constexpr int closeGraceMs = 2000;

int signalPipe[2] = {-1, -1};
std::atomic<HWND> signalTarget{0};
std::atomic<bool> terminating{false};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// Waits for a byte on the signal pipe, at most timeoutMs (-1: for ever).
// True when one came.
bool signalled(int timeoutMs)
{
    pollfd in{signalPipe[0], POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&in, 1, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0)
        return false;
    char byte = 0;
    return ::read(signalPipe[0], &byte, 1) == 1;
}

void watch()
{
    if (!signalled(-1))
        return;
    terminating = true;
    // A box waiting for an answer would hold the close back, and a box
    // program outlives this one.
    dialog::dismissOpenDialogs();
    if (const HWND target = signalTarget.load()) {
        postMessage(target, win::WM_CLOSE, 0, 0);
        // A second signal does not wait for the grace.
        signalled(closeGraceMs);
    }
    endProcess(0);
}

} // namespace

bool terminationRequested() { return terminating.load(); }

void closeOnTerminationSignal(HWND hwnd)
{
    signalTarget = hwnd;
    static const bool installed = [] {
        if (::pipe2(signalPipe, O_CLOEXEC) != 0)
            return false;
        std::thread(watch).detach();
        struct sigaction action { };
        action.sa_handler = onTerminationSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &action, nullptr);
        ::sigaction(SIGTERM, &action, nullptr);
        return true;
    }();
    (void)installed;
}

void endProcess(int code)
{
    // Whatever a writer has begun is finished first, and nothing new
    // begins. A writer may wait for a call on the main thread: the main
    // thread serves those while it waits.
    bool told = false;
    while (!fs::stopWrites(std::chrono::milliseconds(20))) {
        if (!told) {
            std::printf("ending: waiting for %d file writes to finish\n", fs::writesInProgress());
            std::fflush(stdout);
            told = true;
        }
        if (isMainThread())
            drainMainThreadCalls();
    }
    fs::removeTemporaries();
    std::fflush(nullptr);
    // No static destructor or exit handler runs: other threads still run
    // (workers, timers, the watcher) and may wait on what they would tear
    // down.
    ::_exit(code);
}

} // namespace plat::window
