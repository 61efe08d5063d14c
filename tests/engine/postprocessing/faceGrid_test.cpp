#include "engine/editing/editMeshNode.h"
#include "engine/postprocessing/editing.h"
#include "engine/postprocessing/faceGrid.h"
#include "engine/spatial/intersection.h"
#include "tests/engine/postprocessing/postTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>

using namespace VYR::MESH::POSTPROCESSING;
using namespace posttest;
using box = VYR::MATH::axisAlignedBox3<float>;

namespace {

box boxOf(point lo, point hi)
{
    box b;
    b.setNull();
    b.add(lo);
    b.add(hi);
    return b;
}

// The box of one triangle of a mesh.
box faceBoxOf(const triMesh& m, unsigned f)
{
    box b;
    b.setNull();
    for (unsigned k = 0; k < 3; ++k)
        b.add(m.vPos(f, k));
    return b;
}

// A vertical strip in the plane x = at, across the unit grid of side n.
triMesh wall(float at, float n)
{
    return makeMesh(
        {{at, 0.3f, -1}, {at + 0.2f, 0.3f, 1}, {at, n - 0.3f, -1}, {at + 0.2f, n - 0.3f, 1}}, {{0, 1, 3}, {0, 3, 2}});
}

std::set<std::pair<unsigned, unsigned>> bruteForcePairs(const triMesh& a, const triMesh& b)
{
    std::set<std::pair<unsigned, unsigned>> out;
    for (unsigned f = 0; f < a.fn(); ++f)
        for (unsigned g = 0; g < b.fn(); ++g)
            if (VYR::MATH::intersection<float>::triangleTriangle(&a.vPos(f, 0).x, &a.vPos(f, 1).x, &a.vPos(f, 2).x,
                    &b.vPos(g, 0).x, &b.vPos(g, 1).x, &b.vPos(g, 2).x))
                out.insert({f, g});
    return out;
}

} // namespace

TEST(faceGrid, growsByAHundredthOfTheDiagonalAndCountsTheUngrownBox)
{
    faceGrid g;
    g.setUp(boxOf({0, 0, 0}, {10, 5, 0}), 2.5f);
    const float grow = std::sqrt(125.0f) / 100.0f;
    EXPECT_NEAR(g.bounds.minimum.x, -grow, 1e-6f);
    EXPECT_NEAR(g.bounds.maximum.y, 5 + grow, 1e-5f);
    // 10 / 2.5 = 4 (the grown 10.22 would give 5); z has no extent: one cell.
    EXPECT_EQ(g.count[0], 4);
    EXPECT_EQ(g.count[1], 2);
    EXPECT_EQ(g.count[2], 1);
    EXPECT_NEAR(g.cellSize.x, (10 + 2 * grow) / 4, 1e-5f);
    EXPECT_EQ(g.table.size(), 9u);

    faceGrid point;
    point.setUp(boxOf({1, 1, 1}, {1, 1, 1}), 1.0f);
    EXPECT_EQ(point.bounds.maximum.x, 1e20f);
    EXPECT_EQ(point.cellCount(), 1u);

    // A tiny cell size cannot ask for unbounded cells.
    faceGrid fine;
    fine.setUp(boxOf({0, 0, 0}, {10, 10, 10}), 1e-7f);
    EXPECT_LE(std::uint64_t(fine.cellCount()), faceGrid::MAX_CELLS);
    EXPECT_GE(fine.count[0], 1);
}

TEST(faceGrid, bestDimensionRule)
{
    struct row {
        std::size_t n;
        VYR::MATH::point3<float> extent;
        int expected[3];
    };
    for (const row& r : std::vector<row>{{1000, {10, 10, 10}, {10, 10, 10}}, {200, {10, 5, 0}, {20, 10, 1}},
             {7, {3, 0, 0}, {7, 1, 1}}, {0, {1, 1, 1}, {1, 1, 1}}, {5, {0, 0, 0}, {1, 1, 1}},
             {8, {0.1f, 10, 10}, {1, 9, 9}}}) { // a thin axis still has a cell
        int out[3];
        faceGrid::bestDimensions(r.n, r.extent, out);
        EXPECT_EQ(out[0], r.expected[0]) << r.n;
        EXPECT_EQ(out[1], r.expected[1]) << r.n;
        EXPECT_EQ(out[2], r.expected[2]) << r.n;
    }
}

