// The model previews on a headless GUI: loaders, the fitting transform,
// the render-flag and shading commands, the keys and the placeholder.
#include "app/frame/gwPreview.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "platform/fs/files.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/app/frame/meshFiles.h"
#include "tests/engine/gui/guiTestSupport.h"

#include <fstream>

using namespace VYR;
using MESH::meshInterface;
using m4 = MATH::matrix4<float>;
using p3 = MATH::point3<float>;

namespace {

// Google Test builds a fresh fixture for each test, so the settings in `program` and the files in
// `folder` never carry over. A test may flip a shared setting or reuse the name "box.stl" without
// cleaning up.
class preview : public gui_testing::guiFixture {
protected:
    // The GUI takes ownership through the unique_ptr, so the returned pointer is only borrowed and
    // must not be deleted by the test. `application` is set before addWidget, so whatever runs
    // while the widget is being added already finds it.
    template <class T> T* make()
    {
        auto* p = new T(win.get(), "p0");
        p->application = &program.app;
        EXPECT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(p), nullptr), nullptr);
        p->setRect2D(0, 0, 400, 300);
        return p;
    }
    // Writes a box of the given size into the private folder and returns its full path, ready for
    // a loader. It checks with EXPECT because a fatal ASSERT cannot be used in a function that
    // returns a value.
    std::string box(const char* name, float x, float y, float z)
    {
        const std::string path = folder.path() + "/" + name;
        EXPECT_TRUE(frame_testing::writeBoxStl(path, x, y, z));
        return path;
    }
    // Calls the key handler directly, with no queue or tick, so keyboard focus plays no part in
    // these tests.
    void keyUp(gwPreview* p, int key)
    {
        SYSTEM::INPUT::inputEvent e(SYSTEM::INPUT::KEY_UP, p, nullptr, key, 0);
        p->onKeyUp(&e);
    }
    // Reads the first model only, so at least one model must be loaded: front() on an empty list
    // is undefined.
    static int flagsOf(gwPreview* p) { return p->models.front().renderFlags.cV().getMask(); }
    frame_testing::testApplication program;
    plat::fs::TempDir folder;
};

