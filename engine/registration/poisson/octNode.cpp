/*
 * Grows the octree and answers where its nodes lie: traversal order, neighbours, and overlap of
 * scaled cells. Much of it rests on siblings sharing one array, so a child's index follows from
 * its address and the child mirrored across a face from flipping an index bit. NeighbourCache
 * fills a block per depth from the parent's block, while DepthSortedNodes flattens the tree into a
 * list with a start per depth. Both hold plain pointers into the tree, so they must be rebuilt
 * once nodes are deleted or replaced.
 */
#include "engine/registration/poisson/octNode.h"

#include <algorithm>
#include <new>

int OctNode::initChildren()
{
    // Clearing the pointer before the allocation leaves the node a valid leaf if new throws.
    deleteChildren();
    children = new OctNode[8];
    for (int c = 0; c < 8; ++c) {
        OctNode& child = children[c];
        child.parent = this;
        child.d = int16_t(d + 1);
        for (int a = 0; a < 3; ++a) {
            const int bit = (c >> a) & 1;
            // A node at depth 1, position 1 gives its children 3 + 2 + bit, so 5 or 6, which
            // position() turns back into 2 or 3. Offsets peak at 2^(depth+1) - 2, so int16_t holds
            // them down to depth 14.
            child.off[a] = int16_t((1 << (d + 1)) - 1 + 2 * position(a) + bit);
        }
    }
    return 1;
}

void OctNode::cellCenterAndWidth(VYR::MATH::point3<float>& centre, float& width) const
{
    width = 1.0f / float(1 << d);
    centre.x = (float(position(0)) + 0.5f) * width;
    centre.y = (float(position(1)) + 0.5f) * width;
    centre.z = (float(position(2)) + 0.5f) * width;
}

OctNode* OctNode::preorderSkip(const OctNode* root, OctNode* node)
{
    // Stopping at root keeps the walk inside that subtree even when root itself has siblings.
    while (node->parent && node != root) {
        const int c = node->childIndex();
        if (c != 7)
            return node + 1;
        node = node->parent;
    }
    return nullptr;
}

OctNode* OctNode::preorderNext(const OctNode* root, OctNode* node)
{
    if (node->children)
        return &node->children[0];
    return preorderSkip(root, node);
}

// A node that gained children since the last call is descended into, not skipped, so a loop may
// split the leaf it holds and then visit the new leaves.
OctNode* OctNode::preorderNextLeaf(OctNode* root, OctNode* node)
{
    OctNode* start;
    if (!node)
        start = root;
    else if (node->children)
        start = node;
    else {
        start = preorderSkip(root, node);
        if (!start)
            return nullptr;
    }
    while (start->children)
        start = &start->children[0];
    return start;
}

int OctNode::countNodes() const
{
    int n = 1;
    if (children)
        for (int c = 0; c < 8; ++c)
            n += children[c].countNodes();
    return n;
}

int OctNode::subtreeDepth() const
{
    if (!children)
        return 0;
    int m = 0;
    for (int c = 0; c < 8; ++c)
        m = std::max(m, children[c].subtreeDepth());
    return m + 1;
}

OctNode* OctNode::faceNeighbour(int axis, int side, bool create)
{
    if (!parent)
        return nullptr;
    const int c = childIndex();
    const int bit = (c >> axis) & 1;
    if (bit != side)
        return &parent->children[c ^ (1 << axis)];
    // The face lies on the parent's own side, so the search climbs one level and comes back down
    // mirrored: for child 1 and the +x face, the result is child 0 of the parent's +x neighbour.
    OctNode* n = parent->faceNeighbour(axis, side, create);
    if (!n)
        return nullptr;
    if (!n->children) {
        if (!create)
            return n;
        n->initChildren();
    }
    return &n->children[c ^ (1 << axis)];
}

// Crossing an edge flips the child bit on both axes other than the edge's own. Edge 11 (axis 2, a
// = b = 1) of child 0 leads to sibling 3; when a side is outer, the search goes through the
// parent's face or edge neighbour instead.
OctNode* OctNode::edgeNeighbour(int edge)
{
    if (!parent)
        return nullptr;
    const int o = edge >> 2;
    const int a = edge & 1, b = (edge >> 1) & 1;
    const int axis1 = o == 0 ? 1 : 0;
    const int axis2 = o == 2 ? 1 : 2;
    const int c = childIndex();
    const int bit1 = (c >> axis1) & 1, bit2 = (c >> axis2) & 1;
    const int flipped = c ^ (1 << axis1) ^ (1 << axis2);
    if (bit1 != a && bit2 != b)
        return &parent->children[flipped];
    if (bit1 == a && bit2 != b) {
        OctNode* n = parent->faceNeighbour(axis1, a);
        // A leaf coarser than this node gives null here, unlike the diagonal case below, which
        // returns the coarser leaf.
        return n && n->children ? &n->children[flipped] : nullptr;
    }
    if (bit1 != a && bit2 == b) {
        OctNode* n = parent->faceNeighbour(axis2, b);
        return n && n->children ? &n->children[flipped] : nullptr;
    }
    OctNode* n = parent->edgeNeighbour(edge);
    if (!n)
        return nullptr;
    return n->children ? &n->children[flipped] : n;
}

