/*
 * Checks the file, path, process and desktop helpers against real files and real child processes.
 * Work happens under the folder that TMPDIR names, which has to exist and start without the names
 * the tests expect to be free. Desktop programs are replaced by shell scripts put first on PATH,
 * time by a fake clock, and the folder dialog by scripted answers. PATH, TZ and the working
 * directory belong to the whole process, so tests that change PATH or the working directory put
 * them back.
 */
#include "engine/system/winBaseHelpers.h"

#include "platform/dialog/scriptedProvider.h"
#include "platform/fs/find.h"
#include "platform/proc/proc.h"
#include "platform/shell/spawn.h"
#include "platform/time/clock.h"
#include "platform/win/errors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VYR::SYSTEM::winBaseHelpers;
namespace fs = std::filesystem;

namespace {

// TMPDIR must be set, since a string cannot be built from the null pointer getenv returns
// otherwise.
std::string tmp() { return std::getenv("TMPDIR"); }

// A file that cannot be opened reads as empty text, so a missing file shows up as a failed
// comparison.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The temporary stream closes at the end of the statement, so the text is on disk before the
// caller goes on. Older contents are replaced.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// Puts a folder of fake programs first on PATH for the lifetime of the
// object; each fake writes its arguments, one a line, to <name>.args.
struct fakePrograms {
    std::string folder = tmp() + "/fakebin";
    // Read before the constructor body changes PATH, so the destructor can restore the former
    // value.
    std::string oldPath = std::getenv("PATH");
    explicit fakePrograms(std::initializer_list<std::pair<const char*, int>> programs)
    {
        fs::create_directories(folder);
        for (const auto& [name, exitCode] : programs) {
            const std::string script = folder + "/" + name;
            // The quoted "$@" keeps an argument with spaces on one line, and each run overwrites
            // the arguments of the run before. The script then ends with the exit code the test
            // asked for.
            writeFile(script,
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + folder + "/" + name
                    + ".args\"\nexit " + std::to_string(exitCode) + "\n");
            ::chmod(script.c_str(), 0755);
        }
        ::setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    }
    ~fakePrograms() { ::setenv("PATH", oldPath.c_str(), 1); }
    std::string args(const std::string& name) { return readAll(folder + "/" + name + ".args"); }
};

} // namespace

TEST(WinBaseHelpers, pathPiecesInBothForms)
{
    winBaseHelpers h;
    EXPECT_EQ(h.getExtension("name"), "");
    EXPECT_EQ(h.getExtension("C:\\a.b\\c.tar.gz"), ".gz");
    EXPECT_EQ(h.getFileNameExtension("C:\\a\\b.stl"), "b.stl");
    // The folder part keeps its separators at both ends but leaves out the drive.
    EXPECT_EQ(h.getPath("C:\\a\\b.stl"), "\\a\\");
    EXPECT_EQ(h.getDrive("C:\\a\\b.stl"), "C:");
    EXPECT_EQ(h.getFileName("C:\\a\\b.stl"), "b");
    EXPECT_EQ(h.getFileNameExtension("/a/b.stl"), "b.stl");
    EXPECT_EQ(h.getPath("/a/b.stl"), "/a/");
    EXPECT_EQ(h.getDrive("/a/b.stl"), "");
    EXPECT_EQ(h.getExtension("C:\\a.b\\c"), ""); // a dot in a folder name is no extension
    EXPECT_EQ(h.getFileName("/a.b/c"), "c");

    // Each getter keeps its own result: one call leaves the others' results.
    const std::string& extension = h.getExtension("D:\\m\\lower.ply");
    const std::string& nameExtension = h.getFileNameExtension("D:\\m\\lower.ply");
    const std::string& name = h.getFileName("D:\\n\\upper.stl");
    const std::string& folder = h.getPath("D:\\p\\q.obj");
    const std::string& drive = h.getDrive("E:\\r.txt");
    EXPECT_EQ(extension, ".ply");
    EXPECT_EQ(nameExtension, "lower.ply");
    EXPECT_EQ(name, "upper");
    EXPECT_EQ(folder, "\\p\\");
    EXPECT_EQ(drive, "E:");
    std::string out;
    // The static form writes into the caller's string and keeps the case of the extension.
    winBaseHelpers::getExtension("/cases/u.STL", out);
    EXPECT_EQ(out, ".STL");
    winBaseHelpers::getApplicationPath(out);
    ASSERT_FALSE(out.empty());
    // The closing slash lets a file name be appended directly, as the next check does with the
    // test program's own name.
    EXPECT_EQ(out.back(), '/');
    EXPECT_TRUE(fs::exists(out + "test_engine_system"));
}

