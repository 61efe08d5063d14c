#include "engine/spatial/bbtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench/archMesh.h"
#include "engine/spatial/elementWraps.h"

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

using P = point3<float>;

struct meshFixture {
    std::vector<P> positions;
    std::vector<std::uint32_t> triangles;
    triangleArrays arrays;
    triangleArrayFaceWrap faces;
    triangleArrayVertWrap verts;
    void bind()
    {
        arrays = {positions.data(), unsigned(positions.size()), triangles.data(), unsigned(triangles.size() / 3)};
        faces.mesh = &arrays;
        verts.mesh = &arrays;
    }
};

bool boxHolds(const bbnode& n, const P& p)
{
    for (int k = 0; k < 3; ++k)
        if (!(n.min[k] <= p[k] && p[k] <= n.max[k]))
            return false;
    return true;
}

bool boxHoldsBox(const bbnode& outer, const bbnode& inner)
{
    for (int k = 0; k < 3; ++k)
        if (!(outer.min[k] <= inner.min[k] && inner.max[k] <= outer.max[k]))
            return false;
    return true;
}

// Every element once, leaves contiguous runs, every leaf box holding what its
// elements span, every inner box holding its children, links consistent.
template <class W> void checkInvariants(const bbtree<W>& tree, const W& w, unsigned n, unsigned leafSize)
{
    ASSERT_TRUE(tree.hasRoot());
    std::vector<int> seen(n, 0);
    for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
        const bbnode& node = tree.nodes[id];
        if (id > 0) {
            ASSERT_GE(node.parent, 0);
            const bbnode& parent = tree.nodes[node.parent];
            EXPECT_TRUE(parent.left == int(id) || parent.right == int(id));
            EXPECT_EQ(node.depth, parent.depth + 1);
            EXPECT_TRUE(boxHoldsBox(parent, node)) << "node " << id;
        }
        if (node.hasChildren()) {
            EXPECT_EQ(node.first, -1);
            EXPECT_EQ(node.last, -1);
            continue;
        }
        ASSERT_TRUE(node.isLeaf() || n == 0);
        // An oversized leaf only where halving could not separate the run.
        if (node.elementCount() > std::max(leafSize, 1u)) {
            const P k0 = w.key(tree.indices[node.first]);
            bool allEqual = true;
            for (int i = node.first; i <= node.last; ++i)
                allEqual = allEqual && w.key(tree.indices[i]) == k0;
            EXPECT_TRUE(allEqual) << "oversized leaf " << id << " of " << node.elementCount();
        }
        for (int i = node.first; i <= node.last && node.isLeaf(); ++i) {
            const unsigned e = tree.indices[i];
            ASSERT_LT(e, n);
            ++seen[e];
            w.forEachBoundPoint(e, [&](const P& p) { EXPECT_TRUE(boxHolds(node, p)) << "element " << e; });
        }
    }
    for (unsigned e = 0; e < n; ++e)
        EXPECT_EQ(seen[e], 1) << "element " << e;
}

meshFixture randomSoup(unsigned faces, std::uint32_t seed)
{
    meshFixture m;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-50, 50), d(-2, 2);
    for (unsigned f = 0; f < faces; ++f) {
        const P a(u(rng), u(rng), u(rng));
        for (int k = 0; k < 3; ++k) {
            m.positions.push_back(k == 0 ? a : a + P(d(rng), d(rng), d(rng)));
            m.triangles.push_back(3 * f + k);
        }
    }
    return m;
}

// Many copies of few faces and positions: 600 faces on one spot, 300 more
// on a second, a run of points one float step apart, and zero-area faces.
meshFixture duplicateHeavy()
{
    meshFixture m;
    m.positions = {P(1, 2, 3), P(2, 2, 3), P(1, 3, 3), P(5, 5, 5), P(5, 5, 5), P(5, 5, 5)};
    for (int i = 0; i < 600; ++i)
        m.triangles.insert(m.triangles.end(), {0, 1, 2});
    for (int i = 0; i < 300; ++i)
        m.triangles.insert(m.triangles.end(), {3, 4, 5});
    float x = 1000.0f;
    for (int i = 0; i < 40; ++i) {
        m.positions.push_back(P(x, 0, 0));
        x = std::nextafter(x, 2000.0f);
        const auto v = std::uint32_t(m.positions.size() - 1);
        m.triangles.insert(m.triangles.end(), {v, v, v});
    }
    return m;
}

