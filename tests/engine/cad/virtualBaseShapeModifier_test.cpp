/*
 * Drives a shape modifier without any window: each test loads a base outline into it, then reads
 * back the points, arrows and picking plane it built, or feeds it mouse rays. Loading comes first,
 * because the arrows and the plane are placed from the loaded outline. A base frame, where one is
 * used, is set before the load so that the points come out already transformed. The drag test
 * listens to the modifier's fields, since the order and number of notifications matter there as
 * well as the values.
 */
#include <gtest/gtest.h>

#include "engine/cad/virtualBaseComputation.h"
#include "engine/cad/virtualBaseShapeModifier.h"

#include <cmath>
#include <vector>

using namespace VYR::ORTHOENGINE;

namespace {

// The wanted vector is a copy and is normalized here, so callers may pass a plain difference of
// two points. The other one is compared as it is, so it must already have unit length.
void expectDirection(const point3f& got, point3f want)
{
    want.normalize();
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Counts notifications rather than values, which shows an event that fires again with an unchanged
// value.
struct counter {
    int n = 0;
    void hit() { ++n; }
};

} // namespace

TEST(virtualBaseShapeModifier, profileHandlesSitOnTheOutlineCornersAlongItsEdges)
{
    virtualBaseShapeModifier m;
    upBaseDescriptor d;
    d.heightOffset = 20;
    m.loadFromOutline(d, 3);
    const auto& cps = m.outlinePolyline.controlPoints;
    ASSERT_EQ(cps.size(), 7u);
    EXPECT_EQ(cps[3].position, point3f(50, 0, 20)); // lifted to the base's height
    EXPECT_EQ(m.outlinePolyline.currentControlPoint.cV(), 3u);
    auto P = [&](int k) { return cps[static_cast<std::size_t>(k)].position; };
    ASSERT_EQ(m.profileHandles.size(), 8u);
    // Corners 3 and 4 carry two arrows each: handles 2 and 3 point outwards along the edge between
    // them, handles 6 and 7 point away from point 0.
    const int corner[8] = {1, 2, 3, 4, 5, 6, 3, 4};
    const point3f along[8] = {P(1) - P(2), P(2) - P(3), P(3) - P(4), P(4) - P(3), P(5) - P(4), P(6) - P(5),
        (P(3) + P(4)) * 0.5f - P(0), (P(3) + P(4)) * 0.5f - P(0)};
    for (int i = 0; i < 8; ++i) {
        const auto& h = *m.profileHandles[static_cast<std::size_t>(i)];
        EXPECT_EQ(h.getOrigin(), P(corner[i])) << i;
        expectDirection(h.getNormalizedDirection(), along[i]);
        EXPECT_NEAR(h.getLength(), 10.0f, 1e-5f);
        EXPECT_TRUE(h.visible.cV());
        EXPECT_TRUE(h.arrows[0]->active.cV()); // drawn in the active colour
    }
    // The table above is computed from the modifier's own points, so these two fixed vectors pin
    // the actual signs.
    expectDirection(m.profileHandles[2]->getNormalizedDirection(), {1, 0, 0});
    expectDirection(m.profileHandles[6]->getNormalizedDirection(), {0, -1, 0});

    m.clear();
    for (const auto& h : m.profileHandles)
        EXPECT_FALSE(h->visible.cV());
}

TEST(virtualBaseShapeModifier, outlineAndPickPlaneAreLiftedThenTakenIntoTheFrame)
{
    virtualBaseShapeModifier m;
    // A quarter turn about x takes z to -y, then a move by (5, 6, 7).
    m.baseFrame
        = VYR::MATH::matrix4<float>::getRotateDeg(90, 1, 0, 0) * VYR::MATH::matrix4<float>::getTranslate(5, 6, 7);
    downBaseDescriptor d;
    d.heightOffset = 20;
    m.loadFromOutline(d, 0);
    const auto& cps = m.outlinePolyline.controlPoints;
    ASSERT_EQ(cps.size(), 7u);
    // (0, 120, 0) lifted to (0, 120, 20), turned to (0, -20, 120), moved.
    const point3f expected[2] = {{5, -14, 127}, {55, -14, 7}};
    // Point 3 starts at (50, 0, 0), is lifted to (50, 0, 20), turned to (50, -20, 0) and moved to
    // (55, -14, 7). Moving before turning would give (55, -27, 6), and lifting after the frame
    // (55, 6, 27), so the test fixes the order of all three steps.
    const std::size_t which[2] = {0, 3};
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(cps[which[i]].position.x, expected[i].x, 1e-3f) << i;
        EXPECT_NEAR(cps[which[i]].position.y, expected[i].y, 1e-3f) << i;
        EXPECT_NEAR(cps[which[i]].position.z, expected[i].z, 1e-3f) << i;
    }
    // The picking plane lies in the same lifted plane: every corner at y -14.
    const auto& corners = m.pickPlane.getEditMesh()->vert;
    // Without the count, the loop below would pass on an empty mesh.
    ASSERT_EQ(corners.size(), 4u);
    for (const auto& v : corners)
        EXPECT_NEAR(v.position.y, -14, 1e-3f);
}

