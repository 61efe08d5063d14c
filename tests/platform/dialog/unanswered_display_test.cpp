// A real box or dialog that nobody answers, shown through the system
// provider the display tests install: it would hold the test's main thread
// for ever, so once the limit has passed the test fails and goes on. The box
// (SDL's where SDL can show one on this X server, else zenity's; zenity's
// for a box without an owner) and the dialog are ended, answer as
// Escape does, leave nothing behind, and the next one comes up and waits
// again. Skipped without zenity.
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "tests/support/displayFixture.h"
#include "tests/support/systemDialogs.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace plat::win;
namespace pt = plat::testing;

class UnansweredDisplay : public pt::DisplayFixture { };

// An X server of the test's own with the built-in fonts only (no core font
// SDL's box can take), DISPLAY naming it for the span: a box without an
// owner goes there.
class serverWithoutCoreFonts {
public:
    serverWithoutCoreFonts()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-fp", "built-ins", "-noreset", "-nolisten", "tcp",
            "-screen", "0", "640x480x24"};
        std::vector<char*> args;
        for (std::string& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (pid_ > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(fds[0]);
        if (number.empty())
            return;
        if (const char* old = std::getenv("DISPLAY"))
            previous_ = old;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        started_ = true;
    }
    ~serverWithoutCoreFonts()
    {
        if (started_)
            ::setenv("DISPLAY", previous_.c_str(), 1);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    serverWithoutCoreFonts(const serverWithoutCoreFonts&) = delete;
    serverWithoutCoreFonts& operator=(const serverWithoutCoreFonts&) = delete;

    bool started() const { return started_; }
    pid_t pid() const { return pid_; }
    // Ends the server now (what shows on it goes with it).
    void end() const
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }

private:
    pid_t pid_ = -1;
    bool started_ = false;
    std::string previous_;
};

TEST_F(UnansweredDisplay, aBoxOrDialogNobodyAnswersFailsTheTestAndIsEndedAtTheLimit)
{
    if (!pt::onPath("zenity"))
        GTEST_SKIP() << "no zenity";
    // Short for this test: whether the box is on the screen yet or still
    // coming when the limit passes, it is ended all the same.
    constexpr int limitMs = 5000;
    const std::string title = "Nobody answers";
    const auto box = [&] { return plat::dialog::messageBox(hwnd_, "Go on?", title, MB_OKCANCEL | MB_ICONQUESTION); };
    const auto ownerless = [&] { return plat::dialog::messageBox(0, "Go on?", title, MB_OKCANCEL | MB_ICONQUESTION); };
    const auto dialog = [&] {
        plat::dialog::FileRequest request;
        request.owner = hwnd_;
        request.title = title;
        std::string path;
        return plat::dialog::openFile(request, path) ? 1 : 0;
    };
    struct Case {
        const char* what;
        std::function<int()> show;
        int answer; // what Escape answers
        // Shown on a server of the test's own without core fonts.
        bool withoutCoreFonts = false;
    } cases[] = {
        {"box", box, IDCANCEL},
        {"open dialog", dialog, 0},
        {"box after an ended one", box, IDCANCEL},
        {"box without an owner where SDL cannot show its own", ownerless, IDCANCEL, true},
    };
    const pt::SystemDialogs dialogs(limitMs);
    const pid_t mainThread = ::gettid();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<serverWithoutCoreFonts> server;
        if (c.withoutCoreFonts) {
            server.emplace();
            ASSERT_TRUE(server->started()) << "no X server of the test's own";
        }
        // A backstop, so that a watchdog that does not end it fails this
        // test instead of holding it (ending the test's own server, too,
        // ends what shows there): it waits without allocating, since SDL
        // forks a copy of the test for its box meanwhile.
        std::mutex mutex;
        std::condition_variable returnedChanged;
        bool returned = false, backstopEnded = false;
        std::thread backstop([&] {
            std::unique_lock lock(mutex);
            if (!returnedChanged.wait_for(lock, std::chrono::milliseconds(limitMs + 60000), [&] { return returned; })) {
                backstopEnded = true;
                plat::dialog::dismissOpenDialogs();
                if (server)
                    server->end();
            }
        });
        int answer = -1;
        EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(answer = c.show(), "was not answered within 5 s; it was ended");
        {
            std::lock_guard lock(mutex);
            returned = true;
        }
        returnedChanged.notify_all();
        backstop.join();
        EXPECT_FALSE(backstopEnded) << "the watchdog did not end it";
        if (backstopEnded)
            plat::dialog::allowDialogsAgain();
        EXPECT_EQ(answer, c.answer);
        // Nothing left: no window of it on the screen, no program of it.
        pid_t children[4];
        const int count = pt::childrenOfThread(mainThread, children, 4);
        int left = 0;
        std::string programs;
        for (int i = 0; i < count; ++i) {
            if (server && children[i] == server->pid())
                continue;
            ++left;
            std::ifstream command("/proc/" + std::to_string(children[i]) + "/cmdline");
            std::string word;
            while (std::getline(command, word, '\0'))
                programs += word + " ";
            programs += "(" + std::to_string(children[i]) + ") ";
        }
        EXPECT_LE(left, 0) << "still running: " << programs;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(pt::waitLimitMs);
        bool shown = true;
        while (shown && std::chrono::steady_clock::now() < end) {
            shown = false;
            for (const pt::ShownWindow& w : pt::shownWindows())
                shown = shown || w.title == title;
            if (shown)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_FALSE(shown) << "its window stays on the screen";
    }
}

} // namespace
