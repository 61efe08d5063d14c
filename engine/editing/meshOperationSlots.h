// Operations of the edit-mesh node that libraries above editing carry out:
// the quadric decimation and the face extraction of the processing library.
// The owning library installs them at start-up; until then the node's
// decimate and its sphere query into a mesh report failure.
#pragma once

#include "engine/math/point3.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::EDITING {

// Plain triangles: positions and three vertex indices per triangle.
struct triangleSoup {
    std::vector<MATH::point3<float>> points;
    std::vector<std::uint32_t> triangles;
};

// Decimates input to about targetFaces triangles into output; false (output
// ignored) on failure.
using decimator
    = std::function<bool(const triangleSoup& input, unsigned targetFaces, triangleSoup& output, SYSTEM::callBack*)>;
void setDecimator(decimator d);
const decimator& getDecimator();

// Replaces destination by the listed faces of source (three corners each)
// and the vertices they use, then clears destination's boxes, face-face
// topology and spatial index.
using faceExtractor
    = std::function<void(meshInterface* source, const std::vector<unsigned>& faces, meshInterface* destination)>;
void setFaceExtractor(faceExtractor e);
const faceExtractor& getFaceExtractor();

} // namespace VYR::MESH::EDITING
