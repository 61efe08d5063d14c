#include "engine/spatial/axisAlignedBox3Tree.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

template <class T> class boxTreeTest : public testing::Test {
};
using realTypes = testing::Types<float, double>;
TYPED_TEST_SUITE(boxTreeTest, realTypes);

template <class T> axisAlignedBox3<T> box(T dx, T dy, T dz) { return axisAlignedBox3<T>(0, 0, 0, dx, dy, dz); }

} // namespace

TYPED_TEST(boxTreeTest, subdivisionSplitsTheLongestAxisWithTheTieRules)
{
    using T = TypeParam;
    struct splitCase {
        T dx, dy, dz;
        int axis;
    };
    const splitCase cases[] = {
        {2, 2, 2, 0}, // cube: x
        {2, 2, 1, 0}, // dx = dy > dz: x
        {1, 2, 1, 1}, // dy > dx = dz: y
        {2, 1, 2, 0}, // dz = dx > dy: x
        {1, 2, 2, 1}, // dz = dy > dx: y
        {1, 1, 2, 2}, // dz strictly largest: z
    };
    for (const splitCase& c : cases) {
        axisAlignedBox3<T> l, r;
        axisAlignedBox3Tree<T>::subdivision(box<T>(c.dx, c.dy, c.dz), l, r);
        const T full[3] = {c.dx, c.dy, c.dz};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(l.maximum[k], k == c.axis ? full[k] / 2 : full[k]) << c.axis;
            EXPECT_EQ(r.minimum[k], k == c.axis ? full[k] / 2 : T(0)) << c.axis;
        }
    }
}

TYPED_TEST(boxTreeTest, setByDepthAndByMinimumSize)
{
    using T = TypeParam;
    axisAlignedBox3Tree<T> tree;
    for (unsigned d : {0u, 1u, 5u}) {
        tree.set(box<T>(4, 2, 1), d);
        EXPECT_EQ(tree.nodes.size(), (std::size_t(2) << d) - 1);
    }
    // A null box keeps the previous tree.
    tree.set(axisAlignedBox3<T>(), 3u);
    EXPECT_EQ(tree.nodes.size(), 63u);
    // Split while the diagonal exceeds minSize.
    tree.set(box<T>(1, 1, 1), T(0.5));
    for (const auto& n : tree.nodes)
        EXPECT_EQ(n.isLeaf(), !(n.box.diag() > T(0.5)));
    EXPECT_GT(tree.nodes.size(), 1u);
    tree.set(box<T>(1, 1, 1), T(2));
    EXPECT_EQ(tree.nodes.size(), 1u);
    // A non-positive minimum size would never stop: one leaf.
    for (T bad : {T(0), T(-1), T(std::nan(""))}) {
        tree.set(box<T>(1, 1, 1), bad);
        EXPECT_EQ(tree.nodes.size(), 1u);
    }
    // An infinite box does not halve: one leaf.
    tree.set(axisAlignedBox3<T>(0, 0, 0, INFINITY, 1, 1), T(1));
    EXPECT_EQ(tree.nodes.size(), 1u);
}

TYPED_TEST(boxTreeTest, rayIntersectReturnsTheFirstLeafEnteredBeforeTheLimit)
{
    using T = TypeParam;
    axisAlignedBox3Tree<T> tree;
    T limit = 42;
    EXPECT_EQ(tree.ray3Intersect(ray3<T>(point3<T>(0, 0, 0), point3<T>(1, 0, 0)), 10, limit), nullptr);
    EXPECT_EQ(limit, T(42));
    tree.set(box<T>(8, 1, 1), 3u); // eight slabs along x, left to right
    // From the right end towards -x: the walk goes left first, so the first
    // leaf entered is the leftmost slab the ray reaches before the limit.
    const ray3<T> ray(point3<T>(7.5, 0.5, 0.5), point3<T>(-2, 0, 0));
    const axisAlignedBox3TreeNode<T>* leaf = tree.ray3Intersect(ray, 6, limit);
    EXPECT_EQ(limit, T(3)); // range over |direction|
    ASSERT_NE(leaf, nullptr);
    EXPECT_TRUE(leaf->isLeaf());
    EXPECT_EQ(leaf->box.minimum.x, T(1)); // slab [1, 2], entered at x = 2, parameter 2.75 < 3
    // A ray that misses every box.
    EXPECT_EQ(tree.ray3Intersect(ray3<T>(point3<T>(0, 5, 5), point3<T>(1, 0, 0)), 100, limit), nullptr);
    // Copies are independent.
    axisAlignedBox3Tree<T> copy = tree;
    tree.destroy();
    EXPECT_TRUE(tree.empty());
    EXPECT_EQ(copy.nodes.size(), 15u);
}
