// A renderer that records, in order, the state applications and frame calls
// it receives, and keeps copies of the viewport and scissor it was last
// given (the clipping of nested viewports and scissors reads them). Every
// other operation does nothing and reports false. No GL.
#pragma once

#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"

#include <string>
#include <vector>

namespace testing_support {

using namespace VYR::RENDERING;

// Stands in for a real renderer in tests of the state stacks. A test passes it to the code under
// test, then compares the calls list with the expected sequence and reads the public copies for
// details the strings leave out. The getters for viewport, scissor, camera, transform, light,
// texture and target return those copies; the other state getters return fixed defaults.
class recordingRenderer : public renderer {
public:
    // One string per recorded call, oldest first: a name, followed for some calls by a number, a
    // rectangle or on/off. The class only appends, so a test that wants just the later calls
    // clears the list itself.
    std::vector<std::string> calls;
    // Default constructed until the first setViewportState, so code that clips against it before
    // then sees the default rectangle.
    RENDERSTATE::viewportstate viewport;
    RENDERSTATE::scissorstate scissor;
    cameraState camera;
    transformState transform;
    // Copied in beginScene only; a clear on its own does not change it.
    INSTANCING::renderTargetInstance target;
    // The last light, texture instance, blend and depth states received.
    RENDERSTATE::lightstate light;
    // Starts without a texture storage. There is one slot for all units, so after unit 0 and then
    // unit 1 it holds the state of unit 1; the calls list shows both.
    INSTANCING::textureInstance lastTexture{nullptr};
    RENDERSTATE::blendstate blend;
    RENDERSTATE::zbufferstate zbuffer;
    std::string name = "Recording";

