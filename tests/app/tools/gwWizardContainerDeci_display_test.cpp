// The decimation tool in the main window under Xvfb, hosted as the main
// window would build it, on PLY copies of the sample case's arches, driven
// by real clicks and keys.
#include "tests/app/tools/toolTestSupport.h"
#include "tests/app/tools/viewFraming.h"

#include "app/tools/gwWizardContainerDeci.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/postprocessing/triMesh.h"
#include "platform/res/res.h"

#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace toolTesting;

// Every progress value the state manager receives, from any thread.
struct progressLog {
    void onChange()
    {
        std::lock_guard<std::mutex> guard(lock);
        values.push_back(source->value.cV());
    }
    std::vector<float> taken()
    {
        std::lock_guard<std::mutex> guard(lock);
        return values;
    }
    VYR::SYSTEM::callBack* source = nullptr;
    std::mutex lock;
    std::vector<float> values;
};

class decimationTool : public toolWindowFixture {
protected:
    void TearDown() override
    {
        if (tool)
            tool->waitForWorker();
        if (logged)
            app->stateManager->progress.value.removeEventOnChangeValue(handler);
        toolWindowFixture::TearDown();
    }

    // The tool on copies of the arches (both, or the upper one alone),
    // activated and drawn.
    void open(int arches = 2)
    {
        openSampleCase();
        tool = hostContainer<gwWizardContainerDeci>();
        ASSERT_NE(tool, nullptr);
        for (int arch = 0; arch < arches; ++arch)
            tool->addDecimatedModel(plyCopyPath(arch));
        setState(gwWizardContainerDeci::STATE);
        ASSERT_TRUE(pumpUntil([&] { return tool->decimatedModels().back()->fn() > 0; }));
        pumpFor(100);
    }
    std::string field() const { return tool->targetField->getCaption(); }
    unsigned faces(int k) const { return tool->decimatedModels()[k]->fn(); }
    void logProgress()
    {
        log.source = &app->stateManager->progress;
        handler = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&progressLog::onChange>(&log));
        app->stateManager->progress.value.registerEventOnChangeValue(handler);
        logged = true;
    }

    gwWizardContainerDeci* tool = nullptr;
    progressLog log;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> handler;
    bool logged = false;
};

