// The axis gizmo: a small window in the bottom-right corner of a work view
// that shows the x, y and z axes (red, green, blue) as the view's trackball
// turns them. It draws with the rotation of the shared camera only, so the
// axes keep their size whatever the zoom or pan.
#pragma once

#include "app/frame/gWinInterface.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"

class gAxis : public gWinInterface {
public:
    // host: the engine-window part of the view that owns the gizmo; camera
    // the view's trackball (borrowed).
    gAxis(VYR::SYSTEM::winBase* host, VYR::CAM::trackballNode* camera);
    ~gAxis() override = default;

    bool init() override { return initScene(); }
    bool initScene() override;
    void draw() override { render(); }
    // The three axes turned by the camera's rotation.
    void render() override;
    using VYR::GUI::window::render;

private:
    VYR::RENDERING::vertexDeclaration declaration;
    VYR::RENDERING::vertexBuffer vertices;
};
