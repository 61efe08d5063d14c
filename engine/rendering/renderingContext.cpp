/*
 * Builds the bundle of stacks, storages and renderer pointers that drawing code receives, and lets
 * several contexts hold the same bundle. Copying, assignment and shareFrom hand over the shared
 * pointers, so a push or a stored resource made through one context shows in the others. Position
 * and size stay separate values in each context.
 */
#include "engine/rendering/renderingContext.h"

#include "engine/core/fontStorage.h"
#include "engine/rendering/renderTargetStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/font.h"
#include "engine/rendering/renderStateStack.h"

namespace VYR::RENDERING {

// Members initialise in declaration order, and textures is declared before renderTargets, so the
// storage exists when textures.get() passes its raw pointer on. Without a maker the mesh or
// particle storage is null, and installing a maker later does not fill it.
renderingContext::renderingContext(renderer* r, audioRenderer* a)
    : transforms(std::make_shared<transformStack>(r))
    , cameras(std::make_shared<cameraStack>(r))
    , meshes(meshStorageMaker.make ? meshStorageMaker.make(r) : nullptr)
    , textures(std::make_shared<CORE::textureStorage>(r))
    , particleSystems(particleSystemStorageMaker.make ? particleSystemStorageMaker.make(r) : nullptr)
    , fonts(std::make_shared<CORE::fontStorage>(r))
    , renderTargets(std::make_shared<CORE::renderTargetStorage>(textures.get()))
    , renderStates(std::make_shared<RENDERSTATE::renderStateStack>(r))
    , render(r)
    , audio(a)
{
    x = 0;
    y = 0;
}

renderingContext::renderingContext(const renderingContext& other)
    : x(static_cast<int>(other.x))
    , y(static_cast<int>(other.y))
    , width(static_cast<int>(other.width))
    , height(static_cast<int>(other.height))
    , transforms(other.transforms)
    , cameras(other.cameras)
    , meshes(other.meshes)
    , textures(other.textures)
    , particleSystems(other.particleSystems)
    , fonts(other.fonts)
    , renderTargets(other.renderTargets)
    , renderStates(other.renderStates)
    , render(other.render)
    , audio(other.audio)
{
}

renderingContext& renderingContext::operator=(const renderingContext& other)
{
    if (this != &other) {
        shareFrom(other);
        x = static_cast<int>(other.x);
        y = static_cast<int>(other.y);
        width = static_cast<int>(other.width);
        height = static_cast<int>(other.height);
    }
    return *this;
}

renderingContext::~renderingContext() = default;

// Replacing a shared pointer frees the old stack or storage if this context was its last holder.
// Position and size are left alone, which is why operator= copies them itself.
void renderingContext::shareFrom(const renderingContext& host)
{
    transforms = host.transforms;
    cameras = host.cameras;
    meshes = host.meshes;
    textures = host.textures;
    particleSystems = host.particleSystems;
    fonts = host.fonts;
    renderTargets = host.renderTargets;
    renderStates = host.renderStates;
    render = host.render;
    audio = host.audio;
}

bool renderingContext::discard()
{
    // The clears act on the shared objects, so contexts sharing them find them empty too, though
    // their own x and y stay.
    renderStates->clear();
    transforms->clear();
    cameras->clear();
    if (meshes && meshStorageMaker.clear)
        meshStorageMaker.clear(*meshes);
    textures->clear();
    if (particleSystems && particleSystemStorageMaker.clear)
        particleSystemStorageMaker.clear(*particleSystems);
    renderTargets->clear();
    fonts->clear();
    x = 0;
    y = 0;
    return true;
}

} // namespace VYR::RENDERING
