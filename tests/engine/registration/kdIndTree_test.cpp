#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/registration/kdIndTree.h"

namespace {

using point = KDindtree::point;

std::unique_ptr<KDindtree> build(const std::vector<point>& p, const std::vector<point>& n)
{
    return std::unique_ptr<KDindtree>(buildKdTree(p.data(), n.data(), int(p.size())));
}

std::vector<point> line(int count)
{
    std::vector<point> p;
    for (int k = 0; k < count; ++k)
        p.push_back({float(k), 0.5f * float(k % 3), 0});
    return p;
}

TEST(kdIndTree, sixteenPointsStayOneLeafAndSeventeenSplit)
{
    const std::vector<point> up(17, point(0, 0, 1));
    auto p16 = line(16);
    auto t16 = build(p16, up);
    EXPECT_EQ(t16->count, 16);
    EXPECT_EQ(t16->left, nullptr);
    auto p17 = line(17);
    auto t17 = build(p17, up);
    EXPECT_EQ(t17->count, 0);
    ASSERT_NE(t17->left, nullptr);
    ASSERT_NE(t17->right, nullptr);
    EXPECT_EQ(t17->left->count + t17->right->count, 17);
    EXPECT_EQ(t17->splitAxis, 0);
    EXPECT_FLOAT_EQ(t17->splitValue, 8.0f);

    // The widest axis splits; of two equally wide axes the first one does.
    const struct {
        point extent;
        int axis;
    } widths[] = {{{4, 4, 1}, 0}, {{1, 4, 4}, 1}, {{4, 1, 4}, 0}, {{1, 2, 4}, 2}, {{3, 2, 1}, 0}};
    for (const auto& w : widths) {
        std::vector<point> cloud;
        for (int k = 0; k < 17; ++k) {
            const float f = float(k) / 16.0f;
            cloud.push_back({w.extent.x * f, w.extent.y * float(k % 2), w.extent.z * (1.0f - f)});
        }
        auto t = build(cloud, up);
        ASSERT_EQ(t->count, 0);
        EXPECT_EQ(t->splitAxis, w.axis) << w.extent.x << " " << w.extent.y << " " << w.extent.z;
    }
}

TEST(kdIndTree, identicalPointsKeepOnlyTheFirstIndex)
{
    const std::vector<point> p(100, point(1, 2, 3));
    const std::vector<point> n(100, point(0, 0, 1));
    auto t = build(p, n);
    ASSERT_EQ(t->count, 1);
    EXPECT_EQ(t->indices[0], 0);
    int best = -1;
    float dist = 1.0f;
    EXPECT_TRUE(t->findNearest(p.data(), n.data(), {1, 2, 3.5f}, {0, 0, 1}, best, dist));
    EXPECT_EQ(best, 0);
    EXPECT_FLOAT_EQ(dist, 0.5f);
}

TEST(kdIndTree, normalsDecideWhatMatches)
{
    auto p = line(40);
    std::vector<point> n(40, point(0, 0, 1));
    auto t = build(p, n);
    int best = -1;
    float dist = 100.0f;
    // Opposite normals: nothing, however close.
    EXPECT_FALSE(t->findNearest(p.data(), n.data(), p[7], {0, 0, -1}, best, dist));
    EXPECT_EQ(best, -1);
    EXPECT_EQ(dist, 100.0f);
    // Right at the 45 degree limit: the normal test is strict against 0.70710684530167545.
    const struct {
        point normal;
        bool found;
    } cases[] = {
        {{0, 0.70710677f, 0.70710683f}, false}, // dot 0.70710683 < limit
        {{0, 0.70710677f, 0.70710689f}, true},  // dot 0.70710689 > limit
        {{0, 0.6f, 0.8f}, true},
    };
    for (const auto& c : cases) {
        best = -1;
        dist = 100.0f;
        EXPECT_EQ(t->findNearest(p.data(), n.data(), p[7], c.normal, best, dist), c.found) << c.normal.z;
    }
}

TEST(kdIndTree, distanceIsStrict)
{
    auto p = line(20);
    const std::vector<point> n(20, point(0, 0, 1));
    auto t = build(p, n);
    int best = -1;
    float dist = 1.0f;
    // The closest point is exactly 1 away.
    EXPECT_FALSE(t->findNearest(p.data(), n.data(), {3, 0, 1}, {0, 0, 1}, best, dist));
    EXPECT_EQ(best, -1);
    dist = 1.0001f;
    EXPECT_TRUE(t->findNearest(p.data(), n.data(), {3, 0, 1}, {0, 0, 1}, best, dist));
    EXPECT_EQ(best, 3);
}

TEST(kdIndTree, parallelNormalsGiveZeroConeWithFortyFiveDegreeLimit)
{
    auto p = line(50);
    const point axis = point(1, 2, 2) * (1.0f / 3.0f);
    const std::vector<point> n(50, axis);
    auto t = build(p, n);
    EXPECT_NEAR(t->coneAngle, 0.0f, 1e-3f);
    EXPECT_NEAR(t->coneAxis.x, axis.x, 1e-5f);
    EXPECT_NEAR(t->coneAxis.z, axis.z, 1e-5f);
    EXPECT_NEAR(t->coneCosLimit, std::cos(0.78539816f), 1e-3f);
    // Opposite normals widen the cone to the whole sphere, and the root's
    // cone still holds its children's.
    std::vector<point> mixed(50, point(0, 0, 1));
    mixed[30] = point(0, 0, -1);
    auto w = build(p, mixed);
    EXPECT_FLOAT_EQ(w->coneAngle, 3.14159265f);
    EXPECT_EQ(w->coneCosLimit, -1.0f);
}

TEST(kdIndTree, agreesWithBruteForceOnRandomClouds)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<point> p, n;
    for (int k = 0; k < 3000; ++k) {
        p.push_back({u(gen) * 10, u(gen) * 10, u(gen)});
        n.push_back(point(u(gen), u(gen), u(gen) + 1.5f).normalize());
    }
    auto t = build(p, n);
    for (int q = 0; q < 300; ++q) {
        const point query(u(gen) * 11, u(gen) * 11, u(gen) * 2);
        const point qn = point(u(gen), u(gen), u(gen) + 1.0f).normalize();
        const float radius = 0.2f + 2.0f * std::fabs(u(gen));
        int expected = -1;
        float best2 = radius * radius;
        for (int k = 0; k < int(p.size()); ++k) {
            const float d2 = (p[k] - query).squaredLength();
            if (d2<best2&& double(n[k].dot(qn))> KDindtree::normalLimit) {
                best2 = d2;
                expected = k;
            }
        }
        int found = -1;
        float dist = radius;
        t->findNearest(p.data(), n.data(), query, qn, found, dist);
        EXPECT_EQ(found, expected) << q;
    }
}

} // namespace

