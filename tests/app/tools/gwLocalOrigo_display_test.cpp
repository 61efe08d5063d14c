// The local-origin tool in the running main window, built by the test host
// (no command opens it) on the sample case: the handle dragged with the
// mouse, the undo history through the tool's items and keys, Reset, Next
// moving the arches by the inverse frame and setting the local-origin flag,
// and Cancel.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/gToolboxes.h"
#include "app/main/gwWork.h"
#include "app/tools/gwLocalOrigo.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"

using namespace toolTesting;
using namespace VYR;

namespace {

class LocalOrigin : public toolWindowFixture {
protected:
    // Each activation starts the tool afresh: one container serves the suite.
    LocalOrigin() { reuseHostedContainers = true; }

    void openTool()
    {
        openSampleCase();
        container = hostContainer<gwWizardContainerLO>();
        ASSERT_NE(container, nullptr);
        tool = container->tool;
        ASSERT_NE(tool, nullptr);
        modelSet().clearFlag(modelSet::LOCAL_ORIGIN);
        setState(gwLocalOrigo::STATE_ID, 300);
        // From the front, x runs across the screen; zoomed out, the arrow
        // heads stand beyond the rotation rings, inside the window.
        tool->setViewPreset(winInterface::VIEW_FRONT, false);
        tool->camera->setScaleFactor(2.5f);
        pumpFor(200);
    }
    unsigned undoSize() const { return tool->stack.undoSize.cV(); }
    unsigned redoSize() const { return tool->stack.redoSize.cV(); }
    bool enabled(GUI::item* it) const { return it->enabled.cV(); }
    // A real drag of the +X arrow's head by dx pixels.
    void dragXArrow(int dx)
    {
        point3f tips[3];
        tool->manipulator.getTranslationXYZArrowHeadPositions(tips);
        const point3f origin = point3f(0, 0, 0) * tool->frame();
        const pixel from = project(tool, origin + (tips[0] - origin) * 0.9f);
        drag(from, {from.x + dx, from.y}, SDL_BUTTON_LEFT, 6);
        pumpFor(100);
    }
    static bool same(const matrix4f& a, const matrix4f& b, float eps = 1e-4f)
    {
        for (int i = 0; i < 16; ++i)
            if (std::abs(a.m[i] - b.m[i]) > eps)
                return false;
        return true;
    }
    gwWizardContainerLO* container = nullptr;
    gwLocalOrigo* tool = nullptr;
};

TEST_F(LocalOrigin, opensWithOneBaseRecordThenDragUndoRedoAndResetKeepTheHistory)
{
    openTool();
    EXPECT_EQ(container->name, "gLO");
    EXPECT_TRUE(container->isVisible());
    EXPECT_TRUE(tool->isVisible());
    EXPECT_FALSE(window->workWindow->isVisible());
    EXPECT_EQ(container->getPanelWidth(), 296.0f);
    EXPECT_FALSE(app->settings->trackballVisible.cV());
    // The identity frame is the one base record: nothing to undo or redo.
    EXPECT_EQ(undoSize(), 1u);
    EXPECT_EQ(redoSize(), 0u);
    EXPECT_FALSE(enabled(tool->undoItem));
    EXPECT_FALSE(enabled(tool->redoItem));
    EXPECT_TRUE(enabled(tool->resetItem));
    EXPECT_TRUE(enabled(container->nextItem));
    EXPECT_TRUE(enabled(container->cancelItem));
    EXPECT_FALSE(enabled(container->prevItem));
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    // The tool's toolbox and the help toolbox with the tool's sample stand
    // in the command column.
    GUI::widget* column = container->commandGroup->getContentWidget();
    EXPECT_EQ(tool->toolbox->getParent(), column);
    gToolboxHelp* help = window->getHelpToolbox();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->toolbox->getParent(), column);
    EXPECT_TRUE(help->samplePanel->visible.cV());
    EXPECT_FALSE(help->keyPanel->visible.cV());
    EXPECT_EQ(help->samplePicture->getTextureState().id, "RES_ORTHO_LOCAL_ORIGO_SAMPLE");
    EXPECT_EQ(tool->toolbox->getCaption(), app->getText(335));
    shot("localOriginOpen");
    // Busy disables undo and redo whatever the stack holds.
    tool->manipulator.transform(matrix4f::getTranslate(1, 0, 0));
    tool->pushTransformUndoRecord();
    EXPECT_TRUE(enabled(tool->undoItem));
    app->stateManager->setBusy(true);
    pumpFor(50);
    EXPECT_FALSE(enabled(tool->undoItem));
    app->stateManager->setBusy(false);
    pumpFor(50);
    EXPECT_TRUE(enabled(tool->undoItem));
    // Activated again: a fresh history with the identity frame.
    setState(gwLocalOrigo::STATE_ID, 200);
    EXPECT_EQ(undoSize(), 1u);
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    const matrix4f turned = tool->camera->rotationMatrix.cV();
    dragXArrow(60);
    const matrix4f moved = tool->frame();
    // The arrow under the pointer takes the drag; the view stays as it was.
    EXPECT_TRUE(same(tool->camera->rotationMatrix.cV(), turned));
    // A translation along x only, by a positive amount.
    EXPECT_GT(moved(3, 0), 1.0f);
    EXPECT_NEAR(moved(3, 1), 0.0f, 1e-3f);
    EXPECT_NEAR(moved(3, 2), 0.0f, 1e-3f);
    EXPECT_EQ(undoSize(), 2u);
    EXPECT_TRUE(enabled(tool->undoItem));
    EXPECT_FALSE(enabled(tool->redoItem));