TEST(WinBaseHelpers, relativeAndAbsolutePaths)
{
    struct row {
        const char* path;
        const char* base;
        const char* expected;
    };
    winBaseHelpers h;
    const row rel2abs[] = {
        {"..\\models\\u.stl", "C:\\data\\cases", "C:\\data\\models\\u.stl"},
        {"../models/u.stl", "/data/cases", "/data/models/u.stl"},
        {"..\\..\\..\\x", "C:\\data", "C:\\x"}, // extra ".." stop at the root
        {"../../../x", "/data", "/x"},
        {"../../x/./y", "data", "x/./y"}, // a relative base empties, then goes on
        {"a", "D:\\x", "D:\\x\\a"},
        {"E:\\y", "D:\\x", "E:\\y"},  // different drives
        {"z:a", "Z:\\x", "Z:\\x\\a"}, // drives alike whatever their case
        {"", "/data", ""},
        {"a/b", "", "a/b"},
        {"..", "/", "/"},
    };
    for (const row& r : rel2abs)
        EXPECT_EQ(h.getRel2AbsPath(r.path, r.base), r.expected) << r.path << " on " << r.base;
    // The base counts as a folder: "C:\data\a.txt" and "C:\data\sub" share "C:\data", so one step
    // up leaves "sub" and gives "..\a.txt". Equal paths give an empty result, and a path on
    // another drive comes back whole.
    const row abs2rel[] = {
        {"C:\\data\\a.txt", "C:\\data\\sub", "..\\a.txt"}, {"C:\\data\\cases\\x.stl", "C:\\data", "cases\\x.stl"},
        {"C:\\data", "C:\\data", ""}, {"C:\\x\\y.txt", "D:\\x", "C:\\x\\y.txt"},
        {"/data/a.txt", "/data/sub", "../a.txt"}, {"/data/cases/x.stl", "/data", "cases/x.stl"},
        {"/home/u", "/home/u", ""}, {"/Data/a", "/data/b", "../../Data/a"}, // byte for byte
        {"c:\\data\\a.txt", "C:\\data", "a.txt"},                           // drives alike whatever their case
        {"z:\\data\\a.txt", "Z:\\data", "a.txt"},                           // to the last letter
    };
    for (const row& r : abs2rel)
        EXPECT_EQ(h.getAbs2RelPath(r.path, r.base), r.expected) << r.path << " on " << r.base;
}

TEST(WinBaseHelpers, uniqueSuffixTable)
{
    // Day 5, 14 h (e), 7 min, 9 s, 123 ms (7b).
    const char* shortFirst[] = {"9", "7b", "97b", "797b", "e797b", "5e797b", "5e797b6", "5e797b7"};
    // The pieces are hexadecimal without padding. The short order starts with the seconds, then
    // the milliseconds, then joins both and adds minute, hour and day in turn; from index 6 on,
    // the index itself is appended. The long order starts with all the pieces and appends the
    // index from 1 on.
    const char* longFirst[] = {"5e797b", "5e797b1", "5e797b2", "5e797b3", "5e797b4", "5e797b5", "5e797b6", "5e797b7"};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(winBaseHelpers::uniqueSuffix(i, true, 5, 14, 7, 9, 123), shortFirst[i]) << i;
        EXPECT_EQ(winBaseHelpers::uniqueSuffix(i, false, 5, 14, 7, 9, 123), longFirst[i]) << i;
    }
    // Day 1f, hour 17, minute 3b, second 3b, milliseconds 3e7, then index 10 as "a".
    EXPECT_EQ(winBaseHelpers::uniqueSuffix(10, true, 31, 23, 59, 59, 999), "1f173b3b3e7a");
}

