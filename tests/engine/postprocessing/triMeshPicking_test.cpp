#include "engine/postprocessing/triMesh.h"

#include "engine/math/matrix4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tests/engine/postprocessing/postTestSupport.h"

using namespace posttest;
using VYR::MATH::plane3;
using VYR::MATH::ray3;
using VYR::MATH::sphere3;

namespace {

// Two unit squares facing each other at z = 0 and z = 1 (a slab's lid and
// floor), the floor first.
triMesh slab()
{
    triMesh m = grid(1, 0.0f);
    triMesh lid = grid(1, 1.0f);
    m.add(&lid);
    return m;
}

// The face of a stack of level triangles that the ray meets nearest its
// origin (-1 for none), by testing every face; faces behind the origin are
// not met.
int nearestLevelFace(const std::vector<point>& vertices, const std::vector<std::vector<unsigned>>& faceList,
    const point& origin, const point& direction)
{
    double bestDistance = 1e30;
    int bestFace = -1;
    for (unsigned f = 0; f < faceList.size(); ++f) {
        // The ray's parameter at the face's plane, then whether that point
        // lies inside the triangle.
        const point& a = vertices[faceList[f][0]];
        const point& b = vertices[faceList[f][1]];
        const point& c = vertices[faceList[f][2]];
        const double t = (double(a.z) - origin.z) / direction.z;
        if (t < 0)
            continue;
        const double px = origin.x + t * direction.x, py = origin.y + t * direction.y;
        auto side = [&](const point& u, const point& v) {
            return (double(v.x) - u.x) * (py - u.y) - (double(v.y) - u.y) * (px - u.x);
        };
        const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if (!((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)))
            continue;
        const double distance = t * std::sqrt(double(direction.dot(direction)));
        if (distance < bestDistance) {
            bestDistance = distance;
            bestFace = int(f);
        }
    }
    return bestFace;
}

// Level triangles at the given heights in that order, each shifted sideways
// by up to `shift` so that the face tree splits across the stack as well as
// along it: its hits come in no order of height.
void levelStack(const std::vector<float>& heights, float size, float shift, std::mt19937& rng,
    std::vector<point>& vertices, std::vector<std::vector<unsigned>>& faceList)
{
    std::uniform_real_distribution<float> offset(-shift, shift);
    vertices.clear();
    faceList.clear();
    for (float z : heights) {
        const float dx = offset(rng), dy = offset(rng);
        const unsigned first = unsigned(vertices.size());
        vertices.push_back(point(-size + dx, -size + dy, z));
        vertices.push_back(point(2 * size + dx, -size + dy, z));
        vertices.push_back(point(-size + dx, 2 * size + dy, z));
        faceList.push_back({first, first + 1, first + 2});
    }
}

} // namespace

TEST(triMeshPicking, rayTakesTheHitNearestItsOrigin)
{
    triMesh m = slab(); // lid faces 0-1, floor faces 2-3 after add
    point hit(9, 9, 9);
    unsigned face = 99;
    ASSERT_TRUE(m.getRayIntersect(ray3<float>({0.25f, 0.5f, 5}, {0, 0, -1}), hit, face));
    EXPECT_FLOAT_EQ(hit.z, 1.0f);
    EXPECT_LT(face, 2u);
    ASSERT_TRUE(m.getRayIntersect(ray3<float>({0.25f, 0.5f, -5}, {0, 0, 1}), hit, face));
    EXPECT_FLOAT_EQ(hit.z, 0.0f);
    EXPECT_GE(face, 2u);

    hit = point(9, 9, 9);
    face = 99;
    EXPECT_FALSE(m.getRayIntersect(ray3<float>({5, 5, 5}, {0, 0, -1}), hit, face));
    EXPECT_EQ(face, 99u);
    EXPECT_EQ(hit.x, 9.0f);

    triMesh empty = makeMesh({{0, 0, 0}}, {});
    EXPECT_FALSE(empty.getRayIntersect(ray3<float>({0, 0, 1}, {0, 0, -1}), hit));
    EXPECT_FALSE(empty.hasFaceSpatial());
}

