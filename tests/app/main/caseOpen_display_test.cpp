// Opening a case in the running main window under Xvfb: from the command
// line once the start page's first frame is on the screen, and through the Open item with the
// open dialog answered by the scripted dialog provider. The sample case is
// the repository's two scans written as a ".ortho" case at build time.
#include "tests/app/main/mainWindowSupport.h"

#include "app/cases/gwDB.h"
#include "app/cases/workSheet.h"
#include "app/main/caseOpen.h"
#include "app/main/gwReady.h"
#include "app/main/gwWork.h"
#include "app/tools/arcMeasures.h"
#include "engine/core/ioFile.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "tests/app/cases/orthoipadBytes.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

using namespace mainWindowTesting;
using namespace VYR;

extern char** environ;

namespace {

class CaseOpen : public mainWindowFixture {
protected:
    // Pixels of a rectangle of the work view (y up) that are neither the
    // background gradient's colours nor grey GUI: the models.
    int modelPixels(const pt::Capture& shot, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const rgb p = shot.rgb(x, y);
                // The gradient runs from (179, 209, 237) to white: blue at
                // least red + 20, or all near 255. Models are lit grey to
                // brown: blue not above red.
                if (p[2] <= p[0] + 4 && !(p[0] > 245 && p[1] > 245 && p[2] > 245))
                    ++n;
            }
        return n;
    }
    void expectBothArches(const std::string& artifact)
    {
        pumpFor(500);
        const pt::Capture shot = screenAtRest();
        pt::writeArtifact(shot, "app_frame", artifact);
        const int top = height() - static_cast<int>(win1::MENU_HEIGHT + win1::BAND_HEIGHT) - 4;
        const int bottom = static_cast<int>(win1::STATUS_HEIGHT) + 4;
        const int middle = (top + bottom) / 2;
        // The arches meet at the middle of the view: model pixels above and
        // below it, in the band the case panel leaves free.
        EXPECT_GT(modelPixels(shot, width() / 4, middle, 3 * width() / 4, middle + 150), 500) << "upper arch";
        EXPECT_GT(modelPixels(shot, width() / 4, middle - 150, 3 * width() / 4, middle), 500) << "lower arch";
        // Background remains near the top corners (clear of the Open item's
        // tooltip under the pointer).
        EXPECT_EQ(modelPixels(shot, width() / 10, top - 40, width() / 10 + 50, top), 0);
        EXPECT_EQ(modelPixels(shot, width() - 60, top - 40, width() - 8, top), 0);
    }
    // The work area with the pointer resting over the status bar, clear of
    // every item and tooltip.
    pt::Capture restingScreen()
    {
        restPointer();
        pumpFor(500);
        return screenAtRest();
    }
    void restPointer()
    {
        pt::xdotoolOn(xid,
            {"mousemove", "--window", "--sync", std::to_string(width() / 2),
                std::to_string(height() - static_cast<int>(win1::STATUS_HEIGHT) / 2)});
    }
    // Pixels of the work area (between the bars) that differ by more than a
    // rounding step.
    int changedPixels(const pt::Capture& a, const pt::Capture& b)
    {
        const int top = height() - static_cast<int>(win1::MENU_HEIGHT + win1::BAND_HEIGHT);
        const int bottom = static_cast<int>(win1::STATUS_HEIGHT);
        int n = 0;
        for (int y = bottom; y < top; ++y)
            for (int x = 0; x < width(); ++x)
                n += !near(a.rgb(x, y), b.rgb(x, y), 8);
        return n;
    }
    const std::string sample = PLENVUE_SAMPLE_CASE;
};

TEST_F(CaseOpen, aCaseOnTheCommandLineOpensOnceTheFirstFrameIsShownAndBothArchesShow)
{
    // The case-opened box is answered here, with a look at the screen at
    // that moment: the window shows its drawn first frame behind the box,
    // the menu bar along its top, not black.
    pt::Capture atBox;
    const auto report = boxes->onUnexpected;
    boxes->onUnexpected = [&](const std::string&) { atBox = screen(); };
    start(sample);
    const bool opened = pumpUntil([&] { return state() == STATE_WORK; }, 120000);
    boxes->onUnexpected = report;
    ASSERT_TRUE(opened) << "the case did not open";
    ASSERT_GT(atBox.width, 0) << "no case-opened box";
    pt::writeArtifact(atBox, "app_frame", "caseFromCommandLineAtTheBox");
    int dark = 0, all = 0;
    for (int y = atBox.height - static_cast<int>(win1::MENU_HEIGHT); y < atBox.height; ++y)
        for (int x = 0; x < atBox.width; ++x, ++all) {
            const rgb p = atBox.rgb(x, y);
            dark += p[0] + p[1] + p[2] < 90;
        }
    EXPECT_LT(dark, all / 4) << "the menu bar was not drawn when the box came up";
    EXPECT_TRUE(window->commandLine.empty());
    EXPECT_FALSE(app->stateManager->busy.cV());
    const auto requests = boxes->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, app->getText(60));
    EXPECT_TRUE(window->workWindow->isVisible());
    EXPECT_FALSE(window->readyWindow->isVisible());
    EXPECT_EQ(app->workSheet.getCaseId(), "C-00001");
    expectBothArches("caseFromCommandLine");
}

