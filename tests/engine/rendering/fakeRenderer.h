// A renderer that records what textures ask of it; every other operation
// aborts, since texture tests never reach them.
#pragma once

#include <cstdlib>
#include <vector>

#include "engine/rendering/texture.h"
#include "engine/rendering/renderer.h"

// Inside the renderer's namespace so the overrides spell their types as the
// interface does.
namespace VYR::RENDERING {

// Stands in for a real renderer by handing out texture names from a counter and logging calls in
// public vectors that a test reads afterwards. Caching gives a texture its name, updates log the
// texture with its pixel address, and either discard route sets the name back to 0. The logged
// pointers are not owned and may outlive what they point to, so compare them by address unless the
// texture is known to be alive. A new pure virtual in the interface needs an override here, or the
// class becomes abstract and cannot be created.
class textureRecordingRenderer : public renderer {
public:
    // Starts at 1 because 0 is what the discard calls store, so a fresh name cannot be mistaken
    // for a dropped one. Names are not reused: cache, discard and cache again gives 1, 0, 2.
    unsigned nextName = 1;
    // Set by a test to make caching fail; updates and discards ignore it.
    bool failCache = false;
    std::vector<TEXTURE::texture*> cached;
    // Runs in step with updatedPixels: entry k of both vectors belongs to the same update call.
    std::vector<TEXTURE::texture*> updated;
    // Holds addresses only, not copies of the pixels, so later writes to a buffer show through and
    // a freed buffer must not be read.
    std::vector<const void*> updatedPixels;
    std::vector<unsigned> discarded; // names handed to the discard list

    bool cacheTexture(texture* t) override
    {
        // Failing before any change leaves the texture's names, the log and the counter as they
        // were, so the next successful call gets the name this one would have had.
        if (failCache)
            return false;
        cached.push_back(t);
        t->glName = nextName++;
        // Cleared so that a value from earlier use does not survive caching; the discard calls
        // reset glName alone.
        t->secondName = 0;
        return true;
    }
    bool updateTexture(texture* t, const void* pixels) override
    {
        updated.push_back(t);
        updatedPixels.push_back(pixels);
        return true;
    }
    // Forwards the texture's own memory to the two-argument overload, so both forms end up in the
    // same logs and a test can tell them apart by the address recorded.
    bool updateTexture(texture* t) override { return updateTexture(t, t->getMemStart()); }
    // Drops the name at once and logs nothing; only the deferred route below adds to discarded.
    bool discardTexture(texture* t) override
    {
        t->glName = 0;
        return true;
    }
    void addTextureToDiscardList(texture* t) override
    {
        // The name has to be saved before it is zeroed, or the log would hold only zeros. A
        // texture that was never given a name is still logged, with whatever glName it carries.
        discarded.push_back(t->glName);
        t->glName = 0;
    }

