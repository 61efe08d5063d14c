// One detail level of a renderable mesh: the GPU index data it draws, either
// one triangle list with one index buffer or a set of triangle strips with
// one index buffer each. The mesh fills level 0 with its triangle list when
// it caches; nothing in the system fills strips yet, but a level that has
// them draws them.
#pragma once

#include "engine/core/resourceBase.h"
#include "engine/rendering/indexBuffer.h"

#include <cstdint>
#include <vector>

namespace VYR::MESH {

class lodGeometry : public VYR::CORE::resourceBase {
public:
    explicit lodGeometry(VYR::RENDERING::renderer* render);
    ~lodGeometry() override;

    // Uploads the triangle list, or each strip; on a refusal discards and
    // returns false. False without a renderer.
    bool cache() override;
    bool isCached() const override;
    // Queues every index buffer on the renderer's discard list (any thread).
    bool discard() override;
    // Frees the triangle list and the strips, then discards.
    bool clear() override;

    bool hasStrips() const { return !strips.empty(); }

    unsigned faceCount = 0;
    std::vector<std::uint32_t> triangles;
    VYR::RENDERING::indexBuffer triangleBuffer;
    std::vector<std::vector<std::uint32_t>> strips;
    std::vector<std::uint32_t> stripLengths;
    std::vector<VYR::RENDERING::indexBuffer> stripBuffers;
};

} // namespace VYR::MESH
