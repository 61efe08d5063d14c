// 1-2-3 alignment through the test host: the fixed model a PLY copy of the
// upper arch, the moving model a copy of it under a known rigid motion;
// points picked by real Shift double clicks in the two panes, Fine Align
// clicked for real and watched while it runs.
#include "tests/app/tools/toolTestSupport.h"

#include "app/tools/gwWizardContainer123Align.h"
#include "engine/system/console.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace toolTesting;
using triMesh = VYR::MESH::POSTPROCESSING::triMesh;

// Carries the fixed arch onto the moving copy: 8 degrees about a slanted
// axis and a few millimetres.
matrix4f knownMotion()
{
    return matrix4f::getRotateRad(8.0f * 3.14159265f / 180.0f, point3f(1, 3, 2).normalize())
        * matrix4f::getTranslate(3.0f, -2.0f, 1.5f);
}

// Records what happens while BUSY is set: that it was set at all, and how
// often the fixed pane fitted its view (once per frame it draws).
struct busyWatch {
    using handler = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>;
    busyWatch(VYR::SYSTEM::field<bool>& busyField, VYR::SYSTEM::field<matrix4f>& paneFit)
        : busy(&busyField)
        , fit(&paneFit)
        , onBusy(VYR::SYSTEM::delegate::fromMethod<&busyWatch::onBusyChange>(this))
        , onFit(VYR::SYSTEM::delegate::fromMethod<&busyWatch::onPaneFit>(this))
    {
        busy->registerEventOnChangeValue(onBusy);
        fit->registerEventOnChangeValue(onFit);
    }
    ~busyWatch()
    {
        busy->removeEventOnChangeValue(onBusy);
        fit->removeEventOnChangeValue(onFit);
    }
    void onBusyChange() { sawBusy = sawBusy || busy->cV(); }
    void onPaneFit() { paneFramesWhileBusy += busy->cV() ? 1 : 0; }

    VYR::SYSTEM::field<bool>* busy;
    VYR::SYSTEM::field<matrix4f>* fit;
    handler onBusy, onFit;
    bool sawBusy = false;
    int paneFramesWhileBusy = 0;
};

class align123Test : public toolWindowFixture {
protected:
    void openTool()
    {
        openSampleCase();
        tool = hostContainer<gwWizardContainer123Align>();
        ASSERT_NE(tool, nullptr) << "the container did not load";
        tool->fixedPath = plyCopyPath(0);
        // A moving file that cannot be read: reported in a box, left out.
        const fs::path folder = programFolder.parent_path() / "toolModels";
        tool->movingPath = (folder / "missing.ply").string();
        tool->modelsChanged = true;
        boxes->expectMessageBox("missing.ply", plat::win::IDOK);
        setState(gwWizardContainer123Align::STATE, 1);
        ASSERT_TRUE(pumpUntil([&] { return boxes->pendingExpectations() == 0; })) << "no box for the unread file";
        EXPECT_GT(tool->fixedModel.vn(), 0u);
        EXPECT_EQ(tool->movingModel.vn(), 0u);

        std::unique_ptr<editMeshNode> moving = plyCopy(0);
        moving->transform(knownMotion());
        const fs::path movingPath = folder / "moving.ply";
        ASSERT_TRUE(moving->writePlyToFile(movingPath.string(), false, true, nullptr));
        tool->movingPath = movingPath.string();
        tool->modelsChanged = true;
        pumpFor(100);
        ASSERT_TRUE(tool->visible.cV());
        ASSERT_GT(tool->fixedModel.vn(), 0u);
        ASSERT_EQ(tool->fixedModel.vn(), tool->movingModel.vn());
        // Both panes look at the occlusal surface (the upper crowns point
        // to -y).
        for (gw123AlignPreview* pane : tool->tool->panes) {
            pane->camera->reset();
            pane->camera->initViewMatrix(matrix4f::getLookAtLH(point3f(0, -3, 0), point3f(0, 0, 0), point3f(0, 0, 1)));
            pane->camera->setScaleFactor(winInterface::PRESET_SCALE);
        }
        pumpFor(1);
    }

