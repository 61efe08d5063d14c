// The OpenGL 1.x back end of the renderer: context creation through
// platform/gl and GLEW, the capability queries and the swap (renderGL.cpp);
// the GPU caches of textures, fonts, vertex and index buffers and render
// targets, drawing and the discard lists (renderGLCaches.cpp); the camera and
// world matrices, the frustum and the application of every render state
// (renderGLStates.cpp).
//
// Every operation that touches OpenGL first makes the context current; only
// the add*ToDiscardList operations may be called from other threads.
#pragma once

#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scenegraph/frustum.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat::font {
class face;
}

namespace VYR::RENDERING {

class renderGL : public renderer {
public:
    renderGL();
    ~renderGL() override;

    // Creates the window's context and makes it current; a requested sample
    // count above the driver's best comes down to it. recreateWindow is
    // always false: the pixel format is fixed before the window exists.
    bool createContext(HDC dc, HWND hwnd, bool& recreateWindow) override;
    bool makeCurrentContext() override;
    // Deletes the context when there is one, then forgets the handles, the
    // pixel format and the requested sample count and vertex processing;
    // true only when a context was deleted.
    bool deleteContext() override;
    void swapBuffers() override;
    bool canPresentArea() override;
    bool presentArea(int x, int y, int width, int height) override;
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
    void renderText(
        const font* f, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const override;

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
    bool cacheVertexBufferElement(
        vertexBuffer* buffer, vertexComponents component, void* data, unsigned count) override;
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

    bool renderGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, DRAW_MODE mode,
        unsigned first, unsigned count) override;
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* buffers, unsigned bufferCount, DRAW_MODE mode, const unsigned* indexCounts) override;
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned indexCount) override;
    bool renderIndexedGeometryRange(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned first, unsigned count) override;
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

    // Bitmap-font display lists, as cacheFont, renderText and the font
    // discard list use them: 256 lists from listBase, one glBitmap each with
    // the raster position at the left end of the baseline; glyphs for codes
    // 0 to 254, list 255 empty. False without a context.
    bool cacheGlyphLists(const plat::font::face& face, std::uint32_t& listBase);
    // Draws text through the lists at raster position x, y (transformed by
    // the matrices in force) in the colour, leaving the enables as they were.
    void renderGlyphLists(
        std::uint32_t listBase, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const;
    // Queues the 256 lists for deletion at the next emptyDiscardList (any
    // thread); a base of 0 is not queued. listBase becomes 0.
    void addGlyphListsToDiscardList(std::uint32_t& listBase);

    // Tests: buffer uploads of at least `bytes` bytes are refused as the
    // driver refuses a buffer it cannot allocate (GL_OUT_OF_MEMORY); 0, the
    // default, refuses none. Any thread.
    static void refuseUploadsFrom(std::size_t bytes);

    // Clears the whole frame to a colour (components 0..1).
    void clearFrame(float red, float green, float blue);
    // The drawing size resetDevice took last.
    int getDeviceWidth() const { return deviceWidth; }
    int getDeviceHeight() const { return deviceHeight; }
    bool hasContext() const { return context != nullptr; }

protected:
    // A name list of the discard lists, guarded by its own mutex. The
    // vertex-buffer list also takes the system-memory arrays handed over in
    // system-memory mode, freed on the drawing thread with the names.
    struct nameList {
        std::mutex lock;
        std::vector<std::uint32_t> names;
        std::vector<std::vector<std::uint8_t>> arrays;
    };

    // Generates the buffer object `name` and fills it with `bytes` bytes of
    // data. When the driver does not take them, the object is deleted again,
    // name is 0, uploadOutOfMemory tells whether for lack of memory, and
    // the result is false.
    bool fillBufferObject(std::uint32_t& name, unsigned bytes, const void* data);
    // Draws `count` indices of the buffer from index `first`, with the
    // declaration and vertex buffer in force; false when they pass what it
    // holds.
    bool drawIndices(const indexBuffer* buffer, DRAW_MODE mode, unsigned first, unsigned count);
    // Applies the camera and world matrices in force to GL.
    void loadMatrices();
    // The default state init applies last.
    void applyDefaultState();
    // Texture helpers of the texture state: bind the GL name, whether a
    // render target draws into it, and its filter (with mipmaps regenerated
    // when level 0 changed since they were last made).
    void bindTexture(TEXTURE::texture* t);
    bool isRenderTargetTexture(const TEXTURE::texture* t) const;
    void applyTextureFilter(TEXTURE::texture* t);
    // Caches the texture when needed and attaches it to a new framebuffer.
    bool cacheFramebuffer(renderTargetOnTexture* rt, TEXTURE::texture* t);
    // A framebuffer with textureName as colour attachment 0 and a 24-bit
    // depth renderbuffer of the given size. An incomplete framebuffer is
    // deleted again and gives false.
    bool attachFramebuffer(renderTargetOnTexture* rt, std::uint32_t textureName, int width, int height);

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
    nameList discardFonts; // the first list of each font's 256

    // What was applied last.
    transformState currentTransform;
    cameraState currentCamera;
    CAM::frustumPlane frustum[6];
    RENDERSTATE::alphastate currentAlpha;
    RENDERSTATE::clipPlanestate currentClipPlane;
    RENDERSTATE::blendstate currentBlend;
    RENDERSTATE::cullstate currentCull;
    RENDERSTATE::lightingstate currentLighting;
    RENDERSTATE::colorMaterialstate currentColorMaterial;
    RENDERSTATE::materialstate currentMaterial;
    RENDERSTATE::zbufferstate currentZbuffer;
    RENDERSTATE::colorbufferstate currentColorBuffer;
    RENDERSTATE::viewportstate currentViewport;
    RENDERSTATE::scissorstate currentScissor;
    RENDERSTATE::wireframestate currentWireFrame;
    RENDERSTATE::pointSizestate currentPointSize;
    RENDERSTATE::fogState currentFog;
    INSTANCING::renderTargetInstance currentRenderTarget;
    // 32 lights; max(16, texture units) texture units. Both empty until init.
    std::vector<RENDERSTATE::lightstate> lightTable;
    std::vector<std::unique_ptr<textureInstance>> textureTable;
    RENDERSTATE::lightstate defaultLight;
    textureInstance defaultTexture{nullptr};
};

} // namespace VYR::RENDERING
