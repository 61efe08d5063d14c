// The face selection edit tool in the main window under Xvfb, hosted as the
// main window would build it (a concrete container with nothing to do when
// its models event is set), on a PLY copy of the sample case's lower arch,
// driven by real Shift-drags, clicks and keys.
#include "tests/app/tools/toolTestSupport.h"
#include "tests/app/tools/viewFraming.h"

#include "app/tools/gwWizardContainerEdit.h"
#include "engine/gui/widgets/button.h"
#include "engine/mesh/editMesh.h"

#include <set>

namespace {

using namespace toolTesting;

class concreteEdit : public gwWizardContainerEdit {
public:
    using gwWizardContainerEdit::gwWizardContainerEdit;
    void onModelsSignalled() override { }
};

class faceEditTool : public toolWindowFixture {
protected:
    void open()
    {
        openSampleCase();
        tool = hostContainer<concreteEdit>();
        ASSERT_NE(tool, nullptr);
        tool->addModel(plyCopyPath(1));
        setState(gwWizardContainerEdit::STATE);
        ASSERT_TRUE(pumpUntil([&] { return !tool->getModels().empty() && node().fn() > 0; }));
        pumpFor(150);
    }
    editMeshNode& node() { return *tool->getModels().front(); }
    VYR::MESH::editMesh& mesh() { return *node().getEditMesh(); }

    // The view's pixels in the window: its drawing area's corner.
    pixel viewOrigin()
    {
        const VYR::RENDERING::renderingContext* c = tool->tool->getRenderingContext();
        return {c->x.cV(), c->y.cV()};
    }
    // Where vertex v shows, in the view's pixels; false behind the eye.
    bool vertexPixel(unsigned v, float& x, float& y)
    {
        editMeshNode::projectorFunctor projector(
            node().getViewportState(), node().getCameraState(), node().getTransformState());
        return projector.project(mesh().vert[v].position, x, y);
    }
    // +1 for a face clearly turned towards the eye, -1 clearly away, 0 edge
    // on, by its outward normal carried into eye space (whatever the
    // mirroring of the view).
    int facing(unsigned f)
    {
        const matrix4f toEye = node().getTransformState().world().cV() * node().getCameraState().view().cV();
        const matrix4f normals = toEye.getInverse().getTranspose();
        const point3f n = mesh().face[f].normal;
        const point3f centre = mesh().getFaceCenter(f);
        const VYR::MATH::point4<float> c = VYR::MATH::point4<float>(centre.x, centre.y, centre.z, 1) * toEye;
        const VYR::MATH::point4<float> m = VYR::MATH::point4<float>(n.x, n.y, n.z, 0) * normals;
        const point3f toward(-c.x, -c.y, -c.z), normal(m.x, m.y, m.z);
        const float cosine = normal.dot(toward) / (normal.length() * toward.length() + 1e-20f);
        return cosine > 0.1f ? 1 : cosine < -0.1f ? -1 : 0;
    }
    std::set<unsigned> selectedFaces()
    {
        std::set<unsigned> out;
        for (unsigned f = 0; f < mesh().face.size(); ++f)
            if (node().isFaceSelected(f))
                out.insert(f);
        return out;
    }
    unsigned deletedFaces()
    {
        unsigned n = 0;
        for (unsigned f = 0; f < mesh().face.size(); ++f)
            n += node().isFaceDeleted(f) ? 1 : 0;
        return n;
    }
    // A Shift + left drag: pressed at from, moved a pixel towards to (where
    // the drag begins), then on to to.
    void shiftDrag(pixel from, pixel to)
    {
        key(SDL_SCANCODE_LSHIFT, true);
        mouseMove(from);
        mouseButton(from, SDL_BUTTON_LEFT, true);
        const int sx = to.x > from.x ? 1 : -1, sy = to.y > from.y ? 1 : -1;
        mouseMove({from.x + sx, from.y + sy});
        for (int i = 1; i <= 6; ++i)
            mouseMove({from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6});
        mouseButton(to, SDL_BUTTON_LEFT, false);
        key(SDL_SCANCODE_LSHIFT, false);
        pumpFor(60);
    }
    // The last rectangle (the tool's own corners, view pixels): every face
    // with a vertex well inside (and clearly facing the eye when asked) is
    // selected, no face without a vertex near it is, and none clearly
    // turned away when only front faces count. partial: selected faces with
    // some vertex well outside.
    void expectSelectionIs(bool frontOnly, unsigned& partial)
    {
        const selectionTool& r = tool->tool->selection;
        const float x0 = std::min(r.start[0], r.end[0]), x1 = std::max(r.start[0], r.end[0]);
        const float y0 = std::min(r.start[1], r.end[1]), y1 = std::max(r.start[1], r.end[1]);
        std::vector<char> inside(mesh().vert.size(), 0);
        for (unsigned v = 0; v < mesh().vert.size(); ++v) {
            float x, y;
            if (vertexPixel(v, x, y) && x >= x0 - 1 && x <= x1 + 1 && y >= y0 - 1 && y <= y1 + 1)
                inside[v] = (x > x0 + 1 && x < x1 - 1 && y > y0 + 1 && y < y1 - 1) ? 2 : 1;
        }
        partial = 0;
        unsigned misses = 0, strays = 0, turned = 0;
        for (unsigned f = 0; f < mesh().face.size(); ++f) {
            int any = 0, all = 2;
            const auto& p = mesh().face[f];
            for (unsigned k = 0; k < p.cornerCount; ++k) {
                const int in = inside[mesh().fv[p.firstCorner + k].vertex];
                any = std::max(any, in);
                all = std::min(all, in);
            }
            const bool selected = node().isFaceSelected(f);
            const int towards = facing(f);
            if (any == 2 && (!frontOnly || towards > 0) && !selected)
                ++misses;
            if (selected && any == 0)
                ++strays;
            if (selected && all == 0)
                ++partial;
            if (selected && frontOnly && towards < 0)
                ++turned;
        }
        EXPECT_EQ(misses, 0u);
        EXPECT_EQ(strays, 0u);
        EXPECT_EQ(turned, 0u);
    }

