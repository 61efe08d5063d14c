// The handle the local-origin tool puts on the models: an invisible
// reference cube, a sphere at its centre, three rotation circles (X red, Y
// green, Z blue), six translation arrows of which the positive three are
// shown and pickable, three transparent crossing planes drawn back to front,
// and the screen labels "X-Axis", "Y-Axis", "Z-Axis" just beyond the arrow
// tips (only with a GUI controller). Hovering highlights the handle under the
// mouse; dragging a circle rotates about the handle centre, dragging an arrow
// translates along it. Every step is composed into manipMatrix and notified;
// the tool reads the matrix there. The handles are drawn in the current
// space: manipMatrix records the motion, it is not applied when drawing.
//
// Labels live in the GUI controller's widget storage; setGuiController moves
// them from the old controller to the new one. The handle widgets are owned
// and deleted with the manipulator; the labels are left to the controller
// (call setGuiController(nullptr, nullptr) first to take them away).
#pragma once

#include "engine/manipulators/axisManipulatorBase.h"

#include <string>
#include <vector>

namespace VYR::GUI {
class guiController;
class label;
class window;
} // namespace VYR::GUI

namespace VYR::MESH::EDITING::MANIPULATOR {

class standardManipulator : public axisManipulatorBase {
public:
    struct axisLabel {
        std::string id;
        GUI::label* widget = nullptr;
    };

    // A null controller: no labels until setGuiController.
    explicit standardManipulator(GUI::guiController* controller = nullptr);
    ~standardManipulator() override;

    std::string getManipType() override { return "STANDARD_MANIPULATOR"; }
    // Captures the view (also while hidden), then draws the handles, the
    // planes back to front, and moves the labels.
    void render(RENDERING::renderingContext* ctx) override;

    // --- hover and drag -------------------------------------------------------------------
    using manipulator::onMouseMove;
    void onMouseMove(int x, int y, ray& r) override { standardManipulatorMouseMove(x, y, r); }
    void onRightMouseButtonDragLeave(int x, int y, ray& r) override { standardManipulatorMouseMove(x, y, r); }
    void standardManipulatorMouseDown(int x, int y, const ray& r);
    void standardManipulatorMouseMotion(int x, int y, const ray& r);
    void standardManipulatorMouseUp(int, int, const ray&) { picking = false; }
    // Highlights the nearest pickable handle under the ray; the manipulator's
    // own highlighted flag says whether there was one (notified).
    void standardManipulatorMouseMove(int x, int y, const ray& r);

    // --- whole-handle operations -------------------------------------------------------------
    // Uniform scale by the largest component about the centre, composed into
    // manipMatrix (notified).
    void scale(const point3f& s) override;
    // The same resize with manipMatrix set to the identity (notified).
    void scaleManip(const point3f& s);
    // Applies x to the reference cube, composes it into manipMatrix (no
    // notification) and rebuilds circles, planes and arrows around the cube's
    // centre and the axes of the new matrix.
    virtual void transform(const matrix4f& x);
    // The unit handle at the origin, manipMatrix the identity (notified).
    void reset();

    // --- labels --------------------------------------------------------------------------------
    // Removes the labels from the current controller and creates three in
    // the new one (nothing when it is the current one; null: no labels).
    void setGuiController(GUI::guiController* controller, GUI::window* window);
    void setXAxisCaption(const std::string& text) { setCaption(0, text); }
    void setYAxisCaption(const std::string& text) { setCaption(1, text); }
    void setZAxisCaption(const std::string& text) { setCaption(2, text); }
    // The tips of the +X, +Y and +Z arrows.
    void getTranslationXYZArrowHeadPositions(point3f out[3]) const;

    GUI::guiController* guiController = nullptr;
    std::vector<axisLabel> axisLabels;
    SYSTEM::field<CORE::color> xAxisColor, yAxisColor, zAxisColor;
    SYSTEM::field<CORE::color> xCircleColor, yCircleColor, zCircleColor;
    SYSTEM::field<CORE::color> circleAmbient, circleEmissive, circleSpecular;
    SYSTEM::field<float> circleShininess;
    SYSTEM::field<CORE::color> circleActiveColor, circleHighlightColor;
    SYSTEM::field<CORE::color> arrowAmbient, arrowEmissive, arrowSpecular;
    SYSTEM::field<float> arrowShininess;
    SYSTEM::field<CORE::color> arrowActiveColor, arrowHighlightColor;
    SYSTEM::field<float> circleRadiusFactor;
    SYSTEM::field<float> circleTubeRadius;
    SYSTEM::field<float> arrowHeadRadiusFactor;
    SYSTEM::field<float> arrowBodyRadiusFactor;

protected:
    // The three planes' quarters as one mesh in out, farthest from the
    // viewport origin's eye point first.
    void planeDepthOrdering(
        RENDERING::renderingContext* ctx, const std::vector<manipulatorPlane*>& planes, editMeshNode& out);

private:
    void addLabels(GUI::window* window);
    void removeLabels();
    void updateLabels(RENDERING::renderingContext* ctx);
    void setCaption(std::size_t i, const std::string& text);
    // Resizes every handle by the largest component about the centre.
    float resizeHandles(const point3f& s, point3f& c);
    // Arrow sizes from the arrow length l, notified.
    void sizeArrow(globalManipulatorArrow& a, float l);
};

} // namespace VYR::MESH::EDITING::MANIPULATOR
