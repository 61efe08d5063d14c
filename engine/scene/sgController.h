// The scene graph of one window: stores the window's nodes by name, offers a
// factory for the engine's node classes, looks nodes up by name and class, and
// runs update and render on a chosen root every tick. It does not build the
// tree: the caller connects the stored nodes to each other with the linker's
// connect operations (child to parent) and names one of them the root.
//
// The controller owns every node it created or adopted (one shared pointer
// each); a node dies when its last shared pointer goes: on erase, discard or
// the controller's destruction. The root is not an owning pointer.
#pragma once

#include <memory>
#include <string>

#include "engine/system/storage.h"
#include "engine/scenegraph/node.h"
#include "engine/system/sharedPointer.h"

namespace VYR::SYSTEM {
class winBase;
}
namespace VYR::RENDERING {
class cameraState;
class transformState;
namespace INSTANCING {
class geometryInstance;
class particleSystemInstance;
class renderTargetInstance;
class textureInstance;
} // namespace INSTANCING
namespace RENDERSTATE {
class alphastate;
class blendstate;
class clipPlanestate;
class colorbufferstate;
class colorMaterialstate;
class cullstate;
class fogState;
class lightstate;
class lightingstate;
class materialstate;
class pointSizestate;
class scissorstate;
class viewportstate;
class wireframestate;
class zbufferstate;
} // namespace RENDERSTATE
} // namespace VYR::RENDERING
namespace VYR::TERRAIN {
class terrain;
}
namespace VYR::CAM {
class trackballNode;
class freeCamNode;
class firstPersonCamNode;
} // namespace VYR::CAM

namespace VYR::SG {

class shellNode;
class pickRayNode;

class sgController {
public:
    using nodePointer = SYSTEM::sharedPointer<node>;

    // --- construction ------------------------------------------------------------
    // Nodes built by the factories are bound to window's contexts.
    explicit sgController(SYSTEM::winBase* window);
    // The copy shares the nodes (one more shared pointer each), window and root.
    sgController(const sgController& other);
    sgController& operator=(const sgController& other);
    // discard.
    virtual ~sgController();
    // Releases the nodes one at a time in the order they were stored, then
    // clears the root.
    void discard();

    // --- storing and removing -------------------------------------------------------
    // Stores n under name and writes the name into its id. An empty or taken
    // name refuses it: the node is destroyed and null returned. The pointer is
    // taken by unique_ptr so the transfer, and the destruction on refusal, are
    // explicit at the call site.
    node* addNode(std::unique_ptr<node> n, const std::string& name);
    // Releases the controller's share of the node; clears root when it was
    // the root. False for an empty or unknown name.
    bool erase(const std::string& name);
    bool isValid(const std::string& name) const;

    // --- root and ticks ------------------------------------------------------------
    node* getRoot() { return root; }
    const node* getRoot() const { return root; }
    // True when r is not null.
    bool setRoot(node* r);
    // The node of that name, or null (then false).
    bool setRoot(const std::string& name);
    // The root's update (window's rendering and update contexts) unless the
    // root is null or disabled.
    void update();
    // The root's render unless the root is null or disabled.
    void render();

    // --- look-up -------------------------------------------------------------------
    // Null for an empty or unknown name. The typed getters test the node's
    // class and return null for a node of another class.
    node* getNode(const std::string& name);
    const node* getNode(const std::string& name) const;
    template <class T> T* getNodeAs(const std::string& name) { return dynamic_cast<T*>(getNode(name)); }
    template <class T> const T* getNodeAs(const std::string& name) const
    {
        return dynamic_cast<const T*>(getNode(name));
    }

#define VYR_SG_TYPED_GETTER(getter, type)                                                                              \
    type* getter(const std::string& name) { return getNodeAs<type>(name); }                                            \
    const type* getter(const std::string& name) const { return getNodeAs<type>(name); }
    VYR_SG_TYPED_GETTER(getShellNode, shellNode)
    VYR_SG_TYPED_GETTER(getPickRayNode, pickRayNode)
    VYR_SG_TYPED_GETTER(getTrackballNode, CAM::trackballNode)
    VYR_SG_TYPED_GETTER(getFreeCamNode, CAM::freeCamNode)
    VYR_SG_TYPED_GETTER(getFirstPersonCamNode, CAM::firstPersonCamNode)
    VYR_SG_TYPED_GETTER(getCameraStateNode, RENDERING::cameraState)
    VYR_SG_TYPED_GETTER(getTransformStateNode, RENDERING::transformState)
    VYR_SG_TYPED_GETTER(getAlphaStateNode, RENDERING::RENDERSTATE::alphastate)
    VYR_SG_TYPED_GETTER(getBlendStateNode, RENDERING::RENDERSTATE::blendstate)
    VYR_SG_TYPED_GETTER(getClipPlaneStateNode, RENDERING::RENDERSTATE::clipPlanestate)
    VYR_SG_TYPED_GETTER(getColorBufferStateNode, RENDERING::RENDERSTATE::colorbufferstate)
    VYR_SG_TYPED_GETTER(getColorMaterialStateNode, RENDERING::RENDERSTATE::colorMaterialstate)
    VYR_SG_TYPED_GETTER(getCullStateNode, RENDERING::RENDERSTATE::cullstate)
    VYR_SG_TYPED_GETTER(getFogStateNode, RENDERING::RENDERSTATE::fogState)
    VYR_SG_TYPED_GETTER(getLightStateNode, RENDERING::RENDERSTATE::lightstate)
    VYR_SG_TYPED_GETTER(getLightingStateNode, RENDERING::RENDERSTATE::lightingstate)
    VYR_SG_TYPED_GETTER(getMaterialStateNode, RENDERING::RENDERSTATE::materialstate)
    VYR_SG_TYPED_GETTER(getPointSizeStateNode, RENDERING::RENDERSTATE::pointSizestate)
    VYR_SG_TYPED_GETTER(getScissorStateNode, RENDERING::RENDERSTATE::scissorstate)
    VYR_SG_TYPED_GETTER(getViewportStateNode, RENDERING::RENDERSTATE::viewportstate)
    VYR_SG_TYPED_GETTER(getWireFrameStateNode, RENDERING::RENDERSTATE::wireframestate)
    VYR_SG_TYPED_GETTER(getZbufferStateNode, RENDERING::RENDERSTATE::zbufferstate)
    VYR_SG_TYPED_GETTER(getRenderTargetStateNode, RENDERING::INSTANCING::renderTargetInstance)
    VYR_SG_TYPED_GETTER(getTextureStateNode, RENDERING::INSTANCING::textureInstance)
#undef VYR_SG_TYPED_GETTER
    // Out of line, so users need not see the geometry, particle-system and
    // terrain classes.
    RENDERING::INSTANCING::geometryInstance* getGeometryNode(const std::string& name);
    const RENDERING::INSTANCING::geometryInstance* getGeometryNode(const std::string& name) const;
    RENDERING::INSTANCING::particleSystemInstance* getParticleSystemNode(const std::string& name);
    const RENDERING::INSTANCING::particleSystemInstance* getParticleSystemNode(const std::string& name) const;
    TERRAIN::terrain* getTerrainNode(const std::string& name);
    const TERRAIN::terrain* getTerrainNode(const std::string& name) const;

