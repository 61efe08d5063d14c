// Joining a base solid (the open prism of the outline) to the border
// polyline on the model: the open end is reshaped to run through the border
// points and the walls go straight down to the back plane; border points are
// carried from an old base to a rebuilt one and cast onto meshes. All points
// are in base coordinates (z the extrusion axis) unless stated otherwise.
#pragma once

#include "engine/math/point3.h"

#include <cstdint>
#include <string>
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

namespace VYR::ORTHOENGINE {

using point3f = VYR::MATH::point3<float>;
class virtualBaseComputation;

// A border point never comes closer than this to the back plane.
constexpr float borderBackPlaneMargin = 13.0f;
// Consecutive border points closer than this (and than the modifier's
// minimum stroke distance) are merged when a loop is loaded.
constexpr float borderMergeDistance = 0.2f;
// Border points closer than this lie on one spot and always merge.
constexpr float borderCoincidentDistance = 1e-4f;

// z limited to [-(e - 13), e - 13], e = |z of the back plane|.
float limitBorderHeight(float z, float backPlaneZ);

// The prism's open ring flattened to height z: out holds x, y of each ring
// vertex (in loop order) with z, faces the face of each vertex's first edge.
void flattenBaseBorder(
    VYR::MESH::EDITING::editMeshNode& node, float z, std::vector<point3f>& points, std::vector<std::uint32_t>& faces);

// Reshapes the prism in node so that its open end runs through the border
// points (each on the side face faces[i]) and its walls reach straight to the
// back plane, closed by a new back face. loopPoints, loopFaces and
// loopVertices describe the new open loop; vertexOfPoint[i] is the vertex
// inserted for border point i (-1 for a point not on a side face). Nothing
// happens without border points. d is the extrusion direction.
void joinBaseToBorder(VYR::MESH::EDITING::editMeshNode& node, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& faces, float dx, float dy, float dz, std::vector<point3f>& loopPoints,
    std::vector<std::uint32_t>& loopFaces, const std::string& tag, std::vector<std::uint32_t>& loopVertices,
    std::vector<std::int32_t>& vertexOfPoint);

// joinBaseToBorder for the upper base (direction (0, 0, -1), tag "up") and
// the lower one (direction (0, 0, 1), tag "down").
void joinUpperBaseToBorder(VYR::MESH::EDITING::editMeshNode& node, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& faces, std::vector<point3f>& loopPoints, std::vector<std::uint32_t>& loopFaces,
    std::vector<std::uint32_t>& loopVertices, std::vector<std::int32_t>& vertexOfPoint);
void joinLowerBaseToBorder(VYR::MESH::EDITING::editMeshNode& node, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& faces, std::vector<point3f>& loopPoints, std::vector<std::uint32_t>& loopFaces,
    std::vector<std::uint32_t>& loopVertices, std::vector<std::int32_t>& vertexOfPoint);

// Entries of a border loop being loaded into a polyline.
struct borderLoopEntry {
    point3f point;
    bool flagged = false; // vertical-only point
    std::uint32_t face = 0;
    std::uint32_t start = 0; // position in the loop as given
};

// Merges consecutive loop entries closer than both the merge distance and
// minStroke (points on one spot whatever minStroke), pass after pass until a pass changes nothing; a flagged
// successor or the wrap from the last entry to the first drops the earlier
// entry, else the successor is dropped. Returns the kept entries and sets
// current to the position of the kept entry that carries the tracked start
// index (tracked itself when none does).
std::vector<borderLoopEntry> mergeBorderLoop(const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& flags, const std::vector<std::uint32_t>& faces, float minStroke,
    std::uint32_t tracked, std::uint32_t& current);

// Border points carried from oldNode's side faces to the same faces of
// newNode: the same distance along the (old) extrusion edge and the same
// fraction along the ring edge.
void transferPointsOnSideFaces(const VYR::MESH::EDITING::editMeshNode& oldNode,
    const VYR::MESH::EDITING::editMeshNode& newNode, const std::vector<point3f>& points, std::vector<point3f>& out,
    const std::vector<std::uint32_t>& faces);
void carryBorderPoints(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& polyline,
    const VYR::MESH::EDITING::editMeshNode& oldNode, const VYR::MESH::EDITING::editMeshNode& newNode,
    std::vector<point3f>& out);

// Casts each point along its direction onto mesh. out and outFaces are sized
// to the points (new entries FLT_MAX and -1); a hit writes point and face.
// False when any ray misses; every ray is cast.
bool projectPointsOnMesh(const std::vector<point3f>& points, const std::vector<point3f>& directions,
    const VYR::MESH::editMesh& mesh, std::vector<point3f>& out, std::vector<std::uint32_t>& outFaces);

} // namespace VYR::ORTHOENGINE
