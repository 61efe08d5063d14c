#include "engine/spatial/kdTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace VYR::MATH::SPATIAL;

namespace {

struct cloud {
    std::vector<float> xyz; // three floats a point
    std::vector<const float*> refs;
    kdTree tree;
    void add(float x, float y, float z) { xyz.insert(xyz.end(), {x, y, z}); }
    void build()
    {
        refs.clear();
        for (std::size_t i = 0; i < xyz.size(); i += 3)
            refs.push_back(xyz.data() + i);
        kdTreeBuild(tree, refs.data(), unsigned(refs.size()));
    }
    const float* query(const float* p, float limit, const kdTreeCompatFunc* filter = nullptr) const
    {
        kdTreeQuery q;
        q.start(p, limit, filter);
        kdTreeBallQuery(tree, q);
        return q.closest;
    }
};

float dist2(const float* a, const float* b)
{
    const float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

struct rejectAll : kdTreeCompatFunc {
    bool operator()(const float*) const override { return false; }
};
struct rejectOne : kdTreeCompatFunc {
    const float* rejected;
    explicit rejectOne(const float* r) : rejected(r) { }
    bool operator()(const float* p) const override { return p != rejected; }
};

// The nearest point by brute force over every point of the cloud: the
// strictly nearest under the limit other than the filtered one, the first
// met on a tie.
const float* bruteNearest(const cloud& c, const float* p, float limit, const float* filtered)
{
    float best = limit * limit;
    const float* expected = nullptr;
    for (std::size_t i = 0; i < c.xyz.size(); i += 3) {
        const float* pt = c.xyz.data() + i;
        if (pt == filtered)
            continue;
        const float d = dist2(pt, p);
        if (d < best)
            best = d, expected = pt;
    }
    return expected;
}

} // namespace

TEST(kdTree, nearestEqualsBruteForceWithAndWithoutLimitAndFilter)
{
    // Scans are spaced well under a unit and asked with limits under one,
    // where a distance and its square differ most; the wide cloud spaces its
    // points some units apart. Each asks with limits that find a point or
    // none, and without a limit.
    struct scale {
        const char* name;
        float half, flat; // the box: [-half, half]² × [-half·flat, half·flat]
        int points, queries;
        std::vector<float> limits;
    };
    const scale scales[] = {
        {"wide", 30, 0.2f, 5000, 300, {INFINITY, 0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f}},
        {"scan", 1, 0.2f, 20000, 2000, {0.3f, 0.05f, 0.01f, 0.3f, INFINITY}},
    };
    for (const scale& s : scales) {
        SCOPED_TRACE(s.name);
        cloud c;
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> u(-s.half, s.half);
        for (int i = 0; i < s.points; ++i)
            c.add(u(rng), u(rng), u(rng) * s.flat);
        for (int i = 0; i < 40; ++i)
            c.add(s.half / 30, s.half / 15, s.half / 10); // a clump of coinciding points
        c.build();
        int found = 0;
        for (int q = 0; q < s.queries; ++q) {
            const float p[3] = {u(rng), u(rng), u(rng) * s.flat};
            const float limit = s.limits[std::size_t(q) % s.limits.size()];
            const float* filtered = c.xyz.data() + 3 * (q % s.points);
            const rejectOne filter(filtered);
            for (const kdTreeCompatFunc* f :
                {static_cast<const kdTreeCompatFunc*>(nullptr), static_cast<const kdTreeCompatFunc*>(&filter)}) {
                const float* expected = bruteNearest(c, p, limit, f ? filtered : nullptr);
                const float* got = c.query(p, limit, f);
                ASSERT_EQ(got == nullptr, expected == nullptr) << q;
                if (got) {
                    ++found;
                    EXPECT_EQ(dist2(got, p), dist2(expected, p)) << q;
                    if (f) {
                        EXPECT_NE(got, filtered);
                    }
                }
            }
        }
        // Most queries find a point, so the comparison is not between nulls.
        EXPECT_GT(found, s.queries);
    }
}

TEST(kdTree, tiesAreStrictAndTheLimitIsExcluded)
{
    cloud c;
    for (int i = 0; i < 6; ++i)
        c.add(float(i), 0, 0);
    c.build(); // a single leaf: every point compared in order
    const float p[3] = {2.5f, 0, 0};
    // Points 2 and 3 tie at 0.5; the one met first wins.
    const float* got = c.query(p, 10);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 2.0f);
    // At exactly the limit nothing is returned.
    EXPECT_EQ(c.query(p, 0.5f), nullptr);
    EXPECT_NE(c.query(p, std::nextafter(0.5f, 1.0f)), nullptr);
    const rejectAll none;
    EXPECT_EQ(c.query(p, INFINITY, &none), nullptr);
}

TEST(kdTree, aQueryOnTheSplitPlaneVisitsChild1First)
{
    // The box is widest along x, split at x = 0; the query lies on the plane,
    // equally far from a point on either side: child1 (below) wins the tie.
    cloud c;
    for (int i = 0; i < 8; ++i)
        c.add(i % 2 ? 5.0f : -5.0f, float(i / 2) * 0.1f, 0);
    c.add(-1, 4, 0);
    c.add(1, 4, 0);
    c.build();
    ASSERT_EQ(c.tree.nodes[0].count, 0);
    EXPECT_EQ(c.tree.nodes[0].inner.axis, 0);
    EXPECT_EQ(c.tree.nodes[0].inner.split, 0.0f);
    const float p[3] = {0, 4, 0};
    const float* got = c.query(p, INFINITY);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], -1.0f);
}

TEST(kdTree, buildPermutesTheReferencesAndEndsOnCoincidingPoints)
{
    cloud c;
    for (int i = 0; i < 1000; ++i)
        c.add(7, 7, 7);
    for (int i = 0; i < 9; ++i)
        c.add(float(i), 7, 7);
    c.build();
    std::vector<const float*> sorted = c.refs, input;
    for (std::size_t i = 0; i < c.xyz.size(); i += 3)
        input.push_back(c.xyz.data() + i);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, input);
    EXPECT_EQ(c.tree.refs, c.refs);
    for (const kdTreeNode& n : c.tree.nodes)
        EXPECT_LE(n.count, 7);
    // The root is an inner node; its radius is half the diagonal of the box
    // of all points, [0, 8] x {7} x {7}, widened by a few ulps.
    ASSERT_EQ(c.tree.nodes[0].count, 0);
    EXPECT_NEAR(c.tree.rootRadius(), 4.0f, 1e-4f);
    // The coinciding points are halved by count, so the tree stays shallow.
    int deepest = 0;
    std::vector<std::pair<std::uint32_t, int>> open{{0u, 1}};
    while (!open.empty()) {
        const auto [id, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        const kdTreeNode& n = c.tree.nodes[id];
        if (n.count == 0) {
            open.push_back({n.inner.child1, depth + 1});
            open.push_back({n.inner.child2, depth + 1});
        }
    }
    EXPECT_LE(deepest, 20);
    const float p[3] = {7.2f, 7, 7};
    const float* got = c.query(p, INFINITY);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 7.0f);
    cloud empty;
    empty.build();
    EXPECT_EQ(empty.query(p, INFINITY), nullptr);
}