TEST(triMeshPicking, rayThroughManyStackedFacesTakesTheNearest)
{
    // Twelve level triangles at shuffled heights. A ray meets most of them;
    // the nearest hit, found here by testing every face, wins.
    std::mt19937 rng(1305);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> heights;
    for (int k = 0; k < 12; ++k)
        heights.push_back(float(k) * 0.75f);
    std::vector<point> vertices;
    std::vector<std::vector<unsigned>> faceList;
    for (int trial = 0; trial < 20; ++trial) {
        std::shuffle(heights.begin(), heights.end(), rng);
        levelStack(heights, 10, 8, rng, vertices, faceList);
        triMesh m = makeMesh(vertices, faceList);
        for (int r = 0; r < 30; ++r) {
            // Origins above or below the whole stack (the tree's ray test
            // also takes faces behind the origin), rays slightly slanted.
            const float up = r % 2 == 0 ? 1.0f : -1.0f;
            const point origin(unit(rng) * 4 - 2, unit(rng) * 4 - 2, up > 0 ? -2.0f - unit(rng) : 11.0f + unit(rng));
            const point direction(unit(rng) * 0.2f - 0.1f, unit(rng) * 0.2f - 0.1f, up);
            const int bestFace = nearestLevelFace(vertices, faceList, origin, direction);
            point hit(99, 99, 99);
            unsigned face = 999;
            const ray3<float> ray(origin, direction);
            if (bestFace < 0) {
                EXPECT_FALSE(m.getRayIntersect(ray, hit, face));
                continue;
            }
            ASSERT_TRUE(m.getRayIntersect(ray, hit, face)) << "trial " << trial << " ray " << r;
            EXPECT_EQ(face, unsigned(bestFace)) << "trial " << trial << " ray " << r;
            EXPECT_NEAR(hit.z, vertices[faceList[bestFace][0]].z, 1e-4f);
            point hitOnly(99, 99, 99);
            ASSERT_TRUE(m.getRayIntersect(ray, hitOnly));
            EXPECT_EQ(hitOnly, hit);
        }
    }
}

TEST(triMeshPicking, planeCutsAppendSegments)
{
    triMesh m = makeMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 0, 5}, {6, 0, 5}, {5, 1, 5}}, {{0, 1, 2}, {3, 4, 5}});
    std::vector<std::pair<point, point>> segments;
    EXPECT_FALSE(m.getPlaneIntersect(plane3<float>(point(1, 0, 0), 100.0f), segments));
    segments.push_back({point(0, 0, 0), point(0, 0, 0)});
    EXPECT_TRUE(m.getPlaneIntersect(plane3<float>(point(1, 0, 0), 100.0f), segments));
    EXPECT_EQ(segments.size(), 1u);

    // Through vertex 0 of the first triangle and across its opposite edge:
    // one pair; the plane z = 5 holds the second triangle: no pair.
    segments.clear();
    EXPECT_TRUE(m.getPlaneIntersect(plane3<float>(point(1, -1, 0), 0.0f), segments));
    EXPECT_EQ(segments.size(), 1u);
    segments.clear();
    EXPECT_FALSE(m.getPlaneIntersect(plane3<float>(point(0, 0, 1), 5.0f), segments));
}

