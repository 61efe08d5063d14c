#include "engine/scene/cameras/trackballNode.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "tests/engine/windows/sceneFixture.h"
#include "engine/gui/widget.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStateStack.h"

using namespace VYR;
using CAM::trackballNode;
using sceneTesting::fakeWindow;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;
using quatf = MATH::quaternion<float>;
namespace IN = SYSTEM::INPUT;

namespace {

// A trackball node whose protected handlers and state the tests reach.
struct probe : trackballNode {
    using trackballNode::lastMouseX;
    using trackballNode::panInputEvent;
    using trackballNode::rotateInputEvent;
    using trackballNode::scaleTranslateMatrix;
    using trackballNode::trackballNode;
};

void expectNear(const m4& a, const m4& b, float tol = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], tol) << "element " << i;
}

} // namespace

TEST(trackballNode, constructionDefaultsAndRegistrations)
{
    fakeWindow w;
    probe tb(&w, w.getInputContext(), w.getRenderingContext());
    EXPECT_FLOAT_EQ(static_cast<float>(tb.trackballRadius), 0.2f);
    EXPECT_EQ(static_cast<float>(tb.minScaleFactor), FLT_MIN);
    EXPECT_EQ(static_cast<float>(tb.maxScaleFactor), FLT_MAX);
    EXPECT_FALSE(static_cast<bool>(tb.manipulatorVisible));
    EXPECT_EQ(tb.manipulatorColor.cV(), CORE::color(0, 255, 0, 255));
    EXPECT_TRUE(static_cast<bool>(tb.inputEnabled));
    EXPECT_EQ(tb.rotateInputEvent, 0);
    EXPECT_EQ(tb.panInputEvent, 6);
    EXPECT_EQ(tb.getRotationType(), 0);
    EXPECT_FLOAT_EQ(tb.lastMouseX, 0.0f);
    for (IN::EVENT_TYPE t : {IN::MOUSE_WHEEL, IN::MOUSE_MOVE, IN::MOUSE_LEFT_DRAG_ENTER, IN::MOUSE_LEFT_DRAG,
             IN::MOUSE_MIDDLE_DRAG_ENTER, IN::MOUSE_MIDDLE_DRAG, IN::MOUSE_RIGHT_DRAG_ENTER, IN::MOUSE_RIGHT_DRAG})
        EXPECT_EQ(w.desktop[t].size(), 1u) << t;
    EXPECT_EQ(w.registrations(), 8u);
}

TEST(trackballNode, dragEnterChoosesTheOperationByGestureAndModifiers)
{
    struct row {
        int rotateWith, panWith;
        IN::EVENT_TYPE drag;
        int key; // 0 none, else the virtual key held
        int operation;
    };
    const row rows[] = {
        {0, 6, IN::MOUSE_LEFT_DRAG_ENTER, 0, 0},     // defaults: left rotates
        {0, 6, IN::MOUSE_LEFT_DRAG_ENTER, 16, 2},    // Shift + left pans
        {0, 6, IN::MOUSE_MIDDLE_DRAG_ENTER, 0, 3},   // middle does nothing
        {0, 6, IN::MOUSE_RIGHT_DRAG_ENTER, 0, 3},    // right does nothing
        {0, 2, IN::MOUSE_RIGHT_DRAG_ENTER, 0, 2},    // panWith(2): right pans
        {0, 9, IN::MOUSE_LEFT_DRAG_ENTER, 17, 2},    // Ctrl + left pans for 9
        {9, 6, IN::MOUSE_LEFT_DRAG_ENTER, 17, 0},    // ... rotates for 9
        {9, 9, IN::MOUSE_LEFT_DRAG_ENTER, 17, 0},    // both 9: the rotate rules come last
        {0, 9, IN::MOUSE_LEFT_DRAG_ENTER, 18, 2},    // Alt + left tests 9 like Ctrl
        {3, 3, IN::MOUSE_LEFT_DRAG_ENTER, 0, 3},     // no rule tests 3
        {0, 4, IN::MOUSE_MIDDLE_DRAG_ENTER, 18, 2},  // Alt + middle pans for 4
        {10, 6, IN::MOUSE_MIDDLE_DRAG_ENTER, 18, 0}, // Alt + middle rotates for 10
        {0, 5, IN::MOUSE_RIGHT_DRAG_ENTER, 18, 2},   // Alt + right pans for 5
        {8, 6, IN::MOUSE_RIGHT_DRAG_ENTER, 16, 0},   // Shift + right rotates for 8
        {0, 1, IN::MOUSE_MIDDLE_DRAG_ENTER, 16, 3},  // plain rules need no modifier
    };
    for (const row& r : rows) {
        fakeWindow w;
        probe tb(&w, w.getInputContext(), w.getRenderingContext());
        tb.rotateWith(r.rotateWith);
        tb.panWith(r.panWith);
        if (r.key)
            w.getInputContext()->keys[r.key] = true;
        w.fire(r.drag, 12.7f, 34.2f);
        EXPECT_EQ(tb.getTrackball()->dragOperation, r.operation)
            << "rotate " << r.rotateWith << " pan " << r.panWith << " event " << r.drag << " key " << r.key;
        EXPECT_EQ(static_cast<int>(tb.getTrackball()->dragStartX), 12);
        EXPECT_FLOAT_EQ(tb.lastMouseX, 12.7f);
    }
}

