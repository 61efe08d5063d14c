// A renderer that keeps cached vertex components and index lists in memory
// and records draws, state applications and discard-list entries, so the
// terrain and particle tests can read back what reached the renderer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/rendering/indexBuffer.h"
#include "engine/rendering/renderstate.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scenegraph/frustum.h"
#include "tests/engine/rendering/fakeRenderer.h"

namespace VYR::RENDERING {

// Stands in for the GPU: caching copies the caller's data into maps keyed by buffer address,
// locking hands out the stored bytes, and discarding erases them. Buffers are not owned; their
// pointers serve as keys and records.
class bufferRecordingRenderer : public textureRecordingRenderer {
public:
    using VC = vertexDeclaration::VERTEX_COMPONENTS;
    // Holds addresses for comparison only; a recorded buffer may be gone by the time the test
    // looks.
    struct drawCall {
        const vertexBuffer* vertices;
        const indexBuffer* indices;
        DRAW_MODE mode;
        unsigned count;
    };

    // Keyed by buffer and single component bit, so each component of a buffer is stored and
    // discarded on its own.
    std::map<std::pair<const vertexBuffer*, unsigned>, std::vector<std::uint8_t>> components;
    std::map<const indexBuffer*, std::vector<std::uint32_t>> indexLists;
    std::vector<const vertexDeclaration*> declarations;
    std::vector<drawCall> draws;
    std::vector<const vertexBuffer*> discardedVertexBuffers;
    std::vector<const indexBuffer*> discardedIndexBuffers;
    std::vector<const vertexDeclaration*> discardedDeclarations;
    // Counts successful locks only.
    unsigned locks = 0;
    bool failLock = false;
    // Zero is no component's bit, so by default no component is made to fail.
    unsigned failCacheComponent = 0; // a component whose caching fails
    unsigned textureStates = 0;
    unsigned lightingStates = 0;
    std::array<CAM::frustumPlane, 6> planes{};
    // The bytes of the last texture upload with pixels.
    std::vector<unsigned char> lastPixels;

    bufferRecordingRenderer()
    {
        // An unbounded frustum: every box inside.
        for (auto& p : planes)
            p.set(0, 0, 0, 1);
    }

    // The bytes of component c of vb, as T; empty when not cached.
    template <class T> std::vector<T> component(const vertexBuffer* vb, VC c) const
    {
        // Uses find because operator[] would add an empty entry and is not available in a const
        // method.
        const auto it = components.find({vb, unsigned(c)});
        if (it == components.end())
            return {};
        // Whole elements only: 24 bytes read as a 12-byte T give 2, and a shorter tail is dropped.
        // T must be trivially copyable for the memcpy.
        std::vector<T> out(it->second.size() / sizeof(T));
        std::memcpy(out.data(), it->second.data(), out.size() * sizeof(T));
        return out;
    }