    void clear(renderTargetInstance& t) override { calls.push_back("clear " + rect(t)); }
    void beginScene(renderTargetInstance& t) override
    {
        // The argument of clone is the destination, so the caller's target is copied into the
        // member. A copy, not a pointer, keeps the values readable after the caller's object has
        // changed or gone.
        t.clone(&target);
        calls.push_back("beginScene " + rect(t));
    }
    // The target copy stays in place after the scene ends, so a test can still inspect it.
    void endScene(renderTargetInstance&) override { calls.push_back("endScene"); }
    void setAlphaState(RENDERSTATE::alphastate&) override { calls.push_back("alpha"); }
    void setClipPlaneState(RENDERSTATE::clipPlanestate& s) override
    {
        // Only the plane number is recorded; the plane's other settings are not kept.
        calls.push_back("clipPlane " + std::to_string(s.plane));
    }
    void setBlendState(RENDERSTATE::blendstate& s) override
    {
        s.clone(&blend);
        // The explicit std::string is needed: both operands would otherwise be character pointers,
        // which cannot be added. The blend factors are not in the entry and have to be read from
        // the copy.
        calls.push_back(std::string("blend ") + (s.enabled ? "on" : "off"));
    }
    void setCullState(RENDERSTATE::cullstate&) override { calls.push_back("cull"); }
    void setLightingState(RENDERSTATE::lightingstate&) override { calls.push_back("lighting"); }
    void setLightState(RENDERSTATE::lightstate& s) override
    {
        // All light sources share this one copy, so the last one applied wins. The number in the
        // entry tells them apart.
        s.clone(&light);
        calls.push_back("light " + std::to_string(s.lightSource));
    }
    void setColorMaterialState(RENDERSTATE::colorMaterialstate&) override { calls.push_back("colorMaterial"); }
    void setMaterialState(RENDERSTATE::materialstate&) override { calls.push_back("material"); }
    void setTextureState(textureInstance& s) override
    {
        s.clone(&lastTexture);
        // Unit 1 being switched off gives "texture 1 off". The parentheses keep the conditional
        // from taking the whole sum as its condition.
        calls.push_back("texture " + std::to_string(s.unit) + (s.enabled ? " on" : " off"));
    }
    void setZbufferState(RENDERSTATE::zbufferstate& s) override
    {
        // Tests read the depth settings from the member, as the entry holds just the name.
        s.clone(&zbuffer);
        calls.push_back("zbuffer");
    }
    void setColorBufferState(RENDERSTATE::colorbufferstate&) override { calls.push_back("colorBuffer"); }
    void setViewportState(RENDERSTATE::viewportstate& s) override
    {
        // The copy is what getCurrentViewportState hands out next, so a nested viewport applied
        // later sees this one as its surroundings.
        s.clone(&viewport);
        calls.push_back("viewport " + rect(s));
    }
    void setScissorState(RENDERSTATE::scissorstate& s) override
    {
        s.clone(&scissor);
        // Records the effective scissor rectangle, so a test can check the result of clipping
        // straight from the calls list.
        calls.push_back("scissor " + rect(s));
    }
    void setWireFrameState(RENDERSTATE::wireframestate&) override { calls.push_back("wireframe"); }
    void setPointSizeState(RENDERSTATE::pointSizestate&) override { calls.push_back("pointSize"); }
    void setFogState(RENDERSTATE::fogState&) override { calls.push_back("fog"); }
    // Returns a reference to the member, not a snapshot: a caller that keeps it sees the values
    // change with the next setViewportState.
    const RENDERSTATE::viewportstate& getCurrentViewportState() const override { return viewport; }
    const RENDERSTATE::scissorstate& getCurrentScissorState() const override { return scissor; }
    const std::string& getRenderName() const override { return name; }
    // Both parameters have the same type, so swapped arguments would compile unnoticed; projection
    // comes first. The entry carries no numbers, and tests compare the matrices through the camera
    // member.
    void setCameraState(const matrix4f& projection, const matrix4f& view) override
    {
        camera.proj() = projection;
        camera.view() = view;
        calls.push_back("camera");
    }
    void setTransformState(const matrix4f& world) override
    {
        // Only the latest world matrix is kept. For nested transforms the calls list shows how
        // many were applied, but not their values.
        transform.world() = world;
        calls.push_back("transform");
    }
    const cameraState& getCurrentCameraState() const override { return camera; }
    const transformState& getCurrentTransformState() const override { return transform; }
    // The source asked for is ignored: the answer is the last light received, whichever source it
    // was for.
    const RENDERSTATE::lightstate& getCurrentLightState(lightSource) const override { return light; }
    const textureInstance& getCurrentTextureState(textureActive) const override { return lastTexture; }
    const renderTargetInstance& getCurrentRenderTargetState() const override { return target; }
    // There are no frustum planes here, so code that culls against them has to cope with null.
    VYR::CAM::frustumPlane* getFrustumPlane() override { return nullptr; }

    // "x y w h" of an effective rectangle or a target's rectangle.
    template <class R> static std::string rect(const R& r)
    {
        // Chosen at compile time for each type, and the branch not taken is never instantiated, so
        // a type without computed members still compiles. Only computedX is tested for; a type
        // that has it must have the other three as well.
        if constexpr (requires { r.computedX; })
            return std::to_string(static_cast<int>(r.computedX)) + " " + std::to_string(static_cast<int>(r.computedY))
                + " " + std::to_string(static_cast<int>(r.computedWidth)) + " "
                + std::to_string(static_cast<int>(r.computedHeight));
        else
            return std::to_string(static_cast<int>(r.x)) + " " + std::to_string(static_cast<int>(r.y)) + " "
                + std::to_string(static_cast<int>(r.width)) + " " + std::to_string(static_cast<int>(r.height));
    }