TEST(trackballNode, wheelScalesByPowersOfOnePointTwoClampedAndNotWhileAKeyIsDown)
{
    fakeWindow w;
    probe tb(&w, w.getInputContext(), w.getRenderingContext());
    w.fire(IN::MOUSE_WHEEL, 0, 0, 1);
    EXPECT_EQ(tb.getScaleFactor().x, std::pow(1.2f, -1.0f));
    EXPECT_EQ(static_cast<float>(tb.getTrackball()->scale), tb.getScaleFactor().x);
    tb.setScaleFactor(1);
    tb.magnify(3);
    EXPECT_EQ(tb.getScaleFactor().y, std::pow(1.2f, -3.0f));

    // Any key down: no zoom, also through magnify.
    tb.setScaleFactor(1);
    w.getInputContext()->keys[65] = true;
    w.fire(IN::MOUSE_WHEEL, 0, 0, 1);
    tb.magnify(2);
    EXPECT_EQ(tb.getScaleFactor().x, 1.0f);
    w.getInputContext()->keys[65] = false;

    tb.inputEnabled = false;
    w.fire(IN::MOUSE_WHEEL, 0, 0, 1);
    w.fire(IN::MOUSE_MOVE, 50, 60);
    EXPECT_EQ(tb.getScaleFactor().x, 1.0f);
    EXPECT_EQ(tb.lastMouseX, 0.0f);
    tb.inputEnabled = true;

    // Clamp: the minimum first, then the maximum.
    tb.minScaleFactor = 0.5f;
    tb.maxScaleFactor = 2.0f;
    tb.magnify(10);
    EXPECT_EQ(tb.getScaleFactor(), p3(0.5f, 0.5f, 0.5f));
    tb.magnify(-20);
    EXPECT_EQ(tb.getScaleFactor(), p3(2, 2, 2));
    tb.minScaleFactor = 3.0f; // inconsistent limits: the maximum wins
    tb.setScaleFactor(1);
    EXPECT_EQ(tb.getScaleFactor().x, 2.0f);

    probe fresh(&w, w.getInputContext(), w.getRenderingContext());
    fresh.setScaleFactor(0);
    EXPECT_EQ(fresh.getScaleFactor().x, 1.17549435e-38f);
    EXPECT_EQ(static_cast<float>(fresh.getTrackball()->scale), 1.17549435e-38f);
}

