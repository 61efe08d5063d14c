// The camera and world matrices, the frustum planes, the frame operations
// and the application of every render state. Each state application keeps a
// copy of what it applied and sends its full set of calls. Enumeration
// values outside a table skip the call that would read it.
#include "engine/rendering/gl/renderGL.h"

#include "engine/math/point4.h"
#include "engine/rendering/renderTargetOnTexture.h"
#include "engine/rendering/renderingContext.h"

#include <GL/glew.h>

#include <array>

namespace VYR::RENDERING {

using namespace RENDERSTATE;
using point4f = MATH::point4<float>;

namespace {

// The engine is left-handed and OpenGL's eye space right-handed.
const renderer::matrix4f& flipZ()
{
    static const renderer::matrix4f m = [] {
        renderer::matrix4f f = renderer::matrix4f::IDENTITY();
        f.m[10] = -1.0f;
        return f;
    }();
    return m;
}

template <std::size_t N> bool lookUp(const std::array<GLenum, N>& table, int index, GLenum& out)
{
    if (index < 0 || static_cast<std::size_t>(index) >= N)
        return false;
    out = table[static_cast<std::size_t>(index)];
    return true;
}

constexpr std::array<GLenum, 8> alphaTable{
    GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr std::array<GLenum, 8> depthTable{
    GL_NEVER, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
constexpr std::array<GLenum, 9> sourceBlendTable{GL_ZERO, GL_ONE, GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
constexpr std::array<GLenum, 8> destinationBlendTable{GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR,
    GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA};
constexpr std::array<GLenum, 2> frontFaceTable{GL_CCW, GL_CW};
constexpr std::array<GLenum, 3> polygonModeTable{GL_FILL, GL_LINE, GL_POINT};
constexpr std::array<GLenum, 3> faceTable{GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
constexpr std::array<GLenum, 3> fogModeTable{GL_LINEAR, GL_EXP, GL_EXP2};
constexpr std::array<GLenum, 2> fogHintTable{GL_FASTEST, GL_NICEST};
constexpr std::array<GLenum, 6> clipPlaneTable{
    GL_CLIP_PLANE0, GL_CLIP_PLANE1, GL_CLIP_PLANE2, GL_CLIP_PLANE3, GL_CLIP_PLANE4, GL_CLIP_PLANE5};
constexpr std::array<GLenum, 8> lightTableGL{
    GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3, GL_LIGHT4, GL_LIGHT5, GL_LIGHT6, GL_LIGHT7};
constexpr std::array<GLenum, 4> wrapTable{GL_CLAMP, GL_REPEAT, GL_CLAMP_TO_BORDER, GL_CLAMP_TO_EDGE};
constexpr std::array<GLenum, 6> envModeTable{GL_REPLACE, GL_DECAL, GL_MODULATE, GL_BLEND, GL_ADD, GL_COMBINE};
constexpr std::array<GLenum, 8> combineTable{
    GL_REPLACE, GL_MODULATE, GL_ADD, GL_ADD_SIGNED, GL_SUBTRACT, GL_INTERPOLATE, GL_DOT3_RGB, GL_DOT3_RGBA};
constexpr std::array<GLenum, 4> sourceTable{GL_TEXTURE, GL_PRIMARY_COLOR, GL_CONSTANT, GL_PREVIOUS};
constexpr std::array<GLenum, 4> operandTable{
    GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
constexpr std::array<GLfloat, 3> scaleTable{1.0f, 2.0f, 4.0f};

void enable(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void toFloats(const CORE::color& c, GLfloat out[4])
{
    constexpr float k = 1.0f / 255.0f;
    out[0] = c.r * k;
    out[1] = c.g * k;
    out[2] = c.b * k;
    out[3] = c.a * k;
}

} // namespace

// ---- matrices ---------------------------------------------------------------------

void renderGL::loadMatrices()
{
    const matrix4f projection = flipZ() * currentCamera.proj().cV();
    const matrix4f modelView = (currentTransform.world().cV() * currentCamera.view().cV()) * flipZ();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView.m);
}

void renderGL::setCameraState(const matrix4f& projection, const matrix4f& view)
{
    currentCamera.proj() = projection;
    currentCamera.view() = view;
    if (makeCurrentContext())
        loadMatrices();
}

const cameraState& renderGL::getCurrentCameraState() const { return currentCamera; }

void renderGL::setTransformState(const matrix4f& world)
{
    currentTransform.world() = world;
    if (makeCurrentContext())
        loadMatrices();
}

const transformState& renderGL::getCurrentTransformState() const { return currentTransform; }

void renderGL::updateFrustum()
{
    const matrix4f m = currentCamera.view().cV() * currentCamera.proj().cV();
    auto e = [&](int plane, int i) -> float {
        const float* r = m.m + 4 * i;
        switch (plane) {
        case 0:
            return r[0] + r[3]; // left
        case 1:
            return r[3] - r[0]; // right
        case 2:
            return r[3] - r[1]; // top
        case 3:
            return r[1] + r[3]; // bottom
        case 4:
            return r[2]; // near
        default:
            return r[3] - r[2]; // far
        }
    };
    for (int j = 0; j < 6; ++j)
        frustum[j].set(e(j, 0), e(j, 1), e(j, 2), e(j, 3));
}

CAM::frustumPlane* renderGL::getFrustumPlane() { return frustum; }

// ---- frame --------------------------------------------------------------------------

void renderGL::beginScene(renderTargetInstance& instance)
{
    if (!makeCurrentContext())
        return;
    instance.clone(&currentRenderTarget);
    if (instance.getTarget() != 0) {
        // A texture target draws into its framebuffer; viewport and scissor
        // are the scene's. Without framebuffer objects or a cached target
        // nothing is bound and the target below stays in force.
        renderTargetOnTexture* target = instance.getRenderTarget();
        if (target && isSupportRenderTargetOnTexture() && isCachedRenderTargetOnTexture(target))
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, target->getFramebuffer());
        return;
    }
    if (isSupportRenderTargetOnTexture())
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    const int x = instance.x, y = instance.y, w = instance.width, h = instance.height;
    scissorstate scissor(x, y, w, h, false, false);
    viewportstate viewport(x, y, w, h, false, viewportstate::VIEWPORT_FREE);
    setScissorState(scissor);
    setViewportState(viewport);
}

void renderGL::clear(renderTargetInstance& instance)
{
    if (!makeCurrentContext())
        return;
    if (instance.getTarget() != 0) {
        renderTargetOnTexture* target = instance.getRenderTarget();
        if (!target || !isSupportRenderTargetOnTexture() || !isCachedRenderTargetOnTexture(target))
            return;
    }
    GLint viewport[4], scissorBox[4];
    GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    GLboolean colourMask[4], depthMask = GL_TRUE;
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetBooleanv(GL_COLOR_WRITEMASK, colourMask);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);

    const int x = instance.x, y = instance.y, w = instance.width, h = instance.height;
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w < 0 ? 0 : w, h < 0 ? 0 : h);
    const CORE::color c = instance.clearColor;
    glClearColor(static_cast<float>(c.r / 255.0), static_cast<float>(c.g / 255.0), static_cast<float>(c.b / 255.0),
        static_cast<float>(c.a / 255.0));
    glClearDepth(static_cast<float>(instance.clearDepth));
    glClearStencil(instance.clearStencil);
    GLbitfield mask = 0;
    if (instance.clearColorBuffer)
        mask |= GL_COLOR_BUFFER_BIT;
    if (instance.clearDepthBuffer)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (instance.clearStencilBuffer)
        mask |= GL_STENCIL_BUFFER_BIT;
    if (mask)
        glClear(mask);

    enable(GL_SCISSOR_TEST, scissorOn == GL_TRUE);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glColorMask(colourMask[0], colourMask[1], colourMask[2], colourMask[3]);
    glDepthMask(depthMask);
    glDepthMask(instance.depthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean write = instance.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(write, write, write, write);
}

void renderGL::endScene(renderTargetInstance&) { }

const renderer::renderTargetInstance& renderGL::getCurrentRenderTargetState() const { return currentRenderTarget; }

// ---- simple states ------------------------------------------------------------------

void renderGL::setAlphaState(alphastate& s)
{
    s.clone(&currentAlpha);
    if (!makeCurrentContext())
        return;
    enable(GL_ALPHA_TEST, s.enabled);
    GLenum f;
    if (lookUp(alphaTable, s.alphaFunc, f))
        glAlphaFunc(f, s.alphaRef);
}

void renderGL::setBlendState(blendstate& s)
{
    s.clone(&currentBlend);
    if (!makeCurrentContext())
        return;
    enable(GL_BLEND, s.enabled);
    GLenum src, dst;
    if (lookUp(sourceBlendTable, s.srcBlend, src) && lookUp(destinationBlendTable, s.dstBlend, dst))
        glBlendFunc(src, dst);
}

void renderGL::setCullState(cullstate& s)
{
    s.clone(&currentCull);
    if (!makeCurrentContext())
        return;
    enable(GL_CULL_FACE, s.enabled);
    glCullFace(GL_BACK);
    GLenum f;
    if (lookUp(frontFaceTable, s.frontFace, f))
        glFrontFace(f);
}

void renderGL::setClipPlaneState(clipPlanestate& s)
{
    s.clone(&currentClipPlane);
    GLenum plane;
    if (!makeCurrentContext() || !lookUp(clipPlaneTable, s.plane, plane))
        return;
    const GLdouble equation[4] = {s.a, s.b, s.c, s.d};
    glClipPlane(plane, equation);
    enable(plane, s.enabled);
}

void renderGL::setZbufferState(zbufferstate& s)
{
    s.clone(&currentZbuffer);
    if (!makeCurrentContext())
        return;
    if (s.clearOnApply) {
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    enable(GL_DEPTH_TEST, s.enabled);
    GLenum f;
    if (lookUp(depthTable, s.depthFunc, f))
        glDepthFunc(f);
    glDepthMask(s.depthWrite ? GL_TRUE : GL_FALSE);
    glDepthRange(static_cast<float>(s.depthNear), static_cast<float>(s.depthFar));
}

void renderGL::setColorBufferState(colorbufferstate& s)
{
    s.clone(&currentColorBuffer);
    if (!makeCurrentContext())
        return;
    const GLboolean write = s.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(write, write, write, write);
}

void renderGL::setViewportState(viewportstate& s)
{
    s.clone(&currentViewport);
    if (!makeCurrentContext())
        return;
    glViewport(s.computedX, s.computedY, s.computedWidth < 0 ? 0 : static_cast<int>(s.computedWidth),
        s.computedHeight < 0 ? 0 : static_cast<int>(s.computedHeight));
}

void renderGL::setScissorState(scissorstate& s)
{
    s.clone(&currentScissor);
    if (!makeCurrentContext())
        return;
    enable(GL_SCISSOR_TEST, s.enabled);
    glScissor(s.computedX, s.computedY, s.computedWidth < 0 ? 0 : static_cast<int>(s.computedWidth),
        s.computedHeight < 0 ? 0 : static_cast<int>(s.computedHeight));
}

void renderGL::setWireFrameState(wireframestate& s)
{
    s.clone(&currentWireFrame);
    GLenum mode;
    if (!makeCurrentContext() || !lookUp(polygonModeTable, s.fillMode, mode))
        return;
    glPolygonMode(GL_FRONT_AND_BACK, mode);
    // Lines and points pass the depth test in front of the faces they outline.
    switch (s.fillMode) {
    case wireframestate::FILLED:
        glDepthRange(0.0f, 1.0f);
        break;
    case wireframestate::LINES:
        glDepthRange(0.0001f, 0.9999f);
        break;
    case wireframestate::POINTS:
        glDepthRange(0.00015f, 0.99989f);
        break;
    }
}

void renderGL::setPointSizeState(pointSizestate& s)
{
    s.clone(&currentPointSize);
    if (makeCurrentContext())
        glPointSize(s.pointSize);
}

void renderGL::setFogState(fogState& s)
{
    s.clone(&currentFog);
    if (!makeCurrentContext())
        return;
    GLenum mode, hint;
    if (lookUp(fogModeTable, s.fogMode, mode))
        glFogi(GL_FOG_MODE, static_cast<GLint>(mode));
    GLfloat colour[4];
    toFloats(s.fogColor, colour);
    glFogfv(GL_FOG_COLOR, colour);
    glFogf(GL_FOG_DENSITY, s.fogDensity);
    if (lookUp(fogHintTable, s.fogType, hint))
        glHint(GL_FOG_HINT, hint);
    glFogf(GL_FOG_START, s.fogStart);
    glFogf(GL_FOG_END, s.fogEnd);
    enable(GL_FOG, s.enabled);
}

// ---- lighting -----------------------------------------------------------------------

void renderGL::setLightingState(lightingstate& s)
{
    s.clone(&currentLighting);
    if (!makeCurrentContext())
        return;
    enable(GL_LIGHTING, s.enabled);
    const GLfloat ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 0.0f);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, s.twoSided ? 1.0f : 0.0f);
}

void renderGL::setLightState(lightstate& s)
{
    GLenum light;
    if (makeCurrentContext() && lookUp(lightTableGL, static_cast<int>(s.lightSource > 7 ? 8 : s.lightSource), light)) {
        GLint previousMode = GL_MODELVIEW;
        glGetIntegerv(GL_MATRIX_MODE, &previousMode);
        if (previousMode != GL_MODELVIEW)
            glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity(); // the vectors below are eye coordinates
        if (!s.enabled) {
            glDisable(light);
        } else {
            glEnable(light);
            GLfloat colour[4];
            toFloats(s.ambient, colour);
            glLightfv(light, GL_AMBIENT, colour);
            toFloats(s.diffuse, colour);
            glLightfv(light, GL_DIFFUSE, colour);
            toFloats(s.specular, colour);
            glLightfv(light, GL_SPECULAR, colour);

            const point4f p(s.position, 1.0f);
            const point4f d(s.direction, 0.0f);
            const matrix4f& view = currentCamera.view().cV();
            point4f pOut = p, dOut = d;
            if (s.lightType == lightstate::POSITIONAL) {
                pOut = p * s.positionMatrix.cV() * flipZ();
                dOut = d * s.directionMatrix.cV();
                if (s.viewFlag) {
                    pOut = pOut * view;
                    dOut = dOut * view;
                }
            } else if (s.lightType == lightstate::DIRECTIONAL) {
                dOut = d * s.directionMatrix.cV();
                if (!s.viewFlag)
                    dOut = dOut * view;
            }
            dOut.x = -dOut.x;
            dOut.y = -dOut.y;
            s.cameraSpaceDirection = MATH::point3<float>(dOut.x, dOut.y, dOut.z);
            if (s.lightType == lightstate::POSITIONAL) {
                s.cameraSpacePosition = MATH::point3<float>(pOut.x, pOut.y, pOut.z);
                const GLfloat position[4] = {pOut.x, pOut.y, pOut.z, pOut.w};
                const GLfloat spot[3] = {dOut.x, dOut.y, dOut.z};
                glLightfv(light, GL_POSITION, position);
                glLightfv(light, GL_SPOT_DIRECTION, spot);
                glLightf(light, GL_SPOT_CUTOFF, s.spotCutoff);
                glLightf(light, GL_SPOT_EXPONENT, s.spotExponent);
            } else if (s.lightType == lightstate::DIRECTIONAL) {
                const GLfloat position[4] = {dOut.x, dOut.y, dOut.z, dOut.w};
                glLightfv(light, GL_POSITION, position);
            }
            glLightf(light, GL_CONSTANT_ATTENUATION, s.constantAttenuation);
            glLightf(light, GL_LINEAR_ATTENUATION, s.linearAttenuation);
            glLightf(light, GL_QUADRATIC_ATTENUATION, s.quadraticAttenuation);
        }
        glPopMatrix();
        if (previousMode != GL_MODELVIEW)
            glMatrixMode(static_cast<GLenum>(previousMode));
    }
    // The table has 32 entries; lights above reach no GL light anyway.
    if (s.lightSource < lightTable.size())
        s.clone(&lightTable[s.lightSource]);
}

const lightstate& renderGL::getCurrentLightState(lightSource light) const
{
    if (light < 0 || static_cast<std::size_t>(light) >= lightTable.size())
        return defaultLight;
    return lightTable[static_cast<std::size_t>(light)];
}

void renderGL::setColorMaterialState(colorMaterialstate& s)
{
    s.clone(&currentColorMaterial);
    GLenum face;
    if (!makeCurrentContext() || !lookUp(faceTable, s.faceMaterial, face))
        return;
    static constexpr std::array<GLenum, 5> modes{
        GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_AMBIENT_AND_DIFFUSE};
    GLenum mode;
    if (lookUp(modes, s.colorMaterial, mode)) {
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(face, mode);
    } else if (s.colorMaterial == colorMaterialstate::OFF) {
        glDisable(GL_COLOR_MATERIAL);
    }
}

void renderGL::setMaterialState(materialstate& s)
{
    s.clone(&currentMaterial);
    if (!makeCurrentContext())
        return;
    auto face = [](GLenum side, const CORE::color& ambient, const CORE::color& diffuse, const CORE::color& specular,
                    const CORE::color& emissive, float shininess) {
        GLfloat c[4];
        toFloats(ambient, c);
        glMaterialfv(side, GL_AMBIENT, c);
        toFloats(diffuse, c);
        glMaterialfv(side, GL_DIFFUSE, c);
        toFloats(specular, c);
        glMaterialfv(side, GL_SPECULAR, c);
        toFloats(emissive, c);
        glMaterialfv(side, GL_EMISSION, c);
        glMaterialf(side, GL_SHININESS, shininess);
    };
    face(GL_FRONT, s.frontAmbient, s.frontDiffuse, s.frontSpecular, s.frontEmissive, s.frontShininess);
    face(GL_BACK, s.backAmbient, s.backDiffuse, s.backSpecular, s.backEmissive, s.backShininess);
}

// ---- textures -----------------------------------------------------------------------

void renderGL::setTextureState(textureInstance& t)
{
    const int unit = t.unit;
    if (unit >= 0 && static_cast<std::size_t>(unit) < textureTable.size())
        t.clone(textureTable[static_cast<std::size_t>(unit)].get());
    if (!makeCurrentContext() || unit < 0 || unit > 31)
        return;
    glActiveTextureARB(GL_TEXTURE0_ARB + static_cast<GLenum>(unit));
    TEXTURE::texture* texture = t.enabled ? t.getTexture() : nullptr;
    if (!texture) {
        glDisable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    bindTexture(texture);
    matrix4f matrix = t.textureTransform.world().cV();
    if (isRenderTargetTexture(texture))
        matrix.m[10] = -matrix.m[10];
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(matrix.m);

    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    GLfloat colour[4];
    toFloats(t.envColor, colour);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    GLenum wrap;
    if (lookUp(wrapTable, t.wrapS, wrap))
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    if (lookUp(wrapTable, t.wrapT, wrap))
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));

    GLenum value;
    if (t.applyMode == textureInstance::COMBINE) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        if (lookUp(combineTable, t.combineRgb, value))
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, static_cast<GLint>(value));
        if (lookUp(combineTable, t.combineAlpha, value))
            glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, static_cast<GLint>(value));
        static constexpr GLenum sourceRgb[3] = {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB};
        static constexpr GLenum sourceAlpha[3] = {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA};
        static constexpr GLenum operandRgb[3] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
        static constexpr GLenum operandAlpha[3] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
        for (int i = 0; i < 3; ++i)
            if (lookUp(sourceTable, t.sourceRgb[i], value))
                glTexEnvi(GL_TEXTURE_ENV, sourceRgb[i], static_cast<GLint>(value));
        for (int i = 0; i < 3; ++i)
            if (lookUp(sourceTable, t.sourceAlpha[i], value))
                glTexEnvi(GL_TEXTURE_ENV, sourceAlpha[i], static_cast<GLint>(value));
        for (int i = 0; i < 3; ++i)
            if (lookUp(operandTable, t.operandRgb[i], value))
                glTexEnvi(GL_TEXTURE_ENV, operandRgb[i], static_cast<GLint>(value));
        for (int i = 0; i < 3; ++i)
            if (lookUp(operandTable, t.operandAlpha[i], value))
                glTexEnvi(GL_TEXTURE_ENV, operandAlpha[i], static_cast<GLint>(value));
        if (t.scaleRgb >= 0 && t.scaleRgb < 3)
            glTexEnvf(GL_TEXTURE_ENV, GL_RGB_SCALE, scaleTable[static_cast<std::size_t>(t.scaleRgb)]);
        if (t.scaleAlpha >= 0 && t.scaleAlpha < 3)
            glTexEnvf(GL_TEXTURE_ENV, GL_ALPHA_SCALE, scaleTable[static_cast<std::size_t>(t.scaleAlpha)]);
    } else if (lookUp(envModeTable, t.applyMode, value)) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLint>(value));
    }
    applyTextureFilter(texture);
}

