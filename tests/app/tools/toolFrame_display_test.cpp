// The tool frame in the running main window on the sample case: a container
// built by the test host shows in its state with its tool's fitted view of
// the arches, Cancel asks before it returns to the work view, and its
// command column resizes only from its right 10 pixels within 296..400.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/applicationSettings.h"
#include "app/main/gwWork.h"
#include "app/frame/viewPresets.h"
#include "app/tools/toolFrame.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/widgetgroup.h"

using namespace toolTesting;
using namespace VYR;

namespace {

// A tool that shows the case's arches in the fitted view.
struct fittedTool : gwAppWindowInterface {
    fittedTool(CAM::trackballNode* trackball, SYSTEM::winBase* owner) : gwAppWindowInterface(trackball, owner) { }
    void draw() override { render(); }
    void render() override { toolFrame::fitModelsToView(*this); }
    using VYR::GUI::window::render;
    void renderOverlay() override
    {
        orthoModelSet* set = toolFrame::currentModelSet(application);
        orthoWorkSheet* sheet = toolFrame::workSheet(application);
        if (!set)
            return;
        application->applyModelMaterial(&set->mesh(0));
        application->applyModelMaterial(&set->mesh(1));
        renderModelPair(sheet->openedMouth.cV(), getRenderingContext(), static_cast<int>(sheet->showModelMode.cV()),
            &set->mesh(0), &set->mesh(1), set->openedMouthUpper, set->openedMouthLower,
            modelTransform ? modelTransform->world().cV() : matrix4f());
    }
    void reset() override { ++resets; }
    int resets = 0;
};

struct frameContainer : gwToolContainer {
    frameContainer(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
        : gwToolContainer(owner, "gToolFrameTest", trackball, STATE_LOCAL_ORIGIN)
    {
    }
    bool loadGui() override
    {
        tool = new fittedTool(trackball, this);
        tools.push_back(tool);
        if (!loadToolFrame())
            return false;
        applyLanguage();
        reset();
        return true;
    }
    void activate() override
    {
        gwToolContainer::activate();
        tool->activate();
        if (application && application->settings)
            application->settings->trackballVisible = false;
        refreshPanels();
    }
    fittedTool* tool = nullptr;
};

class ToolFrame : public toolWindowFixture {
protected:
    // Each activation starts the tool afresh: one container serves the suite.
    ToolFrame() { reuseHostedContainers = true; }

    frameContainer* openTool()
    {
        openSampleCase();
        frameContainer* frame = hostContainer<frameContainer>();
        EXPECT_NE(frame, nullptr);
        if (frame)
            setState(STATE_LOCAL_ORIGIN, 300);
        return frame;
    }
    // Pixels of a rectangle that are neither background gradient nor grey
    // GUI: lit model surface (blue not above red).
    int modelPixels(const pt::Capture& c, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2) {
                const rgb p = c.rgb(x, y);
                if (p[2] <= p[0] + 4 && p[0] > 40 && !(p[0] > 245 && p[1] > 245 && p[2] > 245))
                    ++n;
            }
        return n;
    }
};

TEST_F(ToolFrame, theContainerShowsInItsStateWithTheArchesFittedAndCancelAsksBeforeItLeaves)
{
    frameContainer* frame = openTool();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->tool->isVisible());
    EXPECT_FALSE(window->workWindow->isVisible());
    EXPECT_EQ(frame->getPanelWidth(), 296.0f);

    // T(-c)·S(-0.5/L, 0.5/L, 0.5/L) of the shown arches' box.
    MATH::axisAlignedBox3<float> box;
    computeModelSetBoundingBox(
        &model(0), false, box, static_cast<int>(sheet().showModelMode.cV()), &model(1), matrix4f(), matrix4f());
    ASSERT_FALSE(box.isNull());
    const float L = (box.maximum - box.minimum).length();
    const point3f c = (box.minimum + box.maximum) * 0.5f;
    const matrix4f expected
        = matrix4f::getTranslate(-c.x, -c.y, -c.z) * matrix4f::getScale(-0.5f / L, 0.5f / L, 0.5f / L);
    const matrix4f shown = frame->tool->modelTransform->world().cV();
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(shown(r, k), expected(r, k), 1e-5f) << r << "," << k;
    // Seen from the front, the box's x extent spans the view.
    frame->tool->setViewPreset(winInterface::VIEW_FRONT, false);
    pumpFor(100);
    const point3f left(box.maximum.x, c.y, c.z), right(box.minimum.x, c.y, c.z);
    EXPECT_GT(std::abs(project(frame->tool, left).x - project(frame->tool, right).x), 100);

