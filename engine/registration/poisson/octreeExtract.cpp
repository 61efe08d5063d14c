// Extraction of the reconstructed surface: marching-cubes indices of the
// leaves, vertices on the crossed leaf edges (one per crossing, found at the
// finest leaf sharing the edge), and per leaf the closed loops of crossing
// segments that agree with finer neighbours, triangulated into the mesh data.
#include "engine/registration/poisson/marchingCubes.h"
#include "engine/registration/poisson/octree.h"
#include "engine/system/console.h"

#include <cmath>
#include <cstdio>

namespace {

// Edges are numbered 4 * axis + first side + 2 * second side, so this order steps the second side
// fastest. It fixes the order in which vertices are appended to the mesh, so changing it renumbers
// them.
const int edgeOrder[12] = {0, 2, 1, 3, 4, 6, 5, 7, 8, 10, 9, 11};

// Also works on nodes with children, whose corner bits come from propagateIndex. It compares only
// the two end corners, so an edge crossed once in each half reads as not crossed.
bool hasCrossing(const OctNode* n, int edge)
{
    return (marchingCubes::edgeMask()[std::size_t(n->data.index & 255)] >> edge) & 1;
}

int perpendicular1(int axis) { return axis == 0 ? 1 : 0; }
int perpendicular2(int axis) { return axis == 2 ? 1 : 2; }

// Edge of a cube along `axis` through the corner `corner` (its bits on the
// other axes give the edge's sides).
int edgeThrough(int axis, int corner)
{
    // The corner's bit on `axis` itself is ignored. For axis 1 and corner 5 the other axes are 0
    // and 2, both bits are set, and the result is 4 + 1 + 2 = 7.
    return 4 * axis + ((corner >> perpendicular1(axis)) & 1) + 2 * ((corner >> perpendicular2(axis)) & 1);
}

// Moves (node, edge) to a subdivided neighbour sharing the edge, if any:
// across the edge's first face, else its second, else across the edge.
void finerNodeSharingEdge(OctNode*& node, int& edge, int maxDepth)
{
    // At the deepest level no neighbour can be subdivided, so the lookups are skipped.
    if (node->depth() >= maxDepth)
        return;
    const int e = edge;
    int f0, f1;
    marchingCubes::edgeFaces(e, f0, f1);
    OctNode* t = node->faceNeighbour(f0);
    if (t && t->children) {
        // Node and edge must change together: the same edge in space has another number in the
        // neighbour's frame. Only one step is taken here; callers descend into the half-edges and
        // ask again at each level.
        node = t;
        edge = marchingCubes::faceReflectEdge(e, f0);
    } else if ((t = node->faceNeighbour(f1)) && t->children) {
        node = t;
        edge = marchingCubes::faceReflectEdge(e, f1);
    } else if ((t = node->edgeNeighbour(e)) && t->children) {
        node = t;
        edge = marchingCubes::edgeReflectEdge(e);
    }
}

} // namespace