const renderer::textureInstance& renderGL::getCurrentTextureState(textureActive unit) const
{
    if (unit < 0 || static_cast<std::size_t>(unit) >= textureTable.size())
        return defaultTexture;
    return *textureTable[static_cast<std::size_t>(unit)];
}

// ---- current states -----------------------------------------------------------------

const alphastate& renderGL::getCurrentAlphaState() const { return currentAlpha; }
const clipPlanestate& renderGL::getCurrentClipPlaneStateState() const { return currentClipPlane; }
const blendstate& renderGL::getCurrentBlendState() const { return currentBlend; }
const cullstate& renderGL::getCurrentCullState() const { return currentCull; }
const lightingstate& renderGL::getCurrentLightingState() const { return currentLighting; }
const colorMaterialstate& renderGL::getCurrentColorMaterialState() const { return currentColorMaterial; }
const materialstate& renderGL::getCurrentMaterialState() const { return currentMaterial; }
const zbufferstate& renderGL::getCurrentZbufferState() const { return currentZbuffer; }
const colorbufferstate& renderGL::getCurrentColorBufferState() const { return currentColorBuffer; }
const viewportstate& renderGL::getCurrentViewportState() const { return currentViewport; }
const scissorstate& renderGL::getCurrentScissorState() const { return currentScissor; }
const wireframestate& renderGL::getCurrentWireFrameState() const { return currentWireFrame; }
const pointSizestate& renderGL::getCurrentPointSizeState() const { return currentPointSize; }
const fogState& renderGL::getCurrentFogState() const { return currentFog; }