TEST(computeTriangleIntersect, crossingMeshesReportEveryPairOncePerSharedCell)
{
    triMesh floor = grid(4);
    triMesh w = wall(2.3f, 4);
    std::vector<unsigned> a{99}, b{98};
    unsigned count = 7;
    ASSERT_TRUE(editing::computeTriangleIntersect(&floor, &w, count, a, b, 1.0f, nullptr));
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(count, a.size() - 1);
    EXPECT_EQ(a[0], 99u); // appended
    std::set<std::pair<unsigned, unsigned>> reported;
    for (std::size_t i = 1; i < a.size(); ++i)
        reported.insert({a[i], b[i]});
    EXPECT_EQ(reported, bruteForcePairs(floor, w));
    // The wall's faces span several cells: some pairs come more than once.
    EXPECT_GT(count, reported.size());

    // Finer cells: a face crosses thousands of them, and every pair is
    // still found.
    for (const float cell : {0.5f, 0.05f}) {
        std::vector<unsigned> fa, fb;
        unsigned fine = 0;
        EXPECT_TRUE(editing::computeTriangleIntersect(&floor, &w, fine, fa, fb, cell, nullptr));
        std::set<std::pair<unsigned, unsigned>> pairs;
        for (std::size_t i = 0; i < fa.size(); ++i)
            pairs.insert({fa[i], fb[i]});
        EXPECT_EQ(pairs, reported) << cell;
    }

    // The edit-mesh node keeps its faces in storage of its own: the same
    // pairs in the same order, and a face it deleted meets nothing.
    VYR::MESH::EDITING::editMeshNode floorNode, wallNode;
    floorNode.importFromMeshInterface(&floor);
    wallNode.importFromMeshInterface(&w);
    std::vector<unsigned> na, nb;
    unsigned nodeCount = 0;
    ASSERT_TRUE(editing::computeTriangleIntersect(&floorNode, &wallNode, nodeCount, na, nb, 1.0f, nullptr));
    EXPECT_EQ(na, std::vector<unsigned>(a.begin() + 1, a.end()));
    EXPECT_EQ(nb, std::vector<unsigned>(b.begin() + 1, b.end()));
    const unsigned gone = na[0];
    floorNode.deleteFace(gone);
    na.clear();
    nb.clear();
    ASSERT_TRUE(editing::computeTriangleIntersect(&floorNode, &wallNode, nodeCount, na, nb, 1.0f, nullptr));
    EXPECT_EQ(std::count(na.begin(), na.end(), gone), 0);
    EXPECT_EQ(nodeCount, count - std::count(a.begin() + 1, a.end(), gone));
}

TEST(computeTriangleIntersect, failuresFlatMeshesAndDeletedFaces)
{
    triMesh floor = grid(2);
    triMesh w = wall(0.9f, 2);
    unsigned count = 5;
    EXPECT_FALSE(editing::computeTriangleIntersect(nullptr, &w, count, 1.0f, nullptr));
    EXPECT_EQ(count, 0u);
    count = 5;
    EXPECT_FALSE(editing::computeTriangleIntersect(&floor, &w, count, 0.0f, nullptr));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(editing::computeTriangleIntersect(&floor, &w, count, -1.0f, nullptr));

    // Both meshes in the plane z = 0: the flat axis still has a cell.
    triMesh overlapping = grid(2);
    for (point& p : overlapping.getVertexPositionVector())
        p = point(p.x + 0.5f, p.y + 0.25f, 0);
    EXPECT_TRUE(editing::computeTriangleIntersect(&floor, &overlapping, count, 0.7f, nullptr));
    EXPECT_GT(count, 0u);

    // Deleted faces take no part.
    flaggedMesh flagged;
    static_cast<triMesh&>(flagged) = grid(2);
    for (unsigned f = 0; f < flagged.fn(); ++f)
        flagged.deleted.insert(f);
    EXPECT_FALSE(editing::computeTriangleIntersect(&flagged, &w, count, 1.0f, nullptr));
    EXPECT_EQ(count, 0u);
}

TEST(difference, removesFacesWithACentroidNearTheOther)
{
    const triMesh first = grid(4);
    triMesh half = grid(4);
    std::vector<bool> right(half.fn(), false);
    for (unsigned f = 0; f < half.fn(); ++f)
        right[f] = half.vPos(f, 0).x >= 2.0f;
    half.removeFace(right, 0);
    for (point& p : half.getVertexPositionVector())
        p.z = 0.05f;

    for (float cell : {0.0f, 1.0f, -3.0f}) {
        triMesh out = tetrahedron();
        if (cell == 0.0f)
            editing::difference(first, half, 0.1f, out);
        else
            editing::difference(first, half, 0.1f, cell, out);
        EXPECT_EQ(out.fn(), 16u) << cell;
        for (unsigned f = 0; f < out.fn(); ++f)
            EXPECT_GE(out.vPos(f, 0).x, 2.0f) << cell;
    }
    // Distance 0 removes nothing: a copy through the face subset.
    triMesh out;
    editing::difference(first, half, 0.0f, 1.0f, out);
    EXPECT_EQ(out.fn(), first.fn());
    // Everything near: an empty result, not the old contents.
    out = tetrahedron();
    editing::difference(first, first, 0.1f, out);
    EXPECT_EQ(out.fn(), 0u);

    // Centroids (0, 0, 0) and (0, 0, 0.25), the second triangle's corners
    // in another order: nearer than the distance, strictly, goes.
    const triMesh low = makeMesh({{-1, -1, 0}, {2, -1, 0}, {-1, 2, 0}}, {{0, 1, 2}});
    const triMesh high = makeMesh({{2, -1, 0.25f}, {-1, 2, 0.25f}, {-1, -1, 0.25f}}, {{0, 1, 2}});
    for (const auto& [distance, kept] : {std::pair{0.25f, 1u}, std::pair{0.26f, 0u}}) {
        editing::difference(low, high, distance, 1.0f, out);
        EXPECT_EQ(out.fn(), kept) << distance;
    }
}