// Sums coefficient times basis product over the nodes near the corner: first the neighbour block
// at each depth from the root to `node`, then the finer nodes that touch the corner. A null
// `gradient` skips the derivative sums, but only on the path for a width of at most 3.
template <int Degree>
void Octree<Degree>::cornerValueAndGradient(OctNode* node, int corner, float& value, float gradient[3])
{
    int s[3];
    cornerGrid(node, corner, s);
    // The blocks used below reach one node to each side. Wider supports extend past them, so the
    // sum is left to the point evaluation.
    if (width > 3) {
        valueAndGradientAtPoint(s, value, gradient);
        return;
    }
    const std::size_t F = std::size_t(functionData.functionCount);
    const float* V = functionData.valueTable.data();
    const float* dV = functionData.dValueTable.data();
    const bool withGradient = gradient != nullptr;
    OctNode* chain[32];
    int count = 0;
    for (OctNode* a = node; a; a = a->parent)
        chain[count++] = a;
    // Runs from the root down to the node, so the block of each coarser depth is in place before
    // the next depth is looked up. The sum below then reads one block per depth.
    for (int i = count - 1; i >= 0; --i)
        evaluationCache.findNeighbours(chain[i]);
    value = 0;
    float g[3] = {0, 0, 0};
    auto add = [&](const OctNode* n) {
        // The tables hold one row per grid position and one column per basis function, hence
        // position * F + offset for each axis.
        const std::size_t ix = s[0] * F + std::size_t(n->off[0]), iy = s[1] * F + std::size_t(n->off[1]),
                          iz = s[2] * F + std::size_t(n->off[2]);
        const float c = n->data.value;
        value += c * (V[ix] * V[iy] * V[iz]);
        if (withGradient) {
            g[0] += c * (dV[ix] * V[iy] * V[iz]);
            g[1] += c * (V[ix] * dV[iy] * V[iz]);
            g[2] += c * (V[ix] * V[iy] * dV[iz]);
        }
    };
    for (int d = 0; d <= node->depth(); ++d)
        for (OctNode* n : evaluationCache.block(d).n)
            if (n)
                add(n);
    // Finer nodes touching the corner: below the 2x2x2 same-depth nodes
    // that share it, the chain of children at the corner.
    OctNodeNeighbours& b = evaluationCache.block(node->depth());
    // Index 1 is the node itself, so a corner bit of 0 selects layers 0 and 1, and a bit of 1
    // selects layers 1 and 2.
    const int cx = corner & 1, cy = (corner >> 1) & 1, cz = (corner >> 2) & 1;
    for (int i = cx; i <= cx + 1; ++i)
        for (int j = cy; j <= cy + 1; ++j)
            for (int k = cz; k <= cz + 1; ++k) {
                const OctNode* m = b.at(i, j, k);
                if (!m)
                    continue;
                // The corner in m's frame.
                const int c = (i == 1 ? cx : 1 - cx) | (j == 1 ? cy : 1 - cy) << 1 | (k == 1 ? cz : 1 - cz) << 2;
                // The corner keeps the same number at each level below m. For corner 7 and the
                // neighbour at i = 2, j = k = 1, c is 6, and the walk follows child 6 down to the
                // leaf. m itself was already added with its block.
                while (m->children) {
                    m = &m->children[c];
                    add(m);
                }
            }
    if (withGradient) {
        gradient[0] = g[0];
        gradient[1] = g[1];
        gradient[2] = g[2];
    }
}

template <int Degree> float Octree<Degree>::cornerValue(OctNode* node, int corner)
{
    // The wide case is handled here because cornerValueAndGradient would pass its null gradient on
    // to the point evaluation.
    if (width > 3) {
        int s[3];
        cornerGrid(node, corner, s);
        return valueAtPoint(s);
    }
    float v;
    cornerValueAndGradient(node, corner, v, nullptr);
    return v;
}

// Copies the bit of the one corner that the leaf shares with its parent, and goes on upwards while
// each node is the same child of its parent, since the corner is then the same point. It only sets
// bits, so the indices must have been cleared first.
template <int Degree> void Octree<Degree>::propagateIndex(OctNode* leaf)
{
    const int b = leaf->childIndex();
    const int bit = 1 << mcCornerOrder[b];
    if (!(leaf->data.index & bit))
        return;
    for (OctNode* n = leaf; n->parent && n->childIndex() == b; n = n->parent)
        n->parent->data.index |= bit;
}

// Sets a corner's bit when its value is strictly below the iso value; a value equal to it leaves
// the bit clear. With a cache, leaves that meet at a corner share one evaluation and therefore one
// sign.
template <int Degree> void Octree<Degree>::setLeafIndex(OctNode* leaf, float isoValue, cornerCache* cache)
{
    int index = 0;
    for (int c = 0; c < 8; ++c) {
        float v;
        if (cache) {
            const long long key = cornerKey(leaf, c);
            auto found = cache->find(key);
            if (found != cache->end()) {
                v = found->second;
            } else {
                v = cornerValue(leaf, c);
                (*cache)[key] = v;
            }
        } else {
            v = cornerValue(leaf, c);
        }
        if (v < isoValue)
            index |= 1 << mcCornerOrder[c];
    }
    leaf->data.index = index;
    propagateIndex(leaf);
}

// Corner values come from functionData.valueTable when the width is at most 3, so that table must
// be filled before this call. The depth s splits the work: leaves above it are evaluated one by
// one, and the subtrees rooted at it are done as blocks.
template <int Degree> void Octree<Degree>::computeCubeIndices(float isoValue, int s)
{
    // propagateIndex only ORs bits in, so stale bits on interior nodes would survive without this
    // reset.
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n))
        n->data.index = 0;
    DepthSortedNodes sorted;
    sorted.set(root, 0);
    // Nodes are sorted by depth, so those shallower than s come first. If the tree has no level s,
    // the whole list counts as shallow and no block is processed.
    const int shallowEnd = s < sorted.levelCount ? sorted.depthStart[std::size_t(s)] : sorted.depthStart.back();
    for (int i = 0; i < shallowEnd; ++i)
        if (!sorted.nodes[std::size_t(i)]->children)
            setLeafIndex(sorted.nodes[std::size_t(i)], isoValue, nullptr);
    if (s < sorted.levelCount) {
        cornerCache cache;
        for (int i = sorted.depthStart[std::size_t(s)]; i < sorted.depthStart[std::size_t(s) + 1]; ++i) {
            OctNode* block = sorted.nodes[std::size_t(i)];
            for (OctNode* leaf = OctNode::preorderNextLeaf(block, nullptr); leaf;
                 leaf = OctNode::preorderNextLeaf(block, leaf))
                setLeafIndex(leaf, isoValue, &cache);
            // Emptied after each block, so the cache never holds more than one block's corners.
            // Corners on a block's border are evaluated again by the next block.
            cache.clear();
        }
    }
    if (s != 0)
        preValidateLeaves(isoValue, s);
}

