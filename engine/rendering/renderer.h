// The one drawing interface of the engine. Scene nodes, widgets, render
// states and resources draw and cache through it; it knows nothing of
// scenes. The OpenGL back end renderGL is the only implementation.
//
// Frame protocol, on the thread that owns the context (the main thread):
// createContext, makeCurrentContext and init once; per frame
// makeCurrentContext, emptyDiscardList, the scene and GUI draws, swapBuffers;
// makeCurrentContext and deleteContext at the end. Only the add*ToDiscardList
// operations may be called from other threads.
#pragma once

#include "platform/win/types.h"

#include <cstdint>
#include <string>

namespace VYR::SYSTEM {
class winMain;
}
namespace VYR::MATH {
template <class T> class matrix4;
template <class T> class point3;
} // namespace VYR::MATH
namespace VYR::GUI {
class font;
}
namespace VYR::TEXTURE {
class texture;
}
namespace VYR::CAM {
class frustumPlane;
}
namespace VYR::RENDERING {
class renderingContext;
class cameraState;
class transformState;
class vertexDeclaration;
class vertexBuffer;
class indexBuffer;
class renderTargetOnTexture;
namespace INSTANCING {
class textureInstance;
class renderTargetInstance;
} // namespace INSTANCING
namespace RENDERSTATE {
class alphastate;
class clipPlanestate;
class blendstate;
class cullstate;
class lightingstate;
class lightstate;
class colorMaterialstate;
class materialstate;
class zbufferstate;
class colorbufferstate;
class viewportstate;
class scissorstate;
class wireframestate;
class pointSizestate;
class fogState;
} // namespace RENDERSTATE
} // namespace VYR::RENDERING

namespace VYR::RENDERING {

// The values of enumerations nested in classes declared elsewhere travel as
// their integer values here: vertexDeclaration::VERTEX_COMPONENTS (a bit
// mask), lightstate::LIGHT_SOURCE and textureInstance::TEXTURE_ACTIVE.
using vertexComponents = unsigned int;
using lightSource = int;
using textureActive = int;

class renderer {
public:
    using HDC = plat::win::HDC;
    using HWND = plat::win::HWND;
    using matrix4f = MATH::matrix4<float>;
    using point3f = MATH::point3<float>;
    using texture = TEXTURE::texture;
    using font = GUI::font;
    using textureInstance = INSTANCING::textureInstance;
    using renderTargetInstance = INSTANCING::renderTargetInstance;

    enum DRAW_MODE {
        DRAW_POINTS = 0,
        DRAW_LINES = 1,
        DRAW_LINE_STRIP = 2,
        DRAW_TRIANGLES = 3,
        DRAW_TRIANGLE_STRIP = 4,
        DRAW_TRIANGLE_FAN = 5
    };
    enum VERTEXPROCESSING_TYPE { VP_BUFFER_OBJECTS = 0, VP_SYSTEM_MEMORY = 1 };
    enum MULTISAMPLE_TYPE { MS_NONE = 0, MS_2 = 2, MS_4 = 4, MS_8 = 8, MS_16 = 16 };
    enum RENDER_TYPE { RENDER_OPENGL = 0 };

    renderer() = default;
    renderer(const renderer&) = default;
    renderer& operator=(const renderer&) = default;
    virtual ~renderer() = default;

    // ---- context ----
    // Creates the context for the window and makes it current; false when
    // either handle is null or a step fails. recreateWindow asks the caller
    // to build the window again (never needed on this platform).
    virtual bool createContext(HDC dc, HWND hwnd, bool& recreateWindow) = 0;
    virtual bool makeCurrentContext() = 0;
    virtual bool deleteContext() = 0;
    virtual void swapBuffers() = 0;
    // Shows a rectangle of the back buffer (window pixels, origin lower-
    // left) without a swap, the rest of the window keeping the frame it
    // shows; false where the back end cannot, which then only swaps.
    virtual bool canPresentArea() { return false; }
    virtual bool presentArea(int x, int y, int width, int height) { return false; }
    virtual HDC getDC() = 0;

