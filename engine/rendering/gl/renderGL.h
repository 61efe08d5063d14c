// The OpenGL 1.x back end of the renderer: its device side (context
// creation through platform/gl, GLEW, the default state init sets, the
// capability queries and the swap). Caches, buffers, render targets,
// matrices and render states are filled in by their own classes.
#pragma once

#include "engine/rendering/renderer.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace VYR::RENDERING {

class renderGL : public renderer {
public:
    renderGL();
    ~renderGL() override;

    bool createContext(HDC dc, HWND hwnd, bool& recreateWindow) override;
    bool makeCurrentContext() override;
    bool deleteContext() override;
    void swapBuffers() override;
    HDC getDC() override { return dc; }

    unsigned getMaxTextureSize() const override;
    unsigned getMaxTextureUnits() const override;
    unsigned getMaxLight() const override;
    VERTEXPROCESSING_TYPE getVertexProcessingType() override;
    VERTEXPROCESSING_TYPE getCurrentVertexProcessingType() override { return vertexProcessing; }
    MULTISAMPLE_TYPE getMaxMultiSampleType() override;
    MULTISAMPLE_TYPE getCurrentMultiSampleType() override { return sampleCount; }
    bool getTextureNonPowerOfTwo() const override;
    const std::string& getRenderName() const override { return name; }
    RENDER_TYPE getRenderType() override { return RENDER_OPENGL; }
    bool isSupportRenderTargetOnTexture() const override;
    bool setCurrentVertexProcessingType(VERTEXPROCESSING_TYPE type) override;
    bool setCurrentMultiSampleType(MULTISAMPLE_TYPE type) override;

    bool cacheRenderTargetOnTexture(renderTargetOnTexture* target) override;
    bool isCachedRenderTargetOnTexture(const renderTargetOnTexture* target) const override;
    bool discardRenderTargetOnTexture(renderTargetOnTexture* target) override;

    void clear(renderTargetInstance& target) override;
    void resetDevice(renderingContext* context) override;
    void beginScene(renderTargetInstance& target) override;
    void endScene(renderTargetInstance& target) override;

    void setAlphaState(RENDERSTATE::alphastate& state) override;
    void setClipPlaneState(RENDERSTATE::clipPlanestate& state) override;
    void setBlendState(RENDERSTATE::blendstate& state) override;
    void setCullState(RENDERSTATE::cullstate& state) override;
    void setLightingState(RENDERSTATE::lightingstate& state) override;
    void setLightState(RENDERSTATE::lightstate& state) override;
    void setColorMaterialState(RENDERSTATE::colorMaterialstate& state) override;
    void setMaterialState(RENDERSTATE::materialstate& state) override;
    void setTextureState(textureInstance& state) override;
    void setZbufferState(RENDERSTATE::zbufferstate& state) override;
    void setColorBufferState(RENDERSTATE::colorbufferstate& state) override;
    void setViewportState(RENDERSTATE::viewportstate& state) override;
    void setScissorState(RENDERSTATE::scissorstate& state) override;
    void setWireFrameState(RENDERSTATE::wireframestate& state) override;
    void setPointSizeState(RENDERSTATE::pointSizestate& state) override;
    void setFogState(RENDERSTATE::fogState& state) override;

    const RENDERSTATE::alphastate& getCurrentAlphaState() const override;
    const RENDERSTATE::clipPlanestate& getCurrentClipPlaneStateState() const override;
    const RENDERSTATE::blendstate& getCurrentBlendState() const override;
    const RENDERSTATE::cullstate& getCurrentCullState() const override;
    const RENDERSTATE::lightingstate& getCurrentLightingState() const override;
    const RENDERSTATE::lightstate& getCurrentLightState(lightSource light) const override;
    const RENDERSTATE::colorMaterialstate& getCurrentColorMaterialState() const override;
    const RENDERSTATE::materialstate& getCurrentMaterialState() const override;
    const textureInstance& getCurrentTextureState(textureActive unit) const override;
    const RENDERSTATE::zbufferstate& getCurrentZbufferState() const override;
    const RENDERSTATE::colorbufferstate& getCurrentColorBufferState() const override;
    const RENDERSTATE::viewportstate& getCurrentViewportState() const override;
    const RENDERSTATE::scissorstate& getCurrentScissorState() const override;
    const RENDERSTATE::wireframestate& getCurrentWireFrameState() const override;
    const RENDERSTATE::pointSizestate& getCurrentPointSizeState() const override;
    const RENDERSTATE::fogState& getCurrentFogState() const override;
    const renderTargetInstance& getCurrentRenderTargetState() const override;

