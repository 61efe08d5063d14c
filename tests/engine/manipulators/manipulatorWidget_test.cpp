/*
 * Tests the behaviour shared by manipulator widgets: state colours, picking through children, the
 * closest point between a line and a ray, copying, colour events and rendering. A probe widget
 * stands in for a real shape and records what the parent passes down, namely the ray, the updates
 * and the transform on top of the stack. Tests connect probes to a plain parent, call the parent
 * and read the probes afterwards. Matrices act on row vectors, so a widget's local transform is
 * applied before the transform already on the stack.
 */
#include "engine/manipulators/manipulatorWidget.h"

#include <gtest/gtest.h>

#include "engine/rendering/renderStacks.h"
#include "tests/engine/windows/sceneFixture.h"

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

// A widget that reports one fixed hit and counts its traversals.
struct probeWidget : manipulatorWidget {
    // The parameter hides the member of the same name, so at(at) fills the member from the
    // argument.
    explicit probeWidget(p3 at = {0, 0, 0}, int op = 0) : at(at) { operation = op; }
    void intersectRay(MATH::ray3<float>& r, std::vector<hitPoint>& hits) override
    {
        // The origin is noted before the hit is added, so a test can check that the parent passed
        // the ray on unchanged.
        rayOrigin = r.origin;
        hits.emplace_back(this, operation, at, 0);
    }
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override { ++updates; }
    void render(RENDERING::renderingContext* ctx) override
    {
        ++renders;
        // This reads the stack while the parent's render is still running, which is the moment
        // when the parent's local transform is included.
        ctx->getTransformStack()->getCurrentTransformState(seenWorld);
    }
    p3 at;
    p3 rayOrigin{0, 0, 0};
    int updates = 0, renders = 0;
    m4 seenWorld;
};

} // namespace

TEST(manipulatorWidget, constructionStateAndColours)
{
    manipulatorWidget w;
    EXPECT_TRUE(w.visible.cV());
    EXPECT_TRUE(w.enabled.cV());
    EXPECT_FALSE(w.active.cV());
    EXPECT_FALSE(w.highlighted.cV());
    EXPECT_EQ(w.color.cV(), CORE::color(127, 127, 127, 255));
    EXPECT_EQ(w.activeColor.cV(), CORE::color(0, 0, 0, 0));
    EXPECT_EQ(w.auxColor, CORE::color(127, 255, 255, 255));
    // A widget without geometry starts with a null box, not with an empty box at the origin.
    EXPECT_TRUE(w.box.isNull());
    // The mesh pointer is a shortcut to the mesh held by the node, so an edit through either one
    // reaches what is drawn.
    EXPECT_EQ(w.mesh, w.meshNode.getEditMesh());
    EXPECT_EQ(w.operation, 0);
}

TEST(manipulatorWidget, stateColourRanksHighlightActiveNormalDisabled)
{
    manipulatorWidget w;
    const CORE::color normal(1, 1, 1, 255), act(2, 2, 2, 255), high(3, 3, 3, 255), off(4, 4, 4, 255);
    w.color = normal;
    w.activeColor = act;
    w.highlightColor = high;
    w.disabledColor = off;
    struct row {
        bool highlighted, active, enabled;
        // The second colour is the answer of stateColor(false), which leaves out the disabled
        // colour. It differs from the first only in the last row, where no stronger state applies.
        CORE::color expected, withoutDisabled;
    } const rows[] = {
        {true, true, false, high, high},
        {false, true, false, act, act},
        {false, false, true, normal, normal},
        {false, false, false, off, normal},
    };
    for (const row& r : rows) {
        w.highlighted = r.highlighted;
        w.active = r.active;
        w.enabled = r.enabled;
        EXPECT_EQ(w.stateColor(), r.expected);
        EXPECT_EQ(w.stateColor(false), r.withoutDisabled);
    }
}

