/*
 * Each dialog request runs on the calling thread while a second thread watches its deadline.
 * watched() records the request's description and deadline, then makes the blocking system call;
 * watch() sleeps on the same condition variable and, once the deadline passes, dismisses the open
 * dialogs so that the call can return. The flags both threads use are guarded by mutex_, and
 * changed_ is notified when one of them needs the other to look again. SystemDialogs puts this
 * provider in place and restores the previous one.
 */
#include "tests/support/systemDialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

namespace plat::testing {

// The system provider with a watchdog: each request arms it with a
// deadline; one still waiting at its deadline is reported as a failure of
// the running test and ended. Requests come one at a time, on the main
// thread.
class WatchedProvider : public dialog::Provider {
public:
    explicit WatchedProvider(int limitMs) : limit_(limitMs), watchdog_([this] { watch(); }) { }
    ~WatchedProvider() override
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        watchdog_.join();
    }

    int messageBox(win::HWND owner, const std::string& text, const std::string& caption, win::UINT flags) override
    {
        return watched("the box \"" + caption + ": " + text + "\"",
            [&] { return system_.messageBox(owner, text, caption, flags); });
    }
    bool openFile(const dialog::FileRequest& request, std::string& path) override
    {
        return watched("the open dialog \"" + request.title + "\"", [&] { return system_.openFile(request, path); });
    }
    bool saveFile(const dialog::FileRequest& request, std::string& path) override
    {
        return watched("the save dialog \"" + request.title + "\"", [&] { return system_.saveFile(request, path); });
    }
    bool chooseColor(dialog::ColorRequest& request) override
    {
        return watched("the colour dialog", [&] { return system_.chooseColor(request); });
    }
    bool browseFolder(win::HWND owner, const std::string& title, std::string& folder) override
    {
        return watched(
            "the folder dialog \"" + title + "\"", [&] { return system_.browseFolder(owner, title, folder); });
    }

private:
    using clock = std::chrono::steady_clock;

    template <class F> std::invoke_result_t<F> watched(std::string what, F&& call)
    {
        {
            std::lock_guard lock(mutex_);
            what_ = std::move(what);
            deadline_ = clock::now() + std::chrono::milliseconds(limit_);
            armed_ = true;
        }
        changed_.notify_all();
        // Runs without mutex_ held, so the watchdog can take it and fire while this call blocks.
        auto result = call();
        std::unique_lock lock(mutex_);
        armed_ = false;
        changed_.notify_all();
        // What the watchdog ended stays ended until it is done; then boxes
        // and dialogs may come up again.
        changed_.wait(lock, [&] { return !ending_; });
        // Clearing fired_ also rearms the watchdog: until then watch() stays idle, so one request
        // is reported at most once.
        if (fired_) {
            fired_ = false;
            dialog::allowDialogsAgain();
        }
        return result;
    }

    void watch()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (!armed_ || fired_) {
                changed_.wait(lock);
                continue;
            }
            // A wake-up may come early or because the request was answered, so the loop checks
            // every flag and the deadline again before it fires.
            if (clock::now() < deadline_) {
                changed_.wait_until(lock, deadline_);
                continue;
            }
            fired_ = true;
            ending_ = true;
            // Copied under the lock, because the report below is made after the lock is released.
            const std::string what = what_;
            lock.unlock();
            // With the default limit of 120000 ms this says 120 s.
            ADD_FAILURE() << what << " was not answered within " << limit_ / 1000 << " s; it was ended";
            dialog::dismissOpenDialogs();
            lock.lock();
            ending_ = false;
            changed_.notify_all();
        }
    }

    dialog::SystemProvider system_;
    const int limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string what_;
    clock::time_point deadline_;
    bool armed_ = false;
    bool fired_ = false;
    bool ending_ = false;
    bool stopping_ = false;
    // Declared last so that it starts only after the mutex, condition variable and flags that
    // watch() uses are initialised.
    std::thread watchdog_;
};

SystemDialogs::SystemDialogs(int limitMs)
    : watched_(std::make_shared<WatchedProvider>(limitMs))
    , previous_(dialog::setProvider(watched_))
{
}

SystemDialogs::~SystemDialogs() { dialog::setProvider(previous_); }

} // namespace plat::testing
