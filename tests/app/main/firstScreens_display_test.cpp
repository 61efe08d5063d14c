// The main window as a new user first meets it, on the sample case under
// Xvfb: the start and work pages hold no tool's panel, the case information
// lies along the lower left up to the axis gizmo's corner and passes the
// pointer on to the models beneath it, every click on an item arrives,
// however many came before it at the same place, and the chosen items and
// the chosen tab read at a glance.
#include "tests/app/main/sampleCaseFixture.h"

#include "app/cases/modelSet.h"
#include "app/cases/workSheet.h"
#include "engine/gui/widgets/tab.h"
#include "app/main/gwReady.h"
#include "app/main/gwWork.h"
#include "app/frame/gAxis.h"
#include "app/frame/gwView.h"
#include "app/frame/winLanguage.h"
#include "app/tools/gwWizardContainerMeasures.h"
#include "app/tools/gwWizardContainerSection.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/system/inputEvent.h"
#include "tests/app/frame/addressSpaceRoom.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class FirstScreens : public sampleCaseFixture {
protected:
    // The ids of the visible toolboxes of the window's GUI.
    std::vector<std::string> shownToolboxes()
    {
        std::vector<std::string> shown;
        std::function<void(GUI::widget*)> walk = [&](GUI::widget* w) {
            if (dynamic_cast<GUI::toolbox*>(w) && w->isVisible())
                shown.push_back(w->getId());
            for (GUI::widget* child : w->getChildren())
                walk(child);
        };
        walk(window->getGui()->getDesktopWidget());
        return shown;
    }

    // The share of the rectangle's pixels (y up) that show the work view's
    // background: the gradient runs from (179, 209, 237) to white, blue
    // above red; the GUI's greys and the lit models are not.
    double backgroundShare(const pt::Capture& shot, int x0, int y0, int x1, int y1)
    {
        int n = 0, all = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const rgb p = shot.rgb(x, y);
                n += p[2] > p[0] + 3 || (p[0] > 248 && p[1] > 248 && p[2] > 248);
                ++all;
            }
        return all ? static_cast<double>(n) / all : 0.0;
    }
};

TEST_F(FirstScreens, theStartPageHoldsNoToolPanelNorEmptyCaseRows)
{
    start();
    EXPECT_EQ(shownToolboxes(), std::vector<std::string>{});
    // The start page belongs to both start states; the work page to 0.
    ASSERT_NE(window->readyWindow, nullptr);
    const struct {
        unsigned long state;
        bool ready, work;
    } pages[] = {{1001, true, false}, {0, false, true}, {30, false, false}, {1000, true, false}};
    for (const auto& page : pages) {
        app->stateManager->setState(page.state, 0);
        EXPECT_EQ(window->readyWindow->visible.cV(), page.ready) << page.state;
        EXPECT_EQ(window->workWindow->visible.cV(), page.work) << page.state;
    }
    pumpFor(300);
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_frame", "startPageNoPanels");
    // The start page's lower left is the background gradient: no section
    // toolbox, no stripes of empty case rows.
    const int bottom = static_cast<int>(win1::STATUS_HEIGHT) + 4;
    EXPECT_DOUBLE_EQ(backgroundShare(shot, 8, bottom, 600, bottom + 300), 1.0);

    // The Analysis bar without a case: its commands are disabled, and each
    // still shows its picture, faded: letters on a coloured square, not a
    // blank one.
    click(window->gTab->getItemTab(1));
    pumpFor(600);
    const pt::Capture analysis = screen();
    pt::writeArtifact(analysis, "app_frame", "startPageDisabledAnalysis");
    for (GUI::item* it : {window->gItemOcclusionInspection, window->gItemSection, window->gItemMeasures,
             window->gItemArcMeasures, window->gItemGlobalMeasures}) {
        SCOPED_TRACE(it->getId());
        ASSERT_FALSE(it->isEnabled());
        const auto at = it->getAbsolutePos();
        int light = 0, bluish = 0, all = 0;
        for (int y = static_cast<int>(at.y) + 4; y < static_cast<int>(at.y + it->getHeight()) - 4; ++y)
            for (int x = static_cast<int>(at.x) + 4; x < static_cast<int>(at.x + it->getWidth()) - 4; ++x) {
                const rgb c = analysis.rgb(x, y);
                light += c[0] > 200 && c[1] > 200 && c[2] > 200;
                bluish += std::abs(c[0] - c[2]) > 12 || std::abs(c[0] - c[1]) > 12;
                ++all;
            }
        EXPECT_GT(light, all / 20) << "the picture's light letters";
        EXPECT_GT(bluish, all / 5) << "the picture's colour, faded";
    }
}

