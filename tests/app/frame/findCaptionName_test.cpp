/*
 * Checks that a folder's caption file gives the program its title, extension dropped, with one
 * folder filled step by step so that later expectations also depend on the files already there.
 */
#include "app/frame/findCaptionName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

fs::path freshFolder(const char* name)
{
    const fs::path folder = fs::temp_directory_path() / name;
    fs::create_directories(folder);
    return folder;
}

TEST(findCaptionName, theFirstCaptionFileByNameTitlesTheProgram)
{
    const fs::path folder = freshFolder("program");
    // Starts non-empty, so an empty result proves that the call cleared it.
    std::string name = "stale";
    findCaptionName(name, folder.string());
    EXPECT_EQ(name, "");

    // The program's other files do not title it.
    std::ofstream(folder / "Plenvue logo.png") << "x";
    findCaptionName(name, folder.string());
    EXPECT_EQ(name, "");

    std::ofstream(folder / ".caption") << "";
    fs::create_directories(folder / "Aaa.caption"); // a folder does not count
    findCaptionName(name, folder.string());
    EXPECT_EQ(name, "");

    // The upper-case extension must match as well.
    std::ofstream(folder / "Studio Rossi.CAPTION") << "";
    findCaptionName(name, folder.string());
    EXPECT_EQ(name, "Studio Rossi");

    // Both caption files now exist, and Clinic wins by sorting before Studio Rossi, although it
    // was written later.
    std::ofstream(folder / "Clinic.caption") << "";
    findCaptionName(name, folder.string());
    EXPECT_EQ(name, "Clinic");
}

TEST(findCaptionName, aMissingFolderGivesNoName)
{
    std::string name = "stale";
    findCaptionName(name, (fs::temp_directory_path() / "nowhere").string());
    EXPECT_EQ(name, "");
}

} // namespace