    // From here on, std::abort ends the whole test process, not just the running test. As it never
    // returns, the overrides with a result need no return statement.
    bool createContext(HDC dc, HWND hwnd, bool& recreateWindow) override { std::abort(); }
    bool makeCurrentContext() override { std::abort(); }
    bool deleteContext() override { std::abort(); }
    void swapBuffers() override { std::abort(); }
    HDC getDC() override { std::abort(); }
    // Limits are not faked either: code that asks for the largest texture size or for
    // non-power-of-two support stops here instead of getting a made-up answer.
    unsigned getMaxTextureSize() const override { std::abort(); }
    unsigned getMaxTextureUnits() const override { std::abort(); }
    unsigned getMaxLight() const override { std::abort(); }
    VERTEXPROCESSING_TYPE getVertexProcessingType() override { std::abort(); }
    VERTEXPROCESSING_TYPE getCurrentVertexProcessingType() override { std::abort(); }
    MULTISAMPLE_TYPE getMaxMultiSampleType() override { std::abort(); }
    MULTISAMPLE_TYPE getCurrentMultiSampleType() override { std::abort(); }
    bool getTextureNonPowerOfTwo() const override { std::abort(); }
    // Aborting also spares the reference-returning getters from keeping an object alive to refer
    // to.
    const std::string& getRenderName() const override { std::abort(); }
    RENDER_TYPE getRenderType() override { std::abort(); }
    bool isSupportRenderTargetOnTexture() const override { std::abort(); }
    bool setCurrentVertexProcessingType(VERTEXPROCESSING_TYPE type) override { std::abort(); }
    bool setCurrentMultiSampleType(MULTISAMPLE_TYPE type) override { std::abort(); }
    // Render targets on textures are separate from plain textures here: caching one does not go
    // through cacheTexture and takes no name from the counter.
    bool cacheRenderTargetOnTexture(renderTargetOnTexture* target) override { std::abort(); }
    bool isCachedRenderTargetOnTexture(const renderTargetOnTexture* target) const override { std::abort(); }
    bool discardRenderTargetOnTexture(renderTargetOnTexture* target) override { std::abort(); }
    void clear(renderTargetInstance& target) override { std::abort(); }
    void resetDevice(renderingContext* context) override { std::abort(); }
    void beginScene(renderTargetInstance& target) override { std::abort(); }
    void endScene(renderTargetInstance& target) override { std::abort(); }
    void setAlphaState(RENDERSTATE::alphastate& state) override { std::abort(); }
    void setClipPlaneState(RENDERSTATE::clipPlanestate& state) override { std::abort(); }
    void setBlendState(RENDERSTATE::blendstate& state) override { std::abort(); }
    void setCullState(RENDERSTATE::cullstate& state) override { std::abort(); }
    void setLightingState(RENDERSTATE::lightingstate& state) override { std::abort(); }
    void setLightState(RENDERSTATE::lightstate& state) override { std::abort(); }
    void setColorMaterialState(RENDERSTATE::colorMaterialstate& state) override { std::abort(); }
    void setMaterialState(RENDERSTATE::materialstate& state) override { std::abort(); }
    // Binding a texture for drawing is not recorded; only caching, updating and discarding are.
    void setTextureState(textureInstance& state) override { std::abort(); }
    void setZbufferState(RENDERSTATE::zbufferstate& state) override { std::abort(); }
    void setColorBufferState(RENDERSTATE::colorbufferstate& state) override { std::abort(); }
    void setViewportState(RENDERSTATE::viewportstate& state) override { std::abort(); }
    void setScissorState(RENDERSTATE::scissorstate& state) override { std::abort(); }
    void setWireFrameState(RENDERSTATE::wireframestate& state) override { std::abort(); }
    void setPointSizeState(RENDERSTATE::pointSizestate& state) override { std::abort(); }
    void setFogState(RENDERSTATE::fogState& state) override { std::abort(); }
    // The fake keeps no render state, so there is nothing for the current-state getters to hand
    // back.
    const RENDERSTATE::alphastate& getCurrentAlphaState() const override { std::abort(); }
    const RENDERSTATE::clipPlanestate& getCurrentClipPlaneStateState() const override { std::abort(); }
    const RENDERSTATE::blendstate& getCurrentBlendState() const override { std::abort(); }
    const RENDERSTATE::cullstate& getCurrentCullState() const override { std::abort(); }
    const RENDERSTATE::lightingstate& getCurrentLightingState() const override { std::abort(); }
    const RENDERSTATE::lightstate& getCurrentLightState(lightSource light) const override { std::abort(); }
    const RENDERSTATE::colorMaterialstate& getCurrentColorMaterialState() const override { std::abort(); }
    const RENDERSTATE::materialstate& getCurrentMaterialState() const override { std::abort(); }
    const textureInstance& getCurrentTextureState(textureActive unit) const override { std::abort(); }
    const RENDERSTATE::zbufferstate& getCurrentZbufferState() const override { std::abort(); }
    const RENDERSTATE::colorbufferstate& getCurrentColorBufferState() const override { std::abort(); }
    const RENDERSTATE::viewportstate& getCurrentViewportState() const override { std::abort(); }
    const RENDERSTATE::scissorstate& getCurrentScissorState() const override { std::abort(); }
    const RENDERSTATE::wireframestate& getCurrentWireFrameState() const override { std::abort(); }
    const RENDERSTATE::pointSizestate& getCurrentPointSizeState() const override { std::abort(); }
    const RENDERSTATE::fogState& getCurrentFogState() const override { std::abort(); }
    const renderTargetInstance& getCurrentRenderTargetState() const override { std::abort(); }
    bool createFont(font* f) override { std::abort(); }
    bool cacheFont(font* f) override { std::abort(); }
    bool isCachedFont(const font* f) const override { std::abort(); }
    bool discardFont(font* f) override { std::abort(); }
    // Must stay const like the interface's method, or override would no longer match and the class
    // would not compile.
    void renderText(
        const font* f, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const override
    {
        std::abort();
    }
    void setCameraState(const matrix4f& projection, const matrix4f& view) override { std::abort(); }
    const cameraState& getCurrentCameraState() const override { std::abort(); }
    void setTransformState(const matrix4f& world) override { std::abort(); }
    const transformState& getCurrentTransformState() const override { std::abort(); }
    void updateFrustum() override { std::abort(); }
    CAM::frustumPlane* getFrustumPlane() override { std::abort(); }
    bool cacheVertexDeclaration(vertexDeclaration* declaration) override { std::abort(); }
    // The two overloads differ only in index width, 16 or 32 bits on the usual platforms, and both
    // must be overridden.
    bool cacheIndexBuffer(indexBuffer* buffer, unsigned short* indices, unsigned count) override { std::abort(); }
    bool cacheIndexBuffer(indexBuffer* buffer, unsigned int* indices, unsigned count) override { std::abort(); }
    bool cacheVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void* data, unsigned count) override
    {
        std::abort();
    }
    bool isCachedVertexDeclaration(const vertexDeclaration* declaration) const override { std::abort(); }
    bool discardVertexDeclaration(vertexDeclaration* declaration) override { std::abort(); }
    bool isCachedVertexBuffer(const vertexBuffer* buffer) const override { std::abort(); }
    bool isCachedVertexBufferElement(const vertexBuffer* buffer, vertexComponents component) const override
    {
        std::abort();
    }
    bool isCachedIndexBuffer(const indexBuffer* buffer) const override { std::abort(); }
    bool lockVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void*& data) override
    {
        std::abort();
    }
    bool unlockVertexBufferElement(vertexBuffer* buffer, vertexComponents component) override { std::abort(); }
    bool discardIndexBuffer(indexBuffer* buffer) override { std::abort(); }
    bool discardVertexBuffer(vertexBuffer* buffer) override { std::abort(); }
    bool discardVertexBufferElement(vertexBuffer* buffer, vertexComponents component) override { std::abort(); }
    bool renderGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, DRAW_MODE mode,
        unsigned first, unsigned count) override
    {
        std::abort();
    }
    // Takes an array of index buffers with one index count for each, while the overload below
    // takes a single buffer and a single count.
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* buffers, unsigned bufferCount, DRAW_MODE mode, const unsigned* indexCounts) override
    {
        std::abort();
    }
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned indexCount) override
    {
        std::abort();
    }
    bool renderIndexedGeometryRange(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned first, unsigned count) override
    {
        std::abort();
    }
    bool setVertexDeclaration(const vertexDeclaration* declaration) override { std::abort(); }
    bool setVertexBuffer(const vertexBuffer* buffer) override { std::abort(); }
    bool setIndexBuffer(const indexBuffer* buffer, DRAW_MODE mode, unsigned vertexCount, unsigned indexCount) override
    {
        std::abort();
    }
    bool draw(DRAW_MODE mode, unsigned first, unsigned count) override { std::abort(); }
    // A test must use the fake straight after construction, since calling init ends the process;
    // the member initialisers are all the setup it needs.
    bool init() override { std::abort(); }
    // Deferred discards are recorded for textures alone; queuing any of these other resources
    // aborts.
    void addVertexDeclarationToDiscardList(vertexDeclaration* declaration) override { std::abort(); }
    void addVertexBufferToDiscardList(vertexBuffer* buffer) override { std::abort(); }
    void addIndexBufferToDiscardList(indexBuffer* buffer) override { std::abort(); }
    void addFontToDiscardList(font* f) override { std::abort(); }
    // The list is never flushed here, so discarded keeps growing for the life of the object and a
    // test reads it directly.
    void emptyDiscardList() override { std::abort(); }
};

} // namespace VYR::RENDERING

namespace VYR::TEST {
using fakeRenderer = VYR::RENDERING::textureRecordingRenderer;
}
