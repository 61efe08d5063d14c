#include "engine/editing/editMeshNode.h"
#include "engine/math/denseSolvers.h"
#include "engine/postprocessing/KDtree.h"
#include "engine/postprocessing/editing.h"
#include "engine/spatial/distance.h"
#include "tests/engine/postprocessing/postTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

using namespace VYR::MESH::POSTPROCESSING;
using namespace posttest;

namespace {

triMesh points(const std::vector<point>& p) { return makeMesh(p, {}); }

} // namespace

TEST(meshDistance, unsignedDistancesAreTheDistancesToTheTargetSurface)
{
    const triMesh bigFace = makeMesh({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {{0, 1, 2}});
    // Two collinear corners and a coincident pair: the edges answer.
    const triMesh degenerate = makeMesh({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 0, 0}}, {{0, 1, 2}, {1, 2, 3}});
    triMesh withLoose = grid(2);
    withLoose.addVertex(10, 10, 10);
    // The 2 x 2 square of grid(2) after a first, loose vertex that is not
    // finite: the search radius of a limit of 0 comes from the others.
    auto afterBadVertex = [](const point& bad) {
        return makeMesh({bad, {0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}, {{1, 2, 4}, {1, 4, 3}});
    };
    const triMesh afterNaN = afterBadVertex({std::nanf(""), 0, 0}), afterInf = afterBadVertex({0, HUGE_VALF, 0});
    struct row {
        const char* what;
        triMesh target;
        point query;
        float maxDistance;
        float expected;
    };
    const std::vector<row> rows = {
        {"inside a large face, no vertex near", bigFace, {30, 30, 1}, 3.0f, 1.0f},
        {"beyond the limit from a large face: the cap", bigFace, {30, 30, 4}, 3.0f, 3.0f},
        {"a loose vertex nearer than the faces", withLoose, {2.5f, 2.5f, 0}, 3.0f, std::sqrt(0.5f)},
        {"on a target vertex", grid(2), {1, 1, 0}, 3.0f, 0.0f},
        {"on a face beside the nearest vertex", grid(2), {0.6f, 0.3f, 0}, 3.0f, 0.0f},
        {"above a face", grid(2), {0.6f, 0.3f, 0.5f}, 3.0f, 0.5f},
        {"nearest vertex used by no face", withLoose, {10, 10, 11}, 3.0f, 1.0f},
        {"maxDistance 0 searches half the diagonal", grid(2), {1, 1, 1}, 0.0f, 1.0f},
        {"maxDistance 0 leaves 0 beyond it", grid(2), {1, 1, 9}, 0.0f, 0.0f},
        {"maxDistance 0: half the diagonal, not all of it", grid(2), {1, 1, 2}, 0.0f, 0.0f},
        {"maxDistance 0 after a NaN vertex", afterNaN, {1, 1, 1}, 0.0f, 1.0f},
        {"maxDistance 0 after an infinite vertex", afterInf, {1, 1, 9}, 0.0f, 0.0f},
        {"a negative limit searches its magnitude", grid(2), {1, 1, 1.5f}, -2.0f, 1.5f},
        {"a negative limit prefills itself", grid(2), {1, 1, 5}, -2.0f, -2.0f},
        {"an empty target", triMesh(), {0, 0, 0}, 3.0f, 3.0f},
        {"degenerate faces measure their edges", degenerate, {3, 1, 0}, 3.0f, 1.0f},
    };
    for (const row& r : rows) {
        const triMesh reference = points({r.query});
        std::vector<float> d{42.0f, 43.0f};
        ASSERT_TRUE(editing::computeDistance(&reference, &r.target, r.maxDistance, d, nullptr)) << r.what;
        ASSERT_EQ(d.size(), 1u) << r.what;
        EXPECT_NEAR(d[0], r.expected, 1e-5f) << r.what;
    }
}

namespace {

// A closed, bumpy surface: a sphere whose radius waves, so that a coarse copy
// cuts across its hills.
triMesh bumpySphere()
{
    triMesh m = sphere(90, 60, 5.0f);
    for (point& p : m.getVertexPositionVector())
        p = p * (1.0f + 0.06f * std::sin(3 * p.x) * std::cos(2 * p.y + p.z));
    return m;
}

// The distance from p to the nearest of all target faces, in double.
double bruteForce(const point& p, const triMesh& target)
{
    using D = VYR::MATH::point3<double>;
    auto d = [](const point& q) { return D(q.x, q.y, q.z); };
    double best = INFINITY;
    for (unsigned f = 0; f < target.fn(); ++f)
        best = std::min(best,
            VYR::MATH::distance<double>::squaredPoint3Triangle3(
                d(p), d(target.vPos(f, 0)), d(target.vPos(f, 1)), d(target.vPos(f, 2))));
    return std::sqrt(best);
}

} // namespace

// Against a coarse copy of itself, every vertex gets its true distance to
// the copy's surface, also where the nearest copy vertex lies beyond the
// limit while a face passes within it.
TEST(meshDistance, aMeshAgainstItsDecimatedCopyMatchesTheDistanceToEveryFace)
{
    const triMesh fine = bumpySphere();
    triMesh coarse;
    ASSERT_TRUE(editing::decimate(fine, 300, coarse, nullptr));
    triMesh lifted = coarse;
    for (point& p : lifted.getVertexPositionVector())
        p.z += 2.5f;
    struct row {
        const char* what;
        const triMesh* target;
        float maxDistance;
    };
    for (const row& r : {row{"the decimated copy", &coarse, 3.0f}, row{"the copy lifted, cap 1", &lifted, 1.0f}}) {
        std::vector<float> d, s;
        std::vector<point> closest;
        std::vector<unsigned> faces;
        ASSERT_TRUE(editing::computeDistance(&fine, r.target, r.maxDistance, d, nullptr)) << r.what;
        triMesh signedTarget = *r.target;
        ASSERT_TRUE(editing::computeSignedDistance(&fine, &signedTarget, r.maxDistance, s, closest, faces, nullptr));
        ASSERT_EQ(d.size(), fine.vn());
        unsigned within = 0, capped = 0;
        for (unsigned i = 0; i < fine.vn(); ++i) {
            const double exact = bruteForce(fine.vPos(i), *r.target);
            // Too near the limit to say on which side float lands.
            if (std::fabs(exact - r.maxDistance) < 1e-4)
                continue;
            if (exact < r.maxDistance) {
                ++within;
                ASSERT_NEAR(d[i], exact, 2e-5 * (1 + exact)) << r.what << ", vertex " << i;
                ASSERT_NEAR(std::fabs(s[i]), exact, 2e-5 * (1 + exact)) << r.what << ", vertex " << i;
                const point& c = closest[i];
                ASSERT_NEAR(VYR::MATH::distance<float>::point3Triangle3(c, r.target->vPos(faces[i], 0),
                                r.target->vPos(faces[i], 1), r.target->vPos(faces[i], 2)),
                    0.0f, 1e-5f)
                    << r.what << ", vertex " << i;
            } else {
                ++capped;
                ASSERT_EQ(d[i], r.maxDistance) << r.what << ", vertex " << i;
                ASSERT_EQ(s[i], r.maxDistance) << r.what << ", vertex " << i;
            }
        }
        EXPECT_GT(within, 1000u) << r.what;
        if (r.target == &lifted) {
            EXPECT_GT(capped, 1000u);
        }
    }
}

TEST(meshDistance, nullMeshesFailWithoutTouchingTheOutputsOrTheCallback)
{
    const triMesh m = grid(1);
    std::vector<float> d{7.0f};
    std::vector<point> p;
    std::vector<unsigned> f{9};
    progressRecorder progress;
    triMesh target = grid(1);
    EXPECT_FALSE(editing::computeDistance(nullptr, &m, 3, d, &progress));
    EXPECT_FALSE(editing::computeDistance(&m, nullptr, 3, d, &progress));
    EXPECT_FALSE(editing::computeSignedDistance(nullptr, &target, 3, d, &progress));
    EXPECT_FALSE(editing::computeSignedDistance(&m, nullptr, 3, d, p, f, &progress));
    EXPECT_EQ(d, std::vector<float>{7.0f});
    EXPECT_EQ(f, std::vector<unsigned>{9});
    EXPECT_TRUE(progress.values.empty());
}

TEST(meshDistance, progressStartsAtOneThenZeroAndEndsAtHundred)
{
    triMesh reference;
    for (unsigned i = 0; i < 12000; ++i)
        reference.addVertex(float(i % 100) * 0.01f, float(i / 100) * 0.01f, 0.1f);
    progressRecorder progress;
    std::vector<float> d;
    const triMesh target = grid(2);
    ASSERT_TRUE(editing::computeDistance(&reference, &target, 3, d, &progress));
    EXPECT_EQ(progress.values, (std::vector<float>{1, 0, 41, 83, 100}));
    for (float v : d)
        EXPECT_NEAR(v, 0.1f, 1e-6f);
}

TEST(meshDistance, signedDistancesTakeTheSideOfTheVertexNormals)
{
    flaggedMesh target;
    static_cast<triMesh&>(target) = grid(2);
    target.deleted = {0, 1};
    // Normals turned down at vertices 3, 4 and 7: the sign comes from the
    // normals of the face hit, face 6 (4, 5, 8), weighted at the point
    // (0.4 down, 0.6 up), not from live face 4 (3, 4, 7) nor one corner.
    target.computeVertexFaceNormalizedNormals(true);
    for (unsigned v : {3u, 4u, 7u})
        target.vNor(v) = point(0, 0, -1);
    const triMesh reference = points({{1.6f, 1.2f, 0.25f}, {1.6f, 1.2f, -0.5f}, {0.2f, 0.1f, 0.5f}, {9, 9, 9}});
    std::vector<float> d;
    std::vector<point> closest;
    std::vector<unsigned> faces;
    ASSERT_TRUE(editing::computeSignedDistance(&reference, &target, 3, d, closest, faces, nullptr));
    EXPECT_TRUE(target.hasVN());
    ASSERT_EQ(d.size(), 4u);
    EXPECT_NEAR(d[0], 0.25f, 1e-5f);
    EXPECT_NEAR(d[1], -0.5f, 1e-5f);
    // The nearest vertex (0, 0) has only deleted faces: the distance to it,
    // positive, reported on face 0.
    EXPECT_NEAR(d[2], std::sqrt(0.3f), 1e-5f);
    EXPECT_EQ(faces[2], 0u);
    EXPECT_EQ(d[3], 3.0f);
    EXPECT_EQ(faces[3], 0u);
    // Face 6 of the mesh is face 4 among the live ones.
    EXPECT_EQ(faces[0], 4u);
    EXPECT_NEAR(closest[0].x, 1.6f, 1e-5f);
    EXPECT_NEAR(closest[0].z, 0.0f, 1e-5f);

    std::vector<float> shortForm;
    ASSERT_TRUE(editing::computeSignedDistance(&reference, &target, 3, shortForm, nullptr));
    EXPECT_EQ(shortForm, d);
}

// The normal at the closest point weighs each corner's normal by that
// corner's barycentric weight: a triangle whose corner 0 has its normal
// turned down gives a negative sign near corner 0 only. The side is taken
// from the closest point to the vertex wherever the surface lies, also off
// the origin's plane.
TEST(meshDistance, signWeighsEachCornerNormalByItsOwnWeight)
{
    for (const float z : {0.0f, 5.0f, -5.0f}) {
        triMesh target = makeMesh({{0, 0, z}, {1, 0, z}, {0, 1, z}}, {{0, 1, 2}});
        target.computeVertexFaceNormalizedNormals(true);
        target.vNor(0) = point(0, 0, -1);
        // Weights (0.8, 0.1, 0.1): 0.8 down, 0.2 up; (0.1, 0.6, 0.3): 0.1
        // down; below that point the side flips.
        const triMesh reference = points({{0.1f, 0.1f, z + 0.5f}, {0.6f, 0.3f, z + 0.5f}, {0.6f, 0.3f, z - 0.25f}});
        std::vector<float> d;
        ASSERT_TRUE(editing::computeSignedDistance(&reference, &target, 3, d, nullptr)) << z;
        ASSERT_EQ(d.size(), 3u);
        EXPECT_NEAR(d[0], -0.5f, 1e-5f) << z;
        EXPECT_NEAR(d[1], 0.5f, 1e-5f) << z;
        EXPECT_NEAR(d[2], -0.25f, 1e-5f) << z;
    }
}

TEST(meshDistance, signIsPositiveForAnUndefinedNormalOrALooseVertex)
{
    triMesh target = grid(1);
    target.computeVertexFaceNormalizedNormals(true);
    for (point& n : target.getVertexNormalVector())
        n = point(NAN, NAN, NAN);
    triMesh loose = grid(1);
    loose.addVertex(5, 5, 5);
    loose.computeVertexFaceNormalizedNormals(true);
    loose.vertexNormalResize(loose.vn());
    const triMesh below = points({{0.5f, 0.5f, -1}});
    const triMesh nearLoose = points({{5, 5, 4}});
    std::vector<float> d;
    std::vector<point> p;
    std::vector<unsigned> f;
    ASSERT_TRUE(editing::computeSignedDistance(&below, &target, 3, d, nullptr));
    EXPECT_NEAR(d[0], 1.0f, 1e-5f);
    ASSERT_TRUE(editing::computeSignedDistance(&nearLoose, &loose, 3, d, p, f, nullptr));
    EXPECT_NEAR(d[0], 1.0f, 1e-5f);
    EXPECT_EQ(f[0], 0u);
}

TEST(closestPointOnTriangle, projectsInsideAndTakesTheLaterEdgeOnATie)
{
    const point p0(0, 0, 0), p1(2, 0, 0), p2(0, 2, 0);
    const point inside = closestPointOnTriangle({0.5f, 0.5f, 3}, p0, p1, p2);
    EXPECT_NEAR(inside.x, 0.5f, 1e-6f);
    EXPECT_NEAR(inside.z, 0.0f, 1e-6f);
    const point outside = closestPointOnTriangle({3, -1, 0}, p0, p1, p2);
    EXPECT_EQ(outside, point(2, 0, 0));
    const point beyondTheLongEdge = closestPointOnTriangle({2, 2, 0}, p0, p1, p2);
    EXPECT_NEAR(beyondTheLongEdge.x, 1.0f, 1e-6f);
    EXPECT_NEAR(beyondTheLongEdge.y, 1.0f, 1e-6f);

    // p0 = p1: the edges [p1, p2] and [p2, p0] are one segment, measured
    // from opposite ends; the later one wins.
    const point a(0.1f, 0.3f, 0.7f), c(3.3f, 1.9f, -0.3f), q(1.7f, 2.9f, 0.4f);
    const point d = a - c;
    float s = (q - c).dot(d) / d.dot(d);
    s = std::clamp(s, 0.0f, 1.0f);
    const point expected = c + d * s;
    EXPECT_EQ(closestPointOnTriangle(q, a, a, c), expected);
}

TEST(luBackSubstitute3, solvesThroughThePivots)
{
    float a[9] = {0, 2, 1, 1, 1, 0, 3, 0, 1};
    int pivots[3];
    ASSERT_TRUE(VYR::MATH::luDecompose3(a, pivots));
    // x = (1, 2, 3): b = (7, 3, 6).
    float b[3] = {7, 3, 6};
    VYR::MATH::luBackSubstitute3(a, pivots, b);
    EXPECT_NEAR(b[0], 1.0f, 1e-5f);
    EXPECT_NEAR(b[1], 2.0f, 1e-5f);
    EXPECT_NEAR(b[2], 3.0f, 1e-5f);
    float zero[3] = {0, 0, 0};
    VYR::MATH::luBackSubstitute3(a, pivots, zero);
    EXPECT_EQ(zero[2], 0.0f);
}

TEST(KDtree, coincidentPointsTerminateAndASmallTreeHasARadius)
{
    std::vector<point> same(20, point(1, 1, 1));
    same.push_back(point(3, 1, 1));
    const KDtree tree(unsigned(same.size()), same.data());
    const float* hit = tree.closestPoint(point(1, 1, 1.5f), 1.0f);
    ASSERT_NE(hit, nullptr);
    EXPECT_LT(hit, &same[20].x);
    EXPECT_EQ(tree.closestPoint(point(1, 1, 3), 1.0f), nullptr);

    // Four points: the root is a leaf; limit 0 uses half its diagonal.
    const std::vector<point> few = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
    const KDtree small(4, few.data());
    EXPECT_NEAR(small.rootRadius(), std::sqrt(2.0f), 1e-6f);
    EXPECT_EQ(small.closestPoint(point(2, 2, 1), 0.0f), &few[3].x);
    EXPECT_EQ(small.closestPoint(point(2, 2, 2), 0.0f), nullptr);

    // NotInSet skips points by float offset.
    const std::set<int> skip = {9};
    const NotInSet filter(&few[0].x, &skip);
    EXPECT_EQ(small.closestPoint(point(2, 1.5f, 1), 10.0f, &filter), &few[1].x);

    const KDtree empty(0, nullptr);
    EXPECT_EQ(empty.closestPoint(point(0, 0, 0), 5.0f), nullptr);
}

TEST(meshDistance, twoCallsOnTheSameMeshesRunAtOnce)
{
    const triMesh lower = sphere(60, 40, 1.0f);
    triMesh upper = sphere(50, 30, 1.0f);
    for (point& p : upper.getVertexPositionVector())
        p.z += 1.8f;
    std::vector<float> a, b, expectedA, expectedB;
    ASSERT_TRUE(editing::computeDistance(&lower, &upper, 3, expectedA, nullptr));
    ASSERT_TRUE(editing::computeDistance(&upper, &lower, 3, expectedB, nullptr));
    std::thread one([&] { editing::computeDistance(&lower, &upper, 3, a, nullptr); });
    std::thread two([&] { editing::computeDistance(&upper, &lower, 3, b, nullptr); });
    one.join();
    two.join();
    EXPECT_EQ(a, expectedA);
    EXPECT_EQ(b, expectedB);
}

namespace {

// A mesh that counts the corners asked of it past a face's three (the
// corner arrays of other meshes hold three and no more).
struct threeCornerMesh : triMesh {
    unsigned beyond = 0;
    using triMesh::fV;
    unsigned& fV(unsigned f, unsigned k) override
    {
        beyond += k > 2 ? 1 : 0;
        return triMesh::fV(f, std::min(k, 2u));
    }
};

} // namespace

TEST(extractFacesToMeshInterface, addsSharedVerticesOnceInOrderOfFirstUse)
{
    threeCornerMesh source;
    static_cast<triMesh&>(source) = grid(2);
    triMesh destination = grid(1);
    editing::extractFacesToMeshInterface(&source, {}, &destination);
    EXPECT_EQ(destination.fn(), 2u);
    editing::extractFacesToMeshInterface(&source, {3, 2}, &destination);
    EXPECT_EQ(destination.vn(), 4u);
    EXPECT_EQ(faces(destination), (std::vector<std::vector<unsigned>>{{0, 1, 2}, {0, 3, 1}}));
    EXPECT_EQ(destination.vPos(0), source.vPos(source.fV0(3)));
    EXPECT_EQ(source.beyond, 0u);
}

namespace {

// A mesh that logs its face additions and the clearing of its derived data.
struct loggingMesh : triMesh {
    std::vector<std::string> calls;
    void addTriFace(unsigned a, unsigned b, unsigned c) override
    {
        calls.push_back("face");
        triMesh::addTriFace(a, b, c);
    }
    void clearAxisAlignedBoundingBoxRef() override
    {
        calls.push_back("boxRef");
        triMesh::clearAxisAlignedBoundingBoxRef();
    }
    void clearAxisAlignedBoundingBoxVert() override
    {
        calls.push_back("boxVert");
        triMesh::clearAxisAlignedBoundingBoxVert();
    }
    void clearFaceFaceTopology() override
    {
        calls.push_back("faceFace");
        triMesh::clearFaceFaceTopology();
    }
    void clearSpatialIndexing() override
    {
        calls.push_back("spatial");
        triMesh::clearSpatialIndexing();
    }
};

} // namespace

// The edit-mesh node's sphere query into a mesh copies through this
// operation: the faces it finds, corner by corner, and after the last face
// the target's boxes, face-face topology and spatial index are cleared.
TEST(extractFacesToMeshInterface, carriesTheEditMeshSphereQuery)
{
    installMeshOperations();
    VYR::MESH::EDITING::editMeshNode node;
    std::vector<point> corners;
    std::vector<std::vector<std::uint32_t>> triangles;
    for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t i = 0; i < 4; ++i)
            corners.emplace_back(float(i), float(j), 0.0f);
    for (std::uint32_t j = 0; j < 3; ++j)
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t a = j * 4 + i;
            triangles.push_back({a, a + 1, a + 5});
            triangles.push_back({a, a + 5, a + 4});
        }
    node.getEditMesh()->buildFromPolygons(corners, triangles);
    const VYR::MATH::sphere3<float> ball({1.5f, 1.5f, 0}, 0.8f);
    std::vector<unsigned> found;
    ASSERT_TRUE(node.getSphereIntersect(ball, found));
    ASSERT_GE(found.size(), 2u);
    loggingMesh copy;
    static_cast<triMesh&>(copy) = grid(3);
    ASSERT_TRUE(node.getSphereIntersect(ball, &copy));
    ASSERT_EQ(copy.fn(), found.size());
    for (unsigned k = 0; k < copy.fn(); ++k)
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(copy.vPos(k, c), node.vPos(found[k], c)) << k << " " << c;
    const auto last = std::find(copy.calls.rbegin(), copy.calls.rend(), "face");
    ASSERT_NE(last, copy.calls.rend());
    EXPECT_EQ(std::vector<std::string>(last.base(), copy.calls.end()),
        (std::vector<std::string>{"boxRef", "boxVert", "faceFace", "spatial"}));
}
