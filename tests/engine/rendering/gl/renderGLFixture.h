// A display test with a renderGL whose context is created on the fixture's
// window and initialised; deleted again at the end.
#pragma once

#include "engine/rendering/gl/renderGL.h"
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

} // namespace testing_support
