// Operations of the edit-mesh node that libraries above editing carry out:
// the quadric decimation of the processing library and the primitive shape
// builders. The owning library installs them at start-up; until then the
// node's forms report failure (decimate) or build nothing (shapes).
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

// Replaces the mesh by a shape: cube; sphere (slices, stacks); cone (slices,
// three sizes); cylinder (slices, stacks, three sizes).
struct shapeBuilders {
    std::function<void(meshInterface&)> cube;
    std::function<void(meshInterface&, unsigned, unsigned)> sphere;
    std::function<void(meshInterface&, unsigned, float, float, float)> cone;
    std::function<void(meshInterface&, unsigned, unsigned, float, float, float)> cylinder;
};
void setShapeBuilders(const shapeBuilders& builders);
const shapeBuilders& getShapeBuilders();

} // namespace VYR::MESH::EDITING