    concreteEdit* tool = nullptr;
};

TEST_F(faceEditTool, rectanglesSelectDeleteAndUndo)
{
    open();
    const pixel centre = project(tool->tool, node().computedBoundingBoxRef(false).getCenter());
    const pixel a{centre.x - 60, centre.y - 30}, b{centre.x + 60, centre.y + 30};
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
    EXPECT_FALSE(tool->deleteItem->enabled.cV());
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_TRUE(tool->invertItem->enabled.cV());
    EXPECT_TRUE(tool->backFacesButton->checked.cV());

    // Delete with the item disabled does nothing, selection or not.
    node().selectAllFaces();
    mouseMove(centre);
    pressKey(SDL_SCANCODE_DELETE);
    EXPECT_EQ(deletedFaces(), 0u);
    node().deselectAllFaces();

    // A drag without Shift selects nothing.
    drag(a, b);
    EXPECT_TRUE(selectedFaces().empty());
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);

    // While the drag runs, the rectangle shows as a red outline along the
    // tool's corners.
    key(SDL_SCANCODE_LSHIFT, true);
    mouseMove(b);
    mouseButton(b, SDL_BUTTON_LEFT, true);
    mouseMove({b.x - 1, b.y - 1});
    for (int i = 1; i <= 4; ++i)
        mouseMove({b.x + (a.x - b.x) * i / 4, b.y + (a.y - b.y) * i / 4});
    const pt::Capture during = shot("faceEditRectangle");
    const selectionTool& rect = tool->tool->selection;
    const pixel o = viewOrigin();
    const int left = o.x + int(std::min(rect.start[0], rect.end[0]) + 0.5f);
    const int right = o.x + int(std::max(rect.start[0], rect.end[0]) + 0.5f);
    const int bottom = o.y + int(std::min(rect.start[1], rect.end[1]) + 0.5f);
    const int top = o.y + int(std::max(rect.start[1], rect.end[1]) + 0.5f);
    EXPECT_NEAR(left, a.x, 1);
    EXPECT_NEAR(top, b.y - 1, 1);
    const rgb red{255, 0, 0};
    auto redNear = [&](const pt::Capture& c, pixel p) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (near(pixelAt(c, {p.x + dx, p.y + dy}), red, 40))
                    return true;
        return false;
    };
    EXPECT_TRUE(redNear(during, {(left + right) / 2, bottom})) << "bottom edge";
    EXPECT_TRUE(redNear(during, {(left + right) / 2, top})) << "top edge";
    EXPECT_TRUE(redNear(during, {left, (bottom + top) / 2})) << "left edge";
    EXPECT_TRUE(redNear(during, {right, (bottom + top) / 2})) << "right edge";
    EXPECT_FALSE(redNear(during, {(left + right) / 2, (bottom + top) / 2})) << "only the outline";
    // Dragged from top right to bottom left with back faces on: every face
    // with a vertex inside, also on the far side.
    mouseButton(a, SDL_BUTTON_LEFT, false);
    key(SDL_SCANCODE_LSHIFT, false);
    pumpFor(100);
    const pt::Capture after = shot();
    EXPECT_FALSE(redNear(after, {(left + right) / 2, bottom})) << "the rectangle goes with the drag";
    unsigned partial = 0;
    expectSelectionIs(false, partial);
    EXPECT_GT(partial, 0u) << "faces with only some vertices inside count";
    const std::set<unsigned> both = selectedFaces();
    ASSERT_FALSE(both.empty());
    unsigned far = 0;
    for (unsigned f : both)
        far += facing(f) < 0 ? 1 : 0;
    EXPECT_GT(far, 0u) << "back faces selected while the mode is checked";
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 2u);
    EXPECT_TRUE(tool->deleteItem->enabled.cV());

    // Cleared, then the other corner order (the X server's own input, the
    // drag beginning one pixel from the press): the same faces.
    clickWidget(tool->clearItem);
    EXPECT_TRUE(selectedFaces().empty());
    const float firstStart[2] = {rect.start[0], rect.start[1]}, firstEnd[2] = {rect.end[0], rect.end[1]};
    xdotoolPath({{a.x - 1, a.y - 1}, a, centre, {b.x - 1, b.y - 1}}, true);
    EXPECT_EQ(rect.start[0], firstEnd[0]);
    EXPECT_EQ(rect.start[1], firstEnd[1]);
    EXPECT_EQ(rect.end[0], firstStart[0]);
    EXPECT_EQ(rect.end[1], firstStart[1]);
    EXPECT_EQ(selectedFaces(), both);

    // Back faces off: only faces towards the eye.
    clickWidget(tool->clearItem);
    clickWidget(tool->backFacesButton);
    EXPECT_FALSE(tool->backFacesButton->checked.cV());
    shiftDrag(a, b);
    expectSelectionIs(true, partial);
    const std::set<unsigned> front = selectedFaces();
    ASSERT_FALSE(front.empty());
    EXPECT_LT(front.size(), both.size());

    // Successive rectangles add up.
    const pixel c{centre.x + 70, centre.y - 30}, d{centre.x + 120, centre.y + 30};
    shiftDrag(c, d);
    EXPECT_GT(selectedFaces().size(), front.size());
    for (unsigned f : front)
        EXPECT_TRUE(node().isFaceSelected(f));
    const std::set<unsigned> chosen = selectedFaces();
    // The same rectangle again selects no new face and records nothing.
    const size_t recorded = tool->undoStack.undoSize.cV();
    shiftDrag(c, d);
    EXPECT_EQ(selectedFaces(), chosen);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), recorded);
    // Nor does a drag without Shift after a rectangle: it starts none.
    drag(d, {centre.x - 60, centre.y + 40});
    EXPECT_EQ(selectedFaces(), chosen);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), recorded);

    // Delete (the key, now enabled) flags them deleted; undo brings them
    // back selected; redo deletes them again.
    const size_t records = tool->undoStack.undoSize.cV();
    mouseMove(centre);
    pressKey(SDL_SCANCODE_DELETE);
    EXPECT_EQ(deletedFaces(), chosen.size());
    EXPECT_TRUE(selectedFaces().empty());
    EXPECT_EQ(tool->undoStack.undoSize.cV(), records + 1);
    shot("faceEditDeleted");
    clickWidget(tool->undoItem);
    EXPECT_EQ(deletedFaces(), 0u);
    EXPECT_EQ(selectedFaces(), chosen);
    clickWidget(tool->redoItem);
    EXPECT_EQ(deletedFaces(), chosen.size());

    // Invert selects every live face; delete and clear with nothing
    // selected push nothing.
    clickWidget(tool->invertItem);
    EXPECT_EQ(selectedFaces().size(), mesh().face.size() - chosen.size());
    clickWidget(tool->clearItem);
    const size_t settled = tool->undoStack.undoSize.cV();
    clickWidget(tool->clearItem);
    clickWidget(tool->deleteItem);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), settled);

    // Deleting the arch's left third (back faces on again) keeps the view
    // as it was: the rest stays where it showed, not framed anew.
    clickWidget(tool->backFacesButton);
    ASSERT_TRUE(tool->backFacesButton->checked.cV());
    // The pointer off the button, its tooltip gone from the view's edge.
    mouseMove(centre);
    const pixelBox area = drawingArea(tool->tool);
    pixelBox whole;
    ASSERT_TRUE(pumpUntil([&] {
        whole = modelPixels(shot(), tool->tool);
        return !whole.empty() && whole.left > area.left + 10;
    })) << whole;
    const int third = whole.left + whole.width() / 3;
    shiftDrag({std::max(whole.left - 10, area.left + 3), std::max(whole.bottom - 10, area.bottom + 3)},
        {third, std::min(whole.top + 10, area.top - 3)});
    ASSERT_GT(mesh().selectedFaceCount, 0u);
    mouseMove(centre);
    pressKey(SDL_SCANCODE_DELETE);
    pixelBox rest;
    EXPECT_TRUE(pumpUntil([&] {
        rest = modelPixels(shot(), tool->tool);
        return !rest.empty() && rest.left > whole.left + whole.width() / 6;
    })) << "the left end still shows: "
        << rest;
    shot("faceEditLeftThirdDeleted");
    EXPECT_NEAR(rest.right, whole.right, 1) << rest << " was " << whole;

    // Coming back to the tool starts a new history: Undo is disabled as
    // soon as the tool shows again, and a click on it brings back nothing
    // deleted before.
    ASSERT_TRUE(tool->undoItem->enabled.cV());
    const unsigned gone = deletedFaces();
    setState(STATE_WORK);
    ASSERT_FALSE(tool->isVisible());
    app->stateManager->setState(gwWizardContainerEdit::STATE, 0);
    ASSERT_TRUE(pumpUntil([&] { return tool->isVisible(); }));
    EXPECT_FALSE(tool->undoItem->enabled.cV());
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 0u);
    clickWidget(tool->undoItem);
    EXPECT_EQ(deletedFaces(), gone);
}

