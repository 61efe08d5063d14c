// A plain indexed triangle mesh that hole detection, hole filling and the
// mesh distances copy a meshInterface into for the length of one call:
// positions, normals when the source has them, and the faces the source
// does not report deleted. Not part of the exported interface.
#pragma once

#include "engine/math/point3.h"

#include <array>
#include <cstdint>
#include <vector>

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

// The two process-wide generators of hole filling, s = s * 1664525 +
// 1013904223 from 0: one samples edges for the median edge length, the
// other picks the faces the patch relaxation tries. Each step is atomic, so
// concurrent callers share one sequence per generator.
std::uint32_t nextSamplingState();
std::uint32_t nextRelaxationState();
// Sets both states (tests and reproducible runs).
void seedHoleFillingStates(std::uint32_t sampling, std::uint32_t relaxation);

// The faces of source that are not reported deleted (all of them when it
// keeps no face flags).
unsigned liveFaceCount(const meshInterface& source);

class processingMesh {
public:
    using point = MATH::point3<float>;
    using face = std::array<int, 3>;

    processingMesh() = default;
    processingMesh(const processingMesh&) = delete;
    processingMesh& operator=(const processingMesh&) = delete;
    processingMesh(processingMesh&&) = default;
    processingMesh& operator=(processingMesh&&) = default;

    // Fills a fresh record from source: every vertex (deleted ones too),
    // normals when source->hasVN(), the faces not reported deleted in order.
    // False, nothing changed, for a null source.
    bool loadFromMeshInterface(const meshInterface* source);
    // Replaces target's contents by these vertices and faces (positions and
    // faces only). False, nothing changed, for a null target.
    bool writeToMeshInterface(meshInterface* target) const;

    // Builds the face list of every vertex when it is empty (a face using a
    // vertex at two corners is listed twice).
    void needAdjacentFaces();
    // The median of up to 999 squared edge lengths of faces sampled with the
    // process-wide generator, square-rooted; 0 with fewer than two faces.
    float medianEdgeLength() const;
    // The mean edge length over all faces (0 without faces).
    float meanEdgeLength() const;
    // Makes normals valid: kept when given, else weighted face normals, or
    // for a point set the normal of the nearest neighbours' plane.
    void needNormals();

    std::vector<point> vertices;
    std::vector<face> faces;
    std::vector<point> normals;
    std::vector<std::vector<int>> adjacentFaces;
};

} // namespace VYR::MESH::POSTPROCESSING
