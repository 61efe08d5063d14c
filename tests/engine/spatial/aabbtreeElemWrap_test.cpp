#include "engine/spatial/aabbtreeElemWrap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "bench/archMesh.h"

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

using P = point3<float>;
using M4 = matrix4<float>;
using faceIndex = aabbtreeTriangleArrayFaceWrap<float>;
using vertIndex = aabbtreeTriangleArrayVertWrap<float>;

// A mesh with the element interface, as triMesh offers it.
struct elementMesh {
    std::vector<P> positions;
    std::vector<std::uint32_t> triangles;
    unsigned fn() const { return unsigned(triangles.size() / 3); }
    unsigned vn() const { return unsigned(positions.size()); }
    const P& vPos(unsigned face, unsigned corner) const { return positions[triangles[3 * face + corner]]; }
    const P& vPos(unsigned vertex) const { return positions[vertex]; }
};

// The record arrays of an edit mesh.
struct editMeshStandIn {
    struct polygon {
        std::uint32_t firstCorner, cornerCount;
    };
    struct corner {
        std::uint32_t vertex;
    };
    struct vertex {
        P position;
    };
    std::vector<polygon> face;
    std::vector<corner> fv;
    std::vector<vertex> vert;
    void addPolygon(std::initializer_list<std::uint32_t> vertices)
    {
        face.push_back({std::uint32_t(fv.size()), std::uint32_t(vertices.size())});
        for (std::uint32_t v : vertices)
            fv.push_back({v});
    }
};

// The order every list query must produce: leaves in pre-order (depth
// first, left before right) and each leaf's run, filtered by the element
// test over all elements of the tree.
template <class Index, class Accept> std::vector<unsigned> bruteForce(Index& index, Accept accept)
{
    std::vector<unsigned> leaves, out;
    index.getLeaves(leaves);
    for (unsigned leaf : leaves) {
        std::vector<unsigned> run;
        index.getLeafElements(leaf, run);
        for (unsigned e : run)
            if (accept(e))
                out.push_back(e);
    }
    return out;
}

struct archFixture {
    VYR::BENCH::archMesh arch;
    triangleArrays arrays;
    std::unique_ptr<faceIndex> faces;
    std::unique_ptr<vertIndex> verts;
    explicit archFixture(unsigned faceCount, unsigned leafSize) : arch(VYR::BENCH::makeArchMesh(faceCount, 42))
    {
        arrays = {arch.positions.data(), unsigned(arch.positions.size()), arch.triangles.data(), arch.faceCount()};
        faces = std::make_unique<faceIndex>(&arrays);
        faces->constructUsingBBox(leafSize);
        verts = std::make_unique<vertIndex>(&arrays);
        verts->construct(leafSize);
    }
};

// Built once for the whole suite: a 100k-triangle arch at the owners' leaf
// size for closest-point queries (faces / 16) and a small one.
class archQueries : public testing::TestWithParam<unsigned> {
protected:
    static void SetUpTestSuite()
    {
        small = new archFixture(100000, 8);
        owner = new archFixture(100000, 100000 / 16);
    }
    static void TearDownTestSuite()
    {
        delete small;
        delete owner;
    }
    archFixture& fixture() { return GetParam() == 8 ? *small : *owner; }
    static archFixture* small;
    static archFixture* owner;
};
archFixture* archQueries::small = nullptr;
archFixture* archQueries::owner = nullptr;

// Every selected element lies in one of the listed leaves.
template <class Index>
void expectLeavesHold(Index& index, const std::vector<unsigned>& leaves, const std::vector<unsigned>& selected)
{
    std::vector<unsigned> held;
    for (unsigned leaf : leaves)
        index.getLeafElements(leaf, held);
    std::sort(held.begin(), held.end());
    for (unsigned e : selected)
        EXPECT_TRUE(std::binary_search(held.begin(), held.end(), e)) << "element " << e;
}

P randomDirection(std::mt19937& rng)
{
    std::normal_distribution<float> n(0, 1);
    P d(n(rng), n(rng), n(rng));
    return d.normalize();
}

} // namespace

TEST_P(archQueries, rayQueriesEqualBruteForceAndCountsEqualLengths)
{
    archFixture& f = fixture();
    std::mt19937 rng(1);
    std::uniform_int_distribution<unsigned> face(0, f.arrays.faceCount - 1);
    for (int q = 0; q < 12; ++q) {
        // Aimed at a face from outside, so that rays hit.
        const P target = f.faces->face.key(face(rng));
        const P dir = randomDirection(rng);
        const ray3<float> ray(target - dir * 40.0f, dir);
        const faceRayIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap> test{ray};
        P hit;
        const auto expected = bruteForce(*f.faces, [&](unsigned e) { return test(f.faces->face, e, hit); });
        std::vector<P> points(3, P(9, 9, 9));
        std::vector<unsigned> elements(5, 77);
        EXPECT_EQ(f.faces->getElementsIntersectedFromRay(ray, points, elements), expected.size());
        EXPECT_EQ(elements, expected);
        EXPECT_EQ(points.size(), 3 + expected.size()); // points are appended, not emptied
        EXPECT_EQ(f.faces->getNumElementsIntersectedFromRay(ray), expected.size());
        EXPECT_FALSE(expected.empty());
        std::vector<unsigned> leaves;
        float unused = 0;
        EXPECT_EQ(
            f.faces->getLeavesIntersectedFromRay(ray, unused, leaves), f.faces->getNumLeavesIntersectedFromRay(ray));

        // Thick rays, faces and vertices.
        const float thickness = 0.2f + 0.1f * float(q);
        const faceCapsuleIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>* unusedTest = nullptr;
        (void)unusedTest;
        const axisAlignedBox3<float> root = f.faces->tree.getRootBBox();
        float entry;
        ASSERT_TRUE(intersection<float>::ray3AxisAlignedBox3(ray, root, 2 * thickness, entry));
        const P start = ray.origin + ray.direction * entry;
        const P margin(2 * thickness, 2 * thickness, 2 * thickness);
        const segment3<float> S(
            start, ray.direction, axisAlignedBox3<float>(root.minimum - margin, root.maximum + margin).diag());
        const faceCapsuleIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap> capsule{S, thickness};
        const auto thick = bruteForce(*f.faces, [&](unsigned e) { return capsule(f.faces->face, e); });
        points.clear();
        EXPECT_EQ(f.faces->getElementsIntersectedFromRayWithTickness(ray, thickness, points, elements), thick.size());
        EXPECT_EQ(elements, thick);
        EXPECT_EQ(f.faces->getNumElementsIntersectedFromRayWithTickness(ray, thickness), thick.size());
        EXPECT_FALSE(thick.empty());
        // One common point for every face.
        for (const P& p : points)
            EXPECT_EQ(p, points.front());

        const axisAlignedBox3<float> vroot = f.verts->tree.getRootBBox();
        ASSERT_TRUE(intersection<float>::ray3AxisAlignedBox3(ray, vroot, 2 * thickness, entry));
        const segment3<float> SV(ray.origin + ray.direction * entry, ray.direction,
            axisAlignedBox3<float>(vroot.minimum - margin, vroot.maximum + margin).diag());
        const vertCapsuleIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap> vcapsule{SV, thickness};
        const auto vthick = bruteForce(*f.verts, [&](unsigned e) { return vcapsule(f.verts->vert, e); });
        points.clear();
        EXPECT_EQ(f.verts->getElementsIntersectedFromRayWithTickness(ray, thickness, points, elements), vthick.size());
        EXPECT_EQ(elements, vthick);
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(points[i], f.arrays.positions[elements[i]]);
    }
    // A thick ray that misses the root box grown by twice its thickness.
    const axisAlignedBox3<float> root = f.faces->tree.getRootBBox();
    const ray3<float> away(root.maximum + P(10, 10, 10), P(1, 0, 0));
    std::vector<P> points;
    std::vector<unsigned> elements(2, 1);
    EXPECT_EQ(f.faces->getElementsIntersectedFromRayWithTickness(away, 1.0f, points, elements), 0u);
    EXPECT_TRUE(elements.empty());
}

