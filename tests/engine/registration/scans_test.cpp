/*
 * Checks the scan containers on tiny hand-made meshes whose right answers can be worked out on
 * paper: bounding boxes, border vertices, vertex sampling, nearest-vertex queries and the name
 * order of a world. Most scans come from makeScan, which returns a raw new object that each test
 * puts in a unique_ptr. A world is given plain pointers to those scans, so the tests keep
 * ownership and declare the scans before the world that refers to them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/registration/globalReg.h"
#include "engine/registration/kdIndTree.h"
#include "platform/crt/rand.h"
#include "tests/engine/registration/registrationTestSupport.h"

namespace {

using regtest::makeScan;

TEST(scanBounds, startsInvertedAndGrows)
{
    // The corners start inverted, minimum huge and maximum hugely negative, so the first added
    // point replaces both without a special case for an empty box.
    ScanBounds b;
    EXPECT_EQ(b.minCorner.x, 1e33f);
    EXPECT_EQ(b.maxCorner.z, -1e33f);
    EXPECT_EQ(b.centerValid, 0);
    b.add({1, 2, 3});
    b.add({-1, 4, 0});
    // The two points span x -1..1, y 2..4 and z 0..3, whose midpoint is (0, 3, 1.5). Asking for
    // the centre also marks it as valid.
    EXPECT_EQ(b.getCenter(), regPoint(0, 3, 1.5f));
    EXPECT_EQ(b.centerValid, 1);
    // This point stretches x to 5, so the centre computed above no longer fits the box and its
    // flag must drop.
    b.add({5, 0, 0});
    EXPECT_EQ(b.centerValid, 0);
}

TEST(borderFlags, cubeTriangleAndSquare)
{
    // An edge used by one triangle only is a border, and both its ends are flagged. In the square
    // the diagonal 0-2 is shared, yet its ends also lie on outer edges, so all four are flagged.
    // In the fan each spoke from vertex 0 is shared by two triangles, leaving vertex 0 the sole
    // unflagged one. A vertex in no face counts as border too.
    struct {
        const char* name;
        std::vector<regPoint> v;
        std::vector<unsigned> f;
        std::vector<char> expected;
    } cases[] = {
        {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, {1, 1, 1}},
        {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}, {1, 1, 1, 1}},
        {"fan with an inner vertex", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}},
            {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}, {0, 1, 1, 1, 1}},
        {"unused vertex", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}}, {0, 1, 2}, {1, 1, 1, 1}},
    };
    for (auto& c : cases) {
        Mesh m;
        m.vertices = c.v;
        m.triangleIndices = c.f;
        computeBorderFlags(m);
        EXPECT_EQ(m.borderFlags, c.expected) << c.name;
    }
    Mesh closed;
    regtest::cube(closed.vertices, closed.triangleIndices);
    computeBorderFlags(closed);
    EXPECT_EQ(closed.borderFlags, std::vector<char>(8, 0));
}

TEST(genericScan, randomSubsetTakesEveryVertexInOrderWhenAskedForAll)
{
    std::vector<regPoint> v;
    for (int k = 0; k < 50; ++k)
        v.push_back({float(k), 0, 0});
    std::unique_ptr<GenericScan> scan(makeScan(v, {}));
    std::vector<regPoint> p, n;
    scan->randomSubset(p, n, 1000);
    EXPECT_EQ(p, v);
    scan->randomSubset(p, n, 50);
    EXPECT_EQ(p, v);
    // Each x equals the vertex index, so ascending x in the sample shows that mesh order was kept.
    scan->randomSubset(p, n, 10);
    ASSERT_EQ(p.size(), 10u);
    EXPECT_TRUE(std::is_sorted(p.begin(), p.end(), [](auto& a, auto& b) { return a.x < b.x; }));
}

TEST(genericScan, worldBoundsOfQuarterTurnSwapExtents)
{
    std::unique_ptr<GenericScan> scan(makeScan({{0, 0, 0}, {4, 1, 2}}, {}));
    // A quarter turn about an axis swaps the extents along the other two.
    const struct {
        float axis[3], extent[3];
    } turns[] = {{{1, 0, 0}, {4, 2, 1}}, {{0, 1, 0}, {2, 1, 4}}, {{0, 0, 1}, {1, 4, 2}}};
    for (const auto& t : turns) {
        // The scan's own box stays 4 x 1 x 2; only the transform changes between turns, so
        // worldBounds has to follow the current xform.
        scan->xform = regMatrix::getRotateDeg(90.0f, t.axis[0], t.axis[1], t.axis[2]);
        const ScanBounds b = scan->worldBounds();
        EXPECT_NEAR(b.maxCorner.x - b.minCorner.x, t.extent[0], 1e-5f) << t.axis[0] << t.axis[1] << t.axis[2];
        EXPECT_NEAR(b.maxCorner.y - b.minCorner.y, t.extent[1], 1e-5f) << t.axis[0] << t.axis[1] << t.axis[2];
        EXPECT_NEAR(b.maxCorner.z - b.minCorner.z, t.extent[2], 1e-5f) << t.axis[0] << t.axis[1] << t.axis[2];
    }
    // Where the box lands: the eight corners carried by the matrix as row
    // vectors, a turn about z and a shift.
    scan->xform = regMatrix::getRotateDeg(90.0f, 0, 0, 1) * regMatrix::getTranslate(10, 20, 30);
    regPoint lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose the low or high side on x, y and z: k = 5 gives (4, 0, 2). With row
        // vectors the left matrix applies first, so the corner is turned and then shifted.
        const regPoint c = regPoint(k & 1 ? 4.0f : 0.0f, k & 2 ? 1.0f : 0.0f, k & 4 ? 2.0f : 0.0f) * scan->xform;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    const ScanBounds placed = scan->worldBounds();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(placed.minCorner[a], lo[a], 1e-4f) << a;
        EXPECT_NEAR(placed.maxCorner[a], hi[a], 1e-4f) << a;
    }
    scan->xform = regMatrix::getRotateDeg(90.0f, 0, 0, 1);
    world w;
    w.addDisplayableMesh(nullptr, scan.get());
    EXPECT_EQ(w.meshes[0]->getName(), scan->name);
    // The turn about z lays the box's x extent of 4 along y, so the world's bounds must come from
    // the transformed scan.
    EXPECT_NEAR(w.bounds.maxCorner.y - w.bounds.minCorner.y, 4.0f, 1e-5f);
}

TEST(genericScan, closestPointSkipsBordersAndEmptyScans)
{
    std::vector<regPoint> v;
    std::vector<unsigned> f;
    regtest::cube(v, f);
    std::vector<regPoint> normals;
    for (const regPoint& p : v)
        normals.push_back((p - regPoint(0.5f, 0.5f, 0.5f)).normalize());
    std::unique_ptr<GenericScan> scan(makeScan(v, f, normals));
    regPoint p, n;
    // The query lies about 0.17 from corner 6, inside the 0.5 limit, and carries that corner's own
    // normal. The closed cube has no border vertices, so refusing borders with the last argument
    // excludes nothing.
    EXPECT_TRUE(scan->findClosestPoint({1.1f, 1.1f, 1.1f}, normals[6], p, n, 0.5f, false));
    EXPECT_EQ(p, v[6]);
    // The same query on one triangle: every vertex is a border vertex.
    std::unique_ptr<GenericScan> tri(makeScan({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}));
    EXPECT_FALSE(tri->findClosestPoint({0, 0, 0.1f}, {0, 0, 1}, p, n, 1.0f, false));
    EXPECT_TRUE(tri->findClosestPoint({0, 0, 0.1f}, {0, 0, 1}, p, n, 1.0f, true));
    std::unique_ptr<GenericScan> empty(makeScan({}, {}));
    EXPECT_EQ(empty->pointCount(), 0u);
    EXPECT_FALSE(empty->findClosestPoint({0, 0, 0}, {0, 0, 1}, p, n, 1.0f, true));
    // The query on an empty scan must fail without leaving a tree behind.
    EXPECT_EQ(empty->kdTree, nullptr);
    // Releasing drops the mesh but not the scan object, and pointCount must cope with the null
    // mesh.
    releaseScanData(*scan);
    EXPECT_EQ(scan->mesh, nullptr);
    EXPECT_EQ(scan->pointCount(), 0u);
    // A new scan mesh holds nothing and counts no face.
    const Mesh fresh;
    EXPECT_TRUE(fresh.triangleIndices.empty());
    EXPECT_EQ(fresh.faceCount, 0);
}

TEST(world, keepsItsMeshesInNaturalNameOrder)
{
    std::vector<std::unique_ptr<GenericScan>> scans;
    world w;
    // Digit runs compare as numbers, so rm2 precedes rm10, which plain string order would reverse.
    // The spellings rm2, RM2 and rm02 sit between the two ends, and their mutual order is not
    // pinned to literal names.
    for (const char* name : {"rm10", "rm2", "rm1", "RM2", "rm02"}) {
        scans.emplace_back(makeScan({{0, 0, 0}}, {}));
        scans.back()->name = name;
        w.addDisplayableMesh(nullptr, scans.back().get());
    }
    std::vector<std::string> names;
    for (const DisplayableRealMesh* d : w.meshes)
        names.push_back(d->getName());
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names.front(), "rm1");
    EXPECT_EQ(names.back(), "rm10");
    // Asking that no entry is less than its predecessor also accepts neighbours that compare
    // equal.
    for (std::size_t k = 1; k < w.meshes.size(); ++k)
        EXPECT_FALSE(lessByName(w.meshes[k], w.meshes[k - 1])) << k;
}

} // namespace
