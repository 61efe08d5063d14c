/*
 * Checks the terrain height grid from sizing to interpolation. A map is sized with set(), filled
 * with setValue(), and then compute() derives the vertices and normals that the later queries
 * read. The tests follow that order and also probe its edges: sizes that are refused, queries made
 * too early, and positions or indices outside the grid. Expected values come from simple height
 * functions whose planes, normals and indices can be worked out by hand.
 */
#include "engine/scene/terrain/heightMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using VYR::TERRAIN::MAP::heightMap;
using p3 = VYR::MATH::point3<float>;

namespace {

// A computed level-n map with the given height function of (column, row).
template <class F> heightMap makeMap(int level, F height)
{
    // The callers' queries rely on this set() succeeding, so a refused level is reported here, at
    // its source.
    heightMap m;
    EXPECT_TRUE(m.set(level, 0.0f));
    for (unsigned z = 0; z < m.getHeight(); ++z)
        for (unsigned x = 0; x < m.getWidth(); ++x)
            m.setValue(x, z, height(x, z));
    // This has to come after the last setValue(), since vertices and normals are taken from the
    // heights as they stand at this call.
    m.compute();
    return m;
}

} // namespace

TEST(heightMap, setByLevelSizesValuesAndLists)
{
    heightMap m;
    // Level n has 2^n cells and 2^n + 1 points a side. Level 7 therefore gives 129 * 129 = 16641
    // points and 128 * 128 cells with two triangles each, which makes 32768 faces and 98304
    // indices. The lists have these sizes after set() alone, before any compute().
    ASSERT_TRUE(m.set(7, 0.5f));
    EXPECT_EQ(m.getWidth(), 129u);
    EXPECT_EQ(m.getHeight(), 129u);
    EXPECT_EQ(m.getLevel(), 7);
    for (unsigned i = 0; i < 16641; ++i)
        ASSERT_EQ(m.getValue(i), 0.5f);
    EXPECT_EQ(m.getVertexNumber(), 16641u);
    EXPECT_EQ(m.getNormals().size(), 16641u);
    EXPECT_EQ(m.getIndexNumber(), 98304u);
    EXPECT_EQ(m.getFaceNumber(), 32768u);
}

TEST(heightMap, setBySidesShrinksToTheLargestLevelSideAndRefusesOthers)
{
    heightMap m;
    // A side of 100 points has 99 cells. The largest power of two that fits is 64, so the map ends
    // up with 65 points a side at level 6.
    ASSERT_TRUE(m.set(100u, 100u, 2.0f));
    EXPECT_EQ(m.getWidth(), 65u);
    EXPECT_EQ(m.getLevel(), 6);
    EXPECT_EQ(m.getIndexNumber(), 6u * 64 * 64);

    // Refusals leave the map as it was.
    EXPECT_FALSE(m.set(64u, 65u, 1.0f));
    EXPECT_FALSE(m.set(0u, 0u, 1.0f));
    EXPECT_FALSE(m.set(1u, 1u, 1.0f));
    EXPECT_FALSE(m.set(heightMap::LEVEL_NONE, 1.0f));
    EXPECT_FALSE(m.set(-3, 1.0f));
    EXPECT_FALSE(m.set(heightMap::maxLevel + 1, 1.0f));
    EXPECT_EQ(m.getWidth(), 65u);
    EXPECT_EQ(m.getValue(0u), 2.0f);

    // The smallest map: two by two heights, one cell.
    ASSERT_TRUE(m.set(2u, 2u, 1.0f));
    EXPECT_EQ(m.getLevel(), 0);
    EXPECT_EQ(m.getIndexNumber(), 6u);

    m.clear();
    EXPECT_EQ(m.getWidth(), 0u);
    EXPECT_EQ(m.getLevel(), -1);
    EXPECT_EQ(m.getVertexNumber(), 0u);
    EXPECT_EQ(m.getIndexNumber(), 0u);
}

// The level is log2(side - 1) rounded down, because a side has one cell fewer than it has points.
// Side 4 has 3 cells and stays at level 1, side 5 has 4 cells and reaches level 2, and a side
// below 2 has no cell and yields -1.
TEST(heightMap, levelForSideIsTheExactIntegerLog)
{
    // Single-precision logarithms give 12 and 14 for the two large sides.
    const struct {
        unsigned side;
        int level;
    } cases[] = {
        {0, -1},
        {1, -1},
        {2, 0},
        {3, 1},
        {4, 1},
        {5, 2},
        {65, 6},
        {100, 6},
        {129, 7},
        {1025, 10},
        {8192, 12},
        {8193, 13},
        {32768, 14},
        {32769, 15},
        {4294967295u, 31},
    };
    for (const auto& c : cases)
        EXPECT_EQ(heightMap::levelForSide(c.side), c.level) << c.side;
}