template <int Degree> void Octree<Degree>::preValidateLeaves(float isoValue, int s)
{
    // preValidate may split the leaf this loop stands on, so the step to the next leaf can start
    // from a node that has just gained children.
    for (OctNode* leaf = OctNode::preorderNextLeaf(&root, nullptr); leaf; leaf = OctNode::preorderNextLeaf(&root, leaf))
        preValidate(leaf, isoValue, s);
}

// Across a boundary face collectLeafSegments uses the leaf's own segments, not those of finer
// neighbours. A leaf whose boundary face meets a subdivided neighbour with crossings inside that
// face is therefore split, so that both sides can agree.
template <int Degree> void Octree<Degree>::preValidate(OctNode* n, float isoValue, int s)
{
    if (n->children)
        VYR::SYSTEM::consoleText("Bad Pre-Validate\n");
    bool flagged = false;
    for (int f = 0; f < 6 && !flagged; ++f) {
        OctNode* m = n->faceNeighbour(f);
        // Faces are numbered 2 * axis + side, so f ^ 1 is the opposite face, the one by which the
        // neighbour touches this node. Face 3 of this node meets face 2 of the neighbour.
        flagged = m && m->children && isBoundaryFace(s, n, f) && countFaceCrossings(m, f ^ 1) != 0;
    }
    if (!flagged)
        return;
    splitLeaf(n, isoValue);
    // The split makes this node the finer side for its own neighbours. Those that are still leaves
    // behind a crossed boundary face are checked in turn, so splitting can spread.
    for (int f = 0; f < 6; ++f) {
        if (!isBoundaryFace(s, n, f) || countFaceCrossings(n, f) == 0)
            continue;
        OctNode* m = n->faceNeighbour(f);
        if (m && !m->children)
            preValidate(m, isoValue, s);
    }
}

// Fills the 64 corner bits of the eight children: 8 from the parent's corners, 8 from the centre,
// 6 * 4 from the face centres and 12 * 2 from the edge midpoints. Each new point is evaluated once
// and given to all the children sharing it, so siblings cannot disagree.
template <int Degree> void Octree<Degree>::splitLeaf(OctNode* n, float isoValue)
{
    n->initChildren();
    int index[8];
    // Child c shares corner c with the parent, so that bit is inherited in place.
    for (int c = 0; c < 8; ++c)
        index[c] = n->data.index & (1 << mcCornerOrder[c]);
    // Values at the new grid points: the centre, the face centres and the
    // edge midpoints, each a corner of the children.
    auto valueAtChildCorner = [&](int child, int corner) { return cornerValue(&n->children[child], corner); };
    // The centre is corner 7 - c of child c, hence corner 7 of child 0.
    if (isoValue > valueAtChildCorner(0, 7))
        for (int c = 0; c < 8; ++c)
            index[c] |= 1 << mcCornerOrder[7 - c];
    for (int f = 0; f < 6; ++f) {
        const int axis = f >> 1, side = f & 1;
        int corners[4];
        marchingCubes::faceCorners(f, corners);
        // The child at the face's lowest corner; its corner at the face centre.
        const int child0 = corners[0];
        // The face axis keeps its side and the other two bits are flipped from the child's. On
        // face 1, child 1 has the face centre at corner 7 and child 3 has it at corner 5.
        const int centreCorner = (side << axis) | (7 & ~child0 & ~(1 << axis));
        if (!(isoValue > valueAtChildCorner(child0, centreCorner)))
            continue;
        for (int i = 0; i < 4; ++i) {
            const int child = corners[i];
            const int corner = (side << axis) | (7 & ~child & ~(1 << axis));
            index[child] |= 1 << mcCornerOrder[corner];
        }
    }
    for (int e = 0; e < 12; ++e) {
        int c0, c1;
        marchingCubes::edgeCorners(e, c0, c1);
        const int o = e >> 2;
        // The midpoint is the end of each half-edge that faces the other child. For edge 0,
        // between corners 0 and 1, it is corner 1 of child 0 and corner 0 of child 1.
        if (!(isoValue > valueAtChildCorner(c0, c0 ^ (1 << o))))
            continue;
        index[c0] |= 1 << mcCornerOrder[c0 ^ (1 << o)];
        index[c1] |= 1 << mcCornerOrder[c1 ^ (1 << o)];
    }
    // The parent keeps its index, and the children's outer corners have the same bits, so nothing
    // needs to be propagated upwards.
    for (int c = 0; c < 8; ++c)
        n->children[c].data.index = index[c];
}

