// The scene chain the small 3D windows share (previews and the six-view
// cells): drawn into the host's area, so its root is a viewport following
// the window's rendering context, then the background pass ("tra0",
// "orthoCam", "lighting0", "z0", "alpha0", "blend0", "colorMaterial0",
// "gquad" on the quad "bk") and the model pass ("lighting", "light0" from
// the settings' light colours, "alpha", "blend", "colorMaterial",
// "material", "cull", "z", "pointSize", "texture", the camera "cam", the
// model transform "TR", the pick ray "PICK" and "cube", which runs the
// window's renderOverlay), each node the child of the one before.
#pragma once

#include "app/frame/winInterface.h"

class applicationSettings;

// A render target that clears to colour and follows the context's drawing
// area, and a viewport that follows it; both added to scene.
VYR::RENDERING::INSTANCING::renderTargetInstance* addFollowingTarget(
    VYR::SG::sgController& scene, VYR::RENDERING::renderingContext* context, const VYR::CORE::color& colour);
VYR::RENDERING::RENDERSTATE::viewportstate* addFollowingViewport(
    VYR::SG::sgController& scene, VYR::RENDERING::renderingContext* context);

struct viewSceneNodes {
    VYR::RENDERING::RENDERSTATE::viewportstate* viewport = nullptr;
    VYR::RENDERING::RENDERSTATE::zbufferstate* z0 = nullptr;
    VYR::RENDERING::INSTANCING::geometryInstance* quad = nullptr;
    VYR::RENDERING::RENDERSTATE::materialstate* material = nullptr;
    VYR::RENDERING::transformState* transform = nullptr;
};

// Builds the chain in scene with camera (a node of that scene named "cam")
// and makes the viewport the root; "cube" runs modelRoot. Null parts when
// there is no rendering context.
viewSceneNodes buildViewScene(VYR::SG::sgController& scene, VYR::RENDERING::renderingContext* context,
    applicationSettings* settings, VYR::SG::node* camera, VYR::SG::node& modelRoot);
// The same for a window: its scene and model root, "TR" its modelTransform
// and the model root drawing its renderOverlay.
viewSceneNodes buildViewScene(winInterface& window, VYR::RENDERING::renderingContext* context,
    applicationSettings* settings, VYR::SG::node* camera);