TEST(trackballNode, updateComposesTheWorldTransformAboutThePivot)
{
    fakeWindow w(0, 300);
    probe tb(&w, w.getInputContext(), w.getRenderingContext());
    const glm::vec3 c(0.5f, -1, 2), t(0.3f, 0.2f, -0.4f);
    const glm::quat q = glm::angleAxis(0.9f, glm::normalize(glm::vec3(1, -2, 0.5f)));
    tb.rotationCenter = p3(c.x, c.y, c.z);
    tb.setScaleFactor(1.7f);
    tb.getTrackball()->translation = p3(t.x, t.y, t.z);
    CAM::trackballQuaternionToMatrix(quatf(q.w, q.x, q.y, q.z), tb.getTrackball()->rotationMatrix);
    tb.initViewMatrix(m4::getTranslate(0, 0, 5));
    tb.update(w.getRenderingContext(), w.getUpdateContext());

    EXPECT_EQ(static_cast<float>(tb.getTrackball()->viewportWidth), 1.0f); // zero width counts as 1
    EXPECT_EQ(static_cast<float>(tb.getTrackball()->viewportHeight), 300.0f);
    // Column-vector form: W = T(t)·T(c)·S·R·T(-c), transposed into our rows.
    const glm::mat4 expected = glm::translate(glm::mat4(1), t) * glm::translate(glm::mat4(1), c)
        * glm::scale(glm::mat4(1), glm::vec3(1.7f)) * glm::transpose(glm::mat4_cast(q))
        * glm::translate(glm::mat4(1), -c);
    // Our 16 floats load into glm unchanged; the rotation matrix is the
    // transpose of mat4_cast, so p·W turns by the inverse of q.
    expectNear(tb.transform.world().cV(), m4(glm::value_ptr(expected)));
    expectNear(tb.getTrackballCamera().view().cV(), tb.transform.world().cV() * m4::getTranslate(0, 0, 5));
    EXPECT_TRUE(tb.getTrackballCamera().isInitView());
    EXPECT_EQ(tb.scaleMatrix.cV(), m4::getScale(1.7f, 1.7f, 1.7f));
    EXPECT_EQ(tb.translationMatrix.cV(), m4::getTranslate(t.x, t.y, t.z));
    EXPECT_EQ(tb.getTrackball()->sphere.center, p3(c.x, c.y, c.z));

    tb.reset();
    tb.update(w.getRenderingContext(), w.getUpdateContext());
    EXPECT_EQ(tb.transform.world().cV(), m4());
    EXPECT_EQ(tb.getScaleFactor(), p3(1, 1, 1));
    // The trackball's own zoom goes back too: a drag after the reset turns on
    // the sphere's whole radius, not the radius shrunk by the old zoom.
    EXPECT_EQ(static_cast<float>(tb.getTrackball()->scale), 1.0f);
    EXPECT_EQ(tb.rotationCenter.cV(), p3(c.x, c.y, c.z)); // the pivot stays
}

TEST(trackballNode, cloneCopiesTheInteractiveStateButNotTheCamera)
{
    fakeWindow w;
    probe a(&w, w.getInputContext(), w.getRenderingContext());
    probe b(&w, w.getInputContext(), w.getRenderingContext());
    a.value0 = 4.0f;
    a.setScaleFactor(2.5f);
    a.minScaleFactor = 0.1f;
    a.maxScaleFactor = 560.0f;
    a.manipulatorVisible = true;
    a.manipulatorColor = CORE::color(1, 2, 3, 4);
    a.trackballRadius = 0.8f;
    a.rotationCenter = p3(1, 2, 3);
    a.rotateWith(2);
    a.panWith(0);
    a.setRotationType(1, p3(0, 3, 0));
    a.getTrackball()->rotation = quatf(0, 0, 1, 0);
    a.getTrackball()->translation = p3(7, 8, 9);
    a.initViewMatrix(m4::getTranslate(1, 1, 1));
    b.initViewMatrix(m4::getTranslate(5, 5, 5));
    a.clone(b);
    EXPECT_EQ(static_cast<float>(b.value0), 4.0f);
    EXPECT_EQ(b.getScaleFactor(), p3(2.5f, 2.5f, 2.5f));
    EXPECT_EQ(static_cast<float>(b.getTrackball()->scale), 2.5f);
    EXPECT_EQ(static_cast<float>(b.maxScaleFactor), 560.0f);
    EXPECT_TRUE(static_cast<bool>(b.manipulatorVisible));
    EXPECT_EQ(b.manipulatorColor.cV(), CORE::color(1, 2, 3, 4));
    EXPECT_EQ(static_cast<float>(b.trackballRadius), 0.8f);
    EXPECT_EQ(b.rotationCenter.cV(), p3(1, 2, 3));
    EXPECT_EQ(b.rotateInputEvent, 2);
    EXPECT_EQ(b.panInputEvent, 0);
    EXPECT_EQ(b.getRotationType(), 1);
    EXPECT_EQ(b.getTrackball()->getRotation(), quatf(0, 0, 1, 0));
    EXPECT_EQ(b.getTrackball()->translation, p3(7, 8, 9));
    EXPECT_EQ(b.view().cV(), m4::getTranslate(5, 5, 5));
    EXPECT_EQ(a.getRotationAxis(), p3(0, 1, 0));
}

