#include "app/cases/caseFolders.h"
#include "app/cases/stagedFiles.h"

#include "tests/app/cases/caseFixtures.h"

#include <sys/stat.h>

using namespace casetest;

namespace {

const std::vector<std::string> NEW_CASE_INFO = {"a2", "Surgery", "a4", "Doctor", "a6", "a7", "P-1", "Patient", "a10",
    "a11", "Street", "Town", "Land", "1970-03-05", "chart", "F"};

class saveCaseTest : public ::testing::Test {
protected:
    ~saveCaseTest() override { stagedFiles::setStageFault({}); }

    // A new case with two meshes and tool data in its one model set.
    void makeCase()
    {
        host.sheet.newCase(NEW_CASE_INFO);
        orthoModelSet& set = host.sheet.getOrthoModelSet(0);
        makeTetra(set.mesh(0), 1);
        makeTetra(set.mesh(1), 2);
        set.setFlag(modelSet::LOADED | modelSet::VIRTUAL_BASE | modelSet::LOCAL_ORIGIN);
        set.date.wDay = 5;
        set.date.wMonth = 3;
        set.date.wYear = 2024;
        set.openedMouthUpper.m[12] = 0.25f;
        set.openedMouthLower.m[13] = -2;
        set.archLines[1].controlPoints.push_back({{1, 2, 3}, 1, 1});
        set.teeth.rows[0][15].controlPoints.push_back({{0.5f, 0, -1}, 3, 0});
        auto item = std::make_unique<sectionData::sectionItem>();
        item->caption = "Midline";
        item->planeType = 2;
        item->offset = 1.5f;
        set.sections.items.push_back(std::move(item));
    }
    // Every file of the saved-cases folder.
    std::map<std::string, std::string> saved() const { return snapshot(host.savedCases()); }
    caseTestHost host;
};

TEST_F(saveCaseTest, aNewCaseSavesAsAFolderFilesAndARowAndReopensUnchanged)
{
    makeCase();
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_CODE], "C-00001");
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    ASSERT_EQ(host.rows.size(), 1u);
    EXPECT_EQ(host.rows[0], (std::pair<std::string, std::string>{"C-00001/case.xml", "P-1"}));
    const fs::path folder = host.savedCases() + "C-00001";
    size_t models = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_NE(name.front(), '.') << "a temporary was left: " << name;
        struct stat st { };
        ::stat(e.path().c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        models += name.starts_with("ORTHM") && name.ends_with(".m");
    }
    EXPECT_EQ(models, 2u);
    const orthoModelSet& before = host.sheet.getOrthoModelSet(0);
    const std::vector<std::string> names = before.fileNames;
    EXPECT_TRUE(names[0].starts_with("ORTHM0"));
    EXPECT_TRUE(names[1].starts_with("ORTHM1"));

    caseTestHost other;
    std::vector<std::string> info(NEW_CASE_INFO.begin(), NEW_CASE_INFO.begin() + 13);
    info.push_back("C-00001/case.xml");
    info.insert(info.end(), NEW_CASE_INFO.begin() + 13, NEW_CASE_INFO.end());
    other.settings.dataFolder = host.settings.dataFolder;
    ASSERT_TRUE(other.sheet.openCase(info));
    EXPECT_EQ(other.sheet.caseNumber, 1u);
    EXPECT_EQ(other.sheet.caseInfo[workSheet::CASE_CODE], "C-00001");
    EXPECT_EQ(other.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    EXPECT_EQ(other.sheet.caseInfo[workSheet::PATIENT], "Patient");
    const orthoModelSet& after = other.sheet.getOrthoModelSet(0);
    EXPECT_EQ(after.flags, modelSet::VIRTUAL_BASE | modelSet::LOCAL_ORIGIN);
    EXPECT_EQ(after.fileNames, names);
    EXPECT_EQ(after.date.wDay, 5);
    EXPECT_EQ(after.date.wMonth, 3);
    EXPECT_EQ(after.date.wYear, 2024);
    EXPECT_EQ(after.openedMouthUpper.m[12], 0.25f);
    EXPECT_EQ(after.openedMouthLower.m[13], -2.0f);
    EXPECT_EQ(after.archLines, before.archLines);
    EXPECT_EQ(after.teeth, before.teeth);
    ASSERT_EQ(after.sections.count(), 1u);
    EXPECT_EQ(*after.sections.items[0], *before.sections.items[0]);
    // The meshes load when first asked for.
    for (unsigned i = 0; i < 2; ++i) {
        const auto& mesh = other.sheet.getCurrentMesh(i);
        ASSERT_EQ(mesh.fn(), 4u);
        EXPECT_FLOAT_EQ(mesh.vPos(1u).x, float(i + 1));
    }
    EXPECT_TRUE(other.sheet.getModelSet(0).hasFlag(modelSet::LOADED));
}

