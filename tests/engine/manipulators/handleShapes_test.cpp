/*
 * Exercises the handle shapes (arc, sphere, plane, cube, line, arrow) and the global arrow by
 * casting rays at them, moving them and rendering them into a fake window. A typical test builds a
 * shape, runs one operation and then reads the hit list, a mesh bounding box or the material of a
 * drawn node. Picking an enabled shape rewrites its highlighted and active flags, so tests set
 * those flags again before a check that depends on them. The global arrow keeps a geometryDirty
 * flag that tracked changes raise and updateGeom or a render clears, so a check that it rises
 * needs a rebuild first.
 */
#include "engine/manipulators/globalManipulatorArrow.h"
#include "engine/manipulators/handleShapes.h"

#include <gtest/gtest.h>

#include "tests/engine/windows/sceneFixture.h"

#include <cmath>
#include <memory>

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using MESH::editMesh;

namespace {

MATH::ray3<float> rayFrom(p3 origin, p3 direction)
{
    MATH::ray3<float> r;
    r.origin = origin;
    // The direction may have any non-zero length, since it is brought to unit length here.
    r.direction = direction.normalize();
    return r;
}

// The ray is taken by value because intersectRay wants a modifiable reference; this lets callers
// pass constants and temporaries. The list starts empty, so its size counts the hits of this one
// call.
std::vector<hitPoint> pick(manipulatorWidget& w, MATH::ray3<float> r)
{
    std::vector<hitPoint> hits;
    w.intersectRay(r, hits);
    return hits;
}

p3 boxCentre(editMesh& m)
{
    // Raising the dirty flag first asks for a fresh box, so the result does not depend on whether
    // the shape marked its mesh after moving the vertices.
    m.boundingBoxDirty = true;
    m.updateBoundingBox();
    return m.boundingBox.getCenter();
}

float boxSize(editMesh& m, int axis)
{
    m.boundingBoxDirty = true;
    m.updateBoundingBox();
    return m.boundingBox.maximum[axis] - m.boundingBox.minimum[axis];
}

const CORE::color grey(127, 127, 127, 255), cyan(0, 255, 255, 255);

// A 2 by 2 square in z = 0 centred on the origin. The corner order matters: corners 0 and 2 end
// the diagonal shared by the triangles (0, 1, 2) and (3, 0, 2), and later checks rely on corner 2
// being (1, 1, 0).
std::unique_ptr<manipulatorPlane> unitPlane()
{
    return std::make_unique<manipulatorPlane>(
        std::vector<p3>{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, grey, grey);
}

} // namespace

TEST(handleShapes, disabledShapesAreNeverHitAndKeepTheirFlags)
{
    manipulatorSphere sphere(p3(0, 0, 0), 1, grey, cyan);
    manipulatorArc arc(p3(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0.1f, grey, cyan);
    auto plane = unitPlane();
    manipulatorCube cube;
    cube.mesh->makeCube();
    manipulatorArrow arrow;
    arrow.mesh->makeAxisArrow(0, 0, 1);
    const MATH::ray3<float> down = rayFrom({0, 0, 5}, {0, 0, -1});
    // The arc has an empty middle, so it needs a ray through its ring at x = 1 instead of the one
    // down the z axis.
    const MATH::ray3<float> ontoRing = rayFrom({1, 0, 5}, {0, 0, -1});
    struct row {
        manipulatorWidget* w;
        MATH::ray3<float> ray;
    } const rows[] = {{&sphere, down}, {&arc, ontoRing}, {plane.get(), down}, {&cube, down}, {&arrow, down}};
    for (const row& r : rows) {
        // Both flags start out true so that the clearing done by an enabled pick can be seen.
        r.w->highlighted = true;
        r.w->active = true;
        EXPECT_EQ(pick(*r.w, r.ray).size(), 1u);
        EXPECT_FALSE(r.w->highlighted.cV()); // the test clears the pick state
        EXPECT_FALSE(r.w->active.cV());
        r.w->enabled = false;
        // The first pick cleared the flags, so they are raised again to show that a disabled shape
        // leaves them alone.
        r.w->highlighted = true;
        r.w->active = true;
        EXPECT_TRUE(pick(*r.w, r.ray).empty());
        EXPECT_TRUE(r.w->highlighted.cV());
        EXPECT_TRUE(r.w->active.cV());
    }

    // A line is tested while disabled: its highlight follows the hit, and it
    // passes the ray on to its children.
    manipulatorLine line;
    line.mesh->makeCube();
    // The sphere lies below the line's cube on the same ray, spanning z = -4 to -2, so the ray has
    // to be passed on for it to be found.
    manipulatorSphere child(p3(0, 0, -3), 1, grey, cyan);
    child.connect(&line, true);
    line.enabled = false;
    std::vector<hitPoint> hits = pick(line, down);
    EXPECT_TRUE(line.highlighted.cV());
    // One hit in total, and it is the child's: the disabled line follows the ray with its
    // highlight but adds no entry of its own.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].node, &child);
    // At x = y = 5 the ray passes well outside the unit cube, so the highlight set by the previous
    // pick has to go out again.
    pick(line, rayFrom({5, 5, 5}, {0, 0, -1}));
    EXPECT_FALSE(line.highlighted.cV());
}

TEST(handleShapes, cubesReportTheirIndexAndHitsAreInFrontOfTheRay)
{
    manipulatorCube cube;
    cube.mesh->makeCube();
    // The index and the operation are arbitrary values that a hit must carry back unchanged, a
    // negative index included.
    cube.cubeIndex = -1;
    cube.operation = 9;
    std::vector<hitPoint> hits = pick(cube, rayFrom({0, 0, 5}, {0, 0, -1}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].index, -1);
    EXPECT_EQ(hits[0].operation, 9);
    // The cube has edge length 1 about the origin, so a ray from above enters it at z = 0.5.
    EXPECT_NEAR(hits[0].point.z, 0.5f, 1e-5f);
    // The eye inside a handle's extent sees only the far side; a cube behind
    // the eye is not hit at all.
    hits = pick(cube, rayFrom({0, 0, 0}, {0, 0, -1}));
    ASSERT_EQ(hits.size(), 1u);
    // From the centre the near face is behind the origin of the ray, which leaves the far face at
    // z = -0.5.
    EXPECT_NEAR(hits[0].point.z, -0.5f, 1e-5f);
    EXPECT_TRUE(pick(cube, rayFrom({0, 0, -2}, {0, 0, -1})).empty());
}

TEST(handleShapes, axisArcIsPickedOnItsCubeEvenWhenTheRingIsNearer)
{
    manipulatorArc ring(0); // blue ring of radius 3 about Z, cube at (3, 0, 0)
    EXPECT_EQ(ring.operation, 12);
    EXPECT_EQ(ring.color.cV(), CORE::color(0, 0, 255, 255));
    EXPECT_EQ(ring.center, p3(0, 0, 0));
    // Straight down at (3, 0): the ring's upper face (z = 0.06) comes before
    // the cube's (z = 0.05), yet the cube is reported.
    std::vector<hitPoint> hits = pick(ring, rayFrom({3, 0, 5}, {0, 0, -1}));
    ASSERT_EQ(hits.size(), 1u);
    // The two faces are 0.01 apart and the tolerance is 0.0001, so this value tells clearly which
    // of them was reported.
    EXPECT_NEAR(hits[0].point.z, 0.05f, 1e-4f);
    // Beside the cube only the ring answers.
    hits = pick(ring, rayFrom({0, 3, 5}, {0, 0, -1}));
    // The cube reaches only 0.25 from (3, 0, 0) along y, so at (0, 3) the ray meets nothing but
    // the tube.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.z, 0.06f, 1e-4f);

    // The first form is picked on its ring only, nothing in its middle.
    manipulatorArc circle(p3(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0.1f, grey, cyan);
    EXPECT_TRUE(pick(circle, rayFrom({0, 0, 5}, {0, 0, -1})).empty());
    EXPECT_EQ(pick(circle, rayFrom({0, 1, 5}, {0, 0, -1})).size(), 1u);

    // Each axis form: its colour, operation and ring axis, and its grip cube
    // (long along the ring's tangent, a tenth thick otherwise), hit on the
    // cube's face by a ray down each axis through the cube's middle.
    struct form {
        int axis;
        CORE::color colour;
        int operation;
        // The ring's axis, the middle of the grip cube and the cube's half extents. In each row
        // the 0.25 half extent lies along the ring's tangent at the cube.
        p3 normal, cube, half;
    } const forms[] = {
        {0, {0, 0, 255, 255}, 12, {0, 0, 1}, {3, 0, 0}, {0.05f, 0.25f, 0.05f}},
        {1, {255, 0, 0, 255}, 10, {1, 0, 0}, {0, 3, 0}, {0.05f, 0.05f, 0.25f}},
        {2, {0, 255, 0, 255}, 11, {0, 1, 0}, {0, 0, 3}, {0.25f, 0.05f, 0.05f}},
    };
    for (const form& f : forms) {
        manipulatorArc a(f.axis);
        EXPECT_EQ(a.color.cV(), f.colour) << f.axis;
        EXPECT_EQ(a.operation, f.operation) << f.axis;
        EXPECT_EQ(a.normal, f.normal) << f.axis;
        // The ray starts 5 units out along axis k and runs back through the cube's middle. For
        // axis 0 and k = 1 it starts at (3, 5, 0) and must stop at y = 0 + 0.25. For k = 0 the
        // ring's outer side at x = 3.06 is nearer than the cube's face at 3.05, and the cube still
        // wins.
        for (int k = 0; k < 3; ++k) {
            p3 down(0, 0, 0), from = f.cube;
            down[k] = -1;
            from[k] += 5;
            hits = pick(a, rayFrom(from, down));
            ASSERT_EQ(hits.size(), 1u) << f.axis << " " << k;
            EXPECT_NEAR(hits[0].point[k], f.cube[k] + f.half[k], 1e-4f) << f.axis << " " << k;
        }
    }

    // The axis form turns about the widget origin.
    const float s = std::sqrt(0.5f);
    ring.rotate(MATH::quaternion<float>(s, 0, 0, s)); // a quarter turn about Z
    EXPECT_NEAR((ring.normal - p3(0, 0, 1)).length(), 0, 1e-5f);
    // Turning about another pivot, such as the cube at (3, 0, 0), would carry the ring's centre
    // away from the origin.
    EXPECT_NEAR(boxCentre(*ring.ringMesh).length(), 0, 1e-4f);
}

TEST(handleShapes, scalingIsUniformByTheLargestComponentAboutTheCentre)
{
    // A centre off the origin separates scaling about the centre from scaling about the origin,
    // which would move it to (3, 6, 9).
    const p3 c(1, 2, 3);
    manipulatorArc arc(c, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0.1f, grey, cyan);
    manipulatorSphere sphere(c, 1, grey, cyan);
    auto plane = unitPlane();
    const p3 factors(1, 2, 3);

    // The width is measured before scaling, so the checks compare a ratio. The ring is 2 · (1 +
    // 0.1) = 2.2 wide and must become 6.6 along both x and y, although their own factors are 1 and
    // 2.
    const float arcWidth = boxSize(*arc.ringMesh, 0);
    arc.scale(factors);
    EXPECT_NEAR(boxSize(*arc.ringMesh, 0), 3 * arcWidth, 1e-4f);
    EXPECT_NEAR(boxSize(*arc.ringMesh, 1), 3 * arcWidth, 1e-4f);
    EXPECT_NEAR((boxCentre(*arc.ringMesh) - c).length(), 0, 1e-4f);
    EXPECT_FLOAT_EQ(arc.ringRadius, 3);
    // The tube grows with the ring, from 0.1 to 0.3, which keeps the proportions of the handle.
    EXPECT_FLOAT_EQ(arc.tubeRadius, 0.3f);

    const float sphereWidth = boxSize(*sphere.mesh, 0);
    sphere.scale(factors);
    EXPECT_NEAR(boxSize(*sphere.mesh, 2), 3 * sphereWidth, 1e-4f);
    EXPECT_NEAR((boxCentre(*sphere.mesh) - c).length(), 0, 1e-4f);
    EXPECT_FLOAT_EQ(sphere.radius, 3);

    plane->scale(factors);
    // The outline used by the plane and the drawn mesh are stored separately and both have to be
    // scaled: corner 2 goes from (1, 1, 0) to (3, 3, 0), corner 0 from (-1, -1, 0) to (-3, -3, 0).
    EXPECT_NEAR((plane->points[2].first - p3(3, 3, 0)).length(), 0, 1e-5f);
    EXPECT_NEAR((plane->mesh->vert[0].position - p3(-3, -3, 0)).length(), 0, 1e-5f);

    // Arrows, cubes and lines keep their geometry.
    manipulatorCube cube;
    cube.mesh->makeCube();
    cube.scale(factors);
    EXPECT_FLOAT_EQ(boxSize(*cube.mesh, 0), 1);
}

TEST(handleShapes, planeIsHitInBothTrianglesFromBothSidesButNotBehindTheEye)
{
    auto plane = unitPlane();
    // The sign of the normal is left open here, since the plane can be hit from both sides.
    EXPECT_NEAR(std::fabs(plane->plane.normal.z), 1, 1e-5f);
    EXPECT_EQ(plane->center, p3(0, 0, 0));
    struct row {
        p3 origin, direction;
        bool hit;
    } const rows[] = {
        {{0.5f, -0.5f, 4}, {0, 0, -1}, true},  // triangle (0, 1, 2)
        {{-0.5f, 0.5f, 4}, {0, 0, -1}, true},  // triangle (3, 0, 2), on the other diagonal
        {{-0.6f, 0.2f, 4}, {0, 0, -1}, true},  // triangle (3, 0, 2) only, off both diagonals
        {{-0.5f, 0.5f, -4}, {0, 0, 1}, true},  // from the other side
        {{0.5f, 0.5f, -4}, {0, 0, -1}, false}, // the plane behind the ray origin
        {{2, 0, 4}, {0, 0, -1}, false},
    };
    for (const row& r : rows) {
        std::vector<hitPoint> hits = pick(*plane, rayFrom(r.origin, r.direction));
        ASSERT_EQ(hits.size(), r.hit ? 1u : 0u) << r.origin.x << " " << r.origin.y << " " << r.origin.z;
        if (r.hit) {
            // The rays in the table run parallel to z, so the hit keeps the x and y of the origin
            // and lies at z = 0.
            EXPECT_NEAR((hits[0].point - p3(r.origin.x, r.origin.y, 0)).length(), 0, 1e-5f);
        }
    }

    // Turning the plane a quarter about X stands it up in XZ.
    const float s = std::sqrt(0.5f);
    plane->rotate(MATH::quaternion<float>(s, s, 0, 0));
    // The mesh plane and the normals stored with the points must turn together; each is checked by
    // itself, again without fixing the sign.
    EXPECT_NEAR(std::fabs(plane->plane.normal.y), 1, 1e-4f);
    EXPECT_NEAR(std::fabs(plane->points[0].second.y), 1, 1e-4f);
    plane->translate(p3(0, 5, 0));
    EXPECT_NEAR(plane->center.y, 5, 1e-6f);
    // This ray runs along the plane's new normal and passes through its moved position, so it hits
    // only if picking uses the turned and translated plane.
    EXPECT_EQ(pick(*plane, rayFrom({0.5f, 9, 0.5f}, {0, -1, 0})).size(), 1u);
}

TEST(handleShapes, renderDrawsInTheStateColour)
{
    sceneTesting::fakeWindow win;
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    // Four different colours, so that a wrong choice of state shows up as a wrong value.
    const CORE::color H(1, 2, 3, 255), A(4, 5, 6, 255), N(7, 8, 9, 255), D(10, 11, 12, 255);
    manipulatorArc arc(p3(0, 0, 0), {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0.1f, grey, cyan);
    manipulatorSphere sphere(p3(0, 0, 0), 1, grey, cyan);
    manipulatorCube cube;
    cube.mesh->makeCube();
    auto plane = unitPlane();
    manipulatorWidget* shapes[] = {&arc, &sphere, &cube, plane.get()};
    for (manipulatorWidget* w : shapes) {
        w->highlightColor = H;
        w->activeColor = A;
        w->color = N;
        w->disabledColor = D;
    }
    // The back colour is noted before the first render and must be unchanged after each state is
    // drawn.
    const CORE::color back = sphere.material.backDiffuse.cV();
    struct row {
        bool highlighted, active, enabled;
        // The expected colour for shapes that have a disabled colour and for those that fall back
        // to the normal one. The two columns differ only when all three flags are off.
        CORE::color fourState, threeState;
    } const rows[] = {
        {true, true, true, H, H},
        {false, true, true, A, A},
        {false, false, true, N, N},
        {false, false, false, D, N},
        {false, true, false, A, A},
    };
    for (const row& r : rows) {
        for (manipulatorWidget* w : shapes) {
            w->highlighted = r.highlighted;
            w->active = r.active;
            w->enabled = r.enabled;
            // The colour is chosen during the render, so the flags must be set before it and the
            // materials read after it.
            w->render(ctx);
        }
        const auto what = testing::Message() << r.highlighted << r.active << r.enabled;
        // The ring is drawn with both faces in the colour, the sphere with
        // its front only; cube and plane have no disabled colour.
        EXPECT_EQ(arc.ringNode.getMaterial().frontDiffuse.cV(), r.fourState) << what;
        EXPECT_EQ(arc.ringNode.getMaterial().backDiffuse.cV(), r.fourState) << what;
        EXPECT_EQ(sphere.meshNode.getMaterial().frontDiffuse.cV(), r.fourState) << what;
        EXPECT_EQ(sphere.meshNode.getMaterial().backDiffuse.cV(), back) << what;
        EXPECT_EQ(cube.meshNode.getMaterial().frontDiffuse.cV(), r.threeState) << what;
        EXPECT_EQ(plane->meshNode.getMaterial().frontDiffuse.cV(), r.threeState) << what;
    }
}

TEST(handleShapes, translateAndTransformMoveBothMeshesAndThePivot)
{
    const p3 c(1, 2, 3);
    manipulatorArc arc(c, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 0.1f, grey, cyan);
    manipulatorSphere sphere(c, 0.5f, grey, cyan);
    arc.translate(p3(0, 5, 0));
    sphere.translate(p3(0, 5, 0));
    // Each shape keeps two meshes, and both must follow the move from (1, 2, 3) to (1, 7, 3). A
    // forgotten auxiliary mesh would stay behind at y = 2.
    for (editMesh* m : {arc.ringMesh, arc.auxRingMesh, sphere.mesh, sphere.auxMesh})
        EXPECT_NEAR((boxCentre(*m) - p3(1, 7, 3)).length(), 0, 1e-4f);
    EXPECT_EQ(arc.center, p3(1, 7, 3));
    EXPECT_EQ(sphere.center, p3(1, 7, 3));

    // Row vectors: x stays, y goes to z, z to -y, then a lift of 5 in z.
    MATH::matrix4<float> m = MATH::matrix4<float>::IDENTITY();
    m(1, 1) = 0, m(1, 2) = 1, m(2, 1) = -1, m(2, 2) = 0, m(3, 2) = 5;
    arc.transform(m);
    const p3 moved(1, -3, 12); // (1, 7, 3) -> (1, -3, 7 + 5)
    EXPECT_NEAR((arc.center - moved).length(), 0, 1e-5f);
    // The normal takes the turn without the lift: (0, 0, 1) becomes (0, -1, 0), whereas treating
    // it as a point would give (0, -1, 5).
    EXPECT_NEAR((arc.normal - p3(0, -1, 0)).length(), 0, 1e-5f);
    for (editMesh* mesh : {arc.ringMesh, arc.auxRingMesh}) {
        EXPECT_NEAR((boxCentre(*mesh) - moved).length(), 0, 1e-4f);
        EXPECT_NEAR(boxSize(*mesh, 1), 0.2f, 1e-4f); // the tube, now across y
        // The ring's outer width, 2 · (1 + 0.1), now lies along z because the turn brought y
        // there.
        EXPECT_NEAR(boxSize(*mesh, 2), 2.2f, 1e-4f);
    }

    // A turn writes the same positions into the auxiliary ring.
    const float s = std::sqrt(0.5f);
    arc.rotate(MATH::quaternion<float>(s, s, 0, 0));
    EXPECT_NEAR(std::fabs(arc.normal.z), 1, 1e-5f);
    // A few vertices are compared exactly, without a tolerance, because both rings must receive
    // the same computed positions. The indices need a ring of at least 101 vertices.
    for (std::uint32_t i : {0u, 7u, 100u})
        EXPECT_EQ(arc.auxRingMesh->vert[i].position, arc.ringMesh->vert[i].position) << i;
    // The pivot is the arc's own centre, so a turn leaves the box where the transform had put it.
    EXPECT_NEAR((boxCentre(*arc.ringMesh) - moved).length(), 0, 1e-4f);
}

TEST(globalManipulatorArrow, constructorsNameTheStateColours)
{
    const CORE::color n(1, 2, 3, 255), a(4, 5, 6, 255), h(7, 8, 9, 255), none(0, 0, 0, 0);
    // Without a highlight colour of its own, the arrow uses the active colour for highlighting as
    // well.
    globalManipulatorArrow two(p3(0, 0, 0), p3(1, 0, 0), 1, n, a);
    globalManipulatorArrow three(p3(0, 0, 0), p3(1, 0, 0), 1, n, a, h);
    struct row {
        globalManipulatorArrow* arrow;
        CORE::color highlight;
    } const rows[] = {{&two, a}, {&three, h}};
    for (const row& r : rows) {
        EXPECT_EQ(r.arrow->headColor.cV(), n);
        EXPECT_EQ(r.arrow->bodyColor.cV(), n);
        EXPECT_EQ(r.arrow->headActiveColor.cV(), a);
        EXPECT_EQ(r.arrow->bodyActiveColor.cV(), a);
        EXPECT_EQ(r.arrow->headHighlightColor.cV(), r.highlight);
        EXPECT_EQ(r.arrow->bodyHighlightColor.cV(), r.highlight);
        // Neither constructor sets a disabled colour, which leaves it fully transparent black for
        // head and body.
        EXPECT_EQ(r.arrow->headDisabledColor.cV(), none);
        EXPECT_EQ(r.arrow->bodyDisabledColor.cV(), none);
        EXPECT_FLOAT_EQ(r.arrow->defaultExtent.cV(), 1);
    }
    // A new direction rebuilds the arrow.
    three.updateGeom();
    three.direction = p3(0, 0, 1);
    EXPECT_TRUE(three.geometryDirty);
}

// For this arrow an active state outranks a highlight, the reverse of the order used by the handle
// shapes. Normal and disabled colours follow, and the head and the body have separate colours for
// each state.
TEST(globalManipulatorArrow, renderPicksTheColourPairActiveFirst)
{
    sceneTesting::fakeWindow win;
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    globalManipulatorArrow arrow(p3(0, 0, 0), p3(0, 1, 0), 1, CORE::color(0, 0, 0, 255));
    // The eight colours differ in red alone, so a mismatch shows directly which colour was taken.
    const CORE::color hn(1, 0, 0, 255), bn(2, 0, 0, 255), ha(3, 0, 0, 255), ba(4, 0, 0, 255), hh(5, 0, 0, 255),
        bh(6, 0, 0, 255), hd(7, 0, 0, 255), bd(8, 0, 0, 255);
    arrow.headColor = hn, arrow.bodyColor = bn, arrow.headActiveColor = ha, arrow.bodyActiveColor = ba;
    arrow.headHighlightColor = hh, arrow.bodyHighlightColor = bh, arrow.headDisabledColor = hd,
    arrow.bodyDisabledColor = bd;
    struct row {
        bool active, highlighted, enabled;
        CORE::color head, body;
    } const rows[] = {
        {true, true, true, ha, ba},
        {false, true, true, hh, bh},
        {false, false, true, hn, bn},
        {false, false, false, hd, bd},
        {false, true, false, hh, bh},
    };
    for (const row& r : rows) {
        arrow.active = r.active;
        arrow.highlighted = r.highlighted;
        arrow.enabled = r.enabled;
        arrow.render(ctx);
        const auto what = testing::Message() << r.active << r.highlighted << r.enabled;
        EXPECT_EQ(arrow.getHead().getMaterial().frontDiffuse.cV(), r.head) << what;
        EXPECT_EQ(arrow.getBody().getMaterial().frontDiffuse.cV(), r.body) << what;
    }
    EXPECT_FALSE(arrow.geometryDirty); // the first render built the meshes
}

TEST(globalManipulatorArrow, sizesFollowTheDefaultExtent)
{
    globalManipulatorArrow arrow(p3(1, 0, 0), p3(0, 1, 0), 1, CORE::color(255, 0, 0, 255));
    EXPECT_EQ(arrow.headColor.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(arrow.bodyActiveColor.cV(), CORE::color(255, 0, 0, 255));
    EXPECT_EQ(arrow.headDisabledColor.cV(), CORE::color(0, 0, 0, 0));
    EXPECT_EQ(arrow.displayScale.cV(), 1);

    // Assigning the extent rewrites the four sizes as fixed shares of it: 0.4 and 0.05 for the
    // body's length and radius, 0.3 and 0.15 for the head's.
    arrow.defaultExtent = 10;
    EXPECT_FLOAT_EQ(arrow.bodyLength.cV(), 4);
    EXPECT_FLOAT_EQ(arrow.bodyRadius.cV(), 0.5f);
    EXPECT_FLOAT_EQ(arrow.headLength.cV(), 3);
    EXPECT_FLOAT_EQ(arrow.headRadius.cV(), 1.5f);
    EXPECT_TRUE(arrow.geometryDirty);
    arrow.updateGeom();
    EXPECT_FALSE(arrow.geometryDirty);
    // The parts are stacked along the direction from the origin (1, 0, 0): the body fills y from 0
    // to 4 and has its middle at 2, the head fills 4 to 7 and has its middle at 5.5.
    EXPECT_NEAR((boxCentre(*arrow.getHead().getEditMesh()) - p3(1, 5.5f, 0)).length(), 0, 1e-4f);
    EXPECT_NEAR((boxCentre(*arrow.getBody().getEditMesh()) - p3(1, 2, 0)).length(), 0, 1e-4f);
    EXPECT_NEAR(boxSize(*arrow.getHead().getEditMesh(), 1), 3, 1e-4f);

    // The radii alone are not tracked; the lengths, origin and colours are.
    arrow.headRadius = 5;
    // Code that changes nothing but a radius therefore gets no rebuild on its own account.
    EXPECT_FALSE(arrow.geometryDirty);
    arrow.headLength = 2;
    EXPECT_TRUE(arrow.geometryDirty);
    arrow.updateGeom();
    arrow.bodyColor = CORE::color(1, 2, 3, 4);
    EXPECT_TRUE(arrow.geometryDirty);
}

TEST(globalManipulatorArrow, directionOrientsAndItsLengthPlaces)
{
    globalManipulatorArrow arrow(p3(0, 0, 0), p3(0, 0, 2), 10, CORE::color(255, 0, 0, 255));
    arrow.updateGeom();
    editMesh& head = *arrow.getHead().getEditMesh();
    // Along z, placed with the stored length 2: (4 + 1.5) · 2.
    EXPECT_NEAR((boxCentre(head) - p3(0, 0, 11)).length(), 0, 1e-3f);
    // The direction's length moves the parts but does not stretch them: the head is still 3 long
    // although its middle is twice as far out.
    EXPECT_NEAR(boxSize(head, 2), 3, 1e-3f);
    EXPECT_NEAR(boxSize(head, 0), 1.5f, 1e-3f);
    // The direction is kept as given, with its length, and not as a unit vector.
    EXPECT_EQ(arrow.getDirectionLine().direction, p3(0, 0, 2));
}

TEST(globalManipulatorArrow, pickReportsTheNearerPart)
{
    globalManipulatorArrow arrow(p3(0, 0, 0), p3(0, 1, 0), 10, CORE::color(255, 0, 0, 255));
    arrow.operation = 4;
    arrow.highlighted = true;
    // From the side at body height: the body; at head height: the head.
    std::vector<hitPoint> hits = pick(arrow, rayFrom({0, 2, 10}, {0, 0, -1}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].point.y, 2, 1e-4f);
    // The wide tolerance allows for a round body made of flat faces, where a side ray can meet a
    // facet slightly inside the radius of 0.25.
    EXPECT_NEAR(hits[0].point.z, 0.25f, 0.01f);
    EXPECT_EQ(hits[0].operation, 4);
    EXPECT_FALSE(arrow.highlighted.cV());
    hits = pick(arrow, rayFrom({0, 4.5f, 10}, {0, 0, -1}));
    ASSERT_EQ(hits.size(), 1u);
    // More than the body's radius of 0.25, so the hit must lie on the wider head.
    EXPECT_GT(hits[0].point.z, 0.3f);
    // Down the axis from above the tip: the head's apex comes first.
    hits = pick(arrow, rayFrom({0, 20, 0}, {0, -1, 0}));
    ASSERT_EQ(hits.size(), 1u);
    // The head spans y = 4 to 7 and the ray runs through the body too; a value above 6.5 shows
    // that the single hit is at the tip.
    EXPECT_GT(hits[0].point.y, 6.5f);

    arrow.enabled = false;
    EXPECT_TRUE(pick(arrow, rayFrom({0, 2, 10}, {0, 0, -1})).empty());
}

TEST(globalManipulatorArrow, copyOwnsItsGeometry)
{
    globalManipulatorArrow a(p3(0, 0, 0), p3(1, 0, 0), 1, CORE::color(255, 0, 0, 255));
    a.updateGeom();
    globalManipulatorArrow b(a);
    // The two arrows must have separate nodes, or rebuilding the copy would move the original as
    // well.
    EXPECT_NE(&a.getHead(), &b.getHead());
    EXPECT_EQ(b.getHead().getEditMesh()->vertexCount(), a.getHead().getEditMesh()->vertexCount());
    b.origin = p3(5, 0, 0);
    EXPECT_TRUE(b.geometryDirty);
    b.updateGeom();
    // The bodies are 0.4 long, so their middles lie 0.2 from their origins: the original stays at
    // x = 0.2 and the copy moves to 5 + 0.2.
    EXPECT_NEAR(boxCentre(*a.getBody().getEditMesh()).x, 0.2f, 1e-4f);
    EXPECT_NEAR(boxCentre(*b.getBody().getEditMesh()).x, 5.2f, 1e-4f);
}
