// The section tool's 3D view: the left half of the tool window, under the
// main window's trackball. It draws the models at the opacity of the alpha
// slider, their black outlines and, while the grid switch is checked, the
// translucent section plane; Shift and the wheel move the plane.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "engine/math/axisAlignedBox3.h"

class gwWizardContainerSection;

class gwSection : public gwAppWindowInterface {
public:
    // trackball: the tool window's (the main window's); owner: the tool
    // window's engine-window part.
    gwSection(VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner, gwWizardContainerSection* container);

    void draw() override { render(); }
    // The shared scene without the custom logo; the wheel goes to the tool
    // window.
    bool initScene() override;
    // The models' box fitted into a diagonal of 0.5, mirrored in x, then
    // the scene.
    void render() override;
    using VYR::GUI::window::render;
    // Camera on this window, shown, the scale applied again.
    void activate() override;
    void reset() override { }
    // By the alpha slider: opaque models with their outlines, translucent
    // models between two passes of the plane without depth test, or the
    // outlines alone; the plane when the grid is checked.
    void renderOverlay() override;

    gwWizardContainerSection* container = nullptr;
    VYR::MATH::axisAlignedBox3<float> box;

private:
    void onMouseWheel(const inputEvent* event);
};
