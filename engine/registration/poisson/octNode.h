// The adaptive octree of the Poisson reconstruction over the unit cube:
// nodes with their payload, pre-order traversal without a stack, the 3x3x3
// neighbour blocks of splatting and evaluation, the depth-sorted node list
// of the solver and the extraction, and the search for nodes whose B-spline
// supports overlap (in integer coordinates at the finest resolution).
//
// A node's stored offset per axis is 2^depth - 1 + o, o its integer position
// at its depth: the node's 1-D function index. Children are indexed
// x + 2y + 4z; eight siblings are allocated together.
#pragma once

#include "engine/math/point3.h"

#include <cstdint>
#include <memory>
#include <vector>

struct OctNodeData {
    int index = -1;
    float weight = 0;
    float value = 0;
};

class OctNode {
public:
    OctNode() = default;
    ~OctNode() { deleteChildren(); }
    OctNode(const OctNode&) = delete;
    OctNode& operator=(const OctNode&) = delete;

    // Replaces the children with 8 new nodes; returns 1.
    int initChildren();
    void deleteChildren()
    {
        delete[] children;
        children = nullptr;
    }

    int depth() const { return d; }
    // Integer position at the node's depth on axis a.
    int position(int a) const { return off[a] + 1 - (1 << d); }
    void cellCenterAndWidth(VYR::MATH::point3<float>& centre, float& width) const;

    static OctNode* preorderNext(const OctNode* root, OctNode* node);
    static OctNode* preorderSkip(const OctNode* root, OctNode* node);
    static OctNode* preorderNextLeaf(OctNode* root, OctNode* node);
    int countNodes() const;
    int subtreeDepth() const;
    // Child index of this node in its parent (0 for the root).
    int childIndex() const { return parent ? int(this - parent->children) : 0; }

    // The same-depth node across a face, or (without create) the nearest
    // coarser leaf there, or null at the cube's boundary.
    OctNode* faceNeighbour(int axis, int side, bool create = false);
    OctNode* faceNeighbour(int face, bool create = false) { return faceNeighbour(face >> 1, face & 1, create); }
    // The node across an edge (cube edge numbering 4 axis + a + 2b).
    OctNode* edgeNeighbour(int edge);

    OctNode* parent = nullptr;
    OctNode* children = nullptr;
    int16_t d = 0;
    int16_t off[3] = {0, 0, 0};
    OctNodeData data;
};

struct OctNodeNeighbours {
    OctNode* n[27] = {};
    OctNode*& at(int i, int j, int k) { return n[9 * i + 3 * j + k]; }
    void clear()
    {
        for (auto& p : n)
            p = nullptr;
    }
};

class NeighbourCache {
public:
    // maxDepth < 0 leaves the cache empty.
    void setDepth(int maxDepth);
    void release() { blocks.clear(); }
    // Fills the block of the node's depth; getNeighbours gives the
    // parent-level neighbours children where needed, findNeighbours creates
    // nothing.
    OctNodeNeighbours& getNeighbours(OctNode* node) { return neighbours(node, true); }
    OctNodeNeighbours& findNeighbours(OctNode* node) { return neighbours(node, false); }
    bool empty() const { return blocks.empty(); }
    OctNodeNeighbours& block(int depth) { return blocks[std::size_t(depth)]; }

private:
    OctNodeNeighbours& neighbours(OctNode* node, bool create);
    std::vector<OctNodeNeighbours> blocks;
};

// Negative, zero or positive as a sorts before, with or after b: by depth,
// then at the first differing ancestors by x, y, z offset (children of one
// parent come 0, 4, 2, 6, 1, 5, 3, 7).
int compareNodesForSorting(const OctNode* a, const OctNode* b);

struct DepthSortedNodes {
    void set(OctNode& root, int setIndex);
    std::vector<OctNode*> nodes;
    std::vector<int> depthStart;
    int levelCount = 0;
};

// 8-bit mask of the children (at +-H from their parent's centre) whose
// centres lie within R (strictly) of node1, given parent - node1 = (dx, dy, dz).
int childOverlapMask(int R, int H, int dx, int dy, int dz);

// Faces: 2 axis + side. Edges: 4 axis + a + 2b with (a, b) the sides on the
// other two axes in axis order.
bool isBoundaryFace(int s, const OctNode* node, int face);
bool isBoundaryEdge(int s, const OctNode* node, int axis, int a, int b);
inline bool isBoundaryEdge(int s, const OctNode* node, int edge)
{
    return isBoundaryEdge(s, node, edge >> 2, edge & 1, (edge >> 1) & 1);
}

// Integer geometry of the overlap search at maximum depth D.
struct adjacencyGeometry {
    int D;
    int size(const OctNode* n) const { return 1 << (D + 1 - n->depth()); }
    int centre(const OctNode* n, int a) const { return (2 * n->position(a) + 1) << (D - n->depth()); }
};

// The overlap search: applies the functor to node2 (when asked) and to every
// descendant of node2 whose support, scaled by w2, overlaps node1's scaled
// by w1, children 0..7 with the functor before the descent.
enum class adjacency { plain, terminating };