// ---- default state ------------------------------------------------------------------

void renderGL::applyDefaultState()
{
    const unsigned units = getMaxTextureUnits();
    getMaxLight();
    setTransformState(matrix4f::IDENTITY());
    setCameraState(matrix4f::IDENTITY(), matrix4f::IDENTITY());
    updateFrustum();

    colorbufferstate colourBuffer(true);
    setColorBufferState(colourBuffer);
    renderTargetInstance window;
    beginScene(window);

    alphastate alpha;
    setAlphaState(alpha);
    clipPlanestate clipPlane;
    setClipPlaneState(clipPlane);
    blendstate blend;
    setBlendState(blend);
    cullstate cull;
    setCullState(cull);
    lightingstate lighting;
    setLightingState(lighting);
    lightTable.assign(32, lightstate());
    for (unsigned i = 0; i < 8; ++i)
        lightTable[i].lightSource = i;
    colorMaterialstate colourMaterial;
    setColorMaterialState(colourMaterial);
    materialstate material;
    setMaterialState(material);
    scissorstate scissor;
    setScissorState(scissor);
    wireframestate wireFrame;
    setWireFrameState(wireFrame);
    zbufferstate depth;
    setZbufferState(depth);
    pointSizestate pointSize(1.0f);
    setPointSizeState(pointSize);
    fogState fog;
    setFogState(fog);

    textureTable.clear();
    const unsigned entries = units > 16 ? units : 16;
    for (unsigned i = 0; i < entries; ++i) {
        textureTable.push_back(std::make_unique<textureInstance>(nullptr));
        textureTable.back()->unit = static_cast<int>(i);
    }
    // Every unit but the last reported one; none when no unit is reported.
    for (unsigned i = 0; i + 1 < units; ++i) {
        textureInstance t(nullptr);
        t.unit = static_cast<int>(i);
        setTextureState(t);
    }
}

} // namespace VYR::RENDERING