TEST_F(FirstScreens, theWorkPageHoldsNoToolPanelAndTheCaseRowsEndWhereTheGizmoBegins)
{
    openSample();
    EXPECT_EQ(shownToolboxes(), std::vector<std::string>{});
    const int bottom = static_cast<int>(win1::STATUS_HEIGHT) + 4;
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_frame", "workPageNoPanels");
    // The case rows: a block at the lower left of the work page, as wide as
    // the page less the axis gizmo's 128 pixels in its corner.
    GUI::widget* rows = window->getGui()->getWidget("winInfo_gWidgetgroup");
    ASSERT_NE(rows, nullptr);
    EXPECT_TRUE(rows->isVisible());
    GUI::widget* page = window->workWindow;
    const auto pageAt = page->getAbsolutePos();
    const auto& inside = page->getMargin();
    const auto corner = rows->getAbsolutePos();
    EXPECT_FLOAT_EQ(rows->getWidth(), page->getWidth() - inside.x - inside.y - 128.0f);
    EXPECT_FLOAT_EQ(corner.x, pageAt.x + inside.x);
    EXPECT_FLOAT_EQ(corner.y, pageAt.y + inside.w);
    ASSERT_NE(window->workWindow->axisGizmo, nullptr);
    EXPECT_FLOAT_EQ(corner.x + rows->getWidth(), window->workWindow->axisGizmo->getAbsolutePos().x);
    const int right = static_cast<int>(corner.x + rows->getWidth());
    const int top = static_cast<int>(corner.y + rows->getHeight());
    // The rows' captions are drawn: dark text pixels inside the block.
    int dark = 0;
    for (int y = bottom; y < top; ++y)
        for (int x = static_cast<int>(corner.x); x < right; ++x) {
            const rgb p = shot.rgb(x, y);
            dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
        }
    EXPECT_GT(dark, 200);

    // The rows' icons and the product logo are pictures, not white boxes:
    // each shows colours of its own.
    auto coloured = [&](GUI::widget* w) {
        int n = 0;
        const auto at = w->getAbsolutePos();
        for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + w->getHeight()); ++y)
            for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + w->getWidth()); ++x) {
                const rgb c = shot.rgb(x, y);
                n += !(c[0] > 235 && c[1] > 235 && c[2] > 235);
            }
        return n;
    };
    for (const char* icon : {"winInfo_gPicSurgery", "winInfo_gPicDoctor", "winInfo_gPicChartNumber",
             "winInfo_gPicPatient", "winInfo_gPicCase", "winInfo_gPicDate"}) {
        GUI::widget* picture = window->getGui()->getWidget(icon);
        ASSERT_NE(picture, nullptr) << icon;
        EXPECT_GT(coloured(picture), 30) << icon;
    }
    ASSERT_TRUE(window->gBrivant->isVisible());
    EXPECT_GT(coloured(window->gBrivant), 300) << "the product logo";
}

