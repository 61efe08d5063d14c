// Splatting, refinement and evaluation of the reconstruction octree.
#include "engine/mesh/meshInterface.h"
#include "engine/registration/poisson/octree.h"
#include "engine/system/console.h"

#include <cfloat>
#include <cmath>

using VYR::MATH::point3;

namespace {

// Quadratic B-spline weights of a point for the node's left neighbour, the
// node and its right neighbour along one axis.
void splatWeights(double centre, double width, double p, double d[3])
{
    // Distances are in cell widths, and the polynomials hold only for p inside the node's cell. At
    // the cell centre x0 is -1 and the weights are 0.125, 0.75 and 0.125.
    const double x0 = (centre - p - width) / width;
    d[0] = 1.125 + 1.5 * x0 + 0.5 * x0 * x0;
    const double x1 = (centre - p) / width;
    d[1] = 0.75 - x1 * x1;
    // Taking the remainder makes the three weights sum to 1, so a sample's total is kept unless
    // part of it falls outside the cube.
    d[2] = 1 - d[1] - d[0];
}

// Index 0, 1, 2 on an axis matches the same index of OctNodeNeighbours::at, so x[i] * y[j] * z[k]
// is the weight of the neighbour at(i, j, k).
struct nodeWeights {
    double x[3], y[3], z[3];
    nodeWeights(const OctNode* node, const point3<float>& p)
    {
        point3<float> c;
        float w;
        node->cellCenterAndWidth(c, w);
        splatWeights(c.x, w, p.x, x);
        splatWeights(c.y, w, p.y, y);
        splatWeights(c.z, w, p.z, z);
    }
};

double length(const point3<float>& n) { return std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z); }

