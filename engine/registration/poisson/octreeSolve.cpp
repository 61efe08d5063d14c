// The Poisson system of the reconstruction: the divergence of the splatted
// normal field, the Laplacian rows of each depth and the coarse-to-fine
// solve, in memory, in partitions or with the rows in block files.
#include "engine/registration/poisson/octree.h"

#include <cmath>

namespace {

// Offset order of two nodes of one depth: x, then y, then z.
bool precedesOrEquals(const OctNode* n, const OctNode* m)
{
    // The first axis that differs decides. Two equal offsets give true, so a node's own row keeps
    // its diagonal entry.
    for (int a = 0; a < 3; ++a)
        if (n->off[a] != m->off[a])
            return n->off[a] < m->off[a];
    return true;
}

// Caps the conjugate gradient at the truncated cube root of the row count, e.g. 30 rows allow 3
// iterations; no rows allow none.
int iterationLimit(std::size_t rows) { return int(std::pow(double(rows), 1.0 / 3.0)); }

} // namespace

template <int Degree> int Octree<Degree>::rowCapacity()
{
    // (2 width - 1)^3 neighbours, the lower half and the diagonal.
    const int w = Degree == 1 ? 2 : Degree == 2 ? 3 : 4;
    // For Degree 2, w is 3 and n is 125, so a row holds at most 62 neighbours plus the diagonal,
    // 63 entries.
    const int n = (2 * w - 1) * (2 * w - 1) * (2 * w - 1);
    return n / 2 + 1;
}

// Returns (S0 + S1 + S2) * P0 * P1 * P2, one table entry per axis. Since each summand is
// multiplied by all three P factors, an innerD2Table entry counts relative to the innerTable entry
// of the same axis.
template <int Degree> float Octree<Degree>::laplacian(const OctNode* m, const OctNode* n) const
{
    const float* P = functionData.innerTable.data();
    const float* S = functionData.innerD2Table.data();
    double s = 0, p = 1;
    for (int a = 0; a < 3; ++a) {
        const long long k = packedIndex(m->off[a], n->off[a]);
        s += S[k];
        p *= P[k];
    }
    return float(s * p);
}

// Spreads each node's normal over the nodes near it by adding into data.value, which the solves
// later read as their right-hand side. It has to finish before a solve starts, because the solves
// overwrite data.value and use data.index as a position among the sorted nodes instead of an index
// into normals.
template <int Degree> void Octree<Degree>::computeDivergence()
{
    const int D = functionData.maxDepth;
    functionData.computeInnerProductTables(3);
    const float* P = functionData.innerTable.data();
    const float* Dt = functionData.innerDTable.data();
    for (OctNode* s = &root; s; s = OctNode::preorderNext(&root, s)) {
        if (s->data.index < 0)
            continue;
        const point N = (*normals)[std::size_t(s->data.index)];
        // Written as a negated comparison so that a NaN length is skipped along with lengths of
        // 1e-6 or less.
        if (!(std::sqrt(double(N.x) * N.x + double(N.y) * N.y + double(N.z) * N.z) > 1e-6))
            continue;
        const float Nc[3] = {N.x, N.y, N.z};
        auto f = [&](OctNode* n) {
            double dsum = 0, psum = 1;
            for (int a = 0; a < 3; ++a) {
                const long long k = packedIndex(s->off[a], n->off[a]);
                // The sign carries the order of the two offsets: with Nc[a] = 0.5, offsets 3 and 7
                // give -0.5, while 7 and 3, or equal offsets, give 0.5.
                const double component = s->off[a] < n->off[a] ? -Nc[a] : Nc[a];
                dsum += Dt[k] * component;
                psum *= P[k];
            }
            // Same shape as laplacian: a sum over the axes times the product of the values. It
            // accumulates because many samples can reach one node.
            n->data.value += float(dsum * psum);
        };
        processAdjacentNodes<adjacency::plain>(D, s, width, &root, width, f, true);
    }
    functionData.releaseInnerProductTables(2);
    for (OctNode* n = &root; n; n = OctNode::preorderNext(&root, n)) {
        if (n->data.index >= 0) {
            const point& N = (*normals)[std::size_t(n->data.index)];
            // The length is saved per node here because the normals themselves are dropped at the
            // end of this method; nodes without a normal get zero.
            n->data.weight = float(std::sqrt(double(N.x) * N.x + double(N.y) * N.y + double(N.z) * N.z));
        } else {
            n->data.weight = 0;
        }
    }
    // Frees the normals before the solve needs its memory. A second call would find no normals to
    // read.
    normals.reset();
}

