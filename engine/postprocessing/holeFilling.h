// Hole detection, triangulation and filling on any meshInterface.
//
// A hole is a closed chain of boundary edges: face edges that no other face
// uses in the opposite direction. getHoleSizes reports the size of every
// hole in boundary vertices; fillHoles closes the holes up to a size with a
// greedy ear triangulation and, unless asked for triangulation only,
// refines the patch to the mesh's typical edge length, flips its edges
// towards better triangles and fairs its new vertices into the surrounding
// surface.
//
// Console: the detection prints "Finding boundary edges... ", "Finding
// holes... " and "Done.\n" to standard output and reports a broken chain on
// standard error. Only one hole filling runs at a time in the process.
#pragma once

#include "engine/math/point3.h"
#include "engine/postprocessing/processingMesh.h"

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

using boundaryEdgeSet = std::set<std::pair<int, int>>;
// Per boundary vertex, every vertex that shares a face with it.
using boundaryNeighbourMap = std::map<int, std::set<int>>;
using holeList = std::vector<std::vector<int>>;

// A vertex added by the filling; its id is the mesh's vertex count plus its
// index in the patch vertex list.
struct patchVertex {
    MATH::point3<float> position;
    MATH::point3<float> normal;
};

// A face added by the filling: vertex ids, and per edge j (corner j to
// j + 1) the patch face across it or -1.
struct patchFace {
    int v[3];
    int n[3];
};

std::unique_ptr<boundaryEdgeSet> findBoundaryEdges(const processingMesh& mesh);
void collectBoundaryNeighbours(
    const processingMesh& mesh, const boundaryEdgeSet& edges, boundaryNeighbourMap& neighbours);
// Chains the edges into holes (emptying the set), in the order of their
// smallest edges. A boundary through one vertex twice gives two holes; a
// broken chain is reported and kept as a hole.
std::unique_ptr<holeList> findHoles(boundaryEdgeSet& edges);

// The sizes of all holes of mesh, ascending. mesh is only read.
void getHoleSizes(meshInterface* mesh, std::vector<unsigned int>& sizes);

// Score of the triangle a, b, c (the face created is (c, b, a)); higher is
// better. -1000 for repeated ids or a vertex normal opposite the face.
float holeTriangleScore(
    int a, int b, int c, const processingMesh& mesh, float unit, const std::vector<patchVertex>& patch, bool earMode);
void triangulateHole(const processingMesh& mesh, float unit, const std::vector<patchVertex>& patch,
    const boundaryNeighbourMap& neighbours, const std::vector<int>& hole, std::vector<patchFace>& faces);
void linkPatchFaces(std::vector<patchFace>& faces);
bool shouldSwapPatchEdge(
    const std::vector<patchVertex>& patch, const processingMesh& mesh, float unit, int a, int b, int c, int d);
void relaxPatchEdges(const processingMesh& mesh, float unit, const std::vector<patchVertex>& patch,
    const boundaryNeighbourMap& neighbours, std::vector<patchFace>& faces);
void refinePatch(
    std::vector<patchFace>& faces, const processingMesh& mesh, float length, std::vector<patchVertex>& patch);
void fairPatch(std::size_t first, const processingMesh& mesh, float lambda, float kappa, int iterations,
    std::vector<patchVertex>& patch, const std::vector<patchFace>& faces);
// Refine-relax-fair rounds for a patch of this many faces: 0 for 1 or 2,
// then about 2 log2(n) - 3, at most 4.
unsigned refinementRounds(std::size_t patchFaces);

// Fills every hole of at most maxBoundaryVertices boundary vertices (every
// hole for 0) and replaces out's contents by the result: old vertices and
// faces first, in order, then the new ones. in and out may be the same.
void fillHoles(meshInterface* in, unsigned int maxBoundaryVertices, meshInterface* out, bool triangulateOnly);

} // namespace VYR::MESH::POSTPROCESSING
