/*
 * Takes a window's OpenGL context through its life: creation, capability queries, initial state,
 * frame presentation and deletion. The multisample and vertex-processing choices are taken only
 * while there is no context, so they come before createContext; init follows it and applies the
 * starting state. The operations here share one record of the device and context last made
 * current, through which makeCurrentContext skips needless switches. Deleting the context puts
 * both choices back to their defaults, so they must be made again before the next creation.
 */
#include "engine/rendering/gl/renderGL.h"

#include "engine/rendering/renderingContext.h"
#include "platform/gl/context.h"

#include <GL/glew.h>

namespace VYR::RENDERING {

namespace {

// The device and context last made current by any renderer (all windows
// render on the main thread).
plat::win::HDC currentDC = 0;
// Shared by all renderers, not kept per object: when window B draws after window A, the pair no
// longer matches A, so A's next call switches back.
void* currentRC = nullptr;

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
    // Stored before the steps that can still fail. After such a failure the setters below keep
    // refusing until deleteContext has run.
    context = created;
    pixelFormat = 1;
    // Clearing the record forces a real switch, even if the new context has the address of one
    // used before.
    currentDC = 0;
    currentRC = nullptr;
    if (!makeCurrentContext())
        return false;
    if (!plat::gl::initExtensions())
        return false;
    // A request beyond what the driver offers comes down to its best (0 on
    // a driver without multisampling).
    if (sampleCount != MS_NONE) {
        // With a request of 8 and a driver best of 4, sampleCount becomes 4; a request of 2 stays
        // 2.
        const MULTISAMPLE_TYPE best = getMaxMultiSampleType();
        if (best < sampleCount)
            sampleCount = best;
    }
    // The window's own sample count decides too: a window created without sample buffers gets
    // multisampling disabled, whatever sampleCount holds.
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
    // On failure the record is cleared rather than restored, so the next call by any renderer
    // makes a real switch instead of trusting a stale match.
    if (!plat::gl::makeCurrent(hwnd, context)) {
        currentDC = 0;
        currentRC = nullptr;
        return false;
    }
    return true;
}

bool renderGL::deleteContext()
{
    // The handles and the choices made for the context are forgotten even
    // when there is none to delete (a creation that failed half-way).
    bool deleted = false;
    if (context) {
        makeCurrentContext();
        deleted = plat::gl::deleteContext(context);
        // A later context may reuse the address: forget it as current.
        if (currentRC == context) {
            currentRC = nullptr;
            currentDC = 0;
        }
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
    // Starts the next frame's count, even when there was no context to swap.
    triangleCount = 0;
}

bool renderGL::canPresentArea() { return context && makeCurrentContext() && plat::gl::canPresentArea(); }

bool renderGL::presentArea(int x, int y, int width, int height)
{
    if (!context || !makeCurrentContext() || !plat::gl::presentArea(hwnd, x, y, width, height))
        return false;
    // Reached only after a successful present; a failed one keeps the count, so the caller can
    // still fall back to swapBuffers.
    triangleCount = 0;
    return true;
}

// ---- capabilities -------------------------------------------------------------

unsigned renderGL::getMaxTextureSize() const
{
    // The cast is needed because makeCurrentContext is not const; without a current context the
    // limit is reported as 0.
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
    // GLEW leaves this function pointer null when the driver lacks the entry point, so it is
    // tested before the call.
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
    // The default asks for buffer objects; without the extension it drops to system memory here,
    // so getCurrentVertexProcessingType is final only after init.
    if (vertexProcessing == VP_BUFFER_OBJECTS && !plat::gl::isExtensionSupported("GL_ARB_vertex_buffer_object"))
        vertexProcessing = VP_SYSTEM_MEMORY;
    // Rescales normals to unit length after the matrices are applied, so scaled objects keep
    // correct lighting.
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
    applyDefaultState();
    return true;
}

// ---- frame -----------------------------------------------------------------------

void renderGL::resetDevice(renderingContext* c)
{
    if (!c)
        return;
    // The size is kept even when the context cannot be made current; only the viewport call is
    // then skipped.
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

} // namespace VYR::RENDERING
