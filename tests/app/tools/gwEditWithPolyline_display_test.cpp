// The polyline cut in the real main window under Xvfb: a PLY copy of the
// sample case's lower arch is handed to the tool as a model still to be
// read; points go round the last right molar with Shift and a double click
// (real SDL events, one handle drag through xdotool), and a plain double
// click on the crown cuts it away. Seven points are refused with the
// message; undo and redo step over the cut; an edit after an undo lets the
// cut result go; Next writes the model over its PLY file.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/gToolboxes.h"
#include "app/tools/gwEditWithPolyline.h"
#include "engine/mesh/ioPly.h"
#include "engine/system/console.h"

#include <cmath>
#include <fstream>
#include <mutex>

namespace {

using namespace toolTesting;
using VYR::MATH::axisAlignedBox3;

// The values BUSY takes, in order, while one is alive.
struct busyTrail {
    explicit busyTrail(VYR::SYSTEM::field<bool>& watched)
        : field(&watched)
        , handler(VYR::SYSTEM::delegate::fromMethod<&busyTrail::changed>(this))
    {
        field->registerEventOnChangeValue(handler);
    }
    ~busyTrail() { field->removeEventOnChangeValue(handler); }
    void changed() { seen.push_back(field->cV()); }

    VYR::SYSTEM::field<bool>* field;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> handler;
    std::vector<bool> seen;
};

class polylineCutTest : public toolWindowFixture {
protected:
    // Each activation starts the tool afresh: one container serves the suite.
    polylineCutTest() { reuseHostedContainers = true; }

    void TearDown() override
    {
        if (progressHandler)
            app->stateManager->progress.value.removeEventOnChangeValue(progressHandler);
        VYR::SYSTEM::setConsoleSink({});
        toolWindowFixture::TearDown();
    }

    // The sample case, the tool hosted, the lower arch's PLY copy as its
    // (still unread) model; then state 1089 until the activation is done.
    void openTool()
    {
        openSampleCase();
        container = hostContainer<gwWizardContainerEditWithPolyline>();
        ASSERT_NE(container, nullptr);
        tool = container->tool;
        ASSERT_NE(tool, nullptr);
        modelPath = plyCopyPath(1);
        winPlugin::modelEntry entry;
        entry.mesh = VYR::SYSTEM::sharedPointer<editMeshNode>(new editMeshNode());
        entry.fileName = modelPath;
        container->editedModels = {{entry}};
        container->contextModels = {{}};
        watchProgress();
        setState(gwEditWithPolyline::STATE_ID, 50);
        ASSERT_TRUE(pumpUntil([&] { return !busy() && tool->polylineModel(); }, 60000));
        source = tool->polylineModel();
        ASSERT_GT(source->fn(), 1000u);
        // Straight down onto the crowns.
        tool->setViewPreset(winInterface::VIEW_TOP, false);
        pumpFor(200);
        findMolar();
    }

    void watchProgress()
    {
        progressHandler = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&polylineCutTest::onProgress>(this));
        app->stateManager->progress.value.registerEventOnChangeValue(progressHandler);
    }
    void onProgress()
    {
        std::lock_guard<std::mutex> hold(progressLock);
        progress.push_back(app->stateManager->progress.value.cV());
    }
    std::vector<float> progressValues()
    {
        std::lock_guard<std::mutex> hold(progressLock);
        return progress;
    }

    // The cusp tip of the last right molar (highest point of the back
    // 10 mm on the +x side) and the centre of its occlusal table.
    void findMolar()
    {
        const auto& verts = source->getEditMesh()->vert;
        float zmin = 1e9f;
        for (const auto& v : verts)
            zmin = std::min(zmin, v.position.z);
        tip = point3f(0, -1e9f, 0);
        for (const auto& v : verts)
            if (v.position.x > 0 && v.position.z < zmin + 10 && v.position.y > tip.y)
                tip = v.position;
        float sx = 0, sz = 0;
        int n = 0;
        for (const auto& v : verts)
            if (v.position.y > tip.y - 2.5f && std::hypot(v.position.x - tip.x, v.position.z - tip.z) < 7) {
                sx += v.position.x;
                sz += v.position.z;
                ++n;
            }
        centre = point3f(sx / n, tip.y, sz / n);
    }

    // The visible (highest) surface point above (x, z).
    point3f surfaceAt(float x, float z)
    {
        point3f best(x, -1e9f, z);
        for (const auto& v : source->getEditMesh()->vert)
            if (std::hypot(v.position.x - x, v.position.z - z) < 0.4f && v.position.y > best.y)
                best = v.position;
        return best;
    }

    // count points on a ring of radius r round the molar's centre, each
    // placed with Shift and a double click.
    void placeRing(unsigned count, float r)
    {
        for (unsigned k = 0; k < count; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(count);
            const point3f p = surfaceAt(centre.x + r * std::cos(a), centre.z + r * std::sin(a));
            doubleClick(project(tool, p), true);
        }
        pumpFor(100);
    }

