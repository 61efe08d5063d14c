// The whole program as a user runs it, with the sample case, on an X server
// of its own without core fonts (Xvfb with only its built-in fonts, as a
// desktop without the core font packages): SDL cannot show a message box
// there, so the boxes come up through zenity and are answered with real
// keys. Closing and answering Yes ends the program with code 0; SIGTERM
// and SIGINT end it with code 0 without asking, a box on screen or not.
#include "app/frame/applicationSettings.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/displayFixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
namespace pt = plat::testing;
using clock_type = std::chrono::steady_clock;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A started program: ended (SIGKILL) and reaped by the destructor when the
// test did not see it end.
class process {
public:
    process(const std::vector<std::string>& argv, int outputFd = -1)
    {
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, outputFd, 3);
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~process()
    {
        if (pid > 0 && !code) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    process(const process&) = delete;
    process& operator=(const process&) = delete;

    // The exit code once it ended within the bound (a bound that only
    // fails, never measures); -1 when a signal ended it.
    std::optional<int> waitForEnd(int seconds)
    {
        const auto end = clock_type::now() + std::chrono::seconds(seconds);
        while (pid > 0 && !code && clock_type::now() < end) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid)
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            else
                pause(50);
        }
        return code;
    }

    pid_t pid = -1;
    std::optional<int> code;
};

// An environment variable of this test process set for a span (children
// started in it inherit it), the old value back at the end.
class environmentVariable {
public:
    environmentVariable(const char* name, const std::string& value) : name(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~environmentVariable()
    {
        if (previous)
            ::setenv(name, previous->c_str(), 1);
        else
            ::unsetenv(name);
    }
    environmentVariable(const environmentVariable&) = delete;
    environmentVariable& operator=(const environmentVariable&) = delete;

private:
    const char* name;
    std::optional<std::string> previous;
};

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!pt::onPath("Xvfb") || !pt::onPath("zenity") || !pt::onPath("xdotool"))
            GTEST_SKIP() << "no Xvfb, zenity or xdotool";
        // An X server with the built-in fonts only: no core font SDL's box takes.
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        server = std::make_unique<process>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-fp", "built-ins",
                                               "-noreset", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"},
            pipeFds[1]);
        ::close(pipeFds[1]);
        std::string number;
        char c = 0;
        while (::read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number.push_back(c);
        ::close(pipeFds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start";
        // DISPLAY points at the new server for the test's span (xdotool and the
        // close request use it); SDL's own connection stays.
        display = std::make_unique<environmentVariable>("DISPLAY", ":" + number);
        ASSERT_TRUE(firstLine({"xlsfonts", "-fn", "-*-*-medium-r-normal--*-120-*"}).empty())
            << "the server has the core font";

        // The language was chosen at an earlier start.
        applicationSettings settings;
        settings.resetDefaults();
        settings.language = 0;
        const fs::path programFolder = fs::path(PLENVUE_PROGRAM).parent_path();
        ASSERT_TRUE(settings.save(applicationSettings::settingsFilePath(programFolder.string() + "/")));
        ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        ::setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }

    void TearDown() override
    {
        program.reset();
        display.reset();
        server.reset();
    }

    // The program runs without the leak check at its exit: what these tests
    // look at is how it ends, and the checker's thread-stopping tracer now
    // and then crashes on a process with Mesa's threads, turning a clean
    // exit into code 1.
    void startProgram()
    {
        std::string options = "detect_leaks=0";
        if (const char* old = std::getenv("ASAN_OPTIONS"); old && *old)
            options = std::string(old) + ":" + options;
        const environmentVariable leaksOff("ASAN_OPTIONS", options);
        program = std::make_unique<process>(std::vector<std::string>{PLENVUE_PROGRAM, PLENVUE_SAMPLE_CASE});
        ASSERT_GT(program->pid, 0);
    }

    // The first zenity window on the server within 60 s (0: none).
    static std::string waitForBox()
    {
        const auto end = clock_type::now() + std::chrono::seconds(60);
        while (clock_type::now() < end) {
            const std::string id = firstLine({"xdotool", "search", "--onlyvisible", "--class", "zenity"});
            if (!id.empty())
                return id;
            pause(200);
        }
        return {};
    }

    // The first line a program prints (the first window id of a search).
    static std::string firstLine(const std::vector<std::string>& argv)
    {
        const std::string out = output(argv);
        return out.substr(0, out.find('\n'));
    }

    // Everything a program prints.
    static std::string output(const std::vector<std::string>& argv)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return {};
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        std::string out;
        char buffer[256];
        ssize_t n = 0;
        while (rc == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
        if (rc == 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        return out;
    }

    // The program's visible windows (the splash and the main window alike).
    std::vector<std::string> programWindows() const
    {
        std::vector<std::string> ids;
        const std::string out = output({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program->pid)});
        for (std::size_t start = 0; start < out.size();) {
            const std::size_t end = std::min(out.find('\n', start), out.size());
            if (end > start)
                ids.push_back(out.substr(start, end - start));
            start = end + 1;
        }
        return ids;
    }

    // A window's place and size on the screen (x, y, width, height).
    static std::array<int, 4> geometry(const std::string& id)
    {
        std::array<int, 4> g{0, 0, 0, 0};
        const std::string out = output({"xdotool", "getwindowgeometry", "--shell", id});
        const char* keys[4] = {"X=", "Y=", "WIDTH=", "HEIGHT="};
        for (int i = 0; i < 4; ++i)
            if (const std::size_t at = out.find(std::string("\n") + keys[i]); at != std::string::npos)
                g[static_cast<std::size_t>(i)] = std::atoi(out.c_str() + at + 1 + std::strlen(keys[i]));
        return g;
    }

    // Focuses the box and presses keys until it is gone (bounded).
    static bool answer(const std::string& id, const std::vector<std::string>& keys)
    {
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (pt::runProgram({"xdotool", "getwindowname", id}) != 0)
                return true;
            pt::runProgram({"xdotool", "windowfocus", "--sync", id});
            pause(500);
            std::vector<std::string> press{"xdotool", "key", "--delay", "100"};
            press.insert(press.end(), keys.begin(), keys.end());
            pt::runProgram(press);
            for (int i = 0; i < 20 && pt::runProgram({"xdotool", "getwindowname", id}) == 0; ++i)
                pause(100);
        }
        return pt::runProgram({"xdotool", "getwindowname", id}) != 0;
    }

    std::unique_ptr<process> server;
    std::unique_ptr<environmentVariable> display;
    std::unique_ptr<process> program;
};