TEST_P(archQueries, sphereBoxAndPlaneQueriesEqualBruteForce)
{
    archFixture& f = fixture();
    std::mt19937 rng(2);
    std::uniform_int_distribution<unsigned> vertex(0, f.arrays.vertexCount - 1);
    std::uniform_real_distribution<float> size(0.2f, 4.0f);
    for (int q = 0; q < 10; ++q) {
        const P c = f.arrays.positions[vertex(rng)];
        const sphere3<float> sphere(c, size(rng));
        const axisAlignedBox3<float> box(
            c - P(size(rng), size(rng), size(rng)), c + P(size(rng), size(rng), size(rng)));
        const plane3<float> slanted(randomDirection(rng), c);
        // An axis plane through a vertex coordinate finds that vertex exactly.
        const plane3<float> axial(P(0, 0, 1), c.z);
        std::vector<unsigned> out;

        const auto fs = bruteForce(*f.faces, [&](unsigned e) {
            return faceSphereIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{sphere}(
                f.faces->face, e);
        });
        EXPECT_EQ(f.faces->getElementsInSphere(sphere, out), fs.size());
        EXPECT_EQ(out, fs);
        EXPECT_EQ(f.faces->getElementsInSphere(c.x, c.y, c.z, sphere.radius, out), fs.size());
        EXPECT_EQ(f.faces->getNumElementsInSphere(sphere), fs.size());
        EXPECT_EQ(f.faces->getNumElementsInSphere(c.x, c.y, c.z, sphere.radius), fs.size());
        const auto vs = bruteForce(*f.verts, [&](unsigned e) { return sphere.contains(f.arrays.positions[e]); });
        EXPECT_EQ(f.verts->getElementsInSphere(sphere, out), vs.size());
        EXPECT_EQ(out, vs);

        const auto fb = bruteForce(*f.faces, [&](unsigned e) {
            return faceBoxIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{box}(f.faces->face, e);
        });
        EXPECT_EQ(f.faces->getElementsInBox(box, out), fb.size());
        EXPECT_EQ(out, fb);
        EXPECT_EQ(f.faces->getNumElementsInBox(box), fb.size());
        const auto vb = bruteForce(*f.verts, [&](unsigned e) { return box.contains(f.arrays.positions[e]); });
        EXPECT_EQ(f.verts->getElementsInBox(box, out), vb.size());
        EXPECT_EQ(out, vb);

        for (const plane3<float>& plane : {slanted, axial}) {
            const auto fp = bruteForce(*f.faces, [&](unsigned e) {
                return facePlaneIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{plane}(
                    f.faces->face, e);
            });
            EXPECT_EQ(f.faces->getElementsIntersectedFromPlane(plane, out), fp.size());
            EXPECT_EQ(out, fp);
            EXPECT_FALSE(fp.empty());
            const auto vp = bruteForce(*f.verts, [&](unsigned e) {
                return vertPlaneIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{plane}(
                    f.verts->vert, e);
            });
            EXPECT_EQ(f.verts->getElementsIntersectedFromPlane(plane, out), vp.size());
            EXPECT_EQ(out, vp);
        }
        std::vector<unsigned> leaves;
        EXPECT_EQ(f.faces->getLeavesInSphere(sphere, leaves), f.faces->getNumLeavesInSphere(sphere));
        EXPECT_EQ(f.faces->getLeavesInBox(box, leaves), f.faces->getNumLeavesInBox(box));
    }
}