// One infinite coordinate used to stretch the grid over everything, so every
// face fell in one cell (100 s instead of 0.2 s on a scan), and a NaN corner
// gave false pairs. A face with a non-finite corner is left out of the grid
// and out of every answer; the other faces get the grid they would get alone.
TEST(faceGrid, facesWithANonFiniteCornerStayOutOfEveryAnswer)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const point bad : {point(inf, 0, 0), point(1, -inf, 2), point(nan, 1, 1), point(0.5f, 0.5f, nan)}) {
        SCOPED_TRACE(testing::Message() << bad.x << " " << bad.y << " " << bad.z);
        auto spoiled = [&](triMesh m) {
            const unsigned v = m.addVertex(bad);
            m.addTriFace(0, 1, v);
            m.addTriFace(v, 2, 3);
            return m;
        };
        triMesh floor = grid(4), w = wall(2.3f, 4);
        triMesh badFloor = spoiled(floor), badWall = spoiled(w);

        unsigned clean = 0, count = 0;
        std::vector<unsigned> a, b;
        ASSERT_TRUE(editing::computeTriangleIntersect(&floor, &w, clean, 1.0f, nullptr));
        ASSERT_TRUE(editing::computeTriangleIntersect(&badFloor, &badWall, count, a, b, 1.0f, nullptr));
        EXPECT_EQ(count, clean); // the same cells, so the same repeats
        std::set<std::pair<unsigned, unsigned>> reported;
        for (std::size_t i = 0; i < a.size(); ++i)
            reported.insert({a[i], b[i]});
        EXPECT_EQ(reported, bruteForcePairs(floor, w));

        // Difference: the spoiled faces of the first mesh are not in the
        // result, those of the second remove nothing.
        triMesh half = grid(4);
        for (point& p : half.getVertexPositionVector())
            p = point(p.x + 2, p.y, 0.05f);
        triMesh badHalf = spoiled(half);
        for (float cell : {0.0f, 1.0f}) {
            triMesh out;
            if (cell == 0.0f)
                editing::difference(badFloor, badHalf, 0.1f, out);
            else
                editing::difference(badFloor, badHalf, 0.1f, cell, out);
            EXPECT_EQ(out.fn(), 16u) << cell;
            for (unsigned f = 0; f < out.fn(); ++f)
                for (unsigned k = 0; k < 3; ++k)
                    EXPECT_LE(out.vPos(f, k).x, 2.0f) << cell;
        }

        // Clustering: the same groups as without the spoiled faces.
        triMesh dense = grid(12), badDense = spoiled(dense);
        for (point& p : dense.getVertexPositionVector())
            p = p * 0.25f;
        for (point& p : badDense.getVertexPositionVector())
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                p = p * 0.25f;
        std::vector<std::vector<triMesh>> expected, got;
        editing::cluster({&dense}, 1.0f, expected);
        editing::cluster({&badDense}, 1.0f, got);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t g = 0; g < got.size(); ++g) {
            ASSERT_EQ(got[g].size(), 1u);
            EXPECT_EQ(got[g][0].fn(), expected[g][0].fn());
        }
    }
}