    bool cacheVertexDeclaration(vertexDeclaration* d) override
    {
        declarations.push_back(d);
        return true;
    }
    bool isCachedVertexDeclaration(const vertexDeclaration* d) const override
    {
        for (const auto* x : declarations)
            if (x == d)
                return true;
        return false;
    }
    bool discardVertexDeclaration(vertexDeclaration*) override { return true; }
    // Only 32-bit index lists are modelled, so a 16-bit upload ends the test run at once instead
    // of going unrecorded.
    bool cacheIndexBuffer(indexBuffer*, unsigned short*, unsigned) override { std::abort(); }
    bool cacheIndexBuffer(indexBuffer* b, unsigned int* indices, unsigned count) override
    {
        // Replaces any earlier list with a copy, so the caller's array need not outlive the call.
        indexLists[b].assign(indices, indices + count);
        return true;
    }
    bool isCachedIndexBuffer(const indexBuffer* b) const override { return indexLists.count(b) != 0; }
    bool cacheVertexBufferElement(vertexBuffer* vb, vertexComponents c, void* data, unsigned count) override
    {
        // Tested before anything is stored, so a forced failure leaves bytes from an earlier
        // upload in place.
        if (failCacheComponent == c)
            return false;
        unsigned values = 0, bytes = 0;
        vertexDeclaration::getComponentSize(VC(c), values, bytes);
        // A size of 0 means c is not exactly one component; data for a component outside the
        // declaration is refused as well.
        if (!data || bytes == 0 || !vb->getDeclaration().isVertexComponent(VC(c)))
            return false;
        auto& out = components[{vb, c}];
        // For example, 4 vertices of VC_POS3F copy 12 * 4 = 48 bytes. The size is widened before
        // the multiplication.
        out.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + std::size_t(bytes) * count);
        return true;
    }
    bool isCachedVertexBuffer(const vertexBuffer* vb) const override
    {
        const auto& d = vb->getDeclaration();
        // Without this check an empty declaration would pass the loop below and count as cached.
        if (d.size() == 0)
            return false;
        for (unsigned i = 0; i < d.size(); ++i)
            if (!isCachedVertexBufferElement(vb, d.getVertexComponent(i)))
                return false;
        return true;
    }
    bool isCachedVertexBufferElement(const vertexBuffer* vb, vertexComponents c) const override
    {
        return components.count({vb, c}) != 0;
    }
    bool lockVertexBufferElement(vertexBuffer* vb, vertexComponents c, void*& data) override
    {
        // Cleared first, so that a failed lock leaves the caller with null instead of an old
        // pointer.
        data = nullptr;
        const auto it = components.find({vb, c});
        if (failLock || it == components.end())
            return false;
        ++locks;
        // Points into the stored vector, so writes change the recorded bytes directly. It holds
        // until this component is cached again or discarded; other map entries do not move it.
        data = it->second.data();
        return true;
    }
    bool unlockVertexBufferElement(vertexBuffer* vb, vertexComponents c) override
    {
        // Nothing needs copying back, since the lock gave out the stored bytes themselves.
        return components.count({vb, c}) != 0;
    }
    // A direct discard erases without an entry in discardedIndexBuffers; only the discard-list
    // call below records one.
    bool discardIndexBuffer(indexBuffer* b) override { return indexLists.erase(b) != 0; }
    bool discardVertexBuffer(vertexBuffer* vb) override
    {
        forget(vb);
        return true;
    }
    bool discardVertexBufferElement(vertexBuffer* vb, vertexComponents c) override
    {
        return components.erase({vb, c}) != 0;
    }
    void addVertexDeclarationToDiscardList(vertexDeclaration* d) override
    {
        discardedDeclarations.push_back(d);
        std::erase(declarations, d);
    }
    void addVertexBufferToDiscardList(vertexBuffer* vb) override
    {
        // The address is recorded before the data goes, so tests can tell a queued discard from a
        // direct one.
        discardedVertexBuffers.push_back(vb);
        forget(vb);
    }
    void addIndexBufferToDiscardList(indexBuffer* b) override
    {
        discardedIndexBuffers.push_back(b);
        indexLists.erase(b);
    }
    bool renderIndexedGeometry(const vertexDeclaration*, const vertexBuffer* vb, const indexBuffer* ib, DRAW_MODE mode,
        unsigned count) override
    {
        draws.push_back({vb, ib, mode, count});
        return true;
    }
    bool updateTexture(texture* t, const void* pixels) override
    {
        const auto* p = static_cast<const unsigned char*>(pixels);
        // Copies width * height * bytes per pixel, such as 2 * 2 * 4 = 16 at 32 bits; pixels must
        // point to at least that many.
        lastPixels.assign(p, p + std::size_t(t->getWidth()) * t->getHeight() * (t->getColorBits() / 8));
        return textureRecordingRenderer::updateTexture(t, pixels);
    }
    void setTextureState(textureInstance&) override { ++textureStates; }
    void setLightingState(RENDERSTATE::lightingstate&) override { ++lightingStates; }
    void setCameraState(const matrix4f&, const matrix4f&) override { }
    void setTransformState(const matrix4f&) override { }
    // Hands out the live array of six, so planes changed by a test take effect on the next read.
    CAM::frustumPlane* getFrustumPlane() override { return planes.data(); }

private:
    void forget(const vertexBuffer* vb)
    {
        // erase returns the following iterator, which keeps the loop valid after the current entry
        // is removed; advancing an erased iterator would be undefined.
        for (auto it = components.begin(); it != components.end();)
            it = it->first.first == vb ? components.erase(it) : std::next(it);
    }
};

} // namespace VYR::RENDERING
