// Shortest paths over an edit mesh between two of its vertices, for the
// polyline cut: a context copies the edit mesh into a geodesic mesh once and
// holds one algorithm on it; computeGeodesicPath then returns each path as
// records naming the edit-mesh vertex, edge or polygon every point lies on.
//
// A context belongs to one thread (the cut's worker); nothing here locks.
#pragma once

#include "engine/postprocessing/geodesic/geodesicAlgorithmBase.h"
#include "engine/postprocessing/geodesicVert.h"

#include <memory>
#include <vector>

namespace VYR::MESH {
class editMesh;
}

namespace VYR::MESH::POSTPROCESSING {

struct geodesicPathContext {
    // Made by createGeodesicAlgorithm; null before, or for an unknown type.
    std::unique_ptr<geodesic::GeodesicAlgorithmBase> algorithm;
    geodesic::Mesh mesh;
    // 0 exact, 1 subdivision, 2 Dijkstra (not geodesic::AlgorithmType's values).
    int algorithmType = 0;
    // Edit-mesh polygon of every geodesic face, by face id.
    std::vector<unsigned> faceMap;
};

// geodesic::AlgorithmType of a context's algorithmType; UNDEFINED for any
// other value.
geodesic::AlgorithmType algorithmTypeOf(int contextAlgorithmType);

// Fills the context's mesh and face map: every vertex record (deleted ones
// too, so vertex ids are edit-mesh indices) and the first three corners of
// every live polygon of at least three corners.
void initGeodesicMeshFromEditMesh(const editMesh& mesh, geodesicPathContext& context);

// Replaces the context's algorithm by a new one of its algorithmType.
void createGeodesicAlgorithm(geodesicPathContext& context);

// The path from targetVertex back to sourceVertex over the surface, one
// record per point: target first, source last, inner points where the path
// crosses edges or passes vertices. The propagation stops once the target is
// settled and the front has passed 0.2 model units. editMesh must be the
// mesh the context was filled from (the edge look-up may build its
// vertex-edge lists).
// - either vertex at or beyond the vertex count: out is left unchanged;
// - an unreached target, a target no live polygon uses, or a mesh the
//   algorithms cannot run on (one console line): out becomes empty.
void computeGeodesicPath(unsigned targetVertex, unsigned sourceVertex, geodesicPathContext& context, editMesh& editMesh,
    std::vector<ALGO::PATH::geodesicVert>& out);

// A context with the exact algorithm over the edit mesh.
std::unique_ptr<geodesicPathContext> createGeodesicPathContext(const editMesh& mesh);

} // namespace VYR::MESH::POSTPROCESSING