// The case rows lie over the 3D view and pass the pointer on to it: a drag
// that starts on a row turns the models as a drag beside the rows does,
// whether it starts on a row's caption (which the row's widgets pass on) or
// on the free end of the row (which the panel itself passes on).
TEST_F(FirstScreens, aDragThatStartsOnACaseRowTurnsTheModels)
{
    openSample();
    GUI::guiController* gui = window->getGui();
    GUI::widget* rows = gui->getWidget("winInfo_gWidgetgroup");
    GUI::widget* caption = gui->getWidget("winInfo_gLabelPatient");
    GUI::widget* row = gui->getWidget("winInfo_gWgPatient");
    ASSERT_TRUE(rows && caption && row);
    // Where a drag starts (y up): the caption's middle, and the row's right
    // end, 20 pixels in, far right of its caption and value.
    const auto middleOf = [](GUI::widget* w) {
        const auto at = w->getAbsolutePos();
        return std::pair<int, int>{
            static_cast<int>(at.x + w->getWidth() / 2), static_cast<int>(at.y + w->getHeight() / 2)};
    };
    const auto rowAt = row->getAbsolutePos();
    GUI::widget* value = gui->getWidget("winInfo_gLabelPatientValue");
    ASSERT_LT(value->getAbsolutePos().x + value->getWidth(), rowAt.x + row->getWidth() - 40);
    const struct {
        const char* what;
        std::pair<int, int> start;
    } drags[] = {
        {"on the patient's caption", middleOf(caption)},
        {"on the free end of the patient's row",
            {static_cast<int>(rowAt.x + row->getWidth()) - 20, static_cast<int>(rowAt.y + row->getHeight() / 2)}},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        const pt::Capture before = screenAtRest();
        // The models: the page above the rows.
        const auto pageAt = window->workWindow->getAbsolutePos();
        const int x0 = static_cast<int>(pageAt.x) + 4,
                  x1 = static_cast<int>(pageAt.x + window->workWindow->getWidth()) - 4;
        const int y0 = static_cast<int>(rows->getAbsolutePos().y + rows->getHeight()) + 4;
        const int y1 = static_cast<int>(pageAt.y + window->workWindow->getHeight()) - 4;
        const auto moveTo = [&](int x, int y) {
            pt::xdotoolOn(
                xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(height() - 1 - y)});
            pumpFor(40);
        };
        moveTo(d.start.first, d.start.second);
        ASSERT_EQ(pt::xdotoolOn(xid, {"mousedown", "--window", "1"}), 0);
        pumpFor(40);
        for (int step = 1; step <= 6; ++step)
            moveTo(d.start.first + 25 * step, d.start.second + 15 * step);
        ASSERT_EQ(pt::xdotoolOn(xid, {"mouseup", "--window", "1"}), 0);
        pumpFor(100);
        const pt::Capture after = screenAtRest();
        pt::writeArtifact(after, "app_frame", std::string("dragFromCaseRow") + (&d == drags ? "Caption" : "End"));
        int changed = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                changed += !near(before.rgb(x, y), after.rgb(x, y), 12);
        EXPECT_GT(changed, 2000) << "the models did not turn";
    }
}

// Nine clicks on E without moving the pointer, each well after the
// double-click time: each one toggles the edges, though the item's tooltip
// has come up under the pointer at the window's corner. Two quick presses
// are a click and a double click.
TEST_F(FirstScreens, everyClickOnTheSameSpotArrives)
{
    openSample();
    GUI::item* edges = window->gRenderFlagsShowEdge;
    ASSERT_TRUE(edges->isEnabled());
    struct counter {
        int doubles = 0;
        void onDouble(const SYSTEM::INPUT::inputEvent*) { ++doubles; }
    } count;
    auto onDouble = SYSTEM::INPUT::inputEventDelegate::fromMethod<&counter::onDouble>(&count);
    const auto p = edges->getAbsolutePos();
    const int x = static_cast<int>(p.x + edges->getWidth() / 2);
    const int y = height() - 1 - static_cast<int>(p.y + edges->getHeight() / 2);
    pt::xdotoolOn(xid, {"mousemove", "--window", "--sync", std::to_string(x), std::to_string(y)});
    pumpFor(200);
    const bool first = edges->isSelected();
    for (int i = 1; i <= 9; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(pt::xdotoolOn(xid, {"click", "--window", "1"}), 0);
        pumpFor(700);
        EXPECT_EQ(edges->isSelected(), i % 2 == 1 ? !first : first);
    }
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_frame", "nineClicks");
    // Nine toggles: the edges are the other way round from the start.
    EXPECT_NE(edges->isSelected(), first);

    edges->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, onDouble);
    ASSERT_EQ(pt::xdotoolOn(xid, {"click", "--window", "--repeat", "2", "--delay", "80", "1"}), 0);
    pumpFor(700);
    // The first press's click toggles back; the second press, within the
    // double-click time, is the double click.
    EXPECT_EQ(edges->isSelected(), first);
    edges->unRegisterInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, onDouble);
    EXPECT_EQ(count.doubles, 1);
    // The next click, still without moving, arrives again.
    ASSERT_EQ(pt::xdotoolOn(xid, {"click", "--window", "1"}), 0);
    pumpFor(700);
    EXPECT_NE(edges->isSelected(), first);
}

} // namespace

