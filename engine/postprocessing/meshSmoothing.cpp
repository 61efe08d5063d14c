/*
 * Smooths vertex positions in place, on any meshInterface or straight on a triMesh's arrays. For a
 * meshInterface, one list of unique edges is built up front; each step then sums neighbour
 * positions over that list and moves the vertices by a rule passed in as a function. The triMesh
 * versions walk the face corners instead, so they meet an edge once per face holding it. In both,
 * the sums are complete before a vertex moves, and data derived from the old positions is cleared
 * last.
 */
#include "engine/postprocessing/meshSmoothing.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/triMesh.h"

namespace VYR::MESH::POSTPROCESSING {

using point = MATH::point3<float>;

// Each edge is kept once, in the bucket of its smaller vertex, and found by scanning that bucket.
// A corner touches two edges of its face, so two places per corner are enough. An empty mesh
// leaves edges untouched.
void meshSmoothing::computeEV(meshInterface* mesh, evInfo& edges)
{
    const unsigned nf = mesh->fn(), nv = mesh->vn();
    if (nf == 0 || nv == 0)
        return;
    // Buckets of twice the corner count at each vertex.
    std::vector<unsigned> start(nv + 1, 0);
    for (unsigned f = 0; f < nf; ++f)
        if (!mesh->isFaceDeleted(f))
            for (unsigned k = 0, n = mesh->f2vNum(f); k < n; ++k)
                start[mesh->fV(f, k) + 1] += 2;
    for (unsigned v = 0; v < nv; ++v)
        start[v + 1] += start[v];
    std::vector<unsigned> fill(nv, 0), bucket(start[nv]);
    std::vector<unsigned short> counts;
    std::vector<int> vertices;
    counts.reserve(start[nv] / 3);
    vertices.reserve(2 * (start[nv] / 3));
    auto find = [&](unsigned owner, unsigned other) -> long {
        for (unsigned i = start[owner], e = start[owner] + fill[owner]; i < e; ++i)
            if (unsigned(vertices[2 * std::size_t(bucket[i]) + 1]) == other)
                return long(bucket[i]);
        return -1;
    };
    auto append = [&](unsigned a, unsigned b) {
        const unsigned id = unsigned(counts.size());
        counts.push_back(1);
        vertices.push_back(int(a));
        vertices.push_back(int(b));
        bucket[start[a] + fill[a]++] = id;
    };
    // Neighbouring faces of like orientation run along their shared edge in opposite directions.
    // The first pass lists edges met from smaller to larger index, the second adds the reverse
    // runs. Triangles 0 1 2 and 2 1 3 share edge 1-2: it enters with count 1, the run from 2 to 1
    // makes it 2, and the other four edges stay at 1.
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned f = 0; f < nf; ++f) {
            if (mesh->isFaceDeleted(f))
                continue;
            const unsigned n = mesh->f2vNum(f);
            for (unsigned l = 0; l < n; ++l) {
                const unsigned a = mesh->fV(f, l), b = mesh->fV(f, (l + 1) % n);
                if (pass == 0 && a < b) {
                    if (find(a, b) < 0)
                        append(a, b);
                } else if (pass == 1 && a >= b) {
                    const long e = find(b, a);
                    if (e >= 0)
                        ++counts[std::size_t(e)];
                    else
                        append(b, a);
                }
            }
        }
    edges.edgeFaceCounts.swap(counts);
    edges.edgeVertices.swap(vertices);
}