    // A plain double click on the crown; the cut runs under BUSY, set as it
    // starts and cleared as it ends.
    void cutAtCrown()
    {
        busyTrail busyValues(app->stateManager->busy);
        doubleClick(project(tool, surfaceAt(centre.x, centre.z)));
        ASSERT_TRUE(pumpUntil([&] { return !busyValues.seen.empty() && !busy(); }, 120000));
        pumpFor(100);
        ASSERT_GE(busyValues.seen.size(), 2u);
        EXPECT_TRUE(busyValues.seen.front());
        EXPECT_FALSE(busyValues.seen.back());
    }

    gwWizardContainerEditWithPolyline* container = nullptr;
    gwEditWithPolyline* tool = nullptr;
    editMeshNode* source = nullptr;
    std::string modelPath;
    point3f tip, centre;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> progressHandler;
    std::mutex progressLock;
    std::vector<float> progress;
};

float nearestVertex(const editMeshNode& node, const point3f& p)
{
    float best = 1e9f;
    for (const auto& v : node.getEditMesh()->vert)
        best = std::min(best, (v.position - p).length());
    return best;
}

TEST_F(polylineCutTest, activationPreparesTheModelAndBusyStopsPicksAndDrawing)
{
    openTool();
    // Read (40, 99, 100), then the preparation steps in order.
    const std::vector<float> steps = {40, 99, 100, 10, 15, 20, 25, 30, 40, 45, 50, 60, 80, 90, 100};
    const std::vector<float> seen = progressValues();
    size_t at = 0;
    for (float v : seen)
        if (at < steps.size() && v == steps[at])
            ++at;
    EXPECT_EQ(at, steps.size()) << "progress out of order";
    // The help shows whole in every language.
    gToolboxHelp& help = *window->helpToolbox;
    expectHelpWholeInEveryLanguage([&] { tool->applyLanguage(); }, help.text, help.textBox);

    // The modifier's sizes follow the model's box diagonal d.
    const axisAlignedBox3<float>& box = source->computedBoundingBoxRef(false);
    const float d = (box.maximum - box.minimum).length();
    EXPECT_FLOAT_EQ(tool->modifier.minPointDistance.cV(), d / 150.0f);
    EXPECT_FLOAT_EQ(tool->modifier.maxPointDistance.cV(), d / 150.0f * 24.0f);
    EXPECT_FLOAT_EQ(tool->insertionTolerance, 0.001953125f * d);
    // One base record, no current model yet, so Next waits for a cut.
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
    EXPECT_EQ(tool->currentModel.cV(), nullptr);
    EXPECT_FALSE(container->nextItem->enabled.cV());
    EXPECT_FALSE(tool->undoItem->enabled.cV());

    // While a worker runs the model is not drawn and nothing is picked.
    const pixel crown = project(tool, surfaceAt(centre.x, centre.z));
    const rgb drawn = pixelAt(shot(), crown);
    app->stateManager->setBusy(true);
    doubleClick(crown, true);
    doubleClick(crown);
    EXPECT_TRUE(tool->polyline.controlPoints.empty());
    const rgb hidden = pixelAt(shot(), crown);
    app->stateManager->setBusy(false);
    EXPECT_NE(drawn, hidden);
    EXPECT_EQ(pixelAt(shot(), crown), drawn);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);

    // Nor do the undo and redo keys act while it runs.
    placeRing(2, 3.2f);
    ASSERT_EQ(tool->polyline.controlPoints.size(), 2u);
    mouseMove(crown);
    app->stateManager->setBusy(true);
    controlKey(SDL_SCANCODE_Z);
    pumpFor(100);
    EXPECT_EQ(tool->polyline.controlPoints.size(), 2u);
    app->stateManager->setBusy(false);
    pumpFor(100);
    controlKey(SDL_SCANCODE_Z);
    EXPECT_TRUE(pumpUntil([&] { return tool->polyline.controlPoints.size() == 1; }));
    app->stateManager->setBusy(true);
    controlKey(SDL_SCANCODE_Y);
    pumpFor(100);
    EXPECT_EQ(tool->polyline.controlPoints.size(), 1u);
    app->stateManager->setBusy(false);
}

