// The work windows the GUI toolkit draws inside the main window: a
// winInterface whose scene is hosted by its own GUI window, so the scene
// draws with that window's rendering context and updates with its update
// context. Wizard frames, previews, the database window and the axis gizmo
// derive from it directly; the tools and views through gwAppWindowInterface.
#pragma once

#include "app/frame/winInterface.h"
#include "engine/gui/widgets/window.h"

class gWinInterface : public winInterface, public VYR::GUI::window {
public:
    // owner: the engine window that will contain this one.
    gWinInterface(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner);
    // The scene goes first: its nodes (pick rays, trackballs) withdraw their
    // handlers from the GUI window, which must still exist then.
    ~gWinInterface() override { sceneController.discard(); }

    // Sets the horizontal position to itself, so the toolkit lays the
    // window out again.
    void resize() override;
    void setProjection(bool perspective) override;
    // The engine's update hook ticks the scene.
    bool update() override { return winInterface::update(); }
    void render() override { winInterface::render(); }
    using VYR::GUI::window::render;
    using VYR::GUI::window::resize;
    // The trackball, not the GUI window's own camera state.
    using winInterface::camera;

    // The show-model modes of renderModelPair.
    enum SHOW_MODEL_MODE : int { SHOW_FIRST = 0, SHOW_SECOND = 1, SHOW_BOTH = 2 };
    // Draws the first model for modes 0 and 2 and the second for 1 and 2;
    // with useTransforms each under its own matrix times common (own matrix
    // on the left), pushed on the context's transform stack for its draw.
    static void renderModelPair(bool useTransforms, VYR::RENDERING::renderingContext* context, int mode,
        VYR::SG::node* first, VYR::SG::node* second, const VYR::MATH::matrix4<float>& firstMatrix,
        const VYR::MATH::matrix4<float>& secondMatrix, const VYR::MATH::matrix4<float>& commonMatrix);
};