TEST(WinBaseHelpers, uniqueNamesAreReservedWithoutFollowingLinks)
{
    ::setenv("TZ", "UTC", 1);
    // The second argument is the date in nanoseconds. 1267780020 is 09:07:00 UTC on that day; the
    // two seven-minute terms cancel, and five hours and nine seconds make it 14:07:09.
    plat::time::FakeClock clock(0, (int64_t(1267780020) + 9 - 7 * 60 + 7 * 60 + 5 * 3600) * 1000000000 + 123000000);
    plat::time::ScopedClock use(clock); // 2010-03-05 14:07:09.123
    const std::string folder = tmp() + "/";
    std::string out;
    // The three flags choose the short order, upper case, and whether the name is reserved by
    // creating it.
    ASSERT_TRUE(winBaseHelpers::getUniqueFilename(out, folder, "snap", ".png", true, false, false));
    EXPECT_EQ(out, folder + "snap9.png");
    EXPECT_FALSE(fs::exists(out)); // not reserved without create

    // A planted link under the first candidate must not redirect the file.
    writeFile(folder + "victim", "keep");
    fs::create_symlink(folder + "victim", folder + "snap9.png");
    ASSERT_TRUE(winBaseHelpers::getUniqueFilename(out, folder, "snap", ".png", true, false, true));
    // The link occupies "snap9.png", so the search moves on to the second suffix, the
    // milliseconds.
    EXPECT_EQ(out, folder + "snap7b.png");
    EXPECT_EQ(readAll(folder + "victim"), "keep");
    EXPECT_EQ(fs::file_size(out), 0u);
    // The reserved file may be read and written by its owner and by nobody else.
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Taken names move on; upper case covers base and digits.
    ASSERT_TRUE(winBaseHelpers::getUniqueFilename(out, folder, "snap", ".png", true, false, true));
    EXPECT_EQ(out, folder + "snap97b.png");
    ASSERT_TRUE(winBaseHelpers::getUniqueFilename(out, folder, "snap", ".png", false, true, true));
    // Upper case leaves the extension alone. The long order finds its first candidate free, so no
    // index is appended.
    EXPECT_EQ(out, folder + "SNAP5E797B.png");

    ASSERT_TRUE(winBaseHelpers::getUniqueFoldername(out, folder, "case", true, false, true));
    EXPECT_EQ(out, folder + "case9");
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(fs::is_empty(out));

    // A folder that cannot be written gives no name.
    EXPECT_FALSE(winBaseHelpers::getUniqueFilename(out, folder + "missing/", "x", ".y", true, false, true));
    // Failure clears the name, so the one from the call before cannot be taken for a new one.
    EXPECT_TRUE(out.empty());
}

TEST(WinBaseHelpers, creationDateText)
{
    ::setenv("TZ", "UTC", 1);
    // The day comes before the month: this is 5 March.
    EXPECT_EQ(winBaseHelpers::formatFileDate(int64_t(1267780020) * 1000000000), "05/03/2010 09:07");
    const std::string file = tmp() + "/dated";
    writeFile(file, "x");
    std::string out = "unchanged";
    ASSERT_TRUE(winBaseHelpers::getFileCreationDate(file, out));
    // The creation time is not known beforehand, so the expected text is made from the time the
    // platform layer reports for the same file.
    plat::fs::FindData data;
    ASSERT_TRUE(plat::fs::findData(file, data));
    EXPECT_EQ(out, winBaseHelpers::formatFileDate(data.creationTime));
    out = "unchanged";
    EXPECT_FALSE(winBaseHelpers::getFileCreationDate(tmp() + "/missing", out));
    // Unlike the unique-name helpers, a failed call here leaves the caller's string as it was.
    EXPECT_EQ(out, "unchanged");
}