    // The arches are drawn in the tool's area, right of the column.
    const pt::Capture c0 = shot("toolFrameFitted");
    GUI::widget* cancelCaption = frame->cancelItem->getCaptionLabel();
    ASSERT_NE(cancelCaption, nullptr);
    auto cancelContrast = [&](const pt::Capture& c) {
        const auto at = cancelCaption->getAbsolutePos();
        return pt::captionContrast(c, static_cast<int>(at.x), static_cast<int>(at.y),
            static_cast<int>(cancelCaption->getWidth()), static_cast<int>(cancelCaption->getHeight()));
    };
    const double unlit = cancelContrast(c0);
    const pixel middle = project(frame->tool, c);
    EXPECT_GT(middle.x, static_cast<int>(frame->getPanelWidth()));
    EXPECT_GT(modelPixels(c0, middle.x - 150, middle.y - 100, middle.x + 150, middle.y + 100), 300);

    // Back in the work view the container hides.
    setState(STATE_WORK);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(window->workWindow->isVisible());

    // Cancel asks; only Yes returns to the work view with the trackball shown.
    setState(STATE_LOCAL_ORIGIN, 300);
    EXPECT_FALSE(app->settings->trackballVisible.cV());
    const int resets = frame->tool->resets;

    boxes->expectMessageBox("", plat::win::IDNO);
    clickWidget(frame->cancelItem);
    EXPECT_EQ(state(), STATE_LOCAL_ORIGIN);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->tool->resets, resets);
    // Lit under the pointer at rest, as while its question is up, Cancel
    // still reads: dark on the light highlight.
    mouseMove(centreOf(frame->tool));
    hover(centreOf(frame->cancelItem));
    pumpFor(400);
    const pt::Capture lit = shot("toolFrameCancelLit");
    const auto corner = cancelCaption->getAbsolutePos();
    EXPECT_NE(lit.rgb(static_cast<int>(corner.x) + 1, static_cast<int>(corner.y) + 1),
        c0.rgb(static_cast<int>(corner.x) + 1, static_cast<int>(corner.y) + 1))
        << "Cancel is not lit";
    EXPECT_GE(cancelContrast(lit), 4.5);
    EXPECT_GE(cancelContrast(lit), 0.75 * unlit) << "unlit it reads " << unlit;

    boxes->expectMessageBox("", plat::win::IDYES);
    clickWidget(frame->cancelItem);
    pumpFor(200);
    EXPECT_EQ(state(), STATE_WORK);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(window->workWindow->isVisible());
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    EXPECT_EQ(frame->tool->resets, resets + 1);
    const auto asked = boxes->requests();
    ASSERT_GE(asked.size(), 3u);
    for (size_t i = asked.size() - 2; i < asked.size(); ++i) {
        EXPECT_EQ(asked[i].text, app->getText(8));
        EXPECT_EQ(asked[i].caption, app->title);
        EXPECT_EQ(asked[i].flags, plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2);
    }
}

TEST_F(ToolFrame, theColumnResizesOnlyFromItsRightTenPixelsWithinItsLimits)
{
    frameContainer* frame = openTool();
    ASSERT_NE(frame, nullptr);
    GUI::widget* column = frame->commandGroup;
    const float toolWidth = frame->tool->getWidth();
    auto edge = [&] {
        const auto at = column->getAbsolutePos();
        return std::make_pair(
            static_cast<int>(at.x + column->getWidth()), static_cast<int>(at.y + column->getHeight() / 2));
    };
    // The drag starts where its first move lands, one pixel from the press.
    const struct {
        int fromEdge; // pixels left of the right edge where the drag starts
        int dx;       // pixels the drag then moves
        int steps;
        float expected;
    } drags[] = {
        {5, 40, 4, 336},  // inside the edge: follows the mouse
        {10, 30, 3, 336}, // on the zone's left border: nothing
        {0, 30, 3, 336},  // exactly on the right edge: nothing
        {3, 120, 1, 336}, // one step past 400: refused
        {3, -60, 1, 336}, // one step below 296: refused
        {4, -40, 4, 296}, // back to the minimum
        {4, 104, 4, 400}, // up to the maximum
    };
    for (const auto& d : drags) {
        const auto [right, y] = edge();
        const int start = right - d.fromEdge;
        const int press = start - (d.dx > 0 ? 1 : -1);
        drag({press, y}, {start + d.dx, y}, SDL_BUTTON_LEFT, d.steps);
        EXPECT_EQ(frame->getPanelWidth(), d.expected) << d.fromEdge << " " << d.dx;
        EXPECT_FALSE(frame->resizing);
    }
    // The X server's own input, end to end: pressed 5 pixels inside the
    // edge, the drag starts one pixel further and narrows the column by 20.
    {
        const auto [right, y] = edge();
        xdotoolPath({{right - 5, y}, {right - 4, y}, {right - 14, y}, {right - 24, y}});
        EXPECT_EQ(frame->getPanelWidth(), 380.0f);
        xdotoolPath({{right - 25, y}, {right - 24, y}, {right - 4, y}});
        EXPECT_EQ(frame->getPanelWidth(), 400.0f);
    }
    // The tool gives up the room the column takes.
    pumpFor(100);
    EXPECT_NEAR(frame->tool->getWidth(), toolWidth - 104.0f, 1.0f);
    EXPECT_GE(frame->tool->getAbsolutePos().x, column->getAbsolutePos().x + 400.0f);
}

} // namespace
