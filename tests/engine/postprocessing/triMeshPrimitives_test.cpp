/*
 * Builds quads, cubes, spheres, cones and cylinders with the builders of triMesh and checks the
 * meshes that come out. A table of builders is compared by vertex and face counts and index
 * ranges, and its closed shapes also go through a shared helper for their normals. The other tests
 * pin down vertex order, winding and placement, which counts cannot show.
 */
#include "engine/math/plane3.h"
#include "tests/engine/postprocessing/postTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace posttest;

namespace {

// Every face normal points away from the shape's centre (the mean of its
// face centres) and every vertex normal has length 1.
void expectOutwardWithUnitNormals(const triMesh& m, const char* what)
{
    // A failed ASSERT leaves only this helper; the caller's loop goes on with its next row.
    ASSERT_TRUE(m.hasFN()) << what;
    ASSERT_TRUE(m.hasVN()) << what;
    point centre(0, 0, 0);
    for (unsigned f = 0; f < m.fn(); ++f)
        centre += (m.vPos(f, 0) + m.vPos(f, 1) + m.vPos(f, 2)) / 3.0f;
    // Needs at least one face, or this divides by zero. The table sends only closed shapes here,
    // and those all have faces.
    centre = centre / float(m.fn());
    for (unsigned f = 0; f < m.fn(); ++f) {
        const point c = (m.vPos(f, 0) + m.vPos(f, 1) + m.vPos(f, 2)) / 3.0f;
        // Only the sign counts: a face normal of any length passes if it points outward.
        EXPECT_GT(m.fNor(f).dot(c - centre), 0.0f) << what << " face " << f;
    }
    for (unsigned v = 0; v < m.vn(); ++v)
        EXPECT_NEAR(m.vNor(v).length(), 1.0f, 1e-5f) << what << " vertex " << v;
}

} // namespace

