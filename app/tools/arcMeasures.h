// The arch-measures tool (state 9): the clinician places control points
// along the dental arch of the shown model (a double click on the model
// adds one, a double click on a point removes it, a left drag moves it);
// the tool draws the smooth curve through them in blue over the model and
// shows its length in millimetres. Every change of the points is one undo
// step. Next stores the points as the case's arch line of that arch; Cancel
// discards them.
//
// Undo: the stack's top record is the state shown; activation records the
// starting arch, and a change pushes a record only when some point moved.
//
// Main thread only.
#pragma once

#include "app/tools/toolFrame.h"
#include "app/frame/gwAppWindowInterface.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/editing/polylineNode.h"
#include "engine/system/undoRedoStack.h"

namespace VYR::GUI {
class checkbox;
class item;
class label;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI

class gwWizardContainerArcMS;

class gwMeasuresArc : public gwAppWindowInterface {
public:
    using modifier = VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier;
    using descriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;

    enum TEXT : int {
        TEXT_UNDO = 5,
        TEXT_REDO = 6,
        TEXT_CLEAR = 7,
        TEXT_HELP_TITLE = 55,
        TEXT_SHOW_SEGMENTS = 86,
        TEXT_LENGTH = 98,
        TEXT_TOOLBOX = 342,
        // How to place, move and remove the points, in the help toolbox.
        TEXT_HELP = 369,
    };
    // What the modifier draws without and with the segments shown.
    static constexpr int DISPLAY_POINTS = modifier::DISPLAY_HANDLES;
    static constexpr int DISPLAY_POINTS_AND_LINE = modifier::DISPLAY_HANDLES | modifier::DISPLAY_LINE;
    static inline const VYR::CORE::color CURVE_COLOUR{0, 0, 255, 255};

    // camera: the main window's trackball; owner: the hosting container.
    gwMeasuresArc(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner);
    ~gwMeasuresArc() override;

    void draw() override { render(); }
    // The shared scene, then "arcMeasures.aui" (prefix "arcMeasures_"),
    // the help toolbox's state set, the modifier, the undo engines. False
    // when the descriptor is missing.
    bool initScene() override;
    void applyLanguage() override;
    // The fitted view of the shown arches.
    void render() override;
    using VYR::GUI::window::render;
    // Takes the stored arch line of the shown arch in its occlusal view and
    // records it as the base undo step.
    void activate() override;
    // No points, no stack, the segments hidden.
    void reset() override;
    // The arches, the points, the curve (no depth test) and its length.
    void renderOverlay() override;
    // The arch line of the arch taken at activation := the points; then the
    // work view.
    void onWizardNext(const inputEvent* event) override;
    void undo(const inputEvent* event) override;
    void redo(const inputEvent* event) override;

    void onClearClick(const inputEvent* event);
    void onShowSegmentChange(const inputEvent* event);
    // Pushes the current points unless the top record holds the same
    // positions (two empty arches are the same).
    void pushArchUndoRecord();
    // A record's delegate: its points become the arch's.
    void applyArchUndoRecord(const descriptor* stored);
    // Suspends the trackball while the pointer is over a point, so that a
    // drag on a point moves only the point.
    void onMouseMoveOverPoints(const inputEvent* event);

    // The arch's length in millimetres: the curve drawn through three or
    // more points, the straight span between two points (which draw no
    // curve), 0 for fewer.
    float curveLength() const;

    gwWizardContainerArcMS* container = nullptr;
    VYR::SYSTEM::undoRedoStack undoStack;
    modifier pointModifier{false};
    descriptor arch;
    // The arch the tool took its data from at activation; Next writes there.
    int activeArch = 0;
    VYR::MESH::EDITING::bSplineCurveNode curve;

    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::widgetgroup* commandGroup = nullptr;
    VYR::GUI::item* clearItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;
    VYR::GUI::checkbox* showSegments = nullptr;
    VYR::GUI::label* lengthLabel = nullptr;
    toolEngines engines;

private:
    int showModelMode() const;
    bool guiReady = false;
    // The trackball's input switch as the tool found it.
    bool trackballSuspended = false;
    void resumeTrackball();
};

class gwWizardContainerArcMS : public gwToolContainer {
public:
    static constexpr const char* NAME = "gMS";

    gwWizardContainerArcMS(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);

    bool loadGui() override;
    void applyLanguage() override;
    // The frame's activation, then the tool window's.
    void activate() override;

    gwMeasuresArc* tool = nullptr;
};