TEST(triMeshPicking, backFacesRunClockwiseOnScreen)
{
    triMesh m = makeMesh({{0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 0}}, {{0, 1, 2}, {0, 2, 1}, {0, 1, 1}});
    VYR::RENDERING::RENDERSTATE::viewportstate viewport;
    viewport.computedWidth = 200;
    viewport.computedHeight = 100;
    VYR::RENDERING::cameraState camera;
    VYR::RENDERING::transformState transform;
    EXPECT_FALSE(m.isABackFace(0, viewport, camera, transform));
    EXPECT_TRUE(m.isABackFace(1, viewport, camera, transform));
    EXPECT_FALSE(m.isABackFace(2, viewport, camera, transform)); // edge-on

    // Through a perspective (eye at the origin, looking along +z) the side
    // a face shows depends on where the eye is: this face, on the plane
    // y = z - 1, turns its front to the origin, though an eye at z = 2
    // would see its back.
    triMesh slanted = makeMesh({{0, 2, 3}, {1, 2, 3}, {0, 3, 4}}, {{0, 1, 2}, {0, 2, 1}});
    VYR::RENDERING::cameraState perspective;
    perspective.initProjectionMatrix(VYR::MATH::matrix4<float>::getPerspectiveLHDeg(90, 2, 1, 2));
    EXPECT_FALSE(slanted.isABackFace(0, viewport, perspective, transform));
    EXPECT_TRUE(slanted.isABackFace(1, viewport, perspective, transform));

    // A face on the plane y = z / 2 + 1 shows the origin its back, though a
    // parallel view along z would see its front; the same face given in a
    // world turned a quarter about x (the world matrix takes (x, y, z) to
    // (x, -z, y)), so that its depth comes from its y.
    triMesh steep = makeMesh({{0, 2.5f, 3}, {1, 2.5f, 3}, {0, 3, 4}}, {{0, 1, 2}, {0, 2, 1}});
    EXPECT_TRUE(steep.isABackFace(0, viewport, perspective, transform));
    EXPECT_FALSE(steep.isABackFace(1, viewport, perspective, transform));
    triMesh turned = makeMesh({{0, 3, -2.5f}, {1, 3, -2.5f}, {0, 4, -3}}, {{0, 1, 2}, {0, 2, 1}});
    VYR::MATH::matrix4<float> quarter;
    quarter.m[5] = quarter.m[10] = 0;
    quarter.m[6] = 1;
    quarter.m[9] = -1;
    VYR::RENDERING::transformState world;
    world.initWorldMatrix(quarter);
    EXPECT_TRUE(turned.isABackFace(0, viewport, perspective, world));
    EXPECT_FALSE(turned.isABackFace(1, viewport, perspective, world));
}

TEST(triMeshPicking, selectionFlags)
{
    triMesh m = grid(2);
    m.deselectAllFaces();
    EXPECT_FALSE(m.hasFaceFlags());
    m.invertSelectedFaces();
    EXPECT_TRUE(m.hasFaceFlags());
    for (unsigned f = 0; f < m.fn(); ++f)
        EXPECT_TRUE(m.isFaceSelected(f));
    m.invertSelectedFaces();
    EXPECT_FALSE(m.isFaceSelected(3));

    triMesh s = grid(4);
    const sphere3<float> ball(point(0, 0, 0), 1.1f);
    const unsigned first = s.selectFacesWithSphere(ball, false);
    EXPECT_GT(first, 0u);
    EXPECT_EQ(s.selectFacesWithSphere(ball, false), first);
    EXPECT_TRUE(s.hasFaceFlags());
    EXPECT_TRUE(s.isFaceSelected(0));
    EXPECT_FALSE(s.isFaceSelected(s.fn() - 1));
}

// A mesh whose view states a test sets (they are filled when it draws).
struct viewedMesh : triMesh {
    using meshInterface::viewport;
    using triMesh::triMesh;
    void setWorld(const VYR::MATH::matrix4<float>& world) { meshInterface::transform.initWorldMatrix(world); }
};

