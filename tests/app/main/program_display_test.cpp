// The whole program as a user runs it, with the sample case, on an X server
// of its own without core fonts (Xvfb with only its built-in fonts, as a
// desktop without the core font packages): SDL cannot show a message box
// there, so the boxes come up through zenity and are answered with real
// keys. Closing and answering Yes ends the program with code 0; SIGTERM
// and SIGINT end it with code 0 without asking, a box on screen or not, its
// main thread free or busy, from the first window on.
#include "app/frame/applicationSettings.h"
#include "engine/core/xmlDocument.h"
#include "engine/editing/editMeshNode.h"
#include "platform/fs/folders.h"
#include "tests/app/main/fileOpens.h"
#include "tests/engine/core/zipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/displayFixture.h"
#include "tests/support/fileSizeLimit.h"

namespace {

namespace fs = std::filesystem;
namespace pt = plat::testing;
using clock_type = std::chrono::steady_clock;
using rgb = std::array<int, 3>;

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A ".ortho" case of a few kilobytes whose two meshes name one em2 entry:
// three vertices and 200 000 copies of one triangle. It opens at once, and
// then a frame of it takes the software renderer minutes.
fs::path writeHeavyCase(const fs::path& folder)
{
    VYR::MESH::EDITING::editMeshNode mesh;
    mesh.addVertex(0, 0, 0);
    mesh.addVertex(10, 0, 0);
    mesh.addVertex(0, 10, 0);
    for (int i = 0; i < 200000; ++i)
        mesh.addTriFace(0, 1, 2);
    const fs::path model = folder / "heavy.em2";
    mesh.writeEm2ToFile(model.string(), nullptr);
    std::ifstream in(model, std::ios::binary);
    zipFixture::entry em2{"UPPER.m", std::string(std::istreambuf_iterator<char>(in), {})};
    em2.deflate = true;
    zipFixture::entry xml{"case.xml",
        "<?xml version=\"1.0\" ?>\n<CASE Id=\"1\" Version=\"2\"><ModelSets><ModelSet0 LocalOrigo=\"0\" "
        "VirtualBase=\"0\"><Date Day=\"3\" Month=\"4\" Year=\"2021\"/><Meshes><Mesh0 MeshFilename=\"UPPER.m\"/>"
        "<Mesh1 MeshFilename=\"UPPER.m\"/></Meshes></ModelSet0></ModelSets></CASE>"};
    xml.deflate = true;
    const fs::path archive = folder / "heavy.ortho";
    std::ofstream(archive, std::ios::binary) << zipFixture::build({xml, em2});
    return archive;
}

// A started program: ended (SIGKILL) and reaped by the destructor when the
// test did not see it end.
class process {
public:
    // outputFd becomes the child's descriptor 3; its standard output goes
    // to consoleFile when one is named. With a file-size limit the child
    // starts with it, as under `ulimit -f`, and with SIGXFSZ at its default,
    // which ends a process that writes past the limit.
    process(const std::vector<std::string>& argv, int outputFd = -1, const std::string& consoleFile = {},
        rlim_t fileSizeLimit = RLIM_INFINITY)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (outputFd >= 0)
            posix_spawn_file_actions_adddup2(&actions, outputFd, 3);
        if (!consoleFile.empty())
            posix_spawn_file_actions_addopen(
                &actions, STDOUT_FILENO, consoleFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid = plat::testing::spawnUnderFileSizeLimit(argv, fileSizeLimit, &actions);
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
        // An X server with the built-in fonts only: no core font SDL's box
        // takes; or, where the test wants SDL's own box, with a scalable
        // one too (DejaVu Sans, which SDL has at the 12 points it asks for).
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::vector<std::string> serverArgs{"Xvfb", "-displayfd", "3", "-fp", "built-ins"};
        if (coreFonts)
            serverArgs.back() += "," + coreFontFolder().string();
        serverArgs.insert(serverArgs.end(), {"-noreset", "-nolisten", "tcp", "-screen", "0", screenSize});
        server = std::make_unique<process>(serverArgs, pipeFds[1]);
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
        // Whether SDL shows its own box there, as SDL answers.
        std::string why;
        const std::optional<bool> sdlBox = pt::sdlShowsItsBox(why);
        ASSERT_TRUE(sdlBox.has_value()) << why;
        if (coreFonts)
            ASSERT_TRUE(*sdlBox) << "SDL shows no box of its own with a scalable core font: " << why;
        else
            ASSERT_FALSE(*sdlBox) << "SDL shows its own box on a server with no core font";

        // The language was chosen at an earlier start.
        const fs::path programFolder = fs::path(PLENVUE_PROGRAM).parent_path();
        settingsFile = applicationSettings::settingsFilePath(programFolder.string() + "/");
        if (languageChosen) {
            applicationSettings settings;
            settings.resetDefaults();
            settings.language = 0;
            ASSERT_TRUE(settings.save(settingsFile));
        }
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
    void startProgram(bool withCase = true, const std::string& casePath = PLENVUE_SAMPLE_CASE)
    {
        std::vector<std::string> arguments;
        if (withCase)
            arguments.push_back(casePath);
        startProgramWith(arguments);
    }
    // The program with these arguments, its console written to consoleFile
    // when one is named, under a file-size limit when one is given; the
    // built program, or a copy of it elsewhere.
    void startProgramWith(const std::vector<std::string>& arguments, const std::string& consoleFile = {},
        rlim_t fileSizeLimit = RLIM_INFINITY, const std::string& executable = PLENVUE_PROGRAM)
    {
        std::string options = "detect_leaks=0";
        if (const char* old = std::getenv("ASAN_OPTIONS"); old && *old)
            options = std::string(old) + ":" + options;
        const environmentVariable leaksOff("ASAN_OPTIONS", options);
        std::vector<std::string> argv{executable};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        program = std::make_unique<process>(argv, -1, consoleFile, fileSizeLimit);
        ASSERT_GT(program->pid, 0);
    }

    // A font folder for the X server: DejaVu Sans as a scalable core font,
    // in the encodings a UTF-8 and a C locale ask for.
    static fs::path coreFontFolder()
    {
        const fs::path folder = fs::path(std::getenv("HOME")) / "core-fonts";
        fs::create_directories(folder);
        fs::create_symlink("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", folder / "DejaVuSans.ttf");
        std::ofstream(folder / "fonts.dir")
            << "2\n"
               "DejaVuSans.ttf -misc-dejavu sans-medium-r-normal--0-0-0-0-p-0-iso10646-1\n"
               "DejaVuSans.ttf -misc-dejavu sans-medium-r-normal--0-0-0-0-p-0-iso8859-1\n";
        return folder;
    }

    // The first zenity window on the server within 180 s (0: none): the
    // windows draw a frame before each box, and the first frame of a case
    // takes the sanitized software renderer over a minute on two busy cores.
    static std::string waitForBox()
    {
        const auto end = clock_type::now() + std::chrono::seconds(180);
        while (clock_type::now() < end) {
            const std::string id = firstLine({"xdotool", "search", "--onlyvisible", "--class", "zenity"});
            if (!id.empty())
                return id;
            pause(200);
        }
        return {};
    }

    // The first box, as waitForBox, its picture kept as an artifact of that
    // name for a person to look at.
    static std::string waitForBoxAndKeep(const char* artifact)
    {
        const std::string box = waitForBox();
        if (!box.empty()) {
            pause(1000);
            const auto [bx, by, bw, bh] = geometry(box);
            pt::Capture shot;
            if (pt::captureScreen(bx, by, bw, bh, shot))
                pt::writeArtifact(shot, "app_frame", artifact);
        }
        return box;
    }

    // The first line a program prints (the first window id of a search).
    static std::string firstLine(const std::vector<std::string>& argv)
    {
        const std::string out = output(argv);
        return out.substr(0, out.find('\n'));
    }

    // Everything a program prints.
    static std::string output(const std::vector<std::string>& argv) { return pt::programOutput(argv); }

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

    // What a box of the program says: the text zenity was given, as
    // "--text=..." (the program's own zenity) or "--text" and the text (the
    // one SDL starts for a box that has no owner window).
    static std::string questionText(const std::string& box)
    {
        const std::string pid = firstLine({"xdotool", "getwindowpid", box});
        std::ifstream file("/proc/" + pid + "/cmdline");
        std::string argument;
        bool next = false;
        while (std::getline(file, argument, '\0')) {
            if (next)
                return argument;
            if (argument.rfind("--text=", 0) == 0)
                return argument.substr(7);
            next = argument == "--text";
        }
        return {};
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

    // The first visible window of the program that `wanted` accepts (by its
    // geometry), within 180 s; empty when none came. The sanitized program
    // has taken over a minute to show its first window with the machine's
    // cores busy three times over.
    std::string waitForWindow(const std::function<bool(const std::array<int, 4>&)>& wanted) const
    {
        const auto end = clock_type::now() + std::chrono::seconds(180);
        while (clock_type::now() < end) {
            for (const std::string& id : programWindows())
                if (wanted(geometry(id)))
                    return id;
            pause(100);
        }
        return {};
    }

    // The main window's menu titles (the left of its top strip) once drawn
    // and still: two looks a second apart agree and it is not black.
    static bool menuTitles(const std::string& id, pt::Capture& strip)
    {
        const std::array<int, 4> g = geometry(id);
        const auto end = clock_type::now() + std::chrono::seconds(60);
        pt::Capture previous;
        while (clock_type::now() < end) {
            pause(1000);
            if (!pt::captureScreen(g[0], g[1], 640, 24, strip))
                return false;
            int dark = 0;
            for (int y = 0; y < strip.height; ++y)
                for (int x = 0; x < strip.width; ++x) {
                    const auto p = strip.rgb(x, y);
                    dark += p[0] + p[1] + p[2] < 90;
                }
            if (dark < strip.width * strip.height / 4 && strip.pixels == previous.pixels)
                return true;
            previous = strip;
        }
        return false;
    }

    std::string screenSize = "1280x1024x24";
    // Whether SetUp writes a settings file that names a language.
    bool languageChosen = true;
    // Whether the X server has the core fonts SDL's own box draws with.
    bool coreFonts = false;
    std::string settingsFile;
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

// The arguments were joined with spaces and every '"' taken out, as a
// Windows command line is read: a case whose name holds a quote became a
// file that does not exist, and two cases given at once one name that
// does not exist. Each argument is the path it is: the first case opens,
// and the second is named on the console, unopened.
TEST_F(Program, aCaseWhoseNameHoldsAQuoteOpensAndASecondCaseIsNamedOnTheConsole)
{
    const fs::path home = std::getenv("HOME");
    const fs::path first = home / "quo\"te \"case\".ortho", second = home / "second.ortho";
    fs::copy_file(PLENVUE_SAMPLE_CASE, first, fs::copy_options::overwrite_existing);
    fs::copy_file(PLENVUE_SAMPLE_CASE, second, fs::copy_options::overwrite_existing);
    const fs::path console = home / "console.txt";
    startProgramWith({first.string(), second.string()}, console.string());
    const std::string box = waitForBox();
    ASSERT_FALSE(box.empty()) << "no box about the case";
    EXPECT_EQ(questionText(box), "The case has been opened.");
    ASSERT_TRUE(answer(box, {"Return"}));
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
    std::ifstream file(console, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("not opened: " + second.string() + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("not opened: " + first.string()), std::string::npos) << text;
}

// Also while the main thread is busy: drawing a case whose frames take
// minutes, it never comes back to its loop to take the close.
TEST_F(Program, aTerminationSignalEndsItWithCodeZeroWithoutAsking)
{
    const std::string heavy = writeHeavyCase(std::getenv("HOME")).string();
    struct Case {
        const char* what;
        int signal;
        bool answerTheBox;
        std::string casePath;
    } cases[] = {{"SIGTERM with the case open", SIGTERM, true, PLENVUE_SAMPLE_CASE},
        {"SIGINT with the case open", SIGINT, true, PLENVUE_SAMPLE_CASE},
        {"SIGTERM while the case-opened box waits", SIGTERM, false, PLENVUE_SAMPLE_CASE},
        {"SIGTERM while a case that takes minutes a frame is drawn", SIGTERM, true, heavy}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startProgram(true, c.casePath);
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

// Under a file-size limit (`ulimit -f 300`) the sample case cannot be
// extracted: the first write past the limit ended the program (SIGXFSZ), no
// box, and the patient's files stayed in the temporary folder. It fails like
// a full disk: the box says why, nothing of the case is left in TMPDIR, and
// the program goes on.
TEST_F(Program, aCaseThatCannotBeExtractedUnderTheFileSizeLimitSaysWhyAndLeavesNothing)
{
    const fs::path temporary = std::getenv("TMPDIR");
    startProgramWith({PLENVUE_SAMPLE_CASE}, {}, 300 * 1024);
    const std::string box = waitForBox();
    ASSERT_FALSE(box.empty()) << "no box: the program ended with " << program->waitForEnd(1).value_or(-2);
    const std::string text = questionText(box);
    EXPECT_EQ(text.rfind("The case could not be opened: the temporary folder cannot be used:\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n" + temporary.string() + "\nFile too large"), std::string::npos) << text;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(temporary))
        if (e.path().filename().string().rfind("plenvue-", 0) == 0)
            left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << "left in TMPDIR: " << left.front();
    ASSERT_TRUE(answer(box, {"Return"}));
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
}

// A data folder on a share or disk not mounted yet at start was replaced in
// the settings file by the default folder at once, for good and without a
// word. The run uses the default folder, one box names both, and the file
// keeps the user's folder. The start reads the file once, as the kernel
// counts its opens.
TEST_F(Program, aMissingDataFolderIsNamedInOneBoxAndKeptInTheFile)
{
    const std::string missing = "/nonexistent share/cases";
    ASSERT_FALSE(fs::exists(missing));
    {
        applicationSettings settings;
        settings.dataFolder = missing;
        ASSERT_TRUE(settings.save(settingsFile));
    }
    const auto storedFolder = [&] {
        const applicationSettings::storedFile file = applicationSettings::read(settingsFile);
        auto* root = file.document ? dynamic_cast<const VYR::IO::XML::xmlElement*>(file.document->findNode("settings"))
                                   : nullptr;
        return root ? root->getAttributeValue("BrivantFolderData") : std::string("(no settings)");
    };
    fileOpens opens(settingsFile);
    ASSERT_TRUE(opens.watching);

    startProgram(false);
    const std::string box = waitForBoxAndKeep("missingDataFolderBox");
    ASSERT_FALSE(box.empty()) << "no box about the data folder";
    const std::string text = questionText(box);
    EXPECT_NE(text.find("The data folder the settings name was not found:\n" + missing + "\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\n" + plat::fs::dataFolder() + "\n"), std::string::npos) << text;
    // The file was written at start, before the box: with the user's folder.
    EXPECT_EQ(opens.count(), 1);
    EXPECT_EQ(storedFolder(), missing);
    ASSERT_TRUE(answer(box, {"Return"}));

    EXPECT_TRUE(firstLine({"xdotool", "search", "--onlyvisible", "--class", "zenity"}).empty()) << "a second box";
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
    EXPECT_EQ(storedFolder(), missing);
}

// Under an address-space limit too small for its windows (`ulimit -v
// 300000`) the program ended by a signal (the graphics driver making the
// first GL context), or by std::terminate when its windows ran short while
// they were built, without a word. It says so in one box before any window,
// with what it needs and what the limit allows, and ends with code 1. The
// box has no owner window, so zenity shows it: a fake zenity first on PATH
// records its arguments and answers OK.
TEST_F(Program, aLimitTooSmallForTheWindowsIsSaidInOneBoxAndEndsWithOne)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit under an address-space limit";
#else
    if (!pt::onPath("prlimit"))
        GTEST_SKIP() << "no prlimit";
    const fs::path home = std::getenv("HOME");
    const fs::path bin = home / "fake-bin", record = home / "zenity.args";
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\n{ echo ----; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> \""
                                  << record.string() << "\"\necho OK\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    const environmentVariable path("PATH", bin.string() + ":" + std::getenv("PATH"));
    constexpr std::uint64_t LIMIT_KIB = 300000;
    program = std::make_unique<process>(std::vector<std::string>{
        "prlimit", "--as=" + std::to_string(LIMIT_KIB * 1024), PLENVUE_PROGRAM, PLENVUE_SAMPLE_CASE});
    ASSERT_GT(program->pid, 0);
    EXPECT_EQ(program->waitForEnd(120), 1);
    std::ifstream file(record);
    const std::string boxes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // One box, a warning.
    ASSERT_EQ(boxes.rfind("----\n--warning\n", 0), 0u) << boxes;
    EXPECT_EQ(boxes.find("----", 4), std::string::npos) << boxes;
    const std::string first = "--text=There is not enough memory to start the program.\nAddress space needed: ";
    const std::size_t at = boxes.find(first);
    ASSERT_NE(at, std::string::npos) << boxes;
    const int needed = std::atoi(boxes.c_str() + at + first.size());
    EXPECT_GT(needed, int(LIMIT_KIB / 1024)) << boxes;
    EXPECT_NE(boxes.find(" MiB\nAddress space the limit allows (ulimit -v): 292 MiB\n--no-markup\n"), std::string::npos)
        << boxes;
#endif
}

// A practice names the program with a caption file beside it: the file's
// name, spaces and all, is the window's title, and the product's brand
// picture leaves the menu row, which then starts with the File menu. The
// same program from the same folder without the file shows the built-in
// title and the brand there.
TEST_F(Program, aCaptionFileBesideTheProgramTitlesTheWindowAndTakesTheBrandOff)
{
    // The program installed in a folder of its own, its translations beside it.
    const fs::path folder = fs::path(std::getenv("HOME")) / "practice";
    fs::create_directories(folder);
    const fs::path copy = folder / "plenvue";
    std::error_code linked;
    fs::create_hard_link(PLENVUE_PROGRAM, copy, linked);
    if (linked)
        fs::copy_file(PLENVUE_PROGRAM, copy);
    fs::create_directory_symlink(fs::path(PLENVUE_PROGRAM).parent_path() / "config", folder / "config");
    const fs::path caption = folder / "Clinic North.caption";

    struct look {
        std::string title;
        pt::Capture menu;
    };
    const auto run = [&](bool withCaption) {
        look seen;
        if (withCaption)
            std::ofstream(caption) << "";
        else
            fs::remove(caption);
        startProgramWith({}, {}, RLIM_INFINITY, copy.string());
        const std::string main = waitForWindow([](const std::array<int, 4>& g) { return g[2] > 600 && g[3] > 400; });
        EXPECT_FALSE(main.empty()) << "no main window";
        if (main.empty())
            return seen;
        EXPECT_EQ(pt::runProgram({"xdotool", "mousemove", "--sync", "1270", "1015"}), 0);
        EXPECT_TRUE(menuTitles(main, seen.menu));
        seen.title = firstLine({"xdotool", "getwindowname", main});
        EXPECT_EQ(::kill(program->pid, SIGTERM), 0);
        EXPECT_EQ(program->waitForEnd(60), 0);
        program.reset();
        return seen;
    };
    const look plain = run(false);
    const look named = run(true);
    ASSERT_FALSE(plain.menu.pixels.empty());
    ASSERT_FALSE(named.menu.pixels.empty());
    pt::writeArtifact(plain.menu, "app_frame", "menuRowWithTheBrand");
    pt::writeArtifact(named.menu, "app_frame", "menuRowOfAPractice");
    EXPECT_EQ(plain.title, "Brivant 3D Plenvue Viewer");
    EXPECT_EQ(named.title, "Clinic North");
    // The brand leads the plain row, 130 pixels wide; the practice's row
    // starts with the File menu there.
    int changed = 0;
    for (int y = 0; y < plain.menu.height; ++y)
        for (int x = 0; x < 130; ++x) {
            const auto p = plain.menu.rgb(x, y), q = named.menu.rgb(x, y);
            changed += std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8;
        }
    EXPECT_GT(changed, 300) << "the brand stays on the practice's menu row";
}

// On a desktop whose X server has the core fonts, SDL shows its own box,
// from a copy of the program it forks and waits for. A termination signal
// while that box waits still ends the program with code 0, box and all.
class ProgramWithSdlBoxes : public Program {
protected:
    ProgramWithSdlBoxes() { coreFonts = true; }

    // The children of pid that run the same program (SDL's box), as ids.
    static std::vector<pid_t> forkedCopies(pid_t pid)
    {
        std::vector<pid_t> copies;
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
        for (const auto& entry : fs::directory_iterator("/proc", error)) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            std::ifstream stat(entry.path() / "stat");
            std::string text;
            std::getline(stat, text);
            const std::size_t close = text.rfind(')');
            char state = 0;
            int ppid = 0;
            std::error_code linkError;
            if (close != std::string::npos && std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2
                && ppid == pid && fs::read_symlink(entry.path() / "exe", linkError) == exe && !linkError)
                copies.push_back(static_cast<pid_t>(std::stoi(name)));
        }
        return copies;
    }
};

TEST_F(ProgramWithSdlBoxes, aTerminationSignalEndsItWhileSdlsBoxWaits)
{
    startProgram();
    // The case-opened box: SDL's copy of the program shows it, after the
    // case's first frame (see waitForBox for the bound).
    const auto end = clock_type::now() + std::chrono::seconds(180);
    std::vector<pid_t> copies;
    while (copies.empty() && clock_type::now() < end) {
        pause(100);
        copies = forkedCopies(program->pid);
    }
    ASSERT_FALSE(copies.empty()) << "no box came up";
    pause(1000);
    pt::Capture screen;
    if (pt::captureScreen(0, 0, 1280, 1024, screen))
        pt::writeArtifact(screen, "app_frame", "sdlBoxBeforeTermination");
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
    for (pid_t copy : copies)
        EXPECT_NE(::kill(copy, 0), 0) << "the box's copy of the program is left running";
}

// A new user's first start: no settings file. The language window comes
// up before anything writes one; a real click on Italian writes Language 1
// and this very run speaks Italian, as a second start (which goes straight
// on to the splash) does.
class ProgramFirstStart : public Program {
protected:
    ProgramFirstStart() { languageChosen = false; }

    // Pixels of two captures of one size that differ by more than a little.
    static int differing(const pt::Capture& a, const pt::Capture& b)
    {
        int count = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const auto p = a.rgb(x, y), q = b.rgb(x, y);
                count += std::abs(p[0] - q[0]) > 8 || std::abs(p[1] - q[1]) > 8 || std::abs(p[2] - q[2]) > 8;
            }
        return count;
    }

    // Clicks the Italian flag (the only green in the language window) once
    // it is drawn; false when none came. window: the language window.
    static bool clickItalianFlag(const std::string& language, pt::Capture& window)
    {
        const auto [lx, ly, lw, lh] = geometry(language);
        int left = lw, right = -1, top = lh, bottom = -1;
        const auto end = clock_type::now() + std::chrono::seconds(60);
        while (right < 0 && clock_type::now() < end) {
            pause(200);
            if (!pt::captureScreen(lx, ly, lw, lh, window))
                return false;
            for (int y = 0; y < lh; ++y)
                for (int x = 0; x < lw; ++x) {
                    const auto p = window.rgb(x, lh - 1 - y);
                    if (p[1] > 100 && p[1] > p[0] + 60 && p[1] > p[2] + 40) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
        }
        if (right < 0)
            return false;
        const int flagX = lx + (left + right) / 2, flagY = ly + (top + bottom) / 2;
        if (pt::runProgram({"xdotool", "mousemove", "--sync", std::to_string(flagX), std::to_string(flagY)}) != 0)
            return false;
        pause(300);
        return pt::runProgram({"xdotool", "click", "1"}) == 0;
    }

    // Closes the main window and answers Yes to the question; its text.
    std::string closeAndAnswerYes(const std::string& main)
    {
        if (!pt::requestClose(std::stoul(main)))
            return "no close request";
        const std::string question = waitForBox();
        if (question.empty())
            return "no close question";
        const std::string text = questionText(question);
        // No is the default: Tab moves to Yes.
        if (!answer(question, {"Tab", "Return"}))
            return "the question stays";
        return text;
    }
};

TEST_F(ProgramFirstStart, asksForTheLanguageBeforeWritingSettingsAndSpeaksTheChoiceAtOnce)
{
    ASSERT_FALSE(fs::exists(settingsFile));
    startProgram(false);
    const auto isLanguageWindow = [](const std::array<int, 4>& g) { return g[2] == 500 && g[3] == 130; };
    const std::string language = waitForWindow(isLanguageWindow);
    ASSERT_FALSE(language.empty()) << "no language window";
    EXPECT_FALSE(fs::exists(settingsFile)) << "the settings were written before the language was chosen";

    pt::Capture window;
    ASSERT_TRUE(clickItalianFlag(language, window)) << "no Italian flag in the language window";
    pt::writeArtifact(window, "app_frame", "firstStartLanguageWindow");

    const auto isMainWindow = [](const std::array<int, 4>& g) { return g[2] > 600 && g[3] > 400; };
    const std::string firstMain = waitForWindow(isMainWindow);
    ASSERT_FALSE(firstMain.empty()) << "no main window after the choice";
    ASSERT_EQ(pt::runProgram({"xdotool", "mousemove", "--sync", "1270", "1015"}), 0);
    pt::Capture chosenNow;
    ASSERT_TRUE(menuTitles(firstMain, chosenNow));
    pt::writeArtifact(chosenNow, "app_frame", "firstStartMenuTitles");
    {
        std::ifstream file(settingsFile);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Language=\"1\""), std::string::npos) << text;
    }
    EXPECT_EQ(closeAndAnswerYes(firstMain), "Chiudere il programma?");
    EXPECT_EQ(program->waitForEnd(60), 0);

    // The second start shows no language window and the same menu titles.
    startProgram(false);
    const std::string secondWindow = waitForWindow([](const std::array<int, 4>&) { return true; });
    ASSERT_FALSE(secondWindow.empty()) << "nothing came up at the second start";
    EXPECT_FALSE(isLanguageWindow(geometry(secondWindow))) << "the language window came up again";
    const std::string secondMain = waitForWindow(isMainWindow);
    ASSERT_FALSE(secondMain.empty());
    pt::Capture chosenBefore;
    ASSERT_TRUE(menuTitles(secondMain, chosenBefore));
    pt::writeArtifact(chosenBefore, "app_frame", "secondStartMenuTitles");
    EXPECT_LT(differing(chosenNow, chosenBefore), chosenNow.width * chosenNow.height / 100)
        << "the first start's menus are not in the chosen language";
    EXPECT_EQ(closeAndAnswerYes(secondMain), "Chiudere il programma?");
    EXPECT_EQ(program->waitForEnd(60), 0);
}

// A settings file cut short (here after 146 bytes) was written over with
// the defaults once a language was chosen: the user's data folder, tooth
// numbering and colours went without a word. Now it is kept beside under a
// name that says so, one box says where and that the defaults are used,
// and the program starts as on a first start, the language window up and
// nothing written meanwhile.
TEST_F(ProgramFirstStart, anUnreadableSettingsFileIsKeptBesideWithOneBoxThenTheLanguageIsAsked)
{
    applicationSettings before;
    before.language = 1;
    before.crownNumeration = 1;
    ASSERT_TRUE(before.save(settingsFile));
    std::string cut;
    {
        std::ifstream file(settingsFile, std::ios::binary);
        cut.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(cut.size(), 146u);
    cut.resize(146);
    std::ofstream(settingsFile, std::ios::binary | std::ios::trunc) << cut;
    const std::string keptAs = settingsFile + ".unreadable";

    startProgram(false);
    const std::string box = waitForBoxAndKeep("unreadableSettingsBox");
    ASSERT_FALSE(box.empty()) << "no box about the settings file";
    const std::string text = questionText(box);
    EXPECT_NE(text.find("\n" + keptAs + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("default settings are used"), std::string::npos) << text;
    // Only what the settings window can change is offered to be chosen again.
    EXPECT_NE(
        text.find("The tooth numbering and the colours can be chosen again in the settings window."), std::string::npos)
        << text;
    EXPECT_FALSE(fs::exists(settingsFile));
    ASSERT_TRUE(answer(box, {"Return"}));

    const std::string language = waitForWindow([](const std::array<int, 4>& g) { return g[2] == 500 && g[3] == 130; });
    ASSERT_FALSE(language.empty()) << "no language window";
    EXPECT_TRUE(firstLine({"xdotool", "search", "--onlyvisible", "--class", "zenity"}).empty()) << "a second box";
    EXPECT_FALSE(fs::exists(settingsFile)) << "the settings were written before the language was chosen";
    std::ifstream file(keptAs, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), cut);
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
}

// A FIFO in the settings file's place held the program in open() at every
// start: no window, no word. It is set aside as any settings file that
// cannot be read, the box names where, and the language is asked.
TEST_F(ProgramFirstStart, aFifoInTheSettingsFilesPlaceIsSetAsideWithTheBox)
{
    ASSERT_EQ(::mkfifo(settingsFile.c_str(), 0600), 0);
    const std::string keptAs = settingsFile + ".unreadable";

    startProgram(false);
    const std::string box = waitForBox();
    ASSERT_FALSE(box.empty()) << "no box about the settings file";
    const std::string text = questionText(box);
    EXPECT_NE(text.find("\n" + keptAs + "\n"), std::string::npos) << text;
    EXPECT_EQ(fs::symlink_status(keptAs).type(), fs::file_type::fifo);
    EXPECT_FALSE(fs::exists(fs::symlink_status(settingsFile)));
    ASSERT_TRUE(answer(box, {"Return"}));

    const std::string language = waitForWindow([](const std::array<int, 4>& g) { return g[2] == 500 && g[3] == 130; });
    EXPECT_FALSE(language.empty()) << "no language window";
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
}

// With every spare name taken, a settings file that could not be read was
// written over with the defaults once a language was chosen, and nothing
// said so. It is left as it is for the run, which goes on with the
// defaults, and the box says so.
TEST_F(ProgramFirstStart, anUnreadableFileThatCannotBeMovedIsLeftAsItIsWithTheBox)
{
    std::ofstream(settingsFile, std::ios::binary) << "<settings Language=\"1\"";
    std::ofstream(settingsFile + ".unreadable") << "0";
    for (int n = 1; n < 1000; ++n)
        std::ofstream(settingsFile + ".unreadable." + std::to_string(n)) << n;

    startProgram(false);
    const std::string box = waitForBox();
    ASSERT_FALSE(box.empty()) << "no box about the settings file";
    const std::string text = questionText(box);
    EXPECT_NE(text.find("default settings are used"), std::string::npos) << text;
    EXPECT_NE(text.find("it is left as it is"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + settingsFile + "\n"), std::string::npos) << text;
    ASSERT_TRUE(answer(box, {"Return"}));

    // A language chosen is spoken this run and written nowhere.
    const std::string language = waitForWindow([](const std::array<int, 4>& g) { return g[2] == 500 && g[3] == 130; });
    ASSERT_FALSE(language.empty()) << "no language window";
    pt::Capture window;
    ASSERT_TRUE(clickItalianFlag(language, window)) << "no Italian flag in the language window";
    const std::string main = waitForWindow([](const std::array<int, 4>& g) { return g[2] > 600 && g[3] > 400; });
    ASSERT_FALSE(main.empty()) << "no main window after the choice";
    std::ifstream file(settingsFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
        "<settings Language=\"1\"");
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
}

// Settings that cannot be kept at all (no settings folder: HOME unset, or
// HOME or XDG_CONFIG_HOME a file, which stops root too) brought the
// language window at every start and no word. After the language window,
// one box says the settings could not be saved, where and why, and the
// main window follows with no second box.
TEST_F(ProgramFirstStart, settingsThatCannotBeKeptAreSaidOnceAtStart)
{
    const fs::path scratch = fs::path(settingsFile).parent_path().parent_path() / "settings trouble";
    fs::create_directories(scratch);
    const fs::path aFile = scratch / "a file";
    std::ofstream(aFile) << "x";
    const std::string blocked = (aFile / "plenvue" / "application.settings.xml").string();
    const std::string homeBlocked = (aFile / ".config" / "plenvue" / "application.settings.xml").string();
    const struct {
        const char* what;
        std::optional<std::string> home;
        std::optional<std::string> config;
        // What the box names: the file and the system's reason, or the
        // variables that give no settings folder.
        std::vector<std::string> says;
    } rows[] = {
        {"XDG_CONFIG_HOME a file", std::getenv("HOME"), aFile.string(),
            {"\n" + blocked + "\n", std::strerror(ENOTDIR)}},
        {"HOME a file", aFile.string(), std::nullopt, {"\n" + homeBlocked + "\n", std::strerror(ENOTDIR)}},
        {"HOME unset", std::nullopt, std::nullopt, {"XDG_CONFIG_HOME", "HOME"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        {
            const std::optional<std::string> home
                = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
            const std::optional<std::string> config = std::getenv("XDG_CONFIG_HOME")
                ? std::optional<std::string>(std::getenv("XDG_CONFIG_HOME"))
                : std::nullopt;
            const auto set = [](const char* name, const std::optional<std::string>& value) {
                if (value)
                    ::setenv(name, value->c_str(), 1);
                else
                    ::unsetenv(name);
            };
            set("HOME", r.home);
            set("XDG_CONFIG_HOME", r.config);
            startProgram(false);
            set("HOME", home);
            set("XDG_CONFIG_HOME", config);
        }
        const std::string language
            = waitForWindow([](const std::array<int, 4>& g) { return g[2] == 500 && g[3] == 130; });
        ASSERT_FALSE(language.empty()) << "no language window";
        pt::Capture window;
        ASSERT_TRUE(clickItalianFlag(language, window)) << "no Italian flag in the language window";
        const std::string artifact = std::string("settingsNotSavedBox") + std::to_string(&r - rows);
        const std::string box = waitForBoxAndKeep(artifact.c_str());
        ASSERT_FALSE(box.empty()) << "no box about the settings";
        const std::string text = questionText(box);
        for (const std::string& part : r.says)
            EXPECT_NE(text.find(part), std::string::npos) << text;
        ASSERT_TRUE(answer(box, {"Return"}));
        const std::string main = waitForWindow([](const std::array<int, 4>& g) { return g[2] > 600 && g[3] > 400; });
        EXPECT_FALSE(main.empty()) << "no main window after the box";
        EXPECT_TRUE(firstLine({"xdotool", "search", "--onlyvisible", "--class", "zenity"}).empty()) << "a second box";
        ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
        EXPECT_EQ(program->waitForEnd(60), 0);
        std::ifstream file(aFile);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()), "x");
    }
}

// A signal while the language is asked, before any main window: the
// program ends with code 0 and writes no settings (nothing was chosen).
TEST_F(ProgramFirstStart, aTerminationSignalWhileTheLanguageIsAskedEndsItWithCodeZero)
{
    startProgram(false);
    const std::string language = waitForWindow([](const std::array<int, 4>& g) { return g[2] == 500 && g[3] == 130; });
    ASSERT_FALSE(language.empty()) << "no language window";
    ASSERT_EQ(::kill(program->pid, SIGTERM), 0);
    EXPECT_EQ(program->waitForEnd(60), 0);
    EXPECT_FALSE(fs::exists(settingsFile));
}

// What the X server says happens to the windows on its screen, as xev
// reports the root window's substructure events: each window's place and
// size, and whether it was mapped and unmapped. Read as it comes.
class rootWindowEvents {
public:
    struct window {
        int order = 0;
        bool mapped = false;
        bool unmapped = false;
        std::array<int, 4> geometry{0, 0, 0, 0};
    };

    rootWindowEvents()
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::vector<std::string> argv{"xev", "-root", "-event", "substructure", "-event", "property"};
        std::vector<char*> args;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        fd = pipeFds[0];
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    ~rootWindowEvents()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (fd >= 0)
            ::close(fd);
    }
    rootWindowEvents(const rootWindowEvents&) = delete;
    rootWindowEvents& operator=(const rootWindowEvents&) = delete;

    // True once xev listens: a property it is told of comes back (bounded).
    bool ready()
    {
        for (int attempt = 0; attempt < 300 && pid > 0; ++attempt) {
            pt::runProgram({"xprop", "-root", "-f", "PLENVUE_TEST_READY", "8s", "-set", "PLENVUE_TEST_READY", "1"});
            read();
            if (listening)
                return true;
            pause(100);
        }
        return false;
    }

    // Takes in what xev has printed so far.
    void read()
    {
        char buffer[4096];
        ssize_t n = 0;
        while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        // Events are blocks of lines with an empty line after each.
        for (std::size_t end; (end = text.find("\n\n")) != std::string::npos;) {
            take(text.substr(0, end));
            text.erase(0, end + 2);
        }
    }

    // The first window mapped on the screen (null before one is).
    const window* firstMapped() const
    {
        const window* first = nullptr;
        for (const auto& [id, w] : windows)
            if (w.mapped && (!first || w.order < first->order))
                first = &w;
        return first;
    }

private:
    void take(const std::string& event)
    {
        if (event.find("PLENVUE_TEST_READY") != std::string::npos)
            listening = true;
        const std::size_t at = event.rfind("window 0x");
        if (at == std::string::npos)
            return;
        const unsigned long id = std::strtoul(event.c_str() + at + 7, nullptr, 16);
        const bool created = event.find("CreateNotify") != std::string::npos;
        if (created)
            windows[id].order = ++made;
        window& w = windows[id];
        if (created || event.find("ConfigureNotify") != std::string::npos) {
            std::array<int, 4> g{};
            const std::size_t open = event.find('(', at);
            if (open != std::string::npos
                && std::sscanf(event.c_str() + open, "(%d,%d), width %d, height %d", &g[0], &g[1], &g[2], &g[3]) == 4)
                w.geometry = g;
        } else if (event.find("UnmapNotify") != std::string::npos) {
            w.unmapped = true;
        } else if (event.find("MapNotify") != std::string::npos) {
            w.mapped = true;
        }
    }

    pid_t pid = -1;
    int fd = -1;
    std::string text;
    bool listening = false;
    int made = 0;
    std::map<unsigned long, window> windows;
};

// The program on a wide screen of the X server's own, as a practice's
// monitor: the splash comes up in the middle of it, not where a 1280-wide
// screen's middle would be. Its place is what the X server reports; its
// picture is on the screen there. The program is held (SIGSTOP) between
// short runs, so that the look at the screen cannot come too late.
class ProgramOnAWideScreen : public Program {
protected:
    ProgramOnAWideScreen() { screenSize = "1920x1080x24"; }
};

TEST_F(ProgramOnAWideScreen, theSplashComesUpInTheMiddleOfTheScreen)
{
    if (!pt::onPath("xev") || !pt::onPath("xprop"))
        GTEST_SKIP() << "no xev or xprop";
    rootWindowEvents events;
    ASSERT_TRUE(events.ready()) << "xev does not report the root window's events";
    pt::Capture before;
    ASSERT_TRUE(pt::captureScreen(0, 0, 1920, 1080, before));
    startProgram();
    // The card's plain gradient 20 rows below its top edge.
    const rgb card{20 + 30 * 20 / 219, 70 + 60 * 20 / 219, 140 + 80 * 20 / 219};
    const auto end = clock_type::now() + std::chrono::seconds(60);
    std::optional<std::array<int, 4>> shown;
    pt::Capture screen;
    while (!shown && clock_type::now() < end) {
        events.read();
        const rootWindowEvents::window* splash = events.firstMapped();
        if (splash && splash->unmapped)
            break;
        ::kill(program->pid, SIGSTOP);
        events.read();
        if (splash) {
            // Placed where it shows, and its picture drawn there.
            const auto [x, y, w, h] = splash->geometry;
            if (x >= 0 && y >= 0 && x + w <= 1920 && y + h <= 1080 && w > 40 && h > 40) {
                pt::Capture probe;
                if (pt::captureScreen(x + w / 2, y + 20, 1, 1, probe) && probe.rgb(0, 0) == card) {
                    shown = splash->geometry;
                    ASSERT_TRUE(pt::captureScreen(0, 0, 1920, 1080, screen));
                }
            }
        }
        ::kill(program->pid, SIGCONT);
        if (!shown)
            pause(5);
    }
    ASSERT_TRUE(shown) << "the splash never showed its picture";
    pt::writeArtifact(screen, "app_frame", "splashOnAWideScreen");
    const auto [x, y, w, h] = *shown;
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 220);
    // Centred: as much room on either side, to the pixel.
    EXPECT_LE(std::abs(x - (1920 - (x + w))), 1) << "splash spans x = " << x << " .. " << x + w - 1;
    EXPECT_LE(std::abs(y - (1080 - (y + h))), 1) << "splash spans y = " << y << " .. " << y + h - 1;
    // On the screen: the card lies in the middle of the screen, and the
    // picture's cut-away top-left corner and the screen left of it show
    // what was there before.
    const auto at = [](const pt::Capture& c, int sx, int sy) { return c.rgb(sx, 1080 - 1 - sy); };
    EXPECT_EQ(at(screen, 960, y + 20), card);
    EXPECT_EQ(at(screen, x, y), at(before, x, y));
    EXPECT_EQ(at(screen, x - 2, 540), at(before, x - 2, 540));
}

} // namespace