TEST_F(faceEditTool, aHiddenArchIsNeitherDrawnNorFramed)
{
    // The upper arch handed hidden: the view shows the lower one alone,
    // fitted to its own vertices and centred.
    openSampleCase();
    tool = hostContainer<concreteEdit>();
    ASSERT_NE(tool, nullptr);
    tool->addModel(plyCopyPath(0), true);
    tool->addModel(plyCopyPath(1));
    setState(gwWizardContainerEdit::STATE);
    ASSERT_TRUE(pumpUntil([&] { return tool->getModels().size() == 2 && tool->getModels()[1]->fn() > 0; }));
    ASSERT_GT(tool->getModels()[0]->fn(), 0u) << "the hidden arch is read all the same";
    std::vector<point3f> lower;
    for (const auto& v : tool->getModels()[1]->getEditMesh()->vert)
        lower.push_back(v.position);
    const pixelBox area = drawingArea(tool->tool);
    const pixelBox models = modelPixels(shot("faceEditHiddenUpper"), tool->tool);
    EXPECT_TRUE(framedAsAlone(models, fittedAlone(tool->tool, lower)));
    EXPECT_NEAR(models.centreX(), area.centreX(), area.width() / 20.0);
    EXPECT_NEAR(models.centreY(), area.centreY(), area.height() / 20.0);
}

