#include "engine/scenegraph/spatialNode.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "engine/scenegraph/frustum.h"

using VYR::CAM::frustum;
using VYR::CAM::frustumPlane;
using VYR::MATH::SPATIAL::spatialNode;
using p3 = VYR::MATH::point3<float>;
using m4 = VYR::MATH::matrix4<float>;

namespace {

struct countingNode : spatialNode {
    int renders = 0, updates = 0, discards = 0;
    void render(VYR::RENDERING::renderingContext* ctx) override
    {
        ++renders;
        spatialNode::render(ctx);
    }
    void update(VYR::RENDERING::renderingContext* ctx, VYR::SYSTEM::updateContext* uctx) override
    {
        ++updates;
        spatialNode::update(ctx, uctx);
    }
    void discard(VYR::RENDERING::renderer* r) override
    {
        ++discards;
        spatialNode::discard(r);
    }
};

// A quadtree over [0, 4] x [0, 4] in x and z, height [0, 1]: 16 leaves of
// unit size under four 2 x 2 quarters under the root.
struct quadtree {
    countingNode root;
    std::vector<std::unique_ptr<countingNode>> quarters, leaves;
    quadtree()
    {
        root.box = {p3(0, 0, 0), p3(4, 1, 4)};
        for (int q = 0; q < 4; ++q) {
            auto quarter = std::make_unique<countingNode>();
            const float qx = 2.0f * (q % 2), qz = 2.0f * (q / 2);
            quarter->box = {p3(qx, 0, qz), p3(qx + 2, 1, qz + 2)};
            quarter->connect(&root, true);
            for (int l = 0; l < 4; ++l) {
                auto leaf = std::make_unique<countingNode>();
                const float lx = qx + (l % 2), lz = qz + (l / 2);
                leaf->box = {p3(lx, 0, lz), p3(lx + 1, 1, lz + 1)};
                leaf->connect(quarter.get(), true);
                leaves.push_back(std::move(leaf));
            }
            quarters.push_back(std::move(quarter));
        }
    }
    int leafRenders() const
    {
        int n = 0;
        for (const auto& l : leaves)
            n += l->renders;
        return n;
    }
};

// An orthographic view volume x in [x0, x1], y in [-10, 10], z in [z0, z1].
std::array<frustumPlane, 6> box(float x0, float x1, float z0, float z1)
{
    std::array<frustumPlane, 6> p;
    frustum::planesFromMatrix(m4::getOrthoLH(x0, x1, -10, 10, z0, z1), p.data());
    return p;
}

} // namespace

TEST(spatialNode, updateRenderAndDiscardReachEveryNodeOnce)
{
    quadtree t;
    t.root.update(nullptr, nullptr);
    t.root.render(nullptr);
    t.root.discard(nullptr);
    std::vector<const countingNode*> all{&t.root};
    for (const auto& q : t.quarters)
        all.push_back(q.get());
    for (const auto& l : t.leaves)
        all.push_back(l.get());
    for (const countingNode* n : all) {
        EXPECT_EQ(n->updates, 1);
        EXPECT_EQ(n->renders, 1);
        EXPECT_EQ(n->discards, 1);
    }
}

TEST(spatialNode, rootOutsideDrawsNothing)
{
    quadtree t;
    const auto planes = box(10, 20, 0, 4);
    int count = 5;
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 63, m4(), planes.data());
    EXPECT_EQ(count, 5);
    EXPECT_EQ(t.root.frustumResult, 0);
    EXPECT_EQ(t.leafRenders(), 0);
}

TEST(spatialNode, rootInsideDrawsEveryLeafWithoutTestingChildren)
{
    quadtree t;
    for (auto& q : t.quarters)
        q->frustumResult = 7; // untouched unless tested
    const auto planes = box(-1, 5, -1, 5);
    int count = 0;
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 63, m4(), planes.data());
    EXPECT_EQ(count, 16);
    EXPECT_EQ(t.leafRenders(), 16);
    EXPECT_EQ(t.root.frustumResult, 1);
    for (auto& q : t.quarters)
        EXPECT_EQ(q->frustumResult, 7);
    EXPECT_EQ(t.root.renders, 0);
}