    // ---- capabilities ----
    virtual unsigned getMaxTextureSize() const = 0;
    virtual unsigned getMaxTextureUnits() const = 0;
    virtual unsigned getMaxLight() const = 0;
    virtual VERTEXPROCESSING_TYPE getVertexProcessingType() = 0;
    virtual VERTEXPROCESSING_TYPE getCurrentVertexProcessingType() = 0;
    virtual MULTISAMPLE_TYPE getMaxMultiSampleType() = 0;
    virtual MULTISAMPLE_TYPE getCurrentMultiSampleType() = 0;
    virtual bool getTextureNonPowerOfTwo() const = 0;
    virtual const std::string& getRenderName() const = 0;
    virtual RENDER_TYPE getRenderType() = 0;
    virtual bool isSupportRenderTargetOnTexture() const = 0;
    // Both only while no context exists; false otherwise.
    virtual bool setCurrentVertexProcessingType(VERTEXPROCESSING_TYPE type) = 0;
    virtual bool setCurrentMultiSampleType(MULTISAMPLE_TYPE type) = 0;

    // ---- render-to-texture cache ----
    virtual bool cacheRenderTargetOnTexture(renderTargetOnTexture* target) = 0;
    virtual bool isCachedRenderTargetOnTexture(const renderTargetOnTexture* target) const = 0;
    virtual bool discardRenderTargetOnTexture(renderTargetOnTexture* target) = 0;

    // ---- frame ----
    virtual void clear(renderTargetInstance& target) = 0;
    // Takes the context's current width and height as the drawing size.
    virtual void resetDevice(renderingContext* context) = 0;
    virtual void beginScene(renderTargetInstance& target) = 0;
    virtual void endScene(renderTargetInstance& target) = 0;

    // ---- state setters ----
    virtual void setAlphaState(RENDERSTATE::alphastate& state) = 0;
    virtual void setClipPlaneState(RENDERSTATE::clipPlanestate& state) = 0;
    virtual void setBlendState(RENDERSTATE::blendstate& state) = 0;
    virtual void setCullState(RENDERSTATE::cullstate& state) = 0;
    virtual void setLightingState(RENDERSTATE::lightingstate& state) = 0;
    virtual void setLightState(RENDERSTATE::lightstate& state) = 0;
    virtual void setColorMaterialState(RENDERSTATE::colorMaterialstate& state) = 0;
    virtual void setMaterialState(RENDERSTATE::materialstate& state) = 0;
    virtual void setTextureState(textureInstance& state) = 0;
    virtual void setZbufferState(RENDERSTATE::zbufferstate& state) = 0;
    virtual void setColorBufferState(RENDERSTATE::colorbufferstate& state) = 0;
    virtual void setViewportState(RENDERSTATE::viewportstate& state) = 0;
    virtual void setScissorState(RENDERSTATE::scissorstate& state) = 0;
    virtual void setWireFrameState(RENDERSTATE::wireframestate& state) = 0;
    virtual void setPointSizeState(RENDERSTATE::pointSizestate& state) = 0;
    virtual void setFogState(RENDERSTATE::fogState& state) = 0;

    // ---- current states: the renderer's copy of what it last applied ----
    virtual const RENDERSTATE::alphastate& getCurrentAlphaState() const = 0;
    virtual const RENDERSTATE::clipPlanestate& getCurrentClipPlaneStateState() const = 0;
    virtual const RENDERSTATE::blendstate& getCurrentBlendState() const = 0;
    virtual const RENDERSTATE::cullstate& getCurrentCullState() const = 0;
    virtual const RENDERSTATE::lightingstate& getCurrentLightingState() const = 0;
    virtual const RENDERSTATE::lightstate& getCurrentLightState(lightSource light) const = 0;
    virtual const RENDERSTATE::colorMaterialstate& getCurrentColorMaterialState() const = 0;
    virtual const RENDERSTATE::materialstate& getCurrentMaterialState() const = 0;
    virtual const textureInstance& getCurrentTextureState(textureActive unit) const = 0;
    virtual const RENDERSTATE::zbufferstate& getCurrentZbufferState() const = 0;
    virtual const RENDERSTATE::colorbufferstate& getCurrentColorBufferState() const = 0;
    virtual const RENDERSTATE::viewportstate& getCurrentViewportState() const = 0;
    virtual const RENDERSTATE::scissorstate& getCurrentScissorState() const = 0;
    virtual const RENDERSTATE::wireframestate& getCurrentWireFrameState() const = 0;
    virtual const RENDERSTATE::pointSizestate& getCurrentPointSizeState() const = 0;
    virtual const RENDERSTATE::fogState& getCurrentFogState() const = 0;
    virtual const renderTargetInstance& getCurrentRenderTargetState() const = 0;

