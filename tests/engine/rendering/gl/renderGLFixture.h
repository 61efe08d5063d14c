// A display test with a renderGL whose context is created on the fixture's
// window and initialised; deleted again at the end.
#pragma once

#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/lightingStates.h"
#include "tests/support/displayFixture.h"

namespace testing_support {

class renderGLFixture : public plat::testing::DisplayFixture {
protected:
    void SetUp() override
    {
        DisplayFixture::SetUp();
        if (IsSkipped())
            return;
        bool recreate = false;
        ASSERT_TRUE(gl.createContext(hwnd_, hwnd_, recreate));
        ASSERT_TRUE(gl.init());
    }
    void TearDown() override
    {
        if (gl.hasContext())
            gl.deleteContext();
        DisplayFixture::TearDown();
    }

    VYR::RENDERING::renderGL gl;
};

// Light 0, directional along +z of the camera in force, with a diffuse grey
// and neither ambient nor specular light.
inline void setLightAlongView(VYR::RENDERING::RENDERSTATE::lightstate& light, unsigned char grey)
{
    using VYR::CORE::color;
    using matrix4f = VYR::MATH::matrix4<float>;
    light.set(0, VYR::RENDERING::RENDERSTATE::lightstate::DIRECTIONAL, true, color(0, 0, 0, 255),
        color(grey, grey, grey, 255), color(0, 0, 0, 255), {0, 0, 1}, {0, 0, 0}, 0, 180, 1, 0, 0, matrix4f::IDENTITY(),
        matrix4f::IDENTITY(), true);
}

// Both faces reflect diffuse light only, all of it.
inline void setWhiteDiffuse(VYR::RENDERING::RENDERSTATE::materialstate& material)
{
    material.set({0, 0, 0, 255}, {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, 0, {0, 0, 0, 255},
        {0, 0, 0, 255}, {255, 255, 255, 255}, {0, 0, 0, 255}, 0);
}

} // namespace testing_support
