#include "platform/fs/files.h"
#include "platform/fs/find.h"
#include "platform/fs/folders.h"
#include "platform/fs/paths.h"

#include "tests/support/fileSizeLimit.h"
#include "tests/support/saveRules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(PlatFs, tempDirIsPrivateAndRemovedWithItsContents)
{
    std::string kept;
    {
        plat::fs::TempDir dir;
        ASSERT_FALSE(dir.path().empty());
        kept = dir.path();
        EXPECT_EQ(fs::path(kept).parent_path(), fs::path(std::getenv("TMPDIR")));
        EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all, fs::perms::owner_all);
        fs::create_directories(kept + "/a/b");
        std::ofstream(kept + "/a/b/c") << "x";
    }
    EXPECT_FALSE(fs::exists(kept));
}

// A temporary folder that cannot be made names the folder it was to be
// made in and the system's reason.
TEST(PlatFs, tempDirThatCannotBeMadeSaysWhereAndWhy)
{
    const std::string was = std::getenv("TMPDIR");
    const std::string missing = was + "/not-there";
    ::setenv("TMPDIR", missing.c_str(), 1);
    plat::fs::TempDir dir;
    ::setenv("TMPDIR", was.c_str(), 1);
    EXPECT_TRUE(dir.path().empty());
    EXPECT_EQ(dir.parent(), missing);
    EXPECT_EQ(dir.error(), ENOENT);
}

TEST(PlatFs, exclusiveCreationRefusesAnyExistingName)
{
    plat::fs::TempDir dir;
    const std::string f = dir.path() + "/f";
    EXPECT_EQ(plat::fs::createExclusiveFile(f), plat::fs::createResult::created);
    EXPECT_EQ(plat::fs::createExclusiveFile(f), plat::fs::createResult::exists);
    fs::create_symlink(dir.path() + "/nowhere", dir.path() + "/dangling");
    EXPECT_EQ(plat::fs::createExclusiveFile(dir.path() + "/dangling"), plat::fs::createResult::exists);
    EXPECT_FALSE(fs::exists(dir.path() + "/nowhere"));
    EXPECT_EQ(plat::fs::createExclusiveFolder(f), plat::fs::createResult::exists);
    EXPECT_EQ(plat::fs::createExclusiveFile(dir.path() + "/no/such"), plat::fs::createResult::failed);

    // A program started without standard input opens its first file as
    // descriptor 0: that file is made all the same.
    const int input = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
    ::close(0);
    const plat::fs::createResult withoutInput = plat::fs::createExclusiveFile(dir.path() + "/g");
    if (input >= 0) {
        ::dup2(input, 0);
        ::close(input);
    }
    EXPECT_EQ(withoutInput, plat::fs::createResult::created);
    EXPECT_TRUE(fs::is_regular_file(dir.path() + "/g"));
}

TEST(PlatFs, wildcardsAndListing)
{
    struct row {
        const char* pattern;
        const char* name;
        bool match;
    };
    const row rows[] = {{"*.stl", "A.STL", true}, {"*.stl", "a.stlx", false}, {"a?c", "abc", true},
        {"a?c", "ac", false}, {"*", "", true}, {"*a*b", "xxaxxb", true}, {"*a*b", "xxaxxbx", false}};
    for (const row& r : rows)
        EXPECT_EQ(plat::fs::wildcardMatch(r.pattern, r.name), r.match) << r.pattern << " " << r.name;

    plat::fs::TempDir dir;
    std::ofstream(dir.path() + "/b.txt") << "12";
    std::ofstream(dir.path() + "/.a") << "";
    std::ofstream(dir.path() + "/noext") << "";
    fs::create_directory(dir.path() + "/c");
    const auto all = plat::fs::list(dir.path(), "*.*"); // every entry, as on Windows
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].fileName, ".a");
    EXPECT_EQ(all[0].attributes, plat::fs::FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(all[1].fileName, "b.txt");
    EXPECT_EQ(all[1].attributes, plat::fs::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(all[1].size, 2u);
    EXPECT_EQ(all[2].attributes, plat::fs::FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(plat::fs::list(dir.path(), "*.TXT").size(), 1u);
    EXPECT_TRUE(plat::fs::list(dir.path() + "/missing").empty());
}

TEST(PlatFs, splitPathLikeTheRuntimeLibrary)
{
    const auto p = plat::fs::splitPath("C:\\data\\cases\\u.model.stl");
    EXPECT_EQ(p.drive, "C:");
    EXPECT_EQ(p.directory, "\\data\\cases\\");
    EXPECT_EQ(p.name, "u.model");
    EXPECT_EQ(p.extension, ".stl");
    const auto q = plat::fs::splitPath("/home/u/.config");
    EXPECT_EQ(q.directory, "/home/u/");
    EXPECT_EQ(q.name, "");
    EXPECT_EQ(q.extension, ".config");
}

TEST(ReplaceFileContents, replacesInOneStepAndKeepsThePermissionBits)
{
    plat::fs::TempDir dir;
    const std::string path = dir.path() + "/settings.xml";
    ASSERT_TRUE(plat::fs::replaceFileContents(path, "first", 5));
    ::chmod(path.c_str(), 0640);
    ASSERT_TRUE(plat::fs::replaceFileContents(path, "second", 6));

    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "second");
    struct stat st { };
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);

    // The shortest contents: a single byte, and none.
    for (const std::string contents : {"x", ""}) {
        ASSERT_TRUE(plat::fs::replaceFileContents(path, contents.data(), contents.size())) << contents.size();
        std::ifstream again(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()), contents);
    }
}