    // ---- fonts and text ----
    virtual bool createFont(font* f) = 0;
    virtual bool cacheFont(font* f) = 0;
    virtual bool isCachedFont(const font* f) const = 0;
    virtual bool discardFont(font* f) = 0;
    virtual void renderText(
        const font* f, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const = 0;

    // ---- matrices and frustum ----
    virtual void setCameraState(const matrix4f& projection, const matrix4f& view) = 0;
    virtual const cameraState& getCurrentCameraState() const = 0;
    virtual void setTransformState(const matrix4f& world) = 0;
    virtual const transformState& getCurrentTransformState() const = 0;
    virtual void updateFrustum() = 0;
    // The first of six planes.
    virtual CAM::frustumPlane* getFrustumPlane() = 0;

    // ---- textures ----
    virtual bool cacheTexture(texture* t) = 0;
    virtual bool updateTexture(texture* t, const void* pixels) = 0;
    virtual bool updateTexture(texture* t) = 0;
    virtual bool discardTexture(texture* t) = 0;

    // ---- projection, through the current viewport, camera and transform ----
    virtual point3f& project(const point3f& in, point3f& out) const;
    virtual point3f& unproject(const point3f& in, point3f& out) const;
    virtual void pickRay(int x, int y, point3f& origin, point3f& direction);

    // World point to window coordinates relative to the viewport's lower
    // left corner (its own x and y are not added), y up, depth 0 at the near
    // plane and 1 at the far one. A clip w of exactly 0 is not divided by.
    // Only the viewport's computed width and height are read.
    static point3f& project(const matrix4f& world, const matrix4f& view, const matrix4f& projection,
        const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out);
    // The inverse: window x, y and depth z to world; z 0 maps to NDC -1.
    static point3f& unproject(const matrix4f& world, const matrix4f& view, const matrix4f& projection,
        const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out);
    // origin = unproject(x, y, 0), direction = unit (unproject(x, y, 1) -
    // origin). Window y is measured from the bottom of the viewport.
    static void pickRay(int x, int y, const matrix4f& world, const matrix4f& view, const matrix4f& projection,
        const RENDERSTATE::viewportstate& viewport, point3f& origin, point3f& direction);
    static point3f& project(const transformState& transform, const cameraState& camera,
        const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out);
    static point3f& unproject(const transformState& transform, const cameraState& camera,
        const RENDERSTATE::viewportstate& viewport, const point3f& in, point3f& out);
    static void pickRay(int x, int y, const RENDERSTATE::viewportstate& viewport, const cameraState& camera,
        const transformState& transform, point3f& origin, point3f& direction);

    // ---- buffers ----
    // An upload the graphics driver does not take returns false and leaves
    // the buffer holding nothing (nothing draws from it);
    // lastUploadRanOutOfMemory then says whether the driver had no memory
    // for it. A system-memory copy that cannot be allocated throws
    // std::bad_alloc.
    virtual bool cacheVertexDeclaration(vertexDeclaration* declaration) = 0;
    virtual bool cacheIndexBuffer(indexBuffer* buffer, unsigned short* indices, unsigned count) = 0;
    virtual bool cacheIndexBuffer(indexBuffer* buffer, unsigned int* indices, unsigned count) = 0;
    virtual bool cacheVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void* data, unsigned count)
        = 0;
    virtual bool isCachedVertexDeclaration(const vertexDeclaration* declaration) const = 0;
    virtual bool discardVertexDeclaration(vertexDeclaration* declaration) = 0;
    virtual bool isCachedVertexBuffer(const vertexBuffer* buffer) const = 0;
    virtual bool isCachedVertexBufferElement(const vertexBuffer* buffer, vertexComponents component) const = 0;
    virtual bool isCachedIndexBuffer(const indexBuffer* buffer) const = 0;
    virtual bool lockVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void*& data) = 0;
    virtual bool unlockVertexBufferElement(vertexBuffer* buffer, vertexComponents component) = 0;
    virtual bool discardIndexBuffer(indexBuffer* buffer) = 0;
    virtual bool discardVertexBuffer(vertexBuffer* buffer) = 0;
    virtual bool discardVertexBufferElement(vertexBuffer* buffer, vertexComponents component) = 0;

