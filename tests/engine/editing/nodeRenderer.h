// A renderer without GL for the edit-mesh node tests: it records state
// applications (recordingRenderer), keeps every cached vertex component and
// 16-bit index list in memory so that locks rewrite them in place, records
// the draws, and counts the objects handed to the discard lists.
#pragma once

#include "engine/rendering/renderingContext.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace testing_support {

// Buffers are identified by address only and are not owned. Caching stores a copy of the data
// under that address, and the draw calls just note which buffers they were given.
class nodeRenderer : public recordingRenderer {
public:
    // A draw without a range leaves indices null and first at 0, so a test can tell the two kinds
    // of draw apart.
    struct drawCall {
        const vertexBuffer* buffer;
        DRAW_MODE mode;
        unsigned count;
        const indexBuffer* indices = nullptr;
        unsigned first = 0; // the first index drawn
    };
    std::map<std::pair<const vertexBuffer*, unsigned>, std::vector<std::uint8_t>> components;
    std::map<const indexBuffer*, std::vector<std::uint16_t>> indexLists;
    std::vector<drawCall> draws;
    // Counts successful caching calls, not lists held: caching one buffer twice adds two, and
    // discarding does not lower it.
    unsigned cachedIndexLists = 0;
    unsigned discardedBuffers = 0;
    // While set, the caching calls overridden here return false and store nothing, which lets a
    // test play through a failed upload.
    bool refuse = false;
    std::mutex discardLock;

    bool cacheVertexDeclaration(vertexDeclaration* d) override { return !refuse && d && !d->isNull(); }
    bool cacheVertexBufferElement(vertexBuffer* b, vertexComponents c, void* data, unsigned count) override
    {
        if (refuse)
            return false;
        unsigned values = 0, bytes = 0;
        vertexDeclaration::getComponentSize(static_cast<vertexDeclaration::VERTEX_COMPONENTS>(c), values, bytes);
        const auto* p = static_cast<const std::uint8_t*>(data);
        // The byte size is per vertex, so 27 positions of three floats store 27 * 12 = 324 bytes.
        // Assigning replaces what an earlier call stored for the same component.
        components[{b, c}].assign(p, p + std::size_t(bytes) * count);
        return true;
    }
    bool cacheIndexBuffer(indexBuffer* b, unsigned short* indices, unsigned count) override
    {
        if (refuse)
            return false;
        indexLists[b].assign(indices, indices + count);
        ++cachedIndexLists;
        return true;
    }
    bool lockVertexBufferElement(vertexBuffer* b, vertexComponents c, void*& data) override
    {
        // Hands out the stored bytes themselves, so writes through the pointer show up in floats()
        // with nothing left for unlock to do. Caching or discarding the component again ends the
        // pointer's validity. A component that was never cached gives null and false.
        auto it = components.find({b, c});
        data = it == components.end() ? nullptr : it->second.data();
        return data != nullptr;
    }
    bool unlockVertexBufferElement(vertexBuffer*, vertexComponents) override { return true; }
    bool discardIndexBuffer(indexBuffer* b) override { return indexLists.erase(b) != 0; }
    bool discardVertexBuffer(vertexBuffer* b) override
    {
        // One buffer can have several components, each under its own key, so the whole map is
        // walked. Erasing returns the next iterator, which keeps the loop valid.
        for (auto it = components.begin(); it != components.end();)
            it = it->first.first == b ? components.erase(it) : std::next(it);
        return true;
    }
    bool discardVertexDeclaration(vertexDeclaration*) override { return true; }
    bool renderIndexedGeometry(
        const vertexDeclaration*, const vertexBuffer* v, const indexBuffer*, DRAW_MODE mode, unsigned count) override
    {
        draws.push_back({v, mode, count});
        calls.push_back("draw " + std::to_string(mode));
        return true;
    }
    bool renderIndexedGeometryRange(const vertexDeclaration*, const vertexBuffer* v, const indexBuffer* i,
        DRAW_MODE mode, unsigned first, unsigned count) override
    {
        draws.push_back({v, mode, count, i, first});
        calls.push_back("draw " + std::to_string(mode));
        return true;
    }
    void addVertexBufferToDiscardList(vertexBuffer*) override
    {
        // The lock covers the counter alone. The stored components stay readable, as they go only
        // in discardVertexBuffer.
        std::lock_guard guard(discardLock);
        ++discardedBuffers;
    }

    // The floats of one cached component of a buffer.
    std::vector<float> floats(const vertexBuffer* b, vertexComponents c)
    {
        // A component that was never cached yields an empty result. The bytes are copied as they
        // are, so this suits float components, while packed colours are read from components
        // directly.
        const auto& bytes = components[{b, c}];
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), bytes.size());
        return out;
    }
};

} // namespace testing_support