// A scan given on the command line was passed over without a word and the
// program went on as if nothing had been asked. It gets the not-opened box,
// once its first frame is up, and the start page stays.
TEST_F(CaseOpen, aModelFileOnTheCommandLineGetsTheNotOpenedBoxAndTheStartPageStays)
{
    const std::string scan = std::string(PLENVUE_SOURCE_DIR) + "/tests/data/scans/upper.stl";
    boxes->expectMessageBox("", plat::win::IDOK);
    start(scan);
    ASSERT_TRUE(pumpUntil([&] { return boxes->pendingExpectations() == 0; }, 120000)) << "no box";
    pumpFor(300);
    const auto requests = boxes->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].text, app->getText(3));
    EXPECT_TRUE(window->commandLine.empty());
    EXPECT_EQ(state(), STATE_START);
    EXPECT_TRUE(window->readyWindow->isVisible());
    EXPECT_FALSE(window->workWindow->isVisible());
    EXPECT_TRUE(pw::isWindowEnabled(window->getHWnd()));
    EXPECT_EQ(app->workSheet.getModelSet(0).mesh(0).fn(), 0u);
}

TEST_F(CaseOpen, openAsksWithTheCaseDialogShowsTheCaseAndOnlyAnotherWholeCaseReplacesIt)
{
    start();
    plat::dialog::ScriptedProvider::Answer answer;
    answer.accepted = true;
    answer.path = sample;
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "Brivant 3D Plenvue Viewer Case", answer);
    boxes->expectMessageBox("", plat::win::IDOK);
    bool sawDisabled = false;
    bool sawBusy = false;
    ASSERT_EQ(click(window->gItemOpen), 0);
    ASSERT_TRUE(pumpUntil(
        [&] {
            sawDisabled = sawDisabled || !pw::isWindowEnabled(window->getHWnd());
            sawBusy = sawBusy || app->stateManager->busy.cV();
            return state() == STATE_WORK && boxes->pendingExpectations() == 0;
        },
        120000))
        << "the case did not open";
    pumpUntil([&] { return pw::isWindowEnabled(window->getHWnd()); });
    EXPECT_TRUE(sawDisabled);
    EXPECT_FALSE(sawBusy);
    EXPECT_TRUE(pw::isWindowEnabled(window->getHWnd()));
    const auto requests = boxes->requests();
    ASSERT_GE(requests.size(), 2u);
    const plat::dialog::FileRequest& dialog = requests[0].file;
    EXPECT_EQ(dialog.title, "Brivant 3D Plenvue Viewer Case");
    ASSERT_EQ(dialog.filters.size(), 3u);
    EXPECT_EQ(dialog.filters[0].second, "*.ortho;*.orthoipad");
    EXPECT_EQ(dialog.filters[1].second, "*.ortho");
    EXPECT_EQ(dialog.filters[2].second, "*.orthoipad");
    EXPECT_EQ(dialog.initialName, ".ortho");
    EXPECT_TRUE(dialog.mustExist);
    EXPECT_EQ(requests[1].text, app->getText(60));
    expectBothArches("caseFromOpen");

    // Open again while the case shows. A dialog cancelled, an archive cut in
    // half and random bytes leave the window as it was: the same case in the
    // view, its information panel, the work page and the bottom toolbar.
    // Another case then takes its place.
    const fs::path cut = fs::path(std::getenv("HOME")) / "cut.ortho";
    const fs::path noise = fs::path(std::getenv("HOME")) / "noise.ortho";
    {
        std::ifstream in(sample, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
        std::mt19937 random(68);
        std::string junk(200000, '\0');
        for (char& c : junk)
            c = static_cast<char>(random() & 0xFF);
        std::ofstream(noise, std::ios::binary) << junk;
    }
    const fs::path other = fs::path(std::getenv("HOME")) / "other.orthoipad";
    std::ofstream(other, std::ios::binary) << casetest::ipadBytes(casetest::sampleIpadFile());

    const pt::Capture before = restingScreen();
    pt::writeArtifact(before, "app_frame", "caseBeforeOpenAgain");
    const struct {
        const char* what;
        bool accepted;
        std::string path;
        bool opens;
    } rows[] = {
        {"the dialog cancelled", false, "", false},
        {"an archive cut in half", true, cut.string(), false},
        {"random bytes", true, noise.string(), false},
        {"another case", true, other.string(), true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        boxes->clear();
        plat::dialog::ScriptedProvider::Answer pick;
        pick.accepted = r.accepted;
        pick.path = r.path;
        boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", pick);
        if (r.accepted)
            boxes->expectMessageBox("", plat::win::IDOK);
        else
            // Left over from an earlier run: the end of the Open hides it.
            app->stateManager->progress.setValue(40);
        ASSERT_EQ(click(window->gItemOpen), 0);
        ASSERT_TRUE(pumpUntil([&] { return boxes->pendingExpectations() == 0; }, 120000));
        ASSERT_TRUE(pumpUntil([&] { return pw::isWindowEnabled(window->getHWnd()); }));
        EXPECT_TRUE(pumpUntil([&] { return state() == STATE_WORK; })) << "not on the work page";
        const auto requests = boxes->requests();
        ASSERT_EQ(requests.size(), r.accepted ? 2u : 1u);
        // The dialog proposes the open case's code: the case is there while it asks.
        EXPECT_EQ(requests[0].file.initialName, "C-00001.ortho");
        if (r.accepted) {
            EXPECT_EQ(requests[1].text, app->getText(r.opens ? 60 : 3));
        }
        EXPECT_TRUE(window->workWindow->isVisible());
        EXPECT_FALSE(window->readyWindow->isVisible());
        EXPECT_TRUE(window->gBottomToolbar->checked.cV());
        EXPECT_FALSE(window->gPanelProgressBar->visible.cV());
        const pt::Capture after = restingScreen();
        pt::writeArtifact(after, "app_frame", "caseAfterOpenAgain" + std::to_string(&r - rows));
        const int changed = changedPixels(before, after);
        if (r.opens) {
            EXPECT_EQ(app->workSheet.getCaseId(), "C-00012");
            EXPECT_GT(changed, 5000) << "the other case does not show";
        } else {
            EXPECT_EQ(app->workSheet.getCaseId(), "C-00001");
            EXPECT_LT(changed, 200) << "the window changed";
        }
    }
}

// Runs a program (argv without a shell) and gives its exit code; -1 when it
// could not start, a signal ended it or it ran past a bound that only fails.
int runToEnd(const std::vector<std::string>& argv)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
        return -1;
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; waited += 100) {
        if (waited > 300000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One NaN coordinate in the first vertex of the upper scan: the arch's box
// was seeded from that vertex and never left NaN, the view's fit turned the
// whole model transform into NaN and neither arch was drawn. The case is made
// as the sample case is, by the same maker from the repository's scans.
TEST_F(CaseOpen, aScanWhoseFirstVertexHasANaNShowsBothArches)
{
    const fs::path home = std::getenv("HOME");
    const std::string scans = std::string(PLENVUE_SOURCE_DIR) + "/tests/data/scans/";
    const fs::path upper = home / "upper.stl", made = home / "nan.ortho";
    {
        std::ifstream in(scans + "upper.stl", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 134u);
        // Facet 0's first vertex, x, after the 80-byte header, the count and
        // the facet's normal.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        std::memcpy(&bytes[96], &nan, sizeof nan);
        std::ofstream(upper, std::ios::binary) << bytes;
    }
    ASSERT_EQ(runToEnd({PLENVUE_MAKE_SAMPLE_CASE, upper.string(), scans + "lower.stl", made.string()}), 0)
        << "the maker failed";

    boxes->expectMessageBox("", plat::win::IDOK);
    start(made.string());
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }, 120000)) << "the case did not open";
    EXPECT_TRUE(std::isnan(app->workSheet.getModelSet(0).mesh(0).vPos(0).x)) << "the NaN did not reach the case";
    restPointer();
    expectBothArches("caseWithANaNVertex");
}

