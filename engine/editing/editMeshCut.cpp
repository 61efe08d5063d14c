// The polyline cut: the points of a closed polyline become mesh vertices,
// the path between them becomes mesh edges, and a flood fill that stops at
// the selected cut edges collects the faces on one side.
//
// insertPointOnFace runs once per polyline point on meshes of a million
// faces, so it keeps the vertex-edge lists up to date as it goes instead of
// rebuilding them for every point: a vertex whose run gains an edge has its
// run moved to the end of the list (the old entries stay unused until the
// next rebuild).
#include "engine/math/segment3.h"
#include "engine/mesh/editMesh.h"
#include "engine/mesh/vectorGrowth.h"
#include "engine/spatial/distance.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace VYR::MESH {

namespace {

// Adds edge e to the end of v's run in the vertex-edge list.
void appendVertexEdge(editMesh& m, std::uint32_t v, std::uint32_t e)
{
    editMesh::vertexRecord& r = m.vert[v];
    if (std::size_t(r.firstEdge) + r.edgeCount != m.ve.size()) {
        const std::uint32_t first = static_cast<std::uint32_t>(m.ve.size());
        for (std::uint32_t i = 0; i < r.edgeCount; ++i)
            m.ve.push_back(m.ve[r.firstEdge + i]);
        r.firstEdge = first;
    }
    m.ve.push_back(e);
    ++r.edgeCount;
}

bool hasCorner(const editMesh& m, std::uint32_t p, std::uint32_t v)
{
    const editMesh::polygonRecord& poly = m.face[p];
    for (std::uint32_t k = 0; k < poly.cornerCount; ++k)
        if (m.fv[poly.firstCorner + k].vertex == v)
            return true;
    return false;
}

// Whether u and w are consecutive corners of p.
bool adjacentCorners(const editMesh& m, std::uint32_t p, std::uint32_t u, std::uint32_t w)
{
    const editMesh::polygonRecord& poly = m.face[p];
    const std::uint32_t n = poly.cornerCount;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t a = m.fv[poly.firstCorner + k].vertex;
        const std::uint32_t b = m.fv[poly.firstCorner + (k + 1 == n ? 0 : k + 1)].vertex;
        if ((a == u && b == w) || (a == w && b == u))
            return true;
    }
    return false;
}

} // namespace

std::uint32_t editMesh::insertPointOnFace(
    const MATH::point3<float>& p, std::uint32_t f, std::vector<std::uint32_t>& out, float tolerance)
{
    const std::uint32_t n = face[f].cornerCount;
    // The corners, copied: the corner array grows below. Points usually land
    // in triangles, whose corners need no allocation.
    std::uint32_t small[4];
    std::vector<std::uint32_t> large;
    std::uint32_t* ring = small;
    if (n > 4) {
        large.resize(n);
        ring = large.data();
    }
    for (std::uint32_t k = 0; k < n; ++k)
        ring[k] = fv[face[f].firstCorner + k].vertex;

    // A corner within the tolerance is the point.
    for (std::uint32_t k = 0; k < n; ++k)
        if ((vert[ring[k]].position - p).length() <= tolerance)
            return ring[k];

    fitFlagArrays();
    if (vertexEdgeAdjacencyDirty || (ve.empty() && !edge.empty()))
        computeVertexEdgeAdjacency();

    // An edge within the tolerance is split there.
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t a = ring[k], b = ring[k + 1 == n ? 0 : k + 1];
        const MATH::segment3<float> segment(vert[a].position, vert[b].position);
        if (std::sqrt(MATH::distance<float>::squaredPoint3Segment3(p, segment)) > tolerance)
            continue;
        const std::uint32_t e = findEdge(a, b);
        if (e >= edge.size())
            continue;
        splitEdge(e);
        const std::uint32_t mid = vertexCount() - 1;
        vert[mid].position = p;
        faceTreeDirty = vertexTreeDirty = true;
        return mid;
    }

    // Otherwise a fan of triangles around a new vertex replaces the face.
    const std::uint32_t q = vertexCount();
    // Room for the fan, with slack for the points still to come: doubling
    // the arrays of a large mesh for a few triangles would hold as much
    // memory again as the mesh.
    std::size_t runs = n;
    for (std::uint32_t k = 0; k < n; ++k)
        runs += vert[ring[k]].edgeCount + 1;
    reserveSlack(face, n);
    reserveSlack(fflag, n);
    reserveSlack(fv, 3 * std::size_t(n));
    reserveSlack(edge, n);
    reserveSlack(eflag, n);
    reserveSlack(ef, 2 * std::size_t(n));
    reserveSlack(ve, runs);
    reserveSlack(vert, 1);
    reserveSlack(vflag, 1);
    out.resize(n);
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t a = ring[k], b = ring[k + 1 == n ? 0 : k + 1];
        const std::uint32_t t = polygonCount();
        addTriangle(a, b, q, false);
        fflag.push_back(0);
        out[k] = t;
        // The face edge now belongs to the triangle, ending at its corner 1.
        const std::uint32_t e = findEdge(a, b);
        if (e >= edge.size())
            continue;
        const std::uint32_t start = edge[e].faceStart();
        for (std::uint32_t j = 0; j < edge[e].faceCount(); ++j) {
            if (entryPolygon(ef[start + j]) == f) {
                ef[start + j] = packFaceEntry(t, 1);
                break;
            }
        }
    }
    const std::uint32_t firstSpoke = edgeCount();
    for (std::uint32_t i = 1; i <= n; ++i) {
        const std::uint32_t v = ring[i % n];
        const std::uint32_t e = edgeCount();
        addSharedEdge(out[i % n], v, q, out[i - 1]);
        eflag.push_back(0);
        appendVertexEdge(*this, v, e);
    }
    if (!(fflag[f] & FACE_DELETED)) {
        fflag[f] |= FACE_DELETED;
        deletedCornerCount += n;
        ++deletedFaceCount;
        deselectFace(f);
    }
    vertexRecord centre;
    centre.position = p;
    centre.firstEdge = static_cast<std::uint32_t>(ve.size());
    centre.edgeCount = n;
    vert.push_back(centre);
    vflag.push_back(0);
    for (std::uint32_t i = 0; i < n; ++i)
        ve.push_back(firstSpoke + i);
    faceTreeDirty = vertexTreeDirty = true;
    faceAdjacencyDirty = true;
    return q;
}