    // --- factories: a new node stored under name, or null when the name is
    // refused (the node is destroyed) ------------------------------------------------
    shellNode* addShellNode(const std::string& name);
    pickRayNode* addPickRayNode(const std::string& name);
    // Bound to the window, its input context and its rendering context.
    CAM::trackballNode* addTrackballNode(const std::string& name);
    CAM::freeCamNode* addFreeCamNode(const std::string& name);
    // Registers its mouse look with the window.
    CAM::firstPersonCamNode* addFirstPersonCamNode(const std::string& name);
    // Bound to the window; build its tree with createTerrain.
    TERRAIN::terrain* addTerrainNode(const std::string& name);
    RENDERING::cameraState* addCameraStateNode(const std::string& name);
    RENDERING::transformState* addTransformStateNode(const std::string& name);
    RENDERING::RENDERSTATE::alphastate* addAlphaStateNode(const std::string& name);
    RENDERING::RENDERSTATE::blendstate* addBlendStateNode(const std::string& name);
    RENDERING::RENDERSTATE::clipPlanestate* addClipPlaneStateNode(const std::string& name);
    RENDERING::RENDERSTATE::colorbufferstate* addColorBufferStateNode(const std::string& name);
    RENDERING::RENDERSTATE::colorMaterialstate* addColorMaterialStateNode(const std::string& name);
    RENDERING::RENDERSTATE::cullstate* addCullStateNode(const std::string& name);
    RENDERING::RENDERSTATE::fogState* addFogStateNode(const std::string& name);
    RENDERING::RENDERSTATE::lightstate* addLightStateNode(const std::string& name);
    RENDERING::RENDERSTATE::lightingstate* addLightingStateNode(const std::string& name);
    RENDERING::RENDERSTATE::materialstate* addMaterialStateNode(const std::string& name);
    RENDERING::RENDERSTATE::pointSizestate* addPointSizeStateNode(const std::string& name);
    RENDERING::RENDERSTATE::scissorstate* addScissorStateNode(const std::string& name);
    RENDERING::RENDERSTATE::viewportstate* addViewportStateNode(const std::string& name);
    RENDERING::RENDERSTATE::wireframestate* addWireFrameStateNode(const std::string& name);
    RENDERING::RENDERSTATE::zbufferstate* addZbufferStateNode(const std::string& name);
    // Binds its ids in the window's mesh storage.
    RENDERING::INSTANCING::geometryInstance* addGeometryNode(const std::string& name);
    // Binds its ids in the window's particle-system storage.
    RENDERING::INSTANCING::particleSystemInstance* addParticleSystemNode(const std::string& name);
    // Binds its ids in the window's render-target storage.
    RENDERING::INSTANCING::renderTargetInstance* addRenderTargetStateNode(const std::string& name);
    // Binds its ids in the window's texture storage.
    RENDERING::INSTANCING::textureInstance* addTextureStateNode(const std::string& name);

    SYSTEM::winBase* getWindow() const { return window; }
    int getNodeCount() const { return nodes.getEntryCount(); }

private:
    sgController();
    // Stores n under name; false (n destroyed) when the name is refused.
    bool add(const std::string& name, std::unique_ptr<node> n);
    template <class T, class... Args> T* make(const std::string& name, Args&&... args);

    SYSTEM::winBase* window = nullptr;
    CORE::storage<nodePointer> nodes;
    node* root = nullptr;
};

} // namespace VYR::SG
