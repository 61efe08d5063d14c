// The base of every window of the application, operating-system windows and
// the work windows the GUI toolkit draws inside them alike: its own scene
// (a scene controller that owns the nodes), an optional trackball camera and
// one fixed list of virtual operations that the window layer, the state
// engines, the toolbar items and the wizard frames call. Tools override
// these operations by position, so their order is part of the contract.
//
// Each direct subclass supplies setProjection.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scenegraph/node.h"
// The controller's typed getters need every node class it offers.
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/freeCamNode.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/scene/geometryInstance.h"
#include "engine/scene/particleSystemInstance.h"
#include "engine/scene/shellNode.h"
#include "engine/scene/terrain/terrain.h"
#include "engine/scene/sgController.h"
#include "engine/system/flags.h"
#include "platform/win/types.h"

namespace VYR::GUI {
class widget;
}
namespace VYR::SYSTEM {
class winBase;
namespace INPUT {
class inputEvent;
}
} // namespace VYR::SYSTEM

class applicationInterface;

class winInterface {
public:
    using inputEvent = VYR::SYSTEM::INPUT::inputEvent;

    // The six axis views of setViewPreset.
    enum VIEW_PRESET : int {
        VIEW_TOP = 0,
        VIEW_BOTTOM,
        VIEW_RIGHT,
        VIEW_LEFT,
        VIEW_FRONT,
        VIEW_REAR,
        VIEW_PRESET_COUNT
    };
    // Distance of the eye from the origin in a preset, and the trackball's
    // scale factor after a preset or a view reset.
    static constexpr float PRESET_DISTANCE = 3.0f;
    static constexpr float PRESET_SCALE = 5.0f;

    // host: the window's own engine-window part, through which the scene
    // reaches its rendering and update contexts. camera may be null or
    // another window's; it is never owned.
    winInterface(VYR::SYSTEM::winBase* host, VYR::CAM::trackballNode* camera);
    virtual ~winInterface();
    winInterface(const winInterface&) = delete;
    winInterface& operator=(const winInterface&) = delete;

    // --- the operations, in their fixed order --------------------------------
    // Builds the scene and ends with loadGui, returning its result.
    virtual bool initScene() { return true; }
    virtual void applyLanguage() { }
    virtual void resize() { }
    // Updates the scene when the root exists and is not disabled; always true.
    virtual bool update();
    // The projection for isPerspective, then the scene unless the root is
    // missing or disabled.
    virtual void render();
    // Arguments ignored; activate.
    virtual void callActivate(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { activate(); }
    virtual void activate() { }
    virtual bool isReady() { return true; }
    // Clears working data; overrides call their base first.
    virtual void reset() { }
    virtual void setProjection(bool perspective) = 0;
    // True with a camera whose projection is perspective.
    virtual bool isPerspective();
    // view 0..5 (VIEW_PRESET): the camera looks at the origin from distance
    // 3 on the axis, pan zero, scale 5; constrained turns about that axis
    // only. Nothing without a camera or for another view.
    virtual void setViewPreset(int view, bool constrained);
    // +1 (true) or -1 as a wheel step.
    virtual void magnifyStep(bool direction);
    virtual void magnify(float amount);
    // Rotation and pan reset, scale 5, the rotation mode (and axis) kept.
    virtual void resetView();
    // Toolbar targets: the clicked widget's value selects the preset
    // (truncated toward zero), the projection (0 parallel) or the magnify
    // direction (0 in).
    virtual void onViewPresetClick(const inputEvent* event);
    virtual void onViewPresetConstrainedClick(const inputEvent* event);
    virtual void onProjectionClick(const inputEvent* event);
    virtual void onMagnifyClick(const inputEvent* event);
    virtual void onResetViewClick(const inputEvent* event);
    // Loads the window's GUI and wires it; false fails the window's creation.
    virtual bool loadGui() { return true; }
    // Draws models and measurements; in tool scenes, inside the camera and
    // model transform as the render callback of modelRoot.
    virtual void renderOverlay() { }

    // --- members --------------------------------------------------------------
    VYR::CAM::trackballNode* camera = nullptr;
    void* reserved = nullptr;
    VYR::RENDERING::transformState* modelTransform = nullptr;
    applicationInterface* application = nullptr;
    VYR::SG::sgController sceneController;
    VYR::SYSTEM::flags<int> stateFlags;
    // The window a modal window disables while it is open.
    plat::win::HWND ownerWindowHandle = 0;
    std::uintptr_t ownerWindow = 0;
    // Tools register it in their scene as "cube"; the models hang below it.
    VYR::SG::node modelRoot;
    // The window's command widgets, shown by a hosting wizard; not owned.
    std::vector<VYR::GUI::widget*> childList;

protected:
    // For windows that are their own host: the host part exists only once
    // the subclass's bases are built.
    void setHost(VYR::SYSTEM::winBase* window);
    // The projection body every direct subclass shares: with a camera, a
    // perspective or parallel projection (field of view 45, near 0.01,
    // far 20) for the host's drawing area; an empty drawing area counts as
    // square.
    void setCameraProjection(bool perspective);

    VYR::SYSTEM::winBase* host;

private:
    // The clicked widget's value; 0 without a widget.
    static float clickedValue(const inputEvent* event);
};