namespace {

// The entries of one row: same-depth nodes within the Degree's reach that
// precede or equal the row node, with |value| above 1e-6.
template <class Tree, class Accept>
void gatherRow(Tree& tree, OctNode* m, int d, int depthStart, const Accept& accept, std::vector<MatrixEntry>& row)
{
    row.clear();
    auto f = [&](OctNode* n) -> int {
        // Shallower nodes return 1 so that the walk goes on down towards depth d; at depth d or
        // below, 0 ends the descent.
        if (n->depth() < d)
            return 1;
        if (n->depth() > d)
            return 0;
        // Only one half of the symmetric matrix is stored. With m at (3,5,2) and n at (3,4,9), y
        // decides and n lands in m's row, while n's own row leaves m out.
        if (!precedesOrEquals(n, m))
            return 0;
        int column;
        // The caller's accept turns a node into a column number, or refuses it when the node is
        // not part of the system being built.
        if (!accept(n, column))
            return 0;
        float v = tree.laplacian(m, n);
        // The product applies every stored entry in both directions, so the diagonal would count
        // twice: a diagonal of 6 is stored as 3 and gives 3x + 3x.
        if (n == m)
            v /= 2;
        if (std::fabs(v) > 1e-6)
            row.push_back({column, v});
        (void)depthStart;
        return 0;
    };
    processAdjacentNodes<adjacency::terminating>(
        tree.functionData.maxDepth, m, 2 * tree.width - 1, &tree.root, 1, f, true);
}

} // namespace

template <int Degree> void Octree<Degree>::buildDepthRows(int d, const DepthSortedNodes& sorted, SparseRowMatrix& rows)
{
    const int start = sorted.depthStart[std::size_t(d)];
    const int count = sorted.depthStart[std::size_t(d) + 1] - start;
    rows.setRowCount(count);
    std::vector<MatrixEntry> row;
    auto accept = [&](const OctNode* n, int& column) {
        // Columns are local to the depth: data.index is the node's place in sorted.nodes, so
        // subtracting start makes the first node of the depth column 0.
        column = n->data.index - start;
        return true;
    };
    for (int r = 0; r < count; ++r) {
        gatherRow(*this, sorted.nodes[std::size_t(start + r)], d, start, accept, row);
        rows.rows[std::size_t(r)] = row;
    }
}

// Gathers the same rows as buildDepthRows but hands each one to the store at once, so only a
// single row is held here. Rows must go in ascending order, since the store numbers them by
// arrival.
template <int Degree>
int Octree<Degree>::buildRowsOutOfCore(const DepthSortedNodes& sorted, int d, PagedSparseRowMatrix& rows)
{
    const int start = sorted.depthStart[std::size_t(d)];
    const int count = sorted.depthStart[std::size_t(d) + 1] - start;
    rows.beginRows(count);
    std::vector<MatrixEntry> row;
    row.reserve(std::size_t(rowCapacity()));
    auto accept = [&](const OctNode* n, int& column) {
        column = n->data.index - start;
        return true;
    };
    for (int r = 0; r < count; ++r) {
        gatherRow(*this, sorted.nodes[std::size_t(start + r)], d, start, accept, row);
        rows.appendRow(row.data(), int(row.size()));
    }
    rows.finishRows();
    return 1;
}