TEST_P(archQueries, closestPointIsTheBruteForceNearestWhereverThePointLies)
{
    archFixture& f = fixture();
    std::mt19937 rng(3);
    const axisAlignedBox3<float> root = f.faces->tree.getRootBBox();
    std::uniform_real_distribution<float> x(root.minimum.x - 20, root.maximum.x + 20);
    std::uniform_real_distribution<float> y(root.minimum.y - 20, root.maximum.y + 20);
    std::uniform_real_distribution<float> z(root.minimum.z - 20, root.maximum.z + 20);
    for (int q = 0; q < 8; ++q) {
        // Many of these lie outside every leaf box, some outside the root.
        const P p(x(rng), y(rng), z(rng));
        for (auto* index : {static_cast<spatialIndexingInterface<float>*>(f.faces.get()),
                 static_cast<spatialIndexingInterface<float>*>(f.verts.get())}) {
            float best = INFINITY;
            const bool isFace = index == f.faces.get();
            const unsigned n = isFace ? f.arrays.faceCount : f.arrays.vertexCount;
            for (unsigned e = 0; e < n; ++e) {
                float d;
                P c;
                if (isFace)
                    faceMinDistanceFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{p}(f.faces->face, e, d, c);
                else
                    vertMinDistanceFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{p}(f.verts->vert, e, d, c);
                best = std::min(best, d);
            }
            float d = -1;
            P c;
            unsigned element = 0;
            ASSERT_TRUE(index->getClosestPoint(p, FLT_MAX, d, c, element));
            EXPECT_EQ(d, best);
            // The limit is strict: at exactly the nearest distance nothing is found.
            float d2 = -1;
            EXPECT_FALSE(index->getClosestPoint(p, best, d2, c, element));
            EXPECT_EQ(d2, -1);
            EXPECT_TRUE(index->getClosestPoint(p, std::nextafter(best, INFINITY), d2, c, element));
            EXPECT_FALSE(index->getClosestPoint(p, 0.0f, d2, c, element));
        }
    }
}

TEST_P(archQueries, screenQueriesEqualBruteForceAndAreBlindBehindTheEye)
{
    archFixture& f = fixture();
    const P center = f.faces->tree.getRootBBox().getCenter();
    const point4<float> viewport(0, 0, 800, 600);
    // Two cameras: one outside looking at the arch, one inside it, with half
    // the mesh behind the eye.
    const M4 outside = M4::getLookAtLH(center + P(0, -40, 60), center, P(0, 0, 1));
    const M4 inside = M4::getLookAtLH(center + P(0, 5, 2), center + P(0, 30, 2), P(0, 0, 1));
    M4 perspective;
    perspective.setPerspectiveLHRad(1.0f, 800.0f / 600.0f, 0.1f, 500.0f);
    const M4 ortho = M4::getOrthoLH(-60, 60, -45, 45, -200, 200);
    const M4 world;
    struct camera {
        const M4& projection;
        const M4& view;
    };
    for (const camera cam : {camera{perspective, outside}, camera{perspective, inside}, camera{ortho, outside}}) {
        const screenProjection proj(cam.projection, cam.view, world, viewport);
        // A large rectangle, and a small one around a vertex at the front teeth.
        float vx, vy, depth;
        ASSERT_GT(proj.project(f.arrays.positions[f.arrays.vertexCount / 2], vx, vy, depth), 0.0f);
        for (const screenRect rect : {screenRect(100, 80, 500, 400), screenRect(vx - 10, vy - 12, 20, 25)}) {
            const auto fr = bruteForce(*f.faces, [&](unsigned e) {
                return faceRectIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{proj, rect}(
                    f.faces->face, e);
            });
            std::vector<unsigned> out, other;
            const float w = rect.x1 - rect.x0, h = rect.y1 - rect.y0;
            EXPECT_EQ(
                f.faces->getElementsInRect(rect.x0, rect.y0, w, h, cam.projection, cam.view, world, viewport, out),
                fr.size());
            EXPECT_EQ(out, fr);
            EXPECT_FALSE(fr.empty());
            EXPECT_EQ(f.faces->getNumElementsInRect(rect.x0, rect.y0, w, h, cam.projection, cam.view, world, viewport),
                fr.size());
            // Negative sizes from the opposite corner select the same faces.
            f.faces->getElementsInRect(rect.x1, rect.y1, -w, -h, cam.projection, cam.view, world, viewport, other);
            EXPECT_EQ(other, fr);
            // A box by two corners equals the rectangle.
            f.faces->getElementsInBox2D(
                rect.x0, rect.y0, rect.x1, rect.y1, cam.projection, cam.view, world, viewport, other);
            EXPECT_EQ(other, fr);
            EXPECT_EQ(f.faces->getNumElementsInBox2D(
                          rect.x0, rect.y0, rect.x1, rect.y1, cam.projection, cam.view, world, viewport),
                fr.size());
            // The viewport's position changes nothing.
            f.faces->getElementsInRect(
                rect.x0, rect.y0, w, h, cam.projection, cam.view, world, point4<float>(37, -12, 800, 600), other);
            EXPECT_EQ(other, fr);

            const auto vr
                = bruteForce(*f.verts, [&](unsigned e) { return projectsInto(proj, rect, f.arrays.positions[e]); });
            EXPECT_EQ(
                f.verts->getElementsInRect(rect.x0, rect.y0, w, h, cam.projection, cam.view, world, viewport, out),
                vr.size());
            EXPECT_EQ(out, vr);
            std::vector<unsigned> leaves, boxLeaves;
            EXPECT_EQ(
                f.faces->getLeavesInRect(rect.x0, rect.y0, w, h, cam.projection, cam.view, world, viewport, leaves),
                f.faces->getNumLeavesInRect(rect.x0, rect.y0, w, h, cam.projection, cam.view, world, viewport));
            // The leaves of a box by two corners are the rectangle's, counted alike.
            EXPECT_EQ(f.faces->getLeavesInBox2D(
                          rect.x0, rect.y0, rect.x1, rect.y1, cam.projection, cam.view, world, viewport, boxLeaves),
                leaves.size());
            EXPECT_EQ(boxLeaves, leaves);
            EXPECT_EQ(f.faces->getNumLeavesInBox2D(
                          rect.x0, rect.y0, rect.x1, rect.y1, cam.projection, cam.view, world, viewport),
                leaves.size());
            expectLeavesHold(*f.faces, leaves, fr);
        }
        const screenCircle circle{400, 300, 120};
        const auto fc = bruteForce(*f.faces, [&](unsigned e) {
            return faceCircleIntersectionFunctor<triangleArrayFaceWrap, triangleArrayVertWrap>{proj, circle}(
                f.faces->face, e);
        });
        std::vector<unsigned> out;
        EXPECT_EQ(
            f.faces->getElementsInCircle(400, 300, 120, cam.projection, cam.view, world, viewport, out), fc.size());
        EXPECT_EQ(out, fc);
        EXPECT_EQ(f.faces->getNumElementsInCircle(400, 300, 120, cam.projection, cam.view, world, viewport), fc.size());
        std::vector<unsigned> leaves;
        EXPECT_EQ(f.faces->getLeavesInCircle(400, 300, 120, cam.projection, cam.view, world, viewport, leaves),
            f.faces->getNumLeavesInCircle(400, 300, 120, cam.projection, cam.view, world, viewport));
        expectLeavesHold(*f.faces, leaves, fc);
        const auto vc
            = bruteForce(*f.verts, [&](unsigned e) { return projectsInto(proj, circle, f.arrays.positions[e]); });
        EXPECT_EQ(
            f.verts->getElementsInCircle(400, 300, 120, cam.projection, cam.view, world, viewport, out), vc.size());
        EXPECT_EQ(out, vc);
    }
    // Nothing behind the inner camera is selected, however it projects.
    const screenProjection proj(perspective, inside, world, viewport);
    std::vector<unsigned> all;
    f.verts->getElementsInRect(-1e6f, -1e6f, 2e6f, 2e6f, perspective, inside, world, viewport, all);
    for (unsigned v : all) {
        float sx, sy, depth;
        EXPECT_GT(proj.project(f.arrays.positions[v], sx, sy, depth), 0.0f);
    }
    EXPECT_LT(all.size(), f.arrays.vertexCount);
}

