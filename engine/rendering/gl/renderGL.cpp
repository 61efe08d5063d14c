#include "engine/rendering/gl/renderGL.h"

#include "engine/rendering/renderingContext.h"
#include "platform/gl/context.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>

namespace VYR::RENDERING {

namespace {

// The device and context last made current by any renderer (all windows
// render on the main thread).
plat::win::HDC currentDC = 0;
void* currentRC = nullptr;

// Operations whose classes are not part of this build yet. Nothing calls
// them until those classes exist; reaching one is a programming error.
[[noreturn]] void unavailable(const char* what)
{
    std::fprintf(stderr, "renderGL: %s is not available in this build\n", what);
    std::fflush(stderr);
    std::abort();
}

} // namespace

renderGL::renderGL() = default;

renderGL::~renderGL()
{
    if (context)
        deleteContext();
}

// ---- context ----------------------------------------------------------------

bool renderGL::createContext(HDC newDc, HWND newHwnd, bool& recreateWindow)
{
    // The pixel format is fixed before the window exists (platform/gl), so
    // the window never has to be built again.
    recreateWindow = false;
    if (!newDc || !newHwnd)
        return false;
    dc = newDc;
    hwnd = newHwnd;
    void* created = plat::gl::createContext(hwnd);
    if (!created)
        return false;
    context = created;
    pixelFormat = 1;
    currentDC = 0;
    currentRC = nullptr;
    if (!makeCurrentContext())
        return false;
    if (!plat::gl::initExtensions())
        return false;
    if (sampleCount != MS_NONE && plat::gl::windowSamples() > 0)
        glEnable(GL_MULTISAMPLE);
    else
        glDisable(GL_MULTISAMPLE);
    return true;
}

bool renderGL::makeCurrentContext()
{
    if (!context)
        return false;
    if (currentDC == dc && currentRC == context)
        return true;
    currentDC = dc;
    currentRC = context;
    if (!plat::gl::makeCurrent(hwnd, context)) {
        currentDC = 0;
        currentRC = nullptr;
        return false;
    }
    return true;
}

bool renderGL::deleteContext()
{
    if (!context)
        return false;
    makeCurrentContext();
    const bool deleted = plat::gl::deleteContext(context);
    // A later context may reuse the address: forget it as current.
    if (currentRC == context) {
        currentRC = nullptr;
        currentDC = 0;
    }
    context = nullptr;
    hwnd = 0;
    dc = 0;
    sampleCount = MS_NONE;
    vertexProcessing = VP_BUFFER_OBJECTS;
    pixelFormat = 0;
    enabledComponents = 0;
    return deleted;
}

void renderGL::swapBuffers()
{
    if (context)
        plat::gl::swapBuffers(hwnd);
    triangleCount = 0;
}

// ---- capabilities -------------------------------------------------------------

unsigned renderGL::getMaxTextureSize() const
{
    if (!const_cast<renderGL*>(this)->makeCurrentContext())
        return 0;
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    return static_cast<unsigned>(value);
}

unsigned renderGL::getMaxTextureUnits() const
{
    if (!const_cast<renderGL*>(this)->makeCurrentContext())
        return 0;
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &value);
    return static_cast<unsigned>(value);
}

unsigned renderGL::getMaxLight() const
{
    if (!const_cast<renderGL*>(this)->makeCurrentContext())
        return 0;
    GLint value = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &value);
    return static_cast<unsigned>(value);
}

renderer::VERTEXPROCESSING_TYPE renderGL::getVertexProcessingType()
{
    makeCurrentContext();
    return plat::gl::isExtensionSupported("GL_ARB_vertex_buffer_object") ? VP_BUFFER_OBJECTS : VP_SYSTEM_MEMORY;
}

renderer::MULTISAMPLE_TYPE renderGL::getMaxMultiSampleType()
{
    return static_cast<MULTISAMPLE_TYPE>(plat::gl::maxSamples());
}

bool renderGL::getTextureNonPowerOfTwo() const
{
    const_cast<renderGL*>(this)->makeCurrentContext();
    return plat::gl::isExtensionSupported("GL_ARB_texture_non_power_of_two");
}

bool renderGL::isSupportRenderTargetOnTexture() const
{
    if (!const_cast<renderGL*>(this)->makeCurrentContext() || !glCheckFramebufferStatusEXT)
        return false;
    return glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_UNSUPPORTED_EXT;
}

bool renderGL::setCurrentVertexProcessingType(VERTEXPROCESSING_TYPE type)
{
    if (context)
        return false;
    vertexProcessing = type;
    return true;
}

bool renderGL::setCurrentMultiSampleType(MULTISAMPLE_TYPE type)
{
    if (context)
        return false;
    sampleCount = type;
    // Windows get their sample buffers when they are created.
    plat::gl::setWindowSamples(static_cast<int>(type));
    return true;
}

// ---- init ------------------------------------------------------------------------

