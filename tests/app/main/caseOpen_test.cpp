// Opening a case file by its kind, without a window: what a reader lets
// through ends in openCaseFile, the open worker's body, as a case that could
// not be opened.
#include "app/main/caseOpen.h"

#include "app/cases/workSheet.h"
#include "tests/app/cases/caseFixtures.h"
#include "tests/app/cases/caseTestHost.h"
#include "tests/app/cases/orthoipadBytes.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

using namespace casetest;

namespace {

// Throws what a reader may let through when the progress reaches a value.
struct throwAtProgress {
    void onChange()
    {
        if (progress->value.cV() == at)
            std::rethrow_exception(thrown);
    }
    VYR::SYSTEM::callBack* progress;
    float at;
    std::exception_ptr thrown;
};

// What a reader lets through ends in openCaseFile as a case not opened. An
// allocation that failed was told as "The case could not be opened." too,
// the console alone naming std::bad_alloc: the box says that memory ran
// short.
TEST(caseOpen, whatAReaderLetsThroughEndsAsACaseNotOpened)
{
    const struct {
        const char* what;
        std::exception_ptr thrown;
        std::string told;
    } rows[] = {
        {"an allocation that failed", std::make_exception_ptr(std::bad_alloc()), TEXT_NOT_OPENED_NO_MEMORY},
        {"a fault that is not a shortage", std::make_exception_ptr(std::runtime_error("fault")), TEXT_NOT_OPENED},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        caseTestHost host;
        const fs::path path = host.root / "case.orthoipad";
        writeBytes(path, ipadBytes(sampleIpadFile()));
        // 60: the models of the ".orthoipad" are being read.
        throwAtProgress thrower{&host.manager.progress, 60, r.thrown};
        host.manager.progress.setOnChange(VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&throwAtProgress::onChange>(&thrower)));
        bool handled = false;
        EXPECT_NO_THROW(handled = openCaseFile(host.sheet, path.string(), STATE_WORK));
        host.manager.progress.setOnChange({});

        EXPECT_TRUE(handled);
        EXPECT_EQ(host.messages(), std::vector<std::string>{r.told});
        EXPECT_EQ(host.icons(), std::vector<plat::win::UINT>{plat::win::MB_ICONWARNING});
        EXPECT_EQ(host.manager.currentState.cV(), STATE_START);
        EXPECT_EQ(host.enableCalls.back(), true);
        ASSERT_EQ(host.sheet.modelSets.size(), 1u);
        EXPECT_EQ(host.sheet.getModelSet(0).mesh(0).fn(), 0u);
        for (const std::string& s : host.sheet.caseInfo)
            EXPECT_TRUE(s.empty());
        // The same file opens afterwards.
        EXPECT_TRUE(openCaseFile(host.sheet, path.string(), STATE_WORK));
        EXPECT_EQ(host.messages().back(), TEXT_OPENED);
        EXPECT_EQ(host.sheet.getModelSet(0).mesh(0).fn(), 4u);
    }
}

// A model or any other file that is not a case, given on the command line
// or typed into the open dialog, was passed over without a word. It is told
// as a case that could not be opened, and the open case stays.
TEST(caseOpen, aFileThatIsNotACaseIsToldAsNotOpenedAndTheOpenCaseStays)
{
    caseTestHost host;
    const fs::path opened = host.root / "case.orthoipad";
    writeBytes(opened, ipadBytes(sampleIpadFile()));
    ASSERT_TRUE(openCaseFile(host.sheet, opened.string(), STATE_WORK));
    const std::string code = host.sheet.getCaseId();
    ASSERT_FALSE(code.empty());

    const fs::path stl = host.root / "upper.stl";
    writeBytes(stl, std::string(80, ' ') + std::string(4, '\0'));
    for (const fs::path& path : {stl, host.root / "notes", host.root / "case.ortho.stl", host.root / "missing.ply"}) {
        SCOPED_TRACE(path.string());
        host.boxes->clear();
        host.enableCalls.clear();
        EXPECT_FALSE(openCaseFile(host.sheet, path.string(), STATE_WORK));
        EXPECT_EQ(host.messages(), std::vector<std::string>{TEXT_NOT_OPENED});
        EXPECT_EQ(host.enableCalls, std::vector<bool>{true});
        EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
        EXPECT_EQ(host.sheet.getCaseId(), code);
        EXPECT_EQ(host.sheet.getModelSet(0).mesh(0).fn(), 4u);
    }
}

using Kind = plat::dialog::ScriptedProvider::Kind;
using VYR::MESH::EDITING::editMeshNode;