// The elements of each leaf, leaves in the tree's order.
template <class W> std::vector<std::vector<unsigned>> leafElements(const bbtree<W>& tree)
{
    std::vector<unsigned> leaves;
    tree.getLeaves(leaves);
    std::vector<std::vector<unsigned>> elements;
    for (unsigned id : leaves) {
        const bbnode& leaf = tree.nodes[id];
        elements.emplace_back();
        for (int i = leaf.first; i <= leaf.last; ++i)
            elements.back().push_back(tree.indices[i]);
    }
    return elements;
}

} // namespace

TEST(bbtreeBuild, invariantsHoldOnRandomDuplicateAndDegenerateMeshes)
{
    std::vector<meshFixture> meshes;
    meshes.push_back(randomSoup(3000, 7));
    meshes.push_back(duplicateHeavy());
    {
        const VYR::BENCH::archMesh arch = VYR::BENCH::makeArchMesh(20000, 3);
        meshFixture m;
        m.positions = arch.positions;
        m.triangles = arch.triangles;
        meshes.push_back(m);
    }
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        meshFixture& m = meshes[i];
        m.bind();
        for (unsigned leafSize : {0u, 1u, 8u, 40u, m.arrays.faceCount / 16}) {
            SCOPED_TRACE(testing::Message() << "mesh " << i << " leaf size " << leafSize);
            bbtree<triangleArrayFaceWrap> faceTree;
            faceTree.build(&m.faces, m.arrays.faceCount, m.arrays.faceCount, leafSize);
            checkInvariants(faceTree, m.faces, m.arrays.faceCount, leafSize);
            bbtree<triangleArrayVertWrap> vertTree;
            vertTree.build(&m.verts, m.arrays.vertexCount, m.arrays.vertexCount, leafSize);
            checkInvariants(vertTree, m.verts, m.arrays.vertexCount, leafSize);
        }
    }
}

TEST(bbtreeBuild, coincidentKeysEndAsOneOversizedLeaf)
{
    meshFixture m;
    m.positions.assign(1000, P(4, 4, 4));
    m.bind();
    bbtree<triangleArrayVertWrap> tree;
    tree.build(&m.verts, 1000, 1000, 8);
    ASSERT_EQ(tree.nodes.size(), 1u);
    EXPECT_EQ(tree.nodes[0].elementCount(), 1000u);
}

TEST(bbtreeBuild, unorderedPositionsDoNotStopTheBuild)
{
    meshFixture m = randomSoup(200, 11);
    const float nan = std::nanf("");
    for (std::size_t i = 0; i < m.positions.size(); i += 7)
        m.positions[i].y = nan;
    m.positions[0] = P(nan, nan, nan);
    m.bind();
    bbtree<triangleArrayFaceWrap> faces;
    faces.build(&m.faces, m.arrays.faceCount, m.arrays.faceCount, 1);
    bbtree<triangleArrayVertWrap> verts;
    verts.build(&m.verts, m.arrays.vertexCount, m.arrays.vertexCount, 1);
    std::vector<unsigned> leaves;
    EXPECT_GT(faces.getLeaves(leaves), 0u);
    EXPECT_GT(verts.getLeaves(leaves), 0u);
}

