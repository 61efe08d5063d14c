// The six-view window on a headless GUI, over a stand-in open case.
#include "app/frame/gwView.h"
#include "app/frame/openCaseView.h"
#include "app/frame/viewPresets.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/panel.h"
#include "platform/fs/files.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/app/frame/meshFiles.h"
#include "tests/engine/gui/guiTestSupport.h"

#include <cmath>

using namespace VYR;
using m4 = MATH::matrix4<float>;
using p3 = MATH::point3<float>;

namespace {

struct standInCase : openCaseView {
    MESH::EDITING::editMeshNode* getModel(int arch) override
    {
        ++reads;
        return arch == UPPER ? upper : lower;
    }
    caseInformation getCaseInformation() override { return info; }
    MESH::EDITING::editMeshNode* upper = nullptr;
    MESH::EDITING::editMeshNode* lower = nullptr;
    caseInformation info;
    int reads = 0;
};

class sixViews : public gui_testing::guiFixture {
protected:
    gw6View* make()
    {
        auto* views = new gw6View(win.get());
        views->application = &program.app;
        views->openCase = &openCase;
        EXPECT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(views), nullptr), nullptr);
        views->setRect2D(0, 0, 900, 600);
        return views;
    }
    frame_testing::testApplication program;
    standInCase openCase;
};

TEST(viewPresets, eachPresetLooksAtTheOriginAlongItsAxis)
{
    const struct {
        int preset;
        p3 eye, up;
    } presets[] = {{0, {0, 3, 0}, {0, 0, -1}}, {1, {0, -3, 0}, {0, 0, 1}}, {2, {3, 0, 0}, {0, 1, 0}},
        {3, {-3, 0, 0}, {0, 1, 0}}, {4, {0, 0, 3}, {0, 1, 0}}, {5, {0, 0, -3}, {0, 1, 0}}};
    for (const auto& p : presets) {
        RENDERING::cameraState camera;
        setCameraViewPreset(3.0f, p.preset, &camera);
        EXPECT_EQ(camera.view().cV(), m4::getLookAtLH(p.eye, p3(0, 0, 0), p.up)) << p.preset;
    }
    RENDERING::cameraState untouched;
    const m4 before = untouched.view().cV();
    setCameraViewPreset(3.0f, 6, &untouched);
    setCameraViewPreset(3.0f, 0, nullptr);
    EXPECT_EQ(untouched.view().cV(), before);
}

TEST(viewPresets, theFitCentresTheBoxAndAnEmptyOneCountsAsItsCorners)
{
    MATH::axisAlignedBox3<float> box(0, 0, 0, 10, 20, 20);
    const m4 fit = fitTransform(box, 2.0f);
    EXPECT_NEAR((p3(5, 10, 10) * fit).length(), 0.0f, 1e-6f);
    const p3 corner = p3(10, 20, 20) * fit;
    EXPECT_NEAR(corner.x, -5.0f / 15.0f, 1e-6f);
    EXPECT_NEAR(corner.length(), 1.0f, 1e-5f);
    // Empty: corners (1,1,1) and (-1,-1,-1), D = 2 sqrt 3, centre 0.
    const m4 empty = fitTransform(MATH::axisAlignedBox3<float>(), 2.0f);
    EXPECT_NEAR((p3(1, 0, 0) * empty).x, -1.0f / std::sqrt(3.0f), 1e-6f);
    // A point: no division by zero.
    const m4 point = fitTransform(MATH::axisAlignedBox3<float>(1, 1, 1, 1, 1, 1), 2.0f);
    EXPECT_TRUE(std::isfinite((p3(2, 1, 1) * point).x));
}