namespace {

// Each of the five tools the Analysis bar opens on the sample case: it opens
// without the local-origin message (the sample case has its origin), shows
// its own panel and no other tool's, and the models.
TEST_F(FirstScreens, eachToolShowsItsOwnPanelOnly)
{
    openSample();
    ASSERT_TRUE(app->workSheet.getCurrentModelSet().hasFlag(modelSet::LOCAL_ORIGIN));
    click(window->gTab->getItemTab(1));
    pumpFor(200);
    const struct {
        GUI::item* item;
        unsigned long state;
        const char* name;
        // Shown before the click: the upper arch alone (the measures work
        // on one arch), or both.
        bool upperFirst;
        // The arches the tool shows: 0 the upper one, 2 both (the
        // occlusion and the sections need both, whatever was shown).
        unsigned long shown;
        // The toolboxes shown: the tool's own, and the main window's teeth
        // and help boxes where the tool uses them.
        std::vector<std::string> panels;
    } tools[] = {
        {window->gItemMeasures, STATE_TEETH_MEASURES, "teethMeasures", true, 0,
            {"teethMeasures_gToolbox", "gToolboxTeeth_gToolbox", "gToolboxHelp_gToolboxHelp"}},
        {window->gItemArcMeasures, STATE_ARCH_MEASURES, "archMeasures", true, 0,
            {"arcMeasures_gToolbox", "gToolboxHelp_gToolboxHelp"}},
        {window->gItemOcclusionInspection, STATE_OCCLUSION_INSPECTION, "occlusionInspection", true, 2, {"gOItoolbox"}},
        {window->gItemSection, STATE_SECTIONS, "sections", true, 2, {"winSections_gToolbox"}},
        {window->gItemGlobalMeasures, STATE_GENERAL_MEASURES, "generalMeasures", false, 2, {"gMeasuresToolbox"}},
    };
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.name);
        click(tool.upperFirst ? window->gShowUp : window->gShowUpDown);
        pumpFor(200);
        ASSERT_TRUE(tool.item->isEnabled());
        click(tool.item);
        ASSERT_TRUE(pumpUntil([&] { return state() == tool.state && !app->stateManager->busy.cV(); }, 120000));
        pumpFor(500);
        const pt::Capture shot = screen();
        pt::writeArtifact(shot, "app_frame", std::string("tool_") + tool.name);
        std::vector<std::string> shown = shownToolboxes();
        std::vector<std::string> expected = tool.panels;
        std::sort(shown.begin(), shown.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(app->workSheet.showModelMode.cV(), tool.shown);
        // The models show in the tool's view: lit grey pixels right of the
        // side panel.
        int model = 0;
        for (int y = height() / 4; y < 3 * height() / 4; y += 4)
            for (int x = width() / 3; x < 2 * width() / 3; x += 4) {
                const rgb c = shot.rgb(x, y);
                model += c[2] <= c[0] + 4 && c[0] < 200 && c[0] > 30;
            }
        EXPECT_GT(model, 200);
        app->stateManager->setState(STATE_WORK, 0);
        pumpFor(300);
        EXPECT_EQ(shownToolboxes(), std::vector<std::string>{}) << "back on the work page";
    }
    EXPECT_TRUE(boxes->requests().size() == 1u) << "only the case-opened box, no local-origin message";
    // The sections outline the upper arch in green and the lower one in
    // red; the general measures took both arches shown.
    auto* sections = dynamic_cast<gwWizardContainerSection*>(window->sectionContainer);
    ASSERT_NE(sections, nullptr);
    EXPECT_EQ(
        sections->models.colours, (std::vector<CORE::color>{CORE::color(0, 255, 0, 255), CORE::color(255, 0, 0, 255)}));
    auto* measures = dynamic_cast<gwWizardContainerMeasures*>(window->measuresContainer);
    ASSERT_NE(measures, nullptr);
    EXPECT_EQ(measures->measured.models.size(), 2u);

