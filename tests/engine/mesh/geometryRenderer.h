// A renderer that records what meshes and detail levels ask of it: every
// declaration, vertex array and index list uploaded (with copies of the
// data), the draws and the discard-list calls. A refusal can be set for one
// component or for index lists. No GL.
#pragma once

#include "tests/engine/rendering/recordingRenderer.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace testing_support {

class geometryRenderer : public recordingRenderer {
public:
    std::vector<std::string> log;
    std::vector<std::vector<std::uint8_t>> arrays; // vertex arrays in upload order
    std::vector<unsigned> arrayCounts;
    std::vector<std::vector<std::uint32_t>> indexLists;
    std::set<const void*> cachedBuffers; // vertex and index buffers holding data
    unsigned refuseComponent = 0;        // that component's upload fails
    bool refuseIndices = false;
    unsigned draws = 0;

    bool cacheVertexDeclaration(vertexDeclaration* d) override
    {
        log.push_back("declaration");
        return d && !d->isNull();
    }
    bool cacheVertexBufferElement(vertexBuffer* b, vertexComponents c, void* data, unsigned count) override
    {
        log.push_back("element " + std::to_string(c));
        if (c == refuseComponent || !data || count == 0)
            return false;
        unsigned values = 0, bytes = 0;
        vertexDeclaration::getComponentSize(static_cast<vertexDeclaration::VERTEX_COMPONENTS>(c), values, bytes);
        const auto* p = static_cast<const std::uint8_t*>(data);
        arrays.emplace_back(p, p + std::size_t(bytes) * count);
        arrayCounts.push_back(count);
        cachedBuffers.insert(b);
        return true;
    }
    bool cacheIndexBuffer(indexBuffer* b, unsigned int* indices, unsigned count) override
    {
        log.push_back("indices " + std::to_string(count));
        if (refuseIndices)
            return false;
        indexLists.emplace_back(indices, indices + count);
        cachedBuffers.insert(b);
        return true;
    }
    bool isCachedVertexBuffer(const vertexBuffer* b) const override { return cachedBuffers.count(b) != 0; }
    bool isCachedIndexBuffer(const indexBuffer* b) const override { return cachedBuffers.count(b) != 0; }
    void addVertexDeclarationToDiscardList(vertexDeclaration*) override { log.push_back("discard declaration"); }
    void addVertexBufferToDiscardList(vertexBuffer* b) override
    {
        log.push_back("discard vertices");
        cachedBuffers.erase(b);
    }
    void addIndexBufferToDiscardList(indexBuffer* b) override
    {
        if (cachedBuffers.erase(b))
            log.push_back("discard indices");
    }
    bool renderIndexedGeometry(
        const vertexDeclaration*, const vertexBuffer*, const indexBuffer*, DRAW_MODE mode, unsigned count) override
    {
        ++draws;
        log.push_back("draw " + std::to_string(mode) + " " + std::to_string(count));
        return true;
    }
    bool renderIndexedGeometry(const vertexDeclaration*, const vertexBuffer*, const indexBuffer*, unsigned buffers,
        DRAW_MODE mode, const unsigned*) override
    {
        ++draws;
        log.push_back("draw strips " + std::to_string(mode) + " " + std::to_string(buffers));
        return true;
    }

    template <class T> std::vector<T> array(std::size_t i) const
    {
        std::vector<T> out(arrays[i].size() / sizeof(T));
        std::memcpy(out.data(), arrays[i].data(), arrays[i].size());
        return out;
    }
};

} // namespace testing_support
