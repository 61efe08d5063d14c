// A window double whose rendering context draws into a buffer-recording
// renderer, and builders of small terrains.
#pragma once

#include <functional>

#include "engine/rendering/renderingContext.h"
#include "engine/scene/terrain/colorMap.h"
#include "engine/scene/terrain/heightMap.h"
#include "engine/scene/terrain/terrain.h"
#include "tests/engine/scene/bufferRecordingRenderer.h"
#include "tests/engine/windows/sceneFixture.h"

namespace terrainTesting {

using namespace VYR;

class bufferWindow : public sceneTesting::fakeWindow {
public:
    bufferWindow()
    {
        delete renderContext;
        renderContext = new RENDERING::renderingContext(&gl, nullptr);
    }
    ~bufferWindow() override
    {
        delete renderContext;
        renderContext = nullptr;
    }
    RENDERING::renderingContext* ctx() const { return renderContext; }

    RENDERING::bufferRecordingRenderer gl;
};

// A computed level-n height map of height(x, z) and a colour map of the
// same grid whose red and green bytes are x and z (mod 256).
inline void makeMaps(int level, const std::function<float(unsigned, unsigned)>& height, TERRAIN::MAP::heightMap& h,
    TERRAIN::MAP::colorMap& c)
{
    h.set(level, 0.0f);
    c.set(level, CORE::color());
    for (unsigned z = 0; z < h.getHeight(); ++z)
        for (unsigned x = 0; x < h.getWidth(); ++x) {
            h.setValue(x, z, height(x, z));
            c.setValue(x, z, CORE::color((unsigned char)x, (unsigned char)z, 7, 255));
        }
    h.compute();
}

} // namespace terrainTesting
