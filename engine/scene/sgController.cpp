/*
 * Keeps a window's scene nodes under unique names and starts each update and render at one chosen
 * root. The factories go through make, which checks the name and builds the node, and then add,
 * which hands it to the storage and writes its id. What a node needs from the window is fetched
 * when it is built, while update and render fetch the contexts again on each call. The root is a
 * plain pointer beside the storage, so erase and discard have to clear it themselves.
 */
#include "engine/scene/sgController.h"

#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/scene/geometryInstance.h"
#include "engine/scene/particleSystemInstance.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/freeCamNode.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/scene/shellNode.h"
#include "engine/windows/winBase.h"

namespace VYR::SG {

sgController::sgController() = default;

sgController::sgController(SYSTEM::winBase* w) : window(w) { nodes.clear(); }

// Nodes are shared, not cloned: a change made to a node through one controller shows in the other,
// and a node erased from one lives on while the other holds its share.
sgController::sgController(const sgController& other) : window(other.window), nodes(other.nodes), root(other.root) { }

sgController& sgController::operator=(const sgController& other)
{
    if (this != &other) {
        window = other.window;
        nodes = other.nodes;
        // The root has to move together with the nodes, since the old one may have belonged to the
        // set just replaced.
        root = other.root;
    }
    return *this;
}

sgController::~sgController() { discard(); }

void sgController::discard()
{
    while (nodes.getEntryCount() > 0) {
        // Entry 0 is removed on each pass until none is left. The name is copied first, so it does
        // not depend on the entry that erase is about to remove.
        const std::string oldest = nodes.getName(0);
        nodes.erase(oldest);
    }
    nodes.clear();
    root = nullptr;
}

// n must not be null, because its id is written after storing; addNode tests for that and make
// passes a node it has just built.
bool sgController::add(const std::string& name, std::unique_ptr<node> n)
{
    node* raw = n.get();
    // Ownership moves into the shared pointer before the storage sees it. After a successful
    // addEntry the storage has its own share, so raw stays valid when held goes out of scope.
    nodePointer held(n.release());
    if (!nodes.addEntry(name, held))
        return false; // held is the only share: the node goes with it
    raw->id = name;
    return true;
}

node* sgController::addNode(std::unique_ptr<node> n, const std::string& name)
{
    node* raw = n.get();
    // A null node is turned down before the storage is touched. After a refusal raw points to a
    // destroyed node, so null is returned in its place.
    return raw && add(name, std::move(n)) ? raw : nullptr;
}

// Shared path of the factories, defined here because only this source file instantiates it. Asking
// twice for a cull state named "a" builds one node; the second call returns null, and the first
// node stays as it was.
template <class T, class... Args> T* sgController::make(const std::string& name, Args&&... args)
{
    // A taken name is refused before anything is built, so a node that
    // registers with the window never does so in vain.
    if (name.empty() || nodes.isValid(name))
        return nullptr;
    auto n = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = n.get();
    return add(name, std::move(n)) ? raw : nullptr;
}

bool sgController::erase(const std::string& name)
{
    // The pointer has to be fetched before the entry goes, as the name finds nothing afterwards.
    const node* n = getNode(name);
    if (!nodes.erase(name))
        return false;
    // Only the address is compared, since the node may already be destroyed. The root is cleared
    // even when another shared pointer keeps the node alive.
    if (n && n == root)
        root = nullptr;
    return true;
}

bool sgController::isValid(const std::string& name) const { return nodes.isValid(name); }

// Takes any node, stored here or not, and no share in it, so the caller must see that it outlives
// its time as root.
bool sgController::setRoot(node* r)
{
    root = r;
    return root != nullptr;
}

bool sgController::setRoot(const std::string& name)
{
    // An unknown name drops the previous root too: with root "a", asking for a missing "b" returns
    // false, and update and render then do nothing.
    root = getNode(name);
    return root != nullptr;
}

void sgController::update()
{
    // The root's disabled flag is tested here and stops the whole pass, children included.
    if (!root || root->disabled)
        return;
    root->update(window ? window->getRenderingContext() : nullptr, window ? window->getUpdateContext() : nullptr);
}

void sgController::render()
{
    if (!root || root->disabled)
        return;
    // Without a window the root still renders, but with a null context, so nodes have to cope with
    // one.
    root->render(window ? window->getRenderingContext() : nullptr);
}

// The pointer is borrowed: it is good only as long as some shared pointer holds the node.
node* sgController::getNode(const std::string& name) { return name.empty() ? nullptr : nodes.getEntry(name).get(); }

const node* sgController::getNode(const std::string& name) const
{
    return name.empty() ? nullptr : nodes.getEntry(name).get();
}

// ---- factories --------------------------------------------------------------------

shellNode* sgController::addShellNode(const std::string& name) { return make<shellNode>(name); }
// The constructor registers mouse callbacks with the window, which is why make must refuse a taken
// name before building.
pickRayNode* sgController::addPickRayNode(const std::string& name) { return make<pickRayNode>(name, window); }

CAM::trackballNode* sgController::addTrackballNode(const std::string& name)
{
    // Both contexts are read once, now; the controller does not pass on later changes. Without a
    // window all three arguments are null.
    return make<CAM::trackballNode>(
        name, window, window ? window->getInputContext() : nullptr, window ? window->getRenderingContext() : nullptr);
}

CAM::freeCamNode* sgController::addFreeCamNode(const std::string& name) { return make<CAM::freeCamNode>(name, window); }

CAM::firstPersonCamNode* sgController::addFirstPersonCamNode(const std::string& name)
{
    return make<CAM::firstPersonCamNode>(name, window);
}

TERRAIN::terrain* sgController::addTerrainNode(const std::string& name) { return make<TERRAIN::terrain>(name, window); }

TERRAIN::terrain* sgController::getTerrainNode(const std::string& name) { return getNodeAs<TERRAIN::terrain>(name); }

const TERRAIN::terrain* sgController::getTerrainNode(const std::string& name) const
{
    return getNodeAs<TERRAIN::terrain>(name);
}

// This and the other state factories that pass only a name build default nodes, so the caller sets
// their values through the returned pointer.
RENDERING::cameraState* sgController::addCameraStateNode(const std::string& name)
{
    return make<RENDERING::cameraState>(name);
}

RENDERING::transformState* sgController::addTransformStateNode(const std::string& name)
{
    return make<RENDERING::transformState>(name);
}

namespace RS = RENDERING::RENDERSTATE;

RS::alphastate* sgController::addAlphaStateNode(const std::string& name) { return make<RS::alphastate>(name); }
RS::blendstate* sgController::addBlendStateNode(const std::string& name) { return make<RS::blendstate>(name); }
RS::clipPlanestate* sgController::addClipPlaneStateNode(const std::string& name)
{
    return make<RS::clipPlanestate>(name);
}
RS::colorbufferstate* sgController::addColorBufferStateNode(const std::string& name)
{
    return make<RS::colorbufferstate>(name);
}
RS::colorMaterialstate* sgController::addColorMaterialStateNode(const std::string& name)
{
    return make<RS::colorMaterialstate>(name);
}
RS::cullstate* sgController::addCullStateNode(const std::string& name) { return make<RS::cullstate>(name); }
RS::fogState* sgController::addFogStateNode(const std::string& name) { return make<RS::fogState>(name); }
RS::lightstate* sgController::addLightStateNode(const std::string& name) { return make<RS::lightstate>(name); }
RS::lightingstate* sgController::addLightingStateNode(const std::string& name) { return make<RS::lightingstate>(name); }
RS::materialstate* sgController::addMaterialStateNode(const std::string& name) { return make<RS::materialstate>(name); }
RS::pointSizestate* sgController::addPointSizeStateNode(const std::string& name)
{
    return make<RS::pointSizestate>(name);
}
RS::scissorstate* sgController::addScissorStateNode(const std::string& name) { return make<RS::scissorstate>(name); }
RS::viewportstate* sgController::addViewportStateNode(const std::string& name) { return make<RS::viewportstate>(name); }
RS::wireframestate* sgController::addWireFrameStateNode(const std::string& name)
{
    return make<RS::wireframestate>(name);
}
RS::zbufferstate* sgController::addZbufferStateNode(const std::string& name) { return make<RS::zbufferstate>(name); }

RENDERING::INSTANCING::geometryInstance* sgController::addGeometryNode(const std::string& name)
{
    RENDERING::renderingContext* context = window ? window->getRenderingContext() : nullptr;
    // A missing window or context does not stop the node from being made: it is stored with a null
    // storage and has no mesh to draw.
    return make<RENDERING::INSTANCING::geometryInstance>(name, context ? context->getMeshStorage() : nullptr);
}

RENDERING::INSTANCING::geometryInstance* sgController::getGeometryNode(const std::string& name)
{
    return getNodeAs<RENDERING::INSTANCING::geometryInstance>(name);
}

const RENDERING::INSTANCING::geometryInstance* sgController::getGeometryNode(const std::string& name) const
{
    return getNodeAs<RENDERING::INSTANCING::geometryInstance>(name);
}

RENDERING::INSTANCING::particleSystemInstance* sgController::addParticleSystemNode(const std::string& name)
{
    // Same fallback as for geometry nodes: no context means a null storage, which shot and bBox
    // both allow for.
    RENDERING::renderingContext* context = window ? window->getRenderingContext() : nullptr;
    return make<RENDERING::INSTANCING::particleSystemInstance>(
        name, context ? context->getParticleSystemStorage() : nullptr);
}

RENDERING::INSTANCING::particleSystemInstance* sgController::getParticleSystemNode(const std::string& name)
{
    return getNodeAs<RENDERING::INSTANCING::particleSystemInstance>(name);
}

const RENDERING::INSTANCING::particleSystemInstance* sgController::getParticleSystemNode(const std::string& name) const
{
    return getNodeAs<RENDERING::INSTANCING::particleSystemInstance>(name);
}

RENDERING::INSTANCING::renderTargetInstance* sgController::addRenderTargetStateNode(const std::string& name)
{
    RENDERING::renderingContext* context = window ? window->getRenderingContext() : nullptr;
    // The storage is picked at creation, so the window's rendering context should exist before
    // this call if the node is to bind anything.
    return make<RENDERING::INSTANCING::renderTargetInstance>(
        name, context ? context->getRenderTargetStorage() : nullptr);
}

RENDERING::INSTANCING::textureInstance* sgController::addTextureStateNode(const std::string& name)
{
    RENDERING::renderingContext* context = window ? window->getRenderingContext() : nullptr;
    return make<RENDERING::INSTANCING::textureInstance>(name, context ? context->getTextureStorage() : nullptr);
}

} // namespace VYR::SG