TEST(spatialNode, straddlingBoxesDescendAndOnlyVisibleLeavesAreDrawn)
{
    quadtree t;
    // x in [0.5, 2.5], z in [-1, 1.5]: leaves with x-cells 0..2 and z-cells 0..1.
    const auto planes = box(0.5f, 2.5f, -1, 1.5f);
    int count = 0;
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 63, m4(), planes.data());
    EXPECT_EQ(count, 6);
    EXPECT_EQ(t.leafRenders(), 6);
    EXPECT_EQ(t.root.frustumResult, 2);
    // Inner nodes are never drawn by the traversal.
    EXPECT_EQ(t.root.renders, 0);
    for (auto& q : t.quarters)
        EXPECT_EQ(q->renders, 0);
    // A direct render of an inner node renders its slaves.
    t.quarters[0]->render(nullptr);
    EXPECT_EQ(t.quarters[0]->renders, 1);
    EXPECT_EQ(t.leafRenders(), 10);
}

TEST(spatialNode, worldMatrixMovesTheBoxesAndAnEmptyMaskTestsNothing)
{
    quadtree t;
    const auto planes = box(10, 20, 0, 4);
    int count = 0;
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 63, m4::getTranslate(12, 0, 0), planes.data());
    EXPECT_EQ(count, 16);
    count = 0;
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 0, m4(), planes.data());
    EXPECT_EQ(count, 16);
    EXPECT_EQ(t.root.frustumResult, 1);

    // Moved 10 along x, the tree straddles a view over x in [10.5, 12.5] and
    // z in [-1, 1.5]: the leaves of x-cells 0..2 and z-cells 0..1 are drawn.
    quadtree moved;
    count = 0;
    spatialNode::traversalWithFrustumTest(
        &moved.root, nullptr, count, 63, m4::getTranslate(10, 0, 0), box(10.5f, 12.5f, -1, 1.5f).data());
    EXPECT_EQ(count, 6);
    EXPECT_EQ(moved.leafRenders(), 6);
    EXPECT_EQ(moved.root.frustumResult, 2);

    // The matrix applies to a copy: the boxes stay in model coordinates, so
    // the next frame draws the same leaves instead of a tree moved twice.
    EXPECT_EQ(moved.root.box, VYR::MATH::axisAlignedBox3<float>(p3(0, 0, 0), p3(4, 1, 4)));
    EXPECT_EQ(moved.leaves[5]->box, VYR::MATH::axisAlignedBox3<float>(p3(3, 0, 0), p3(4, 1, 1)));
    for (int frame = 0; frame < 2; ++frame) {
        count = 0;
        spatialNode::traversalWithFrustumTest(
            &moved.root, nullptr, count, 63, m4::getTranslate(10, 0, 0), box(10.5f, 12.5f, -1, 1.5f).data());
        EXPECT_EQ(count, 6) << "frame " << frame;
    }
}

TEST(spatialNode, rejectingPlaneIsCachedPerNode)
{
    quadtree t;
    const auto planes = box(10, 20, 0, 4); // the root lies left of the left plane
    int count = 0;
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 63, m4(), planes.data());
    EXPECT_EQ(t.root.planeCache, 0u);
    const auto behind = box(-1, 5, 10, 20); // the root lies before the near plane
    spatialNode::traversalWithFrustumTest(&t.root, nullptr, count, 63, m4(), behind.data());
    EXPECT_EQ(t.root.planeCache, 4u);
}

TEST(spatialNode, onlySpatialNodesBecomeChildrenAndCopiesKeepTheState)
{
    spatialNode parent;
    // Not yet tested against any plane: counted as inside, plane 0 first.
    EXPECT_EQ(parent.frustumResult, 1);
    EXPECT_EQ(parent.planeCache, 0u);
    VYR::SYSTEM::linker other;
    EXPECT_EQ(other.connect(&parent, true), nullptr);
    EXPECT_EQ(parent.getSlavesCount(), 0);

    spatialNode child;
    child.box = {p3(1, 2, 3), p3(4, 5, 6)};
    child.planeCache = 3;
    child.frustumResult = 0;
    ASSERT_TRUE(child.connect(&parent, true));
    // Placed before or after a sibling: the same rule, and the order holds.
    spatialNode first, last;
    EXPECT_EQ(other.connectAfter(&parent, &child, true), nullptr);
    EXPECT_EQ(other.connectBefore(&parent, &child, true), nullptr);
    ASSERT_TRUE(last.connectAfter(&parent, &child, true));
    ASSERT_TRUE(first.connectBefore(&parent, &child, true));
    const std::vector<VYR::SYSTEM::linker*> order(parent.getSlaves().begin(), parent.getSlaves().end());
    EXPECT_EQ(order, (std::vector<VYR::SYSTEM::linker*>{&first, &child, &last}));
    spatialNode copy(child);
    EXPECT_FALSE(copy.isConnected());
    EXPECT_EQ(copy.box.maximum, p3(4, 5, 6));
    EXPECT_EQ(copy.planeCache, 3u);
    EXPECT_EQ(copy.frustumResult, 0);
}