bool finitePoint(const point3<float>& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The box of the mesh's finite positions: those its faces use when it has
// faces, else all. The fallback for a stored box that is not finite (one
// set by hand or left stale): the boxes a mesh computes leave such
// positions out already.
VYR::MATH::axisAlignedBox3<float> finiteBox(const VYR::MESH::meshInterface& m)
{
    // A mesh without finite positions returns this inverted box, which changes nothing when
    // buildFromMeshes merges it by min and max.
    point3<float> lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    auto add = [&](const point3<float>& p) {
        if (!finitePoint(p))
            return;
        lo = point3<float>(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
        hi = point3<float>(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    };
    if (m.fn() != 0) {
        for (unsigned f = 0; f < m.fn(); ++f)
            for (unsigned k = 0; k < 3; ++k)
                add(m.vPos(m.fV(f, k)));
    } else {
        for (unsigned i = 0; i < m.vn(); ++i)
            add(m.vPos(i));
    }
    VYR::MATH::axisAlignedBox3<float> box;
    box.minimum = lo;
    box.maximum = hi;
    return box;
}

// Steps to the child along p (bit 1 where the centre lies below p).
OctNode* childToward(OctNode* node, point3<float>& centre, float& width, const point3<float>& p)
{
    if (!node->children)
        node->initChildren();
    int c = 0;
    // The width is halved first, so the centre moves by a quarter of the old cell: from 0.5 with
    // width 1 towards 0.7, it becomes 0.75 with width 0.5. A point exactly on the centre goes to
    // the lower side.
    width /= 2;
    if (centre.x < p.x) {
        c |= 1;
        centre.x += width / 2;
    } else
        centre.x -= width / 2;
    if (centre.y < p.y) {
        c |= 2;
        centre.y += width / 2;
    } else
        centre.y -= width / 2;
    if (centre.z < p.z) {
        c |= 4;
        centre.z += width / 2;
    } else
        centre.z -= width / 2;
    return &node->children[c];
}

} // namespace

template <int Degree> Octree<Degree>::~Octree()
{
    functionData.releaseValueTables();
    functionData.releaseInnerProductTables(7);
    root.deleteChildren();
    evaluationCache.release();
    neighbourCache.release();
}

template <int Degree>
void Octree<Degree>::initFunctionData(
    const PiecewisePolynomial<Degree>& function, int maxDepth, int normalization, float normalSmooth)
{
    radius = float(std::fabs(function.pieces.front().start));
    // The support's width in whole cells. The small subtraction keeps a radius of 1.5 at 3 instead
    // of 4; a radius of 2 gives 4.
    width = int((radius + 0.5 - 1e-6) * 2);
    if (normalSmooth > 0)
        postNormalSmooth = normalSmooth;
    functionData.setUp(maxDepth, function, normalization, 1);
}

// Spreads the weight over the node's 3x3x3 block. Fetching the block creates missing neighbours at
// this depth, so a null slot means outside the cube and its share is dropped.
template <int Degree> void Octree<Degree>::addDensity(OctNode* node, const point& p, float weight)
{
    OctNodeNeighbours& nb = neighbourCache.getNeighbours(node);
    const nodeWeights w(node, p);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                if (OctNode* n = nb.at(i, j, k))
                    n->data.weight += float(w.x[i] * w.y[j] * w.z[k] * weight);
}

template <int Degree> float Octree<Degree>::sampleWeight(OctNode* node, const point& p)
{
    OctNodeNeighbours& nb = neighbourCache.getNeighbours(node);
    const nodeWeights w(node, p);
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                if (OctNode* n = nb.at(i, j, k))
                    sum += w.x[i] * w.y[j] * w.z[k] * n->data.weight;
    // The reciprocal of the interpolated density. The sum is positive where addDensity has already
    // put this same sample at this depth, which is why the density pass comes first.
    return float(1.0 / sum);
}

template <int Degree>
void Octree<Degree>::chooseSplatDepth(OctNode* node, const point& p, float samplesPerNode, float& depth, float& alpha)
{
    double a = 1.0 / sampleWeight(node, p);
    const double target = samplesPerNode + 1;
    double t;
    if (a >= target) {
        // Samples of a surface thin out by about 4 per level, as a cell's cross-section shrinks to
        // a quarter. A density of 4 times the target therefore puts the sample one level deeper
        // than node.
        t = node->depth() + std::log(a / target) / std::log(4.0);
    } else {
        double prev = a, current = a;
        while (node->parent && current < target) {
            prev = current;
            node = node->parent;
            current = 1.0 / sampleWeight(node, p);
        }
        // The loop brackets the target between this node and the level below it, and the depth is
        // interpolated in the logarithm. With target 8, density 16 here and 4 one level down, t is
        // the node's depth + 0.5.
        t = node->depth() + std::log(current / target) / std::log(current / prev);
    }
    depth = float(t);
    // The area of a cell face at depth t, (2^-t)^2: t = 3 gives 1/64. It is taken before the
    // caller clamps the depth.
    alpha = float(std::pow(4.0, -t));
}

template <int Degree> void Octree<Degree>::splatNormalAtNode(OctNode* node, const point& p, const point& normal)
{
    OctNodeNeighbours& nb = neighbourCache.getNeighbours(node);
    const nodeWeights w(node, p);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) {
                OctNode* n = nb.at(i, j, k);
                if (!n)
                    continue;
                // A slot in normals is allotted on first touch, so an index of -1 marks a node
                // without a normal; hasNormal relies on this.
                if (n->data.index < 0) {
                    n->data.index = int(normals->size());
                    normals->push_back(point(0, 0, 0));
                }
                const double weight = w.x[i] * w.y[j] * w.z[k];
                // The reference is taken after the push_back, which may move the vector's storage.
                point& slot = (*normals)[std::size_t(n->data.index)];
                slot.x += float(weight * normal.x);
                slot.y += float(weight * normal.y);
                slot.z += float(weight * normal.z);
            }
}

template <int Degree>
void Octree<Degree>::NonLinearSplatOrientedPoint(
    const point& p, const point& normal, int splatDepth, float samplesPerNode, int minDepth, int maxDepth)
{
    OctNode* node = &root;
    point centre(0.5f, 0.5f, 0.5f);
    float w = 1;
    // This descent expects the children down to splatDepth to exist already; the density pass in
    // buildFromMeshes makes them.
    while (node->depth() < splatDepth) {
        if (!node->children) {
            VYR::SYSTEM::consoleLine("Octree<Degree>::NonLinearSplatOrientedPoint error");
            return;
        }
        node = childToward(node, centre, w, p);
    }
    float t, alpha;
    chooseSplatDepth(node, p, samplesPerNode, t, alpha);
    t = std::max(t, float(minDepth));
    t = std::min(t, float(maxDepth));
    int top = int(std::ceil(t));
    // The sample is shared between the depths around t. For t = 5.3 the finer depth 6 gets 0.3 and
    // depth 5 the remaining 0.7; a whole t goes entirely to its own depth.
    float dx = 1 - (float(top) - t);
    if (top <= minDepth) {
        top = minDepth;
        dx = 1;
    } else if (top > maxDepth) {
        top = maxDepth;
        dx = 1;
    }
    // Climbs if the chosen depth is above the splat depth; otherwise the loop below descends,
    // creating nodes as needed.
    while (node->depth() > top)
        node = node->parent;
    point c;
    node->cellCenterAndWidth(c, w);
    while (node->depth() < top)
        node = childToward(node, c, w, p);
    w = 1.0f / float(1 << node->depth());
    // Dividing by the cell volume turns the sample's area share into a density, so the two depths
    // are weighted consistently despite their different cell sizes.
    const double s1 = double(alpha) / (double(w) * w * w) * dx;
    splatNormalAtNode(node, p, point(float(normal.x * s1), float(normal.y * s1), float(normal.z * s1)));
    // A share for the parent remains only if top is above minDepth in number, so with minDepth at
    // least 0 the parent exists.
    if (std::fabs(1 - dx) > 1e-6) {
        node = node->parent;
        w = 1.0f / float(1 << node->depth());
        const double s2 = double(alpha) / (double(w) * w * w) * (1 - dx);
        splatNormalAtNode(node, p, point(float(normal.x * s2), float(normal.y * s2), float(normal.z * s2)));
    }
}

template <int Degree>
int Octree<Degree>::buildFromMeshes(const std::vector<VYR::MESH::meshInterface*>& meshes, bool clearInput, int D, int K,
    float samplesPerNode, float scaleFactor, point& corner, float& scale, bool adaptive, bool useConfidence)
{
    // The blocks reach down to D, and the density pass indexes them down to Kp, so K must not
    // exceed D.
    neighbourCache.setDepth(D);
    const int Kp = std::max(K, 0);
    point lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (VYR::MESH::meshInterface* m : meshes) {
        VYR::MATH::axisAlignedBox3<float> box
            = m->fn() != 0 ? m->computedBoundingBoxRef(false) : m->computedBoundingBoxVert(false);
        if (!finitePoint(box.minimum) || !finitePoint(box.maximum))
            box = finiteBox(*m);
        lo.x = std::min(lo.x, box.minimum.x);
        lo.y = std::min(lo.y, box.minimum.y);
        lo.z = std::min(lo.z, box.minimum.z);
        hi.x = std::max(hi.x, box.maximum.x);
        hi.y = std::max(hi.y, box.maximum.y);
        hi.z = std::max(hi.z, box.maximum.z);
    }
    // The cube is centred on the joint box. A longest extent of 2 with scaleFactor 1.25 gives
    // scale 2.5, and the mesh spans 0.1 to 0.9 along that axis.
    scale = std::max(std::max(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z) * scaleFactor;
    corner = point((lo.x + hi.x) / 2 - scale / 2, (lo.y + hi.y) / 2 - scale / 2, (lo.z + hi.z) / 2 - scale / 2);

    auto toCube = [&](const point& m, point& p) {
        p = point((m.x - corner.x) / scale, (m.y - corner.y) / scale, (m.z - corner.z) / scale);
        // Rejects points outside the cube, which occur when scaleFactor is below 1.
        return !(p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1 || p.z < 0 || p.z > 1);
    };

    // Densities are gathered from all meshes before a normal is splatted, since sampleWeight needs
    // the complete sum. Each sample counts at every depth from 0 to Kp, so chooseSplatDepth can
    // climb and still find densities.
    if (Kp > 0) {
        for (VYR::MESH::meshInterface* m : meshes)
            for (unsigned i = 0; i < m->vn(); ++i) {
                point p;
                if (!finitePoint(m->vPos(i)) || !finitePoint(m->vNor(i)) || !toCube(m->vPos(i), p))
                    continue;
                const float weight = useConfidence ? float(length(m->vNor(i))) : 1.0f;
                OctNode* node = &root;
                point centre(0.5f, 0.5f, 0.5f);
                float w = 1;
                for (int d = 0; d < Kp; ++d) {
                    addDensity(node, p, weight);
                    node = childToward(node, centre, w, p);
                }
                addDensity(node, p, weight);
            }
    }

    normals = std::make_unique<std::vector<point>>();
    const float lift = float(1 << (D + 1));
    for (VYR::MESH::meshInterface* m : meshes) {
        for (unsigned i = 0; i < m->vn(); ++i) {
            // A non-finite position or normal is no oriented point: it would
            // spread NaN or infinity through the normal field.
            if (!finitePoint(m->vPos(i)) || !finitePoint(m->vNor(i))) {
                // Counted in this pass alone, though the density pass skips the same vertices, so
                // none counts twice.
                ++nonFiniteSamples;
                continue;
            }
            point p;
            if (!toCube(m->vPos(i), p))
                continue;
            point n = m->vNor(i);
            const double len = length(n);
            // Too short a normal has no usable direction; such a vertex enters neither of the two
            // counters.
            if (len < 1e-6)
                continue;
            // With useConfidence the normal keeps its length, which then acts as the sample's
            // weight.
            if (!useConfidence)
                n = point(float(n.x / len), float(n.y / len), float(n.z / len));
            n = point(n.x * lift, n.y * lift, n.z * lift);
            ++samples;
            if (adaptive && samplesPerNode > 0 && Kp > 0) {
                NonLinearSplatOrientedPoint(p, n, Kp, samplesPerNode, 1, D);
            } else {
                OctNode* node = &root;
                point centre(0.5f, 0.5f, 0.5f);
                float w = 1;
                float alpha = 1;
                if (Kp > 0) {
                    for (int d = 0; d < Kp; ++d)
                        node = childToward(node, centre, w, p);
                    // Scaling by the reciprocal density keeps densely sampled areas from
                    // outweighing sparse ones. Without a density pass alpha stays 1.
                    alpha = sampleWeight(node, p);
                }
                n = point(n.x * alpha, n.y * alpha, n.z * alpha);
                while (node->depth() < D)
                    node = childToward(node, centre, w, p);
                splatNormalAtNode(node, p, n);
            }
        }
        // The mesh may be emptied at this point because both passes over its vertices are done.
        if (clearInput)
            m->clear();
    }
    // The blocks point into the tree, and pruneEmptyBranches may delete nodes they refer to.
    neighbourCache.release();
    return 1;
}

namespace {

bool hasNormal(const OctNode& n, const std::vector<point3<float>>& normals)
{
    if (n.data.index >= 0 && length(normals[std::size_t(n.data.index)]) > 1e-6)
        return true;
    return false;
}

// Removes the children of every node none of whose child subtrees holds a
// normal; returns whether the subtree of node holds one.
bool pruneBelow(OctNode& node, const std::vector<point3<float>>& normals)
{
    bool own = hasNormal(node, normals);
    if (!node.children)
        return own;
    bool any = false;
    // The call stands left of the || so that it runs for all eight children; the other way round,
    // pruning would stop at the first child holding a normal.
    for (int c = 0; c < 8; ++c)
        any = pruneBelow(node.children[c], normals) || any;
    // The node's own normal does not save its children, but it is reported upwards and so saves
    // the node.
    if (!any)
        node.deleteChildren();
    return own || any;
}

} // namespace

// Needs the normals and node indices left by buildFromMeshes.
template <int Degree> void Octree<Degree>::pruneEmptyBranches() { pruneBelow(root, *normals); }

template <int Degree> void Octree<Degree>::refineAroundNormals(int refine)
{
    const int D = functionData.maxDepth;
    if (refine >= 0) {
        // Nodes added during this walk may be visited too, but their index is -1, so they start no
        // refinement of their own. Existing children are not replaced, so n stays valid.
        for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n))
            if (normals && hasNormal(*n, *normals))
                processAdjacentNodesRefine(D, n, 2 * width, &root, 1, n->depth() - refine, true);
    } else if (refine == -1234) {
        // preorderNextLeaf descends into the children just made, so the loop goes on until the
        // leaves are at depth D.
        for (OctNode* leaf = OctNode::preorderNextLeaf(&root, nullptr); leaf;
             leaf = OctNode::preorderNextLeaf(&root, leaf))
            if (leaf->depth() < D)
                leaf->initChildren();
    }
}