namespace {

const point families[] = {point(0, 0, 1), point(0.6f, 0, 0.8f), point(0, -1, 0)};

// A 24 x 24 x 6 grid, half a unit apart across and a quarter up, its normals
// about one of the three families by block, and its tree; the generator
// goes on to draw the queries. With copies, every third point appears twice
// more at the same place, once with its own normal and once with another.
struct gridCloud {
    std::mt19937 gen;
    std::uniform_real_distribution<float> u{-1.0f, 1.0f};
    std::vector<point> p, n;
    std::unique_ptr<KDindtree> t;

    explicit gridCloud(unsigned seed, bool copies = false) : gen(seed)
    {
        for (int x = 0; x < 24; ++x)
            for (int y = 0; y < 24; ++y)
                for (int z = 0; z < 6; ++z) {
                    p.push_back({0.5f * float(x), 0.5f * float(y), 0.25f * float(z)});
                    n.push_back((families[(x / 4 + y / 6 + z) % 3] + point(u(gen), u(gen), u(gen)) * 0.3f).normalize());
                }
        for (std::size_t k = 0, count = p.size(); copies && k < count; k += 3) {
            p.push_back(p[k]);
            n.push_back(n[k]);
            p.push_back(p[k]);
            n.push_back(families[k % 3]);
        }
        t = build(p, n);
    }
};

} // namespace

