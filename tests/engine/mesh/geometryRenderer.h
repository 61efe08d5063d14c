// A renderer that records what meshes and detail levels ask of it: every
// declaration, vertex array and index list uploaded (with copies of the
// data), the draws and the discard-list calls. A refusal can be set for one
// component or for index lists. No GL. bufferRenderer also keeps the
// buffers, for what a lock rewrites.
#pragma once

#include "engine/mesh/editMesh.h"
#include "tests/engine/rendering/recordingRenderer.h"

#include <algorithm>
#include <cstdint>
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

// The chunk vertices of two meshes' render data whose position, normal or
// colour differ (every list, every chunk), read from a renderer's kept
// components; -1 when the chunks themselves differ.
template <class ComponentMap>
int differingChunkVertices(const ComponentMap& components, const VYR::MESH::editMesh& a, const VYR::MESH::editMesh& b)
{
    using VYR::MESH::editMesh;
    const auto bytesOf = [&](const vertexBuffer* buffer, unsigned component) -> const std::vector<std::uint8_t>& {
        static const std::vector<std::uint8_t> none;
        const auto it = components.find({buffer, component});
        return it == components.end() ? none : it->second;
    };
    int n = 0;
    for (unsigned kind : {editMesh::CHUNK_SURFACE, editMesh::CHUNK_EDGES, editMesh::CHUNK_POINTS}) {
        const auto& la = a.chunkLists[kind];
        const auto& lb = b.chunkLists[kind];
        if (la.size() != lb.size())
            return -1;
        for (std::size_t c = 0; c < la.size(); ++c) {
            if (la[c]->chunkElementCount != lb[c]->chunkElementCount)
                return -1;
            std::vector<bool> differs(la[c]->chunkElementCount, false);
            // Positions, normals, colours and their bytes a vertex.
            const std::pair<unsigned, unsigned> kept[] = {{0x800, 12}, {0x2000, 12}, {0x10000, 4}};
            for (auto [component, bytes] : kept) {
                const auto& va = bytesOf(&la[c]->vertices, component);
                const auto& vb = bytesOf(&lb[c]->vertices, component);
                if (va.size() != vb.size())
                    return -1;
                for (std::size_t k = 0; k < va.size(); ++k)
                    if (va[k] != vb[k])
                        differs[k / bytes] = true;
            }
            n += static_cast<int>(std::count(differs.begin(), differs.end(), true));
        }
    }
    return n;
}

} // namespace testing_support