// Seven points are refused; with eight the crown goes; undo and redo step
// over the cut; an edit after an undo drops the cut result; Next saves.
TEST_F(polylineCutTest, eightPointsRoundAMolarCutTheCrownAwayAndNextSavesIt)
{
    openTool();
    std::vector<std::string> console;
    std::mutex consoleLock;
    VYR::SYSTEM::setConsoleSink([&](std::string_view line) {
        std::lock_guard<std::mutex> hold(consoleLock);
        console.emplace_back(line);
    });
    const unsigned faces = source->fn();
    ASSERT_LT(nearestVertex(*source, tip), 0.01f);

    placeRing(7, 3.2f);
    ASSERT_EQ(tool->polyline.controlPoints.size(), 7u);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 8u);
    boxes->clear();
    boxes->expectMessageBox("", plat::win::IDOK);
    cutAtCrown();
    const auto asked = boxes->requests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().text, app->getText(gwEditWithPolyline::TEXT_CUT_REFUSED));
    EXPECT_EQ(asked.back().flags, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
    EXPECT_EQ(tool->polyline.controlPoints.size(), 7u);
    EXPECT_EQ(tool->polylineModel(), source);
    EXPECT_EQ(source->fn(), faces);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 8u);
    EXPECT_EQ(tool->currentModel.cV(), nullptr);

    // Clear (enabled while a point is selected) empties the polyline on the
    // same model, one step that Undo takes back and Redo does again; then
    // eight points.
    ASSERT_TRUE(tool->clearItem->enabled.cV());
    const unsigned beforeClear = tool->undoStack.undoSize.cV();
    clickWidget(tool->clearItem);
    EXPECT_TRUE(tool->polyline.controlPoints.empty());
    EXPECT_EQ(tool->polylineModel(), source);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), beforeClear + 1);
    clickWidget(tool->undoItem);
    EXPECT_EQ(tool->polyline.controlPoints.size(), 7u);
    clickWidget(tool->redoItem);
    EXPECT_TRUE(tool->polyline.controlPoints.empty());
    EXPECT_EQ(tool->polylineModel(), source);
    placeRing(8, 3.2f);
    ASSERT_EQ(tool->polyline.controlPoints.size(), 8u);
    // The X server's own input: a Shift drag of the first handle moves its
    // point, one more step.
    const unsigned beforeDrag = tool->undoStack.undoSize.cV();
    const point3f first = tool->polyline.controlPoints[0].position;
    const pixel handle = project(tool, first);
    xdotoolPath({handle, {handle.x + 2, handle.y}, {handle.x + 4, handle.y + 1}}, true);
    EXPECT_NE(tool->polyline.controlPoints[0].position, first);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), beforeDrag + 1);

    cutAtCrown();
    editMeshNode* cut = tool->currentModel.cV();
    ASSERT_NE(cut, nullptr);
    EXPECT_NE(cut, source);
    EXPECT_EQ(tool->polylineModel(), cut);
    EXPECT_TRUE(tool->polyline.controlPoints.empty());
    // The crown is gone, the rest of the arch stays.
    EXPECT_GT(nearestVertex(*cut, tip), 1.0f);
    EXPECT_LT(cut->fn(), faces);
    EXPECT_GT(cut->fn(), faces * 8 / 10);
    EXPECT_EQ(source->fn(), faces);
    EXPECT_TRUE(container->nextItem->enabled.cV());
    shot("polylineCutCrownRemoved");

    // Control+Z: the points on the uncut model; Control+Y: the cut.
    controlKey(SDL_SCANCODE_Z);
    EXPECT_EQ(tool->currentModel.cV(), source);
    EXPECT_EQ(tool->polyline.controlPoints.size(), 8u);
    controlKey(SDL_SCANCODE_Y);
    EXPECT_EQ(tool->currentModel.cV(), cut);
    EXPECT_TRUE(tool->polyline.controlPoints.empty());

    // Undo again, then a new point: the redo side with the cut goes, and
    // the cut model with it.
    controlKey(SDL_SCANCODE_Z);
    {
        std::lock_guard<std::mutex> hold(consoleLock);
        console.clear();
    }
    doubleClick(project(tool, surfaceAt(centre.x, centre.z)), true);
    EXPECT_EQ(tool->undoStack.redoSize.cV(), 0u);
    bool disposed = false;
    {
        std::lock_guard<std::mutex> hold(consoleLock);
        for (const std::string& line : console)
            disposed = disposed || line.rfind("vorrei deletere   fn: ", 0) == 0;
    }
    EXPECT_TRUE(disposed);
    EXPECT_EQ(tool->polylineModel(), source);

    // Back to the eight points, cut again and save with Next.
    controlKey(SDL_SCANCODE_Z);
    ASSERT_EQ(tool->polyline.controlPoints.size(), 8u);
    cutAtCrown();
    cut = tool->currentModel.cV();
    ASSERT_NE(cut, nullptr);
    const unsigned vertices = cut->vn(), cutFaces = cut->fn();
    const point3f firstVertex = cut->vPos(0u);
    clickWidget(container->nextItem);
    ASSERT_TRUE(pumpUntil([&] { return !busy() && state() == STATE_WORK; }, 120000));
    VYR::SYSTEM::setConsoleSink({});

    std::ifstream in(modelPath, std::ios::binary);
    std::string header, line;
    while (std::getline(in, line) && line != "end_header")
        header += line + "\n";
    EXPECT_NE(header.find("format binary_big_endian 1.0"), std::string::npos) << header;
    EXPECT_EQ(header.find("red"), std::string::npos) << header;
    editMeshNode back;
    ASSERT_TRUE(back.readPlyFromFile(modelPath, nullptr));
    EXPECT_EQ(back.vn(), vertices);
    EXPECT_EQ(back.fn(), cutFaces);
    EXPECT_EQ(back.vPos(0u), firstVertex);
    // The tool reset itself on the way out.
    EXPECT_EQ(tool->polylineModel(), nullptr);
}

} // namespace