    // The six views: on with a local origin, and off again from them
    // whatever the case holds.
    click(window->gTab->getItemTab(0));
    pumpFor(200);
    click(window->g6View);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_SIX_VIEWS; }));
    EXPECT_TRUE(window->g6View->isSelected());
    EXPECT_TRUE(pumpUntil([&] { return window->sixViewWindow->isVisible() && !window->workWindow->isVisible(); }));
    app->workSheet.getCurrentModelSet().clearFlag(modelSet::LOCAL_ORIGIN);
    click(window->g6View);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_FALSE(window->g6View->isSelected());
    EXPECT_TRUE(pumpUntil([&] { return window->workWindow->isVisible(); }));
    EXPECT_EQ(boxes->requests().size(), 1u) << "only the case-opened box";
}

// The mouth commands on the sample case, by real clicks. A case without an
// opened-mouth arrangement says so and nothing changes; with one, "open"
// shows both arches in it, which the work page fits on its next frame, and
// showing one arch, or "close", ends it.
TEST_F(FirstScreens, theMouthCommandsShowTheOpenedArrangementOnlyWhenTheCaseHasOne)
{
    openSample();
    orthoWorkSheet& sheet = app->workSheet;
    auto* set = dynamic_cast<orthoModelSet*>(&sheet.getCurrentModelSet());
    ASSERT_NE(set, nullptr);
    ASSERT_FALSE(set->hasFlag(modelSet::VIRTUAL_BASE));
    const size_t boxesBefore = boxes->requests().size();
    boxes->expectMessageBox("", plat::win::IDOK);
    click(window->gOpenMouth);
    ASSERT_TRUE(pumpUntil([&] { return boxes->requests().size() > boxesBefore; }));
    EXPECT_EQ(boxes->requests().back().text, app->getText(win1::TEXT_NO_OPENED_MOUTH));
    pumpFor(200);
    EXPECT_FALSE(sheet.openedMouth.cV());
    // State 24 opens the mouth without an arrangement, and without a box.
    app->stateManager->setState(24, 0);
    pumpFor(100);
    click(window->gOpenMouth);
    EXPECT_TRUE(pumpUntil([&] { return sheet.openedMouth.cV(); }));
    sheet.openedMouth = false;
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(200);

    // An arrangement: the upper arch lifted 30 above its closed place.
    using matrix4f = MATH::matrix4<float>;
    set->openedMouthUpper = matrix4f::getTranslate(0, 30, 0);
    set->openedMouthLower = matrix4f();
    set->setFlag(modelSet::VIRTUAL_BASE);
    click(window->gShowUp);
    ASSERT_TRUE(pumpUntil([&] { return sheet.showModelMode.cV() == 0; }));
    click(window->gOpenMouth);
    ASSERT_TRUE(pumpUntil([&] { return sheet.openedMouth.cV(); }));
    EXPECT_EQ(sheet.showModelMode.cV(), 2u);
    pumpFor(300);
    // The arches show, lit, in the page's upper middle, above the case rows.
    const pt::Capture shot = screen();
    pt::writeArtifact(shot, "app_frame", "openedMouth");
    int model = 0;
    for (int y = 2 * height() / 5; y < 3 * height() / 4; y += 4)
        for (int x = width() / 5; x < 4 * width() / 5; x += 4) {
            const rgb c = shot.rgb(x, y);
            model += c[2] <= c[0] + 4 && c[0] < 200 && c[0] > 30;
        }
    EXPECT_GT(model, 1000);
    // The work page centres the arrangement: both arches' box with the upper
    // one lifted.
    MATH::axisAlignedBox3<float> upper = set->mesh(0).computedBoundingBoxRef(false);
    const MATH::axisAlignedBox3<float> lower = set->mesh(1).computedBoundingBoxRef(false);
    upper.minimum.y += 30;
    upper.maximum.y += 30;
    upper.add(lower);
    const MATH::point3<float> centre = (upper.minimum + upper.maximum) * 0.5f;
    EXPECT_NEAR((centre * window->workWindow->modelTransform->world().cV()).length(), 0.0f, 1e-3f);

    // One arch ends the arrangement; so does "close", which keeps both.
    click(window->gShowDown);
    ASSERT_TRUE(pumpUntil([&] { return sheet.showModelMode.cV() == 1; }));
    EXPECT_FALSE(sheet.openedMouth.cV());
    click(window->gOpenMouth);
    ASSERT_TRUE(pumpUntil([&] { return sheet.openedMouth.cV(); }));
    // Both arches keep it; the open mouth is seen from the top.
    click(window->gShowUpDown);
    pumpFor(300);
    EXPECT_TRUE(sheet.openedMouth.cV());
    using p3 = MATH::point3<float>;
    EXPECT_EQ(window->camera->view().cV(), matrix4f::getLookAtLH(p3(0, 3, 0), p3(0, 0, 0), p3(0, 0, -1)));
    click(window->gCloseMouth);
    ASSERT_TRUE(pumpUntil([&] { return !sheet.openedMouth.cV(); }));
    EXPECT_EQ(sheet.showModelMode.cV(), 2u);
    EXPECT_EQ(window->camera->view().cV(), matrix4f::getLookAtLH(p3(0, 0, 3), p3(0, 0, 0), p3(0, 1, 0)));
    EXPECT_EQ(boxes->requests().size(), boxesBefore + 1);
}