TEST(WinBaseHelpers, removalNeverFollowsLinks)
{
    const std::string outside = tmp() + "/outside";
    fs::create_directories(outside);
    writeFile(outside + "/precious", "p");
    const std::string tree = tmp() + "/tree";
    fs::create_directories(tree + "/sub/deeper");
    writeFile(tree + "/sub/deeper/a.stl", "a");
    // A dot file has to go too, or the folder would not be empty and could not be removed.
    writeFile(tree + "/.hidden", "h");
    // The link itself must go with the tree, while the folder it points to keeps its contents.
    fs::create_directory_symlink(outside, tree + "/sub/link");
    EXPECT_TRUE(winBaseHelpers::folderExists(tree + "/sub"));
    // A folder counts as existing here as well, so a true result does not mean a regular file.
    EXPECT_TRUE(winBaseHelpers::fileExists(tree + "/sub"));
    winBaseHelpers::removeFolder(tree.c_str());
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_TRUE(fs::exists(outside + "/precious"));

    const std::string filtered = tmp() + "/filtered";
    // A folder whose name fits the filter: only files are removed, so it has to survive.
    fs::create_directories(filtered + "/keep.STL");
    writeFile(filtered + "/a.stl", "a");
    writeFile(filtered + "/B.Stl", "b");
    writeFile(filtered + "/c.ply", "c");
    // The filter ignores case, so "B.Stl" goes along with "a.stl".
    winBaseHelpers::removeAllFilterFile(filtered + "/", "*.stl");
    EXPECT_FALSE(fs::exists(filtered + "/a.stl"));
    EXPECT_FALSE(fs::exists(filtered + "/B.Stl"));
    EXPECT_TRUE(fs::exists(filtered + "/c.ply"));
    EXPECT_TRUE(fs::is_directory(filtered + "/keep.STL"));
}

TEST(WinBaseHelpers, processesStartFromArgumentVectors)
{
    const std::string dir = tmp() + "/work";
    fs::create_directories(dir);
    // The last argument makes the call wait until the program has ended, so its file is there for
    // the next check.
    EXPECT_TRUE(winBaseHelpers::executeProcess({"touch", "made"}, dir, 0xFFFFFFFF));
    EXPECT_TRUE(fs::exists(dir + "/made"));
    // With no program name given, the first word of the command line is the program. The quotes
    // hold "a b" together as one argument.
    EXPECT_TRUE(winBaseHelpers::executeProcess("", "touch \"a b\" c;rm", dir, 0xFFFFFFFF));
    EXPECT_TRUE(fs::exists(dir + "/a b"));
    EXPECT_TRUE(fs::exists(dir + "/c;rm")); // no shell reads the semicolon
    EXPECT_FALSE(winBaseHelpers::executeProcess({"plenvue-no-such-program"}, dir, 0));
    // Cleared first, so that the 2 read below can only come from the failed start.
    plat::win::setLastError(0);
    EXPECT_FALSE(plat::shell::spawn({"plenvue-no-such-program"}).started());
    EXPECT_EQ(plat::win::getLastError(), 2u) << "ERROR_FILE_NOT_FOUND";

    // A backslash before a quote makes the quote literal. Two before a quote give one backslash,
    // and the quote then opens a quoted part, which is why "g h" stays joined to "f\". Backslashes
    // not followed by a quote are kept, all four of them in the last word.
    EXPECT_EQ(plat::shell::splitCommandLine(R"(a "b c" d\"e f\\"g h" i\\\\j)"),
        (std::vector<std::string>{"a", "b c", "d\"e", "f\\g h", "i\\\\\\\\j"}));
}

TEST(WinBaseHelpers, killByNameSeesTheUsersProcesses)
{
    // An empty name and one of 261 characters give 632, while a usable name that no process bears
    // gives 603.
    EXPECT_EQ(winBaseHelpers::killProc32ByName(""), 632);
    EXPECT_EQ(winBaseHelpers::killProc32ByName(std::string(261, 'x')), 632);
    EXPECT_EQ(winBaseHelpers::killProc32ByName("plenvue-no-such-program"), 603);
    // A copy of sleep under a name holding this process's id, so that the kill by name cannot hit
    // another program.
    const std::string sleeper = tmp() + "/PlenvueSleeper" + std::to_string(::getpid());
    fs::copy_file("/bin/sleep", sleeper);
    ::chmod(sleeper.c_str(), 0755);
    plat::shell::Child child = plat::shell::spawn({sleeper, "30"});
    ASSERT_TRUE(child.started());
    EXPECT_FALSE(child.wait(20));
    // The name matches whatever its case, and with an ".EXE" ending that the program file does not
    // have.
    EXPECT_EQ(winBaseHelpers::killProc32ByName("plenvuesleeper" + std::to_string(::getpid()) + ".EXE"), 0);
    ASSERT_TRUE(child.wait(5000));
    // 128 plus the signal number, 9 for SIGKILL: the child was ended and did not run out its 30
    // seconds.
    EXPECT_EQ(child.exitCode(), 128 + 9);
}

