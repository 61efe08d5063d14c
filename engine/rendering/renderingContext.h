// What every render and update operation receives: the window's renderer,
// the camera, transform and render-state stacks that nested scene nodes push
// onto, the window's resource storages, and the drawing area's x, y, width
// and height in pixels. The engine
// window builds one and deletes it; the window procedure and full screen
// set the size.
//
// The stacks and storages are held by shared ownership: a copy shares them
// (and the renderers) and copies the four field values, and each is freed
// when the last context holding it goes. A context that works inside a host
// window's (a GUI window) takes over the host's with shareFrom.
#pragma once

#include "engine/rendering/audioRenderer.h"
#include "engine/rendering/renderer.h"
#include "engine/system/field.h"

#include <memory>

namespace VYR::CORE {
template <class FONT> class fontStorageOf;
template <class SYSTEM> class particleSystemStorageOf;
class meshStorage;
class renderTargetStorage;
class textureStorage;
} // namespace VYR::CORE
namespace VYR::GUI {
class font;
}
namespace VYR::EFFECT {
class particleSystem;
}
namespace VYR::CORE {
using fontStorage = fontStorageOf<VYR::GUI::font>;
using particleSystemStorage = particleSystemStorageOf<VYR::EFFECT::particleSystem>;
} // namespace VYR::CORE

namespace VYR::RENDERING {

class cameraStack;
class transformStack;
namespace RENDERSTATE {
class renderStateStack;
}

// How a rendering context makes and empties a storage of a library above it.
template <class STORAGE> struct storageMaker {
    std::shared_ptr<STORAGE> (*make)(renderer* r) = nullptr;
    void (*clear)(STORAGE& storage) = nullptr;
};

class renderingContext {
public:
    // Creates the transform and camera stacks, the storages and the
    // render-state stack for r; x and y are set to 0 with notification.
    renderingContext(renderer* r, audioRenderer* a);
    renderingContext(const renderingContext& other);
    renderingContext& operator=(const renderingContext& other);
    virtual ~renderingContext();

    renderer* getRenderer() const { return render; }
    audioRenderer* getAudioRenderer() const { return audio; }
    cameraStack* getCameraStack() const { return cameras.get(); }
    transformStack* getTransformStack() const { return transforms.get(); }
    RENDERSTATE::renderStateStack* getRenderStateStack() const { return renderStates.get(); }
    // The window's textures: texture nodes, skins and render targets find
    // their textures here.
    CORE::textureStorage* getTextureStorage() const { return textures.get(); }
    // The window's meshes, drawn by geometry nodes.
    CORE::meshStorage* getMeshStorage() const { return meshes.get(); }
    // The window's render targets, textures of the texture storage that
    // render-target nodes draw into.
    CORE::renderTargetStorage* getRenderTargetStorage() const { return renderTargets.get(); }
    // The window's GUI fonts by id ("ID_FONT1" is the window's default).
    CORE::fontStorage* getFontStorage() const { return fonts.get(); }
    // The window's particle systems, drawn by particle-system nodes.
    CORE::particleSystemStorage* getParticleSystemStorage() const { return particleSystems.get(); }

    // Drops this context's own stacks and storages and shares host's
    // instead, with its renderers.
    void shareFrom(const renderingContext& host);

    // Clears the render-state, transform and camera stacks to their bottom
    // entries (nothing reaches the renderer), empties the storages and sets
    // x and y to 0. The window calls it when it is de-initialised, while its
    // renderer still exists; width and height stay.
    virtual bool discard();

    // The mesh and particle-system storages belong to libraries above the
    // renderer: each of them installs here how a context makes and empties
    // its storage (meshStorage.cpp, particleSystem.cpp), once the program
    // links it. A context made without the maker holds no such storage.
    static inline storageMaker<CORE::meshStorage> meshStorageMaker;
    static inline storageMaker<CORE::particleSystemStorage> particleSystemStorageMaker;

    SYSTEM::field<int> x;
    SYSTEM::field<int> y;
    SYSTEM::field<int> width;
    SYSTEM::field<int> height;

private:
    std::shared_ptr<transformStack> transforms;
    std::shared_ptr<cameraStack> cameras;
    std::shared_ptr<CORE::meshStorage> meshes;
    std::shared_ptr<CORE::textureStorage> textures;
    std::shared_ptr<CORE::particleSystemStorage> particleSystems;
    std::shared_ptr<CORE::fontStorage> fonts;
    std::shared_ptr<CORE::renderTargetStorage> renderTargets;
    std::shared_ptr<RENDERSTATE::renderStateStack> renderStates;
    renderer* render;
    audioRenderer* audio;
};

} // namespace VYR::RENDERING