namespace {

// Removes the coupling of a solved coefficient v of node `source` from the
// right-hand sides of the descendants of `subtree`.
template <class Tree> void subtractFromDescendants(Tree& tree, const OctNode* source, double v, OctNode* subtree)
{
    // The subtree's root must keep its own data.value, which by now is a solved coefficient and no
    // longer a right-hand side; only the nodes below it are adjusted.
    auto f = [&](OctNode* n) { n->data.value -= float(v * tree.laplacian(source, n)); };
    processAdjacentNodes<adjacency::plain>(
        tree.functionData.maxDepth, source, tree.width, subtree, tree.width, f, false);
}

} // namespace

// Uses data.value both ways: it enters as the right-hand side, already reduced by the shallower
// depths, and leaves as the solution. The solution is then projected onto deeper nodes, so depths
// must be solved from coarse to fine.
template <int Degree> int Octree<Degree>::solveDepth(int d, DepthSortedNodes& sorted)
{
    const int start = sorted.depthStart[std::size_t(d)];
    const int count = sorted.depthStart[std::size_t(d) + 1] - start;
    DenseVector<double> b(static_cast<std::size_t>(count)), x;
    for (int r = 0; r < count; ++r)
        b[std::size_t(r)] = sorted.nodes[std::size_t(start + r)]->data.value;
    SparseRowMatrix rows;
    buildDepthRows(d, sorted, rows);
    const int iterations = solveConjugateGradient(rows, b, iterationLimit(std::size_t(count)), x, 1e-6, true);
    for (int r = 0; r < count; ++r)
        sorted.nodes[std::size_t(start + r)]->data.value = float(x[std::size_t(r)]);
    // The deepest level has nothing below it to correct.
    if (d < sorted.levelCount - 1)
        for (int r = 0; r < count; ++r) {
            OctNode* rn = sorted.nodes[std::size_t(start + r)];
            // A stored entry stands for both halves of a pair, so both directions are projected.
            // Entry N = 2 of row 5 takes coefficient 2 out of the nodes below node 5, and
            // coefficient 5 out of those below node 2. The e.N != r test keeps a diagonal entry
            // from being subtracted twice.
            for (const MatrixEntry& e : rows.rows[std::size_t(r)]) {
                OctNode* cn = sorted.nodes[std::size_t(start + e.N)];
                if (rn->children)
                    subtractFromDescendants(*this, cn, x[std::size_t(e.N)], rn);
                if (e.N != r && cn->children)
                    subtractFromDescendants(*this, rn, x[std::size_t(r)], cn);
            }
        }
    return iterations;
}

// Runs the steps of solveDepth with the rows in block files; the right-hand side and the solution
// stay in memory. The files last for this one depth only.
template <int Degree>
int Octree<Degree>::solveDepthOutOfCore(int d, DepthSortedNodes& sorted, const std::string& folder,
    const std::string& prefix, int blockSize, int residentBlocks, int rowEntries)
{
    const int start = sorted.depthStart[std::size_t(d)];
    const int count = sorted.depthStart[std::size_t(d) + 1] - start;
    outOfCoreMemAllocator allocator(blockSize, residentBlocks, "./", "");
    // Folder and prefix replace the constructor's values before buildRowsOutOfCore creates the
    // first file, as block names are composed from them at creation.
    allocator.folder = folder;
    allocator.prefix = prefix;
    PagedSparseRowMatrix rows(&allocator, rowEntries);
    int iterations = 0;
    // The allocator's destructor closes descriptors but does not delete files, so the failure path
    // has to remove them itself before rethrowing.
    try {
        buildRowsOutOfCore(sorted, d, rows);
        DenseVector<double> b(static_cast<std::size_t>(count)), x;
        for (int r = 0; r < count; ++r)
            b[std::size_t(r)] = sorted.nodes[std::size_t(start + r)]->data.value;
        iterations = solveConjugateGradient(rows, b, iterationLimit(std::size_t(count)), x, 1e-6, true);
        for (int r = 0; r < count; ++r)
            sorted.nodes[std::size_t(start + r)]->data.value = float(x[std::size_t(r)]);
        if (d < sorted.levelCount - 1)
            for (int r = 0; r < count; ++r) {
                OctNode* rn = sorted.nodes[std::size_t(start + r)];
                const int n = rows.rows[std::size_t(r)].count;
                // Copy the row: projecting may page other blocks in.
                const MatrixEntry* stored = rows.rowEntries(r);
                std::vector<MatrixEntry> entries(stored, stored + n);
                for (const MatrixEntry& e : entries) {
                    OctNode* cn = sorted.nodes[std::size_t(start + e.N)];
                    if (rn->children)
                        subtractFromDescendants(*this, cn, x[std::size_t(e.N)], rn);
                    if (e.N != r && cn->children)
                        subtractFromDescendants(*this, rn, x[std::size_t(r)], cn);
                }
            }
    } catch (...) {
        allocator.removeBlockFiles();
        throw;
    }
    allocator.removeBlockFiles();
    return iterations;
}