bool renderGL::init()
{
    if (!makeCurrentContext() || !plat::gl::initExtensions())
        return false;
    if (vertexProcessing == VP_BUFFER_OBJECTS && !plat::gl::isExtensionSupported("GL_ARB_vertex_buffer_object"))
        vertexProcessing = VP_SYSTEM_MEMORY;
    glEnable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glPointSize(1.0f);
    glLineWidth(1.0f);
    GLfloat range[2] = {0, 0};
    glGetFloatv(GL_POINT_SIZE_RANGE, range);
    pointSizeMin = range[0];
    pointSizeMax = range[1];
    getMaxTextureUnits();
    getMaxLight();
    // The identity matrices and default states are applied by the matrix
    // and render-state code once it is part of the renderer.
    return true;
}

// ---- frame -----------------------------------------------------------------------

void renderGL::resetDevice(renderingContext* c)
{
    if (!c)
        return;
    deviceWidth = static_cast<int>(c->width);
    deviceHeight = static_cast<int>(c->height);
    if (makeCurrentContext())
        glViewport(0, 0, deviceWidth, deviceHeight);
}

void renderGL::clearFrame(float red, float green, float blue)
{
    if (!makeCurrentContext())
        return;
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void renderGL::clear(renderTargetInstance&) { unavailable("clear"); }
void renderGL::beginScene(renderTargetInstance&) { unavailable("beginScene"); }
void renderGL::endScene(renderTargetInstance&) {}

// ---- discard lists --------------------------------------------------------------

void renderGL::addTextureToDiscardList(texture*) {}
void renderGL::addVertexDeclarationToDiscardList(vertexDeclaration*) {}
void renderGL::addVertexBufferToDiscardList(vertexBuffer*) {}
void renderGL::addIndexBufferToDiscardList(indexBuffer*) {}
void renderGL::addFontToDiscardList(font*) {}

void renderGL::emptyDiscardList()
{
    if (!makeCurrentContext())
        return;
    {
        std::lock_guard lock(discardTextures.lock);
        if (!discardTextures.names.empty())
            glDeleteTextures(static_cast<GLsizei>(discardTextures.names.size()), discardTextures.names.data());
        discardTextures.names.clear();
    }
    for (nameList* list : {&discardVertexBuffers, &discardIndexBuffers}) {
        std::lock_guard lock(list->lock);
        if (!list->names.empty() && glDeleteBuffersARB)
            glDeleteBuffersARB(static_cast<GLsizei>(list->names.size()), list->names.data());
        list->names.clear();
    }
    std::lock_guard lock(discardFontsLock);
    for (const listRange& r : discardFonts)
        glDeleteLists(r.first, r.count);
    discardFonts.clear();
}

// ---- operations of the caches, buffers, states and matrices ----------------------

bool renderGL::cacheRenderTargetOnTexture(renderTargetOnTexture*) { return false; }
bool renderGL::isCachedRenderTargetOnTexture(const renderTargetOnTexture*) const { return false; }
bool renderGL::discardRenderTargetOnTexture(renderTargetOnTexture*) { return false; }

void renderGL::setAlphaState(RENDERSTATE::alphastate&) {}
void renderGL::setClipPlaneState(RENDERSTATE::clipPlanestate&) {}
void renderGL::setBlendState(RENDERSTATE::blendstate&) {}
void renderGL::setCullState(RENDERSTATE::cullstate&) {}
void renderGL::setLightingState(RENDERSTATE::lightingstate&) {}
void renderGL::setLightState(RENDERSTATE::lightstate&) {}
void renderGL::setColorMaterialState(RENDERSTATE::colorMaterialstate&) {}
void renderGL::setMaterialState(RENDERSTATE::materialstate&) {}
void renderGL::setTextureState(textureInstance&) {}
void renderGL::setZbufferState(RENDERSTATE::zbufferstate&) {}
void renderGL::setColorBufferState(RENDERSTATE::colorbufferstate&) {}
void renderGL::setViewportState(RENDERSTATE::viewportstate&) {}
void renderGL::setScissorState(RENDERSTATE::scissorstate&) {}
void renderGL::setWireFrameState(RENDERSTATE::wireframestate&) {}
void renderGL::setPointSizeState(RENDERSTATE::pointSizestate&) {}
void renderGL::setFogState(RENDERSTATE::fogState&) {}

const RENDERSTATE::alphastate& renderGL::getCurrentAlphaState() const { unavailable("getCurrentAlphaState"); }
const RENDERSTATE::clipPlanestate& renderGL::getCurrentClipPlaneStateState() const { unavailable("getCurrentClipPlaneStateState"); }
const RENDERSTATE::blendstate& renderGL::getCurrentBlendState() const { unavailable("getCurrentBlendState"); }
const RENDERSTATE::cullstate& renderGL::getCurrentCullState() const { unavailable("getCurrentCullState"); }
const RENDERSTATE::lightingstate& renderGL::getCurrentLightingState() const { unavailable("getCurrentLightingState"); }
const RENDERSTATE::lightstate& renderGL::getCurrentLightState(lightSource) const { unavailable("getCurrentLightState"); }
const RENDERSTATE::colorMaterialstate& renderGL::getCurrentColorMaterialState() const { unavailable("getCurrentColorMaterialState"); }
const RENDERSTATE::materialstate& renderGL::getCurrentMaterialState() const { unavailable("getCurrentMaterialState"); }
const renderer::textureInstance& renderGL::getCurrentTextureState(textureActive) const { unavailable("getCurrentTextureState"); }
const RENDERSTATE::zbufferstate& renderGL::getCurrentZbufferState() const { unavailable("getCurrentZbufferState"); }
const RENDERSTATE::colorbufferstate& renderGL::getCurrentColorBufferState() const { unavailable("getCurrentColorBufferState"); }
const RENDERSTATE::viewportstate& renderGL::getCurrentViewportState() const { unavailable("getCurrentViewportState"); }
const RENDERSTATE::scissorstate& renderGL::getCurrentScissorState() const { unavailable("getCurrentScissorState"); }
const RENDERSTATE::wireframestate& renderGL::getCurrentWireFrameState() const { unavailable("getCurrentWireFrameState"); }
const RENDERSTATE::pointSizestate& renderGL::getCurrentPointSizeState() const { unavailable("getCurrentPointSizeState"); }
const RENDERSTATE::fogState& renderGL::getCurrentFogState() const { unavailable("getCurrentFogState"); }
const renderer::renderTargetInstance& renderGL::getCurrentRenderTargetState() const { unavailable("getCurrentRenderTargetState"); }

bool renderGL::createFont(font*) { return false; }
bool renderGL::cacheFont(font*) { return false; }
bool renderGL::isCachedFont(const font*) const { return false; }
bool renderGL::discardFont(font*) { return false; }
void renderGL::renderText(const font*, const std::string&, int, int, int, int, int, int) const {}

void renderGL::setCameraState(const matrix4f&, const matrix4f&) {}
const cameraState& renderGL::getCurrentCameraState() const { unavailable("getCurrentCameraState"); }
void renderGL::setTransformState(const matrix4f&) {}
const transformState& renderGL::getCurrentTransformState() const { unavailable("getCurrentTransformState"); }
void renderGL::updateFrustum() {}
CAM::frustumPlane* renderGL::getFrustumPlane() { return nullptr; }

bool renderGL::cacheTexture(texture*) { return false; }
bool renderGL::updateTexture(texture*, const void*) { return false; }
bool renderGL::updateTexture(texture*) { return false; }
bool renderGL::discardTexture(texture*) { return false; }

bool renderGL::cacheVertexDeclaration(vertexDeclaration*) { return false; }
bool renderGL::cacheIndexBuffer(indexBuffer*, unsigned short*, unsigned) { return false; }
bool renderGL::cacheIndexBuffer(indexBuffer*, unsigned int*, unsigned) { return false; }
bool renderGL::cacheVertexBufferElement(vertexBuffer*, vertexComponents, void*, unsigned) { return false; }
bool renderGL::isCachedVertexDeclaration(const vertexDeclaration*) const { return false; }
bool renderGL::discardVertexDeclaration(vertexDeclaration*) { return false; }
bool renderGL::isCachedVertexBuffer(const vertexBuffer*) const { return false; }
bool renderGL::isCachedVertexBufferElement(const vertexBuffer*, vertexComponents) const { return false; }
bool renderGL::isCachedIndexBuffer(const indexBuffer*) const { return false; }
bool renderGL::lockVertexBufferElement(vertexBuffer*, vertexComponents, void*& data)
{
    data = nullptr;
    return false;
}
bool renderGL::unlockVertexBufferElement(vertexBuffer*, vertexComponents) { return false; }
bool renderGL::discardIndexBuffer(indexBuffer*) { return false; }
bool renderGL::discardVertexBuffer(vertexBuffer*) { return false; }
bool renderGL::discardVertexBufferElement(vertexBuffer*, vertexComponents) { return false; }

bool renderGL::renderGeometry(const vertexDeclaration*, const vertexBuffer*, DRAW_MODE, unsigned, unsigned) { return false; }
bool renderGL::renderIndexedGeometry(const vertexDeclaration*, const vertexBuffer*, const indexBuffer*, unsigned, DRAW_MODE, const unsigned*)
{
    return false;
}
bool renderGL::renderIndexedGeometry(const vertexDeclaration*, const vertexBuffer*, const indexBuffer*, DRAW_MODE, unsigned) { return false; }
bool renderGL::setVertexDeclaration(const vertexDeclaration*) { return false; }
bool renderGL::setVertexBuffer(const vertexBuffer*) { return false; }
bool renderGL::setIndexBuffer(const indexBuffer*, DRAW_MODE, unsigned, unsigned) { return false; }
bool renderGL::draw(DRAW_MODE, unsigned, unsigned) { return false; }

} // namespace VYR::RENDERING
