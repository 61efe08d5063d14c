// Headless support for the scene tests: a window double that keeps the
// delegates registered with it and delivers events to them, and a renderer
// that records what the scene asks of it (camera applications, frustum
// refreshes, cached buffers, drawn geometry) without GL.
#pragma once

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scenegraph/frustum.h"
#include "engine/system/inputContext.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winBase.h"
#include "tests/engine/rendering/recordingRenderer.h"

namespace sceneTesting {

using namespace VYR;

// Each override turns a call from the scene into a plain record that a test can read back. The
// state setters and the camera call run the base recorder first and then add their own entry,
// while the frustum, cache and draw overrides answer by themselves. Nothing in this class clears
// the records, so a test that wants the effect of one step compares counts before and after it or
// empties the containers itself.
class sceneRenderer : public testing_support::recordingRenderer {
public:
    int frustumUpdates = 0;
    std::array<CAM::frustumPlane, 6> planes{};
    std::vector<const RENDERING::vertexBuffer*> cachedBuffers;
    int bufferElementsCached = 0;
    struct drawCall {
        MATH::matrix4<float> world;
        DRAW_MODE mode;
        unsigned first, count;
        int declared; // the components the draw's declaration names
    };
    std::vector<drawCall> draws;
    std::vector<MATH::matrix4<float>> views; // every camera application
    // The last three-float position and normal elements cached, by component.
    std::map<int, std::vector<float>> elementFloats;
    // Every colour-material application (colour material, face) and every
    // material: front emissive, ambient, diffuse, specular, then the back
    // ones, and the front and back shininess.
    std::vector<std::array<int, 2>> colorMaterials;
    std::vector<std::array<CORE::color, 8>> materialColors;
    // Filled in step with materialColors, so the same index in both describes one material
    // application.
    std::vector<std::array<float, 2>> materialShininess;

    void setColorMaterialState(RENDERING::RENDERSTATE::colorMaterialstate& s) override
    {
        recordingRenderer::setColorMaterialState(s);
        colorMaterials.push_back({s.colorMaterial, s.faceMaterial});
    }
    void setMaterialState(RENDERING::RENDERSTATE::materialstate& s) override
    {
        recordingRenderer::setMaterialState(s);
        materialColors.push_back({s.frontEmissive.cV(), s.frontAmbient.cV(), s.frontDiffuse.cV(), s.frontSpecular.cV(),
            s.backEmissive.cV(), s.backAmbient.cV(), s.backDiffuse.cV(), s.backSpecular.cV()});
        materialShininess.push_back({s.frontShininess, s.backShininess});
    }

    void setCameraState(const matrix4f& projection, const matrix4f& view) override
    {
        recordingRenderer::setCameraState(projection, view);
        views.push_back(view);
    }
    void updateFrustum() override
    {
        ++frustumUpdates;
        // Planes come from the camera held at this moment and are written nowhere else in this
        // class. Before the first call they are all value-initialised.
        CAM::frustum::planesFromMatrix(camera.view().cV() * camera.proj().cV(), planes.data());
    }
    // The pointer leads into the member array, so planes fetched earlier change with the next
    // updateFrustum.
    CAM::frustumPlane* getFrustumPlane() override { return planes.data(); }
    bool isCachedVertexBuffer(const RENDERING::vertexBuffer* b) const override
    {
        return std::find(cachedBuffers.begin(), cachedBuffers.end(), b) != cachedBuffers.end();
    }
    bool cacheVertexBufferElement(
        RENDERING::vertexBuffer* b, RENDERING::vertexComponents c, void* data, unsigned count) override
    {
        // Counts calls, not buffers: caching positions and normals of one buffer adds two here but
        // a single entry to cachedBuffers.
        ++bufferElementsCached;
        using VD = RENDERING::vertexDeclaration;
        if ((c == VD::VC_POS3F || c == VD::VC_NOR3F) && data) {
            const float* f = static_cast<const float*>(data);
            // The count is in vertices, so 4 vertices copy 12 floats. The data must be tightly
            // packed, and assign replaces what an earlier buffer left for that component.
            elementFloats[static_cast<int>(c)].assign(f, f + 3 * count);
        }
        // Buffers are told apart by address alone and are not owned. The entry is made even for a
        // zero count, where the result is false.
        if (!isCachedVertexBuffer(b))
            cachedBuffers.push_back(b);
        return count > 0;
    }
    bool renderGeometry(const RENDERING::vertexDeclaration* d, const RENDERING::vertexBuffer*, DRAW_MODE mode,
        unsigned first, unsigned count) override
    {
        // The world matrix is copied at draw time, so later transform changes leave the record
        // intact. A null declaration is recorded as 0.
        draws.push_back({transform.world().cV(), mode, first, count, d ? d->getMaskComponent() : 0});
        return true;
    }
};

// An engine window without a system window: its rendering, update and input
// contexts are real; registered delegates are kept per type and called by
// fire (desktop) and fireAbsolute.
class fakeWindow : public SYSTEM::winBase {
public:
    using delegateList = std::list<SYSTEM::INPUT::inputEventDelegate>;