void editMesh::cutAlongVertexPath(const std::vector<polylineCutPathVertex>& path,
    std::map<std::uint32_t, std::vector<std::uint32_t>>& facesAtVertex,
    std::map<std::pair<std::uint32_t, std::uint32_t>, int>& doneEdges, const std::vector<std::uint32_t>& vertices)
{
    const std::size_t count = std::min(path.size(), vertices.size());
    if (count < 2)
        return;
    if (vertexEdgeAdjacencyDirty || (ve.empty() && !edge.empty()))
        computeVertexEdgeAdjacency();
    std::vector<std::uint32_t> a, b, liveA, liveB, shared;
    auto facesAround = [&](std::uint32_t v, std::vector<std::uint32_t>& out) {
        out.clear();
        collectVertexFaces(v, out);
        const auto it = facesAtVertex.find(v);
        if (it != facesAtVertex.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    };
    // The edge crossings first, then the polyline points.
    for (const std::int32_t kind : {2, 0}) {
        for (std::size_t i = 0; i + 1 < count; ++i) {
            if (path[i].kind != kind)
                continue;
            const std::uint32_t u = vertices[i], w = vertices[i + 1];
            if (u >= vert.size() || w >= vert.size() || u == w)
                continue;
            if (doneEdges.count({u, w}) || doneEdges.count({w, u}) || findEdge(u, w) < edge.size())
                continue;
            facesAround(u, a);
            facesAround(w, b);
            fitFlagArrays();
            filterFaces(a, liveA);
            filterFaces(b, liveB);
            std::sort(liveA.begin(), liveA.end());
            std::sort(liveB.begin(), liveB.end());
            shared.clear();
            std::set_intersection(liveA.begin(), liveA.end(), liveB.begin(), liveB.end(), std::back_inserter(shared));
            // Faces reached through edges not rebuilt since an earlier split
            // may have lost u or w to their other part.
            const auto split = std::find_if(shared.begin(), shared.end(),
                [&](std::uint32_t p) { return hasCorner(*this, p, u) && hasCorner(*this, p, w); });
            if (split == shared.end())
                continue;
            doneEdges[{u, w}] = 1;
            // Already consecutive corners: the chord is a side of the face.
            if (adjacentCorners(*this, *split, u, w))
                continue;
            splitFace(*split, u, w);
            const std::uint32_t added = polygonCount() - 1;
            reserveSlack(fflag, 1);
            fflag.push_back(fflag[*split] & static_cast<unsigned char>(~FACE_SELECTED));
            facesAtVertex[u].push_back(added);
            facesAtVertex[w].push_back(added);
        }
    }
    faceTreeDirty = true;
    faceAdjacencyDirty = true;
}

void editMesh::floodFillFaceRegion(std::uint32_t seed, std::vector<std::uint32_t>& out)
{
    if (seed >= face.size())
        return;
    std::vector<unsigned char> visited(face.size(), 0);
    std::vector<std::uint32_t> stack{seed};
    std::vector<std::uint32_t> edges;
    while (!stack.empty()) {
        const std::uint32_t f = stack.back();
        stack.pop_back();
        if (visited[f])
            continue;
        visited[f] = 1;
        out.push_back(f);
        const std::uint32_t n = face[f].cornerCount;
        edges.clear();
        bool complete = true;
        for (std::uint32_t k = 0; k < n && complete; ++k) {
            const std::uint32_t e = findEdge(
                fv[face[f].firstCorner + k].vertex, fv[face[f].firstCorner + (k + 1 == n ? 0 : k + 1)].vertex);
            complete = e < edge.size();
            edges.push_back(e);
        }
        if (!complete)
            continue;
        for (std::uint32_t e : edges) {
            if ((e < eflag.size() && (eflag[e] & EDGE_SELECTED)) || edge[e].faceCount() < 2)
                continue;
            const std::uint32_t start = edge[e].faceStart();
            std::uint32_t next = entryPolygon(ef[start]);
            if (next == f)
                next = entryPolygon(ef[start + 1]);
            if (next < face.size() && !visited[next])
                stack.push_back(next);
        }
    }
}

} // namespace VYR::MESH