INSTANTIATE_TEST_SUITE_P(leafSizes, archQueries, testing::Values(8u, 6250u));

TEST(screenProjection, identityMapsTheCubeOntoTheViewportAndDepthsOntoZeroToOne)
{
    const M4 identity;
    const screenProjection proj(identity, identity, identity, point4<float>(100, 200, 640, 480));
    float sx, sy, depth;
    EXPECT_EQ(proj.project(P(0, 0, 0), sx, sy, depth), 1.0f);
    EXPECT_EQ(sx, 320.0f);
    EXPECT_EQ(sy, 240.0f);
    EXPECT_EQ(depth, 0.5f);
    // (x + 1) / 2 of the width, (y + 1) / 2 of the height, (z + 1) / 2.
    EXPECT_EQ(proj.project(P(0.5f, -0.5f, 0.5f), sx, sy, depth), 1.0f);
    EXPECT_EQ(sx, 480.0f);
    EXPECT_EQ(sy, 120.0f);
    EXPECT_EQ(depth, 0.75f);
}

TEST(aabbtreeQueries, onlyCornersAreTestedAndTouchingBoxesCount)
{
    // One big triangle whose corners are all outside the query regions.
    elementMesh mesh;
    mesh.positions = {P(-10, -10, 0), P(10, -10, 0), P(0, 10, 0)};
    mesh.triangles = {0, 1, 2};
    aabbtreeTriMeshFaceWrapOf<float, elementMesh> index(&mesh);
    index.constructUsingBBox(1);
    std::vector<unsigned> out;
    EXPECT_EQ(index.getElementsInSphere(sphere3<float>(P(0, 0, 0), 1), out), 0u);
    EXPECT_EQ(index.getElementsInBox(axisAlignedBox3<float>(P(-1, -1, -1), P(1, 1, 1)), out), 0u);
    const M4 identity;
    EXPECT_EQ(
        index.getElementsInRect(0, 0, 640, 480, identity, identity, identity, point4<float>(0, 0, 640, 480), out), 0u);
    // A box whose face touches the corner (10, -10, 0) holds that corner.
    EXPECT_EQ(index.getElementsInBox(axisAlignedBox3<float>(P(10, -10, 0), P(12, -8, 1)), out), 1u);
    // A circle whose rim passes through the corner (10, -10, 0), at window
    // (3520, -2160), holds it.
    EXPECT_EQ(
        index.getElementsInCircle(3520, -2060, 100, identity, identity, identity, point4<float>(0, 0, 640, 480), out),
        1u);
    // A plane that only touches a corner cuts the face.
    EXPECT_EQ(index.getElementsIntersectedFromPlane(plane3<float>(P(1, 0, 0), 10.0f), out), 1u);
}

// A leaf holding the corners of the box [1, 2] x [3, 4] x [5, 6]: a query box
// touching it from any of the six sides finds the leaf and the four corners
// on the shared face.
TEST(aabbtreeQueries, boxesTouchingALeafFromEverySideFindItsCornersThere)
{
    elementMesh mesh;
    for (unsigned i = 0; i < 8; ++i)
        mesh.positions.push_back(P(1.0f + float(i & 1), 3.0f + float((i >> 1) & 1), 5.0f + float((i >> 2) & 1)));
    aabbtreeTriMeshVertWrapOf<float, elementMesh> index(&mesh);
    index.construct(8);
    struct touchCase {
        const char* side;
        P minimum, maximum;
        std::vector<unsigned> corners;
    };
    const touchCase cases[] = {
        {"below in x", P(0, 3, 5), P(1, 4, 6), {0, 2, 4, 6}},
        {"above in x", P(2, 3, 5), P(3, 4, 6), {1, 3, 5, 7}},
        {"below in y", P(1, 2, 5), P(2, 3, 6), {0, 1, 4, 5}},
        {"above in y", P(1, 4, 5), P(2, 5, 6), {2, 3, 6, 7}},
        {"below in z", P(1, 3, 4), P(2, 4, 5), {0, 1, 2, 3}},
        {"above in z", P(1, 3, 6), P(2, 4, 7), {4, 5, 6, 7}},
    };
    for (const touchCase& c : cases) {
        SCOPED_TRACE(c.side);
        const axisAlignedBox3<float> box(c.minimum, c.maximum);
        std::vector<unsigned> leaves, out;
        EXPECT_EQ(index.getLeavesInBox(box, leaves), 1u);
        EXPECT_EQ(index.getNumLeavesInBox(box), 1u);
        EXPECT_EQ(index.getElementsInBox(box, out), 4u);
        std::sort(out.begin(), out.end());
        EXPECT_EQ(out, c.corners);
        EXPECT_EQ(index.getNumElementsInBox(box), 4u);
    }
}