template <int Degree> void Octree<Degree>::refineAroundValues(int refine)
{
    if (refine < 0)
        return;
    const int D = functionData.maxDepth;
    // New nodes start with value 0 and so trigger nothing themselves.
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n))
        if (std::fabs(n->data.value) > 1e-6)
            processAdjacentNodesRefine(D, n, 2 * width, &root, 1, n->depth() - refine, true);
}

// --- evaluation -------------------------------------------------------------

template <int Degree> float Octree<Degree>::valueAtCenter(OctNode* node)
{
    const int D = functionData.maxDepth;
    const int F = functionData.functionCount;
    const float* V = functionData.valueTable.data();
    // Bring the blocks of every ancestor up to date, from the root down.
    OctNode* chain[32];
    int count = 0;
    for (OctNode* a = node; a; a = a->parent)
        chain[count++] = a;
    // A cached block can belong to a node whose parent's block has since been refilled for another
    // node, so asking for the node alone would not do. Going down from the root leaves each block
    // centred on the ancestor at its depth.
    for (int i = count - 1; i >= 0; --i)
        evaluationCache.findNeighbours(chain[i]);
    int s[3];
    centreGrid(node, s);
    auto contribution = [&](const OctNode* n) {
        // The tables hold a row of F function values per grid point, and the stored offset serves
        // directly as the column.
        const float v = V[std::size_t(s[0]) * F + n->off[0]] * V[std::size_t(s[1]) * F + n->off[1]]
            * V[std::size_t(s[2]) * F + n->off[2]];
        return n->data.value * v;
    };
    float sum = 0;
    // Blocks of 27 suffice for a support radius up to 1.5 cells: a node two cells away has its
    // centre at least 1.5 cells from the point. computeIsoValue therefore calls this for width <=
    // 3.
    for (int d = 0; d <= node->depth(); ++d) {
        OctNodeNeighbours& b = evaluationCache.block(d);
        for (OctNode* n : b.n)
            if (n)
                sum += contribution(n);
    }
    if (node->children)
        for (int i = 0; i < 8; ++i) {
            const OctNode* n = &node->children[i];
            sum += contribution(n);
            while (n->children) {
                // The evaluation point is the corner shared by the eight children, so below child
                // i the descendant touching it is child 7 - i: child 0 has it at its upper corner,
                // in its child 7. Finer nodes farther off have it outside their support.
                n = &n->children[7 - i];
                sum += contribution(n);
            }
        }
    (void)D;
    return sum;
}