// Vertex trees with leaf size 1 over three points: which points the root's
// left child gets tells the split axis, and a key equal to the split value
// goes left.
TEST(bbtreeBuild, splitAxisFollowsTheTieRulesAndEqualKeysGoLeft)
{
    struct splitCase {
        const char* name;
        std::vector<P> points;
        std::vector<unsigned> left;
    };
    const std::vector<splitCase> cases = {
        // A cube: x. The middle point sits on the split value 1 and goes left.
        {"cube splits along x", {P(0, 0, 0), P(2, 2, 2), P(1, 1, 1)}, {0, 2}},
        // ey = ez > ex: y (z would put point 2 right).
        {"ey = ez > ex splits along y", {P(0, 0, 0), P(1, 2, 2), P(0.5f, 0.5f, 1.5f)}, {0, 2}},
        // ex = ez > ey: x (z would put point 2 right).
        {"ex = ez > ey splits along x", {P(0, 0, 0), P(2, 1, 2), P(0.5f, 0.5f, 1.5f)}, {0, 2}},
        // ez strictly largest: z.
        {"ez largest splits along z", {P(0, 0, 0), P(1, 1, 2), P(0.9f, 0.9f, 0.5f)}, {0, 2}},
        // ex = ey > ez: x (y would put point 2 right).
        {"ex = ey > ez splits along x", {P(0, 0, 0), P(2, 2, 1), P(0.5f, 1.5f, 0)}, {0, 2}},
    };
    for (const splitCase& c : cases) {
        SCOPED_TRACE(c.name);
        meshFixture m;
        m.positions = c.points;
        m.bind();
        bbtree<triangleArrayVertWrap> tree;
        tree.build(&m.verts, unsigned(c.points.size()), 3, 1);
        const bbnode& root = tree.nodes[0];
        ASSERT_NE(root.left, -1);
        std::vector<unsigned> left;
        std::vector<unsigned> leaves;
        tree.getLeaves(leaves);
        // Collect the elements below the left child.
        for (unsigned id : leaves) {
            int up = int(id);
            while (tree.nodes[up].parent != 0 && tree.nodes[up].parent != -1)
                up = tree.nodes[up].parent;
            if (up == root.left)
                for (int i = tree.nodes[id].first; i <= tree.nodes[id].last; ++i)
                    left.push_back(tree.indices[i]);
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

// Three clusters of small faces along x, of 5, 11 and 2 faces, each inside a
// unit cube, 10 apart. With leaf size 11 the cheapest first cut keeps the
// five alone (3·5 + 23·13 against 23·16 + 3·2 for boxes of surface e0·e1 +
// e1·e2 + e2·e0), and the 13 behind it are cut between their two clusters:
// every leaf holds one whole cluster. The same wherever the clusters lie;
// the children's bins span only their own faces.
TEST(bbtreeBuild, faceTreesGiveWellSeparatedClustersALeafEach)
{
    const P offsets[] = {P(0, 0, 0), P(1000, 0, 0), P(-1000, 500, 200), P(0, 3000, -3000)};
    const unsigned sizes[] = {5, 11, 2};
    for (const P& offset : offsets) {
        SCOPED_TRACE(testing::Message() << "clusters at " << offset.x << " " << offset.y << " " << offset.z);
        meshFixture m;
        std::vector<unsigned> clusterOf;
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (unsigned c = 0; c < 3; ++c)
            for (unsigned f = 0; f < sizes[c]; ++f) {
                for (int k = 0; k < 3; ++k) {
                    m.positions.push_back(offset + P(10.0f * float(c) + u(rng), u(rng), u(rng)));
                    m.triangles.push_back(std::uint32_t(m.positions.size() - 1));
                }
                clusterOf.push_back(c);
            }
        m.bind();
        bbtree<triangleArrayFaceWrap> tree;
        tree.build(&m.faces, m.arrays.faceCount, m.arrays.faceCount, 11);
        checkInvariants(tree, m.faces, m.arrays.faceCount, 11);
        const std::vector<std::vector<unsigned>> leaves = leafElements(tree);
        ASSERT_EQ(leaves.size(), 3u);
        std::vector<unsigned> held;
        for (size_t k = 0; k < leaves.size(); ++k) {
            const unsigned c = clusterOf[leaves[k].front()];
            for (unsigned e : leaves[k])
                EXPECT_EQ(clusterOf[e], c) << "leaf " << k;
            EXPECT_EQ(leaves[k].size(), sizes[c]) << "leaf " << k;
            held.push_back(c);
        }
        std::sort(held.begin(), held.end());
        EXPECT_EQ(held, (std::vector<unsigned>{0, 1, 2}));
    }
}

// Six flat faces (x, 0, 0), (x + w, 0, 0), (x, h, 0), whose box centres lie
// at x 4, 6, 8, 9, 10.25 and 16, in no order. A box's surface is w·h here,
// and the five cuts between neighbouring centres cost (area times faces,
// left plus right) 2 + 140, 10 + 88, 18 + 60, 56 + 32 and 75 + 8: the middle
// cut is the cheapest, and with leaf size 3 the tree is its two halves.
TEST(bbtreeBuild, faceTreesTakeTheCutOfLeastSurfaceCost)
{
    struct flat {
        float x, w, h;
    };
    const flat faces[] = {{4, 4, 1}, {14, 4, 2}, {3, 2, 1}, {7, 2, 1}, {8, 2, 2}, {10, 0.5f, 1}};
    meshFixture m;
    for (const flat& f : faces) {
        for (const P& corner : {P(f.x, 0, 0), P(f.x + f.w, 0, 0), P(f.x, f.h, 0)}) {
            m.positions.push_back(corner);
            m.triangles.push_back(std::uint32_t(m.positions.size() - 1));
        }
    }
    m.bind();
    bbtree<triangleArrayFaceWrap> tree;
    tree.build(&m.faces, m.arrays.faceCount, m.arrays.faceCount, 3);
    checkInvariants(tree, m.faces, m.arrays.faceCount, 3);
    std::vector<std::vector<unsigned>> leaves = leafElements(tree);
    ASSERT_EQ(leaves.size(), 2u);
    for (std::vector<unsigned>& leaf : leaves)
        std::sort(leaf.begin(), leaf.end());
    std::sort(leaves.begin(), leaves.end());
    EXPECT_EQ(leaves, (std::vector<std::vector<unsigned>>{{0, 2, 3}, {1, 4, 5}}));
}

TEST(bbtreeBuild, faceKeysAreCentroidsTimesTheFloatThirdAndOnlyFaceRootsAreWidened)
{
    // Point faces: each face is three copies of one position, so the root box
    // is the widened centroid bounds joined with the positions.
    meshFixture m;
    m.positions
        = {P(1, 2, 3), P(1, 2, 3), P(1, 2, 3), P(7.1f, -0.3f, 9.7f), P(7.1f, -0.3f, 9.7f), P(7.1f, -0.3f, 9.7f)};
    m.triangles = {0, 1, 2, 3, 4, 5};
    m.bind();
    for (unsigned f = 0; f < 2; ++f) {
        const P& v = m.positions[3 * f];
        EXPECT_EQ(m.faces.key(f), (v + v + v) * 0.33333334f);
    }
    bbtree<triangleArrayFaceWrap> faces;
    faces.build(&m.faces, 2, 2, 16);
    const P c0 = m.faces.key(0), c1 = m.faces.key(1);
    const bbnode& root = faces.nodes[0];
    for (int k = 0; k < 3; ++k) {
        const float lo = std::min(c0[k], c1[k]), hi = std::max(c0[k], c1[k]);
        const float widenedLo = float(double(lo) - 9.999999974752427e-07);
        const float widenedHi = float(double(hi) + 9.999999974752427e-07);
        const float cornerLo = std::min(m.positions[0][k], m.positions[3][k]);
        const float cornerHi = std::max(m.positions[0][k], m.positions[3][k]);
        EXPECT_EQ(root.min[k], std::min(widenedLo, cornerLo)) << k;
        EXPECT_EQ(root.max[k], std::max(widenedHi, cornerHi)) << k;
    }
    bbtree<triangleArrayVertWrap> verts;
    verts.build(&m.verts, 6, 6, 16);
    EXPECT_EQ(verts.nodes[0].min[0], 1.0f);
    EXPECT_EQ(verts.nodes[0].max[2], 9.7f);
}

TEST(bbtreeBuild, emptyTreesAndLeafSizeZero)
{
    meshFixture m;
    m.bind();
    bbtree<triangleArrayFaceWrap> faces;
    faces.build(&m.faces, 0, 0, 8);
    ASSERT_EQ(faces.nodes.size(), 1u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(faces.nodes[0].min[k], -1.0f);
        EXPECT_EQ(faces.nodes[0].max[k], 1.0f);
    }
    EXPECT_FALSE(faces.nodes[0].isLeaf());
    bbtree<triangleArrayVertWrap> verts;
    verts.build(&m.verts, 0, 0, 8);
    EXPECT_TRUE(verts.nodes[0].boxIsEmpty());
    std::vector<unsigned> leaves;
    EXPECT_EQ(verts.getLeaves(leaves), 0u);

    meshFixture five;
    five.positions = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0), P(3, 3, 3), P(-2, 5, 1)};
    five.bind();
    verts.build(&five.verts, 5, 5, 0);
    leaves.clear();
    EXPECT_EQ(verts.getLeaves(leaves), 5u);
    for (unsigned id : leaves)
        EXPECT_EQ(verts.nodes[id].elementCount(), 1u);
}

TEST(bbtreeBuild, vertexLeafBoxesHoldTheirPositionsDespiteHalvingRoundOff)
{
    // Positions at awkward float values: the halving sums round, and the
    // leaf boxes are grown so that the positions still lie inside.
    meshFixture m;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1e4f, 1e4f);
    for (int i = 0; i < 4000; ++i)
        m.positions.push_back(P(u(rng) * 0.1f + 12345.678f, u(rng), u(rng) * 1e-3f));
    m.bind();
    bbtree<triangleArrayVertWrap> tree;
    tree.build(&m.verts, 4000, 4000, 1);
    checkInvariants(tree, m.verts, 4000, 1);

    // A cell [lo, hi] whose halves do not meet in float: lo + h rounds above
    // hi - h, and a key between them goes right, outside the right cell.
    std::mt19937 pick(8);
    std::uniform_real_distribution<float> v(-1000.0f, 1000.0f), e(-20.0f, 20.0f);
    int found = 0;
    for (int attempt = 0; attempt < 100000 && found < 5; ++attempt) {
        const float lo = v(pick), hi = lo + std::ldexp(1.0f, int(e(pick)));
        const float h = (hi - lo) * 0.5f;
        const float split = hi - h, rightMin = lo + h;
        const float between = std::nextafter(split, INFINITY);
        if (!(between < rightMin))
            continue;
        ++found;
        meshFixture gap;
        gap.positions = {P(lo, 0, 0), P(hi, 0, 0), P(between, 0, 0)};
        gap.bind();
        tree.build(&gap.verts, 3, 3, 1);
        checkInvariants(tree, gap.verts, 3, 1);
    }
    EXPECT_EQ(found, 5);
}

