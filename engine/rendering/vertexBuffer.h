// The vertex data of one mesh as the renderer holds it: per component of the
// declaration, a buffer-object name (buffer-object mode) or a system-memory
// copy (system-memory mode), and the number of vertices cached. The renderer
// alone fills and frees these; an owner releases them through the renderer
// (discardVertexBuffer or the discard list) before the buffer goes.
//
// Copies share the GPU names of their source and copy the bytes deeply.
#pragma once

#include "engine/rendering/vertexDeclaration.h"

#include <cstdint>
#include <vector>

namespace VYR::RENDERING {

class renderGL;

class vertexBuffer {
public:
    using VERTEX_COMPONENTS = vertexDeclaration::VERTEX_COMPONENTS;

    vertexBuffer() = default;
    explicit vertexBuffer(int mask);
    vertexBuffer(const vertexBuffer&) = default;
    vertexBuffer& operator=(const vertexBuffer&) = default;
    virtual ~vertexBuffer() = default;

    // Reshapes the buffer and forgets every cached component (without
    // freeing GPU names: release them first). False when the mask has no
    // component or is invalid; the buffer then has no slots.
    bool setMaskComponent(int mask);

    const vertexDeclaration& getDeclaration() const { return declaration; }
    // Number of component slots.
    unsigned getSlotCount() const { return static_cast<unsigned>(componentIds.size()); }
    // Vertices cached for c, 0xFFFFFFFF when c is absent.
    unsigned getNum(VERTEX_COMPONENTS c) const;

    // Read access for tests and diagnostics; slot < getSlotCount().
    std::uint32_t getComponentId(unsigned slot) const { return componentIds[slot]; }
    const std::vector<std::uint8_t>& getComponentArray(unsigned slot) const { return componentArrays[slot]; }

private:
    friend class renderGL;

    void setData(unsigned slot, unsigned bytes, const void* data);
    void clearData(unsigned slot);

    vertexDeclaration declaration;
    std::vector<std::uint32_t> componentIds;
    std::vector<std::vector<std::uint8_t>> componentArrays;
    std::vector<std::uint32_t> componentCounts;
};

} // namespace VYR::RENDERING