TEST(ReplaceFileContents, aFailedReplacementLeavesNoTemporaryFileBehind)
{
    plat::fs::TempDir dir;
    const std::string target = dir.path() + "/taken";
    std::filesystem::create_directory(target);
    EXPECT_FALSE(plat::fs::replaceFileContents(target, "x", 1));
    EXPECT_FALSE(plat::fs::replaceFileContents(dir.path() + "/missing/file", "x", 1));
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

// A replacement whose write fails part way (the disk fills up) keeps the
// old file byte for byte, leaves no temporary, and errno says why. So does
// a file saved in place (one with a second hard link): its new bytes are
// gathered first, so the limit stops the save before any old byte changes.
TEST(ReplaceFileContents, aWriteThatFailsPartWayKeepsTheOldFileAndSaysWhy)
{
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "in place" : "replaced");
        plat::fs::TempDir dir;
        const std::string path = dir.path() + "/kept.bin", second = dir.path() + "/second.bin";
        const std::string old(1000, 'o');
        ASSERT_TRUE(plat::fs::replaceFileContents(path, old.data(), old.size()));
        std::vector<std::string> names{path};
        if (hardLinked) {
            fs::create_hard_link(path, second);
            names.push_back(second);
            ASSERT_EQ(plat::fs::planSave(path).how, plat::fs::savePlan::way::inPlace);
        }
        const std::string longer(100000, 'n');
        {
            const plat::testing::fileSizeLimit fullDisk(4096);
            ASSERT_TRUE(fullDisk.active());
            errno = 0;
            EXPECT_FALSE(plat::fs::replaceFileContents(path, longer.data(), longer.size()));
            EXPECT_EQ(errno, EFBIG);
        }
        for (const std::string& name : names) {
            std::ifstream in(name, std::ios::binary);
            EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == old)
                << name;
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), names.size());

        // With room, a shorter content is cut to its length in every name.
        ASSERT_TRUE(plat::fs::replaceFileContents(path, "short", 5));
        std::ifstream in(names.back(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "short");

        // A folder that cannot hold the temporary: the reason is the system's.
        errno = 0;
        EXPECT_FALSE(plat::fs::replaceFileContents(path + "/below", "x", 1));
        EXPECT_EQ(errno, ENOTDIR);
    }
}