// findNearest walks a flat copy of the tree; the recursive search of the root
// is the reference. On a grid many points lie at equal distances, so the
// first of them met must be the one both take; the normals in three families
// let the cones prune whole subtrees.
TEST(kdIndTree, findNearestTakesThePointTheRecursiveSearchTakes)
{
    gridCloud g(5);
    auto& [gen, u, p, n, t] = g;
    int found = 0;
    for (int q = 0; q < 3000; ++q) {
        // Half-grid queries tie between neighbours; every third one is off the grid.
        const point query = q % 3 == 0
            ? point(u(gen) * 6 + 6, u(gen) * 6 + 6, u(gen) + 0.6f)
            : point(0.25f * float(gen() % 48), 0.25f * float(gen() % 48), 0.125f * float(gen() % 12));
        const point qn = (families[gen() % 3] + point(u(gen), u(gen), u(gen)) * 0.5f).normalize();
        const float radius = q % 4 == 0 ? 10.0f : 0.3f + std::fabs(u(gen));
        int flatIndex = -1, recursiveIndex = -1;
        float flatDistance = radius, recursiveDistance = radius;
        const bool changed = t->findNearest(p.data(), n.data(), query, qn, flatIndex, flatDistance);
        t->search(p.data(), n.data(), query, qn, recursiveIndex, recursiveDistance);
        ASSERT_EQ(flatIndex, recursiveIndex) << q;
        ASSERT_EQ(flatDistance, recursiveDistance) << q;
        EXPECT_EQ(changed, recursiveDistance != radius);
        found += flatIndex >= 0;
    }
    EXPECT_GT(found, 1500);
}

namespace {

void hintedLookupsAgree(gridCloud& g)
{
    auto& [gen, u, p, n, t] = g;
    int hinted = 0;
    for (int series = 0; series < 400; ++series) {
        int hint = series % 50 == 0 ? 0 : series % 50 == 1 ? 1 << 30 : series % 50 == 2 ? -7 : -1;
        point query = series % 5 == 0
            ? point(0.25f * float(gen() % 48), 0.25f * float(gen() % 48), 0.125f * float(gen() % 12))
            : point(u(gen) * 7 + 6, u(gen) * 7 + 6, u(gen) + 0.6f);
        const point qn = (families[gen() % 3] + point(u(gen), u(gen), u(gen)) * 0.5f).normalize();
        const float radius = series % 3 == 0 ? 10.0f : series % 3 == 1 ? 0.05f + 0.2f * std::fabs(u(gen)) : 0.6f;
        for (int step = 0; step < 12; ++step) {
            // Small moves, and now and then a jump of a few cells.
            const float move = step % 5 == 4 ? 1.5f : series % 5 == 0 ? 0.0f : 0.02f;
            query = query + point(u(gen), u(gen), u(gen)) * move;
            int plainIndex = -1, hintIndex = -1;
            float plainDistance = radius, hintDistance = radius;
            point found[2] = {point(-1, -1, -1), point(-1, -1, -1)};
            const bool plain = t->findNearest(p.data(), n.data(), query, qn, plainIndex, plainDistance);
            const bool withHint = t->findNearest(p.data(), n.data(), query, qn, hintIndex, hintDistance, &hint, found);
            ASSERT_EQ(hintIndex, plainIndex) << series << " " << step;
            ASSERT_EQ(hintDistance, plainDistance) << series << " " << step;
            ASSERT_EQ(withHint, plain);
            if (plainIndex >= 0) {
                EXPECT_EQ(found[0], p[std::size_t(plainIndex)]);
                EXPECT_EQ(found[1], n[std::size_t(plainIndex)]);
            }
            hinted += hint >= 0;
        }
    }
    // The hints are taken up: most lookups leave one for the next.
    EXPECT_GT(hinted, 3000);
    // A NaN query finds nothing, with or without a hint.
    int hint = 0, index = -1;
    float distance = 1.0f;
    EXPECT_FALSE(t->findNearest(p.data(), n.data(), point(NAN, 1, 1), families[0], index, distance, &hint));
    EXPECT_EQ(index, -1);
}

} // namespace

// A query that comes back near where it was (as a sample does from one ICP
// step to the next) passes the hint its last lookup left: the answer must be
// the one the walk from the root gives, ties on the grid included, for
// small and large radii, queries off the cloud, normals the cones turn away,
// a query that jumps, and hints that are not leaves at all; on the grid, and
// on the grid with copies of its points.
TEST(kdIndTree, aHintedLookupTakesThePointTheWalkFromTheRootTakes)
{
    for (const bool copies : {false, true}) {
        SCOPED_TRACE(copies ? "with copies" : "grid");
        gridCloud g(9, copies);
        hintedLookupsAgree(g);
    }
}

// Arrays other than those the tree was built over are searched by the
// recursive search: the hint is left aside and the found point still comes
// back, from the arrays given.
TEST(kdIndTree, aLookupInOtherArraysStillReportsTheFoundPoint)
{
    const auto p = line(40);
    const std::vector<point> n(40, point(0, 0, 1));
    auto t = build(p, n);
    std::vector<point> otherP = p, otherN = n;
    otherN[20] = point(0, 0.6f, 0.8f);
    int hint = 3, index = -1;
    float distance = 2.0f;
    point found[2];
    ASSERT_TRUE(
        t->findNearest(otherP.data(), otherN.data(), {20.2f, 0.4f, 0.1f}, {0, 0, 1}, index, distance, &hint, found));
    EXPECT_EQ(index, 20);
    EXPECT_EQ(hint, 3);
    EXPECT_EQ(found[0], p[20]);
    EXPECT_EQ(found[1], otherN[20]);
}