TEST(aabbtreeQueries, aVertexOnARectangleEdgeIsSelected)
{
    // With identity matrices (0.5, -0.5, 0.5) lands on window (480, 120) of a
    // 640 x 480 viewport; (-0.25, 0.75, 0) on (240, 420).
    elementMesh mesh;
    mesh.positions = {P(0.5f, -0.5f, 0.5f), P(-0.25f, 0.75f, 0)};
    aabbtreeTriMeshVertWrapOf<float, elementMesh> index(&mesh);
    index.construct(1);
    const M4 identity;
    const point4<float> viewport(0, 0, 640, 480);
    struct rectCase {
        float x, y, width, height;
        std::vector<unsigned> selected;
    };
    const rectCase cases[] = {
        {480, 120, 10, 10, {0}},         // lower-left corner on the vertex
        {470, 110, 10, 10, {0}},         // upper-right corner on it
        {480, 130, -10, -10, {0}},       // negative sizes
        {481, 120, 10, 10, {}},          // a pixel beside it
        {470, 110, 9, 9, {}},            // a pixel short of it
        {240, 100, 240, 320, {0, 1}},    // both, on opposite edges
        {240, 420, 240.5f, -300, {0, 1}} // both, from the top-left corner
    };
    for (const rectCase& c : cases) {
        std::vector<unsigned> out;
        index.getElementsInRect(c.x, c.y, c.width, c.height, identity, identity, identity, viewport, out);
        std::sort(out.begin(), out.end());
        EXPECT_EQ(out, c.selected) << c.x << " " << c.y << " " << c.width << " " << c.height;
        EXPECT_EQ(index.getNumElementsInBox2D(
                      c.x, c.y, c.x + c.width, c.y + c.height, identity, identity, identity, viewport),
            c.selected.size());
    }
}

// The thick ray measures faces against the whole crossing of the root box
// grown by twice the thickness: small faces at opposite corners of the box,
// found along its diagonal (the far one was missed while the segment was only
// as long as the root box's diagonal), and a face on the box's side found by
// a ray that passes outside the box but within its thickness.
TEST(aabbtreeQueries, thickRaysReachAcrossTheRootBoxAndJustOutsideIt)
{
    elementMesh mesh;
    mesh.positions = {P(0, 0, 0), P(0.5f, 0, 0), P(0, 0.5f, 0), P(10, 10, 10), P(9.5f, 10, 10), P(10, 9.5f, 10)};
    mesh.triangles = {0, 1, 2, 3, 4, 5};
    aabbtreeTriMeshFaceWrapOf<float, elementMesh> index(&mesh);
    index.constructUsingBBox(1);
    std::vector<P> points;
    std::vector<unsigned> faces;
    const P diagonal = P(1, 1, 1).normalize();
    EXPECT_EQ(
        index.getElementsIntersectedFromRayWithTickness(ray3<float>(P(-5, -5, -5), diagonal), 0.1f, points, faces), 2u);
    // 0.3 beside the face z = 0 plane, below the box: thickness 0.5 reaches it.
    EXPECT_EQ(index.getElementsIntersectedFromRayWithTickness(
                  ray3<float>(P(-5, 0.2f, -0.3f), P(1, 0, 0)), 0.5f, points, faces),
        1u);
    EXPECT_EQ(faces, std::vector<unsigned>{0});

    // A column of small faces 1000 long along each axis in turn, crossed
    // along its axis from either end: every face lies within the thickness
    // of the ray, the far end's too, for thicknesses below and above 1.
    for (int axis = 0; axis < 3; ++axis) {
        // The place along the axis, and the two coordinates across it.
        const auto at = [axis](float along, float u, float v) {
            P p;
            p[axis] = along;
            p[(axis + 1) % 3] = u;
            p[(axis + 2) % 3] = v;
            return p;
        };
        elementMesh column;
        for (std::uint32_t i = 0; i <= 100; ++i) {
            const float along = 10.0f * float(i);
            column.positions.insert(column.positions.end(), {at(along, 0, 0), at(along, 0.1f, 0), at(along, 0, 0.1f)});
            column.triangles.insert(column.triangles.end(), {3 * i, 3 * i + 1, 3 * i + 2});
        }
        aabbtreeTriMeshFaceWrapOf<float, elementMesh> tall(&column);
        tall.constructUsingBBox(8);
        for (const float thickness : {0.5f, 1.0f, 3.0f, 6.0f}) {
            for (const float from : {-50.0f, 1050.0f}) {
                const ray3<float> ray(at(from, 0.02f, 0.02f), at(from < 0 ? 1.0f : -1.0f, 0, 0));
                SCOPED_TRACE(testing::Message() << "axis " << axis << " thickness " << thickness << " from " << from);
                EXPECT_EQ(tall.getElementsIntersectedFromRayWithTickness(ray, thickness, points, faces), 101u);
                EXPECT_EQ(tall.getNumElementsIntersectedFromRayWithTickness(ray, thickness), 101u);
            }
        }
    }
}

TEST(aabbtreeQueries, raysHitBothWindingsAndFacesBehindTheOrigin)
{
    elementMesh mesh;
    mesh.positions = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(0, 0, 5), P(1, 0, 5), P(0, 1, 5)};
    mesh.triangles = {0, 1, 2, 3, 5, 4};
    aabbtreeTriMeshFaceWrapOf<float, elementMesh> index(&mesh);
    index.constructUsingBBox(1);
    const ray3<float> ray(P(0.25f, 0.25f, 2), P(0, 0, 1));
    std::vector<P> points;
    std::vector<unsigned> faces;
    EXPECT_EQ(index.getElementsIntersectedFromRay(ray, points, faces), 2u);
    ASSERT_EQ(points.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(points[i].z, faces[i] == 0 ? 0.0f : 5.0f);
}

