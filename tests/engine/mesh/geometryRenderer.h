// A renderer that records what meshes and detail levels ask of it: every
// declaration, vertex array and index list uploaded (with copies of the
// data), the draws and the discard-list calls. A refusal can be set for one
// component or for index lists. No GL. bufferRenderer also keeps the
// buffers, for what a lock rewrites.
#pragma once

#include "tests/engine/rendering/recordingRenderer.h"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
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

// Keeps every vertex component in memory, so that a lock rewrites it in
// place as a driver's buffer would; takes 16-bit index lists too, and counts
// the indices of ranged draws by draw mode.
class bufferRenderer : public geometryRenderer {
public:
    using geometryRenderer::cacheIndexBuffer;
    std::map<std::pair<const vertexBuffer*, unsigned>, std::vector<std::uint8_t>> components;
    std::vector<std::vector<std::uint16_t>> shortLists;
    std::map<int, unsigned> drawn;

    bool cacheVertexBufferElement(vertexBuffer* b, vertexComponents c, void* data, unsigned count) override
    {
        if (!geometryRenderer::cacheVertexBufferElement(b, c, data, count))
            return false;
        components[{b, c}] = arrays.back();
        return true;
    }
    bool cacheIndexBuffer(indexBuffer*, unsigned short* indices, unsigned count) override
    {
        shortLists.emplace_back(indices, indices + count);
        return true;
    }
    bool lockVertexBufferElement(vertexBuffer* b, vertexComponents c, void*& data) override
    {
        const auto it = components.find({b, c});
        data = it == components.end() ? nullptr : it->second.data();
        return data != nullptr;
    }
    bool unlockVertexBufferElement(vertexBuffer*, vertexComponents) override { return true; }
    bool renderIndexedGeometryRange(const vertexDeclaration*, const vertexBuffer*, const indexBuffer*, DRAW_MODE mode,
        unsigned, unsigned count) override
    {
        drawn[mode] += count;
        return true;
    }
    // A component as values of T.
    template <class T> std::vector<T> component(const vertexBuffer* b, unsigned c) const
    {
        const auto it = components.find({b, c});
        if (it == components.end())
            return {};
        std::vector<T> out(it->second.size() / sizeof(T));
        std::memcpy(out.data(), it->second.data(), it->second.size());
        return out;
    }
};

} // namespace testing_support
