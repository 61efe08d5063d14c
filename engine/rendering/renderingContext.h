// The per-window drawing context: the renderer, the audio renderer and the
// drawing area's x, y, width and height in pixels. The engine window builds
// one and deletes it; the window procedure and full screen set the size, and
// window creation and snapshots read it. The camera, transform and
// render-state stacks and the window's resource storages join it with the
// rendering-context and storage classes.
#pragma once

#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/renderer.h"
#include "engine/system/field.h"

namespace VYR::RENDERING {

class renderingContext {
public:
    renderingContext(renderer* r, audioRenderer* a)
        : render(r)
        , audio(a)
    {
    }
    virtual ~renderingContext() = default;
    renderingContext(const renderingContext&) = delete;
    renderingContext& operator=(const renderingContext&) = delete;

    renderer* getRenderer() const { return render; }
    audioRenderer* getAudioRenderer() const { return audio; }

    // Releases the context's GPU objects when its window is erased.
    virtual bool discard() { return true; }

    SYSTEM::field<int> x;
    SYSTEM::field<int> y;
    SYSTEM::field<int> width;
    SYSTEM::field<int> height;

private:
    renderer* render;
    audioRenderer* audio;
};

} // namespace VYR::RENDERING