// Counts at the finest nodes sharing the edge: it moves to a subdivided neighbour if there is one,
// then adds up both halves. Unlike hasCrossing on a coarse node, it sees two crossings that
// cancel.
template <int Degree> int Octree<Degree>::countEdgeCrossings(OctNode* n, int e)
{
    OctNode* node = n;
    int edge = e;
    finerNodeSharingEdge(node, edge, functionData.maxDepth);
    if (node->children) {
        int c0, c1;
        marchingCubes::edgeCorners(edge, c0, c1);
        return countEdgeCrossings(&node->children[c0], edge) + countEdgeCrossings(&node->children[c1], edge);
    }
    return hasCrossing(node, edge) ? 1 : 0;
}

// Counts only crossings on edges inside the face, not on its outline, so an undivided node gives
// 0. The four half-edges meeting at the face centre are counted, then each subdivided child
// repeats this for its quarter.
template <int Degree> int Octree<Degree>::countFaceCrossings(OctNode* n, int f)
{
    if (!n->children)
        return 0;
    const int axis = f >> 1, side = f & 1;
    const int a1 = perpendicular1(axis), a2 = perpendicular2(axis);
    const int low = side << axis;
    const int high = low | (1 << a1) | (1 << a2);
    int sum = 0;
    // Half-edges through the face centre: two of the child at the face's
    // lowest corner, two of the diagonally opposite one.
    sum += countEdgeCrossings(&n->children[low], edgeThrough(a1, low | (1 << a2)));
    // On face 1 the low child is 1 and the high child is 7; the half-edges are edges 7 and 11 of
    // child 1 and edges 5 and 9 of child 7.
    sum += countEdgeCrossings(&n->children[low], edgeThrough(a2, low | (1 << a1)));
    sum += countEdgeCrossings(&n->children[high], edgeThrough(a1, low | (1 << a1)));
    sum += countEdgeCrossings(&n->children[high], edgeThrough(a2, low | (1 << a2)));
    int corners[4];
    marchingCubes::faceCorners(f, corners);
    for (int i = 0; i < 4; ++i)
        if (n->children[corners[i]].children)
            sum += countFaceCrossings(&n->children[corners[i]], f);
    return sum;
}

// Returns the crossing at the finest leaf, with a key that is the same from whichever leaf the
// search began. `out` is left untouched on failure.
template <int Degree> bool Octree<Degree>::findEdgeCrossing(OctNode* n, int e, EdgeCrossing& out)
{
    if (!hasCrossing(n, e))
        return false;
    OctNode* node = n;
    int edge = e;
    finerNodeSharingEdge(node, edge, functionData.maxDepth);
    if (node->children) {
        int c0, c1;
        marchingCubes::edgeCorners(edge, c0, c1);
        // When the ends of an edge differ in sign, one of its halves must differ too, so the
        // descent reaches a crossing. If several exist, the first in child order is taken.
        return findEdgeCrossing(&node->children[c0], edge, out) || findEdgeCrossing(&node->children[c1], edge, out);
    }
    const int D = functionData.maxDepth;
    const int o = edge >> 2;
    const int a = edge & 1, b = (edge >> 1) & 1;
    // Scales the edge's position to the grid of depth D + 1, so that equal places match across
    // depths. With D = 8 and depth 6 the shift is 3: position 5 with side 1 and position 6 with
    // side 0 both give 48.
    const int shift = D + 1 - node->depth();
    const long long P = (long long)(node->position(perpendicular1(o)) + a) << shift;
    const long long Q = (long long)(node->position(perpendicular2(o)) + b) << shift;
    const long long U = node->off[o];
    out.leaf = node;
    out.edge = edge;
    // The axis takes the low 5 bits, P and Q 20 bits each, and U the rest. P and Q must stay below
    // 2^20, or keys would overlap.
    out.key = o + (P << 5) + (Q << 25) + (U << 45);
    return true;
}