void NeighbourCache::setDepth(int maxDepth)
{
    blocks.clear();
    if (maxDepth >= 0)
        blocks.assign(std::size_t(maxDepth + 1), OctNodeNeighbours{});
}

OctNodeNeighbours& NeighbourCache::neighbours(OctNode* node, bool create)
{
    OctNodeNeighbours& B = blocks[std::size_t(node->depth())];
    // Slot 13 is at(1, 1, 1), the node itself, and serves as the cache key. A hit returns the
    // block as it was filled, without looking at the parent's block, which may by now belong to
    // another node.
    if (B.n[13] == node)
        return B;
    B.clear();
    if (!node->parent) {
        B.n[13] = node;
        return B;
    }
    OctNode* P = node->parent;
    const int c = node->childIndex();
    const int x = c & 1, y = (c >> 1) & 1, z = (c >> 2) & 1;
    for (int s = 0; s < 8; ++s) {
        const int sx = s & 1, sy = (s >> 1) & 1, sz = (s >> 2) & 1;
        // Sibling s == c lands on at(1, 1, 1) and thereby sets the cache key.
        B.at(sx - x + 1, sy - y + 1, sz - z + 1) = &P->children[s];
    }
    OctNodeNeighbours& Bp = neighbours(P, create);
    // Parent-level neighbours on the node's outer sides: along each axis
    // either the parent's own column (1) or the outer one (2x, 2y, 2z).
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                // The parent's own children are already placed. The other seven combinations
                // supply 3 faces of 4, 3 edges of 2 and 1 corner, 19 nodes, which with the 8
                // siblings make 27.
                if (!i && !j && !k)
                    continue;
                const int pi = i ? 2 * x : 1, pj = j ? 2 * y : 1, pk = k ? 2 * z : 1;
                OctNode* n = Bp.at(pi, pj, pk);
                if (!n)
                    continue;
                if (!n->children) {
                    if (!create)
                        continue;
                    n->initChildren();
                }
                // Children of n facing the node: along an outer axis the bit
                // opposite to the node's, along the others both bits.
                for (int s = 0; s < 8; ++s) {
                    const int sx = s & 1, sy = (s >> 1) & 1, sz = (s >> 2) & 1;
                    if (i && sx != 1 - x)
                        continue;
                    if (j && sy != 1 - y)
                        continue;
                    if (k && sz != 1 - z)
                        continue;
                    // Position of the child relative to the node.
                    const int dx = i ? (x ? 1 : -1) : sx - x;
                    const int dy = j ? (y ? 1 : -1) : sy - y;
                    const int dz = k ? (z ? 1 : -1) : sz - z;
                    B.at(dx + 1, dy + 1, dz + 1) = &n->children[s];
                }
            }
    return B;
}

int compareNodesForSorting(const OctNode* a, const OctNode* b)
{
    if (a->depth() != b->depth())
        return a->depth() - b->depth();
    // With the depths equal, both climb in step until they are siblings or the same node. Both
    // nodes must belong to one tree.
    while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    for (int k = 0; k < 3; ++k)
        if (a->off[k] != b->off[k])
            return a->off[k] - b->off[k];
    return 0;
}

// The root must be at depth 0, because depthStart is indexed by absolute depth.
void DepthSortedNodes::set(OctNode& root, int setIndex)
{
    levelCount = root.subtreeDepth() + 1;
    depthStart.assign(std::size_t(levelCount) + 1, 0);
    nodes.clear();
    nodes.reserve(std::size_t(root.countNodes()));
    // Sorting key: depth, then the child bits from the top, x before y
    // before z at each level: the order of compareNodesForSorting.
    std::vector<std::pair<unsigned long long, OctNode*>> keyed;
    keyed.reserve(nodes.capacity());
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n)) {
        unsigned long long key = 0;
        const int d = n->depth();
        for (int level = d - 1; level >= 0; --level) {
            const int xb = (n->position(0) >> level) & 1;
            const int yb = (n->position(1) >> level) & 1;
            const int zb = (n->position(2) >> level) & 1;
            // Position (2, 1, 0) at depth 2 gives the triples 100 and 010, so the key is 4 * 8 + 2
            // = 34.
            key = (key << 3) | unsigned(xb << 2 | yb << 1 | zb);
        }
        // The depth sits above the position bits, which take 3 per level and so stay below bit 58
        // down to depth 19.
        key |= (unsigned long long)d << 58;
        keyed.push_back({key, n});
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    for (std::size_t j = 0; j < keyed.size(); ++j) {
        OctNode* n = keyed[j].second;
        nodes.push_back(n);
        // This overwrites the index that splatNormalAtNode uses as a slot in the normals, so that
        // link is lost from here on.
        if (setIndex)
            n->data.index = int(j);
        // Counting one place ahead lets the running sum below turn counts into starts: a root with
        // 8 leaves gives 0, 1, 8 and then 0, 1, 9. Depth d occupies depthStart[d] up to, but not
        // including, depthStart[d + 1].
        ++depthStart[std::size_t(n->depth()) + 1];
    }
    for (int d = 0; d < levelCount; ++d)
        depthStart[std::size_t(d) + 1] += depthStart[std::size_t(d)];
}