// One far but finite vertex used to stretch the grid the same way: at
// x = 1e30 every face fell in one cell (228 s instead of 0.39 s), at 1e4 mm
// the cells ran into millions. A few outlying faces are kept apart: the
// grid, its cells and the pairs it offers stay those of the other faces,
// and the outlying faces still meet whatever they touch.
TEST(faceGrid, aFewFarFacesNeitherStretchTheGridNorLoseTheirPairs)
{
    // A floor of 512 faces crossed along x = 8.3 by a wall of 512 faces.
    const triMesh floor = grid(16);
    triMesh wall = grid(16);
    for (point& p : wall.getVertexPositionVector())
        p = point(8.3f + 0.05f * p.x, p.y, p.x - 8.0f);

    struct built {
        std::uint32_t cells;
        std::uint64_t candidates;
    };
    // The grid as the triangle intersection lays it over both meshes.
    auto gridOf = [](triMesh& a, triMesh& b) {
        std::vector<gridFace> elements[2];
        triMesh* meshes[2] = {&a, &b};
        box bounds;
        bounds.setNull();
        for (int m = 0; m < 2; ++m) {
            elements[m].resize(meshes[m]->fn());
            for (unsigned f = 0; f < meshes[m]->fn(); ++f)
                elements[m][f] = gridFace{f, m};
            bounds.add(finiteFaceBox(meshes[m]->computedBoundingBoxRef(false), *meshes[m]));
        }
        faceGrid g;
        g.build(bounds, {{&a, &elements[0]}, {&b, &elements[1]}}, 1.0f, 32);
        return built{g.cellCount(), g.candidatePairs()};
    };
    // Pairs whose boxes meet and whose triangles intersect.
    auto expectedPairs = [](const triMesh& a, const triMesh& b) {
        std::set<std::pair<unsigned, unsigned>> out;
        for (const auto& [f, g] : bruteForcePairs(a, b)) {
            box both;
            const box fa = faceBoxOf(a, f), gb = faceBoxOf(b, g);
            if (VYR::MATH::intersection<float>::axisAlignedBox3AxisAlignedBox3(fa, gb, both))
                out.insert({f, g});
        }
        return out;
    };
    triMesh cleanFloor = floor, cleanWall = wall;
    const built clean = gridOf(cleanFloor, cleanWall);
    unsigned cleanCount = 0;
    ASSERT_TRUE(editing::computeTriangleIntersect(&cleanFloor, &cleanWall, cleanCount, 1.0f, nullptr));

    // The far vertex either ends two long faces that start on the mesh, or
    // is the corner of a small triangle of its own; the two meshes' far
    // triangles cross each other.
    for (const point far : {point(1e4f, 0, 0), point(1e30f, 0, 0), point(0, -1e30f, 0), point(-1e30f, 1e30f, 1e30f)})
        for (const bool lone : {false, true}) {
            SCOPED_TRACE(testing::Message() << far.x << " " << far.y << " " << far.z << (lone ? " lone" : " long"));
            auto spoiled = [&](triMesh m, bool second) {
                if (lone) {
                    const float s = std::max({std::fabs(far.x), std::fabs(far.y), std::fabs(far.z)}) * 1e-6f;
                    const unsigned v = m.addVertex(far);
                    if (second) {
                        m.addVertex(far + point(s, -s, s));
                        m.addVertex(far + point(s, s, s));
                    } else {
                        m.addVertex(far + point(2 * s, 0, 0));
                        m.addVertex(far + point(0, 0, 2 * s));
                    }
                    m.addTriFace(v, v + 1, v + 2);
                } else {
                    const unsigned v = m.addVertex(far);
                    m.addTriFace(0, 1, v);
                    m.addTriFace(v, 2, 3);
                }
                return m;
            };
            triMesh badFloor = spoiled(floor, false), badWall = spoiled(wall, true);
            const built bad = gridOf(badFloor, badWall);
            EXPECT_EQ(bad.cells, clean.cells);
            // The far faces add at most their own pairs with the faces they
            // cross in the grid; the rest share cells as before.
            EXPECT_LE(bad.candidates, clean.candidates + 4 * (floor.fn() + wall.fn()));

            unsigned count = 0;
            std::vector<unsigned> a, b;
            editing::computeTriangleIntersect(&badFloor, &badWall, count, a, b, 1.0f, nullptr);
            std::set<std::pair<unsigned, unsigned>> reported;
            for (std::size_t i = 0; i < a.size(); ++i)
                reported.insert({a[i], b[i]});
            // Every pair that meets is found, and nothing the triangle test
            // refuses is reported (with coordinates near 1e30 the test itself
            // may accept faces whose boxes are apart).
            const auto expected = expectedPairs(badFloor, badWall);
            EXPECT_TRUE(std::includes(reported.begin(), reported.end(), expected.begin(), expected.end()));
            const auto accepted = bruteForcePairs(badFloor, badWall);
            EXPECT_TRUE(std::includes(accepted.begin(), accepted.end(), reported.begin(), reported.end()));
            if (lone) {
                EXPECT_EQ(reported, expected);
                // The far triangles meet each other, and only each other.
                EXPECT_EQ(expected.size(), expectedPairs(floor, wall).size() + 1);
                EXPECT_EQ(expected.count({floor.fn(), wall.fn()}), 1u);
                EXPECT_EQ(count, cleanCount + 1);
            }
        }

    // Far faces that take no part (deleted) stretch the meshes' box but not
    // the grid, and meet nothing.
    flaggedMesh farFloor;
    static_cast<triMesh&>(farFloor) = floor;
    const unsigned v = farFloor.addVertex(point(1e4f, 0, 0));
    farFloor.addTriFace(0, 1, v);
    farFloor.addTriFace(v, 2, 3);
    farFloor.deleted = {floor.fn(), floor.fn() + 1};
    std::vector<gridFace> live[2];
    for (unsigned f = 0; f < floor.fn(); ++f)
        live[0].push_back(gridFace{f, 0});
    for (unsigned f = 0; f < wall.fn(); ++f)
        live[1].push_back(gridFace{f, 1});
    triMesh wallCopy = wall;
    box stretched = farFloor.computedBoundingBoxRef(false);
    stretched.add(wallCopy.computedBoundingBoxRef(false));
    faceGrid g;
    g.build(stretched, {{&farFloor, &live[0]}, {&wallCopy, &live[1]}}, 1.0f, 32);
    EXPECT_EQ(g.cellCount(), clean.cells);
    unsigned count = 0;
    EXPECT_TRUE(editing::computeTriangleIntersect(&farFloor, &wallCopy, count, 1.0f, nullptr));
    EXPECT_EQ(count, cleanCount);
}