TEST_F(decimationTool, decimatesBothArchesToThePresetWithUndoAndRedo)
{
    open();
    const unsigned upper = faces(0), lower = faces(1);
    ASSERT_GT(upper, 60000u);
    ASSERT_GT(lower, 60000u);
    // a < b: half the smaller count is proposed; one (base) record.
    EXPECT_EQ(field(), std::to_string(std::min(upper, lower) >> 1));
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_FALSE(tool->redoItem->enabled.cV());
    EXPECT_TRUE(tool->okItem->enabled.cV());

    // The presets write their targets.
    clickWidget(tool->presets[1]);
    EXPECT_EQ(field(), "50000");
    clickWidget(tool->presets[2]);
    EXPECT_EQ(field(), "100000");
    // 150K: no model has more faces, a box with text 279 and nothing runs.
    clickWidget(tool->presets[3]);
    EXPECT_EQ(field(), "150000");
    boxes->expectMessageBox(app->getText(gwWizardContainerDeci::TEXT_NOTHING_TO_DO), plat::win::IDOK);
    clickWidget(tool->okItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_FALSE(busy());
    EXPECT_EQ(faces(0), upper);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
    EXPECT_EQ(field(), "150000");

    // 30K (clicked through the X server): both arches go down to at most
    // 30000 faces.
    xdotoolPath({centreOf(tool->presets[0])});
    EXPECT_EQ(field(), "30000");
    logProgress();
    clickWidget(tool->okItem);
    ASSERT_TRUE(pumpUntil([&] { return !busy() && tool->undoStack.undoSize.cV() == 2; }, 240000));
    pumpFor(100);
    EXPECT_LE(faces(0), 30000u);
    EXPECT_LE(faces(1), 30000u);
    EXPECT_GT(faces(0), 20000u);
    EXPECT_EQ(field(), "15000");
    EXPECT_TRUE(tool->undoItem->enabled.cV());
    EXPECT_FALSE(tool->redoItem->enabled.cV());

    // Progress: 1; per arch the decimation's own 1, rising values and 100,
    // then 10, 20, 30, 40, 80, 90, 1; finally 100.
    const std::vector<float> p = log.taken();
    ASSERT_GE(p.size(), 2u + 2 * 9);
    size_t at = 0;
    EXPECT_EQ(p[at++], 1.0f);
    for (int arch = 0; arch < 2; ++arch) {
        EXPECT_EQ(p[at++], 1.0f);
        float last = 1.0f;
        while (at < p.size() && p[at] != 100.0f) {
            EXPECT_GE(p[at], last);
            last = p[at++];
        }
        ASSERT_LT(at, p.size());
        ++at;
        for (float v : {10.0f, 20.0f, 30.0f, 40.0f, 80.0f, 90.0f, 1.0f}) {
            ASSERT_LT(at, p.size());
            EXPECT_EQ(p[at++], v);
        }
    }
    ASSERT_EQ(at + 1, p.size());
    EXPECT_EQ(p[at], 100.0f);

    // Undo (the item) brings the arches back as read; redo (Control+Y)
    // the decimated ones.
    const unsigned decimatedUpper = faces(0), decimatedLower = faces(1);
    clickWidget(tool->undoItem);
    EXPECT_EQ(faces(0), upper);
    EXPECT_EQ(faces(1), lower);
    EXPECT_EQ(field(), std::to_string(std::min(upper, lower) >> 1));
    pumpFor(100);
    EXPECT_TRUE(tool->redoItem->enabled.cV());
    mouseMove(project(tool->tool, point3f(0, 0, 0)));
    controlKey(SDL_SCANCODE_Y);
    EXPECT_EQ(faces(0), decimatedUpper);
    EXPECT_EQ(faces(1), decimatedLower);
    EXPECT_EQ(field(), std::to_string(std::min(decimatedUpper, decimatedLower) >> 1));
    shot("decimation");
    // While a worker runs the keys change no model.
    app->stateManager->setBusy(true);
    controlKey(SDL_SCANCODE_Z);
    pumpFor(100);
    EXPECT_EQ(faces(0), decimatedUpper);
    app->stateManager->setBusy(false);
    pumpFor(100);
    controlKey(SDL_SCANCODE_Z);
    EXPECT_TRUE(pumpUntil([&] { return faces(0) == upper; }));
    app->stateManager->setBusy(true);
    controlKey(SDL_SCANCODE_Y);
    pumpFor(100);
    EXPECT_EQ(faces(0), upper);
    app->stateManager->setBusy(false);
    // Redo (the item) brings the decimated arches back.
    ASSERT_TRUE(pumpUntil([&] { return tool->redoItem->enabled.cV(); }));
    clickWidget(tool->redoItem);
    EXPECT_TRUE(pumpUntil([&] { return faces(0) == decimatedUpper; }));
    EXPECT_EQ(faces(1), decimatedLower);
    EXPECT_EQ(field(), std::to_string(std::min(decimatedUpper, decimatedLower) >> 1));
    EXPECT_FALSE(tool->redoItem->enabled.cV());
    EXPECT_TRUE(tool->undoItem->enabled.cV());
}

TEST_F(decimationTool, targetFieldTakesDigitsOnlyAndRefusesTinyTargets)
{
    open(1);
    tool->targetField->setCaption("", true);
    clickWidget(tool->targetField);
    ASSERT_TRUE(pumpUntil([&] { return tool->targetField->isInEditMode(); }));
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = pw::nativeWindowId(window->getHWnd());
    std::snprintf(e.text.text, sizeof(e.text.text), "%s", "x3k");
    SDL_PushEvent(&e);
    pumpUntil([&] { return tool->targetField->getPendingCount() == 0 && !tool->targetField->getEditText().empty(); });
    pressKey(SDL_SCANCODE_RETURN);
    ASSERT_TRUE(pumpUntil([&] { return !tool->targetField->isInEditMode(); }));
    EXPECT_EQ(field(), "3");
    // 3 faces is below what the tool accepts: refused with text 279.
    boxes->expectMessageBox(app->getText(gwWizardContainerDeci::TEXT_NOTHING_TO_DO), plat::win::IDOK);
    clickWidget(tool->okItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_FALSE(busy());
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
}

TEST_F(decimationTool, theViewShowsTheArchFittedAndCentred)
{
    // One arch: the view shows it as a fit of its own vertices, whichever
    // way the camera turns it.
    open(1);
    const auto& vertices = tool->decimatedModels().front()->getVertexPositionVector();
    ASSERT_FALSE(vertices.empty());
    const std::vector<point3f> points(vertices.begin(), vertices.end());
    const pixelBox area = drawingArea(tool->tool);
    for (int turn = 0; turn < 2; ++turn) {
        const pt::Capture seen = shot(turn == 0 ? "decimationFit" : "decimationFitTurned");
        const pixelBox models = modelPixels(seen, tool->tool), fitted = fittedAlone(tool->tool, points);
        EXPECT_TRUE(framedAsAlone(models, fitted)) << "turn " << turn;
        EXPECT_NEAR(models.centreX(), area.centreX(), area.width() / 20.0) << "turn " << turn;
        EXPECT_NEAR(models.centreY(), area.centreY(), area.height() / 20.0) << "turn " << turn;
        if (turn == 0)
            drag({int(area.centreX()) - 60, int(area.centreY()) + 40}, {int(area.centreX()) + 20, int(area.centreY())});
    }
}

TEST_F(decimationTool, aSecondActivationStartsTheHistoryWithTheModelsAsTheyAre)
{
    // Models read during an earlier activation: the next one pushes the
    // base record itself, so the first decimation can be undone.
    open(1);
    setState(STATE_WORK);
    setState(gwWizardContainerDeci::STATE);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
    const unsigned upper = faces(0);
    tool->targetField->setCaption("60000", true);
    clickWidget(tool->okItem);
    ASSERT_TRUE(pumpUntil([&] { return !busy() && tool->undoStack.undoSize.cV() == 2; }, 240000));
    EXPECT_LE(faces(0), 60000u);
    EXPECT_EQ(field(), "30000");
    pumpFor(100);
    ASSERT_TRUE(tool->undoItem->enabled.cV());
    clickWidget(tool->undoItem);
    EXPECT_EQ(faces(0), upper);
}

TEST_F(decimationTool, aContextModelReadStartsARecordAndActivationForgetsTheHistory)
{
    open(1);
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    // A context model added while the tool is open is read at the next
    // draw, alone: the models as they are make a record, so there is a
    // step to undo.
    tool->addContextModel(plyCopyPath(1));
    ASSERT_TRUE(pumpUntil([&] { return tool->contextModels().back()->fn() > 0; }));
    EXPECT_TRUE(pumpUntil([&] { return tool->undoItem->enabled.cV(); })) << "no record for the context model";
    // Left and opened again: the history starts anew.
    setState(STATE_WORK);
    setState(gwWizardContainerDeci::STATE);
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_FALSE(tool->redoItem->enabled.cV());
}

TEST_F(decimationTool, aDescriptorWithoutTheRedoItemLoadsNoTool)
{
    // The shipped descriptor with its redo item renamed: the tool refuses
    // to load instead of running with a missing button.
    openSampleCase();
    const plat::res::handle shipped = plat::res::find("winDeciRes.aui", "AUI");
    ASSERT_NE(shipped, 0u);
    std::string text(reinterpret_cast<const char*>(plat::res::data(shipped)), plat::res::size(shipped));
    const std::string id = "WIDGET_ID=\"gDeciRedo\"";
    const std::size_t at = text.find(id);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, id.size(), "WIDGET_ID=\"gDeciRedoGone\"");
    const plat::res::overlay doctored("winDeciRes.aui", "AUI", text.data(), static_cast<std::uint32_t>(text.size()));
    EXPECT_EQ(hostContainer<gwWizardContainerDeci>(), nullptr);
}

} // namespace