namespace {
// A 400 x 400 window looking at the pivot from 5 units away, with the
// application's trackball radius; tick updates and renders the node.
struct dragView {
    fakeWindow w{400, 400};
    probe tb{&w, w.getInputContext(), w.getRenderingContext()};
    dragView()
    {
        tb.trackballRadius = 0.8f;
        tb.initViewMatrix(m4::getLookAtLH(p3(0, 0, -5), p3(0, 0, 0), p3(0, 1, 0)));
        tb.initProjectionMatrix(m4::getPerspectiveLHDeg(45, 1, 0.1f, 100));
    }
    void tick()
    {
        tb.update(w.getRenderingContext(), w.getUpdateContext());
        tb.render(w.getRenderingContext());
    }
};
} // namespace

TEST(trackballNode, leftDragTurnsTheSurfacePointUnderTheCursorAlong)
{
    // As shown, zoomed in, and panned to the right (the drag starts over the
    // panned pivot): the trackball keeps its place and size on the screen.
    const struct {
        float scale;
        p3 pan;
    } cases[] = {{1.0f, p3(0, 0, 0)}, {2.5f, p3(0, 0, 0)}, {1.0f, p3(0.4f, 0, 0)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale + c.pan.x);
        dragView view;
        fakeWindow& w = view.w;
        probe& tb = view.tb;
        auto tick = [&] { view.tick(); };
        tb.setScaleFactor(c.scale);
        tb.getTrackball()->translation = c.pan;
        tick();
        // Window pixels of a point of the rotated scene (inside zoom and pan).
        const glm::mat4 toWindow = glm::make_mat4(tb.proj().cV().m) * glm::make_mat4(tb.view().cV().m)
            * glm::make_mat4(tb.scaleTranslateMatrix.m);
        auto onScreen = [&](const p3& p) {
            return glm::projectZO(glm::vec3(p.x, p.y, p.z), toWindow, glm::mat4(1), glm::vec4(0, 0, 400, 400));
        };
        const float x0 = std::round(onScreen(p3(0, 0, 0)).x);

        // Move the mouse over the pivot, render so the rays are current, drag right.
        w.fire(IN::MOUSE_MOVE, x0, 200);
        tick();
        w.fire(IN::MOUSE_LEFT_DRAG_ENTER, x0, 200);
        const p3 anchor = tb.getTrackball()->anchorPoint;
        for (float x = x0 + 5; x <= x0 + 60; x += 5) {
            w.fire(IN::MOUSE_LEFT_DRAG, x, 200);
            tick();
        }
        w.fire(IN::MOUSE_LEFT_DRAG, x0 + 60, 200);
        // The anchored model point, carried by the accumulated rotation, lies
        // under the cursor: on the current local ray, and on the screen.
        const p3 carried = anchor * tb.getTrackball()->rotationMatrix;
        const p3 o = tb.getTrackball()->localRayOrigin, d = tb.getTrackball()->localRayDirection;
        EXPECT_LT((carried - o).cross(d).length(), 1e-3f);
        EXPECT_NEAR(onScreen(carried).x, x0 + 60, 0.5f);
        EXPECT_NEAR(onScreen(carried).y, 200, 0.5f);
        EXPECT_GT(carried.x, 0.1f / c.scale); // moved to the right
        EXPECT_EQ(w.render.frustumUpdates, 14);
    }
}