// A case whose model set has no local origin: the teeth measures and the
// sections, clicked, each say so in an information box and the work page
// stays.
TEST_F(FirstScreens, theToolsThatNeedALocalOriginSaySoWhenTheCaseHasNone)
{
    openSample();
    app->workSheet.getCurrentModelSet().clearFlag(modelSet::LOCAL_ORIGIN);
    click(window->gTab->getItemTab(1));
    pumpFor(200);
    // The teeth measures work on one arch.
    click(window->gShowUp);
    ASSERT_TRUE(pumpUntil([&] { return app->workSheet.showModelMode.cV() == 0; }));
    for (GUI::item* it : {window->gItemMeasures, window->gItemSection, window->g6View}) {
        SCOPED_TRACE(it->getId());
        ASSERT_TRUE(it->isEnabled());
        const size_t before = boxes->requests().size();
        boxes->expectMessageBox("", plat::win::IDOK);
        click(it);
        ASSERT_TRUE(pumpUntil([&] { return boxes->requests().size() > before; })) << "no box";
        EXPECT_EQ(boxes->requests().back().text, "Set the local origin of the case first.");
        EXPECT_EQ(boxes->requests().back().flags & plat::win::MB_ICONINFORMATION, plat::win::MB_ICONINFORMATION);
        pumpFor(200);
        EXPECT_EQ(state(), STATE_WORK);
    }
    EXPECT_FALSE(window->g6View->isSelected());
    // The arch measures need no local origin.
    const size_t before = boxes->requests().size();
    click(window->gItemArcMeasures);
    EXPECT_TRUE(pumpUntil([&] { return state() == STATE_ARCH_MEASURES; }));
    EXPECT_EQ(boxes->requests().size(), before);
    app->stateManager->setState(STATE_WORK, 0);
    pumpFor(200);
}