template <adjacency Kind, class F>
void processAdjacentChildren(
    const adjacencyGeometry& g, const int c1[3], int r1, OctNode* parent, int radiusParent, F& f)
{
    const int r = radiusParent / 2;
    const int H = g.size(parent) / 4;
    const int mask = childOverlapMask(
        r1 + r, H, g.centre(parent, 0) - c1[0], g.centre(parent, 1) - c1[1], g.centre(parent, 2) - c1[2]);
    if (!mask)
        return;
    for (int c = 0; c < 8; ++c) {
        if (!(mask & (1 << c)))
            continue;
        OctNode* child = &parent->children[c];
        if constexpr (Kind == adjacency::terminating) {
            if (f(child) && child->children)
                processAdjacentChildren<Kind>(g, c1, r1, child, r, f);
        } else {
            f(child);
            if (child->children)
                processAdjacentChildren<Kind>(g, c1, r1, child, r, f);
        }
    }
}

template <adjacency Kind, class F>
void processAdjacentNodes(int D, const OctNode* node1, int w1, OctNode* node2, int w2, F& f, bool processNode2 = true)
{
    const adjacencyGeometry g{D};
    const int c1[3] = {g.centre(node1, 0), g.centre(node1, 1), g.centre(node1, 2)};
    const int r1 = w1 * g.size(node1) / 2;
    const int r2 = w2 * g.size(node2) / 2;
    for (int a = 0; a < 3; ++a) {
        const int dc = g.centre(node2, a) - c1[a];
        if ((dc < 0 ? -dc : dc) >= r1 + r2)
            return;
    }
    if (processNode2) {
        if constexpr (Kind == adjacency::terminating) {
            if (!f(node2))
                return;
        } else {
            f(node2);
        }
    }
    if (!node2->children)
        return;
    processAdjacentChildren<Kind>(g, c1, r1, node2, r2, f);
}

// The overlap search from a point source of no extent at grid point s.
template <class F> void processPointAdjacentNodes(int D, const int s[3], OctNode* node, int w, F& f)
{
    const adjacencyGeometry g{D};
    const int r = w * g.size(node) / 2;
    for (int a = 0; a < 3; ++a) {
        const int dc = g.centre(node, a) - s[a];
        if ((dc < 0 ? -dc : dc) >= r)
            return;
    }
    f(node);
    if (!node->children)
        return;
    // Children at +-H from the parent's centre with radius r/2.
    struct walker {
        const adjacencyGeometry& g;
        const int* s;
        F& f;
        void operator()(OctNode* parent, int radiusParent)
        {
            const int rc = radiusParent / 2;
            const int H = g.size(parent) / 4;
            const int mask = childOverlapMask(
                rc, H, g.centre(parent, 0) - s[0], g.centre(parent, 1) - s[1], g.centre(parent, 2) - s[2]);
            for (int c = 0; c < 8; ++c)
                if (mask & (1 << c)) {
                    OctNode* child = &parent->children[c];
                    f(child);
                    if (child->children)
                        (*this)(child, rc);
                }
        }
    } walk{g, s, f};
    walk(node, r);
}

// The refining search: node2 (when asked) and every overlapping node
// shallower than limit get children, down to depth D - 1.
void processAdjacentNodesRefine(
    int D, const OctNode* node1, int w1, OctNode* node2, int w2, int limit, bool processNode2);

// The search restricted to nodes of exactly depth d.
template <class F>
void processAdjacentNodesAtDepth(
    int D, const OctNode* node1, int w1, OctNode* node2, int w2, int d, F& f, bool processNode2 = true)
{
    const adjacencyGeometry g{D};
    if (node2->depth() > d)
        return;
    const int c1[3] = {g.centre(node1, 0), g.centre(node1, 1), g.centre(node1, 2)};
    const int r1 = w1 * g.size(node1) / 2;
    const int r2 = w2 * g.size(node2) / 2;
    for (int a = 0; a < 3; ++a) {
        const int dc = g.centre(node2, a) - c1[a];
        if ((dc < 0 ? -dc : dc) >= r1 + r2)
            return;
    }
    if (node2->depth() == d) {
        if (processNode2)
            f(node2);
        return;
    }
    struct walker {
        const adjacencyGeometry& g;
        const int* c1;
        int r1, d;
        F& f;
        void operator()(OctNode* parent, int radiusParent)
        {
            const int r = radiusParent / 2;
            const int H = g.size(parent) / 4;
            const int mask = childOverlapMask(
                r1 + r, H, g.centre(parent, 0) - c1[0], g.centre(parent, 1) - c1[1], g.centre(parent, 2) - c1[2]);
            for (int c = 0; c < 8; ++c)
                if (mask & (1 << c)) {
                    OctNode* child = &parent->children[c];
                    if (child->depth() == d)
                        f(child);
                    else if (child->children)
                        (*this)(child, r);
                }
        }
    } walk{g, c1, r1, d, f};
    if (node2->children)
        walk(node2, r2);
}

// Applies the functor to the children of node, level by level of each
// subtree (children 0..7, then each child's subtree in order).
template <class F> void processDescendants(OctNode* node, F& f)
{
    if (!node->children)
        return;
    for (int c = 0; c < 8; ++c)
        f(&node->children[c]);
    for (int c = 0; c < 8; ++c)
        if (node->children[c].children)
            processDescendants(&node->children[c], f);
}