    // The base receives the address of render before that member is constructed, so the base
    // constructor may keep the pointer but must not use the renderer.
    explicit fakeWindow(int width = 320, int height = 240) : winBase(&render, nullptr)
    {
        renderContext = new RENDERING::renderingContext(&render, nullptr);
        renderContext->width = width;
        renderContext->height = height;
        input = new SYSTEM::INPUT::inputContext;
        render.viewport.set(0, 0, width, height, false, RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    }
    ~fakeWindow() override
    {
        // Both contexts are owned here and go in the destructor body, while render, which
        // renderContext was given, is still alive.
        delete input;
        delete renderContext;
    }

    void fire(SYSTEM::INPUT::EVENT_TYPE type, float x, float y, float wheel = 0)
    {
        SYSTEM::INPUT::inputEvent e(type, x, y, 0, 0, wheel);
        // Iterating over a copy lets a callback register or unregister delegates without breaking
        // the loop. One removed during delivery still gets this event, and one added waits for the
        // next. All of them share the same event object.
        for (const auto& d : delegateList(desktop[type]))
            d.invoke(&e);
    }
    void fireAbsolute(SYSTEM::INPUT::EVENT_TYPE type, float x, float y)
    {
        SYSTEM::INPUT::inputEvent e(type, x, y, 0, 0, 0);
        for (const auto& d : delegateList(absolute[type]))
            d.invoke(&e);
    }
    // Sums both tables over every event type: two desktop delegates and one absolute give 3. A
    // delegate registered twice counts twice, so a return to the earlier total shows that
    // registrations were undone.
    std::size_t registrations() const
    {
        std::size_t n = 0;
        for (int t = 0; t < SYSTEM::INPUT::EVENT_TYPE_COUNT; ++t)
            n += desktop[t].size() + absolute[t].size();
        return n;
    }
    void setElapsed(unsigned int ms) { frameTiming->updateElapsedTime = ms; }

    sceneRenderer render;
    delegateList desktop[SYSTEM::INPUT::EVENT_TYPE_COUNT];
    delegateList absolute[SYSTEM::INPUT::EVENT_TYPE_COUNT];
    // Independent of the window size: the default 320 by 240 viewport has its middle at 160, 120,
    // not here.
    MATH::point2<float> centre{400, 300};

    void registerAbsoluteInputEventCallBack(SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d) override
    {
        // The list stores its own copy and does not look for duplicates, so each registration
        // needs its own removal.
        absolute[t].push_back(d);
    }
    void unRegisterAbsoluteInputEventCallBack(
        SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d) override
    {
        remove(absolute[t], d);
    }
    void registerInputEventCallBack(SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d) override
    {
        desktop[t].push_back(d);
    }
    void unRegisterInputEventCallBack(SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d) override
    {
        remove(desktop[t], d);
    }
    MATH::point2<float> getAbsoluteBaricenter() override { return centre; }

    void showButtonClose(bool) override { }
    bool isButtonClose() const override { return false; }
    void showButtonRestore(bool) override { }
    bool isButtonRestore() const override { return false; }
    void showButtonMinimized(bool) override { }
    bool isButtonMinimized() const override { return false; }
    void setResizable(bool) override { }
    void setMousePosition(const MATH::point2<float>&) override { }
    void setMousePosition(float, float) override { }
    void registerDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate&) override { }
    void unRegisterDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate&) override { }
    void setMouseCursor(HICON) override { }
    void setPreviousMouseCursor() override { }
    // Returned by reference, hence the member; both cursor getters give the same handle, which the
    // setters leave untouched.
    const HICON& getMouseCursor() const override { return cursor; }
    const HICON& getPreviousMouseCursor() const override { return cursor; }

private:
    // Drops only the first delegate that equals1 matches, and does nothing if there is none.
    static void remove(delegateList& list, const SYSTEM::INPUT::inputEventDelegate& d)
    {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->equals1(d)) {
                list.erase(it);
                // Leaving at once matters, because erase has invalidated the iterator the loop
                // would advance.
                return;
            }
        }
    }
    HICON cursor{};
};

} // namespace sceneTesting