TEST_F(preview, fitsTheModelsIntoAHalfUnitDiagonalWithXMirrored)
{
    gwPreview* p = make<gwPreview>();
    ASSERT_NE(p->toolbar, nullptr);
    ASSERT_TRUE(p->loadStl(box("box.stl", 10, 20, 20)));
    EXPECT_EQ(p->modelNames, std::vector<std::string>{folder.path() + "/box.stl"});
    EXPECT_EQ(p->models.front().surfaceDisplayMode.cV(), 1u);
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_FACES);
    // The matrix is read after a render each time the models change, here and twice below.
    p->render();
    const m4 tr = p->modelTransform->world().cV();
    // Centre (5, 10, 10) to the origin, diagonal 30 to 0.5, x negated.
    const p3 centre = p3(5, 10, 10) * tr;
    EXPECT_NEAR(centre.length(), 0.0f, 1e-6f);
    // The scale is 0.5 / 30 = 1/60. The corner lies (5, 10, 10) from the centre, a distance of 15,
    // so it lands 15/60 = 0.25 from the origin, half of the target diagonal.
    const p3 corner = p3(10, 20, 20) * tr;
    EXPECT_NEAR(corner.x, -5.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(corner.y, 10.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(corner.length(), 0.25f, 1e-6f);

    // Two models: the union of both boxes, [0, 30] x [0, 20] x [0, 20], is
    // framed, not the first one alone. Centre (15, 10, 10), diagonal
    // sqrt(1700); the far corner lies 15, 10, 10 from the centre.
    ASSERT_TRUE(p->loadModelFiles({box("first.stl", 10, 20, 20), box("second.stl", 30, 5, 5)}));
    // The list replaces the box loaded before, hence two models and not three. Neither box alone
    // would pass below: the first is centred at (5, 10, 10), the second at (15, 2.5, 2.5).
    ASSERT_EQ(p->models.size(), 2u);
    p->render();
    const m4 both = p->modelTransform->world().cV();
    EXPECT_NEAR((p3(15, 10, 10) * both).length(), 0.0f, 1e-6f);
    const float twoDiagonals = 2 * std::sqrt(1700.0f); // 0.5 / diagonal = 1 / twoDiagonals
    const p3 far = p3(30, 20, 20) * both;
    EXPECT_NEAR(far.x, -15 / twoDiagonals, 1e-6f);
    EXPECT_NEAR(far.y, 10 / twoDiagonals, 1e-6f);
    EXPECT_NEAR(far.z, 10 / twoDiagonals, 1e-6f);

    // No model: a fixed scale about the origin, finite.
    p->clear();
    p->render();
    // The scale itself is not pinned down; what must hold without models is that it stays finite
    // and that x is still mirrored.
    const p3 unit = p3(1, 0, 0) * p->modelTransform->world().cV();
    EXPECT_TRUE(std::isfinite(unit.x));
    EXPECT_LT(unit.x, 0.0f);
}

TEST_F(preview, renderFlagsNeverLeaveAModelWithNothingShown)
{
    gwPreview* p = make<gwPreview>();
    ASSERT_TRUE(p->loadStl(box("box.stl", 1, 1, 1)));
    // Faces are the only flag set, so clearing them would leave a mask of 0 and the toggle is
    // refused. Once edges are on as well, the same toggle goes through and leaves edges alone.
    p->toggleRenderFlag(meshInterface::RENDER_FACES);
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_FACES);
    p->toggleRenderFlag(meshInterface::RENDER_EDGES);
    p->toggleRenderFlag(meshInterface::RENDER_FACES);
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_EDGES);
    // The items carry their values: faces 0, edges 1, points 2.
    SYSTEM::INPUT::inputEvent points(SYSTEM::INPUT::MOUSE_LEFT_CLICK, p->items[gwPreview::SHOW_POINTS], nullptr);
    // The handler finds the flag through the event's target item, so the event must carry one of
    // the toolbar items.
    p->onRenderFlagClick(&points);
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_EDGES | meshInterface::RENDER_POINTS);
    SYSTEM::INPUT::inputEvent flat(SYSTEM::INPUT::MOUSE_LEFT_CLICK, p->items[gwPreview::SHADING_FLAT], nullptr);
    p->onShadingClick(&flat);
    EXPECT_EQ(p->models.front().surfaceDisplayMode.cV(), 0u);
}

TEST_F(preview, keysActOnlyWhileTheirItemIsEnabled)
{
    gwPreview* p = make<gwPreview>();
    ASSERT_TRUE(p->loadStl(box("box.stl", 1, 1, 1)));
    ASSERT_FALSE(p->isPerspective());
    // Each command is tried first with its item disabled, where the key must do nothing, and then
    // enabled, so that the second result proves the first was not just a dead key.
    p->items[gwPreview::PERSPECT_PROJ]->enabled = false;
    keyUp(p, 'P');
    EXPECT_FALSE(p->isPerspective());
    p->items[gwPreview::PERSPECT_PROJ]->enabled = true;
    keyUp(p, 'P');
    EXPECT_TRUE(p->isPerspective());
    p->items[gwPreview::PARALLEL_PROJ]->enabled = false;
    keyUp(p, 'O');
    EXPECT_TRUE(p->isPerspective());

    keyUp(p, 'E');
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_FACES | meshInterface::RENDER_EDGES);
    p->items[gwPreview::SHOW_POINTS]->enabled = false;
    keyUp(p, 'V');
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_FACES | meshInterface::RENDER_EDGES);
    // F is flat shading, not faces: the display mode drops from 1 to 0. Points are on V, as P
    // already means perspective.
    keyUp(p, 'F');
    EXPECT_EQ(p->models.front().surfaceDisplayMode.cV(), 0u);
    const p3 scale = p->camera->getScaleFactor();
    p->items[gwPreview::MAGNIFY_OUT]->enabled = false;
    // With zoom-out disabled the scale must stay exactly as it was, so the whole vector is
    // compared without a tolerance.
    keyUp(p, 0x21);
    EXPECT_EQ(p->camera->getScaleFactor(), scale);
    // PageDown zooms in as the zoom-in item, PageUp out as the zoom-out item.
    keyUp(p, 0x22);
    const float in = p->camera->getScaleFactor().x;
    EXPECT_GT(in, scale.x);
    p->items[gwPreview::MAGNIFY_OUT]->enabled = true;
    keyUp(p, 0x21);
    EXPECT_LT(p->camera->getScaleFactor().x, in);
    // Zooms in once more so that the scale is moved before R; the steps in and out above could
    // otherwise have brought it back to 5 by themselves.
    keyUp(p, 0x22);
    keyUp(p, 'R');
    EXPECT_EQ(p->camera->getScaleFactor().x, 5.0f);
    keyUp(p, 'S');
    EXPECT_EQ(p->models.front().surfaceDisplayMode.cV(), 1u);
    // Undo and redo keys change nothing here.
    keyUp(p, 'Z');
    keyUp(p, 'Y');
    EXPECT_EQ(p->models.size(), 1u);
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_FACES | meshInterface::RENDER_EDGES);

    // The trackball item flips the shared setting; reset empties the
    // preview and puts the trackball back at scale 5.
    const bool shown = program.settings.trackballVisible.cV();
    // The handler takes a null event, as it needs no target: it flips the setting held by the
    // application, not a state of this preview.
    p->onTrackballHideShowClick(nullptr);
    EXPECT_EQ(program.settings.trackballVisible.cV(), !shown);
    keyUp(p, 0x22);
    p->reset();
    EXPECT_TRUE(p->models.empty());
    EXPECT_TRUE(p->modelNames.empty());
    EXPECT_EQ(p->camera->getScaleFactor().x, 5.0f);
}