    // The reference parameter is not written, so the caller's flag keeps the value it had.
    bool createContext(HDC dc, HWND hwnd, bool& recreateWindow) override { return false; }
    bool makeCurrentContext() override { return false; }
    bool deleteContext() override { return false; }
    void swapBuffers() override { }
    HDC getDC() override { return 0; }
    // The three limits are zero, so a loop that runs up to one of them makes no pass.
    unsigned getMaxTextureSize() const override { return 0; }
    unsigned getMaxTextureUnits() const override { return 0; }
    unsigned getMaxLight() const override { return 0; }
    VERTEXPROCESSING_TYPE getVertexProcessingType() override { return VP_BUFFER_OBJECTS; }
    // The answer is fixed, in line with setCurrentVertexProcessingType refusing every change.
    VERTEXPROCESSING_TYPE getCurrentVertexProcessingType() override { return VP_BUFFER_OBJECTS; }
    MULTISAMPLE_TYPE getMaxMultiSampleType() override { return MS_NONE; }
    MULTISAMPLE_TYPE getCurrentMultiSampleType() override { return MS_NONE; }
    // Code that asks sees a renderer that needs power-of-two sides.
    bool getTextureNonPowerOfTwo() const override { return false; }
    RENDER_TYPE getRenderType() override { return RENDER_OPENGL; }
    bool isSupportRenderTargetOnTexture() const override { return false; }
    bool setCurrentVertexProcessingType(VERTEXPROCESSING_TYPE type) override { return false; }
    bool setCurrentMultiSampleType(MULTISAMPLE_TYPE type) override { return false; }
    bool cacheRenderTargetOnTexture(renderTargetOnTexture* target) override { return false; }
    bool isCachedRenderTargetOnTexture(const renderTargetOnTexture* target) const override { return false; }
    bool discardRenderTargetOnTexture(renderTargetOnTexture* target) override { return false; }
    void resetDevice(renderingContext* context) override { }
    // Here and in the similar getters below, the state is a function-local static: it is built on
    // the first call, shared by all recorders and lives until the program ends, so the returned
    // reference stays valid. It does not follow the matching setter.
    const RENDERSTATE::alphastate& getCurrentAlphaState() const override
    {
        static const RENDERSTATE::alphastate s;
        return s;
    }
    const RENDERSTATE::clipPlanestate& getCurrentClipPlaneStateState() const override
    {
        static const RENDERSTATE::clipPlanestate s;
        return s;
    }
    // Gives the default state; the one last received is in the blend member.
    const RENDERSTATE::blendstate& getCurrentBlendState() const override
    {
        static const RENDERSTATE::blendstate s;
        return s;
    }
    const RENDERSTATE::cullstate& getCurrentCullState() const override
    {
        static const RENDERSTATE::cullstate s;
        return s;
    }
    const RENDERSTATE::lightingstate& getCurrentLightingState() const override
    {
        static const RENDERSTATE::lightingstate s;
        return s;
    }
    const RENDERSTATE::colorMaterialstate& getCurrentColorMaterialState() const override
    {
        static const RENDERSTATE::colorMaterialstate s;
        return s;
    }
    const RENDERSTATE::materialstate& getCurrentMaterialState() const override
    {
        static const RENDERSTATE::materialstate s;
        return s;
    }
    // As with blending, this is the default state and the received one is in the zbuffer member.
    const RENDERSTATE::zbufferstate& getCurrentZbufferState() const override
    {
        static const RENDERSTATE::zbufferstate s;
        return s;
    }
    const RENDERSTATE::colorbufferstate& getCurrentColorBufferState() const override
    {
        static const RENDERSTATE::colorbufferstate s;
        return s;
    }
    const RENDERSTATE::wireframestate& getCurrentWireFrameState() const override
    {
        static const RENDERSTATE::wireframestate s;
        return s;
    }
    const RENDERSTATE::pointSizestate& getCurrentPointSizeState() const override
    {
        static const RENDERSTATE::pointSizestate s;
        return s;
    }
    const RENDERSTATE::fogState& getCurrentFogState() const override
    {
        static const RENDERSTATE::fogState s;
        return s;
    }
    bool createFont(font* f) override { return false; }
    bool cacheFont(font* f) override { return false; }
    bool isCachedFont(const font* f) const override { return false; }
    bool discardFont(font* f) override { return false; }
    // Adds no entry, so text drawn between two states leaves no trace in the calls list.
    void renderText(const font* f, const std::string&, int, int, int, int, int, int) const override { }
    void updateFrustum() override { }
    // Reports failure without touching the texture, so nothing ever counts as uploaded through
    // this renderer.
    bool cacheTexture(texture* t) override { return false; }
    bool updateTexture(texture* t, const void* pixels) override { return false; }
    bool updateTexture(texture* t) override { return false; }
    bool discardTexture(texture* t) override { return false; }
    bool cacheVertexDeclaration(vertexDeclaration* declaration) override { return false; }
    bool cacheIndexBuffer(indexBuffer* buffer, unsigned short* indices, unsigned count) override { return false; }
    bool cacheIndexBuffer(indexBuffer* buffer, unsigned int* indices, unsigned count) override { return false; }
    bool cacheVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void* data, unsigned count) override
    {
        return false;
    }
    bool isCachedVertexDeclaration(const vertexDeclaration* declaration) const override { return false; }
    bool discardVertexDeclaration(vertexDeclaration* declaration) override { return false; }
    bool isCachedVertexBuffer(const vertexBuffer* buffer) const override { return false; }
    bool isCachedVertexBufferElement(const vertexBuffer* buffer, vertexComponents component) const override
    {
        return false;
    }
    bool isCachedIndexBuffer(const indexBuffer* buffer) const override { return false; }
    // The data pointer is left as it was, so a caller must check the result before writing through
    // it.
    bool lockVertexBufferElement(vertexBuffer* buffer, vertexComponents component, void*& data) override
    {
        return false;
    }
    bool unlockVertexBufferElement(vertexBuffer* buffer, vertexComponents component) override { return false; }
    bool discardIndexBuffer(indexBuffer* buffer) override { return false; }
    bool discardVertexBuffer(vertexBuffer* buffer) override { return false; }
    bool discardVertexBufferElement(vertexBuffer* buffer, vertexComponents component) override { return false; }
    // Draw calls are not recorded. A test that needs to see where a draw falls among the states
    // can push its own entry into calls from the node that draws.
    bool renderGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices, DRAW_MODE mode,
        unsigned first, unsigned count) override
    {
        return false;
    }
    // This overload takes an array of index buffers with a count for each; the one below takes a
    // single buffer.
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* buffers, unsigned bufferCount, DRAW_MODE mode, const unsigned* indexCounts) override
    {
        return false;
    }
    bool renderIndexedGeometry(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned indexCount) override
    {
        return false;
    }
    bool renderIndexedGeometryRange(const vertexDeclaration* declaration, const vertexBuffer* vertices,
        const indexBuffer* indices, DRAW_MODE mode, unsigned first, unsigned count) override
    {
        return false;
    }
    bool setVertexDeclaration(const vertexDeclaration* declaration) override { return false; }
    bool setVertexBuffer(const vertexBuffer* buffer) override { return false; }
    bool setIndexBuffer(const indexBuffer* buffer, DRAW_MODE mode, unsigned vertexCount, unsigned indexCount) override
    {
        return false;
    }
    bool draw(DRAW_MODE mode, unsigned first, unsigned count) override { return false; }
    // A caller that checks the result sees initialisation fail, yet the recording setters need no
    // init and work from construction on.
    bool init() override { return false; }
    // The pointer is not stored here or in the four calls below, so the recorder never refers to
    // an object after its owner has deleted it.
    void addTextureToDiscardList(texture* t) override { }
    void addVertexDeclarationToDiscardList(vertexDeclaration* declaration) override { }
    void addVertexBufferToDiscardList(vertexBuffer* buffer) override { }
    void addIndexBufferToDiscardList(indexBuffer* buffer) override { }
    void addFontToDiscardList(font* f) override { }
    // Nothing is ever queued, so there is nothing to release.
    void emptyDiscardList() override { }
};

} // namespace testing_support
