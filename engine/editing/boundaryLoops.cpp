/*
 * Walks the open border of a mesh edge by edge and reports the loop as vertices, the face corner
 * before each edge, and the edges. Direction comes from the winding of an edge's first face: the
 * lookups find the edge among that face's sides, and nextBoundaryEdge steps to another border edge
 * at its start vertex. traceBoundaryLoop repeats this until it meets the start edge, a vertex seen
 * before or the step limit. Most failures are reported as -1, but cornerOfVertex returns
 * invalidIndex.
 */
#include "engine/editing/boundaryLoops.h"

#include "engine/mesh/editMesh.h"

#include <algorithm>

namespace VYR::MESH::EDITING {

namespace {

// The corner k of face whose side k -> k+1 is the edge; -1 when none.
int sideOfEdge(const editMesh& mesh, unsigned edge, unsigned face)
{
    if (edge >= mesh.edge.size() || face >= mesh.face.size())
        return -1;
    const editMesh::polygonRecord& p = mesh.face[face];
    const editMesh::edgeRecord& e = mesh.edge[edge];
    // An empty face would make the modulo below divide by zero; the widening keeps the sum from
    // wrapping.
    if (p.cornerCount == 0 || std::size_t(p.firstCorner) + p.cornerCount > mesh.fv.size())
        return -1;
    for (unsigned k = 0; k < p.cornerCount; ++k) {
        const unsigned a = mesh.fv[p.firstCorner + k].vertex;
        const unsigned b = mesh.fv[p.firstCorner + (k + 1) % p.cornerCount].vertex;
        // Both directions count, because the face may run against the stored v0, v1 order.
        if ((a == e.v0 && b == e.v1) || (a == e.v1 && b == e.v0))
            return static_cast<int>(k);
    }
    return -1;
}

// Wraps k round the face but checks no ranges, so callers first need a side found by sideOfEdge.
int cornerVertex(const editMesh& mesh, unsigned face, unsigned k)
{
    const editMesh::polygonRecord& p = mesh.face[face];
    return static_cast<int>(mesh.fv[p.firstCorner + k % p.cornerCount].vertex);
}

// The edge's first face; -1 for an edge without faces.
int firstFace(const editMesh& mesh, unsigned edge)
{
    if (edge >= mesh.edge.size())
        return -1;
    const editMesh::edgeRecord& e = mesh.edge[edge];
    if (e.faceCount() == 0 || e.faceStart() >= mesh.ef.size())
        return -1;
    const unsigned f = editMesh::entryPolygon(mesh.ef[e.faceStart()]);
    return f < mesh.face.size() ? static_cast<int>(f) : -1;
}

// An edge without faces counts as boundary too; the index must already be in range.
bool isBoundary(const editMesh& mesh, unsigned edge) { return mesh.edge[edge].faceCount() < 2; }

} // namespace

// In a face with corners 5, 8, 9, the edge between 9 and 8 is side 1, so it starts at 8 and ends
// at 9 whichever way it is stored.
int edgeStartInFace(const editMesh& mesh, unsigned edge, unsigned face)
{
    const int k = sideOfEdge(mesh, edge, face);
    return k < 0 ? -1 : cornerVertex(mesh, face, static_cast<unsigned>(k));
}

int edgeEndInFace(const editMesh& mesh, unsigned edge, unsigned face)
{
    const int k = sideOfEdge(mesh, edge, face);
    return k < 0 ? -1 : cornerVertex(mesh, face, static_cast<unsigned>(k) + 1);
}

// The face comes before the edge here, unlike in the two functions above, and the compiler cannot
// notice a swap.
int vertexBeforeEdge(const editMesh& mesh, unsigned face, unsigned edge)
{
    const int k = sideOfEdge(mesh, edge, face);
    if (k < 0)
        return -1;
    const unsigned n = mesh.face[face].cornerCount;
    // Adding n - 1 steps back one corner without going below zero: side 0 of a triangle gives 0 +
    // 3 - 1 = 2, the last corner.
    return cornerVertex(mesh, face, static_cast<unsigned>(k) + n - 1);
}

int nextBoundaryEdge(const editMesh& mesh, unsigned edge)
{
    const int f = firstFace(mesh, edge);
    if (f < 0)
        return -1;
    const int s = edgeStartInFace(mesh, edge, static_cast<unsigned>(f));
    if (s < 0 || static_cast<unsigned>(s) >= mesh.vert.size())
        return -1;
    const editMesh::vertexRecord& v = mesh.vert[static_cast<unsigned>(s)];
    for (unsigned i = 0; i < v.edgeCount; ++i) {
        if (std::size_t(v.firstEdge) + i >= mesh.ve.size())
            break;
        const unsigned e = mesh.ve[v.firstEdge + i];
        // The range test must come first, since the boundary test indexes without checking. The
        // first match in the vertex's edge list wins.
        if (e != edge && e < mesh.edge.size() && mesh.isEdgeLive(e) && isBoundary(mesh, e))
            return static_cast<int>(e);
    }
    return -1;
}

// On -1 the vectors may hold part of a walk, so only the return value tells whether they can be
// used.
int traceBoundaryLoop(const editMesh& mesh, unsigned startEdge, unsigned stepLimit, std::vector<int>& vertices,
    std::vector<int>& preceding, std::vector<int>& edges)
{
    vertices.clear();
    preceding.clear();
    edges.clear();
    // The walk follows each edge's first face for the winding: an edge
    // without one has no direction to follow.
    const int f0 = firstFace(mesh, startEdge);
    if (f0 < 0)
        return -1;
    std::vector<unsigned char> visits(mesh.vert.size(), 0);
    edges.push_back(static_cast<int>(startEdge));
    int e = nextBoundaryEdge(mesh, startEdge);
    int v = edgeEndInFace(mesh, startEdge, static_cast<unsigned>(f0));
    if (v < 0)
        return -1;
    vertices.push_back(v);
    preceding.push_back(vertexBeforeEdge(mesh, static_cast<unsigned>(f0), startEdge));
    ++visits[static_cast<unsigned>(v)];

    bool closedOnVertex = false;
    // The start edge counts as the first step, so a triangle's border needs a stepLimit of at
    // least 4. A walk cut off by the limit returns the vertices gathered so far.
    for (unsigned step = 2; step < stepLimit && e != static_cast<int>(startEdge); ++step) {
        edges.push_back(e);
        if (e < 0)
            return -1;
        const int f = firstFace(mesh, static_cast<unsigned>(e));
        // nextBoundaryEdge can return an edge without faces, which has no direction and ends the
        // walk.
        const int w = f < 0 ? -1 : edgeEndInFace(mesh, static_cast<unsigned>(e), static_cast<unsigned>(f));
        if (w < 0)
            return -1;
        // A second visit means the path touches itself; stopping here also keeps the byte counters
        // from overflowing.
        if (++visits[static_cast<unsigned>(w)] >= 2) {
            v = w;
            closedOnVertex = true;
            break;
        }
        vertices.push_back(w);
        preceding.push_back(vertexBeforeEdge(mesh, static_cast<unsigned>(f), static_cast<unsigned>(e)));
        e = nextBoundaryEdge(mesh, static_cast<unsigned>(e));
        v = w;
    }

    if (closedOnVertex) {
        // Keep the sub-loop that closes at v: its vertices from v's first
        // visit on, and the edges that run between them.
        const auto at = std::find(vertices.begin(), vertices.end(), v);
        if (at != vertices.end()) {
            const std::ptrdiff_t first = at - vertices.begin();
            vertices.erase(vertices.begin(), at);
            preceding.erase(preceding.begin(), preceding.begin() + first);
            // The closing edge was recorded without a vertex, so one more edge than vertices goes.
            // With vertices 4, 7, 8, 9 closing at 7, first is 1: one vertex and two of the five
            // edges are dropped, leaving three of each.
            edges.erase(edges.begin(), edges.begin() + std::min<std::ptrdiff_t>(first + 1, std::ssize(edges)));
        }
    }
    return static_cast<int>(vertices.size());
}

// If the vertex occurs at several corners, the lowest one is returned.
unsigned cornerOfVertex(const editMesh& mesh, unsigned face, unsigned vertex)
{
    if (face >= mesh.face.size())
        return mesh.invalidIndex;
    const editMesh::polygonRecord& p = mesh.face[face];
    for (unsigned k = 0; k < p.cornerCount; ++k)
        if (mesh.fv[p.firstCorner + k].vertex == vertex)
            return k;
    return mesh.invalidIndex;
}

} // namespace VYR::MESH::EDITING