TEST(aabbtreeQueries, coplanarKeysAreFoundByTheirPlane)
{
    // A flat patch far from the origin: vertex boxes have no extent along z,
    // and the face root's 1e-6 widening rounds away at z = 3e4.
    elementMesh mesh;
    const float z = 30000.5f;
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            mesh.positions.push_back(P(float(i) * 0.37f, float(j) * 0.41f, z));
    for (std::uint32_t i = 0; i + 1 < 30; ++i)
        for (std::uint32_t j = 0; j + 1 < 30; ++j)
            mesh.triangles.insert(mesh.triangles.end(), {i * 30 + j, i * 30 + j + 30, i * 30 + j + 31});
    aabbtreeTriMeshVertWrapOf<float, elementMesh> verts(&mesh);
    verts.construct(4);
    aabbtreeTriMeshFaceWrapOf<float, elementMesh> faces(&mesh);
    faces.constructUsingBBox(4);
    std::vector<unsigned> out;
    const plane3<float> plane(P(0, 0, 1), z);
    EXPECT_EQ(verts.getElementsIntersectedFromPlane(plane, out), 900u);
    EXPECT_EQ(faces.getElementsIntersectedFromPlane(plane, out), mesh.fn());

    // A tilted plane through a small patch: rounding leaves n·v − d of the
    // corners a few ulps off 0; the faces count them as on it, and so do the
    // vertices.
    elementMesh tilted;
    const P n = P(1, 2, 3).normalize();
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const float x = float(i) * 0.1f, y = float(j) * 0.1f;
            tilted.positions.push_back(P(x, y, (0.5f - n.x * x - n.y * y) / n.z));
        }
    for (std::uint32_t i = 0; i + 1 < 10; ++i)
        for (std::uint32_t j = 0; j + 1 < 10; ++j)
            tilted.triangles.insert(tilted.triangles.end(), {i * 10 + j, i * 10 + j + 10, i * 10 + j + 11});
    aabbtreeTriMeshVertWrapOf<float, elementMesh> tiltedVerts(&tilted);
    tiltedVerts.construct(4);
    const plane3<float> through(n, 0.5f);
    std::size_t off = 0;
    for (const P& v : tilted.positions)
        off += n.dot(v) - 0.5f != 0.0f;
    ASSERT_GT(off, 0u);
    EXPECT_EQ(tiltedVerts.getElementsIntersectedFromPlane(through, out), 100u);
}

TEST(aabbtreeQueries, leafAccessAndEmptyIndexes)
{
    elementMesh mesh;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0, 10);
    for (int i = 0; i < 300; ++i)
        mesh.positions.push_back(P(u(rng), u(rng), u(rng)));
    for (std::uint32_t i = 0; i + 2 < 300; i += 3)
        mesh.triangles.insert(mesh.triangles.end(), {i, i + 1, i + 2});
    aabbtreeTriMeshFaceWrapOf<float, elementMesh> index(&mesh);

    // Never built: every answer is empty.
    std::vector<unsigned> out(3, 1);
    std::vector<P> points;
    float d = 0;
    P c;
    unsigned e = 0;
    EXPECT_FALSE(index.getClosestPoint(P(1, 1, 1), FLT_MAX, d, c, e));
    EXPECT_EQ(index.getElementsIntersectedFromRay(ray3<float>(P(0, 0, 0), P(1, 0, 0)), points, out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(index.getNumElementsInSphere(5, 5, 5, 100), 0u);
    EXPECT_EQ(index.getLeaves(out), 0u);

    index.constructUsingBBox(4);
    std::vector<unsigned> leaves(1, 12345);
    const unsigned count = index.getLeaves(leaves);
    ASSERT_EQ(leaves.size(), 1u + count); // appended
    leaves.erase(leaves.begin());
    // Pre-order: the leaves as a recursive walk over the node table meets them.
    std::vector<unsigned> preorder;
    std::function<void(int)> walk = [&](int id) {
        const bbnode& n = index.tree.nodes[id];
        if (n.isLeaf())
            preorder.push_back(unsigned(id));
        if (n.left != -1)
            walk(n.left);
        if (n.right != -1)
            walk(n.right);
    };
    walk(0);
    EXPECT_EQ(leaves, preorder);
    unsigned total = 0;
    for (unsigned leaf : leaves) {
        const unsigned n = index.getNumLeafElements(leaf);
        EXPECT_GE(n, 1u);
        total += n;
        std::vector<unsigned> run;
        EXPECT_EQ(index.getLeafElements(leaf, run), n);
        for (unsigned i = 0; i < n; ++i)
            EXPECT_EQ(index.getLeafElement(leaf, i), run[i]);
        axisAlignedBox3<float> box;
        EXPECT_EQ(index.getLeafBBox(leaf, box), 1u);
        EXPECT_EQ(box.minimum.x, index.tree.nodes[leaf].min[0]);
        EXPECT_EQ(box.maximum.z, index.tree.nodes[leaf].max[2]);
    }
    EXPECT_EQ(total, mesh.fn());
    EXPECT_EQ(index.getNumLeafElements(0), 0u); // the root is inner
    EXPECT_EQ(index.getNumElements(), 0u);
    EXPECT_EQ(index.getNumLeaves(), 0u);
    std::vector<float> distances;
    EXPECT_EQ(index.getNClosestPoints(P(1, 1, 1), 1, 1, distances, points, out), 0u);
}

TEST(aabbtreeQueries, closestPointKeepsTheFirstOfEquallyNearFaces)
{
    // Two faces mirrored about x = 0, each exactly 1 from the origin, in one
    // leaf: the first of the leaf's run is the answer, in either face order.
    for (const bool swapped : {false, true}) {
        elementMesh mesh;
        mesh.positions = {P(-1, -1, 0), P(-1, 1, 0), P(-3, 0, 0), P(1, -1, 0), P(3, 0, 0), P(1, 1, 0)};
        mesh.triangles
            = swapped ? std::vector<std::uint32_t>{3, 4, 5, 0, 1, 2} : std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5};
        aabbtreeTriMeshFaceWrapOf<float, elementMesh> index(&mesh);
        index.constructUsingBBox(4);
        std::vector<unsigned> leaves;
        ASSERT_EQ(index.getLeaves(leaves), 1u);
        float d;
        P c;
        unsigned e = 99;
        ASSERT_TRUE(index.getClosestPoint(P(0, 0, 0), FLT_MAX, d, c, e));
        EXPECT_EQ(d, 1.0f);
        EXPECT_EQ(e, index.getLeafElement(leaves[0], 0)) << swapped;
    }
}

