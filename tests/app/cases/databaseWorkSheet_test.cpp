#include "app/cases/databaseWorkSheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cases/caseHost.h"
#include "app/cases/dB.h"
#include "app/cases/workSheet.h"

namespace {

// The worksheet's case rows come from the store, also on a data folder
// where no database window ever created the tables.
TEST(databaseWorkSheet, caseRowSlotsUseTheStoreOnAFreshDataFolder)
{
    dB store;
    caseDatabase slots;
    connectCaseDatabase(slots, store);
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

TEST(databaseWorkSheet, passesCaseCodesAndPathsOfTheWorksheet)
{
    orthoWorkSheet sheet;
    databaseWorkSheet link(sheet);
    EXPECT_EQ(link.formatCaseCode(7), "C-00007");
    EXPECT_EQ(link.formatCaseCode(123456), "C-123456");
    EXPECT_EQ(link.getCaseFilePath("C-00007/case.xml"), sheet.getCaseFilePath("C-00007/case.xml"));
    int number = 0, version = 0;
    std::vector<std::string> upper, lower;
    EXPECT_FALSE(link.readCaseFromFile("/nonexistent/case.xml", number, version, upper, lower));
}

} // namespace