    gw123AlignPreview* pane(int i) { return tool->tool->panes[i]; }

    // Where model point p shows in a pane, window pixels (y up).
    pixel projectPane(gw123AlignPreview* view, const point3f& p)
    {
        const auto* context = view->getRenderingContext();
        const auto& camera = view->camera->getTrackballCamera();
        VYR::RENDERING::RENDERSTATE::viewportstate viewport(0, 0, context->width.cV(), context->height.cV(), false,
            VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        point3f out;
        VYR::RENDERING::renderer::project(
            view->modelTransform->world().cV(), camera.view().cV(), camera.proj().cV(), viewport, p, out);
        return {context->x.cV() + static_cast<int>(out.x + 0.5f), context->y.cV() + static_cast<int>(out.y + 0.5f)};
    }

    // Cusp tips of the fixed arch: the most occlusal vertex (least y) at
    // the left end, the right end and the front of the arch.
    std::vector<point3f> cusps()
    {
        const auto& v = tool->fixedModel.getVertexPositionVector();
        const auto box = tool->fixedModel.computedBoundingBoxRef(false);
        const point3f size = box.maximum - box.minimum;
        std::vector<point3f> tips;
        auto tip = [&](auto inRegion) {
            const point3f* best = nullptr;
            for (const point3f& p : v)
                if (inRegion(p) && (!best || p.y < best->y))
                    best = &p;
            return best ? *best : point3f();
        };
        tips.push_back(tip([&](const point3f& p) { return p.x < box.minimum.x + 0.15f * size.x; }));
        tips.push_back(tip([&](const point3f& p) { return p.x > box.maximum.x - 0.15f * size.x; }));
        tips.push_back(tip([&](const point3f& p) {
            return p.z > box.maximum.z - 0.12f * size.z
                && std::fabs(p.x - (box.minimum.x + box.maximum.x) / 2) < 0.1f * size.x;
        }));
        return tips;
    }

    // Root mean square distance of the moving model's vertices, placed by
    // the match, from where they belong on the fixed model.
    double residual(const matrix4f& match)
    {
        const auto& f = tool->fixedModel.getVertexPositionVector();
        const auto& m = tool->movingModel.getVertexPositionVector();
        double sum = 0;
        for (size_t i = 0; i < m.size(); ++i)
            sum += double((m[i] * match - f[i]).squaredLength());
        return std::sqrt(sum / double(m.size()));
    }

    void pick(int side, const point3f& p) { shiftDoubleClickNow(projectPane(pane(side), p)); }

    gwWizardContainer123Align* tool = nullptr;
};

TEST_F(align123Test, threeCuspPairsMatchFineAlignRefinesWhileThePanesDrawAndCancelResets)
{
    ASSERT_NO_FATAL_FAILURE(openTool());
    const std::vector<point3f> tips = cusps();
    ASSERT_EQ(tips.size(), 3u);
    const matrix4f motion = knownMotion();

    // Two pairs and a third fixed point: no match yet.
    pick(0, tips[0]);
    pick(1, tips[0] * motion);
    pick(0, tips[1]);
    pick(1, tips[1] * motion);
    pick(0, tips[2]);
    EXPECT_EQ(pane(0)->entries.setCount(), 3u);
    EXPECT_EQ(pane(1)->entries.setCount(), 2u);
    EXPECT_TRUE(tool->match == matrix4f());
    // The third moving point computes it at once: the known motion back,
    // within picking accuracy.
    pick(1, tips[2] * motion);
    ASSERT_EQ(pane(1)->entries.setCount(), 3u);
    const matrix4f rough = tool->match;
    const double roughResidual = residual(rough);
    EXPECT_LT(roughResidual, 1.0);
    EXPECT_GT(residual(matrix4f()), 3.0);
    shot("align123Points.png");
    // Each point's number stands beside its marker, up and to the right.
    for (int side : {0, 1}) {
        gw123AlignPreview* p = pane(side);
        const auto* context = p->getRenderingContext();
        for (unsigned i = 0; i < 3; ++i) {
            const pixel at = projectPane(p, p->entries.position(i));
            EXPECT_TRUE(p->tags[i].panel->visible.cV());
            EXPECT_NEAR(p->tags[i].panel->getPositionX(), float(at.x - context->x.cV() + 5), 1.5f) << side << i;
            EXPECT_NEAR(p->tags[i].panel->getPositionY(), float(at.y - context->y.cV() + 5), 1.5f) << side << i;
        }
    }

    // A pick on point 1 of the fixed pane clears it; the match stays with
    // unequal counts, and the clearing pick itself computes nothing.
    pick(0, pane(0)->entries.position(0));
    EXPECT_FALSE(pane(0)->entries.isSet(0));
    EXPECT_TRUE(tool->match == rough);
    // Picked again it takes entry 0, and pairs follow entry order again.
    pick(0, tips[0]);
    EXPECT_TRUE(pane(0)->entries.isSet(0));
    EXPECT_LT(residual(tool->match), 1.0);
    const matrix4f picked = tool->match;

    // Fine Align: BUSY at once, the commands off, the panes drawing on.
    std::vector<std::string> lines;
    auto previous = VYR::SYSTEM::setConsoleSink([&](std::string_view s) { lines.emplace_back(s); });
    const pixel paneCusp = projectPane(pane(0), tips[1]);
    const rgb before = pixelAt(shot(), paneCusp);
    auto watch = std::make_unique<busyWatch>(app->stateManager->busy, pane(0)->modelTransform->world());
    clickNow(tool->fineAlignItem);
    if (busy()) {
        EXPECT_FALSE(tool->fineAlignItem->enabled.cV());
        EXPECT_FALSE(tool->cancelItem->enabled.cV());
        const pt::Capture during = screen();
        EXPECT_TRUE(near(pixelAt(during, paneCusp), before, 12)) << "the fixed pane stopped drawing";
        // Picking is refused meanwhile.
        pick(1, tips[0] * motion);
        EXPECT_EQ(pane(1)->entries.setCount(), 3u);
    }
    ASSERT_TRUE(pumpUntil([&] { return !busy(); }, 120000));
    VYR::SYSTEM::setConsoleSink(previous);
    EXPECT_TRUE(watch->sawBusy);
    EXPECT_GT(watch->paneFramesWhileBusy, 0) << "the panes stopped drawing";
    watch.reset();

    const double fine = residual(tool->match);
    EXPECT_LT(fine, 0.01);
    EXPECT_LT(fine, residual(picked));
    bool printed = false;
    for (const std::string& line : lines)
        printed = printed || line.rfind("20000   1      ", 0) == 0;
    EXPECT_TRUE(printed) << "no fine-alignment line";
    EXPECT_TRUE(tool->fineAlignItem->enabled.cV());
    shot("align123FineAligned.png");

    // Clearing either pane's points keeps the match.
    const matrix4f aligned = tool->match;
    clickNow(tool->clearFixItem);
    clickNow(tool->clearMovItem);
    EXPECT_EQ(pane(0)->entries.setCount(), 0u);
    EXPECT_EQ(pane(1)->entries.setCount(), 0u);
    EXPECT_TRUE(tool->match == aligned);

    // No record is ever pushed; Prev stays off.
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_FALSE(tool->redoItem->enabled.cV());
    EXPECT_FALSE(tool->prevItem->enabled.cV());
    // Cancel: No changes nothing, Yes resets and returns to the work view.
    boxes->expectMessageBox(app->getText(8), plat::win::IDNO);
    clickNow(tool->cancelItem);
    EXPECT_EQ(state(), gwWizardContainer123Align::STATE);
    EXPECT_TRUE(tool->match == aligned);
    boxes->expectMessageBox(app->getText(8), plat::win::IDYES);
    clickNow(tool->cancelItem);
    ASSERT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_TRUE(tool->match == matrix4f());
    EXPECT_EQ(tool->fixedModel.vn(), 0u);
    EXPECT_TRUE(tool->fixedPath.empty());
    EXPECT_TRUE(app->settings->trackballVisible.cV());
}

} // namespace