template <int Degree> float Octree<Degree>::valueAtPoint(const int s[3])
{
    const int D = functionData.maxDepth;
    const int F = functionData.functionCount;
    const float* V = functionData.valueTable.data();
    float sum = 0;
    auto f = [&](OctNode* n) {
        const float v = V[std::size_t(s[0]) * F + n->off[0]] * V[std::size_t(s[1]) * F + n->off[1]]
            * V[std::size_t(s[2]) * F + n->off[2]];
        sum += n->data.value * v;
    };
    // The search from the root also reaches nodes beyond the 3x3x3 blocks, so it suits wider
    // supports and points other than cell centres.
    processPointAdjacentNodes(D, s, &root, width, f);
    return sum;
}

template <int Degree> void Octree<Degree>::valueAndGradientAtPoint(const int s[3], float& value, float gradient[3])
{
    // Both tables must be filled before the call, as the functor indexes them without a check.
    const int D = functionData.maxDepth;
    const std::size_t F = std::size_t(functionData.functionCount);
    const float* V = functionData.valueTable.data();
    const float* dV = functionData.dValueTable.data();
    value = 0;
    gradient[0] = gradient[1] = gradient[2] = 0;
    auto f = [&](OctNode* n) {
        const std::size_t ix = s[0] * F + std::size_t(n->off[0]), iy = s[1] * F + std::size_t(n->off[1]),
                          iz = s[2] * F + std::size_t(n->off[2]);
        const float c = n->data.value;
        value += c * (V[ix] * V[iy] * V[iz]);
        // By the product rule, the derivative table replaces the value table on one axis per
        // component.
        gradient[0] += c * (dV[ix] * V[iy] * V[iz]);
        gradient[1] += c * (V[ix] * dV[iy] * V[iz]);
        gradient[2] += c * (V[ix] * V[iy] * dV[iz]);
    };
    processPointAdjacentNodes(D, s, &root, width, f);
}