    // ---- drawing ----
    virtual bool renderGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, DRAW_MODE mode,
        unsigned first, unsigned count)
        = 0;
    virtual bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* buffers, unsigned bufferCount, DRAW_MODE mode, const unsigned* indexCounts)
        = 0;
    virtual bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned indexCount)
        = 0;
    // The same for `count` indices of the buffer from index `first`: a long
    // list is drawn in pieces, so no one draw asks the driver for more than
    // a piece. False, nothing drawn, when they pass what the buffer holds.
    virtual bool renderIndexedGeometryRange(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned first, unsigned count)
        = 0;
    virtual bool setVertexDeclaration(const vertexDeclaration* declaration) = 0;
    virtual bool setVertexBuffer(const vertexBuffer* buffer) = 0;
    virtual bool setIndexBuffer(const indexBuffer* buffer, DRAW_MODE mode, unsigned vertexCount, unsigned indexCount)
        = 0;
    virtual bool draw(DRAW_MODE mode, unsigned first, unsigned count) = 0;

    // ---- initialisation ----
    // Sets the default OpenGL state; the context must exist.
    virtual bool init() = 0;

    // ---- window ----
    virtual SYSTEM::winMain* getWindow() { return window; }
    virtual const SYSTEM::winMain* getWindow() const { return window; }

    // ---- discard lists (any thread) ----
    virtual void addTextureToDiscardList(texture* t) = 0;
    virtual void addVertexDeclarationToDiscardList(vertexDeclaration* declaration) = 0;
    virtual void addVertexBufferToDiscardList(vertexBuffer* buffer) = 0;
    virtual void addIndexBufferToDiscardList(indexBuffer* buffer) = 0;
    virtual void addFontToDiscardList(font* f) = 0;
    // Deletes, on the drawing thread, what the lists hold.
    virtual void emptyDiscardList() = 0;

    // ---- statistics ----
    unsigned getMemoryUsed() const { return textureMemoryUsed + geometryMemoryUsed; }
    unsigned getTextureMemoryUsed() const { return textureMemoryUsed; }
    unsigned getGeometryMemoryUsed() const { return geometryMemoryUsed; }
    unsigned getTriangleCount() const { return triangleCount; }
    float getPointSizeMin() const { return pointSizeMin; }
    // Whether the last cacheIndexBuffer or cacheVertexBufferElement failed
    // because the driver could not allocate the buffer.
    bool lastUploadRanOutOfMemory() const { return uploadOutOfMemory; }
    float getPointSizeMax() const { return pointSizeMax; }

    // The window this renderer draws into; the window stores itself here.
    void setWindow(SYSTEM::winMain* w) { window = w; }

protected:
    SYSTEM::winMain* window = nullptr;
    float pointSizeMin = 0;
    float pointSizeMax = 0;
    std::uint32_t textureMemoryUsed = 0;
    std::uint32_t geometryMemoryUsed = 0;
    std::uint32_t triangleCount = 0; // reset by swapBuffers
    bool uploadOutOfMemory = false;
};

} // namespace VYR::RENDERING