// The mesh difference lays the same grids, sized and automatic: a far face
// of the first mesh with a copy in the second goes, the rest of the answer
// stays, and the cells follow the faces.
TEST(difference, aFewFarFacesNeitherStretchTheGridNorChangeTheAnswer)
{
    const triMesh first = grid(8);
    triMesh half = grid(8);
    std::vector<bool> right(half.fn(), false);
    for (unsigned f = 0; f < half.fn(); ++f)
        right[f] = half.vPos(f, 0).x >= 4.0f;
    half.removeFace(right, 0);
    for (point& p : half.getVertexPositionVector())
        p.z = 0.05f;

    auto cells = [](triMesh& a, triMesh& b, float cell) {
        std::vector<gridFace> elements[2];
        triMesh* meshes[2] = {&a, &b};
        box bounds, faces;
        bounds.setNull();
        faces.setNull();
        for (int m = 0; m < 2; ++m) {
            elements[m].resize(meshes[m]->fn());
            for (unsigned f = 0; f < meshes[m]->fn(); ++f) {
                elements[m][f] = gridFace{f, m};
                for (unsigned k = 0; k < 3; ++k)
                    faces.add(meshes[m]->vPos(f, k));
            }
            bounds.add(faceCornerBox(*meshes[m]));
        }
        faceGrid g;
        if (cell > 0.0f)
            g.build(bounds, {{&a, &elements[0]}, {&b, &elements[1]}}, cell, 32);
        else
            g.buildAutomatic(faces, {{&a, &elements[0]}, {&b, &elements[1]}}, 32);
        return g.cellCount();
    };
    for (const float cell : {0.0f, 1.0f}) {
        triMesh cleanFirst = first, cleanHalf = half, expected;
        if (cell > 0.0f)
            editing::difference(cleanFirst, cleanHalf, 0.1f, cell, expected);
        else
            editing::difference(cleanFirst, cleanHalf, 0.1f, expected);
        ASSERT_EQ(expected.fn(), 64u);
        for (const point far : {point(1e4f, 0, 0), point(1e30f, 0, 0), point(0, -1e30f, 1e30f)}) {
            SCOPED_TRACE(testing::Message() << cell << ": " << far.x << " " << far.y << " " << far.z);
            const float s = std::max({std::fabs(far.x), std::fabs(far.y), std::fabs(far.z)}) * 1e-6f;
            auto withFar = [&](triMesh m) {
                const unsigned v = m.addVertex(far);
                m.addVertex(far + point(s, 0, 0));
                m.addVertex(far + point(0, s, 0));
                m.addTriFace(v, v + 1, v + 2);
                return m;
            };
            triMesh a = withFar(first), b = withFar(half), out;
            EXPECT_EQ(cells(a, b, cell), cells(cleanFirst, cleanHalf, cell));
            if (cell > 0.0f)
                editing::difference(a, b, 0.1f, cell, out);
            else
                editing::difference(a, b, 0.1f, out);
            EXPECT_EQ(faces(out), faces(expected));
            EXPECT_EQ(out.getVertexPositionVector(), expected.getVertexPositionVector());
        }
    }
}

// The search for outlying faces by its rule, on a block of 4608 faces away
// from the origin (diagonal 68) and small far triangles of a second mesh:
// up to `most` faces are kept apart when they reach beyond the box of the
// rest by more than twice its diagonal, on any side; one more than `most`,
// or a face short of that reach, stays in. The grid that build() lays is
// the one over the box of the faces that stay.
TEST(faceGrid, outlyingFacesAreUpToMostThatReachBeyondTwiceTheRest)
{
    const float side = 48;
    triMesh block = grid(unsigned(side));
    for (point& p : block.getVertexPositionVector())
        p = p + point(1000, -500, 200);
    const float diagonal = std::sqrt(2.0f) * side;
    struct row {
        std::size_t most;
        int faces;   // far triangles, side by side
        float reach; // beyond the block, in diagonals
        bool lowY;   // beyond the low y end instead of the high x end
        bool apart;
        int stayLowY = 0; // and as many 3 diagonals beyond the low y end
    };
    // The last row: once 3 of at most 4 faces are apart, a side whose 3 far
    // faces would all have to go keeps them.
    for (const row& r :
        std::vector<row>{{32, 1, 2.2f, false, true}, {32, 1, 1.8f, false, false}, {9, 9, 3, false, true},
            {9, 10, 3, false, false}, {32, 3, 3, true, true}, {0, 1, 100, false, false}, {4, 3, 100, false, true, 3}}) {
        SCOPED_TRACE(testing::Message() << r.most << " " << r.faces << " " << r.reach << (r.lowY ? " low y" : "") << " "
                                        << r.stayLowY);
        triMesh far, stay;
        for (int i = 0; i < r.faces + r.stayLowY; ++i) {
            const bool lowY = i >= r.faces || r.lowY;
            const float reach = i >= r.faces ? 3.0f : r.reach;
            const point at = lowY ? point(1000 + 0.1f * float(i), -500 - reach * diagonal - 0.5f, 200)
                                  : point(1000 + side + reach * diagonal, -500 + 0.1f * float(i), 200);
            const unsigned v = far.addVertex(at);
            far.addVertex(at + point(0.5f, 0, 0));
            far.addVertex(at + point(0, 0.5f, 0.5f));
            far.addTriFace(v, v + 1, v + 2);
            if (i >= r.faces)
                for (const point& p : {at, at + point(0.5f, 0, 0), at + point(0, 0.5f, 0.5f)})
                    stay.addVertex(p);
        }
        std::vector<gridFace> elements[2];
        for (unsigned f = 0; f < block.fn(); ++f)
            elements[0].push_back(gridFace{f, 0});
        for (unsigned f = 0; f < far.fn(); ++f)
            elements[1].push_back(gridFace{f, 1});
        box others, all = block.computedBoundingBoxRef(true);
        all.add(far.computedBoundingBoxRef(true));
        const auto out = faceGrid::outlyingFaces({{&block, &elements[0]}, {&far, &elements[1]}}, r.most, others);
        std::vector<std::pair<std::size_t, std::size_t>> expected;
        for (int i = 0; r.apart && i < r.faces; ++i)
            expected.emplace_back(1, std::size_t(i));
        EXPECT_EQ(out, expected);
        box kept = r.apart ? block.computedBoundingBoxRef(false) : all;
        for (const point& p : stay.getVertexPositionVector())
            kept.add(p);
        auto corners = [](const box& b) {
            return std::vector<float>{b.minimum.x, b.minimum.y, b.minimum.z, b.maximum.x, b.maximum.y, b.maximum.z};
        };
        EXPECT_EQ(corners(others), corners(kept));
        faceGrid built, expectedGrid;
        built.build(all, {{&block, &elements[0]}, {&far, &elements[1]}}, 1.0f, r.most);
        expectedGrid.setUp(kept, 1.0f);
        EXPECT_EQ(corners(built.bounds), corners(expectedGrid.bounds));
        EXPECT_EQ(built.cellCount(), expectedGrid.cellCount());
    }
}