// What the sample case costs to open: the upper arch open and drawn, then
// the lower arch's file and its mesh while it is read.
std::uint64_t sampleOpenBytes(const std::string& archive, const fs::path& scratch)
{
    std::uint64_t bytes = 0;
    for (const char* name : {"UPPER.m", "LOWER.m"}) {
        void* data = nullptr;
        std::uint32_t length = 0;
        EXPECT_TRUE(VYR::IO::ioFile::readFromZipFile(archive, name, data, length)) << name;
        const fs::path file = scratch / name;
        std::ofstream(file, std::ios::binary).write(static_cast<const char*>(data), length);
        std::free(data);
        VYR::MESH::EDITING::editMeshNode node;
        EXPECT_TRUE(node.readEm2FromFile(file.string(), nullptr)) << name;
        bytes += node.openBytes() + (std::string(name) == "LOWER.m" ? length : 0);
        fs::remove(file);
    }
    return bytes;
}

// A case within the open's memory bound opens and both arches draw; a byte
// less and it is refused with text 3, the start page kept.
TEST_F(CaseOpen, aCaseJustWithinTheMemoryBoundOpensAndDraws)
{
    start();
    const std::uint64_t cost = sampleOpenBytes(sample, fs::path(std::getenv("HOME")));
    ASSERT_GT(cost, 1000000u);
    for (const bool within : {false, true}) {
        SCOPED_TRACE(within ? "within" : "a byte over");
        app->workSheet.caseMeshLimit = within ? cost : cost - 1;
        boxes->clear();
        plat::dialog::ScriptedProvider::Answer answer;
        answer.accepted = true;
        answer.path = sample;
        boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", answer);
        boxes->expectMessageBox("", plat::win::IDOK);
        ASSERT_EQ(click(window->gItemOpen), 0);
        ASSERT_TRUE(pumpUntil([&] { return boxes->pendingExpectations() == 0; }, 120000));
        ASSERT_TRUE(pumpUntil([&] { return pw::isWindowEnabled(window->getHWnd()); }));
        const auto requests = boxes->requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].text, app->getText(within ? 60 : 3));
        if (!within) {
            EXPECT_NE(state(), STATE_WORK);
            EXPECT_EQ(app->workSheet.getModelSet(0).mesh(0).fn(), 0u);
            continue;
        }
        ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
        EXPECT_EQ(app->workSheet.getCaseId(), "C-00001");
        restPointer();
        expectBothArches("caseWithinTheMemoryBound");
    }
}