TEST(trackballNode, rotationTypeSetsTheTrackballsModeAndALockedViewDoesNotTurn)
{
    struct row {
        int type;
        p3 axis;
        int mode; // the trackball's mode afterwards; it starts from 1
        p3 trackballAxis;
    };
    const row rows[] = {
        {0, p3(0, 3, 0), 0, p3(1, 0, 0)}, {1, p3(0, 0, -4), 4, p3(0, 0, -1)}, {2, p3(0, 3, 0), 5, p3(1, 0, 0)},
        {7, p3(0, 3, 0), 1, p3(1, 0, 0)}, // an unknown type changes only the type
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.type);
        fakeWindow w;
        probe tb(&w, w.getInputContext(), w.getRenderingContext());
        tb.getTrackball()->rotationMode = 1;
        tb.getTrackball()->rotationAxis = p3(1, 0, 0);
        tb.setRotationType(r.type, r.axis);
        EXPECT_EQ(tb.getRotationType(), r.type);
        EXPECT_EQ(tb.getTrackball()->rotationMode, r.mode);
        EXPECT_EQ(tb.getRotationAxis(), r.trackballAxis);
    }

    // Locked: a left drag across the pivot leaves the view unturned.
    dragView view;
    view.tb.setRotationType(2, p3(0, 0, 0));
    view.tick();
    view.w.fire(IN::MOUSE_LEFT_DRAG_ENTER, 200, 200);
    for (float x = 210; x <= 260; x += 10) {
        view.w.fire(IN::MOUSE_LEFT_DRAG, x, 190);
        view.tick();
    }
    EXPECT_EQ(view.tb.getTrackball()->getRotation(), quatf(1, 0, 0, 0));
    EXPECT_EQ(view.tb.transform.world().cV(), m4());
}

TEST(trackballNode, disabledInputIgnoresDragsButTheNodeStillDrawsItsChildren)
{
    struct countingNode : SG::node {
        int updates = 0, renders = 0;
        void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override
        {
            ++updates;
            SG::node::update(ctx, uctx);
        }
        void render(RENDERING::renderingContext* ctx) override
        {
            ++renders;
            SG::node::render(ctx);
        }
    };
    dragView view;
    countingNode child;
    child.connect(&view.tb, true);
    view.tb.panWith(1); // a middle drag would pan
    view.tick();
    view.tb.inputEnabled = false;
    view.w.fire(IN::MOUSE_MIDDLE_DRAG_ENTER, 200, 200);
    EXPECT_EQ(view.tb.getTrackball()->dragOperation, 0); // not chosen
    view.w.fire(IN::MOUSE_LEFT_DRAG_ENTER, 200, 200);
    for (float x = 210; x <= 260; x += 10) {
        view.w.fire(IN::MOUSE_LEFT_DRAG, x, 190);
        view.tick();
    }
    EXPECT_EQ(view.tb.getTrackball()->getRotation(), quatf(1, 0, 0, 0));
    EXPECT_EQ(view.tb.lastMouseX, 0.0f);
    EXPECT_EQ(child.updates, 7);
    EXPECT_EQ(child.renders, 7);

    // Enabled again, the same drag turns the view.
    view.tb.inputEnabled = true;
    view.w.fire(IN::MOUSE_LEFT_DRAG_ENTER, 200, 200);
    for (float x = 210; x <= 260; x += 10) {
        view.w.fire(IN::MOUSE_LEFT_DRAG, x, 190);
        view.tick();
    }
    EXPECT_LT(view.tb.getTrackball()->getRotation().w, 0.999f);
}