// The grid is laid over the box it is given unless that box reaches
// beyond the faces' own by more than twice their diagonal, on faces as
// deep as they are wide.
TEST(faceGrid, aBoxReachingFarBeyondTheFacesGivesWayToTheirs)
{
    triMesh ball = sphere(12, 8, 4.0f);
    std::vector<gridFace> elements;
    for (unsigned f = 0; f < ball.fn(); ++f)
        elements.push_back(gridFace{f, 0});
    const box faces = ball.computedBoundingBoxRef(true);
    const float diagonal = (faces.maximum - faces.minimum).length();
    for (const auto& [beyond, overAll] : {std::pair{1.6f, true}, std::pair{2.4f, false}}) {
        box all = faces;
        all.add(faces.maximum + point(beyond * diagonal, 0, 0));
        faceGrid built, expected;
        built.build(all, {{&ball, &elements}}, 2.0f, 32);
        expected.setUp(overAll ? all : faces, 2.0f);
        EXPECT_EQ(built.bounds.minimum, expected.bounds.minimum) << beyond;
        EXPECT_EQ(built.bounds.maximum, expected.bounds.maximum) << beyond;
    }
}

// As many far faces as near ones: none is outlying and the grid spans
// them all. Its cell count, whose product of three axes used to overflow
// (no cells at all, read past the table), stays bounded by the faces, and
// the near and the far pair are both found.
TEST(faceGrid, nearAndFarFacesInEqualNumbersKeepABoundedGrid)
{
    for (const float far : {1e30f, 3e38f}) {
        SCOPED_TRACE(far);
        const float s = far * 1e-6f;
        triMesh a = makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {far, 0, 0}, {far + 2 * s, 0, 0}, {far, 0, 2 * s}},
            {{0, 1, 2}, {3, 4, 5}});
        triMesh b = makeMesh(
            {{0.2f, 0.2f, -1}, {0.2f, 0.2f, 1}, {0.3f, 0.1f, 0}, {far, -s, s}, {far + s, s, s}, {far + s, -s, -s}},
            {{0, 1, 2}, {3, 4, 5}});
        std::vector<gridFace> elements[2] = {{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}};
        box bounds;
        bounds.setNull();
        bounds.add(a.computedBoundingBoxRef(false));
        bounds.add(b.computedBoundingBoxRef(false));
        faceGrid g;
        g.build(bounds, {{&a, &elements[0]}, {&b, &elements[1]}}, 1.0f, 32);
        EXPECT_GE(g.cellCount(), 1u);
        // (About a million cells, not sixteen million.)
        EXPECT_LE(std::uint64_t(g.cellCount()), faceGrid::cellLimit(4));
        EXPECT_LE(g.cellCount(), 1u << 21);
        EXPECT_EQ(g.table.size(), std::size_t(g.cellCount()) + 1);

        unsigned count = 0;
        std::vector<unsigned> x, y;
        editing::computeTriangleIntersect(&a, &b, count, x, y, 1.0f, nullptr);
        std::set<std::pair<unsigned, unsigned>> reported;
        for (std::size_t i = 0; i < x.size(); ++i)
            reported.insert({x[i], y[i]});
        EXPECT_EQ(reported, (std::set<std::pair<unsigned, unsigned>>{{0, 0}, {1, 1}}));
    }
}