TEST_F(faceEditTool, unreadableModelIsReportedAndCancelForgetsTheModels)
{
    // A file that cannot be read: a box naming it, the model left empty,
    // the other one read and edited as usual.
    openSampleCase();
    tool = hostContainer<concreteEdit>();
    ASSERT_NE(tool, nullptr);
    const std::string missing = (programFolder.parent_path() / "no such model.ply").string();
    tool->addModel(missing);
    tool->addModel(plyCopyPath(0));
    boxes->expectMessageBox(missing, plat::win::IDOK);
    setState(gwWizardContainerEdit::STATE);
    ASSERT_TRUE(pumpUntil([&] { return tool->getModels()[1]->fn() > 0; }));
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(tool->getModels()[0]->fn(), 0u);
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 1u);
    clickWidget(tool->invertItem);
    EXPECT_EQ(tool->getModels()[1]->getEditMesh()->selectedFaceCount, tool->getModels()[1]->fn());
    EXPECT_FALSE(app->settings->trackballVisible.cV());
    EXPECT_FALSE(app->settings->displayRenderFlags.cV().isFlagSet(applicationSettings::RENDER_FACE_EDIT))
        << "the model look clears the face-edit flag";

    // Cancel, No: the tool and its models stay.
    boxes->expectMessageBox(app->getText(8), plat::win::IDNO);
    clickWidget(tool->cancelItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_EQ(state(), gwWizardContainerEdit::STATE);
    ASSERT_EQ(tool->getModels().size(), 2u);
    // Yes: models and history forgotten, the trackball shown, the work view.
    boxes->expectMessageBox(app->getText(8), plat::win::IDYES);
    clickWidget(tool->cancelItem);
    EXPECT_EQ(boxes->pendingExpectations(), 0u);
    EXPECT_TRUE(pumpUntil([&] { return state() == STATE_WORK; }));
    EXPECT_TRUE(tool->getModels().empty());
    EXPECT_EQ(tool->undoStack.undoSize.cV(), 0u);
    EXPECT_TRUE(app->settings->trackballVisible.cV());
    EXPECT_FALSE(tool->visible.cV());
}

} // namespace