TEST(WinBaseHelpers, mailAndPrintGoThroughTheDesktopPrograms)
{
    fakePrograms fakes({{"xdg-email", 0}, {"lp", 0}});
    const std::string shot = tmp() + "/snap shot.png";
    writeFile(shot, "png");
    EXPECT_TRUE(winBaseHelpers::sendMail(shot, "snap shot.png", "Case 7", "See the model", "dr@example.org", "Dr"));
    // The path with a space arrives as a single argument and the recipient comes last. Neither the
    // attachment's display name nor the recipient's name is passed on.
    EXPECT_EQ(
        fakes.args("xdg-email"), "--subject\nCase 7\n--body\nSee the model\n--attach\n" + shot + "\ndr@example.org\n");
    EXPECT_TRUE(winBaseHelpers::sendMail(shot, "", "s", "b", "", ""));
    EXPECT_EQ(fakes.args("xdg-email"), "--subject\ns\n--body\nb\n--attach\n" + shot + "\n");
    // A recipient that starts with a dash would be read by xdg-email as an option, so the call is
    // refused.
    EXPECT_FALSE(winBaseHelpers::sendMail(shot, "", "s", "b", "--cc=evil@example.org", ""));
    // xdg-email refuses an empty option text: an empty subject or body is left out.
    EXPECT_TRUE(winBaseHelpers::sendMail(shot, "snapshot.png", "", "", "", ""));
    EXPECT_EQ(fakes.args("xdg-email"), "--attach\n" + shot + "\n");

    const fs::path previous = fs::current_path();
    // The file is given by its bare name, so the working directory decides which absolute path lp
    // receives.
    fs::current_path(tmp());
    EXPECT_TRUE(winBaseHelpers::printOut(0, "-snap.png")); // made absolute, after "--"
    fs::current_path(previous);
    EXPECT_EQ(fakes.args("lp"), "--\n" + tmp() + "/-snap.png\n");
}

