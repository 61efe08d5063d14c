// A two-way subdivision of one axis-aligned box: the root holds the whole
// box and every inner node's box is halved across its longest axis (z only
// when strictly longest, x over y on a tie) into its two children. It holds
// no elements; it is built to a fixed depth or until boxes are small
// enough, and walked by a ray. For T = float and double.
//
// Storage: one flat node table (node 0 is the root), so copies are deep and
// independent. Building and walking run over explicit stacks.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/ray3.h"

namespace VYR::MATH::SPATIAL {

template <class T> class axisAlignedBox3TreeNode {
public:
    axisAlignedBox3<T> box;
    // Indices of the children in the tree's table; -1 for none. An inner node
    // has both.
    std::int32_t left = -1;
    std::int32_t right = -1;

    bool isLeaf() const { return left == -1 && right == -1; }
};

template <class T> class axisAlignedBox3Tree {
public:
    std::vector<axisAlignedBox3TreeNode<T>> nodes;

    // Drops every node.
    void destroy() { nodes.clear(); }
    bool empty() const { return nodes.empty(); }
    const axisAlignedBox3TreeNode<T>* root() const { return nodes.empty() ? nullptr : &nodes[0]; }

    // Rebuilds over box, splitting while a node's diagonal exceeds minSize. A
    // null box keeps the previous tree. A minSize that is not positive would
    // never stop: the root then stays a single leaf. A box that halving no
    // longer shrinks (infinite or at the end of the precision) stays a leaf.
    void set(const axisAlignedBox3<T>& box, T minSize);
    // Rebuilds over box with exactly depth levels below the root:
    // 2^(depth+1) - 1 nodes (so depth must stay small).
    void set(const axisAlignedBox3<T>& box, unsigned depth);

    // The two halves of box across its longest axis; only their corners are
    // written.
    static void subdivision(const axisAlignedBox3<T>& box, axisAlignedBox3<T>& left, axisAlignedBox3<T>& right);

    // Walks the boxes the ray's line crosses, depth first, left before right,
    // entering only boxes whose entry parameter is below limit = range /
    // |direction|, and returns the first leaf it enters; null when none or
    // when the tree is empty (limit then unchanged). The node stays valid until
    // the next set or destroy.
    const axisAlignedBox3TreeNode<T>* ray3Intersect(const ray3<T>& ray, T range, T& limit) const;
};

extern template class axisAlignedBox3Tree<float>;
extern template class axisAlignedBox3Tree<double>;

} // namespace VYR::MATH::SPATIAL