// A click on a toolbar item, delivered as the window delivers it, runs the
// item's command.
TEST_F(preview, aClickOnAToolbarItemRunsItsCommand)
{
    gwPreview* p = make<gwPreview>();
    ASSERT_TRUE(p->loadStl(box("box.stl", 1, 1, 1)));
    // Unlike the direct handler calls in the other tests, this queues the click and lets a tick
    // deliver it, so the link from each item to its command is tested too.
    const auto clickOn = [&](int item) {
        queue(gui_testing::IN::MOUSE_LEFT_CLICK, p->items[item]);
        tick();
    };
    const float start = p->camera->getScaleFactor().x;
    clickOn(gwPreview::MAGNIFY_IN);
    const float in = p->camera->getScaleFactor().x;
    EXPECT_GT(in, start);
    clickOn(gwPreview::MAGNIFY_OUT);
    // Compared with the zoomed-in scale and not with `start`, so the two steps need not be exact
    // inverses.
    EXPECT_LT(p->camera->getScaleFactor().x, in);
    // Perspective comes before parallel, and flat before smooth below, because a new preview is
    // already parallel and a loaded model already smooth; the other order would show no change.
    clickOn(gwPreview::PERSPECT_PROJ);
    EXPECT_TRUE(p->isPerspective());
    clickOn(gwPreview::PARALLEL_PROJ);
    EXPECT_FALSE(p->isPerspective());
    clickOn(gwPreview::SHOW_EDGES);
    EXPECT_EQ(flagsOf(p), meshInterface::RENDER_FACES | meshInterface::RENDER_EDGES);
    clickOn(gwPreview::SHADING_FLAT);
    EXPECT_EQ(p->models.front().surfaceDisplayMode.cV(), 0u);
    clickOn(gwPreview::SHADING_SMOOTH);
    EXPECT_EQ(p->models.front().surfaceDisplayMode.cV(), 1u);
}