// Scans hold faces with two corners at one point, or so close that their
// edge cancels in float: such a face is the segment of its other corners,
// and is found as such whichever edge collapsed (each row puts the pair at
// another place of the face). Expected: the distance to the segment, by hand.
TEST(aabbtreeQueries, aFaceWithACollapsedEdgeIsFoundAsItsSegment)
{
    struct collapsedCase {
        P a, b, c, query, nearest;
    } cases[] = {
        {P(0, 0, 0), P(0, 0, 0), P(2, 0, 0), P(1, 1, 0), P(1, 0, 0)},
        {P(2, 0, 0), P(0, 0, 0), P(0, 0, 0), P(1, 1, 0), P(1, 0, 0)},
        {P(0, 0, 0), P(2, 0, 0), P(0, 0, 0), P(1, 1, 0), P(1, 0, 0)},
        {P(0, 0, 0), P(0, -2, 0), P(1e-10f, 1e-10f, 0), P(1, -1, 0), P(0, -1, 0)},
        {P(1e-10f, 1e-10f, 0), P(0, 0, 0), P(0, -2, 0), P(1, -1, 0), P(0, -1, 0)},
    };
    for (const collapsedCase& k : cases) {
        elementMesh mesh;
        mesh.positions = {k.a, k.b, k.c};
        mesh.triangles = {0, 1, 2};
        aabbtreeTriMeshFaceWrapOf<float, elementMesh> index(&mesh);
        index.constructUsingBBox(1);
        float d = -1;
        P c;
        unsigned e = 99;
        ASSERT_TRUE(index.getClosestPoint(k.query, FLT_MAX, d, c, e)) << k.a.x << " " << k.b.x << " " << k.c.x;
        EXPECT_NEAR(d, 1.0f, 1e-6f);
        EXPECT_NEAR((c - k.nearest).length(), 0.0f, 1e-6f);
        EXPECT_EQ(e, 0u);
    }
}

TEST(aabbtreeQueries, editMeshPolygonsAreTestedAsFans)
{
    editMeshStandIn mesh;
    for (P p : {P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(5, 5, 5), P(6, 5, 5)})
        mesh.vert.push_back({p});
    mesh.addPolygon({0, 1, 2, 3}); // a quad: triangles (0 1 2) and (0 2 3)
    mesh.addPolygon({4, 5});       // two corners: indexed, never reported
    mesh.addPolygon({});           // no corners: key FLT_MAX
    aabbtreeEditMeshFaceWrapOf<float, editMeshStandIn> faces(&mesh);
    faces.constructUsingBBox(40);
    EXPECT_EQ(faces.face.key(0), P(1, 1, 0));
    EXPECT_EQ(faces.face.key(2), P(FLT_MAX, FLT_MAX, FLT_MAX));
    // The ray meets the quad in its second fan triangle.
    std::vector<P> points;
    std::vector<unsigned> out;
    EXPECT_EQ(faces.getElementsIntersectedFromRay(ray3<float>(P(0.5f, 1.5f, 3), P(0, 0, -1)), points, out), 1u);
    EXPECT_EQ(out, std::vector<unsigned>{0});
    EXPECT_EQ(faces.getElementsInSphere(sphere3<float>(P(5, 5, 5), 2), out), 0u);
    EXPECT_EQ(faces.getElementsInBox(axisAlignedBox3<float>(P(-1, -1, -1), P(10, 10, 10)), out), 1u);
    float d;
    P c;
    unsigned e;
    ASSERT_TRUE(faces.getClosestPoint(P(5.5f, 5, 5), FLT_MAX, d, c, e));
    EXPECT_EQ(e, 0u);
    aabbtreeEditMeshVertWrapOf<float, editMeshStandIn> verts(&mesh);
    verts.construct(1);
    ASSERT_TRUE(verts.getClosestPoint(P(5.4f, 5, 5), FLT_MAX, d, c, e));
    EXPECT_EQ(e, 4u);
}

TEST(aabbtreeQueries, rebuildSeesMovedVertices)
{
    elementMesh mesh;
    mesh.positions = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    mesh.triangles = {0, 1, 2};
    aabbtreeTriMeshVertWrapOf<float, elementMesh> verts(&mesh);
    verts.construct(1);
    for (P& p : mesh.positions)
        p = p + P(100, 0, 0);
    verts.construct(1);
    std::vector<unsigned> out;
    EXPECT_EQ(verts.getElementsInBox(axisAlignedBox3<float>(P(99, -1, -1), P(102, 2, 1)), out), 3u);
}