TEST(trackballNode, dragEnterAnchorsUnderItsOwnPositionWithoutAPrecedingMove)
{
    // The pointer entered the window and was pressed without a move aimed
    // at the desktop: the anchor is still the surface point under the drag.
    dragView view;
    view.tick(); // rays under (0, 0)
    view.w.fire(IN::MOUSE_LEFT_DRAG_ENTER, 200, 200);
    const p3 anchor = view.tb.getTrackball()->anchorPoint;
    EXPECT_NEAR(anchor.x, 0.0f, 1e-4f);
    EXPECT_NEAR(anchor.y, 0.0f, 1e-4f);
    EXPECT_NEAR(anchor.z, -0.8f, 1e-4f);
    // A first step to the right turns about +y only, a small angle.
    view.w.fire(IN::MOUSE_LEFT_DRAG, 210, 200);
    view.tick();
    view.w.fire(IN::MOUSE_LEFT_DRAG, 220, 200);
    const MATH::quaternion<float> q = view.tb.getTrackball()->getRotation();
    EXPECT_GT(q.w, 0.99f);
    EXPECT_GT(q.y, 0.0f);
    EXPECT_NEAR(q.x, 0.0f, 1e-5f);
    EXPECT_NEAR(q.z, 0.0f, 1e-5f);
}

TEST(trackballNode, gizmoIsBuiltOnceAndDrawsThreeRingsOfRadiusRWhateverTheZoom)
{
    fakeWindow w;
    probe tb(&w, w.getInputContext(), w.getRenderingContext());
    RENDERING::renderingContext* ctx = w.getRenderingContext();
    tb.render(ctx);
    EXPECT_TRUE(w.render.draws.empty());
    EXPECT_EQ(w.render.bufferElementsCached, 0);

    tb.manipulatorVisible = true;
    tb.trackballRadius = 0.5f;
    tb.rotationCenter = p3(1, 0, 0);
    tb.setScaleFactor(4);
    tb.update(ctx, w.getUpdateContext());
    tb.render(ctx);
    tb.render(ctx);
    EXPECT_EQ(w.render.bufferElementsCached, 2); // positions and normals, once
    ASSERT_EQ(w.render.draws.size(), 6u);
    using VD = RENDERING::vertexDeclaration;
    const m4 G = m4::getScale(0.5f, 0.5f, 0.5f) * m4::getScale(0.25f, 0.25f, 0.25f) * m4::getTranslate(1, 0, 0);
    const m4 expected[3] = {G, m4::getRotateDeg(90, 1, 0, 0) * G, m4::getRotateDeg(90, 0, 1, 0) * G};
    for (int i = 0; i < 3; ++i) {
        expectNear(w.render.draws[i].world, expected[i]);
        EXPECT_EQ(w.render.draws[i].mode, RENDERING::renderer::DRAW_LINE_STRIP);
        EXPECT_EQ(w.render.draws[i].count, 129u);
        EXPECT_EQ(w.render.draws[i].declared, VD::VC_POS3F | VD::VC_NOR3F);
    }
    // Through the camera's W the ring's point (1, 0, 0) lands at radius r
    // from the pivot: the zoom is undone.
    const p3 onRing = p3(1, 0, 0) * (w.render.draws[0].world * tb.transform.world().cV());
    EXPECT_NEAR((onRing - p3(1, 0, 0)).length(), 0.5f, 1e-5f);

    // The ring: 128 points of the unit circle in the xy plane with radial
    // normals, and a 129th equal to the first, closing the strip.
    const std::vector<float>& positions = w.render.elementFloats[VD::VC_POS3F];
    const std::vector<float>& normals = w.render.elementFloats[VD::VC_NOR3F];
    ASSERT_EQ(positions.size(), 129u * 3);
    ASSERT_EQ(normals.size(), 129u * 3);
    for (unsigned i = 0; i < 128; ++i) {
        const double a = 2 * 3.14159265358979 * i / 128;
        EXPECT_NEAR(positions[3 * i], std::cos(a), 1e-6) << i;
        EXPECT_NEAR(positions[3 * i + 1], std::sin(a), 1e-6) << i;
        EXPECT_EQ(positions[3 * i + 2], 0.0f);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(normals[3 * i + k], positions[3 * i + k], 1e-6);
    }
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(positions[128 * 3 + k], positions[k]);
        EXPECT_EQ(normals[128 * 3 + k], normals[k]);
    }

    // Per frame the colour material (off, both faces) and the material (both
    // faces: no emission, ambient 50s, the gizmo colour, specular 200s,
    // shininess 1) go on, then the ones below come back.
    using CM = RENDERING::RENDERSTATE::colorMaterialstate;
    ASSERT_GE(w.render.colorMaterials.size(), 1u);
    EXPECT_EQ(w.render.colorMaterials.front(), (std::array<int, 2>{CM::OFF, CM::FRONT_AND_BACK}));
    EXPECT_EQ(static_cast<int>(CM::OFF), 5);
    EXPECT_EQ(static_cast<int>(CM::FRONT_AND_BACK), 2);
    ASSERT_GE(w.render.materialColors.size(), 1u);
    const CORE::color none(0, 0, 0, 0), ambient(50, 50, 50, 50), green(0, 255, 0, 255), specular(200, 200, 200, 255);
    EXPECT_EQ(w.render.materialColors.front(),
        (std::array<CORE::color, 8>{none, ambient, green, specular, none, ambient, green, specular}));
    EXPECT_EQ(w.render.materialShininess.front(), (std::array<float, 2>{1.0f, 1.0f}));
    // Two frames: each pushes both and pops both.
    EXPECT_EQ(w.render.colorMaterials.size(), 4u);
    EXPECT_EQ(w.render.materialColors.size(), 4u);
    EXPECT_EQ(ctx->getRenderStateStack()->getDepth(RENDERING::RENDERSTATE::renderstate::RS_MATERIAL), 1u);

    // A new gizmo colour is the rings' diffuse colour from the next frame on.
    const CORE::color orange(250, 120, 10, 200);
    tb.manipulatorColor = orange;
    tb.render(ctx);
    ASSERT_EQ(w.render.materialColors.size(), 6u);
    EXPECT_EQ(w.render.materialColors[4],
        (std::array<CORE::color, 8>{none, ambient, orange, specular, none, ambient, orange, specular}));
}

