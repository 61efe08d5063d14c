#include "engine/manipulators/globalManipulator.h"

#include <gtest/gtest.h>

#include "tests/engine/editing/nodeRenderer.h"
#include "tests/engine/manipulators/manipulatorTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

using manipulator_testing::rayAt;

// Straight down (along −y) onto the +X scale arrows of the top back corner.
MATH::ray3<float> onPlusXScaleArrow(float x) { return rayAt({x, 5, -0.5f}, {0, -1, 0}); }

float boxLength(const globalManipulator& m, int axis)
{
    p3 x, y, z;
    m.getShapeAxes(x, y, z);
    return (axis == 0 ? x : axis == 1 ? y : z).length();
}

void expectNear(const m4& a, const m4& b, float tol = 1e-4f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

struct watched : globalManipulator {
    manipulator_testing::counter changes;
    watched() { manipMatrix.registerEventOnChangeValue(changes.delegate()); }
    void dragTo(MATH::ray3<float> r) { onRightMouseButtonDrag(0, 0, r); }
    void start(MATH::ray3<float> r) { onRightMouseButtonDragEnter(0, 0, r); }
    // The pick ray of window pixel (x, y) through the states of the last render.
    MATH::ray3<float> rayThrough(int x, int y) const
    {
        MATH::ray3<float> r;
        manipPickRay(x, y, getCurrentViewportState(), getCurrentManipCameraState(), getCurrentManipTransformState(),
            r.origin, r.direction);
        return r;
    }
    p3 onScreen(const p3& p) const
    {
        p3 out;
        projectPoint(p, out);
        return out;
    }
    // Every reference corner mapped by manipMatrix lands on the current one.
    void expectMatrixMapsReferenceOntoBox()
    {
        for (std::size_t i = 0; i < 8; ++i) {
            const p3 mapped = referencePositions[i] * manipMatrix.cV();
            EXPECT_NEAR((mapped - shape->mesh->vert[i].position).length(), 0, 1e-4f) << "corner " << i;
        }
    }
};

} // namespace

TEST(globalManipulator, constructionState)
{
    globalManipulator m;
    EXPECT_EQ(m.controlPoints.size(), 8u);
    EXPECT_EQ(m.scaleArrows.size(), 48u);
    EXPECT_EQ(m.translationArrows.size(), 6u);
    EXPECT_EQ(m.rotationCircles.size(), 3u);
    for (const auto* list : {&m.scaleOutX, &m.scaleOutY, &m.scaleOutZ, &m.scaleInX, &m.scaleInY, &m.scaleInZ})
        EXPECT_EQ(list->size(), 8u);
    for (const auto* list : {&m.translationPosX, &m.translationPosY, &m.translationPosZ, &m.translationNegX,
             &m.translationNegY, &m.translationNegZ})
        EXPECT_EQ(list->size(), 1u);
    EXPECT_EQ(m.oppositeFaces, (std::vector<int>{5, 3, 4, 1, 2, 0}));
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_EQ(m.shape->label, "GLOBAL_MANIP_SHAPE");
    // The see-through parts: the box a faint grey, the centre sphere a half
    // grey, the discs in the circles a faint white seen from both sides.
    for (const MESH::editMesh* box : {m.shape->mesh, m.shape->auxMesh})
        EXPECT_EQ(box->vert[0].color, CORE::color(127, 127, 127, 30));
    for (const MESH::editMesh* sphere : {m.centerSphere->mesh, m.centerSphere->auxMesh})
        EXPECT_EQ(sphere->vert[3].color, CORE::color(127, 127, 127, 127));
    EXPECT_EQ(m.circlePlanes.getMaterial().frontDiffuse.cV(), CORE::color(255, 255, 255, 50));
    EXPECT_FALSE(m.circlePlanes.isCullingActive());
    EXPECT_TRUE(m.circlePlanes.blendState.enabled);
    EXPECT_EQ(m.translationPosX[0], 2u);
    EXPECT_EQ(m.translationNegX[0], 4u);

    // The proportional sizes of the unit cube.
    EXPECT_NEAR(m.scaleArrowHeadLength.cV(), 0.045f, 1e-6f);
    EXPECT_NEAR(m.scaleArrowHeadRadius.cV(), 0.0225f, 1e-6f);
    EXPECT_NEAR(m.scaleArrowBodyLength.cV(), 0.06f, 1e-6f);
    EXPECT_NEAR(m.scaleArrowBodyRadius.cV(), 0.0075f, 1e-6f);
    EXPECT_NEAR(m.translationArrowHeadLength.cV(), 0.06f, 1e-6f);
    EXPECT_NEAR(m.translationArrowBodyRadius.cV(), 0.01f, 1e-6f);
    EXPECT_NEAR(m.scaleArrows[7]->headLength.cV(), 0.045f, 1e-6f); // linked
    EXPECT_NEAR(m.circleRadius, 0.72f, 1e-6f);
    EXPECT_NEAR(m.circleTubeRadius, 0.01f, 1e-6f);
    EXPECT_NEAR(m.rotationCircles[1]->ringRadius, 0.72f, 1e-6f);
    MESH::editMesh& cp = *m.controlPoints[0]->mesh;
    cp.boundingBoxDirty = true;
    cp.updateBoundingBox();
    EXPECT_NEAR((cp.boundingBox.maximum - cp.boundingBox.minimum).length(), 2 * 0.03f, 1e-4f);

    // A see-through disc fills each circle: each coordinate plane holds
    // points of the circle's rim off the two axes in that plane.
    const MESH::editMesh& discs = *m.circlePlanes.getEditMesh();
    for (int k = 0; k < 3; ++k) {
        int inPlane = 0;
        for (const auto& v : discs.vert)
            inPlane += std::fabs(v.position[k]) < 1e-6f && std::fabs(v.position[(k + 1) % 3]) > 0.1f
                && std::fabs(v.position[(k + 2) % 3]) > 0.1f;
        EXPECT_GT(inPlane, 0) << "plane " << k;
    }

    // The circles take the manipulator's disabled grey, and follow it.
    for (manipulatorArc* c : m.rotationCircles)
        EXPECT_EQ(c->disabledColor.cV(), CORE::color(176, 176, 176, 255));
    m.circleDisabledColor = CORE::color(1, 2, 3, 255);
    for (manipulatorArc* c : m.rotationCircles)
        EXPECT_EQ(c->disabledColor.cV(), CORE::color(1, 2, 3, 255));

    // Per-axis switches.
    m.displayXTranslation(false);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(m.translationArrows[i]->visible.cV(), i != 2 && i != 4) << i;
    m.displayZScaling(false);
    int hidden = 0;
    for (globalManipulatorArrow* a : m.scaleArrows)
        hidden += !a->visible.cV();
    EXPECT_EQ(hidden, 16);
}