TEST_F(preview, aCopyKeepsTheNodesTransformAndTheToolbarFades)
{
    gwPreview* p = make<gwPreview>();
    MESH::EDITING::editMeshNode source;
    ASSERT_TRUE(source.readStlFromFile(box("box.stl", 2, 2, 2), true, nullptr));
    // A translation other than the identity, so a copy that dropped the node's matrix would be
    // noticed.
    source.meshMatrix = m4::getTranslate(3, 0, 0);
    ASSERT_TRUE(p->setModelCopy(&source));
    ASSERT_EQ(p->models.size(), 1u);
    EXPECT_EQ(p->models.front().meshMatrix.cV(), m4::getTranslate(3, 0, 0));
    EXPECT_EQ(p->modelNames, std::vector<std::string>{""});
    // A null source counts as success and leaves the preview with its one model.
    EXPECT_TRUE(p->setModelCopy(nullptr));
    EXPECT_EQ(p->models.size(), 1u);

    // A new preview starts with its icons faded to alpha 25 of 255; showToolbar brings them to
    // full opacity, while the bar behind them is still only at 25.
    for (GUI::item* it : p->items)
        EXPECT_EQ(it->getIconColorNormal().a, 25);
    p->showToolbar();
    for (GUI::item* it : p->items)
        EXPECT_EQ(it->getIconColorNormal().a, 255);
    EXPECT_EQ(p->toolbar->getColorNormal(), CORE::color(0, 0, 0, 25));
    // The test program renders text n as "t" and the number, so this table pins each item to its
    // text number. Items are looked up by enumerator, so their order in the enum does not matter.
    const struct {
        int item;
        const char* tip;
    } tips[] = {{gwPreview::PARALLEL_PROJ, "t22"}, {gwPreview::PERSPECT_PROJ, "t23"}, {gwPreview::SHADING_FLAT, "t24"},
        {gwPreview::SHADING_SMOOTH, "t25"}, {gwPreview::SHOW_FACES, "t26"}, {gwPreview::SHOW_EDGES, "t27"},
        {gwPreview::SHOW_POINTS, "t28"}, {gwPreview::MAGNIFY_IN, "t29"}, {gwPreview::MAGNIFY_OUT, "t30"},
        {gwPreview::TRACKBALL_RESET, "t31"}, {gwPreview::TRACKBALL_HIDE_SHOW, "t32"}};
    for (const auto& t : tips)
        EXPECT_EQ(p->items[t.item]->getToolTip(), t.tip) << t.item;
}

TEST_F(preview, thePlaceholderShowsExactlyWhenLoadingFailed)
{
    gwLoadModelPreview* p = make<gwLoadModelPreview>();
    ASSERT_NE(p->placeholder, nullptr);
    const std::string good = box("box.stl", 1, 1, 1);
    const std::string missing = folder.path() + "/missing.stl";

    EXPECT_FALSE(p->loadStl(missing));
    EXPECT_TRUE(p->placeholder->visible.cV());
    // A failed load still leaves one entry in `models` but no name, so the model count is no sign
    // of success.
    EXPECT_EQ(p->models.size(), 1u);
    EXPECT_TRUE(p->modelNames.empty());
    EXPECT_TRUE(p->loadStl(good));
    EXPECT_FALSE(p->placeholder->visible.cV());
    // The PLY loader the same way.
    const std::string ply = folder.path() + "/tri.ply";
    {
        // The inner block closes the stream, so the file is flushed to disk before loadPly reads
        // it.
        std::ofstream out(ply);
        out << "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
               "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    }
    // The STL load just hid the placeholder, so its return must come from this failure. The checks
    // below alternate in the same way.
    EXPECT_FALSE(p->loadPly(folder.path() + "/missing.ply"));
    EXPECT_TRUE(p->placeholder->visible.cV());
    EXPECT_TRUE(p->loadPly(ply));
    EXPECT_FALSE(p->placeholder->visible.cV());
    EXPECT_EQ(p->modelNames, std::vector<std::string>{ply});

    // A list is read by extension; any file that fails, or an empty list,
    // counts as a failure.
    EXPECT_TRUE(p->loadModelFiles({good, good}));
    EXPECT_EQ(p->models.size(), 2u);
    EXPECT_FALSE(p->placeholder->visible.cV());
    EXPECT_FALSE(p->loadModelFiles({good, missing}));
    EXPECT_TRUE(p->placeholder->visible.cV());
    EXPECT_FALSE(p->loadModelFiles({good + ".txt"}));
    EXPECT_FALSE(p->loadModelFiles({}));
    EXPECT_TRUE(p->placeholder->visible.cV());

    p->clear();
    EXPECT_TRUE(p->placeholder->visible.cV());
    EXPECT_TRUE(p->setModelCopy(nullptr));
    // The placeholder follows the result of the last call, not the number of models: a null copy
    // succeeds and hides it even though the preview was just cleared.
    EXPECT_FALSE(p->placeholder->visible.cV());
    // The em2 loader sets nothing itself; its clear shows the placeholder.
    EXPECT_FALSE(p->loadEm2(missing));
    EXPECT_TRUE(p->placeholder->visible.cV());
}

} // namespace