// Climbs while the crossed edge is half of the parent's edge. At the first parent edge whose ends
// have equal signs, the other half must be crossed as well, and that crossing is the partner.
// Gives false if the edge leaves the parent's edge or the root is reached.
template <int Degree> bool Octree<Degree>::findCrossingPair(const EdgeCrossing& crossing, EdgeCrossing& pair)
{
    int c0, c1;
    marchingCubes::edgeCorners(crossing.edge, c0, c1);
    OctNode* n = crossing.leaf;
    while (n->parent) {
        const int c = n->childIndex();
        if (c != c0 && c != c1)
            return false;
        OctNode* p = n->parent;
        if (!hasCrossing(p, crossing.edge))
            return findEdgeCrossing(&p->children[c == c0 ? c1 : c0], crossing.edge, pair);
        n = p;
    }
    return false;
}

// Places the vertex on the edge from the values and gradients at its two corners. The cache is
// keyed by corner position, so edges that meet at a corner share the evaluation.
template <int Degree>
bool Octree<Degree>::crossingPosition(
    const EdgeCrossing& crossing, float isoValue, gradientCache& cache, bool nonLinearFit, point& position)
{
    OctNode* leaf = crossing.leaf;
    if (!hasCrossing(leaf, crossing.edge))
        return false;
    int c[2];
    marchingCubes::edgeCorners(crossing.edge, c[0], c[1]);
    gradientSample sample[2];
    for (int i = 0; i < 2; ++i) {
        const long long key = cornerKey(leaf, c[i]);
        auto found = cache.find(key);
        if (found != cache.end()) {
            sample[i] = found->second;
        } else {
            cornerValueAndGradient(leaf, c[i], sample[i].value, sample[i].gradient);
            cache[key] = sample[i];
        }
    }
    point centre;
    float w;
    leaf->cellCenterAndWidth(centre, w);
    const int o = crossing.edge >> 2;
    const double x0 = sample[0].value, x1 = sample[1].value;
    // Multiplying by the cell width turns the slopes into changes per unit of t, which runs from 0
    // to 1 along the edge.
    const double d0 = double(sample[0].gradient[o]) * w, d1 = double(sample[1].gradient[o]) * w;
    float coordinate[3] = {centre.x, centre.y, centre.z};
    const int a1 = perpendicular1(o), a2 = perpendicular2(o);
    coordinate[a1] = coordinate[a1] - w / 2 + w * float(crossing.edge & 1);
    coordinate[a2] = coordinate[a2] - w / 2 + w * float((crossing.edge >> 1) & 1);
    // Scales both slopes so that their mean equals the rise x1 - x0, which lets a quadratic meet
    // both end values and both slopes. For x0 = 0, x1 = 4, d0 = 1, d1 = 3, s is 2 and the
    // polynomial is 2t + 2t^2, which is 4 at t = 1.
    const double s = (x1 - x0) / ((d0 + d1) / 2);
    Polynomial<2> P;
    P.coefficients = {x0, d0 * s, 3 * (x1 - x0) - d1 * s - 2 * d0 * s};
    std::vector<double> roots;
    P.solveEqual(isoValue, roots, double(float(1e-6)));
    double sum = 0;
    int count = 0;
    for (double r : roots)
        if (r >= 0 && r <= 1) {
            sum += r;
            ++count;
        }
    // Roots within the edge are averaged; with none, or without the nonlinear fit, the crossing is
    // interpolated linearly. For values 0 and 4 and an iso value of 1, the linear t is 0.25, while
    // the quadratic above gives about 0.37.
    const double t = (count && nonLinearFit) ? sum / count : (x0 - isoValue) / (x0 - x1);
    coordinate[o] = float((coordinate[o] - w / 2) + w * t);
    position = point(coordinate[0], coordinate[1], coordinate[2]);
    return true;
}

// Creates the vertices still lacking for this leaf's edges and returns how many were new.
// Crossings on boundary edges, or all of them when `interior` is null, become core vertices that
// other blocks can find; the rest are written out of core and known only to the current block.
template <int Degree>
int Octree<Degree>::createLeafVertices(OctNode* leaf, int s, crossingMap& boundary, crossingMap* interior,
    gradientCache& boundaryGradients, gradientCache* interiorGradients, std::vector<point>* interiorPositions,
    CoredVectorMeshData& mesh, bool nonLinearFit, float isoValue)
{
    const int index = leaf->data.index;
    if (index == 0 || index == 255)
        return 0;
    int created = 0;
    for (int e : edgeOrder) {
        EdgeCrossing x;
        if (!findEdgeCrossing(leaf, e, x))
            continue;
        point p;
        if (!interior || isBoundaryEdge(s, leaf, e)) {
            if (boundary.count(x.key))
                continue;
            if (!crossingPosition(x, isoValue, boundaryGradients, nonLinearFit, p))
                continue;
            boundary[x.key] = int(mesh.coreVertices.size());
            mesh.coreVertices.push_back(p);
        } else {
            if (interior->count(x.key))
                continue;
            if (!crossingPosition(x, isoValue, *interiorGradients, nonLinearFit, p))
                continue;
            (*interior)[x.key] = mesh.appendOutOfCoreVertex(p);
            // Pushed in step with appendOutOfCoreVertex, so the list stays in the order of the
            // block's out-of-core vertices.
            interiorPositions->push_back(p);
        }
        ++created;
    }
    return created;
}