template <int Degree> bool Octree<Degree>::computeIsoValue(float& isoValue)
{
    const int D = functionData.maxDepth;
    // Only valueAtCenter uses this cache. Resetting it also drops pointers from an earlier state
    // of the tree.
    if (width <= 3)
        evaluationCache.setDepth(D);
    // Has to precede the loop, because both ways of evaluating read valueTable.
    functionData.computeValueTables(1, 0);
    float isoSum = 0, weightSum = 0;
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n)) {
        // Written as a negation so that a NaN weight is skipped as well.
        if (!(n->data.weight > 1e-6f))
            continue;
        float v;
        if (width <= 3) {
            v = valueAtCenter(n);
        } else {
            int s[3];
            centreGrid(n, s);
            v = valueAtPoint(s);
        }
        isoSum += v * n->data.weight;
        weightSum += n->data.weight;
    }
    if (!(weightSum > 0))
        return false;
    isoValue = isoSum / weightSum;
    // A non-finite mean also gives false, though isoValue has been written by then.
    return std::isfinite(isoValue);
}

template <int Degree> void Octree<Degree>::centreGrid(const OctNode* node, int s[3]) const
{
    const int D = functionData.maxDepth;
    // The grid has 2^(D+1) steps per cube edge, so cell centres fall on whole numbers down to
    // depth D. With D = 3, depth 1 and position 1, s is 3 << 2 = 12 of 16, or 0.75.
    for (int a = 0; a < 3; ++a)
        s[a] = (2 * node->position(a) + 1) << (D - node->depth());
}

template <int Degree> void Octree<Degree>::cornerGrid(const OctNode* node, int corner, int s[3]) const
{
    const int D = functionData.maxDepth;
    // Nodes of different depths that share a corner get the same grid point. With D = 3, depth 1
    // and position 1, the lower corner is 1 << 3 = 8 of 16.
    for (int a = 0; a < 3; ++a)
        s[a] = (node->position(a) + ((corner >> a) & 1)) << (D + 1 - node->depth());
}

template <int Degree> long long Octree<Degree>::cornerKey(const OctNode* node, int corner) const
{
    int s[3];
    cornerGrid(node, corner, s);
    // Each coordinate has 15 bits, so keys are distinct while coordinates stay below 32768. The
    // cube's far side lies at 2^(D+1), which allows D up to 13.
    return (long long)s[0] + ((long long)s[1] << 15) + ((long long)s[2] << 30);
}

// The members are defined in this source file, so another degree would need its own instantiation
// here to link.
template class Octree<1>;
template class Octree<2>;
template class Octree<3>;
