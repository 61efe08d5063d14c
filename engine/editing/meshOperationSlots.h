// Operations of the edit-mesh node that libraries above editing carry out:
// the quadric decimation of the processing library. The owning library
// installs it at start-up; until then the node's decimate reports failure.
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

} // namespace VYR::MESH::EDITING