    clickWidget(tool->undoItem);
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    EXPECT_EQ(undoSize(), 1u);
    EXPECT_EQ(redoSize(), 1u);
    EXPECT_FALSE(enabled(tool->undoItem));
    EXPECT_TRUE(enabled(tool->redoItem));

    clickWidget(tool->redoItem);
    EXPECT_TRUE(same(tool->frame(), moved));
    EXPECT_EQ(undoSize(), 2u);
    EXPECT_EQ(redoSize(), 0u);

    // Control+Z and Control+Y on the tool window do the same.
    mouseMove(centreOf(tool));
    controlKey(SDL_SCANCODE_Z);
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    controlKey(SDL_SCANCODE_Y);
    EXPECT_TRUE(same(tool->frame(), moved));
    // Reset after the drag records the identity; a second Reset nothing.
    clickWidget(tool->resetItem);
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    EXPECT_EQ(undoSize(), 3u);
    clickWidget(tool->resetItem);
    EXPECT_EQ(undoSize(), 3u);
    // A press and release on the arrow without moving: the same frame.
    point3f tips[3];
    tool->manipulator.getTranslationXYZArrowHeadPositions(tips);
    const pixel head = project(tool, tips[0] * 0.9f);
    hover(head);
    leftClick(head);
    EXPECT_EQ(undoSize(), 3u);
    // Undo goes back to the dragged frame.
    clickWidget(tool->undoItem);
    EXPECT_GT(tool->frame()(3, 0), 1.0f);
}

TEST_F(LocalOrigin, nextAppliesTheInverseFrameToEveryVertexAndSetsTheFlag)
{
    openTool();
    // Untouched: the identity, so nothing moves, but the flag is set.
    const point3f first = model(0).vPos(0), last = model(1).vPos(model(1).vn() - 1);
    clickWidget(container->nextItem);
    pumpFor(200);
    EXPECT_EQ(state(), STATE_WORK);
    EXPECT_TRUE(modelSet().hasFlag(modelSet::LOCAL_ORIGIN));
    EXPECT_NEAR((model(0).vPos(0) - first).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((model(1).vPos(model(1).vn() - 1) - last).length(), 0.0f, 1e-5f);
    // Back in the tool for a move by (10, 0, 0).
    modelSet().clearFlag(modelSet::LOCAL_ORIGIN);
    setState(gwLocalOrigo::STATE_ID, 300);
    std::vector<point3f> before[2];
    for (int a = 0; a < 2; ++a)
        for (unsigned v = 0; v < model(a).vn(); v += 97)
            before[a].push_back(model(a).vPos(v));
    tool->manipulator.transform(matrix4f::getTranslate(10, 0, 0));
    tool->pushTransformUndoRecord();
    EXPECT_EQ(undoSize(), 2u);
    clickWidget(container->nextItem);
    pumpFor(200);

    EXPECT_EQ(state(), STATE_WORK);
    EXPECT_TRUE(modelSet().hasFlag(modelSet::LOCAL_ORIGIN));
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    for (int a = 0; a < 2; ++a) {
        size_t i = 0;
        for (unsigned v = 0; v < model(a).vn(); v += 97, ++i) {
            const point3f d = model(a).vPos(v) - before[a][i];
            ASSERT_NEAR(d.x, -10.0f, 1e-3f) << a << " " << v;
            ASSERT_NEAR(d.y, 0.0f, 1e-3f);
            ASSERT_NEAR(d.z, 0.0f, 1e-3f);
        }
    }
    // The handle is back at the identity frame with an empty history.
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    EXPECT_EQ(undoSize(), 0u);
}

TEST_F(LocalOrigin, cancelWithNoKeepsTheHistoryAndWithYesLeavesTheModelsAlone)
{
    openTool();
    const point3f first = model(0).vPos(0);
    dragXArrow(50);
    ASSERT_EQ(undoSize(), 2u);
    boxes->expectMessageBox("", plat::win::IDNO);
    clickWidget(container->cancelItem);
    EXPECT_EQ(state(), gwLocalOrigo::STATE_ID);
    EXPECT_EQ(undoSize(), 2u);

    boxes->expectMessageBox("", plat::win::IDYES);
    clickWidget(container->cancelItem);
    pumpFor(200);
    EXPECT_EQ(state(), STATE_WORK);
    EXPECT_EQ(undoSize(), 0u);
    EXPECT_TRUE(same(tool->frame(), matrix4f()));
    EXPECT_FALSE(modelSet().hasFlag(modelSet::LOCAL_ORIGIN));
    EXPECT_NEAR((model(0).vPos(0) - first).length(), 0.0f, 1e-5f);
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    EXPECT_TRUE(window->workWindow->isVisible());
    const auto asked = boxes->requests().back();
    EXPECT_EQ(asked.text, app->getText(8));
    EXPECT_EQ(asked.flags, plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2);
}

} // namespace