TEST(manipulatorWidget, hitsOfChildrenAreSortedBySquaredDistanceFromTheRayOrigin)
{
    manipulatorWidget parent;
    // From the ray origin (0, 0, 1) the squared distances are 64 for far, 1 + 1 = 2 for near and 9
    // + 1 = 10 for mid; the hit already listed at (0, 0, 5) has 16. The order is therefore 2, 3,
    // 7, 1. Sorting by depth along the ray would put mid first, because it lies behind the origin.
    probeWidget far({0, 0, 9}, 1), near({0, 1, 2}, 2), mid({3, 0, 0}, 3);
    for (probeWidget* w : {&far, &near, &mid})
        w->connect(&parent, true);
    // A child that is no widget must be passed over without adding a hit.
    SG::node notAWidget;
    notAWidget.connect(&parent, true);

    MATH::ray3<float> r;
    r.origin = {0, 0, 1};
    r.direction = {0, 0, 1};
    std::vector<hitPoint> hits;
    hits.emplace_back(nullptr, 7, p3(0, 0, 5), 0); // a hit already listed takes part in the sort
    parent.intersectRay(r, hits);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0].operation, 2);
    EXPECT_EQ(hits[1].operation, 3);
    EXPECT_EQ(hits[2].operation, 7);
    EXPECT_EQ(hits[3].operation, 1);
    EXPECT_EQ(near.rayOrigin, r.origin); // children get the ray unchanged
}

TEST(manipulatorWidget, closestPointToRayCases)
{
    manipulatorWidget w;
    struct row {
        const char* name;
        p3 lineOrigin, lineDirection, rayOrigin, rayDirection;
        bool found;
        // The parameter along the line. With the direction (2, 0, 0), the point x = 3 is reached
        // at s = 1.5.
        float s;
    } const rows[] = {
        // The x axis, a ray coming down from above x = 3.
        {"crossing", {0, 0, 0}, {1, 0, 0}, {3, 5, 0}, {0, -1, 0}, true, 3},
        // Directions need not be unit length: s is in units of the line's direction.
        {"scaled directions", {0, 0, 0}, {2, 0, 0}, {3, 5, 1}, {0, -4, 0}, true, 1.5f},
        // The closest approach lies behind the ray origin: parameter 0.
        {"ray pointing away", {0, 0, 0}, {1, 0, 0}, {3, 5, 0}, {0, 1, 0}, true, 0},
        // Parallel, also with opposite sense and different lengths.
        {"parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, false, 0},
        {"antiparallel", {0, 0, 0}, {1, 1, 0}, {0, 0, 3}, {-2, -2, 0}, false, 0},
        // Directions a hundred-thousandth of a radian apart count as
        // parallel, whatever their lengths.
        {"nearly parallel", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1e-5f, 0}, false, 0},
        {"nearly parallel, long ray", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {10, 1e-4f, 0}, false, 0},
        {"nearly parallel, long line", {0, 0, 0}, {10, 0, 0}, {0, 1, 0}, {1, 1e-5f, 0}, false, 0},
    };
    for (const row& r : rows) {
        MATH::line3<float> line(r.lineOrigin, r.lineDirection);
        MATH::ray3<float> ray;
        ray.origin = r.rayOrigin;
        ray.direction = r.rayDirection;
        // These start values are ones the successful rows do not produce, so an output written on
        // failure would be noticed.
        float s = -42;
        p3 p(-1, -1, -1);
        EXPECT_EQ(w.closestPointToRay(line, ray, s), r.found) << r.name;
        // The second overload returns the point itself; it must agree with the first on success
        // and on the position, origin + direction · s.
        EXPECT_EQ(w.closestPointToRay(line, ray, p), r.found) << r.name;
        if (r.found) {
            EXPECT_NEAR(s, r.s, 1e-5f) << r.name;
            const p3 expected = r.lineOrigin + r.lineDirection * r.s;
            EXPECT_NEAR((p - expected).length(), 0, 1e-5f) << r.name;
        } else {
            EXPECT_EQ(s, -42) << r.name; // untouched
            EXPECT_EQ(p, p3(-1, -1, -1)) << r.name;
        }
    }
}