TEST(viewPresets, theToolViewFitIsTheHalfUnitFitAndAnEmptyBoxScalesByAHalf)
{
    // Centre (5, 10, 10) to the origin, diagonal 30 to 0.5, x mirrored.
    const m4 fit = viewFitTransform(MATH::axisAlignedBox3<float>(0, 0, 0, 10, 20, 20));
    EXPECT_NEAR((p3(5, 10, 10) * fit).length(), 0.0f, 1e-6f);
    const p3 corner = p3(10, 20, 20) * fit;
    EXPECT_NEAR(corner.x, -5.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 10.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(corner.z, 10.0f / 60.0f, 1e-6f);
    EXPECT_EQ(viewFitTransform(MATH::axisAlignedBox3<float>()), m4::getScale(-0.5f, 0.5f, 0.5f));
}

TEST(viewPresets, theModelSetBoxTakesTheArchesTheModeShows)
{
    // Upper (0, 0, 0)-(1, 2, 3), lower (0, 0, 0)-(4, 5, 6) moved by 10 along x
    // when the matrices apply.
    plat::fs::TempDir folder;
    MESH::EDITING::editMeshNode upper, lower;
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/u.stl", 1, 2, 3));
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/l.stl", 4, 5, 6));
    ASSERT_TRUE(upper.readStlFromFile(folder.path() + "/u.stl", true, nullptr));
    ASSERT_TRUE(lower.readStlFromFile(folder.path() + "/l.stl", true, nullptr));
    const struct {
        int mode;
        bool apply;
        p3 minimum, maximum;
    } rows[] = {{0, true, {0, 0, 0}, {1, 2, 3}}, {1, true, {10, 0, 0}, {14, 5, 6}}, {2, true, {0, 0, 0}, {14, 5, 6}},
        {2, false, {0, 0, 0}, {4, 5, 6}}, {3, true, {0, 0, 0}, {0, 0, 0}}};
    for (const auto& r : rows) {
        MATH::axisAlignedBox3<float> box(7, 7, 7, 8, 8, 8);
        computeModelSetBoundingBox(&upper, r.apply, box, r.mode, &lower, m4(), m4::getTranslate(10, 0, 0));
        if (r.mode == 3) {
            EXPECT_TRUE(box.isNull()); // neither arch shown
            continue;
        }
        EXPECT_EQ(box.minimum, r.minimum) << r.mode << r.apply;
        EXPECT_EQ(box.maximum, r.maximum) << r.mode << r.apply;
    }
}

// The box of one arch seeded from a NaN first vertex stayed NaN, the fit's
// centre with it, and the model transform of both arches became NaN: the
// view was blank. A vertex with a NaN or infinite coordinate (ASCII STL,
// where 1e39 reads as an infinity), first, in the middle or last in the
// file, now leaves the arch's box and the fit of the view as they are
// without it.
TEST(viewPresets, aVertexThatIsNotFiniteLeavesTheBoxAndTheFitAsTheyWere)
{
    plat::fs::TempDir folder;
    const std::string clean = folder.path() + "/clean.stl", bad = folder.path() + "/bad.stl";
    ASSERT_TRUE(frame_testing::writeBoxStl(clean, 10, 20, 20));
    MESH::EDITING::editMeshNode lower, upper;
    ASSERT_TRUE(lower.readStlFromFile(clean, true, nullptr));
    ASSERT_TRUE(upper.readStlFromFile(clean, true, nullptr));
    const m4 identity;
    MATH::axisAlignedBox3<float> cleanBox;
    computeModelSetBoundingBox(&upper, false, cleanBox, 2, &lower, identity, identity);
    const m4 cleanFit = fitTransform(cleanBox, 2.0f);
    ASSERT_EQ(cleanBox, MATH::axisAlignedBox3<float>(0, 0, 0, 10, 20, 20));

    // The first vertex's x, the middle one's (vertex 17) z and the last
    // one's y; the box's corners are all still used by other facets.
    for (const char* number : {"nan", "inf", "-inf", "1e39"})
        for (const int coordinate : {0, 17 * 3 + 2, 35 * 3 + 1}) {
            SCOPED_TRACE(testing::Message() << number << " at " << coordinate);
            ASSERT_TRUE(frame_testing::writeBoxAsciiStl(bad, 10, 20, 20, coordinate, number));
            ASSERT_TRUE(upper.readStlFromFile(bad, true, nullptr));
            ASSERT_EQ(upper.fn(), 12u);
            MATH::axisAlignedBox3<float> box;
            computeModelSetBoundingBox(&upper, false, box, 2, &lower, identity, identity);
            EXPECT_EQ(box, cleanBox);
            EXPECT_EQ(fitTransform(box, 2.0f), cleanFit);
            computeModelSetBoundingBox(&upper, false, box, 0, &lower, identity, identity);
            EXPECT_EQ(box, cleanBox);
        }

    // A box made by hand with a corner that is not finite fits as one of
    // diagonal 1 at the origin; far corners whose sum overflows keep a
    // finite centre.
    const float nan = std::nanf("");
    EXPECT_EQ(fitTransform(MATH::axisAlignedBox3<float>(nan, 0, 0, 1, 1, 1), 2.0f), m4::getScale(-2, 2, 2));
    const m4 far = fitTransform(MATH::axisAlignedBox3<float>(2e38f, 0, 0, 3e38f, 1, 1), 2.0f);
    EXPECT_TRUE(far.getTranslateVector().isFinite());
    EXPECT_NEAR((p3(2.5e38f, 0.5f, 0.5f) * far).length(), 0.0f, 1e-6f);
}

TEST_F(sixViews, sixCellsWithTheirDirectionsAndArchesShownOnlyInState30)
{
    plat::fs::TempDir folder;
    MESH::EDITING::editMeshNode upper, lower;
    ASSERT_TRUE(frame_testing::writeBoxStl(folder.path() + "/u.stl", 10, 20, 20));
    ASSERT_TRUE(upper.readStlFromFile(folder.path() + "/u.stl", true, nullptr));
    ASSERT_TRUE(lower.readStlFromFile(folder.path() + "/u.stl", true, nullptr));
    openCase.upper = &upper;
    openCase.lower = &lower;
    openCase.info.surgery = "North";
    openCase.info.doctor = "Rossi";
    openCase.info.patient = "Ann";

    gw6View* views = make();
    const struct {
        p3 eye, up;
        unsigned long show;
    } table[6] = {{{3, 0, 0}, {0, 1, 0}, 2}, {{0, 0, 3}, {0, 1, 0}, 2}, {{-3, 0, 0}, {0, 1, 0}, 2},
        {{0, -3, 0}, {0, 0, 1}, 0}, {{0, 0, -3}, {0, 1, 0}, 2}, {{0, 3, 0}, {0, 0, -1}, 1}};
    for (int i = 0; i < 6; ++i) {
        gwView* cell = views->cells[i];
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->viewCamera, nullptr);
        EXPECT_EQ(cell->viewCamera->view().cV(), m4::getLookAtLH(table[i].eye, p3(0, 0, 0), table[i].up)) << i;
        EXPECT_EQ(cell->showMode.cV(), table[i].show) << i;
        EXPECT_EQ(cell->getParent(), views->panel);
        EXPECT_EQ(cell->camera, nullptr);
        // A bare picture: no border, caption bar or window buttons.
        EXPECT_TRUE(cell->isOnlyClientArea()) << i;
    }
    ASSERT_NE(views->camera, nullptr);
    EXPECT_FALSE(views->camera->manipulatorVisible.cV());
    program.settings.trackballVisible = true;
    EXPECT_FALSE(views->camera->manipulatorVisible.cV());

    program.states.setState(0, 0);
    EXPECT_FALSE(views->visible.cV());
    EXPECT_FALSE(views->cells[0]->visible.cV());
    program.states.setState(30, 0);
    EXPECT_TRUE(views->visible.cV());
    EXPECT_TRUE(views->cells[5]->visible.cV());
    EXPECT_EQ(views->infoLabels[0]->getCaption(), "t199: North");
    EXPECT_EQ(views->infoLabels[2]->getCaption(), "t200: Rossi");
    EXPECT_EQ(views->infoLabels[1]->getCaption(), "t201: Ann");

    // Every frame fits the cell's arches: the box centre to the origin, the
    // diagonal (30) to 2, x mirrored; an orthographic projection of
    // half-height 1.
    gwView* cell = views->cells[0];
    cell->getRenderingContext()->width = 300;
    cell->getRenderingContext()->height = 200;
    cell->render();
    const m4 tr = cell->modelTransform->world().cV();
    EXPECT_NEAR((p3(5, 10, 10) * tr).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((p3(10, 20, 20) * tr).x, -1.0f / 3.0f, 1e-5f);
    EXPECT_EQ(cell->viewCamera->proj().cV(), m4::getProjectionMatrix(false, 45.0f, 1.5f, 0.01f, 20.0f));
    // Without models the box stays empty.
    openCase.upper = openCase.lower = nullptr;
    cell->render();
    EXPECT_NEAR((p3(1, 0, 0) * cell->modelTransform->world().cV()).x, -1.0f / std::sqrt(3.0f), 1e-6f);
}

} // namespace
