#include "app/cases/databaseWorkSheet.h"
#include "app/cases/gwCase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/cases/caseHost.h"
#include "app/cases/dB.h"
#include "app/cases/workSheet.h"
#include "platform/fs/folders.h"
#include "platform/time/clock.h"
#include "tests/app/cases/caseFixtures.h"

namespace {

// The worksheet's case rows come from the store, also on a data folder
// where no database window ever created the tables.
TEST(databaseWorkSheet, caseRowSlotsUseTheStoreOnAFreshDataFolder)
{
    dB store;
    caseHost host;
    caseDatabase& slots = host.database;
    connectCaseDatabase(host, store);
    std::vector<std::string> files;
    const auto collect = [&](const std::string& name) { files.push_back(name); };
    ASSERT_TRUE(slots.selectAllCases(collect));
    EXPECT_TRUE(files.empty());
    ASSERT_TRUE(slots.addCase("C-00001/case.xml", "P-001"));
    ASSERT_TRUE(slots.addCase("C-00002/case.xml", ""));
    EXPECT_FALSE(slots.addCase("C-00002/case.xml", ""));
    ASSERT_TRUE(slots.selectAllCases(collect));
    EXPECT_EQ(files, (std::vector<std::string>{"C-00001/case.xml", "C-00002/case.xml"}));
}

// The worksheet's own store follows its application: a configured data
// folder holds both the saved case and the database row that registers it,
// also when that folder is not the user's default one, and a worksheet
// numbers its next new case after the rows stored there.
TEST(databaseWorkSheet, theWorksheetsStoreAndTheSavedCasesShareOneDataFolder)
{
    casetest::caseTestHost host;
    const std::filesystem::path data = host.root / "configured" / "plenvue";
    ASSERT_NE(data.string(), plat::fs::dataFolder());
    std::filesystem::create_directories(data / "OrthoData");
    host.settings.dataFolder = data.string();
    const std::vector<std::string> info = {"a2", "Surgery", "a4", "Doctor", "a6", "a7", "P-1", "Patient", "a10", "a11",
        "Street", "Town", "Land", "1970-03-05", "chart", "F"};
    // Worksheets as the program has them: no case rows but their own store's.
    orthoWorkSheet saved;
    saved.setApplication(&host.app);
    saved.programFolder = host.sheet.programFolder;
    ASSERT_TRUE(saved.newCase(info));
    EXPECT_EQ(saved.getCaseId(), "C-00001");
    casetest::makeTetra(saved.getOrthoModelSet(0).mesh(0));
    casetest::makeTetra(saved.getOrthoModelSet(0).mesh(1));
    saved.getOrthoModelSet(0).setFlag(modelSet::LOADED);
    ASSERT_TRUE(saved.writeCaseToFile());
    EXPECT_TRUE(std::filesystem::exists(data / "OrthoData" / "C-00001" / "case.xml"));
    EXPECT_TRUE(std::filesystem::exists(data / dB::FILE_NAME));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(plat::fs::dataFolder()) / dB::FILE_NAME));
    EXPECT_EQ(saved.database.filePath(), (data / dB::FILE_NAME).string());
    std::vector<std::string> files;
    ASSERT_TRUE(saved.host.database.selectAllCases([&](const std::string& f) { files.push_back(f); }));
    EXPECT_EQ(files, std::vector<std::string>{"C-00001/case.xml"});

    orthoWorkSheet next;
    next.setApplication(&host.app);
    ASSERT_TRUE(next.newCase(info));
    EXPECT_EQ(next.getCaseId(), "C-00002");
}

TEST(databaseWorkSheet, passesCaseCodesAndPathsOfTheWorksheet)
{
    casetest::caseTestHost host;
    databaseWorkSheet link(host.sheet);
    EXPECT_EQ(link.formatCaseCode(7), "C-00007");
    EXPECT_EQ(link.formatCaseCode(123456), "C-123456");
    EXPECT_EQ(link.getCaseFilePath("C-00007/case.xml"), host.savedCases() + "C-00007/case.xml");
    int number = 0, version = 0;
    std::vector<std::string> upper, lower;
    EXPECT_FALSE(link.readCaseFromFile("/nonexistent/case.xml", number, version, upper, lower));
    // A saved case hands back its number and its file version apart.
    const std::filesystem::path saved = host.root / "C-00012.xml";
    std::ofstream(saved) << "<CASE Id=\"12\" Version=\"1\" Mesh0=\"u.m\" Mesh1=\"l.m\"/>";
    ASSERT_TRUE(link.readCaseFromFile(saved.string(), number, version, upper, lower));
    EXPECT_EQ(number, 12);
    EXPECT_EQ(version, 1);
    EXPECT_EQ(upper, std::vector<std::string>{"u.m"});
    EXPECT_EQ(lower, std::vector<std::string>{"l.m"});
}

} // namespace

namespace {

// A case row decides what a case delete removes: only a folder directly in
// the saved-cases folder, never that folder itself, nothing a link leads
// out of it.
TEST(caseFolderToDiscard, onlyAFolderDirectlyInTheSavedCasesFolder)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / "discard";
    const fs::path cases = root / "OrthoData";
    fs::create_directories(cases / "CASE_1");
    fs::create_directories(cases / "CASE_2" / "inner");
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", cases / "LINKED");
    const struct {
        fs::path path;
        fs::path folder;
    } rows[] = {
        {cases / "CASE_1" / "case.xml", cases / "CASE_1"},
        {cases / "CASE_9" / "case.xml", cases / "CASE_9"},
        {cases / "case.xml", {}},
        {cases / "CASE_2" / "inner" / "case.xml", {}},
        {cases / ".." / "elsewhere" / "case.xml", {}},
        {cases / "LINKED" / "case.xml", {}},
        {cases / "CASE_1" / "..", {}},
        {fs::path("/etc/case.xml"), {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(caseFolderToDiscard(cases.string(), r.path.string()), r.folder.string()) << r.path;
    EXPECT_EQ(caseFolderToDiscard("", (cases / "CASE_1" / "case.xml").string()), "");
}

// A discarded case folder is moved aside under its own path, "_trash_" and
// the local day, hour, minute, second and millisecond in hexadecimal.
TEST(caseFolderToDiscard, theFolderMovedAsideIsNamedByTheLocalTime)
{
    // 2023-11-14 22:13:20.250 UTC; local fields as the machine has them.
    plat::time::FakeClock clock(0, 1700000000250LL * 1000000LL);
    plat::time::ScopedClock scoped(clock);
    const plat::time::SYSTEMTIME t = plat::time::localTime();
    std::string digits;
    for (unsigned v : {unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute), unsigned(t.wSecond), 250u}) {
        std::ostringstream hex;
        hex << std::hex << v;
        digits += hex.str();
    }
    EXPECT_EQ(discardedCaseFolderName("/data/OrthoData/C-00007"), "/data/OrthoData/C-00007_trash_" + digits);
    EXPECT_EQ(discardedCaseFolderName("/data/OrthoData/C-00007/"), "/data/OrthoData/C-00007_trash_" + digits);
}

} // namespace