namespace {
void fireOn(GUI::widget& w, IN::EVENT_TYPE type, float x, float y, float wheel = 0)
{
    GUI::widget::eventPointer e(new IN::inputEvent(type, &w, nullptr, x, y, 0, 0, wheel));
    w.invokeDelegate(type, e);
}
} // namespace

TEST(trackballNode, widgetRegistrationsAreWithdrawnWhicheverGoesFirst)
{
    fakeWindow w;
    {
        // Node first: the tool window's later events reach nothing.
        GUI::widget tool(&w);
        int handlers[IN::EVENT_TYPE_COUNT];
        for (int t = 0; t < IN::EVENT_TYPE_COUNT; ++t)
            handlers[t] = tool.getInputDelegateCount(IN::EVENT_TYPE(t));
        {
            probe tb(&w, w.getInputContext(), w.getRenderingContext());
            tb.registerEventToWidget(&tool);
            tb.registerEventToWidget(&tool); // once only
            tb.registerEventToWidget(nullptr);
            fireOn(tool, IN::MOUSE_LEFT_DRAG_ENTER, 10, 20);
            EXPECT_EQ(static_cast<int>(tb.getTrackball()->dragStartX), 10);
            fireOn(tool, IN::MOUSE_WHEEL, 10, 20, 1);
            EXPECT_FLOAT_EQ(tb.getScaleFactor().x, 1 / 1.2f); // one handler, not two
        }
        for (int t = 0; t < IN::EVENT_TYPE_COUNT; ++t)
            EXPECT_EQ(tool.getInputDelegateCount(IN::EVENT_TYPE(t)), handlers[t]) << t;
        fireOn(tool, IN::MOUSE_LEFT_DRAG_ENTER, 30, 40);
        fireOn(tool, IN::MOUSE_WHEEL, 30, 40, 1);
    }
    {
        // Tool window first: it reports its destruction and the node's own
        // destruction leaves it alone; the window's registrations still go.
        const std::size_t before = w.registrations();
        probe tb(&w, w.getInputContext(), w.getRenderingContext());
        auto tool = std::make_unique<GUI::widget>(&w);
        tb.registerEventToWidget(tool.get());
        tool.reset();
        EXPECT_EQ(w.registrations(), before + 8);
    }
    EXPECT_EQ(w.registrations(), 0u);
}