TEST_F(Program, theCaseOpenedBoxAndTheCloseQuestionComeUpAndYesEndsWithCodeZero)
{
    startProgram();
    const std::string opened = waitForBox();
    ASSERT_FALSE(opened.empty()) << "no box said the case was opened";
    {
        // When the box comes up the splash is gone and the main window
        // shows its first frame: its menu bar along the top is drawn, not
        // black.
        const std::vector<std::string> windows = programWindows();
        ASSERT_EQ(windows.size(), 1u) << "the splash is still up";
        const std::array<int, 4> g = geometry(windows[0]);
        ASSERT_GT(g[2], 200);
        pt::Capture top;
        ASSERT_TRUE(pt::captureScreen(g[0], g[1], g[2], 24, top));
        int dark = 0;
        for (int y = 0; y < top.height; ++y)
            for (int x = 0; x < top.width; ++x) {
                const auto p = top.rgb(x, y);
                dark += p[0] + p[1] + p[2] < 90;
            }
        pt::writeArtifact(top, "app_frame", "programMenuWhenCaseBoxShows");
        EXPECT_LT(dark, top.width * top.height / 4) << dark << " dark pixels of " << top.width * top.height;
    }
    ASSERT_TRUE(answer(opened, {"Return"}));

    // The main window's close (as a window manager's close button sends it).
    const std::string main = firstLine({"xdotool", "search", "--onlyvisible", "--class", "plenvue"});
    ASSERT_FALSE(main.empty()) << "no main window";
    ASSERT_TRUE(pt::requestClose(std::stoul(main)));
    const std::string question = waitForBox();
    ASSERT_FALSE(question.empty()) << "no close question";
    // No is the default: Tab moves to Yes.
    ASSERT_TRUE(answer(question, {"Tab", "Return"}));
    EXPECT_EQ(program->waitForEnd(60), 0);
}

TEST_F(Program, aTerminationSignalEndsItWithCodeZeroWithoutAsking)
{
    struct Case {
        const char* what;
        int signal;
        bool answerTheBox;
    } cases[] = {{"SIGTERM with the case open", SIGTERM, true}, {"SIGINT with the case open", SIGINT, true},
        {"SIGTERM while the case-opened box waits", SIGTERM, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startProgram();
        const std::string opened = waitForBox();
        ASSERT_FALSE(opened.empty()) << "no box said the case was opened";
        if (c.answerTheBox) {
            ASSERT_TRUE(answer(opened, {"Return"}));
        }
        ASSERT_EQ(::kill(program->pid, c.signal), 0);
        EXPECT_EQ(program->waitForEnd(60), 0);
        // Nothing asked, and nothing left on screen.
        EXPECT_TRUE(firstLine({"xdotool", "search", "--onlyvisible", "--class", "zenity"}).empty());
        program.reset();
    }
}

} // namespace