// Registers crossings on block boundary edges before any block is processed. createLeafVertices
// then finds their keys in `boundary` and does not create them again.
template <int Degree>
void Octree<Degree>::createBoundaryVertices(int s, crossingMap& boundary, gradientCache& gradients,
    CoredVectorMeshData& mesh, bool nonLinearFit, float isoValue)
{
    int hits = 0;
    for (OctNode* node = OctNode::preorderNextLeaf(&root, nullptr); node;) {
        const int index = node->data.index;
        if (index != 0 && index != 255) {
            hits = 0;
            for (int e : edgeOrder) {
                if (!isBoundaryEdge(s, node, e))
                    continue;
                ++hits;
                EdgeCrossing x;
                if (!findEdgeCrossing(node, e, x) || boundary.count(x.key))
                    continue;
                point p;
                if (!crossingPosition(x, isoValue, gradients, nonLinearFit, p))
                    continue;
                boundary[x.key] = int(mesh.coreVertices.size());
                mesh.coreVertices.push_back(p);
            }
        }
        node = hits ? OctNode::preorderNextLeaf(&root, node) : OctNode::preorderSkip(&root, node);
    }
}

// Adds the triangle sides of the leaf's case that lie on one face, as directed segments between
// crossing keys. `balance` counts starts minus ends for each crossing, so a vertex of a closed
// loop ends at 0.
template <int Degree>
void Octree<Degree>::addCaseSegments(OctNode* leaf, int face, bool reversed, std::vector<segment>& edges,
    std::unordered_map<long long, balanceEntry>& balance)
{
    const int index = leaf->data.index;
    if (!marchingCubes::edgeMask()[std::size_t(index & 255)])
        return;
    const auto& row = marchingCubes::triangles()[std::size_t(index & 255)];
    // A row lists triangles as triples of edge numbers, ended by a negative entry. The index (k +
    // 1) % 3 closes each triangle, pairing its third edge with its first.
    for (int t = 0; t < 16 && row[std::size_t(t)] >= 0; t += 3)
        for (int k = 0; k < 3; ++k) {
            const int e1 = row[std::size_t(t + k)], e2 = row[std::size_t(t + (k + 1) % 3)];
            if (marchingCubes::commonFace(e1, e2) != face)
                continue;
            EdgeCrossing x1, x2;
            const bool ok1 = findEdgeCrossing(leaf, e1, x1);
            const bool ok2 = ok1 && findEdgeCrossing(leaf, e2, x2);
            if (!ok1 || !ok2) {
                char line[64];
                std::snprintf(line, sizeof line, "Bad Edge 1: %d %d\n", int(x1.key & 0xffffffff), int(x1.key >> 32));
                VYR::SYSTEM::consoleErrorText(line);
                continue;
            }
            // A finer neighbour sees the shared face from the other side, so its segments are
            // turned round to run in the direction of this leaf's loop.
            const EdgeCrossing& a = reversed ? x2 : x1;
            const EdgeCrossing& b = reversed ? x1 : x2;
            edges.push_back({a.key, b.key});
            balanceEntry& ea = balance[a.key];
            ea.crossing = a;
            ea.count += 1;
            balanceEntry& eb = balance[b.key];
            eb.crossing = b;
            eb.count -= 1;
        }
}

template <int Degree>
void Octree<Degree>::collectFinerFaceSegments(
    OctNode* m, int g, std::vector<segment>& edges, std::unordered_map<long long, balanceEntry>& balance)
{
    int corners[4];
    marchingCubes::faceCorners(g, corners);
    int sorted[4] = {corners[0], corners[1], corners[2], corners[3]};
    // Ascending order keeps the segment order independent of how faceCorners lists them;
    // chainSegments starts its loops from that order.
    std::sort(sorted, sorted + 4);
    for (int c : sorted) {
        OctNode* child = &m->children[c];
        if (!child->children && child->data.index != 0 && child->data.index != 255)
            addCaseSegments(child, g, true, edges, balance);
    }
    for (int c : sorted)
        if (m->children[c].children)
            collectFinerFaceSegments(&m->children[c], g, edges, balance);
}