// The order of the loops matters: interior sums, then the restart that discards them at border
// vertices, then the border links. A border vertex at x = 0 with border neighbours at 1 and 5 ends
// with sum 6 and count 3.
void meshSmoothing::computeSmoothingData(meshInterface* mesh, const evInfo& edges, smInfo& sums)
{
    const unsigned nv = mesh->vn();
    sums.neighbourSums.assign(nv, point(0, 0, 0));
    sums.neighbourCounts.assign(nv, 0u);
    const std::size_t ne = edges.edgeFaceCounts.size();
    // Each end of edge e takes the other into its average.
    auto link = [&](std::size_t e) {
        const unsigned a = unsigned(edges.edgeVertices[2 * e]), b = unsigned(edges.edgeVertices[2 * e + 1]);
        sums.neighbourSums[a] += mesh->vPos(b);
        sums.neighbourSums[b] += mesh->vPos(a);
        ++sums.neighbourCounts[a];
        ++sums.neighbourCounts[b];
    };
    for (std::size_t e = 0; e < ne; ++e)
        if (edges.edgeFaceCounts[e] > 1)
            link(e);
    // A border vertex restarts from itself and averages its border
    // neighbours only.
    for (std::size_t e = 0; e < ne; ++e)
        if (edges.edgeFaceCounts[e] == 1)
            for (const std::size_t k : {2 * e, 2 * e + 1}) {
                const unsigned v = unsigned(edges.edgeVertices[k]);
                sums.neighbourSums[v] = mesh->vPos(v);
                sums.neighbourCounts[v] = 1;
            }
    // Linking waits until every restart is done; in a single loop, a later border edge at the same
    // vertex would wipe out a neighbour already added.
    for (std::size_t e = 0; e < ne; ++e)
        if (edges.edgeFaceCounts[e] == 1)
            link(e);
}

void meshSmoothing::dropDerivedData(meshInterface* mesh)
{
    mesh->clearAxisAlignedBoundingBoxRef();
    mesh->clearAxisAlignedBoundingBoxVert();
    mesh->clearFaceNormal();
    mesh->clearVertexNormal();
    mesh->clearSpatialIndexing();
}

void meshSmoothing::moveVertices(meshInterface* mesh, const evInfo& edges, smInfo& sums, bool selectedOnly,
    const std::function<void(point& p, const point& sum, unsigned count)>& move)
{
    // Sums are rebuilt for every step and finished before the first write, so the result does not
    // depend on vertex order. Vertices with count 0 are skipped because Taubin's move divides by
    // it.
    computeSmoothingData(mesh, edges, sums);
    for (unsigned i = 0, nv = mesh->vn(); i < nv; ++i)
        if (!mesh->isVertexDeleted(i) && sums.neighbourCounts[i] > 0 && (!selectedOnly || mesh->isVertexSelected(i)))
            move(mesh->vPos(i), sums.neighbourSums[i], sums.neighbourCounts[i]);
}

void meshSmoothing::vertexTaubinSmoothing(
    meshInterface* mesh, int iterations, float lambda, float mu, bool selectedOnly, SYSTEM::callBack*)
{
    if (!mesh || iterations <= 0)
        return;
    evInfo edges;
    computeEV(mesh, edges);
    smInfo sums;
    // The edge list serves all iterations, since only positions change. With its average at 2 and
    // factor 0.5, a vertex at 0 moves to 1. Usually lambda is positive and mu negative and
    // slightly larger in size, so the second step counters the shrinking of the first.
    for (int it = 0; it < iterations; ++it)
        for (const float factor : {lambda, mu})
            moveVertices(mesh, edges, sums, selectedOnly,
                [factor](point& p, const point& sum, unsigned count) { p += (sum / float(count) - p) * factor; });
    dropDerivedData(mesh);
}

void meshSmoothing::vertexLaplacianSmoothing(meshInterface* mesh, int iterations, bool selectedOnly, SYSTEM::callBack*)
{
    if (!mesh || iterations <= 0)
        return;
    evInfo edges;
    computeEV(mesh, edges);
    smInfo sums;
    // The vertex joins its own average once more. At a border its position is already in the sum
    // and so weighs twice: sum 6, count 3 and position 0 give 6 / 4 = 1.5.
    for (int it = 0; it < iterations; ++it)
        moveVertices(mesh, edges, sums, selectedOnly,
            [](point& p, const point& sum, unsigned count) { p = (sum + p) / float(count + 1); });
    dropDerivedData(mesh);
}