TEST(triMeshPicking, rectangleSelectsFacesInsideItFrontOnlyWhenAsked)
{
    // Identity matrices: window x = 200 (x + 1) / 2, y = 100 (y + 1) / 2.
    // Face 0 near window (100, 25), face 1 the same corners turned away,
    // face 2 near (150, 75).
    viewedMesh m;
    for (const point& p : {point(-0.1f, -0.6f, 0), point(0.1f, -0.6f, 0), point(0, -0.4f, 0), point(0.4f, 0.4f, 0),
             point(0.6f, 0.4f, 0), point(0.5f, 0.6f, 0)})
        m.addVertex(p);
    m.addTriFace(0, 1, 2);
    m.addTriFace(0, 2, 1);
    m.addTriFace(3, 4, 5);
    m.viewport = VYR::RENDERING::RENDERSTATE::viewportstate(
        0, 0, 200, 100, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    const struct {
        float x0, y0, x1, y1;
        bool frontOnly;
        std::vector<unsigned> selected;
    } rows[] = {
        {80, 10, 120, 40, true, {0}}, {80, 10, 120, 40, false, {0, 1}}, {80, 10, 170, 90, true, {0, 2}},
        {80, 40, 120, 60, false, {}}, // above face 0: the rectangle grows up from y0
    };
    for (const auto& r : rows) {
        m.deselectAllFaces();
        EXPECT_EQ(m.selectFacesWithRect(r.x0, r.y0, r.x1, r.y1, r.frontOnly), r.selected.size()) << r.y1;
        std::vector<unsigned> got;
        for (unsigned f = 0; f < m.fn(); ++f)
            if (m.isFaceSelected(f))
                got.push_back(f);
        EXPECT_EQ(got, r.selected) << r.x0 << " " << r.y0 << " " << r.x1 << " " << r.y1 << " " << r.frontOnly;
    }

    // The sphere takes the same front test through the mesh's view states:
    // around faces 0 and 1, only the one turned towards the viewer.
    const sphere3<float> ball(point(0, -0.5f, 0), 0.3f);
    for (const bool frontOnly : {true, false}) {
        m.deselectAllFaces();
        EXPECT_EQ(m.selectFacesWithSphere(ball, frontOnly), frontOnly ? 1u : 2u) << frontOnly;
        EXPECT_TRUE(m.isFaceSelected(0));
        EXPECT_EQ(m.isFaceSelected(1), !frontOnly);
        EXPECT_FALSE(m.isFaceSelected(2));
    }
}

// The window form picks along the pixel's pick ray the nearest of the
// stacked faces it meets. With identity matrices the ray leaves z = -1
// towards +z; with the world turned half about x it comes down from z = 1.
TEST(triMeshPicking, pixelPickTakesTheNearestOfStackedFaces)
{
    std::mt19937 rng(1306);
    std::vector<float> heights;
    for (int k = 0; k < 10; ++k)
        heights.push_back(-0.9f + 0.2f * float(k));
    std::shuffle(heights.begin(), heights.end(), rng);
    std::vector<point> vertices;
    std::vector<std::vector<unsigned>> faceList;
    levelStack(heights, 1, 0.5f, rng, vertices, faceList);
    VYR::MATH::matrix4<float> halfTurn;
    halfTurn.m[5] = halfTurn.m[10] = -1;
    for (const bool turned : {false, true}) {
        viewedMesh m;
        for (const point& p : vertices)
            m.addVertex(p);
        for (const auto& f : faceList)
            m.addTriFace(f[0], f[1], f[2]);
        m.viewport = VYR::RENDERING::RENDERSTATE::viewportstate(
            0, 0, 200, 100, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        if (turned)
            m.setWorld(halfTurn);
        int hits = 0;
        for (int x = 10; x < 200; x += 20)
            for (int y = 5; y < 100; y += 10) {
                point origin, direction;
                m.pickRay(x, y, origin, direction);
                ASSERT_NEAR(direction.z, turned ? -1.0f : 1.0f, 1e-6f);
                const int bestFace = nearestLevelFace(vertices, faceList, origin, direction);
                point hit(99, 99, 99);
                if (bestFace < 0) {
                    EXPECT_FALSE(m.getRayIntersect(x, y, hit)) << x << ", " << y;
                    continue;
                }
                ++hits;
                ASSERT_TRUE(m.getRayIntersect(x, y, hit)) << x << ", " << y;
                EXPECT_NEAR(hit.z, heights[std::size_t(bestFace)], 1e-5f) << x << ", " << y << " turned " << turned;
            }
        EXPECT_GT(hits, 50);
    }
}

// Pieces connect across shared edges only.
TEST(triMeshPicking, isolatedPiecesAreEdgeConnected)
{
    triMesh m = grid(7); // 98 faces
    triMesh extra = makeMesh(
        {{20, 0, 0}, {21, 0, 0}, {20, 1, 0}, {30, 0, 0}, {31, 0, 0}, {30, 1, 0}, {40, 0, 0}, {41, 0, 0}, {40, 1, 0}},
        {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    m.add(&extra);
    EXPECT_EQ(m.selectIsolatePieces(10), 3u);
    unsigned selected = 0;
    for (unsigned f = 0; f < m.fn(); ++f)
        selected += m.isFaceSelected(f) ? 1 : 0;
    EXPECT_EQ(selected, 3u);
    EXPECT_EQ(m.selectIsolatePieces(0), 0u);

    triMesh bowTie = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
    EXPECT_EQ(bowTie.selectIsolatePieces(1), 2u);
}