// Under an address-space limit Mesa's software renderer ended the program
// (a signal) when its own allocations found no room, as it did while the
// occlusion tool drew. A tool is charged before it opens: what it takes of
// its own and for each face of the case's models. Without that room it
// stays closed and a box says memory is short; with it, the tool opens.
// The section tool's copy of the saved sections counts too.
TEST_F(FirstScreens, aToolWithoutRoomInTheAddressSpaceSaysSoAndStaysClosed)
{
    openSample();
    auto& set = dynamic_cast<orthoModelSet&>(app->workSheet.getCurrentModelSet());
    std::uint64_t faces = 0;
    for (unsigned i = 0; i < 2; ++i)
        faces += set.mesh(i).fn();
    ASSERT_GT(faces, 100000u);
    // A thousand saved sections, which the section tool copies.
    constexpr std::uint64_t SECTIONS = 1000;
    for (std::uint64_t k = 0; k < SECTIONS; ++k) {
        auto saved = std::make_unique<sectionData::sectionItem>();
        saved->caption = std::to_string(k);
        set.sections.items.push_back(std::move(saved));
    }
    click(window->gTab->getItemTab(1));
    pumpFor(200);
    const struct {
        GUI::item* item;
        unsigned long state;
        bool upperFirst;
    } tools[] = {
        {window->gItemMeasures, STATE_TEETH_MEASURES, true},
        {window->gItemArcMeasures, STATE_ARCH_MEASURES, true},
        {window->gItemOcclusionInspection, STATE_OCCLUSION_INSPECTION, true},
        {window->gItemSection, STATE_SECTIONS, true},
        {window->gItemGlobalMeasures, STATE_GENERAL_MEASURES, false},
    };
    frameTesting::addressSpaceRoom room(0);
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.state);
        const win1::toolCost cost = win1::toolOpenCost(tool.state);
        const std::uint64_t need = cost.fixed + cost.perFace * faces + cost.perSection * SECTIONS;
        click(tool.upperFirst ? window->gShowUp : window->gShowUpDown);
        pumpFor(200);
        ASSERT_TRUE(tool.item->isEnabled());
        room.set(need - 1);
        const size_t before = boxes->requests().size();
        boxes->expectMessageBox("", plat::win::IDOK);
        click(tool.item);
        ASSERT_TRUE(pumpUntil([&] { return boxes->requests().size() > before; })) << "no box";
        EXPECT_EQ(boxes->requests().back().text,
            "There is not enough memory to open the tool. Closing other programs or opening a smaller case may help.");
        EXPECT_EQ(boxes->requests().back().flags & plat::win::MB_ICONMASK, plat::win::MB_ICONWARNING);
        pumpFor(200);
        EXPECT_EQ(state(), STATE_WORK);

        room.set(need);
        click(tool.item);
        EXPECT_TRUE(pumpUntil([&] { return state() == tool.state && !app->stateManager->busy.cV(); }, 120000));
        EXPECT_EQ(boxes->requests().size(), before + 1);
        app->stateManager->setState(STATE_WORK, 0);
        pumpFor(300);
    }
}

} // namespace

namespace {

// The About window's name, build line and both links lie inside it, and the
// screen shows the name's dark letters at its top.
TEST_F(FirstScreens, theAboutWindowsLabelsLieInsideIt)
{
    start();
    window->onItemAbout(nullptr);
    auto* about = dynamic_cast<winAbout*>(app->aboutWindow);
    ASSERT_NE(about, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return about->getHWnd() != 0; }));
    pumpFor(400);
    plat::win::RECT rect{};
    ASSERT_TRUE(pw::getWindowRect(about->getHWnd(), rect));
    const int w = about->getRenderingContext()->width.cV();
    const int h = about->getRenderingContext()->height.cV();
    pt::Capture shot;
    ASSERT_TRUE(pt::captureScreen(0, 0, 1280, 1024, shot));
    pt::writeArtifact(shot, "app_frame", "aboutWindow");
    for (GUI::widget* label : std::initializer_list<GUI::widget*>{
             about->nameLabel, about->versionLabel, about->links[0], about->links[1], about->noticeLabel}) {
        SCOPED_TRACE(label->getId());
        const auto p = label->getAbsolutePos();
        EXPECT_GE(p.x, 0.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.x + label->getWidth(), static_cast<float>(w));
        EXPECT_LE(p.y + label->getHeight(), static_cast<float>(h));
    }
    // The name's letters: dark pixels in the name label's box on screen.
    const auto name = about->nameLabel->getAbsolutePos();
    int dark = 0;
    for (int y = static_cast<int>(name.y); y < static_cast<int>(name.y + about->nameLabel->getHeight()); ++y)
        for (int x = static_cast<int>(name.x); x < static_cast<int>(name.x + 200); ++x) {
            // Client (y up) to screen rows counted up from the bottom.
            const rgb c = shot.rgb(rect.left + x, 1024 - (rect.top + h - y));
            dark += c[0] < 90 && c[1] < 90 && c[2] < 90;
        }
    EXPECT_GT(dark, 50);
    about->closeWindow();
    ASSERT_TRUE(pumpUntil([&] { return app->aboutWindow == nullptr; }));
    pumpFor(50);
}

} // namespace