// Clustering lays the same grid: a few far faces leave the clusters of the
// others as they are.
TEST(cluster, aFewFarFacesLeaveTheGridAndTheClustersAsTheyAre)
{
    // Two dense patches of 72 faces 2 apart, cells of 0.5.
    triMesh dense;
    for (float x0 : {0.0f, 5.0f}) {
        const unsigned base = dense.vn();
        for (unsigned y = 0; y <= 6; ++y)
            for (unsigned x = 0; x <= 6; ++x)
                dense.addVertex(x0 + 0.5f * float(x), 0.5f * float(y), 0.1f * float(x % 2));
        for (unsigned y = 0; y < 6; ++y)
            for (unsigned x = 0; x < 6; ++x) {
                const unsigned a = base + y * 7 + x;
                dense.addQuadFace(a, a + 1, a + 8, a + 7);
            }
    }
    auto cells = [](triMesh& m) {
        std::vector<gridFace> r(m.fn());
        for (unsigned f = 0; f < m.fn(); ++f)
            r[f] = gridFace{f, 0};
        faceGrid g;
        g.build(finiteFaceBox(m.computedBoundingBoxRef(false), m), {{&m, &r}}, 0.5f, 9);
        return g.cellCount();
    };
    triMesh plain = dense;
    std::vector<std::vector<triMesh>> expected;
    editing::cluster({&plain}, 0.5f, expected);
    ASSERT_EQ(expected.size(), 2u);

    for (const point far : {point(1e4f, 0, 0), point(1e30f, 0, 0), point(0, 0, -1e30f)}) {
        SCOPED_TRACE(testing::Message() << far.x << " " << far.y << " " << far.z);
        // Three lone triangles around the far point.
        triMesh m = dense;
        for (int i = 0; i < 3; ++i) {
            const unsigned v = m.addVertex(far + point(0, float(i), 0));
            m.addVertex(far + point(1, float(i), 0));
            m.addVertex(far + point(0, float(i) + 1, 0));
            m.addTriFace(v, v + 1, v + 2);
        }
        EXPECT_EQ(cells(m), cells(plain));
        std::vector<std::vector<triMesh>> got;
        editing::cluster({&m}, 0.5f, got);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t g = 0; g < got.size(); ++g) {
            ASSERT_EQ(got[g].size(), 1u);
            EXPECT_EQ(faces(got[g][0]), faces(expected[g][0]));
            EXPECT_EQ(got[g][0].getVertexPositionVector(), expected[g][0].getVertexPositionVector());
        }

        // A far vertex on the mesh: its long faces cross the grid but do
        // not stretch it.
        triMesh pulled = dense;
        pulled.getVertexPositionVector()[48] = far;
        EXPECT_EQ(cells(pulled), cells(plain));
        std::vector<std::vector<triMesh>> out;
        editing::cluster({&pulled}, 0.5f, out);
        EXPECT_FALSE(out.empty());
    }
}

// Far vertices of any number, pointing any way, on either mesh (a corrupt
// coordinate pulls a vertex and the faces around it far away) used to
// stretch the grid when they were more than the few kept apart: a hundred
// took gigabytes of links, two pointing different ways put every face in a
// few cells. The grid stays the one over the other faces, with its links a
// few a face, for the triangle intersection and the clustering alike, and
// every pair that meets is still found.
TEST(faceGrid, farVerticesOfAnyNumberOnEitherMeshKeepTheGridOfTheRest)
{
    const triMesh floor = grid(16);
    triMesh wall = grid(16);
    for (point& p : wall.getVertexPositionVector())
        p = point(8.3f + 0.05f * p.x, p.y, p.x - 8.0f);
    const float cell = 0.25f;
    struct built {
        std::uint32_t cells;
        std::size_t links, outside;
    };
    auto gridOf = [&](triMesh& a, triMesh& b, std::size_t most) {
        std::vector<gridFace> elements[2];
        triMesh* meshes[2] = {&a, &b};
        box bounds;
        bounds.setNull();
        for (int m = 0; m < 2; ++m) {
            for (unsigned f = 0; f < meshes[m]->fn(); ++f)
                elements[m].push_back(gridFace{f, m});
            bounds.add(finiteFaceBox(meshes[m]->computedBoundingBoxRef(false), *meshes[m]));
        }
        faceGrid g;
        g.build(bounds, {{&a, &elements[0]}, {&b, &elements[1]}}, cell, most);
        return built{g.cellCount(), g.links.size(), g.outside.size()};
    };
    // Inner vertices of a 17 x 17 mesh, pulled out along `ways` in turn,
    // from the `skip`th of them on.
    auto pulled = [](triMesh m, int count, const std::vector<point>& ways, float far, int skip) {
        for (int i = 0; i < count; ++i) {
            // Apart: no two share a face.
            const int at = i + skip;
            const unsigned v = 17 * unsigned(1 + 2 * (at / 8)) + unsigned(1 + 2 * (at % 8));
            m.getVertexPositionVector()[v] = ways[std::size_t(i) % ways.size()] * (far * (1.0f + 0.01f * float(i)));
        }
        return m;
    };
    triMesh cleanFloor = floor, cleanWall = wall;
    const built clean = gridOf(cleanFloor, cleanWall, 32);
    ASSERT_EQ(clean.outside, 0u);

    struct row {
        const char* name;
        int onFloor, onWall;
        std::vector<point> floorWays, wallWays;
        float far;
        int wallSkip = 0; // the wall's far faces other than the floor's
    };
    const point x(1, 0, 0), y(0, 1, 0), diagonal(1, 1, 1);
    for (const row& r : std::vector<row>{{"two ways", 2, 0, {x, y}, {}, 1e30f},
             {"one on each mesh", 1, 1, {x}, {point(0, -1, 0)}, 1e30f}, {"forty one way", 40, 0, {diagonal}, {}, 1e30f},
             {"forty one way, nearer", 40, 0, {diagonal}, {}, 1e3f},
             {"twenty on each mesh", 20, 20, {diagonal}, {diagonal}, 1e5f},
             {"twenty on each mesh, other faces", 20, 20, {diagonal}, {diagonal}, 1e5f, 1}}) {
        SCOPED_TRACE(r.name);
        triMesh badFloor = pulled(floor, r.onFloor, r.floorWays, r.far, 0);
        triMesh badWall = pulled(wall, r.onWall, r.wallWays, r.far, r.wallSkip);
        // Six faces around each pulled vertex.
        const std::size_t farFaces = 6 * std::size_t(r.onFloor + r.onWall);
        for (const std::size_t most : {32u, 9u}) {
            const built bad = gridOf(badFloor, badWall, most);
            EXPECT_EQ(bad.cells, clean.cells);
            EXPECT_EQ(bad.outside, farFaces);
            // A far face crosses the grid in a band of cells.
            EXPECT_LE(bad.links, clean.links + farFaces * 4096);
        }

        unsigned count = 0;
        std::vector<unsigned> a, b;
        editing::computeTriangleIntersect(&badFloor, &badWall, count, a, b, cell, nullptr);
        std::set<std::pair<unsigned, unsigned>> reported;
        for (std::size_t i = 0; i < a.size(); ++i)
            reported.insert({a[i], b[i]});
        const auto accepted = bruteForcePairs(badFloor, badWall);
        EXPECT_TRUE(std::includes(accepted.begin(), accepted.end(), reported.begin(), reported.end()));
        // Every pair of faces near the grid that meet is found, and far faces
        // of the two meshes that share their far corners meet.
        std::size_t farPairs = 0;
        for (const auto& [f, g] : accepted) {
            box both;
            const box fa = faceBoxOf(badFloor, f), gb = faceBoxOf(badWall, g);
            if (!VYR::MATH::intersection<float>::axisAlignedBox3AxisAlignedBox3(fa, gb, both))
                continue;
            // (With corners far out the triangle test in float accepts faces
            // that pass each other by.)
            const bool far = (fa.maximum - fa.minimum).length() > 100.0f || (gb.maximum - gb.minimum).length() > 100.0f;
            // Faces that both reach outside the grid meet there as in one
            // more cell.
            const bool bothFar
                = (fa.maximum - fa.minimum).length() > 100.0f && (gb.maximum - gb.minimum).length() > 100.0f;
            if (!far || r.far < 1e4f || bothFar) {
                EXPECT_TRUE(reported.count({f, g})) << f << " " << g;
            }
            farPairs += far && reported.count({f, g});
        }
        if (r.onWall > 2 || r.far < 1e4f) {
            EXPECT_GT(farPairs, 0u);
        }
    }
}