// A path that is a link, through a chain of two, one relative: the file at
// the end is replaced in its own folder, and both links stay links.
TEST(ReplaceFileContents, aLinkIsWrittenThroughAndStaysALink)
{
    plat::fs::TempDir dir;
    fs::create_directories(dir.path() + "/own/deeper");
    const std::string real = dir.path() + "/own/deeper/real.xml";
    std::ofstream(real) << "old";
    ::chmod(real.c_str(), 0640);
    fs::create_symlink("deeper/real.xml", dir.path() + "/own/middle");
    fs::create_symlink(dir.path() + "/own/middle", dir.path() + "/link.xml");
    ASSERT_TRUE(plat::fs::replaceFileContents(dir.path() + "/link.xml", "new", 3));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/link.xml"));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/own/middle"));
    std::ifstream in(real, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "new");
    struct stat st { };
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Nothing else in any of the folders.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/own"), fs::directory_iterator()), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() + "/own/deeper"), fs::directory_iterator()), 1);

    // A link to a file not there yet makes it, where the link points.
    fs::create_symlink("own/new.xml", dir.path() + "/dangling");
    ASSERT_TRUE(plat::fs::replaceFileContents(dir.path() + "/dangling", "made", 4));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "/dangling"));
    EXPECT_TRUE(fs::is_regular_file(dir.path() + "/own/new.xml"));
    // A loop of links is refused, and nothing is written.
    fs::create_symlink("loopB", dir.path() + "/loopA");
    fs::create_symlink("loopA", dir.path() + "/loopB");
    errno = 0;
    EXPECT_FALSE(plat::fs::replaceFileContents(dir.path() + "/loopA", "x", 1));
    EXPECT_EQ(errno, ELOOP);
}

// A save over a file the user already has keeps what a save of a desktop
// program keeps: the replacement through a temporary and a rename had
// replaced read-only files, dropped owners and groups, cut hard links and
// failed in folders the user may not write.
TEST(ReplaceFileContents, aSaveOverAFileKeepsWhatUsersExpect)
{
    const std::string bytes(100, 'n');
    EXPECT_EQ(
        testSupport::saveRuleFailures(
            [&](const std::string& path) { return plat::fs::replaceFileContents(path, bytes.data(), bytes.size()); },
            ".bin"),
        "");
}

// How each kind of file is saved over, and why one is refused, as a user
// other than root (root may write any file).
TEST(ReplaceFileContents, thePlanSaysHowAFileIsSavedAndWhyNot)
{
    const testSupport::sharedFolder base;
    ASSERT_FALSE(base.path().empty());
    using way = plat::fs::savePlan::way;
    const std::string failures = testSupport::asUserOtherThanRoot(base.path(), [](const fs::path& folder) {
        std::ofstream(folder / "plain") << "x";
        std::ofstream(folder / "readOnly") << "x";
        ::chmod((folder / "readOnly").c_str(), 0444);
        std::ofstream(folder / "linked") << "x";
        fs::create_hard_link(folder / "linked", folder / "second");
        fs::create_directories(folder / "locked");
        std::ofstream(folder / "locked" / "file") << "x";
        ::chmod((folder / "locked").c_str(), 0555);
        fs::create_directories(folder / "folder");
        const struct {
            const char* name;
            way how;
            int error;
        } rows[] = {{"plain", way::replace, 0}, {"missing", way::create, 0}, {"readOnly", way::refused, EACCES},
            {"linked", way::inPlace, 0}, {"locked/file", way::inPlace, 0}, {"folder", way::refused, EISDIR},
            {"plain/below", way::refused, ENOTDIR}};
        std::string out;
        for (const auto& r : rows) {
            const plat::fs::savePlan plan = plat::fs::planSave((folder / r.name).string());
            if (plan.how != r.how || plan.error != r.error)
                out += std::string(r.name) + ": way " + std::to_string(int(plan.how)) + ", error "
                    + std::to_string(plan.error) + "\n";
            // The save says the same reason.
            errno = 0;
            const bool saved = plat::fs::replaceFileContents((folder / r.name).string(), "new", 3);
            if (saved != (r.error == 0) || (!saved && errno != r.error))
                out += std::string(r.name) + ": saved " + std::to_string(saved) + ", errno " + std::to_string(errno)
                    + "\n";
        }
        ::chmod((folder / "locked").c_str(), 0755);
        return out;
    });
    EXPECT_EQ(failures, "");
}

