// Opening a case in the running main window under Xvfb: from the command
// line once the start page's first frame is on the screen, and through the Open item with the
// open dialog answered by the scripted dialog provider. The sample case is
// the repository's two scans written as a ".ortho" case at build time.
#include "tests/app/main/mainWindowSupport.h"

#include "app/cases/workSheet.h"
#include "app/main/caseOpen.h"
#include "app/main/gwReady.h"
#include "app/main/gwWork.h"
#include "app/tools/arcMeasures.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/widgetgroup.h"

using namespace mainWindowTesting;
using namespace VYR;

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
        const pt::Capture shot = screen();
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
    const std::string sample = PLENVUE_SAMPLE_CASE;
};

TEST_F(CaseOpen, aQuotedCommandLineOpensOnceTheFirstFrameIsShownAndBothArchesShow)
{
    // The case-opened box is answered here, with a look at the screen at
    // that moment: the window shows its drawn first frame behind the box,
    // the menu bar along its top, not black.
    pt::Capture atBox;
    const auto report = boxes->onUnexpected;
    boxes->onUnexpected = [&](const std::string&) { atBox = screen(); };
    start("\"" + sample + "\"");
    const bool opened = pumpUntil([&] { return state() == STATE_WORK; }, 20000);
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

TEST_F(CaseOpen, openAsksWithTheCaseDialogKeepsTheWindowDisabledAndShowsTheCase)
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
        20000))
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

    // Open again while the case shows: the case is cleared first and the
    // start page comes back when the dialog is cancelled.
    boxes->expect(plat::dialog::ScriptedProvider::Kind::OpenFile, "", plat::dialog::ScriptedProvider::Answer{});
    ASSERT_EQ(click(window->gItemOpen), 0);
    ASSERT_TRUE(pumpUntil([&] { return boxes->pendingExpectations() == 0; }, 10000));
    pumpUntil([&] { return pw::isWindowEnabled(window->getHWnd()); });
    pumpFor(100);
    EXPECT_EQ(state(), STATE_START);
    EXPECT_TRUE(app->workSheet.getCaseId().empty());
    EXPECT_TRUE(window->readyWindow->isVisible());
    EXPECT_TRUE(window->gBottomToolbar->checked.cV());
    EXPECT_FALSE(window->gPanelProgressBar->visible.cV());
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
        for (int index :
            {0, 1, 2, 3, 8, 12, 15, 16, 22, 32, 44, 45, 47, 60, 61, 87, 88, 89, 90, 91, 92, 97, 108, 199, 336, 343, 364,
                win1::TEXT_SNAPSHOT_NOT_SAVED, win1::TEXT_SNAPSHOT_NOT_MAILED, win1::TEXT_SNAPSHOT_NOT_PRINTED,
                win1::TEXT_FILE, win1::TEXT_EXIT, win1::TEXT_HELP_ITEM, static_cast<int>(gwMeasuresArc::TEXT_HELP)})
            EXPECT_FALSE(texts.translations[language][index].empty()) << index;
    }
    EXPECT_EQ(texts.translations[2][50], "Espa\xf1ol");
    EXPECT_EQ(texts.translations[1][9], "S\xec");
}

} // namespace
