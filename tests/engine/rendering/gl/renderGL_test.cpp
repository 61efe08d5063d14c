/*
 * Checks, without opening a window, what a renderGL reports and accepts while it has no context,
 * and that the base audioRenderer's calls report success without producing anything.
 */
#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/gl/renderGL.h"
#include "platform/gl/context.h"

#include <gtest/gtest.h>

using VYR::RENDERING::audioRenderer;
using VYR::RENDERING::renderer;
using VYR::RENDERING::renderGL;

TEST(RenderGL, refusesNullHandlesAndNeverAsksForANewWindow)
{
    renderGL gl;
    // Starts as true so that the false expected below proves the failing call itself writes the
    // flag.
    bool recreate = true;
    EXPECT_FALSE(gl.createContext(0, 5, recreate));
    EXPECT_FALSE(recreate);
    recreate = true;
    EXPECT_FALSE(gl.createContext(5, 0, recreate));
    EXPECT_FALSE(recreate);
    EXPECT_EQ(gl.getRenderName(), "RenderGL");
    EXPECT_EQ(gl.getRenderType(), renderer::RENDER_OPENGL);
    EXPECT_FALSE(gl.makeCurrentContext());
    EXPECT_EQ(gl.getMemoryUsed(), 0u);
    // No drawing size taken yet.
    EXPECT_EQ(gl.getDeviceWidth(), 0);
    EXPECT_EQ(gl.getDeviceHeight(), 0);
    // With no context there is nothing to present, yet the call must return normally and leave the
    // count at 0.
    gl.swapBuffers();
    EXPECT_EQ(gl.getTriangleCount(), 0u);
}

TEST(RenderGL, processingAndSamplesMayBeChosenWithoutAContext)
{
    // A cap of 0 does not stop the MS_4 request below: without a context the choice is only
    // recorded, and createContext later lowers it to what the driver gives.
    plat::gl::setMaxSamples(0);
    renderGL gl;
    EXPECT_TRUE(gl.setCurrentVertexProcessingType(renderer::VP_SYSTEM_MEMORY));
    EXPECT_EQ(gl.getCurrentVertexProcessingType(), renderer::VP_SYSTEM_MEMORY);
    EXPECT_TRUE(gl.setCurrentMultiSampleType(renderer::MS_4));
    EXPECT_EQ(gl.getCurrentMultiSampleType(), renderer::MS_4);
    // Deleting forgets both choices, even with no context to delete.
    EXPECT_FALSE(gl.deleteContext());
    EXPECT_EQ(gl.getCurrentMultiSampleType(), renderer::MS_NONE);
    EXPECT_EQ(gl.getCurrentVertexProcessingType(), renderer::VP_BUFFER_OBJECTS);
    EXPECT_TRUE(gl.setCurrentMultiSampleType(renderer::MS_NONE));
}

TEST(AudioRenderer, everyCallSucceedsAndDoesNothing)
{
    audioRenderer audio;
    // Nonzero markers: a genSources that wrote ids would replace the 7 checked below.
    unsigned ids[2] = {7, 8};
    EXPECT_TRUE(audio.createContext());
    EXPECT_TRUE(audio.makeCurrentContext());
    audio.genSources(2, ids);
    audio.sourcePlay(ids[0]);
    EXPECT_EQ(ids[0], 7u);
    EXPECT_EQ(audio.getBuffersProcessed(ids[0]), 0);
    EXPECT_TRUE(audio.deleteContext());
}