TEST_F(saveCaseTest, aFailedSaveOfASavedCaseChangesNothing)
{
    makeCase();
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    const auto before = saved();
    const auto rows = host.rows;
    // Changes that a failed save must not write.
    orthoModelSet& set = host.sheet.getOrthoModelSet(0);
    makeTetra(set.mesh(0), 9);
    set.teeth.rows[1][0].controlPoints.push_back({{4, 4, 4}, 0, 1});
    struct row {
        const char* what;
        std::function<bool(const std::string&)> fault;
    };
    const row rows2[] = {
        {"the upper model file", [](const std::string& p) { return p.find("ORTHM0") != std::string::npos; }},
        {"the lower model file", [](const std::string& p) { return p.find("ORTHM1") != std::string::npos; }},
        {"case.xml", [](const std::string& p) { return p.ends_with("case.xml"); }},
    };
    for (const row& r : rows2) {
        SCOPED_TRACE(r.what);
        stagedFiles::setStageFault(r.fault);
        EXPECT_FALSE(host.sheet.writeCaseToFile());
        EXPECT_EQ(saved(), before);
        EXPECT_EQ(host.rows, rows);
        EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    }
    stagedFiles::setStageFault({});
    EXPECT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_NE(saved(), before);
    EXPECT_EQ(host.rows, rows);
}

TEST_F(saveCaseTest, aFailedNewCaseLeavesNoFolderAndNoRow)
{
    struct row {
        const char* what;
        std::function<bool(const std::string&)> fault;
        bool failRow;
    };
    const row rows[] = {
        {"a model file", [](const std::string& p) { return p.ends_with(".m"); }, false},
        {"case.xml", [](const std::string& p) { return p.ends_with("case.xml"); }, false},
        {"the database row", {}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        makeCase();
        stagedFiles::setStageFault(r.fault);
        host.failAddCase = r.failRow;
        EXPECT_FALSE(host.sheet.writeCaseToFile());
        EXPECT_TRUE(fs::is_empty(host.savedCases()));
        EXPECT_TRUE(host.rows.empty());
        EXPECT_TRUE(host.sheet.caseInfo[workSheet::CASE_FILE].empty());
    }
}

TEST_F(saveCaseTest, anOpenedArchiveSavesAsANewCase)
{
    makeCase();
    // What the archive reader leaves: the bare "case.xml".
    host.sheet.caseInfo[workSheet::CASE_FILE] = "case.xml";
    ASSERT_TRUE(host.sheet.writeCaseToFile());
    EXPECT_EQ(host.sheet.caseInfo[workSheet::CASE_FILE], "C-00001/case.xml");
    EXPECT_FALSE(fs::exists(host.savedCases() + "case.xml"));
    EXPECT_EQ(host.rows.size(), 1u);
}

TEST(stagedFiles, aCommitThatFailsPutsEveryEarlierFileBack)
{
    const fs::path dir = fs::path(std::getenv("TMPDIR"));
    writeBytes(dir / "a", "old a");
    fs::create_directories(dir / "b" / "inside");
    {
        stagedFiles staged;
        writeBytes(staged.stage((dir / "a").string()), "new a");
        writeBytes(staged.stage((dir / "c").string()), "new c");
        // A file cannot replace a folder that holds something.
        writeBytes(staged.stage((dir / "b").string()), "new b");
        EXPECT_FALSE(staged.commit());
    }
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(readBytes(dir / "a"), "old a");
}

} // namespace