TEST(triMeshPrimitives, countsOfEveryBuilder)
{
    struct row {
        const char* what;
        std::function<void(triMesh&)> build;
        unsigned vertices, faces;
        bool closed;
    };
    // A sphere of n slices and s stacks has s - 1 rings and two poles: 4 x 4 gives 4 * 3 + 2 = 14
    // vertices and 2 * 4 * 2 + 2 * 4 = 24 faces. A cylinder has s + 1 rings and two cap centres: 3
    // x 6 gives 6 * 4 + 2 = 26 vertices and 2 * 6 * 3 + 2 * 6 = 48 faces.
    const std::vector<row> rows = {
        {"quad by points",
            [](triMesh& m) {
                m.makeQuad({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
            },
            4, 2, false},
        {"quad by plane",
            [](triMesh& m) {
                m.makeQuad(VYR::MATH::plane3<float>({0, 1, 0}, 1.0f), 2.0f);
            },
            4, 2, false},
        {"cube", [](triMesh& m) { m.makeCube(); }, 8, 12, true},
        {"sphere 4 x 4", [](triMesh& m) { m.makeSphere(4, 4); }, 14, 24, true},
        {"sphere 16 x 16", [](triMesh& m) { m.makeSphere(16, 16); }, 16 * 15 + 2, 2 * 16 * 14 + 2 * 16, true},
        {"sphere 8 x 2", [](triMesh& m) { m.makeSphere(8, 2); }, 10, 16, true},
        {"cone 12", [](triMesh& m) { m.makeCone(12, 1, 0, 0); }, 14, 24, true},
        {"cylinder 1 x 8", [](triMesh& m) { m.makeCylinder(1, 8, 0, 1, 0); }, 18, 32, true},
        {"cylinder 3 x 6", [](triMesh& m) { m.makeCylinder(3, 6, 0, 0, 1); }, 26, 48, true},
        {"sphere 0 slices: two poles", [](triMesh& m) { m.makeSphere(0, 5); }, 2, 0, false},
        {"sphere 1 slice: empty", [](triMesh& m) { m.makeSphere(1, 5); }, 0, 0, false},
        {"sphere 1 stack: empty", [](triMesh& m) { m.makeSphere(6, 1); }, 0, 0, false},
        {"sphere 0 stacks: empty", [](triMesh& m) { m.makeSphere(6, 0); }, 0, 0, false},
        {"cone 0 segments", [](triMesh& m) { m.makeCone(0, 0, 1, 0); }, 2, 0, false},
        {"cylinder 0 segments", [](triMesh& m) { m.makeCylinder(2, 0, 0, 1, 0); }, 2, 0, false},
    };
    for (const row& r : rows) {
        // Starting from a filled mesh shows up a builder that appends to old data, as its counts
        // would be too large.
        triMesh m = grid(2); // replaced
        r.build(m);
        EXPECT_EQ(m.vn(), r.vertices) << r.what;
        EXPECT_EQ(m.fn(), r.faces) << r.what;
        EXPECT_TRUE(allFinite(m)) << r.what;
        for (unsigned f = 0; f < m.fn(); ++f)
            for (unsigned k = 0; k < 3; ++k)
                EXPECT_LT(m.fV(f, k), m.vn()) << r.what;
        if (r.closed) {
            EXPECT_EQ(borderEdges(m), 0u) << r.what;
            expectOutwardWithUnitNormals(m, r.what);
        }
    }
}

TEST(triMeshPrimitives, cubeVertexAndQuadOrder)
{
    triMesh m;
    m.makeCube();
    const std::vector<point> expected = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, -0.5f},
        {-0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
    ASSERT_EQ(m.vn(), 8u);
    for (unsigned v = 0; v < 8; ++v)
        EXPECT_EQ(m.vPos(v), expected[v]) << v;
    // Bottom, four sides, top, each wound so that its normal points out: 3, 2, 1 runs along +x,
    // then +z, whose cross product is -y.
    const std::vector<std::vector<unsigned>> quads
        = {{3, 2, 1, 0}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}, {4, 5, 6, 7}};
    std::vector<std::vector<unsigned>> tris;
    for (const auto& q : quads) {
        tris.push_back({q[0], q[1], q[2]});
        tris.push_back({q[0], q[2], q[3]});
    }
    EXPECT_EQ(faces(m), tris);
    for (unsigned f = 0; f < 12; ++f) {
        // The absolute components of a unit normal sum to 1 only along an axis; a 45 degree tilt
        // would give about 1.41.
        const point& n = m.fNor(f);
        EXPECT_NEAR(std::fabs(n.x) + std::fabs(n.y) + std::fabs(n.z), 1.0f, 1e-6f);
    }
}

TEST(triMeshPrimitives, quadsByPlaneFaceTheirNormalAlsoAlongMinusZ)
{
    triMesh m;
    m.makeQuad(VYR::MATH::plane3<float>({0, 0, 1}, 2.0f), 1.0f);
    const std::vector<point> up = {{-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}};
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_EQ(m.vPos(v), up[v]);
    EXPECT_EQ(m.fNor(0), point(0, 0, 1));
    EXPECT_EQ(m.fNor(1), point(0, 0, 1));

    // Straight down: a real square, facing down.
    m.makeQuad(VYR::MATH::plane3<float>({0, 0, -1}, 3.0f), 0.5f);
    // Half size 0.5 means sides of 1 and a diagonal of sqrt(2); a collapsed square would give 0.
    EXPECT_NEAR((m.vPos(0) - m.vPos(2)).length(), std::sqrt(2.0f), 1e-6f);
    for (unsigned v = 0; v < 4; ++v)
        EXPECT_EQ(m.vPos(v).z, -3.0f);
    EXPECT_EQ(m.fNor(0), point(0, 0, -1));

    m.makeQuad(VYR::MATH::plane3<float>({1, 1, 0}, 0.0f), 1.0f);
    const point n = m.fNor(0);
    EXPECT_NEAR(n.x, std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-6f);
}

TEST(triMeshPrimitives, sphereRingsAndConeDirections)
{
    triMesh m;
    m.makeSphere(4, 4);
    for (unsigned v = 0; v < m.vn(); ++v)
        EXPECT_NEAR(m.vPos(v).length(), 0.5f, 1e-6f);
    // The poles follow the 4 * 3 = 12 ring vertices, top first.
    EXPECT_EQ(m.vPos(12), point(0, 0.5f, 0));
    EXPECT_EQ(m.vPos(13), point(0, -0.5f, 0));

    struct row {
        point direction, apex;
    };
    // The direction's length must not matter: (0, -3, 0) puts the apex at -0.5, not -1.5. A zero
    // direction falls back to +y.
    for (const row& r : std::vector<row>{{{0, 1, 0}, {0, 0.5f, 0}}, {{0, 0, 0}, {0, 0.5f, 0}},
             {{0, -3, 0}, {0, -0.5f, 0}}, {{2, 0, 0}, {0.5f, 0, 0}}}) {
        m.makeCone(16, r.direction.x, r.direction.y, r.direction.z);
        // The 16 base vertices come first, so the apex is number 16.
        const point apex = m.vPos(16);
        EXPECT_NEAR(apex.x, r.apex.x, 1e-5f);
        EXPECT_NEAR(apex.y, r.apex.y, 1e-5f);
        EXPECT_NEAR(apex.z, r.apex.z, 1e-5f);
    }
    m.makeCylinder(1, 8, 0, 1, 0);
    const auto& box = m.computedBoundingBoxVert(true);
    EXPECT_NEAR(box.minimum.y, -0.5f, 1e-6f);
    EXPECT_NEAR(box.maximum.y, 0.5f, 1e-6f);
    EXPECT_NEAR(box.minimum.x + box.maximum.x, 0.0f, 1e-6f);
}