// A long write (a recording) does not hold up the end of the process while
// it is open; a process that ends first removes its temporary, and the old
// file stays.
TEST(ReplaceFileContents, aLongWriteLeavesNoTemporaryWhenTheProcessEndsFirst)
{
    // A folder of the test's own: the end of the process removes every
    // temporary folder too.
    const fs::path folder = fs::path(std::getenv("TMPDIR")) / "recordings";
    fs::create_directories(folder);
    const std::string path = (folder / "recording.avi").string();
    std::ofstream(path) << "old";
    const int before = plat::fs::writesInProgress();
    plat::fs::fileReplacement recording(path, false);
    ASSERT_TRUE(recording.isOpen());
    ASSERT_TRUE(recording.write("new bytes", 9));
    EXPECT_EQ(plat::fs::writesInProgress(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    plat::fs::removeTemporaries();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    EXPECT_FALSE(recording.commit());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "old");
}

// A file saved in a folder open as a descriptor (an archive's entry) stays
// in that folder: a name that is not one name is refused, a link in its
// place is refused and left as it is, the file goes to the folder opened
// even once its path names another, and a process that ends first removes
// the temporary there.
TEST(ReplaceFileContents, aFileSavedInAnOpenFolderNeverLeavesIt)
{
    // A folder of the test's own: the end of the process removes every
    // temporary folder too.
    const fs::path base = fs::path(std::getenv("TMPDIR")) / "openFolder";
    const fs::path opened = base / "opened", outside = base / "outside";
    fs::create_directories(opened);
    fs::create_directories(outside);
    const int folder = ::open(opened.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    auto save = [&](const std::string& name, const std::string& bytes) {
        plat::fs::fileReplacement file(folder, name);
        const bool saved = file.write(bytes.data(), bytes.size()) && file.commit();
        return saved ? 0 : file.error();
    };
    auto read = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const char* name : {"", ".", "..", "a/b", "/f"})
        EXPECT_EQ(save(name, "x"), EINVAL) << name;
    EXPECT_EQ(save("f", "first"), 0);
    EXPECT_EQ(read(opened / "f"), "first");

    std::ofstream(outside / "target") << "outside";
    fs::create_symlink(outside / "target", opened / "link");
    EXPECT_EQ(save("link", "new"), ELOOP);
    EXPECT_TRUE(fs::is_symlink(opened / "link"));
    EXPECT_EQ(read(outside / "target"), "outside");

    // The folder's path comes to name the outside folder.
    const fs::path moved = base / "moved";
    fs::rename(opened, moved);
    fs::create_directory_symlink(outside, opened);
    EXPECT_EQ(save("f", "second"), 0);
    EXPECT_EQ(read(moved / "f"), "second");
    EXPECT_FALSE(fs::exists(outside / "f"));

    // Uncommitted when the process ends: the temporary goes, the file stays.
    {
        plat::fs::fileReplacement file(folder, "f");
        ASSERT_TRUE(file.write("third", 5));
        EXPECT_EQ(std::distance(fs::directory_iterator(moved), fs::directory_iterator()), 3);
        plat::fs::removeTemporaries();
        EXPECT_EQ(std::distance(fs::directory_iterator(moved), fs::directory_iterator()), 2);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_EQ(read(moved / "f"), "second");
    ::close(folder);
}

// Why a case path is not a file the reader can open: the system's own
// reason, a name longer than the system allows included.
TEST(PlatFs, whyNotRegularFileGivesTheSystemsReason)
{
    plat::fs::TempDir dir;
    std::ofstream(dir.path() + "/file") << "x";
    EXPECT_EQ(plat::fs::whyNotRegularFile(dir.path() + "/file"), "");
    EXPECT_EQ(plat::fs::whyNotRegularFile(dir.path()), "not a regular file");
    EXPECT_EQ(plat::fs::whyNotRegularFile(dir.path() + "/missing"), std::strerror(ENOENT));
    EXPECT_EQ(plat::fs::whyNotRegularFile(dir.path() + "/" + std::string(300, 'n')), std::strerror(ENAMETOOLONG));
}

TEST(PlatFs, userFoldersFollowXdgThenHome)
{
    const std::string config = std::getenv("XDG_CONFIG_HOME");
    const std::string data = std::getenv("XDG_DATA_HOME");
    const std::string home = std::getenv("HOME");
    EXPECT_EQ(plat::fs::configFolder(), config + "/plenvue");
    EXPECT_EQ(plat::fs::dataFolder(), data + "/plenvue");
    // A relative value does not count; the home folder's defaults apply.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(plat::fs::configFolder(), home + "/.config/plenvue");
    EXPECT_EQ(plat::fs::dataFolder(), home + "/.local/share/plenvue");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
}