// Splits depth d into one system per node T of depth d - t, each made of T's depth-d nodes plus
// nearby ones from other partitions. The overlap lets a partition see its surroundings, but each
// node's final value comes from the partition that owns it.
template <int Degree> int Octree<Degree>::solveDepthDivided(int d, int t, DepthSortedNodes& sorted)
{
    if (t >= d)
        return solveDepth(d, sorted);
    const int start = sorted.depthStart[std::size_t(d)];
    const int count = sorted.depthStart[std::size_t(d) + 1] - start;
    // The right-hand sides move to B because data.value now carries the evolving solution, which
    // overlapping partitions read as their starting guess.
    std::vector<float> B(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        OctNode* n = sorted.nodes[std::size_t(start + r)];
        B[std::size_t(r)] = n->data.value;
        n->data.value = 0;
    }
    // Truncation yields whole cells: a radius of 1.5 gives 2.49999, cut to 2, so rho is 2.00001.
    const double rho = int(2 * radius - 0.5 - 0.00001) + 0.00001;
    const int p = d - t;
    const int pStart = sorted.depthStart[std::size_t(p)];
    const int pEnd = sorted.depthStart[std::size_t(p) + 1];
    const int D = functionData.maxDepth;
    // Maps a depth-local node index to its position in the current U, with -1 for nodes outside
    // it.
    std::vector<int> temporary(static_cast<std::size_t>(count), -1);
    int total = 0;
    for (int ti = pStart; ti < pEnd; ++ti) {
        OctNode* T = sorted.nodes[std::size_t(ti)];
        std::vector<OctNode*> U;
        // Depth-d nodes of T's subtree, pre-order.
        for (OctNode* n = T; n;) {
            if (n->depth() == d) {
                U.push_back(n);
                // Nodes below depth d are not wanted, so the whole subtree is skipped.
                n = OctNode::preorderSkip(T, n);
            } else {
                n = OctNode::preorderNext(T, n);
            }
        }
        for (int ji = pStart; ji < pEnd; ++ji) {
            // T's own nodes are already in U; visiting T again would enter them twice.
            if (ji == ti)
                continue;
            auto add = [&](OctNode* n) { U.push_back(n); };
            processAdjacentNodesAtDepth(D, T, 1, sorted.nodes[std::size_t(ji)], 2 * width - 1, d, add, true);
        }
        if (U.empty())
            continue;
        DenseVector<double> b(U.size()), x(U.size());
        for (std::size_t k = 0; k < U.size(); ++k) {
            b[k] = B[std::size_t(U[k]->data.index - start)];
            // Starts from what earlier partitions left for the shared nodes, or from zero where
            // none has solved them yet.
            x[k] = U[k]->data.value;
            temporary[std::size_t(U[k]->data.index - start)] = int(k);
        }
        // Rows restricted to T's cell widened by rho cells of depth d.
        const double half = double(1 << t) * 0.5 + rho;
        double centre[3];
        // Works in cells of depth d. For t = 2, T at 1 and rho 2.00001, the centre is 5.5 and half
        // is 4.00001, so positions 2 to 9 pass: T's cells 4 to 7 and two more on each side.
        for (int a = 0; a < 3; ++a)
            centre[a] = T->position(a) * double(1 << t) + double(1 << t) / 2 - 0.5;
        auto accept = [&](const OctNode* n, int& column) {
            for (int a = 0; a < 3; ++a)
                if (!(std::fabs(n->position(a) - centre[a]) < half))
                    return false;
            column = temporary[std::size_t(n->data.index - start)];
            return column >= 0;
        };
        SparseRowMatrix rows;
        rows.setRowCount(int(U.size()));
        std::vector<MatrixEntry> row;
        for (std::size_t k = 0; k < U.size(); ++k) {
            gatherRow(*this, U[k], d, start, accept, row);
            rows.rows[k] = row;
        }
        // The false makes the solver keep x as its starting guess, unlike the whole-depth solves,
        // which pass an empty x.
        total += solveConjugateGradient(rows, b, iterationLimit(U.size()), x, 1e-6, false);
        auto ancestorAt = [&](OctNode* n) {
            while (n->depth() > p)
                n = n->parent;
            return n;
        };
        auto inT = [&](OctNode* n) { return ancestorAt(n) == T; };
        for (std::size_t k = 0; k < U.size(); ++k)
            if (ancestorAt(U[k])->data.index >= T->data.index)
                U[k]->data.value = float(x[k]);
        if (d < sorted.levelCount - 1)
            for (std::size_t k = 0; k < U.size(); ++k) {
                OctNode* rn = U[k];
                for (const MatrixEntry& e : rows.rows[k]) {
                    OctNode* cn = U[std::size_t(e.N)];
                    // Only coefficients owned by T are projected, even onto nodes below a
                    // neighbour. Without inT, a shared node's coefficient would be subtracted once
                    // for every partition containing it.
                    if (rn->children && inT(cn))
                        subtractFromDescendants(*this, cn, x[std::size_t(e.N)], rn);
                    if (e.N != int(k) && cn->children && inT(rn))
                        subtractFromDescendants(*this, rn, x[k], cn);
                }
            }
        // Clears just the entries this partition set, so the next accept does not map a node to a
        // stale column.
        for (OctNode* n : U)
            temporary[std::size_t(n->data.index - start)] = -1;
    }
    return total;
}