TEST(CaseFileKind, isTheExtensionInUpperCase)
{
    const struct {
        const char* path;
        caseFileKind kind;
    } cases[] = {{"/a/x.ortho", CASE_FILE_ORTHO}, {"x.Ortho", CASE_FILE_ORTHO}, {"x.ORTHOIPAD", CASE_FILE_ORTHOIPAD},
        {"x.orthoipad", CASE_FILE_ORTHOIPAD}, {"x.orthox", CASE_FILE_NONE}, {"x.ortho.zip", CASE_FILE_NONE},
        {"ortho", CASE_FILE_NONE}, {"", CASE_FILE_NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(getCaseFileKind(c.path), c.kind) << c.path;
    orthoWorkSheet sheet;
    plat::dialog::scriptedProvider()->expectMessageBox("", plat::win::IDOK);
    EXPECT_FALSE(openCaseFile(sheet, "x.orthox", 0));
}

} // namespace

namespace {

// The program's own translation files: every language carries the same
// number of texts, the texts the main window and the case readers show are
// there, and letters stay in Windows-1252, the code page the fonts draw.
TEST(Translations, everyLanguageCarriesTheTextsTheWindowsShow)
{
    const std::string folder = std::string(PLENVUE_SOURCE_DIR) + "/resources/";
    applicationInterface texts("", "title", folder);
    const size_t count = texts.translations[0].size();
    EXPECT_GE(count, 366u);
    for (int language = 0; language < applicationInterface::LANGUAGE_COUNT; ++language) {
        SCOPED_TRACE(language);
        ASSERT_EQ(texts.translations[language].size(), count);
        for (int index : {0, 1, 2, 3, 8, 12, 15, 16, 22, 32, 44, 45, 47, 60, 61, 87, 88, 89, 90, 91, 92, 97, 108, 199,
                 336, 343, 364, 379, 380, 381, win1::TEXT_SNAPSHOT_NOT_SAVED, win1::TEXT_SNAPSHOT_NOT_MAILED,
                 win1::TEXT_SNAPSHOT_NOT_PRINTED, win1::TEXT_FILE, win1::TEXT_EXIT, win1::TEXT_HELP_ITEM,
                 static_cast<int>(gwMeasuresArc::TEXT_HELP), gwDB::TEXT_NO_CASE_NUMBER})
            EXPECT_FALSE(texts.translations[language][index].empty()) << index;
    }
    EXPECT_EQ(texts.translations[2][50], "Espa\xf1ol");
    EXPECT_EQ(texts.translations[1][9], "S\xec");
}

} // namespace