TEST(bbtreeRefit, movedVerticesGrowTheirLeafAndItsAncestorsOnly)
{
    meshFixture m;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-10, 10);
    for (int i = 0; i < 500; ++i)
        m.positions.push_back(P(u(rng), u(rng), u(rng)));
    m.bind();
    bbtree<triangleArrayVertWrap> tree;
    tree.build(&m.verts, 500, 500, 8);
    const std::vector<bbnode> before = tree.nodes;
    auto sameBox = [](const bbnode& a, const bbnode& b) {
        return std::equal(a.min, a.min + 3, b.min) && std::equal(a.max, a.max + 3, b.max);
    };

    // Nothing listed, or only vertices past the tree: no box changes.
    tree.refitMovedVertices({});
    tree.refitMovedVertices({600, 9999});
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_TRUE(sameBox(tree.nodes[i], before[i])) << "node " << i;

    // One vertex moved outward: its leaf and every ancestor grow, nothing else.
    const unsigned v = 123;
    m.positions[v] = P(40, -35, 30);
    tree.refitMovedVertices({v});
    std::vector<char> onPath(tree.nodes.size(), 0);
    int leaf = -1;
    for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
        const bbnode& n = tree.nodes[id];
        if (!n.hasChildren() && n.isLeaf())
            for (int k = n.first; k <= n.last; ++k)
                if (tree.indices[k] == v)
                    leaf = int(id);
    }
    ASSERT_GE(leaf, 0);
    for (int id = leaf; id != -1; id = tree.nodes[id].parent)
        onPath[id] = 1;
    for (std::size_t id = 0; id < tree.nodes.size(); ++id) {
        if (onPath[id]) {
            EXPECT_TRUE(boxHolds(tree.nodes[id], m.positions[v])) << "node " << id;
            EXPECT_FALSE(sameBox(tree.nodes[id], before[id])) << "node " << id;
        } else {
            EXPECT_TRUE(sameBox(tree.nodes[id], before[id])) << "node " << id;
        }
        EXPECT_EQ(tree.nodes[id].refitFlag, 0u);
    }
    checkInvariants(tree, m.verts, 500, 8);
    // The traversals read the refitted boxes too.
    std::vector<unsigned> leaves;
    tree.collectLeavesAtPoint(m.positions[v], leaves);
    EXPECT_NE(std::find(leaves.begin(), leaves.end(), unsigned(leaf)), leaves.end());
    // Only leaves whose box holds the point, inside the cloud too.
    for (const P& p : {m.positions[v], P(1, 2, 3)}) {
        leaves.clear();
        tree.collectLeavesAtPoint(p, leaves);
        for (unsigned id : leaves)
            EXPECT_TRUE(boxHolds(tree.nodes[id], p)) << "node " << id;
    }

    // Moved back inward: the leaf shrinks to its positions again.
    m.positions[v] = P(0, 0, 0);
    tree.refitMovedVertices({v});
    checkInvariants(tree, m.verts, 500, 8);
    EXPECT_FALSE(boxHolds(tree.nodes[0], P(40, -35, 30)));

    // Several vertices moved at once, in opposite corners: every one's leaf
    // grows, the last listed as much as the first.
    m.positions[v] = P(40, 40, 40);
    m.positions[7] = P(-40, -40, -40);
    tree.refitMovedVertices({v, 7});
    checkInvariants(tree, m.verts, 500, 8);
    EXPECT_TRUE(boxHolds(tree.nodes[0], P(-40, -40, -40)));
}

