/*
 * Builds a flat node table by repeated halving and finds the first leaf a ray enters. Both set
 * overloads cut with subdivision and append children in pairs, but only the size-driven one goes
 * through splitFromRoot and its shrink guard. Tasks and links are table indices, since appending
 * may move the nodes; ray3Intersect then follows the same links.
 */
#include "engine/spatial/axisAlignedBox3Tree.h"

#include <cmath>

#include "engine/spatial/intersection.h"
#include "engine/spatial/traversalStack.h"

namespace VYR::MATH::SPATIAL {

template <class T>
void axisAlignedBox3Tree<T>::subdivision(
    const axisAlignedBox3<T>& box, axisAlignedBox3<T>& left, axisAlignedBox3<T>& right)
{
    const T dx = box.maximum.x - box.minimum.x;
    const T dy = box.maximum.y - box.minimum.y;
    const T dz = box.maximum.z - box.minimum.z;
    int axis;
    if (dx >= dy)
        axis = dz > dx ? 2 : 0;
    else
        axis = dz > dy ? 2 : 1;
    // The halves share this plane: a box from (0, 0, 0) to (4, 2, 2) is cut on x at 2, giving x
    // ranges 0 to 2 and 2 to 4.
    const T mid = (box.minimum[axis] + box.maximum[axis]) * T(0.5);
    left.minimum = box.minimum;
    left.maximum = box.maximum;
    left.maximum[axis] = mid;
    right.minimum = box.minimum;
    right.minimum[axis] = mid;
    right.maximum = box.maximum;
}

namespace {

// Splits nodes[0] while keepSplitting(box, level) holds and the halves are
// strictly smaller than their parent.
template <class T, class Rule> void splitFromRoot(std::vector<axisAlignedBox3TreeNode<T>>& nodes, Rule keepSplitting)
{
    struct task {
        std::int32_t id;
        unsigned level;
    };
    DETAIL::traversalStack<task> work;
    work.push({0, 0});
    while (!work.empty()) {
        const task t = work.pop();
        if (!keepSplitting(nodes[t.id].box, t.level))
            continue;
        axisAlignedBox3TreeNode<T> l, r;
        axisAlignedBox3Tree<T>::subdivision(nodes[t.id].box, l.box, r.box);
        // A half equal to its parent (mid rounds onto a corner, or an infinite
        // or NaN box) would split forever.
        const axisAlignedBox3<T>& b = nodes[t.id].box;
        // Negated so that a NaN diagonal, which compares false, also stops the split. b refers
        // into the table and must not be read after the push_back calls.
        if (!(l.box.squaredDiag() < b.squaredDiag()) || !(r.box.squaredDiag() < b.squaredDiag()))
            continue;
        const auto li = std::int32_t(nodes.size());
        nodes.push_back(l);
        nodes.push_back(r);
        nodes[t.id].left = li;
        nodes[t.id].right = li + 1;
        // Left first: the right child is pushed below it.
        work.push({li + 1, t.level + 1});
        work.push({li, t.level + 1});
    }
}

} // namespace

template <class T> void axisAlignedBox3Tree<T>::set(const axisAlignedBox3<T>& box, T minSize)
{
    if (box.isNull())
        return;
    nodes.clear();
    nodes.emplace_back();
    nodes[0].box.set(box);
    // The negated test also catches a NaN minSize.
    if (!(minSize > T(0)))
        return;
    // A cube of side 4 with minSize 5 is cut twice: diagonals run 6.93, 6, 4.90, giving 4 leaves
    // among 7 nodes.
    splitFromRoot<T>(nodes, [minSize](const axisAlignedBox3<T>& b, unsigned) { return b.diag() > minSize; });
}

template <class T> void axisAlignedBox3Tree<T>::set(const axisAlignedBox3<T>& box, unsigned depth)
{
    if (box.isNull())
        return;
    nodes.clear();
    // Depth 3 reserves (2 << 3) - 1 = 15 nodes, 1 + 2 + 4 + 8. From 31 on nothing is reserved
    // ahead.
    if (depth < 31)
        nodes.reserve((std::size_t(2) << depth) - 1);
    nodes.emplace_back();
    nodes[0].box.set(box);
    // Halving by depth does not need the shrink guard, but a box of zero size
    // would trip it; split unconditionally to the requested depth.
    struct task {
        std::int32_t id;
        unsigned level;
    };
    DETAIL::traversalStack<task> work;
    work.push({0, 0});
    while (!work.empty()) {
        const task t = work.pop();
        if (t.level >= depth)
            continue;
        axisAlignedBox3TreeNode<T> l, r;
        subdivision(nodes[t.id].box, l.box, r.box);
        const auto li = std::int32_t(nodes.size());
        nodes.push_back(l);
        nodes.push_back(r);
        nodes[t.id].left = li;
        nodes[t.id].right = li + 1;
        work.push({li + 1, t.level + 1});
        work.push({li, t.level + 1});
    }
}

template <class T>
const axisAlignedBox3TreeNode<T>* axisAlignedBox3Tree<T>::ray3Intersect(const ray3<T>& ray, T range, T& limit) const
{
    if (nodes.empty())
        return nullptr;
    // Converts a distance into the ray's parameter: range 10 with a direction of length 2 gives 5.
    limit = range / ray.direction.length();
    point3<T> inverse;
    unsigned char sign[3];
    for (int k = 0; k < 3; ++k) {
        inverse[k] = T(1) / ray.direction[k];
        sign[k] = inverse[k] < T(0) ? 1 : 0;
    }
    DETAIL::traversalStack<std::int32_t> work;
    work.push(0);
    while (!work.empty()) {
        const axisAlignedBox3TreeNode<T>& n = nodes[work.pop()];
        const point3<T> half = (n.box.maximum - n.box.minimum) * T(0.5);
        const point3<T> center = n.box.getCenter();
        T t;
        // t is read only after a hit; a NaN t fails the comparison, so that box is skipped with
        // its subtree.
        if (!intersection<T>::ray3AxisAlignedBox3(center, half, ray, inverse, sign, t) || !(t < limit))
            continue;
        if (n.isLeaf())
            return &n;
        // The order ignores the ray's direction, so the leaf returned need not be the nearest: a
        // ray running towards -x across an x split still tries the low half first.
        work.push(n.right);
        work.push(n.left);
    }
    return nullptr;
}

// The member definitions live here, so other element types would need their own instantiation.
template class axisAlignedBox3Tree<float>;
template class axisAlignedBox3Tree<double>;

} // namespace VYR::MATH::SPATIAL