// The difference compares faces that share a cell: a face of the first mesh
// near the second only across a cell border stays. Far vertices on the
// second mesh pointing different ways leave the cells, and so the answer,
// as they are.
TEST(difference, farFacesOfTheOtherMeshLeaveTheCellsAndTheAnswer)
{
    // Faces of 0.3 over [0, 2.4]: three cells of 1 along x and y, the first
    // border near x = 0.79; a small triangle just beyond it.
    triMesh first = grid(8);
    for (point& p : first.getVertexPositionVector())
        p = p * 0.3f;
    const triMesh second = makeMesh({{0.80f, 0.4f, 0.05f}, {0.82f, 0.4f, 0.05f}, {0.81f, 0.42f, 0.05f}}, {{0, 1, 2}});
    const float distance = 0.35f;
    std::size_t nearFaces = 0;
    const point c = (second.vPos(0, 0) + second.vPos(0, 1) + second.vPos(0, 2)) * 0.33333334f;
    for (unsigned f = 0; f < first.fn(); ++f) {
        const point d = (first.vPos(f, 0) + first.vPos(f, 1) + first.vPos(f, 2)) * 0.33333334f - c;
        nearFaces += d.dot(d) < distance * distance;
    }
    triMesh cleanFirst = first, cleanSecond = second, expected;
    editing::difference(cleanFirst, cleanSecond, distance, 1.0f, expected);
    // Some face near the triangle stays: the grid decides.
    ASSERT_GT(first.fn() - expected.fn(), 0u);
    ASSERT_LT(first.fn() - expected.fn(), nearFaces);

    for (const float far : {1e5f, 1e30f}) {
        SCOPED_TRACE(far);
        triMesh spoiled = second;
        const unsigned v = spoiled.addVertex(point(far, 0, 0));
        spoiled.addVertex(point(0, -far, 0));
        spoiled.addTriFace(0, 1, v);
        spoiled.addTriFace(1, 2, v + 1);
        // Its reference box as a loaded model has it.
        spoiled.computedBoundingBoxRef(true);
        triMesh out;
        editing::difference(first, spoiled, distance, 1.0f, out);
        EXPECT_EQ(faces(out), faces(expected));
        EXPECT_EQ(out.getVertexPositionVector(), expected.getVertexPositionVector());
    }

    // Many far triangles on both meshes, each with a copy in the other:
    // they meet outside the cells, and every one goes.
    triMesh pulled = grid(16);
    for (unsigned i = 0; i < 80; ++i) {
        const point at(1e5f + 10.0f * float(i), 0, 0);
        const unsigned v = pulled.addVertex(at);
        pulled.addVertex(at + point(1, 0, 0));
        pulled.addVertex(at + point(0, 1, 0));
        pulled.addTriFace(v, v + 1, v + 2);
    }
    pulled.computedBoundingBoxRef(true);
    triMesh copy = pulled, out;
    for (const float cell : {0.0f, 1.0f}) {
        SCOPED_TRACE(cell);
        if (cell > 0.0f)
            editing::difference(pulled, copy, 0.1f, cell, out);
        else
            editing::difference(pulled, copy, 0.1f, out);
        EXPECT_EQ(out.fn(), 0u);
    }
}