void taubinSmoothingSlot(
    meshInterface* mesh, unsigned iterations, float lambda, float mu, bool selectedOnly, SYSTEM::callBack* progress)
{
    // The clamp keeps the cast within int; a larger count could turn negative and be taken as no
    // iterations.
    meshSmoothing::vertexTaubinSmoothing(
        mesh, int(std::min(iterations, 2147483647u)), lambda, mu, selectedOnly, progress);
}

// --- the triangle mesh's own smoothing -------------------------------------------------------------

void triMesh::laplacianSmoothing(unsigned iterations)
{
    const std::size_t nv = vertexPositions.size(), nf = faceIndices.size() / 3;
    std::vector<point> sums(nv);
    std::vector<unsigned short> counts(nv);
    for (unsigned it = 0; it < iterations; ++it) {
        for (std::size_t v = 0; v < nv; ++v) {
            // Starting from itself with count 1 keeps a vertex on no face where it is.
            sums[v] = vertexPositions[v];
            counts[v] = 1;
        }
        // An edge in two faces adds its ends twice, a border edge once. An interior vertex with
        // six neighbours ends with count 1 + 2 * 6 = 13.
        for (std::size_t f = 0; f < nf; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned a = faceIndices[3 * f + k], b = faceIndices[3 * f + (k + 1) % 3];
                sums[a] += vertexPositions[b];
                sums[b] += vertexPositions[a];
                ++counts[a];
                ++counts[b];
            }
        for (std::size_t v = 0; v < nv; ++v)
            vertexPositions[v] = sums[v] / float(counts[v]);
    }
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    clearFaceNormal();
    clearVertexNormal();
    clearSpatialIndexing();
}

void triMesh::hCLaplacianSmoothing(unsigned iterations)
{
    std::vector<unsigned char> border;
    markBoundaryVertex(border);
    const std::size_t nv = vertexPositions.size(), nf = faceIndices.size() / 3;
    struct record {
        point dif, sum;
        int count;
    };
    std::vector<record> r(nv);
    for (unsigned it = 0; it < iterations; ++it) {
        for (record& x : r)
            x = {point(0, 0, 0), point(0, 0, 0), 0};
        for (std::size_t f = 0; f < nf; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned a = faceIndices[3 * f + k], b = faceIndices[3 * f + (k + 1) % 3];
                // A border edge is met from one face, an interior edge from two; counting it
                // double here evens out their weights.
                const int times = border[a] && border[b] ? 2 : 1;
                for (int t = 0; t < times; ++t) {
                    r[a].sum += vertexPositions[b];
                    r[b].sum += vertexPositions[a];
                    ++r[a].count;
                    ++r[b].count;
                }
            }
        for (record& x : r)
            if (x.count > 0)
                x.sum = x.sum / float(x.count);
        // This needs a separate loop because it reads the finished averages of both ends. The
        // weights match the first loop, so count divides dif as well.
        for (std::size_t f = 0; f < nf; ++f)
            for (unsigned k = 0; k < 3; ++k) {
                const unsigned a = faceIndices[3 * f + k], b = faceIndices[3 * f + (k + 1) % 3];
                const int times = border[a] && border[b] ? 2 : 1;
                for (int t = 0; t < times; ++t) {
                    r[a].dif += r[b].sum - vertexPositions[b];
                    r[b].dif += r[a].sum - vertexPositions[a];
                }
            }
        for (std::size_t v = 0; v < nv; ++v) {
            record& x = r[v];
            if (x.count <= 0)
                continue;
            x.dif = x.dif / float(x.count);
            const point q = x.sum;
            // Half way from the average back to the old position, plus half of dif: old 0, average
            // 2 and dif 1 give 2 - 1 + 0.5 = 1.5.
            vertexPositions[v] = q - (q - vertexPositions[v]) * 0.5f + x.dif * 0.5f;
        }
    }
    clearAxisAlignedBoundingBoxRef();
    clearAxisAlignedBoundingBoxVert();
    clearFaceNormal();
    clearVertexNormal();
    clearSpatialIndexing();
}

} // namespace VYR::MESH::POSTPROCESSING