// Takes each face's segments from the finer side where there is one, except across block
// boundaries, and then closes gaps. Gaps arise where two crossings lie on one coarse edge that the
// leaf itself sees as not crossed.
template <int Degree>
std::vector<typename Octree<Degree>::segment> Octree<Degree>::collectLeafSegments(OctNode* leaf, int s)
{
    std::vector<segment> edges;
    std::unordered_map<long long, balanceEntry> balance;
    for (int f = 0; f < 6; ++f) {
        OctNode* m = leaf->faceNeighbour(f);
        if (m && m->children && !isBoundaryFace(s, leaf, f))
            collectFinerFaceSegments(m, f ^ 1, edges, balance);
        else
            addCaseSegments(leaf, f, false, edges, balance);
    }
    // The list grows inside this loop and the size is read afresh each time, so added segments are
    // checked too.
    for (std::size_t i = 0; i < edges.size(); ++i)
        for (int end = 0; end < 2; ++end) {
            const long long key = end == 0 ? edges[i].first : edges[i].second;
            auto found = balance.find(key);
            if (found == balance.end()) {
                char line[64];
                std::snprintf(line, sizeof line, "Could not find vertex: %lld\n", key);
                VYR::SYSTEM::consoleText(line);
                continue;
            }
            if (found->second.count == 0)
                continue;
            EdgeCrossing pair;
            if (!findCrossingPair(found->second.crossing, pair) || !balance.count(pair.key)) {
                VYR::SYSTEM::consoleText("Vertex pair not in list\n");
                continue;
            }
            // A start with no incoming segment gets one from its partner, and an end with no
            // outgoing segment gets one to it. Counts of +1 and -1 thus both become 0, and the
            // partner is skipped when its turn comes.
            if (end == 0) {
                edges.push_back({pair.key, key});
                balance[pair.key].count += 1;
                balance[key].count -= 1;
            } else {
                edges.push_back({key, pair.key});
                balance[key].count += 1;
                balance[pair.key].count -= 1;
            }
        }
    return edges;
}

// Joins segments into chains by extending both ends until nothing fits, turning round those that
// point the wrong way. From (1,2), (2,3), (3,1) it yields one loop with starts 1, 2, 3. Closure is
// not checked, so an open chain is returned like a loop.
std::vector<std::vector<std::pair<long long, long long>>> chainSegments(
    std::vector<std::pair<long long, long long>> edges)
{
    std::vector<std::vector<std::pair<long long, long long>>> loops;
    auto removeAt = [&](std::size_t j) {
        // Fills the hole with the last element, which is cheap but changes the order of the
        // remaining segments.
        edges[j] = edges.back();
        edges.pop_back();
    };
    while (!edges.empty()) {
        const std::pair<long long, long long> first = edges[0];
        removeAt(0);
        long long front = first.first, back = first.second;
        std::vector<std::pair<long long, long long>> prepended, appended;
        for (;;) {
            bool found = false;
            for (std::size_t j = edges.size(); j-- > 0;) {
                const auto e = edges[j];
                if (e.first == back) {
                    appended.push_back(e);
                    back = e.second;
                } else if (e.second == back) {
                    appended.push_back({e.second, e.first});
                    back = e.first;
                } else if (e.second == front) {
                    prepended.push_back(e);
                    front = e.first;
                } else if (e.first == front) {
                    prepended.push_back({e.second, e.first});
                    front = e.second;
                } else {
                    continue;
                }
                removeAt(j);
                found = true;
                break;
            }
            if (!found)
                break;
        }
        // Prepended segments were collected from the middle outwards, so they are read backwards
        // to put the chain in order.
        std::vector<std::pair<long long, long long>> loop(prepended.rbegin(), prepended.rend());
        loop.push_back(first);
        loop.insert(loop.end(), appended.begin(), appended.end());
        loops.push_back(std::move(loop));
    }
    return loops;
}

template <int Degree>
int Octree<Degree>::triangulateLeaf(OctNode* leaf, int s, CoredVectorMeshData& mesh, const crossingMap& boundary,
    const crossingMap* interior, const std::vector<point>* interiorPositions, int offset)
{
    const std::vector<segment> segments = collectLeafSegments(leaf, s);
    std::vector<std::pair<long long, long long>> edges;
    edges.reserve(segments.size());
    for (const segment& sg : segments)
        edges.push_back({sg.first, sg.second});
    static const std::vector<point> none;
    int sum = 0;
    for (const auto& loop : chainSegments(std::move(edges))) {
        std::vector<PolygonVertex> polygon;
        polygon.reserve(loop.size());
        for (const auto& e : loop) {
            // Only the start of each segment is used, because its end is the start of the next
            // one. Core vertices are looked up first, then those of the block; a key found in
            // neither is reported and left out of the polygon.
            auto b = boundary.find(e.first);
            if (b != boundary.end()) {
                polygon.push_back({b->second, true});
                continue;
            }
            if (interior) {
                auto i = interior->find(e.first);
                if (i != interior->end()) {
                    polygon.push_back({i->second, false});
                    continue;
                }
            }
            VYR::SYSTEM::consoleText("Bad Point Index\n");
        }
        sum += triangulatePolygon(offset, mesh, polygon, interiorPositions ? *interiorPositions : none);
    }
    return sum;
}