TEST(heightMap, computeOnAFlatMapGivesUpNormalsGridVerticesAndTwoTrianglesPerCell)
{
    const heightMap m = makeMap(4, [](unsigned, unsigned) { return 3.0f; });
    const unsigned s = m.getWidth();
    for (unsigned i = 0; i < m.getVertexNumber(); ++i) {
        const p3 n = m.getNormal(i);
        ASSERT_EQ(n.x, 0.0f);
        ASSERT_EQ(n.y, 1.0f);
        ASSERT_EQ(n.z, 0.0f);
    }
    const p3 v = m.getVertex(5, 7);
    EXPECT_EQ(v.x, 5.0f);
    EXPECT_EQ(v.y, 3.0f);
    EXPECT_EQ(v.z, 7.0f);
    // The first cell is split between its right and lower corners, 1 and s: one triangle holds
    // corner 0, the other corner s + 1. Both list their corners in the same turning direction,
    // which reordering the indices could break.
    const unsigned first[6] = {0, s, 1, s, s + 1, 1};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(m.getIndex(i), first[i]);
    for (unsigned i = 0; i < m.getIndexNumber(); ++i)
        ASSERT_LT(m.getIndex(i), s * s);
    // Cell (column 2, row 3).
    const unsigned c = 2 + s * 3, base = 6 * (3 * (s - 1) + 2);
    // With s = 17 the corner c is 2 + 17 * 3 = 53. Rows hold 16 cells of 6 indices each, so the
    // cell's indices start at 6 * (3 * 16 + 2) = 300.
    const unsigned cell[6] = {c, c + s, c + 1, c + s, c + s + 1, c + 1};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(m.getIndex(base + i), cell[i]);
}

TEST(heightMap, normalsAreAreaWeightedUnitVectors)
{
    // A plane rising along x: every normal is the plane's.
    const heightMap slope = makeMap(3, [](unsigned x, unsigned) { return 0.5f * float(x); });
    // For y = 0.5x the upward normal is (-0.5, 1, 0) before scaling to unit length. Border points
    // touch fewer triangles than inner ones but must give the same result, as all the triangles
    // lie in one plane.
    const p3 expected = p3(-0.5f, 1.0f, 0.0f).normalize();
    for (unsigned i = 0; i < slope.getVertexNumber(); ++i) {
        const p3 n = slope.getNormal(i);
        ASSERT_NEAR(n.x, expected.x, 1e-6f);
        ASSERT_NEAR(n.y, expected.y, 1e-6f);
        ASSERT_NEAR(n.z, 0.0f, 1e-6f);
    }
}

TEST(heightMap, lerpHeightIsRefusedOutsideTheLastCellAndBeforeCompute)
{
    float h = 0;
    heightMap empty;
    EXPECT_FALSE(empty.getLerpHeight(0.5f, 0.5f, h));
    heightMap raw; // sized, not computed: its vertices are all zero
    raw.set(3, 1.0f);
    EXPECT_FALSE(raw.getLerpHeight(0.5f, 0.5f, h));

    const heightMap m = makeMap(3, [](unsigned, unsigned) { return 1.0f; });
    const float s1 = float(m.getWidth() - 1);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A position needs a cell to its right and below, so s1 itself is already out although grid
    // points exist there. NaN compares false with everything, so a range check has to be written
    // to reject it, and 1e30 has to be rejected before it is converted to an integer cell number.
    const float refused[][2] = {{s1, 0}, {0, s1}, {-0.001f, 0}, {0, -0.001f}, {nan, 0}, {0, nan}, {1e30f, 1}};
    for (const auto& q : refused)
        EXPECT_FALSE(m.getLerpHeight(q[0], q[1], h)) << q[0] << ", " << q[1];
    EXPECT_TRUE(m.getLerpHeight(s1 - 0.001f, s1 - 0.001f, h));
    EXPECT_FLOAT_EQ(h, 1.0f);
}

TEST(heightMap, lerpHeightIsExactAtGridPoints)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-20.0f, 40.0f);
    heightMap m;
    m.set(4, 0.0f);
    for (unsigned i = 0; i < m.getWidth() * m.getHeight(); ++i)
        m.setValue(i, u(rng));
    m.compute();
    // Both loops stop one short of the far edge, because positions on the last row or column are
    // refused.
    for (unsigned z = 0; z + 1 < m.getHeight(); ++z)
        for (unsigned x = 0; x + 1 < m.getWidth(); ++x) {
            float h = 0;
            ASSERT_TRUE(m.getLerpHeight(float(x), float(z), h));
            ASSERT_NEAR(h, m.getValue(x, z), 1e-4f) << x << ", " << z;
        }
}