namespace {

// The chosen items of the bottom bar (projection, shading, what is drawn)
// stand out from the others at a glance, a click moves the mark, and the
// chosen tab's caption reads whole, dark on its highlight.
TEST_F(FirstScreens, theChosenItemsAndTheChosenTabReadAtAGlance)
{
    openSample();
    GUI::item* const choices[]
        = {window->gParallelProj, window->gPerspProj, window->gMeshShadingSmooth, window->gMeshShadingFlat,
            window->gRenderFlagsShowFaces, window->gRenderFlagsShowEdge, window->gRenderFlagsShowPoints};
    // The share of the item's outer band (3 pixels wide) in the choice's
    // blue.
    auto band = [&](const pt::Capture& shot, GUI::item* it) {
        const auto p = it->getAbsolutePos();
        const int x0 = static_cast<int>(p.x), y0 = static_cast<int>(p.y);
        const int w = static_cast<int>(it->getWidth()), h = static_cast<int>(it->getHeight());
        int blue = 0, all = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                if (x < x0 + 3 || x >= x0 + w - 3 || y < y0 + 3 || y >= y0 + h - 3) {
                    const rgb c = shot.rgb(x, y);
                    blue += c[2] > 150 && c[0] < 90 && c[2] > c[1] + 40;
                    ++all;
                }
        return all ? static_cast<double>(blue) / all : 0.0;
    };
    // The pointer rests on the status bar's text, away from every item.
    auto lookAt = [&](const std::string& artifact) {
        clickAt(40, static_cast<int>(win1::STATUS_HEIGHT) / 2);
        pumpFor(400);
        const pt::Capture shot = screen();
        pt::writeArtifact(shot, "app_frame", artifact);
        for (GUI::item* it : choices) {
            SCOPED_TRACE(it->getId());
            if (it->isSelected())
                EXPECT_GT(band(shot, it), 0.6);
            else
                EXPECT_LT(band(shot, it), 0.1);
        }
    };
    ASSERT_NE(window->gParallelProj->isSelected(), window->gPerspProj->isSelected());
    ASSERT_NE(window->gMeshShadingSmooth->isSelected(), window->gMeshShadingFlat->isSelected());
    lookAt("choicesMarked");
    // The other projection and shading, and edges switched over.
    const bool wasParallel = window->gParallelProj->isSelected();
    const bool wasSmooth = window->gMeshShadingSmooth->isSelected();
    const bool hadEdges = window->gRenderFlagsShowEdge->isSelected();
    click(wasParallel ? window->gPerspProj : window->gParallelProj);
    pumpFor(300);
    click(wasSmooth ? window->gMeshShadingFlat : window->gMeshShadingSmooth);
    pumpFor(300);
    click(window->gRenderFlagsShowEdge);
    pumpFor(300);
    EXPECT_NE(window->gParallelProj->isSelected(), wasParallel);
    EXPECT_NE(window->gMeshShadingSmooth->isSelected(), wasSmooth);
    EXPECT_NE(window->gRenderFlagsShowEdge->isSelected(), hadEdges);
    lookAt("choicesMarkedAfterClicks");

    // The chosen tab ("General"): its caption's letters, dark, span the
    // caption's measured width, with some of the light highlight still
    // right of them.
    const pt::Capture shot = screen();
    GUI::item* general = window->gTab->getItemTab(0);
    ASSERT_EQ(window->gTab->currentTab.cV(), 0);
    GUI::widget* caption = general->getCaptionLabel();
    int textWidth = 0, textHeight = 0;
    const GUI::font* letters = caption->getCaptionText().getFont();
    ASSERT_TRUE(letters && letters->getTextWidthHeight(general->getCaption(), textWidth, textHeight));
    const auto at = caption->getAbsolutePos();
    const auto item = general->getAbsolutePos();
    const int itemEnd = static_cast<int>(item.x + general->getWidth());
    int first = 1 << 20, last = -1, highlightEnd = -1;
    for (int y = static_cast<int>(item.y); y < static_cast<int>(item.y + general->getHeight()); ++y)
        for (int x = static_cast<int>(at.x); x < itemEnd; ++x) {
            const rgb c = shot.rgb(x, y);
            if (c[0] + c[1] + c[2] < 200) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
            if (near(c, {169, 219, 246}, 20))
                highlightEnd = std::max(highlightEnd, x);
        }
    ASSERT_GE(last, first) << "no dark letters on the chosen tab";
    EXPECT_GE(last - first + 1, textWidth - 3);
    EXPECT_GE(highlightEnd - last, 2) << "the caption runs into the head's edge";
}

} // namespace