TEST(WinBaseHelpers, mailAndPrintNeverWaitForTheProgramWhichIsReapedWhenItEnds)
{
    // An xdg-email that runs the mail program itself stays until the message
    // is closed; an lp whose printer server does not answer stays too. Here
    // each stays until the test makes a file.
    const std::pair<std::string, std::function<bool()>> handOvers[] = {
        {"xdg-email", [] { return winBaseHelpers::sendMail(tmp() + "/snap.png", "snapshot.png", "", "", "", ""); }},
        {"lp", [] { return winBaseHelpers::printOut(0, tmp() + "/snap.bmp"); }},
    };
    for (const auto& [program, handOver] : handOvers) {
        SCOPED_TRACE(program);
        const std::string folder = tmp() + "/bin-" + program, closed = folder + "/closed", pidFile = folder + "/pid";
        fs::create_directories(folder);
        // The script writes its process id to a second file and renames it, so the test never
        // reads a half-written id. The loop gives up after 1200 rounds of 0.05 seconds, about a
        // minute, so a failed test leaves no script running for good.
        writeFile(folder + "/" + program,
            "#!/bin/sh\necho $$ > '" + pidFile + ".new'\nmv '" + pidFile + ".new' '" + pidFile
                + "'\ni=0\nwhile [ ! -e '" + closed + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
        ::chmod((folder + "/" + program).c_str(), 0755);
        // The old PATH stays behind the new folder, because the script itself needs mv and sleep
        // from it.
        const std::string oldPath = std::getenv("PATH");
        ::setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
        EXPECT_TRUE(handOver());
        ::setenv("PATH", oldPath.c_str(), 1);
        // Polls every 10 ms for up to 30 seconds, then asks once more for the final answer.
        const auto waitFor = [](const std::function<bool()>& done) {
            for (int i = 0; i < 3000 && !done(); ++i)
                ::usleep(10000);
            return done();
        };
        ASSERT_TRUE(waitFor([&] { return fs::exists(pidFile); }));
        // The id ends at the newline that echo wrote; cutting it off gives the name of the
        // process's entry under /proc.
        const std::string proc = "/proc/" + readAll(pidFile).substr(0, readAll(pidFile).find('\n'));
        EXPECT_TRUE(fs::exists(proc)); // back while the program still runs

        // Once it ends it leaves no zombie behind.
        writeFile(closed, "");
        // An ended process keeps its /proc entry until its parent collects it, so the entry
        // disappearing proves that it was reaped.
        EXPECT_TRUE(waitFor([&] { return !fs::exists(proc); })) << proc << " was not reaped";
    }
}

TEST(WinBaseHelpers, failingDesktopProgramsReportFalse)
{
    // Both scripts end at once with a code other than 0, and the helpers report that as false
    // although they do not wait for a program that stays open.
    fakePrograms fakes({{"xdg-email", 3}, {"lp", 1}});
    EXPECT_FALSE(winBaseHelpers::sendMail("/x", "", "s", "b", "", ""));
    EXPECT_FALSE(winBaseHelpers::printOut(0, "/x"));
    // PATH is replaced here, not extended, so neither the scripts nor an installed mail program
    // can be found.
    const std::string path = std::getenv("PATH");
    ::setenv("PATH", (tmp() + "/no-programs").c_str(), 1);
    EXPECT_FALSE(winBaseHelpers::sendMail("/x", "", "s", "b", "", "")); // no mail program at all
    ::setenv("PATH", path.c_str(), 1);
}

// The folder chooser is the desktop's own dialog; nothing had to be
// installed first (nothing was, so no folder could ever be chosen).
TEST(WinBaseHelpers, theFolderChooserIsTheDesktopsDialog)
{
    using plat::dialog::ScriptedProvider;
    ScriptedProvider* script = plat::dialog::scriptedProvider();
    ASSERT_NE(script, nullptr);
    // Drops expectations left by an earlier test, which would otherwise spoil the count at the
    // end.
    script->clear();
    // Two dialogs are scripted in the order they will open, each recognised by its title: the
    // first is cancelled, the second accepted with a folder.
    script->expect(ScriptedProvider::Kind::BrowseFolder, "Choose", ScriptedProvider::Answer{0, false, {}, 0});
    script->expect(
        ScriptedProvider::Kind::BrowseFolder, "cases", ScriptedProvider::Answer{0, true, "/chosen/cases", 0});
    std::string folder = "kept";
    EXPECT_FALSE(winBaseHelpers::browseFolders(0, folder, "Choose")); // cancelled
    EXPECT_EQ(folder, "kept");
    EXPECT_TRUE(winBaseHelpers::browseFolders(0, folder, "cases"));
    EXPECT_EQ(folder, "/chosen/cases");
    // Both answers were used up, so each call did open a dialog.
    EXPECT_EQ(script->pendingExpectations(), 0u);
}

TEST(WinBaseHelpers, processorDescription)
{
    uint32_t mhz = 1;
    std::string vendor = "x", name = "x", id = "x";
    // The values depend on the machine, so only success is checked here; the parsing is checked
    // below on fixed text.
    EXPECT_TRUE(winBaseHelpers::getProcessorInfoFromRegistry(mhz, vendor, name, id));
    plat::proc::cpuInfo info;
    // Two processors are listed and the first one wins, so the vendor "Other" must not appear. The
    // tabs before the colons are not part of the keys.
    ASSERT_TRUE(plat::proc::readCpuInfo(info,
        "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\n"
        "model\t\t: 158\nmodel name\t: Intel(R) Core(TM) i7\nstepping\t: 10\n"
        "cpu MHz\t\t: 2903.998\n\nprocessor\t: 1\nvendor_id\t: Other\n"));
    // The fraction of 2903.998 is cut off, not rounded.
    EXPECT_EQ(info.mhz, 2903u);
    EXPECT_EQ(info.vendor, "GenuineIntel");
    EXPECT_EQ(info.name, "Intel(R) Core(TM) i7");
    // Put together from the separate family, model and stepping lines.
    EXPECT_EQ(info.identifier, "x86 Family 6 Model 158 Stepping 10");
}