// A ".ortho" case whose upper model reaches x = 3 and whose lower one x = 4.
fs::path orthoCase(const caseTestHost& host, const std::string& name)
{
    const fs::path path = host.root / name;
    writeBytes(path,
        zipFixture::build({zipEntry("case.xml", caseXmlText(9, {{"u.m", "l.m"}})), zipEntry("info.xml", INFO_XML),
            zipEntry("u.m", tetraFile(host.root, 3, false)), zipEntry("l.m", tetraFile(host.root, 4, false))}));
    return path;
}

float largestX(const editMeshNode& node)
{
    float largest = 0;
    for (unsigned k = 0; k < node.vn(); ++k)
        largest = std::max(largest, node.vPos(k).x);
    return largest;
}

// The load-models form's open items read a case apart: the file the dialog
// gives goes into a case of its own, the dialog and the boxes over the owner
// given, and the next state is entered; the models handed on are that
// case's, the upper one first. The open case stays as it was and the
// program is not returned to its start. A cancelled dialog hands on two
// empty models.
TEST(caseOpen, aCaseOpenedApartHandsOnItsModelsAndLeavesTheOpenCase)
{
    caseTestHost host;
    const fs::path opened = host.root / "open.orthoipad";
    writeBytes(opened, ipadBytes(sampleIpadFile()));
    ASSERT_TRUE(openCaseFile(host.sheet, opened.string(), STATE_WORK));
    const std::string code = host.sheet.getCaseId();
    host.boxes->clear();
    host.enableCalls.clear();
    host.resetsSaw.clear();

    const fs::path other = orthoCase(host, "other.ortho");
    host.boxes->expect(Kind::OpenFile, "", {0, true, other.string(), 0});
    std::vector<std::pair<float, float>> shown;
    const auto record = [&](editMeshNode& upper, editMeshNode& lower) {
        shown.emplace_back(upper.fn() == 0 ? 0 : largestX(upper), lower.fn() == 0 ? 0 : largestX(lower));
    };
    openCaseApart(&host.app, 55, STATE_LOAD_MODELS, record);
    EXPECT_EQ(shown, (std::vector<std::pair<float, float>>{{3.0f, 4.0f}}));
    EXPECT_EQ(host.manager.currentState.cV(), STATE_LOAD_MODELS);
    const auto requests = host.boxes->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, Kind::OpenFile);
    EXPECT_EQ(requests[0].file.owner, 55u);
    EXPECT_EQ(requests[1].text, TEXT_OPENED);
    EXPECT_EQ(requests[1].owner, 55u);
    EXPECT_TRUE(host.resetsSaw.empty());
    EXPECT_TRUE(host.enableCalls.empty());
    EXPECT_EQ(host.sheet.getCaseId(), code);
    EXPECT_EQ(host.sheet.getModelSet(0).mesh(0).fn(), 4u);
    EXPECT_EQ(host.sheet.getModelSet(0).mesh(1).fn(), 1u);

    host.boxes->expect(Kind::OpenFile, "", {0, false, "", 0});
    openCaseApart(&host.app, 55, STATE_LOAD_MODELS, record);
    EXPECT_EQ(shown.back(), (std::pair<float, float>{0, 0}));
    EXPECT_EQ(host.boxes->requests().size(), 3u);
    EXPECT_EQ(host.sheet.getCaseId(), code);
}

// The two further ways in open into the work view: the file the dialog
// gives, by its kind, and a path handed over, always as ".ortho".
TEST(caseOpen, theFurtherEntriesOpenIntoTheWorkView)
{
    caseTestHost host;
    const fs::path ipad = host.root / "case.orthoipad";
    writeBytes(ipad, ipadBytes(sampleIpadFile()));
    host.boxes->expect(Kind::OpenFile, "", {0, true, ipad.string(), 0});
    openCaseWithDialogToWork(host.sheet);
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
    EXPECT_EQ(host.sheet.getModelSet(0).mesh(1).fn(), 1u);

    host.manager.setState(STATE_START, 0);
    openOrthoCaseFromPath(host.sheet, std::make_unique<std::string>(orthoCase(host, "case.ortho").string()));
    EXPECT_EQ(host.manager.currentState.cV(), STATE_WORK);
    EXPECT_FLOAT_EQ(largestX(host.sheet.getModelSet(0).mesh(1)), 4.0f);
    EXPECT_EQ(host.messages().back(), TEXT_OPENED);
    openOrthoCaseFromPath(host.sheet, std::make_unique<std::string>(ipad.string()));
    EXPECT_EQ(host.messages().back(), TEXT_NOT_OPENED);
    EXPECT_FLOAT_EQ(largestX(host.sheet.getModelSet(0).mesh(1)), 4.0f);
}

} // namespace