TEST(virtualBaseShapeModifier, checkedLoadSkipsAMissingModifierOrDescriptor)
{
    virtualBaseComputation c;
    // The frame is set on the computation only, so the final check also proves that the load hands
    // it to the modifier.
    c.baseFrame = VYR::MATH::matrix4<float>::getTranslate(1, 2, 3);
    virtualBaseShapeModifier m;
    loadShapeModifierChecked(c, nullptr, &c.upDescriptor);
    loadShapeModifierChecked(c, &m, nullptr);
    EXPECT_TRUE(m.outlinePolyline.controlPoints.empty());
    upBaseDescriptor d;
    // No lift, so the expected point shows the frame's move alone.
    d.heightOffset = 0;
    loadShapeModifierChecked(c, &m, &d);
    ASSERT_EQ(m.outlinePolyline.controlPoints.size(), 7u);
    // Default outline point 3 (50, 0, 0) moved by the frame.
    EXPECT_EQ(m.outlinePolyline.controlPoints[3].position, point3f(51, 2, 3));
}

TEST(virtualBaseShapeModifier, storedOutlineIsTakenAsItIs)
{
    virtualBaseShapeModifier m;
    upBaseDescriptor d;
    // Five points, unlike the seven that the other load gives even for this same descriptor.
    d.outline = {{0, 10, 0}, {5, 5, 0}, {5, 0, 0}, {-5, 0, 0}, {-5, 5, 0}};
    m.loadFromStoredOutline(d, 0);
    EXPECT_EQ(m.outlinePolyline.controlPoints.size(), 5u);
    m.loadFromOutline(d, 0);
    EXPECT_EQ(m.outlinePolyline.controlPoints.size(), 7u);
}

TEST(virtualBaseShapeModifier, dragMissingTheOutlineGoesToTheProfileHandleUnderIt)
{
    virtualBaseShapeModifier m;
    upBaseDescriptor d;
    m.loadFromOutline(d, 0);
    EXPECT_EQ(m.activeProfileHandle.cV(), -1); // no arrow dragged yet
    counter dragStates, profile;
    m.dragState.registerEventOnChangeValue(
        VYR::SYSTEM::fieldBase::handlerPointer(VYR::SYSTEM::delegate::fromMethod<&counter::hit>(&dragStates)));
    m.activeProfileHandle.registerEventOnChangeValue(
        VYR::SYSTEM::fieldBase::handlerPointer(VYR::SYSTEM::delegate::fromMethod<&counter::hit>(&profile)));

    // Straight down onto the middle of handle 5's arrow, away from every outline point.
    const auto& h5 = *m.profileHandles[5];
    // The arrows are 10 long, so 5 along the direction is the middle.
    const point3f onArrow = h5.getOrigin() + h5.getNormalizedDirection() * 5.0f;
    VYR::MATH::ray3<float> down(onArrow + point3f(0, 0, 100), point3f(0, 0, -1));
    m.onMouseDragEnter(10, 10, down);
    EXPECT_TRUE(m.profileDragArmed);
    EXPECT_EQ(m.activeProfileHandle.cV(), 5);
    EXPECT_GE(dragStates.n, 1);
    // Taken after the drag has begun, because picking the handle may already have notified.
    const int before = profile.n;
    VYR::MATH::ray3<float> moved(onArrow + point3f(0, 0, 100) + h5.getNormalizedDirection(), point3f(0, 0, -1));
    m.onMouseDrag(11, 10, moved);
    EXPECT_EQ(m.activeProfileHandle.cV(), 5);
    EXPECT_EQ(profile.n, before + 1); // re-notified per drag step
    m.onMouseDragLeave(11, 10, moved);
    EXPECT_EQ(m.activeProfileHandle.cV(), -1);
    // One notification came from the drag step, the second from the reset to -1.
    EXPECT_EQ(profile.n, before + 2);

    // Missing everything: armed, but no handle.
    VYR::MATH::ray3<float> away(point3f(500, 500, 100), point3f(0, 0, -1));
    m.onMouseDragEnter(0, 0, away);
    EXPECT_TRUE(m.profileDragArmed);
    EXPECT_EQ(m.activeProfileHandle.cV(), -1);
    EXPECT_EQ(m.dragState.cV(), 0);
    // Its steps and its end move no arrow and report none.
    std::vector<point3f> origins;
    for (const auto& h : m.profileHandles)
        origins.push_back(h->getOrigin());
    // The handle is already -1 here, so ending this drag must not notify again.
    const int quiet = profile.n;
    VYR::MATH::ray3<float> further(point3f(510, 500, 100), point3f(0, 0, -1));
    m.onMouseDrag(1, 0, further);
    m.onMouseDragLeave(1, 0, further);
    EXPECT_EQ(profile.n, quiet);
    for (std::size_t i = 0; i < origins.size(); ++i)
        EXPECT_EQ(m.profileHandles[i]->getOrigin(), origins[i]) << i;
}