// Treats the whole tree as one block with all vertices in core. All vertices are created before
// any leaf is triangulated, because triangulateLeaf only looks keys up.
template <int Degree>
void Octree<Degree>::extractIsoSurface(float isoValue, CoredVectorMeshData& mesh, bool nonLinearFit)
{
    computeCubeIndices(isoValue, 0);
    functionData.computeValueTables(3, 0, postNormalSmooth);
    crossingMap boundary;
    {
        gradientCache gradients;
        for (OctNode* leaf = OctNode::preorderNextLeaf(&root, nullptr); leaf;
             leaf = OctNode::preorderNextLeaf(&root, leaf))
            createLeafVertices(leaf, 0, boundary, nullptr, gradients, nullptr, nullptr, mesh, nonLinearFit, isoValue);
    }
    // Triangulation works on indices and keys alone, so the basis tables can go before it starts.
    functionData.releaseValueTables();
    for (OctNode* leaf = OctNode::preorderNextLeaf(&root, nullptr); leaf; leaf = OctNode::preorderNextLeaf(&root, leaf))
        triangulateLeaf(leaf, 0, mesh, boundary, nullptr, nullptr, 0);
}

template <int Degree>
void Octree<Degree>::extractIsoSurfaceDivided(float isoValue, int k, CoredVectorMeshData& mesh, bool nonLinearFit)
{
    const int D = functionData.maxDepth;
    // With D = 8 and k = 3 the blocks are the subtrees rooted at depth 5. A k below 1 or not below
    // D gives s = 0, a single block from the root.
    const int s = (k >= 1 && D - k >= 0) ? D - k : 0;
    computeCubeIndices(isoValue, s);
    if (s != 0 && width <= 3)
        evaluationCache.setDepth(D); // pre-validation added nodes
    // Must come after computeCubeIndices, whose pre-validation can split leaves and so change the
    // node list.
    DepthSortedNodes sorted;
    sorted.set(root, 0);
    functionData.computeValueTables(3, 0, postNormalSmooth);
    crossingMap boundary;
    gradientCache boundaryGradients;
    createBoundaryVertices(s, boundary, boundaryGradients, mesh, nonLinearFit, isoValue);
    if (s < sorted.levelCount)
        for (int i = sorted.depthStart[std::size_t(s)]; i < sorted.depthStart[std::size_t(s) + 1]; ++i) {
            OctNode* block = sorted.nodes[std::size_t(i)];
            crossingMap interior;
            std::vector<point> positions;
            // Taken before the block appends vertices, so it marks where the block's out-of-core
            // numbering begins and matches the start of `positions`.
            const int offset = mesh.outOfCoreVertexCount();
            {
                gradientCache gradients;
                for (OctNode* leaf = OctNode::preorderNextLeaf(block, nullptr); leaf;
                     leaf = OctNode::preorderNextLeaf(block, leaf))
                    createLeafVertices(leaf, s, boundary, &interior, boundaryGradients, &gradients, &positions, mesh,
                        nonLinearFit, isoValue);
            }
            for (OctNode* leaf = OctNode::preorderNextLeaf(block, nullptr); leaf;
                 leaf = OctNode::preorderNextLeaf(block, leaf))
                triangulateLeaf(leaf, s, mesh, boundary, &interior, &positions, offset);
        }
    boundaryGradients.clear();
    // Leaves above the block level come last and have no interior map, so all their crossings must
    // already be in `boundary`.
    const int shallowEnd = s < sorted.levelCount ? sorted.depthStart[std::size_t(s)] : sorted.depthStart.back();
    for (int i = 0; i < shallowEnd; ++i)
        if (!sorted.nodes[std::size_t(i)]->children)
            triangulateLeaf(sorted.nodes[std::size_t(i)], s, mesh, boundary, nullptr, nullptr, 0);
    functionData.releaseValueTables();
}

// The member templates are defined in this source file, so other files can link only against the
// degrees instantiated here. A new degree needs its own line.
template class Octree<1>;
template class Octree<2>;
template class Octree<3>;