    bool createFont(font* f) override;
    bool cacheFont(font* f) override;
    bool isCachedFont(const font* f) const override;
    bool discardFont(font* f) override;
    void renderText(const font* f, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const override;

    void setCameraState(const matrix4f& projection, const matrix4f& view) override;
    const cameraState& getCurrentCameraState() const override;
    void setTransformState(const matrix4f& world) override;
    const transformState& getCurrentTransformState() const override;
    void updateFrustum() override;
    CAM::frustumPlane* getFrustumPlane() override;

    bool cacheTexture(texture* t) override;
    bool updateTexture(texture* t, const void* pixels) override;
    bool updateTexture(texture* t) override;
    bool discardTexture(texture* t) override;

    bool cacheVertexDeclaration(vertexDeclaration* declaration) override;
    bool cacheIndexBuffer(indexBuffer* buffer, unsigned short* indices, unsigned count) override;
    bool cacheIndexBuffer(indexBuffer* buffer, unsigned int* indices, unsigned count) override;
    bool cacheVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void* data, unsigned count) override;
    bool isCachedVertexDeclaration(const vertexDeclaration* declaration) const override;
    bool discardVertexDeclaration(vertexDeclaration* declaration) override;
    bool isCachedVertexBuffer(const vertexBuffer* buffer) const override;
    bool isCachedVertexBufferElement(const vertexBuffer* buffer, vertexComponents component) const override;
    bool isCachedIndexBuffer(const indexBuffer* buffer) const override;
    bool lockVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void*& data) override;
    bool unlockVertexBufferElement(vertexBuffer* buffer, vertexComponents component) override;
    bool discardIndexBuffer(indexBuffer* buffer) override;
    bool discardVertexBuffer(vertexBuffer* buffer) override;
    bool discardVertexBufferElement(vertexBuffer* buffer, vertexComponents component) override;

    bool renderGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, DRAW_MODE mode, unsigned first, unsigned count) override;
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, const indexBuffer* buffers,
                               unsigned bufferCount, DRAW_MODE mode, const unsigned* indexCounts) override;
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, const indexBuffer* indices,
                               DRAW_MODE mode, unsigned indexCount) override;
    bool setVertexDeclaration(const vertexDeclaration* declaration) override;
    bool setVertexBuffer(const vertexBuffer* buffer) override;
    bool setIndexBuffer(const indexBuffer* buffer, DRAW_MODE mode, unsigned vertexCount, unsigned indexCount) override;
    bool draw(DRAW_MODE mode, unsigned first, unsigned count) override;

    bool init() override;

    void addTextureToDiscardList(texture* t) override;
    void addVertexDeclarationToDiscardList(vertexDeclaration* declaration) override;
    void addVertexBufferToDiscardList(vertexBuffer* buffer) override;
    void addIndexBufferToDiscardList(indexBuffer* buffer) override;
    void addFontToDiscardList(font* f) override;
    void emptyDiscardList() override;

    // Clears the whole frame to a colour (components 0..1).
    void clearFrame(float red, float green, float blue);
    // The drawing size resetDevice took last.
    int getDeviceWidth() const { return deviceWidth; }
    int getDeviceHeight() const { return deviceHeight; }
    bool hasContext() const { return context != nullptr; }

protected:
    // A name list of the discard lists, guarded by its own mutex.
    struct nameList {
        std::mutex lock;
        std::vector<std::uint32_t> names;
    };
    // A bitmap-font display-list range (first list, count).
    struct listRange {
        std::uint32_t first;
        std::int32_t count;
    };

    void* context = nullptr; // platform GL context
    HDC dc = 0;
    HWND hwnd = 0;
    std::string name = "RenderGL";
    MULTISAMPLE_TYPE sampleCount = MS_NONE;
    VERTEXPROCESSING_TYPE vertexProcessing = VP_BUFFER_OBJECTS;
    vertexComponents enabledComponents = 0;
    int pixelFormat = 0;
    int deviceWidth = 0;
    int deviceHeight = 0;

    nameList discardTextures;
    nameList discardVertexBuffers;
    nameList discardIndexBuffers;
    std::mutex discardFontsLock;
    std::vector<listRange> discardFonts;
};

} // namespace VYR::RENDERING