namespace {

using D = point3<double>;

D wide(const P& p) { return D(p.x, p.y, p.z); }

// Where the line through o along d meets triangle (a, b, c), in either
// winding and on either side of o (Moeller and Trumbore, in double).
bool lineMeetsTriangle(const D& o, const D& d, const D& a, const D& b, const D& c, D& hit)
{
    const D e1 = b - a, e2 = c - a, q = d.cross(e2);
    const double det = e1.dot(q);
    if (std::fabs(det) < 1e-12)
        return false;
    const D s = o - a;
    const double u = s.dot(q) / det;
    const D r = s.cross(e1);
    const double v = d.dot(r) / det;
    if (u < 0 || v < 0 || u + v > 1)
        return false;
    hit = o + d * (e2.dot(r) / det);
    return true;
}

// Distance from p to triangle (a, b, c): inside the face the plane
// distance, else the nearest of the three edges.
double distanceToTriangle(const D& p, const D& a, const D& b, const D& c)
{
    auto toSegment = [&](const D& s, const D& t) {
        const D st = t - s;
        const double along = std::clamp((p - s).dot(st) / st.dot(st), 0.0, 1.0);
        return (p - (s + st * along)).length();
    };
    const D n = (b - a).cross(c - a);
    const D foot = p - n * ((p - a).dot(n) / n.dot(n));
    const bool inside = (b - a).cross(foot - a).dot(n) >= 0 && (c - b).cross(foot - b).dot(n) >= 0
        && (a - c).cross(foot - c).dot(n) >= 0;
    if (inside)
        return (p - foot).length();
    return std::min({toSegment(a, b), toSegment(b, c), toSegment(c, a)});
}

// Star polygons of 4 to 7 corners, long and short spokes taking turns
// (so none is convex), each in its own tilted plane, 10 apart on a grid.
struct starPolygons {
    editMeshStandIn mesh;
    std::vector<P> centres;
    explicit starPolygons(unsigned count)
    {
        std::mt19937 rng(120);
        std::uniform_real_distribution<float> unit(0, 1);
        for (unsigned i = 0; i < count; ++i) {
            const P centre(10.0f * float(i % 20), 10.0f * float(i / 20), 3 * unit(rng));
            P normal(unit(rng) - 0.5f, unit(rng) - 0.5f, 1);
            normal.normalize();
            P u = normal.cross(P(0, 1, 0));
            u.normalize();
            const P w = normal.cross(u);
            const unsigned n = 4 + i % 4;
            const float turn = 6.2831853f * unit(rng);
            std::vector<std::uint32_t> corners;
            for (unsigned k = 0; k < n; ++k) {
                const float angle = turn + 6.2831853f * (float(k) + 0.3f * unit(rng)) / float(n);
                const float radius = k % 2 == 0 ? 2 + unit(rng) : 0.4f + 0.6f * unit(rng);
                corners.push_back(std::uint32_t(mesh.vert.size()));
                mesh.vert.push_back({centre + u * (radius * std::cos(angle)) + w * (radius * std::sin(angle))});
            }
            mesh.face.push_back({std::uint32_t(mesh.fv.size()), n});
            for (std::uint32_t v : corners)
                mesh.fv.push_back({v});
            centres.push_back(centre);
        }
    }
    // The fan triangles (corner 0, k + 1, k + 2) of polygon f, in double.
    template <class F> void forFan(unsigned f, F visit) const
    {
        const auto& poly = mesh.face[f];
        auto corner = [&](unsigned k) { return wide(mesh.vert[mesh.fv[poly.firstCorner + k].vertex].position); };
        for (unsigned k = 0; k + 2 < poly.cornerCount; ++k)
            visit(corner(0), corner(k + 1), corner(k + 2));
    }
};

} // namespace

// Ray, nearest-point and sphere answers on non-convex polygons equal a brute
// force over each polygon's fan; a strip or any other triangulation covers
// other ground and gives other answers.
TEST(aabbtreeQueries, nonConvexPolygonsAnswerAsTheirFansDo)
{
    starPolygons stars(300);
    aabbtreeEditMeshFaceWrapOf<float, editMeshStandIn> faces(&stars.mesh);
    faces.constructUsingBBox(4);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-3.2f, 3.2f), inner(-2, 2);
    unsigned hits = 0, rays = 0;
    for (unsigned f = 0; f < stars.centres.size(); ++f) {
        const P centre = stars.centres[f];
        for (int q = 0; q < 8; ++q) {
            // Down onto the polygon, slightly slanted, from above its plane.
            const P origin = centre + P(inner(rng), inner(rng), 8);
            P direction(0.05f * spread(rng), 0.05f * spread(rng), -1);
            direction.normalize();
            const ray3<float> ray(origin, direction);
            std::vector<D> expectedPoints;
            const auto expected = bruteForce(faces, [&](unsigned e) {
                bool met = false;
                D hit;
                stars.forFan(e, [&](const D& a, const D& b, const D& c) {
                    if (!met && lineMeetsTriangle(wide(origin), wide(direction), a, b, c, hit)) {
                        met = true;
                        expectedPoints.push_back(hit);
                    }
                });
                return met;
            });
            std::vector<P> points;
            std::vector<unsigned> elements;
            EXPECT_EQ(faces.getElementsIntersectedFromRay(ray, points, elements), expected.size());
            EXPECT_EQ(elements, expected) << "polygon " << f << " ray " << q;
            if (points.size() == expectedPoints.size()) {
                for (std::size_t i = 0; i < points.size(); ++i)
                    EXPECT_LT((wide(points[i]) - expectedPoints[i]).length(), 1e-4) << "polygon " << f;
            }
            hits += unsigned(expected.size());
            ++rays;

            // A point near the polygon, off its plane: the nearest polygon
            // and distance, and the polygons with a corner in a sphere.
            const P p = centre + P(spread(rng), spread(rng), spread(rng) * 0.5f);
            double best = INFINITY;
            unsigned nearest = 0;
            for (unsigned e = 0; e < stars.centres.size(); ++e)
                stars.forFan(e, [&](const D& a, const D& b, const D& c) {
                    const double d = distanceToTriangle(wide(p), a, b, c);
                    if (d < best) {
                        best = d;
                        nearest = e;
                    }
                });
            float d = -1;
            P closest;
            unsigned element = 99999;
            ASSERT_TRUE(faces.getClosestPoint(p, FLT_MAX, d, closest, element));
            EXPECT_NEAR(d, best, 1e-4) << "polygon " << f;
            EXPECT_EQ(element, nearest) << "polygon " << f;
            EXPECT_NEAR((wide(closest) - wide(p)).length(), best, 1e-4) << "polygon " << f;

            const sphere3<float> sphere(p, 1.5f);
            const auto inSphere = bruteForce(faces, [&](unsigned e) {
                const auto& poly = stars.mesh.face[e];
                for (unsigned k = 0; k < poly.cornerCount; ++k) {
                    const P c = stars.mesh.vert[stars.mesh.fv[poly.firstCorner + k].vertex].position;
                    if ((wide(c) - wide(p)).length() <= 1.5)
                        return true;
                }
                return false;
            });
            EXPECT_EQ(faces.getElementsInSphere(sphere, elements), inSphere.size());
            EXPECT_EQ(elements, inSphere);
        }
    }
    // Both outcomes are well represented.
    EXPECT_GT(hits, rays / 4);
    EXPECT_LT(hits, rays * 3 / 4);
}
