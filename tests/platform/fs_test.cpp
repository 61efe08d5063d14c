#include "platform/fs/files.h"
#include "platform/fs/find.h"
#include "platform/fs/folders.h"
#include "platform/fs/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