// Solves the depths from 1 downwards, each one correcting the right-hand sides below it, and
// returns the summed iterations. A t of zero or less solves every depth whole.
template <int Degree> int Octree<Degree>::solveLaplacian(int t)
{
    functionData.computeInnerProductTables(4);
    DepthSortedNodes sorted;
    sorted.set(root, 1);
    // Depth 0 is not solved: the root's coefficient is fixed at zero and its accumulated
    // divergence is dropped.
    root.data.value = 0;
    int iterations = 0;
    for (int d = 1; d < sorted.levelCount; ++d)
        iterations += t <= 0 ? solveDepth(d, sorted) : solveDepthDivided(d, t, sorted);
    functionData.releaseInnerProductTables(7);
    return iterations;
}

template <int Degree>
int Octree<Degree>::solveLaplacianOutOfCore(
    int t, const std::string& folder, const std::string& prefix, int blockSize, int residentBlocks, int rowEntries)
{
    functionData.computeInnerProductTables(4);
    DepthSortedNodes sorted;
    sorted.set(root, 1);
    root.data.value = 0;
    int iterations = 0;
    for (int d = 1; d < sorted.levelCount; ++d) {
        // Only whole-depth systems go to files; partitions are solved in memory. With t = 3,
        // depths 1 to 3 use block files and deeper ones are divided. Testing t >= d here keeps
        // solveDepthDivided from falling back to the in-memory solveDepth.
        if (t <= 0 || t >= d)
            iterations += solveDepthOutOfCore(d, sorted, folder, prefix, blockSize, residentBlocks, rowEntries);
        else
            iterations += solveDepthDivided(d, t, sorted);
    }
    functionData.releaseInnerProductTables(7);
    return iterations;
}

// The member templates are defined in this source file, so each Degree used elsewhere needs its
// instantiation here to link.
template class Octree<1>;
template class Octree<2>;
template class Octree<3>;