TEST(manipulatorWidget, copyRecoloursItsOwnMeshes)
{
    manipulatorWidget a;
    const std::vector<p3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Both meshes get a triangle because recolouring is checked on real vertices, and an empty
    // mesh would have none to read.
    a.mesh->buildFromTriangles(corners, {0, 1, 2});
    a.auxMesh->buildFromTriangles(corners, {0, 1, 2});
    a.operation = 5;
    a.highlightColor = CORE::color(9, 9, 9, 9);
    manipulatorWidget b(a);
    // The copy's pointers must lead to the meshes of its own nodes. Pointers taken over from the
    // original would make the recolouring below change the wrong widget.
    EXPECT_EQ(b.mesh, b.meshNode.getEditMesh());
    EXPECT_EQ(b.auxMesh, b.auxMeshNode.getEditMesh());
    EXPECT_EQ(b.operation, 5);
    EXPECT_EQ(b.highlightColor.cV(), CORE::color(9, 9, 9, 9));
    ASSERT_GT(b.mesh->vertexCount(), 0u);

    const CORE::color red(255, 0, 0, 255), blue(0, 0, 255, 255);
    a.setColor(red);
    b.setColor(blue);
    b.setAuxColor(blue);
    EXPECT_EQ(a.color.cV(), red);
    EXPECT_EQ(b.color.cV(), blue);
    // Checked after both widgets were recoloured: a shared mesh would show blue here.
    EXPECT_EQ(a.mesh->vert[0].color, red);
    EXPECT_EQ(b.mesh->vert[0].color, blue);
    EXPECT_EQ(b.auxMesh->vert[0].color, blue);
    EXPECT_NE(a.auxMesh->vert[0].color, blue);
}

TEST(manipulatorWidget, setColorRunsTheColourDelegates)
{
    // The counter is declared before the widget, so it is still alive when the widget and its
    // delegate are destroyed.
    struct counter {
        int n = 0;
        void hit() { ++n; }
    } c;
    manipulatorWidget w;
    w.color.registerEventOnChangeValue(
        SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&counter::hit>(&c)));
    w.setColor(CORE::color(1, 2, 3, 4));
    // One call for one assignment: setColor must not raise the change event a second time while it
    // recolours the mesh.
    EXPECT_EQ(c.n, 1);
    w.setAuxColor(CORE::color(1, 2, 3, 4));
    // The auxiliary colour has no part in this event, so the count stays at one.
    EXPECT_EQ(c.n, 1);
}

TEST(manipulatorWidget, renderAppliesTheLocalMatrixFirstAndHiddenWidgetsDrawNothing)
{
    sceneTesting::fakeWindow win;
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    manipulatorWidget parent;
    probeWidget child;
    child.connect(&parent, true);

    const m4 outer = m4::getTranslate(0, 0, 10);
    RENDERING::transformState outerState;
    outerState.initWorldMatrix(outer);
    // The outer state plays the role of a parent node higher up in the scene.
    ctx->getTransformStack()->pushTransformState(outerState, true);
    parent.localTransform.world() = m4::getScale(2, 2, 2);

    parent.render(ctx);
    EXPECT_EQ(child.renders, 1);
    // Row vectors: the widget's scale applies before the outer translation.
    const p3 p = p3(1, 0, 0) * child.seenWorld;
    // The point (1, 0, 0) is scaled to (2, 0, 0) and then moved to (2, 0, 10). The opposite order
    // would give (2, 0, 20).
    EXPECT_NEAR((p - p3(2, 0, 10)).length(), 0, 1e-6f);
    EXPECT_EQ(parent.worldTransform.world().cV(), child.seenWorld);

    parent.visible = false;
    parent.localTransform.world() = m4::IDENTITY();
    parent.render(ctx);
    EXPECT_EQ(child.renders, 1);
    // A refresh would have stored the pure translation, since the local matrix is now the
    // identity.
    EXPECT_EQ(parent.worldTransform.world().cV(), child.seenWorld); // not refreshed
    parent.update(ctx, win.getUpdateContext());
    // Updates reach the children even while the parent is hidden; visibility stops drawing only.
    EXPECT_EQ(child.updates, 1);
    ctx->getTransformStack()->popTransformState(true);
    // With the outer state removed, one entry is left, so both the visible and the hidden render
    // left the stack balanced.
    EXPECT_EQ(ctx->getTransformStack()->size(), 1u);
}