TEST(globalManipulator, handlesFollowAStretchedBox)
{
    // A 2 × 1 × 0.5 box: proportional sizes from its largest side, 2.
    globalManipulator m;
    m.scaleManip(p3(2, 1, 0.5f));
    const auto& box = m.shape->mesh->vert;
    EXPECT_NEAR(m.circleRadius, 1.44f, 1e-5f);
    EXPECT_NEAR(m.circleTubeRadius, 0.02f, 1e-6f);
    for (std::size_t k = 0; k < m.scaleArrows.size(); ++k) {
        const globalManipulatorArrow& a = *m.scaleArrows[k];
        const p3 v = box[a.anchorVertex].position, n = box[m.scaleArrowNeighbors[k]].position;
        const p3 along = (v - n) / (v - n).length();
        // Even arrows point out of the box along their edge, odd ones into it.
        const p3 expected = k % 2 ? -along : along;
        EXPECT_NEAR((a.direction.cV() - expected).length(), 0, 1e-5f) << "scale arrow " << k;
        EXPECT_NEAR((a.origin.cV() - v).length(), 0, 1e-6f) << "scale arrow " << k;
    }
    // Translation arrows just outside the circles' tubes, one per face.
    const p3 faceOrigins[6]
        = {{0, -1.46f, 0}, {0, 0, 1.46f}, {1.46f, 0, 0}, {0, 0, -1.46f}, {-1.46f, 0, 0}, {0, 1.46f, 0}};
    for (int f = 0; f < 6; ++f)
        EXPECT_NEAR((m.translationArrows[f]->origin.cV() - faceOrigins[f]).length(), 0, 1e-5f) << "face " << f;
    // Control points on the corners, 0.2 × 0.3 × 1 in size (diagonal 0.12).
    for (std::size_t i = 0; i < 8; ++i) {
        MESH::editMesh& cp = *m.controlPoints[i]->mesh;
        cp.boundingBoxDirty = true;
        cp.updateBoundingBox();
        EXPECT_NEAR((cp.getCenter() - box[i].position).length(), 0, 1e-5f) << "corner " << i;
        EXPECT_NEAR((cp.boundingBox.maximum - cp.boundingBox.minimum).length(), 0.12f, 1e-4f) << "corner " << i;
    }
}

