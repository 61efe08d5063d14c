// The axis gizmo: a 128 x 128 window in the bottom-right corner of every view
// with a trackball that shows how the model axes lie on screen: three grey
// arrows (X, Y, Z) lit by the settings' light colours, and the captions
// "X-Axis" (red), "Y-Axis" (green) and "Z-Axis" (blue) on them. It draws with
// an orthographic camera of its own under the owner trackball's view and
// rotation, mirrored in x as the fitted views are, so the arrows turn with
// the models and never move or change size when the view pans or zooms.
// Inside its area it clears only the depth buffer: the owner's picture stays
// behind the arrows, and the models never hide them.
#pragma once

#include "app/frame/gWinInterface.h"
#include "engine/system/field.h"

#include <array>

namespace VYR::GUI {
class label;
}
namespace VYR::MESH::POSTPROCESSING {
class triMesh;
}

class gAxis : public gWinInterface {
public:
    // The captions' texts and colours, the anchors of their centres on the
    // axes (model units of the gizmo's scene; the X one lies on -x because
    // the scene mirrors x), the arrows' grey.
    static constexpr const char* CAPTIONS[3] = {"X-Axis", "Y-Axis", "Z-Axis"};
    static const VYR::CORE::color CAPTION_COLOURS[3];
    static const VYR::MATH::point3<float> ANCHORS[3];
    static const VYR::CORE::color ARROW_GREY;
    static constexpr int SIZE = 128;

    // host: the engine-window part of the view that owns the gizmo; camera:
    // the view's trackball (borrowed; the gizmo's scene links its rotation
    // and view matrices).
    gAxis(VYR::SYSTEM::winBase* host, VYR::CAM::trackballNode* camera);
    ~gAxis() override;

    bool init() override { return initScene(); }
    // A transparent client area only, the scene (depth-only clear, viewport,
    // mirror, trackball rotation, orthographic camera, lights, the six
    // arrow meshes), the three captions, the GUI_IBRID_SKIN skin.
    bool initScene() override;
    // No descriptor, no pack.
    bool loadGui() override { return true; }
    void draw() override { render(); }
    // Nothing while shown is false; else the captions centred on their
    // projected anchors, then the scene.
    void render() override;
    using VYR::GUI::window::render;

    // Where an axis' caption centre lies in the gizmo (pixels from its lower
    // left corner, y up) for the owner trackball's current rotation and view.
    VYR::MATH::point3<float> anchorPixel(int axis) const;

    // True from construction; the captions' visible flags follow it.
    VYR::SYSTEM::field<bool> shown;
    // Head (cone) and shaft (cylinder) of each axis, owned by the scene.
    std::array<std::array<VYR::MESH::POSTPROCESSING::triMesh*, 2>, 3> axes{};
    std::array<VYR::GUI::label*, 3> captions{};
};