TEST(heightMap, lerpHeightLiesOnTheDrawnTriangleOnBothSidesOfBothDiagonals)
{
    // Corners of every cell differ, so each triangle choice gives its own plane.
    const heightMap m = makeMap(2, [](unsigned x, unsigned z) { return float((x * 7 + z * 3 + x * z * 5) % 11); });
    auto H = [&](unsigned x, unsigned z) { return m.getValue(x, z); };
    struct probe {
        unsigned g, h;
        float fx, fz;
    };
    const probe probes[] = {
        {1, 0, 0.2f, 0.3f},
        {1, 0, 0.8f, 0.7f}, // even row, diagonal (g + 1, h)-(g, h + 1)
        {2, 2, 0.1f, 0.6f},
        {2, 2, 0.9f, 0.4f},
        {0, 1, 0.2f, 0.7f},
        {0, 1, 0.7f, 0.2f}, // odd row, diagonal (g, h)-(g + 1, h + 1)
        {3, 3, 0.4f, 0.9f},
        {3, 3, 0.6f, 0.1f},
    };
    for (const probe& p : probes) {
        // The cell's corners are a and b on row h, with c and d below them. For the first probe a
        // = 7, b = 3 and c = 4, so dx = -4, dz = -3 and the expected height is 7 - 4 * 0.2 - 3 *
        // 0.3 = 5.3.
        const float a = H(p.g, p.h), b = H(p.g + 1, p.h), c = H(p.g, p.h + 1), d = H(p.g + 1, p.h + 1);
        float expected, dx, dz;
        // In an even row fx + fz tells which side of the diagonal the point is on. The far
        // triangle lacks corner a, so its plane is measured back from d.
        if (p.h % 2 == 0) {
            if (p.fx + p.fz < 1.0f)
                dx = b - a, dz = c - a, expected = a + dx * p.fx + dz * p.fz;
            else
                dx = d - c, dz = d - b, expected = d - dx * (1 - p.fx) - dz * (1 - p.fz);
        } else {
            // In an odd row both triangles contain a, so both planes start there. They differ in
            // which edges supply the slopes: c to d and a to c when fz is larger, otherwise a to b
            // and b to d.
            if (p.fz > p.fx)
                dx = d - c, dz = c - a, expected = a + dz * p.fz + dx * p.fx;
            else
                dx = b - a, dz = d - b, expected = a + dx * p.fx + dz * p.fz;
        }
        p3 n;
        float h = 0;
        ASSERT_TRUE(m.getLerpHeight(float(p.g) + p.fx, float(p.h) + p.fz, n, h));
        EXPECT_NEAR(h, expected, 1e-4f) << p.g << ", " << p.h << " at " << p.fx << ", " << p.fz;
        // A plane that rises by dx along x and by dz along z has the upward normal (-dx, 1, -dz).
        const p3 up = p3(-dx, 1.0f, -dz).normalize();
        EXPECT_NEAR(n.x, up.x, 1e-5f);
        EXPECT_NEAR(n.y, up.y, 1e-5f);
        EXPECT_NEAR(n.z, up.z, 1e-5f);
    }
}

TEST(heightMap, cloneCopiesHeightsAndLists)
{
    const heightMap m = makeMap(3, [](unsigned x, unsigned z) { return float(x + 2 * z); });
    heightMap copy;
    // The target starts larger and with other heights, so the checks below fail if clone() keeps
    // its old size or contents.
    copy.set(5, 9.0f);
    ASSERT_TRUE(m.clone(copy));
    EXPECT_EQ(copy.getWidth(), m.getWidth());
    EXPECT_EQ(copy.getLevel(), 3);
    EXPECT_EQ(copy.getValue(4, 5), 14.0f);
    EXPECT_EQ(copy.getVertex(4, 5).y, 14.0f);
    EXPECT_EQ(copy.getIndices(), m.getIndices());
    EXPECT_EQ(copy.getNormal(3, 3).y, m.getNormal(3, 3).y);

    heightMap none;
    // Cloning a map that was never sized returns false but still empties the target, unlike a
    // refused set(), which leaves its map alone.
    EXPECT_FALSE(none.clone(copy));
    EXPECT_EQ(copy.getWidth(), 0u);
}

TEST(heightMap, accessorsOutOfRangeAssertAndYieldZero)
{
    const heightMap m = makeMap(2, [](unsigned, unsigned) { return 4.0f; });
    // The non-zero starting values of v and i make a returned zero distinguishable from a variable
    // that was never assigned.
    p3 v(1, 1, 1);
    // Level 2 has 5 * 5 = 25 points, so 25 is the first index past the end.
    EXPECT_DEBUG_DEATH(v = m.getVertex(25u), "index out of range");
    EXPECT_DEBUG_DEATH(v = m.getNormal(5u, 4u), "index out of range");
    unsigned i = 7;
    EXPECT_DEBUG_DEATH(i = m.getIndex(m.getIndexNumber()), "index out of range");
#ifdef NDEBUG
    // With asserts on, the death checks run their statement in a child process, so v and i keep
    // their starting values here. Only with NDEBUG does the assignment happen in this process,
    // where the fallback zeros can be seen.
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(i, 0u);
#else
    (void)i;
#endif
}
