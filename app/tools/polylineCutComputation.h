// Cutting a model along a closed polyline lying on it: the polyline's
// control points become vertices of a copy of the model, consecutive points
// (the last followed by the first) are joined by exact geodesic paths whose
// points become vertices and edges, the loop's edges are selected, and a
// flood fill from a seed face that stops at them splits the copy in two.
//
// Everything here runs on the polyline cut's worker; the source node is only
// read, the work and result nodes belong to the caller and are not drawn
// while the cut runs.
#pragma once

#include "engine/math/point3.h"
#include "engine/postprocessing/geodesicVert.h"

#include <cstdint>
#include <vector>

namespace VYR::MESH {
class editMesh;
}
namespace VYR::MESH::EDITING {
class editMeshNode;
}
namespace VYR::MESH::EDITING::MODIFIER {
struct polylineDescriptor;
}

namespace polylineCut {

using pathRecord = VYR::MESH::ALGO::PATH::geodesicVert;
using editMeshNode = VYR::MESH::EDITING::editMeshNode;
using polylineDescriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;

// A control point within this distance (model units) of a corner or an
// edge of its face reuses that corner or splits that edge; so does one
// within POINT_SNAP_ROUNDINGS float epsilons of the face's largest
// coordinate, where that is farther: a point on a slanted edge is seldom
// exactly on it after rounding, and a fan around it would hold a triangle
// of no area that no path crosses.
constexpr float POINT_REUSE_TOLERANCE = 1e-13f;
constexpr float POINT_SNAP_ROUNDINGS = 4;
// Leaf size of the vertex trees of both parts.
constexpr unsigned PART_VERTEX_TREE_LEAF = 40;
// Marks a path vertex that could not be placed.
constexpr std::uint32_t NO_VERTEX = 0xffffffffu;

// Why cutMeshAlongPolyline refused a cut.
enum class cutRefusal {
    none,
    // Fewer than three points, or the seed or a point names no face.
    badInput,
    // The points lie on one spot or along one line: they enclose nothing.
    enclosesNothing,
    // The polyline crosses itself (a figure of eight): no side is inside.
    crossesItself,
    // The points lie on pieces of the model that do not touch, or on
    // another model.
    separatePieces,
    // A path between two points could not be laid on the mesh, the cut
    // along the paths does not close, or no part of the cut copy lies at
    // the seed.
    noPath,
};

// Splits source along the closed polyline (its control points lie on faces
// of source) into the region holding seedFace, left in work, and the rest,
// left in result; both then have boxes, normals, vertex trees and edge
// tables rebuilt. source is never changed. False, with the reason in why,
// when the polyline has fewer than three points, a point or the seed names
// no face of source, the points enclose nothing (all on one spot or one
// line), the polyline crosses itself, the points lie on pieces of source
// that do not touch, a path between two points cannot be laid on the mesh,
// the paths' edges do not close into a loop (some pair of consecutive path
// vertices stays without an edge), or no face of the cut copy is nearest
// the seed's centre; work and result are then half-built and the caller
// discards them.
bool cutMeshAlongPolyline(const polylineDescriptor& polyline, const editMeshNode& source, std::uint32_t seedFace,
    editMeshNode& work, editMeshNode& result, cutRefusal& why);
bool cutMeshAlongPolyline(const polylineDescriptor& polyline, const editMeshNode& source, std::uint32_t seedFace,
    editMeshNode& work, editMeshNode& result);

// Whether the closed polyline through points can bound a region: none, or
// enclosesNothing or crossesItself. The points are seen along the axis in
// which they spread least.
cutRefusal checkPolylineShape(const std::vector<VYR::MATH::point3<float>>& points);

// Inserts every control point into work's mesh as a vertex (vertices[k] for
// point k; a point within rounding of a corner or an edge of its face takes
// that corner or splits that edge), moving a later point whose face was
// just split onto the new triangle that holds it, then triangulates, the
// faces beside a split edge from a corner that leaves no triangle of no
// area. False when a point names no face of the mesh.
bool addPolylineVertsToMesh(
    const polylineDescriptor& polyline, editMeshNode& work, std::vector<std::uint32_t>& vertices);

// Makes the kept points of every path vertices of mesh (vertices[i] lists
// those of path i in record order: existing vertices as they stand, edge
// points by splitting their edge, nearest the edge's first vertex first) and
// then cuts the mesh along each path. False, before any cut, when a point
// lies on no edge of the mesh.
bool insertPathPointsIntoMesh(VYR::MESH::editMesh& mesh, const std::vector<std::vector<pathRecord>>& kept,
    std::vector<std::vector<std::uint32_t>>& vertices);

// Rebuilds mesh's edges after the cuts along the paths and joins the pairs
// of consecutive loop vertices they left without an edge, cutting again
// over the rebuilt edges while that joins any. loop[i] lists the vertices
// of kept[i] in loop order, the opposite of record order. True when the
// loop is closed: every pair of consecutive vertices of each path, and the
// last vertex of each path with the first of the next, is one vertex or the
// ends of an edge. mesh's edges and vertex-edge lists are current on return.
bool closeCutLoop(VYR::MESH::editMesh& mesh, const std::vector<std::vector<pathRecord>>& kept,
    const std::vector<std::vector<std::uint32_t>>& loop);

// Appends to kept every record of path that is not a point inside a face,
// in order.
void dropFacePathPoints(std::vector<pathRecord>& kept, const std::vector<pathRecord>& path);

// Selects seed and the faces the flood fill reaches from it without
// crossing a selected edge; result becomes work's mesh without that region,
// work keeps only the region.
void splitOffFaceRegion(std::uint32_t seed, editMeshNode& work, editMeshNode& result);

} // namespace polylineCut
