// A GUI window under Xvfb whose scene draws edit-mesh nodes through an
// identity camera (model x, y in [-1, 1] across the viewport), for the
// node and shape display tests.
#pragma once

#include "engine/editing/editMeshNode.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

namespace node_display {

using namespace gui_display;

inline const char* const emptyDescriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

class nodeDisplayFixture : public guiDisplayFixture {
protected:
    explicit nodeDisplayFixture(const char* name) : guiDisplayFixture(name, emptyDescriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        camera.initProjectionMatrix(VYR::MATH::matrix4<float>());
        camera.initViewMatrix(VYR::MATH::matrix4<float>());
        window->scene = [this] {
            VYR::RENDERING::renderingContext* rc = window->getRenderingContext();
            rc->getCameraStack()->pushCameraState(&camera, true);
            drawScene(rc);
            rc->getCameraStack()->popCameraState(true);
            ++drawn;
        };
    }
    void TearDown() override
    {
        if (window)
            window->scene = nullptr;
        guiDisplayFixture::TearDown();
    }
    // The node under the fixture's render states.
    virtual void drawScene(VYR::RENDERING::renderingContext* rc) = 0;
    // Two more frames, then what the screen shows.
    pt::Capture frame()
    {
        const int target = drawn + 2;
        EXPECT_TRUE(pumpUntil([&] { return drawn >= target; }));
        return screen();
    }

    VYR::RENDERING::cameraState camera;
    VYR::MESH::EDITING::editMeshNode node;
    int drawn = 0;
};

} // namespace node_display