// The box [0, 2]^3 and balls about points inside it, beside it across a
// face and across an edge or a corner (squared distances 4, 1, 2 and 3).
TEST(kdIndTree, ballsInsideAndOverlappingABox)
{
    const point lo(0, 0, 0), hi(2, 2, 2);
    const struct {
        point q;
        float r;
        bool overlaps;
    } overlap[] = {
        {{-2, 1, 1}, 1.0f, false},
        {{-2, 1, 1}, 2.5f, true},
        {{1, 4, 1}, 1.9f, false},
        {{3, 1, 1}, 1.0f, false}, // touching is not overlapping
        {{3, 1, 1}, 1.1f, true},
        {{3, 3, 1}, 1.4f, false},
        {{3, 3, 1}, 1.5f, true},
        {{-1, -1, -1}, 1.7f, false},
        {{-1, -1, -1}, 1.8f, true},
        {{1, 1, 1}, 0.1f, true},
    };
    for (const auto& o : overlap)
        EXPECT_EQ(KDindtree::boundsOverlapBall(o.q, lo, hi, o.r), o.overlaps)
            << o.q.x << " " << o.q.y << " " << o.q.z << " r " << o.r;
    const struct {
        point q;
        float r;
        bool within;
    } inside[] = {
        {{1, 1, 1}, 0.9f, true},
        {{1, 1, 1}, 1.0f, false}, // touching the faces
        {{0.5f, 1, 1}, 0.6f, false},
        {{1, 1.5f, 1}, 0.4f, true},
        {{1, 1, 1.5f}, 0.6f, false},
        {{3, 1, 1}, 0.5f, false},
    };
    for (const auto& w : inside)
        EXPECT_EQ(KDindtree::ballWithinBounds(w.q, lo, hi, w.r), w.within)
            << w.q.x << " " << w.q.y << " " << w.q.z << " r " << w.r;
}

TEST(kdIndTree, mergedConesContainTheirInputs)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int k = 0; k < 200; ++k) {
        point a = point(u(gen), u(gen), u(gen)).normalize();
        const point b = point(u(gen), u(gen), u(gen)).normalize();
        const float angleA = 1.5f * std::fabs(u(gen)), angleB = 1.5f * std::fabs(u(gen));
        const point before = a;
        float angle = angleA;
        KDindtree::mergeNormalCone(a, b, angle, angleA, angleB);
        if (angle >= 3.1415f)
            continue;
        EXPECT_NEAR(a.length(), 1.0f, 1e-5f);
        EXPECT_LE(std::acos(std::min(1.0f, a.dot(before))) + angleA, angle + 1e-4f) << k;
        EXPECT_LE(std::acos(std::min(1.0f, a.dot(b))) + angleB, angle + 1e-4f) << k;
    }
    // Perpendicular inputs, worked by hand: the angle is theta = pi/2 +
    // (angleA + angleB) / 2 and the axis is a turned towards b, in their
    // plane, by (theta - angleA) / 2.
    const float s = std::sqrt(0.5f), t = float(M_PI / 4 - 0.05);
    const struct {
        point a, b;
        float angleA, axis[3], angle;
    } rows[] = {
        {{0, 0, 1}, {1, 0, 0}, 0, {s, 0, s}, float(M_PI / 2)},
        {{0, 1, 0}, {0, 0, -1}, 0, {0, s, -s}, float(M_PI / 2)},
        {{0, 0, 1}, {1, 0, 0}, 0.2f, {std::sin(t), 0, std::cos(t)}, float(M_PI / 2 + 0.1)},
    };
    for (const auto& r : rows) {
        point axis = r.a;
        float angle = r.angleA;
        KDindtree::mergeNormalCone(axis, r.b, angle, r.angleA, 0);
        EXPECT_NEAR(angle, r.angle, 1e-5f) << r.a.x << r.a.y << r.a.z << " " << r.angleA;
        EXPECT_NEAR(axis.x, r.axis[0], 1e-5f);
        EXPECT_NEAR(axis.y, r.axis[1], 1e-5f);
        EXPECT_NEAR(axis.z, r.axis[2], 1e-5f);
    }
}
