// General measures: straight distances and angles on copies of the shown
// arches, in application state 1093. The user places points with Shift and
// a left double click on a model and moves them by a Shift drag; with the
// distance tool every two points form a distance, with the angle tool every
// three points form the angle at the middle one. Each measure is drawn as
// segments and labelled with its value in millimetres or inches, degrees or
// radians. A tab switch or Clear removes every point; the tool writes
// nothing into the case and records no undo step (Undo and Redo stay
// disabled). Only Cancel leaves it; Prev and Next are disabled.
//
// The main window hands the shown model or models in with addMeasuredModel
// before it sets the state.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/toolModels.h"
#include "app/tools/toolFrame.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/system/engine.h"
#include "engine/system/undoRedoStack.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class item;
class label;
class panel;
class radiobutton;
class tab;
class toolbox;
} // namespace VYR::GUI

class gwMeasures;

class gwWizardContainerMeasures : public gwToolContainer {
public:
    static constexpr unsigned long STATE = 1093;
    static constexpr unsigned LABEL_COUNT = 128;
    static constexpr unsigned MAX_POINTS = 256;
    // The Clear item's caption.
    static constexpr int TEXT_CLEAR = 43;
    // The undo stack's limit in bytes.
    static constexpr unsigned UNDO_LIMIT = 67108864;

    gwWizardContainerMeasures(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerMeasures() override;

    // A copy of node joins the measured models (null: nothing); the points
    // are cleared and the handle size follows the models' diagonal / 200.
    void addMeasuredModel(VYR::MESH::EDITING::editMeshNode* node);

    // Pack, descriptor, tab, tool window, frame, labels, modifier, engines.
    // False when a resource is missing or the frame fails.
    bool loadGui() override;
    // Frame captions, toolbox caption (text 280), units (283-286), tab
    // captions (281, 282) and the undo and redo tooltips (5, 6).
    void applyLanguage() override;
    // Shows the tool with the distance tab current and no points.
    void activate() override;
    // Points, reload flags, undo stack and model copies go; the tool and the
    // unit choices stay.
    void reset() override;
    // Prev and Next do nothing here (both stay disabled); Cancel is the
    // frame's: asks text 8, Yes resets and goes to state 0.
    void onPrevClick(const inputEvent*) override { }
    void onNextClick(const inputEvent*) override { }

    // Models, then the measure segments and labels (window pixels of the
    // tool window, y up); called by the tool window's overlay.
    void renderMeasures(VYR::RENDERING::renderingContext* context);
    // Every point erased, the modifier emptied and given the polyline again.
    void clearPoints();
    // The box of the measured and extra models (null when there is none).
    VYR::MATH::axisAlignedBox3<float> modelBox();
    // Reloads the models whose reload flag is set (read from their names).
    void reloadFlaggedModels();

    void onToolSelect(const inputEvent* event);
    void onClearClick(const inputEvent* event);
    void onUndoClick(const inputEvent* event);
    void onRedoClick(const inputEvent* event);

    // The unit texts' choices: inches instead of millimetres, radians
    // instead of degrees.
    bool inchesChosen() const;
    bool radiansChosen() const;

    gwMeasures* tool = nullptr;
    // generalMeasures::DISTANCE or ANGLE.
    int currentTool = 0;
    VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier pointModifier{false};
    VYR::MESH::EDITING::MODIFIER::polylineDescriptor polyline;
    VYR::SYSTEM::undoRedoStack undoStack;
    // The measured copies (flags: reload from the name at the next render)
    // and further models shown but not measured.
    toolModelList measured;
    toolModelList extra;

    VYR::GUI::toolbox* toolboxWidget = nullptr;
    VYR::GUI::panel* toolsPanel = nullptr;
    VYR::GUI::tab* toolTab = nullptr;
    VYR::GUI::panel* distancePanel = nullptr;
    VYR::GUI::radiobutton* inchesButton = nullptr;
    VYR::GUI::radiobutton* mmButton = nullptr;
    VYR::GUI::panel* anglePanel = nullptr;
    VYR::GUI::radiobutton* degreesButton = nullptr;
    VYR::GUI::radiobutton* radiansButton = nullptr;
    VYR::GUI::item* clearItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;
    std::array<VYR::GUI::panel*, LABEL_COUNT> labelPanels{};
    std::array<VYR::GUI::label*, LABEL_COUNT> labels{};

private:
    // Rebuilds the polyline's mesh list and the handle size from the models.
    void attachModels();
    // Shows label k with text, centred on (x, y) plus offset.
    void placeLabel(unsigned k, const std::string& text, float x, float y);
};

// The tool window: the measured models under the tool's own view fit, and
// the measures drawn by the container.
class gwMeasures : public gwToolView {
public:
    gwMeasures(VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner);

    bool init() override { return initScene(); }
    void draw() override { render(); }
    // Projection, pending reloads, then the models' box centred at the
    // origin with diagonal 0.5, x mirrored; then the scene.
    void render() override;
    using VYR::GUI::window::render;
    void renderOverlay() override;

    gwWizardContainerMeasures* container = nullptr;
    VYR::MATH::axisAlignedBox3<float> sceneBox;
};
