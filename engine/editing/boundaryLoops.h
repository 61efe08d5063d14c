// Topology walks over an edit mesh for hole filling: from one boundary edge
// (an edge with fewer than two faces), the closed chain of boundary edges
// around the hole and the vertices along it. The mesh needs its edges, edge
// face lists and vertex-edge adjacency (editMesh::ensureVertexEdgeAdjacency).
//
// Vertex and edge results are signed: -1 means none.
#pragma once

#include <vector>

namespace VYR::MESH {
class editMesh;
}

namespace VYR::MESH::EDITING {

// For the first corner k of face at which corners k and k+1 (cyclically)
// carry the edge's two vertices, in either order: the vertex of corner k,
// of corner k+1, and of the corner before k (for a triangle, the vertex
// opposite the edge). -1 when the face has no corners or no such k.
int edgeStartInFace(const editMesh& mesh, unsigned edge, unsigned face);
int edgeEndInFace(const editMesh& mesh, unsigned edge, unsigned face);
int vertexBeforeEdge(const editMesh& mesh, unsigned face, unsigned edge);
// The first live boundary edge other than edge around the vertex where edge
// starts in its first face; -1 when there is none or edge has no face.
int nextBoundaryEdge(const editMesh& mesh, unsigned edge);
// Walks the boundary from startEdge for at most stepLimit - 1 vertices.
// vertices gets the loop's vertices against the winding of the faces along
// it (a polygon through them in order is oriented like its neighbours),
// preceding the vertex before each edge in its face, edges the walked edges.
// When the walk comes back to a vertex before reaching the start edge, the
// lists are cut to the sub-loop closing there. Returns the number of
// vertices, or -1 when the chain breaks off (the lists keep what was
// collected) or an edge on the way has no face.
int traceBoundaryLoop(const editMesh& mesh, unsigned startEdge, unsigned stepLimit, std::vector<int>& vertices,
    std::vector<int>& preceding, std::vector<int>& edges);
// The position of vertex among face's corners; the mesh's invalidIndex when
// it is not a corner or the face has none.
unsigned cornerOfVertex(const editMesh& mesh, unsigned face, unsigned vertex);

} // namespace VYR::MESH::EDITING