int childOverlapMask(int R, int H, int dx, int dy, int dz)
{
    const int d[3] = {dx, dy, dz};
    int sides[3] = {0, 0, 0}; // bit 0: side 0 qualifies, bit 1: side 1
    for (int a = 0; a < 3; ++a) {
        // The side 0 child sits at d - H and the side 1 child at d + H, so these are |d - H| < R
        // and |d + H| < R solved for d. With R = 3, H = 1 and (3, 0, 0), x allows side 0 alone and
        // the mask is children 0, 2, 4, 6, or 85.
        if (-(R - H) < d[a] && d[a] < R + H)
            sides[a] |= 1;
        if (-(R + H) < d[a] && d[a] < R - H)
            sides[a] |= 2;
        if (!sides[a])
            return 0;
    }
    int mask = 0;
    for (int c = 0; c < 8; ++c) {
        const int x = c & 1, y = (c >> 1) & 1, z = (c >> 2) & 1;
        if ((sides[0] >> x & 1) && (sides[1] >> y & 1) && (sides[2] >> z & 1))
            mask |= 1 << c;
    }
    return mask;
}

bool isBoundaryFace(int s, const OctNode* node, int face)
{
    if (s < 0)
        return false;
    const int d = node->depth();
    if (s >= d)
        return true;
    const int axis = face >> 1, side = face & 1;
    // Tests whether the face lies on a plane of the depth s grid; both sides of the remainder are
    // doubled. For depth 3, s = 1, position 3, side 1, v is 8 and the divisor 8, so it does.
    const int v = (node->position(axis) + side) * 2;
    return v % (1 << (d - s + 1)) == 0;
}

bool isBoundaryEdge(int s, const OctNode* node, int axis, int a, int b)
{
    if (s < 0)
        return false;
    const int d = node->depth();
    if (s >= d)
        return true;
    const int axis1 = axis == 0 ? 1 : 0;
    const int axis2 = axis == 2 ? 1 : 2;
    const int m = 1 << (d - s);
    // One of the two planes through the edge lying on the depth s grid is enough.
    return (node->position(axis1) + a) % m == 0 || (node->position(axis2) + b) % m == 0;
}

void processAdjacentNodesRefine(
    int D, const OctNode* node1, int w1, OctNode* node2, int w2, int limit, bool processNode2)
{
    const adjacencyGeometry g{D};
    const int c1[3] = {g.centre(node1, 0), g.centre(node1, 1), g.centre(node1, 2)};
    // Sizes are in units of half a cell at depth D, so a node at depth D has size 2 and the
    // division by 2 stays exact.
    const int r1 = w1 * g.size(node1) / 2;
    const int r2 = w2 * g.size(node2) / 2;
    for (int a = 0; a < 3; ++a) {
        const int dc = g.centre(node2, a) - c1[a];
        if ((dc < 0 ? -dc : dc) >= r1 + r2)
            return;
    }
    if (processNode2 && !node2->children && node2->depth() < limit)
        node2->initChildren();
    if (node2->depth() >= D || !node2->children)
        return;
    struct walker {
        const adjacencyGeometry& g;
        const int* c1;
        int r1, D, limit;
        void operator()(OctNode* parent, int radiusParent)
        {
            const int r = radiusParent / 2;
            // Child centres lie a quarter of the parent's size away. The depth limits on the
            // descent keep parents at D - 1 or above, where the size is at least 4 and H at least
            // 1.
            const int H = g.size(parent) / 4;
            const int mask = childOverlapMask(
                r1 + r, H, g.centre(parent, 0) - c1[0], g.centre(parent, 1) - c1[1], g.centre(parent, 2) - c1[2]);
            for (int c = 0; c < 8; ++c)
                if (mask & (1 << c)) {
                    OctNode* child = &parent->children[c];
                    // Splitting before the descent lets the walk continue into the children just
                    // made.
                    if (!child->children && child->depth() < limit)
                        child->initChildren();
                    if (child->children && parent->depth() < D - 1)
                        (*this)(child, r);
                }
        }
    } walk{g, c1, r1, D, limit};
    if (node2->depth() <= D - 1)
        walk(node2, r2);
}