TEST(globalManipulator, perAxisSwitchesReachOnlyTheirAxis)
{
    // Which handles an axis owns, from their geometry: arrows along it,
    // the circle about it.
    auto along = [](const p3& d, int axis) { return std::fabs(d[axis]) > 0.5f; };
    using op = void (globalManipulator::*)(bool);
    struct row {
        const char* name;
        op call;
        bool display; // visible, else enabled
        int group;    // 0 translation, 1 scaling, 2 rotation, 3 free scaling
        int axis;
    } const rows[] = {
        {"displayXTranslation", &globalManipulator::displayXTranslation, true, 0, 0},
        {"displayYTranslation", &globalManipulator::displayYTranslation, true, 0, 1},
        {"displayZTranslation", &globalManipulator::displayZTranslation, true, 0, 2},
        {"enableXTranslation", &globalManipulator::enableXTranslation, false, 0, 0},
        {"enableYTranslation", &globalManipulator::enableYTranslation, false, 0, 1},
        {"enableZTranslation", &globalManipulator::enableZTranslation, false, 0, 2},
        {"displayXScaling", &globalManipulator::displayXScaling, true, 1, 0},
        {"displayYScaling", &globalManipulator::displayYScaling, true, 1, 1},
        {"displayZScaling", &globalManipulator::displayZScaling, true, 1, 2},
        {"enableXScaling", &globalManipulator::enableXScaling, false, 1, 0},
        {"enableYScaling", &globalManipulator::enableYScaling, false, 1, 1},
        {"enableZScaling", &globalManipulator::enableZScaling, false, 1, 2},
        {"displayXRotation", &globalManipulator::displayXRotation, true, 2, 0},
        {"displayYRotation", &globalManipulator::displayYRotation, true, 2, 1},
        {"displayZRotation", &globalManipulator::displayZRotation, true, 2, 2},
        {"enableXRotation", &globalManipulator::enableXRotation, false, 2, 0},
        {"enableYRotation", &globalManipulator::enableYRotation, false, 2, 1},
        {"enableZRotation", &globalManipulator::enableZRotation, false, 2, 2},
        {"displayFreeScaling", &globalManipulator::displayFreeScaling, true, 3, 0},
        {"enableFreeScaling", &globalManipulator::enableFreeScaling, false, 3, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        globalManipulator m;
        (m.*r.call)(false);
        auto expectSwitched = [&r](const manipulatorWidget& w, bool off, std::size_t i) {
            EXPECT_EQ(w.visible.cV(), !(off && r.display)) << "widget " << i;
            EXPECT_EQ(w.enabled.cV(), !(off && !r.display)) << "widget " << i;
        };
        for (std::size_t i = 0; i < 6; ++i)
            expectSwitched(
                *m.translationArrows[i], r.group == 0 && along(m.translationArrows[i]->direction.cV(), r.axis), i);
        for (std::size_t i = 0; i < 48; ++i)
            expectSwitched(*m.scaleArrows[i], r.group == 1 && along(m.scaleArrows[i]->direction.cV(), r.axis), i);
        for (std::size_t i = 0; i < 3; ++i)
            expectSwitched(*m.rotationCircles[i], r.group == 2 && along(m.rotationCircles[i]->normal, r.axis), i);
        for (std::size_t i = 0; i < 8; ++i)
            expectSwitched(*m.controlPoints[i], r.group == 3, i);
    }
}

TEST(globalManipulator, onlyEnabledAndVisibleHandlesAreDrawn)
{
    sceneTesting::fakeWindow win(400, 300);
    auto stateCallsOf = [&win](const std::function<void(globalManipulator&)>& setUp) {
        globalManipulator m;
        setUp(m);
        win.render.calls.clear();
        m.render(win.getRenderingContext());
        return win.render.calls.size();
    };
    const std::size_t all = stateCallsOf([](globalManipulator&) {});
    const std::size_t hidden = stateCallsOf([](globalManipulator& m) { m.displayXTranslation(false); });
    const std::size_t disabled = stateCallsOf([](globalManipulator& m) { m.enableXTranslation(false); });
    EXPECT_LT(hidden, all);
    EXPECT_EQ(disabled, hidden); // a disabled arrow is not drawn though visible

    // A group's render switch leaves its widgets' own flags alone.
    globalManipulator m;
    m.renderTranslationArrows = false;
    win.render.calls.clear();
    m.render(win.getRenderingContext());
    EXPECT_LT(win.render.calls.size(), hidden);
    for (globalManipulatorArrow* a : m.translationArrows)
        EXPECT_TRUE(a->visible.cV() && a->enabled.cV());
    // The manipulator hidden: nothing drawn.
    m.visible = false;
    win.render.calls.clear();
    m.render(win.getRenderingContext());
    EXPECT_TRUE(win.render.calls.empty());
}

namespace {

// Tells the draws of the box from the others: a draw of the box takes every
// vertex at one of its corners (its faces and its edges); no other handle
// lies there.
struct boxSpotter : testing_support::nodeRenderer {
    std::vector<p3> corners;
    unsigned all = 0, box = 0;
    void spot(const RENDERING::vertexBuffer* v)
    {
        ++all;
        const auto it = components.find({v, RENDERING::vertexDeclaration::VC_POS3F});
        if (it == components.end() || it->second.empty())
            return;
        const std::vector<float> xyz = floats(v, RENDERING::vertexDeclaration::VC_POS3F);
        for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
            if (std::none_of(corners.begin(), corners.end(),
                    [&](const p3& c) { return (c - p3(xyz[i], xyz[i + 1], xyz[i + 2])).length() < 1e-5f; }))
                return;
        ++box;
    }
    bool renderIndexedGeometry(const RENDERING::vertexDeclaration* d, const RENDERING::vertexBuffer* v,
        const RENDERING::indexBuffer* i, DRAW_MODE mode, unsigned count) override
    {
        spot(v);
        return nodeRenderer::renderIndexedGeometry(d, v, i, mode, count);
    }
    bool renderIndexedGeometryRange(const RENDERING::vertexDeclaration* d, const RENDERING::vertexBuffer* v,
        const RENDERING::indexBuffer* i, DRAW_MODE mode, unsigned first, unsigned count) override
    {
        spot(v);
        return nodeRenderer::renderIndexedGeometryRange(d, v, i, mode, first, count);
    }
};

} // namespace

// The box is drawn only while it is visible; hidden, the other handles are
// drawn as before.
TEST(globalManipulator, aHiddenShapeIsNotDrawn)
{
    boxSpotter renderer;
    renderer.viewport.set(0, 0, 400, 300, false, RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    RENDERING::renderingContext ctx(&renderer, nullptr);
    globalManipulator m;
    for (const auto& v : m.shape->mesh->vert)
        renderer.corners.push_back(v.position);
    ASSERT_EQ(renderer.corners.size(), 8u);
    struct frame {
        unsigned all, box;
    };
    auto draw = [&] {
        renderer.all = renderer.box = 0;
        m.render(&ctx);
        return frame{renderer.all, renderer.box};
    };
    const frame shown = draw();
    EXPECT_GT(shown.box, 0u);
    EXPECT_GT(shown.all, shown.box);
    m.shape->visible = false;
    const frame hidden = draw();
    EXPECT_EQ(hidden.box, 0u);
    EXPECT_EQ(hidden.all, shown.all - shown.box);
    m.shape->visible = true;
    EXPECT_EQ(draw().box, shown.box);
}

TEST(globalManipulator, withoutProportionalDisplayTheSizesAreAbsolute)
{
    globalManipulator m;
    m.proportionalDisplay = false;
    m.scaleManip(p3(5, 5, 5));
    EXPECT_NEAR(m.scaleArrowHeadLength.cV(), 0.3f, 1e-6f);
    EXPECT_NEAR(m.translationArrowBodyLength.cV(), 0.4f, 1e-6f);
    EXPECT_NEAR(m.circleRadius, 1.44f, 1e-6f);
    EXPECT_NEAR(m.circleTubeRadius, 0.02f, 1e-6f);
}

// A ray from outside the box onto the body of each outward scale arrow picks
// that arrow, the first of the list among them.
TEST(globalManipulator, eachOutwardScaleArrowIsPickedAsItself)
{
    for (std::size_t k = 0; k < 48; k += 2) {
        watched m;
        const globalManipulatorArrow& a = *m.scaleArrows[k];
        const p3 d = a.direction.cV(), on = a.origin.cV() + d * 0.08f;
        // Away from the box's centre, square to the arrow.
        p3 away = on - d * on.dot(d);
        away = away / away.length();
        m.start(rayAt(on + away * 5, -away));
        ASSERT_TRUE(m.scaleArrowPicked) << "scale arrow " << k;
        EXPECT_EQ(m.pickedScaleArrow, k) << "scale arrow " << k;
    }
}

TEST(globalManipulator, scaleDragIsLimitedToTwiceTheCommittedSize)
{
    watched m;
    m.start(onPlusXScaleArrow(0.58f));
    ASSERT_TRUE(m.dragging);
    ASSERT_TRUE(m.scaleArrowPicked);
    EXPECT_EQ(m.changes.n, 0);
    m.dragTo(onPlusXScaleArrow(0.58f + 0.9f)); // length 1.9: accepted
    EXPECT_NEAR(boxLength(m, 0), 1.9f, 1e-4f);
    EXPECT_NEAR(boxLength(m, 1), 1, 1e-5f);
    EXPECT_EQ(m.changes.n, 1);
    m.expectMatrixMapsReferenceOntoBox();
    m.dragTo(onPlusXScaleArrow(0.58f + 1.2f)); // 2.2: refused, the box stays
    EXPECT_NEAR(boxLength(m, 0), 1.9f, 1e-4f);
    EXPECT_EQ(m.changes.n, 1);
    // Back inside: accepted again. The refused step still moved the grab
    // point, so this step counts from 1.78: 1.9 − 0.7.
    m.dragTo(onPlusXScaleArrow(0.58f + 0.5f));
    EXPECT_NEAR(boxLength(m, 0), 1.2f, 1e-4f);
    EXPECT_EQ(m.changes.n, 2);
    // The −X face stayed put.
    EXPECT_NEAR(m.shape->mesh->vert[0].position.x, -0.5f, 1e-5f);
    // Down to half a hundredth of the committed length: refused, the box stays.
    m.dragTo(onPlusXScaleArrow(0.58f + 0.5f - 1.195f));
    EXPECT_NEAR(boxLength(m, 0), 1.2f, 1e-4f);
    EXPECT_EQ(m.changes.n, 2);
}

// Each axis is held to the limits alone: a box shrunk along one axis only,
// the other two untouched, is refused as much as one shrunk along all three.
TEST(globalManipulator, eachAxisAloneIsHeldToTheScalingLimits)
{
    for (int axis = 0; axis < 3; ++axis) {
        for (const float by : {-0.995f, 1.2f, 0.5f}) { // to 0.005 and 2.2: refused; to 1.5: accepted
            watched m;
            p3 unitAxis(0, 0, 0);
            unitAxis[axis] = 1;
            std::size_t k = 0;
            while (k < m.scaleArrows.size() && (m.scaleArrows[k]->direction.cV() - unitAxis).length() > 1e-5f)
                k += 2;
            ASSERT_LT(k, m.scaleArrows.size()) << axis;
            const p3 d = unitAxis, on = m.scaleArrows[k]->origin.cV() + d * 0.08f;
            p3 away = on - d * on.dot(d);
            away = away / away.length();
            m.start(rayAt(on + away * 5, -away));
            ASSERT_TRUE(m.scaleArrowPicked) << axis;
            m.dragTo(rayAt(on + d * by + away * 5, -away));
            const bool accepted = by == 0.5f;
            EXPECT_NEAR(boxLength(m, axis), accepted ? 1.5f : 1.0f, 1e-4f) << axis << " " << by;
            EXPECT_EQ(m.changes.n, accepted ? 1 : 0) << axis << " " << by;
            for (int other = 0; other < 3; ++other) {
                if (other != axis) {
                    EXPECT_NEAR(boxLength(m, other), 1, 1e-5f) << axis << " " << by;
                }
            }
        }
    }
}

TEST(globalManipulator, symmetricScalingMovesTheOppositeFaceBack)
{
    watched m;
    m.symmetricScaling = true;
    m.start(onPlusXScaleArrow(0.58f));
    m.dragTo(onPlusXScaleArrow(0.68f));
    EXPECT_NEAR(boxLength(m, 0), 1.2f, 1e-4f);
    EXPECT_NEAR(m.shape->mesh->getCenter().x, 0, 1e-5f);
    p3 factors;
    m.getShapeTransform(factors);
    EXPECT_NEAR(factors.x, 1.2f, 1e-4f);
}

TEST(globalManipulator, aFaceDraggedThroughItsOppositeIsRefusedUnlessUnlimited)
{
    for (bool relative : {true, false}) {
        watched m;
        m.relativeScaleLimits = relative;
        m.start(onPlusXScaleArrow(0.58f));
        m.dragTo(onPlusXScaleArrow(0.58f - 1.3f));
        EXPECT_NEAR(boxLength(m, 0), 1, 1e-5f) << relative;
        EXPECT_EQ(m.changes.n, 0);
    }
    watched m;
    m.unlimitedScaling = true;
    m.start(onPlusXScaleArrow(0.58f));
    m.dragTo(onPlusXScaleArrow(0.58f - 1.3f));
    EXPECT_EQ(m.changes.n, 1);
    EXPECT_NEAR(m.shape->mesh->vert[1].position.x, -0.8f, 1e-4f); // the +X face, now at −0.8
    p3 factors;
    m.getShapeTransform(factors);
    EXPECT_LT(factors.x, 0);
}

TEST(globalManipulator, translationAndRotationDrags)
{
    watched m;
    // The +X translation arrow starts just outside the circles, at 0.73.
    m.start(rayAt({0.78f, 0, 5}, {0, 0, -1}));
    ASSERT_TRUE(m.translationArrowPicked);
    m.dragTo(rayAt({1.08f, 0.2f, 5}, {0, 0, -1}));
    expectNear(m.manipMatrix.cV(), m4::getTranslate(0.3f, 0, 0));
    EXPECT_NEAR((m.shape->mesh->getCenter() - p3(0.3f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.rotationCircles[0]->center - p3(0.3f, 0, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((m.controlPoints[0]->center - p3(-0.2f, -0.5f, 0.5f)).length(), 0, 1e-5f);
    MATH::ray3<float> end = rayAt({1.08f, 0.2f, 5}, {0, 0, -1});
    m.onRightMouseButtonDragLeave(0, 0, end);
    EXPECT_FALSE(m.dragging);
    // A quarter turn of the moved Z circle composes after the move: the
    // matrix still maps the committed box onto the turned one.
    {
        const float radius = 0.72f, a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
        m.start(rayAt({0.3f + radius * std::cos(a), radius * std::sin(a), 5}, {0, 0, -1}));
        ASSERT_TRUE(m.rotationCirclePicked);
        m.dragTo(rayAt({0.3f + radius * std::cos(b), radius * std::sin(b), 5}, {0, 0, -1}));
        m.expectMatrixMapsReferenceOntoBox();
        EXPECT_NEAR((p3(0, 0, 0) * m.manipMatrix.cV() - p3(0.3f, 0, 0)).length(), 0, 1e-3f);
        // A quarter turn counted from where the ring was grabbed: the +x
        // side of the moved box turns to +y.
        EXPECT_NEAR((p3(1, 0, 0) * m.manipMatrix.cV() - p3(0.3f, 1, 0)).length(), 0, 1e-3f);
    }

    watched r;
    const float radius = 0.72f, a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
    r.start(rayAt({radius * std::cos(a), radius * std::sin(a), 5}, {0, 0, -1}));
    ASSERT_TRUE(r.rotationCirclePicked);
    EXPECT_EQ(r.pickedRotationCircle, 2u);
    std::vector<p3> turnedRing;
    for (const auto& v : r.rotationCircles[2]->ringMesh->vert)
        turnedRing.push_back(v.position);
    r.dragTo(rayAt({radius * std::cos(b), radius * std::sin(b), 5}, {0, 0, -1}));
    expectNear(r.manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)), 1e-3f);
    // The dragged ring keeps its geometry; the others turn with the box.
    for (std::size_t i = 0; i < turnedRing.size(); ++i)
        EXPECT_EQ(r.rotationCircles[2]->ringMesh->vert[i].position, turnedRing[i]) << "ring vertex " << i;
    EXPECT_NEAR((r.translationArrows[2]->direction.cV() - p3(0, 1, 0)).length(), 0, 1e-3f);
    EXPECT_NEAR((r.rotationCircles[0]->normal - p3(0, 1, 0)).length(), 0, 1e-3f);
    EXPECT_NEAR((r.rotationCircles[2]->normal - p3(0, 0, 1)).length(), 0, 1e-6f);
    r.expectMatrixMapsReferenceOntoBox();
}

TEST(globalManipulator, aRingDragThroughTheCentreSkipsThatStep)
{
    // The ray through the ring's centre gives no direction: that step is no
    // turn, and the box goes on turning from the last point that had one.
    watched r;
    const float radius = 0.72f, a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
    r.start(rayAt({radius * std::cos(a), radius * std::sin(a), 5}, {0, 0, -1}));
    ASSERT_TRUE(r.rotationCirclePicked);
    r.dragTo(rayAt({0, 0, 5}, {0, 0, -1}));
    r.dragTo(rayAt({0, 0, 5}, {0, 0, -1}));
    r.dragTo(rayAt({radius * std::cos(b), radius * std::sin(b), 5}, {0, 0, -1}));
    expectNear(r.manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)), 1e-3f);
    r.expectMatrixMapsReferenceOntoBox();
}

TEST(globalManipulator, aFlatModelGetsAThinBoxAndEveryHandleWorks)
{
    // Bound to a plate in z = 0 (zero extent along z), as the object
    // position tool binds it: the box keeps a thin side and nothing is NaN.
    auto finite = [](const m4& a) {
        for (float v : a.m)
            if (!std::isfinite(v))
                return false;
        return true;
    };
    auto flat = [] {
        auto m = std::make_unique<watched>();
        m->reset();
        m->scaleManip(p3(1, 1, 0));
        return m;
    };
    {
        auto m = flat();
        EXPECT_NEAR(boxLength(*m, 2), 1e-3f, 1e-6f);
        EXPECT_NEAR(boxLength(*m, 0), 1, 1e-6f);
        EXPECT_TRUE(finite(m->manipMatrix.cV()));
        m->transform(m4::getTranslate(0.5f, 0, 0));
        expectNear(m->manipMatrix.cV(), m4::getTranslate(0.5f, 0, 0));
    }
    {
        // The +X translation arrow.
        auto m = flat();
        m->start(rayAt({0.78f, 0, 5}, {0, 0, -1}));
        ASSERT_TRUE(m->translationArrowPicked);
        m->dragTo(rayAt({1.08f, 0.2f, 5}, {0, 0, -1}));
        expectNear(m->manipMatrix.cV(), m4::getTranslate(0.3f, 0, 0));
    }
    {
        // The Z ring, a quarter turn.
        auto m = flat();
        const float radius = m->rotationCircles[2]->ringRadius, a = 10 * 3.14159265f / 180, b = 100 * 3.14159265f / 180;
        m->start(rayAt({radius * std::cos(a), radius * std::sin(a), 5}, {0, 0, -1}));
        ASSERT_TRUE(m->rotationCirclePicked);
        m->dragTo(rayAt({radius * std::cos(b), radius * std::sin(b), 5}, {0, 0, -1}));
        expectNear(m->manipMatrix.cV(), m4::getRotateDeg(90, p3(0, 0, 1)), 1e-3f);
        m->expectMatrixMapsReferenceOntoBox();
    }
    {
        // A +X scale arrow at the top back corner.
        auto m = flat();
        const float z = -0.5e-3f;
        m->start(rayAt({0.58f, 5, z}, {0, -1, 0}));
        ASSERT_TRUE(m->scaleArrowPicked);
        m->dragTo(rayAt({0.58f + 0.5f, 5, z}, {0, -1, 0}));
        EXPECT_NEAR(boxLength(*m, 0), 1.5f, 1e-3f);
        EXPECT_TRUE(finite(m->manipMatrix.cV()));
        m->expectMatrixMapsReferenceOntoBox();
    }
}

TEST(globalManipulator, aCornerDragKeepsTheCornerUnderThePointerAtItsOwnDepth)
{
    // The eye 10 in front of the box; control points of radius 0.3 to grab.
    sceneTesting::fakeWindow win(400, 300);
    win.render.setCameraState(
        m4::getPerspectiveLHDeg(45, 400.0f / 300.0f, 0.1f, 100), m4::getLookAtLH(0, 0, -10, 0, 0, 0, 0, 1, 0));
    watched m;
    m.controlPointScaleFactor = 3.0f;
    m.reset(); // places the handles at their new size
    m.render(win.getRenderingContext());
    // Corner 6, (0.5, 0.5, -0.5), faces the eye.
    const p3 corner = m.shape->mesh->vert[6].position;
    const p3 at = m.onScreen(corner);
    const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
    MATH::ray3<float> r = m.rayThrough(x, y);
    m.onRightMouseButtonDragEnter(x, y, r);
    ASSERT_TRUE(m.controlPointPicked);
    EXPECT_EQ(m.pickedControlPoint, 6u);
    r = m.rayThrough(x + 20, y + 10);
    m.onRightMouseButtonDrag(x + 20, y + 10, r);

    const p3 moved = m.shape->mesh->vert[6].position;
    EXPECT_GT(moved.x, corner.x + 0.2f);
    EXPECT_NEAR(m.onScreen(moved).x, x + 20, 0.5f);
    EXPECT_NEAR(m.onScreen(moved).y, y + 10, 0.5f);
    // Parallel to the screen: the front face keeps its depth, and the
    // opposite corner does not move.
    EXPECT_NEAR(moved.z, -0.5f, 1e-4f);
    EXPECT_NEAR((m.shape->mesh->vert[0].position - p3(-0.5f, -0.5f, 0.5f)).length(), 0, 1e-4f);
    m.expectMatrixMapsReferenceOntoBox();
}

TEST(globalManipulator, hoverHighlightsTheNearestHandleAndTheManipulator)
{
    globalManipulator m;
    globalManipulatorArrow& plusX = *m.translationArrows[2];
    plusX.active = true;
    MATH::ray3<float> r = rayAt({0.78f, 0, 5}, {0, 0, -1});
    m.onMouseMove(0, 0, r);
    EXPECT_TRUE(plusX.highlighted.cV());
    EXPECT_FALSE(plusX.active.cV());
    EXPECT_TRUE(m.highlighted.cV());
    // Off every handle: the manipulator is no longer highlighted.
    r = rayAt({5, 5, 5}, {0, 0, -1});
    m.onMouseMove(0, 0, r);
    EXPECT_FALSE(m.highlighted.cV());
}

TEST(globalManipulator, theBoxInFrontOfTheNearestHandlePicksNothing)
{
    globalManipulator m;
    // Only the −Z translation arrow is left pickable behind the box.
    m.enableXRotation(false);
    m.enableYRotation(false);
    m.translationArrows[1]->enabled = false; // +Z
    MATH::ray3<float> r = rayAt({0.002f, 0.002f, 5}, {0, 0, -1});
    // Hovering there highlights nothing either.
    m.onMouseMove(0, 0, r);
    EXPECT_FALSE(m.highlighted.cV());
    EXPECT_FALSE(m.translationArrows[3]->highlighted.cV());
    m.onRightMouseButtonDragEnter(0, 0, r);
    EXPECT_FALSE(m.dragging);
    EXPECT_FALSE(m.translationArrows[3]->active.cV());
}

TEST(globalManipulator, commitsNotifyTheOperationThenTheIdentity)
{
    watched m;
    m.translateManip(p3(1, 0, 0));
    EXPECT_EQ(m.changes.n, 2);
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_NEAR((m.shape->mesh->getCenter() - p3(1, 0, 0)).length(), 0, 1e-6f);
    EXPECT_NEAR((m.referencePositions[3] - p3(0.5f, -0.5f, -0.5f)).length(), 0, 1e-6f);

    // The display scale multiplies the box about its centre each time it is set.
    m.shapeDisplayScaleFactor = 2;
    m.shapeDisplayScaleFactor = 2;
    EXPECT_NEAR(boxLength(m, 1), 4, 1e-5f);
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    m.reset();
    EXPECT_NEAR(boxLength(m, 2), 1, 1e-6f);
    EXPECT_NEAR(m.shape->mesh->getCenter().length(), 0, 1e-6f);
    // reset paints the box a faint see-through white.
    EXPECT_EQ(m.shape->mesh->vert[5].color, CORE::color(255, 255, 255, 30));
}

TEST(globalManipulator, scalingAfterACommittedRotationStaysExact)
{
    // A rotation is committed, so the reference box is no longer aligned
    // with the world axes; the transform must still map it onto the box.
    watched m;
    const float s = std::sqrt(0.5f);
    // Stretches along the box's own axes keep it a box.
    auto stretch = [&m](float x, float y, float z) {
        const m4 a = m.getShapeRotation(); // world to box-local, rows of the inverse
        m.transform(a * m4::getScale(x, y, z) * a.getTranspose());
    };
    m.rotateManip(MATH::quaternion<float>(std::cos(0.3f), 0, 0, std::sin(0.3f)));
    stretch(2, 1, 1);
    m.expectMatrixMapsReferenceOntoBox();
    p3 factors;
    m.getShapeTransform(factors);
    EXPECT_NEAR((factors - p3(2, 1, 1)).length(), 0, 1e-4f);
    m.rotateManip(MATH::quaternion<float>(s, s, 0, 0));
    stretch(1, 1.5f, 0.5f);
    m.expectMatrixMapsReferenceOntoBox();
}