// The leaf collectors and counters against every leaf tested by itself in
// double: a leaf comes back exactly when its box meets the query shape (its
// ancestors' boxes hold it, so they pass too), in pre-order.
TEST(bbtreeQuery, leafCollectorsReturnTheLeavesWhoseBoxMeetsTheShapeInPreOrder)
{
    meshFixture m = randomSoup(2000, 21);
    m.bind();
    bbtree<triangleArrayFaceWrap> faceTree;
    faceTree.build(&m.faces, m.arrays.faceCount, m.arrays.faceCount, 8);
    bbtree<triangleArrayVertWrap> vertTree;
    vertTree.build(&m.verts, m.arrays.vertexCount, m.arrays.vertexCount, 8);

    auto squaredGap = [](const bbnode& n, const P& c) {
        double d2 = 0;
        for (int k = 0; k < 3; ++k) {
            const double below = double(n.min[k]) - c[k], above = double(c[k]) - n.max[k];
            const double gap = std::max({below, above, 0.0});
            d2 += gap * gap;
        }
        return d2;
    };
    auto overlaps = [](const bbnode& n, const P& lo, const P& hi) {
        for (int k = 0; k < 3; ++k)
            if (hi[k] < n.min[k] || lo[k] > n.max[k])
                return false;
        return true;
    };
    auto check = [&](auto& tree) {
        std::vector<unsigned> all;
        tree.getLeaves(all);
        auto expectedLeaves = [&](auto passes) {
            std::vector<unsigned> out;
            for (unsigned id : all)
                if (passes(tree.nodes[id]))
                    out.push_back(id);
            return out;
        };
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(-60, 60), radius(1, 15);
        std::size_t some = 0;
        for (int q = 0; q < 40; ++q) {
            const P c(u(rng), u(rng), u(rng));
            const float r = radius(rng);
            const auto inSphere
                = expectedLeaves([&](const bbnode& n) { return squaredGap(n, c) <= double(r) * double(r); });
            std::vector<unsigned> leaves;
            tree.collectLeavesInSphere(c, r, leaves);
            EXPECT_EQ(leaves, inSphere) << "sphere " << q;
            EXPECT_EQ(tree.countLeavesInSphere(c, r), inSphere.size()) << "sphere " << q;

            const P lo = c - P(r, 0.5f * r, 2 * r), hi = c + P(0.5f * r, r, 0.25f * r);
            const auto inBox = expectedLeaves([&](const bbnode& n) { return overlaps(n, lo, hi); });
            leaves.clear();
            tree.collectLeavesInBox(axisAlignedBox3<float>(lo, hi), leaves);
            EXPECT_EQ(leaves, inBox) << "box " << q;
            EXPECT_EQ(tree.countLeavesInBox(axisAlignedBox3<float>(lo, hi)), inBox.size()) << "box " << q;

            const auto atPoint = expectedLeaves([&](const bbnode& n) { return boxHolds(n, c); });
            leaves.clear();
            tree.collectLeavesAtPoint(c, leaves);
            EXPECT_EQ(leaves, atPoint) << "point " << q;
            some += !inSphere.empty() && inSphere.size() < all.size();
        }
        // Most spheres find some leaves and not all of them.
        EXPECT_GT(some, 20u);
    };
    check(faceTree);
    check(vertTree);
}
