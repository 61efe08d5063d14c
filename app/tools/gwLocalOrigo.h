// The local-origin tool: the clinician places a coordinate frame on the two
// arches of the current model set with the translate/rotate handle, and Next
// makes that frame the models' origin: the model set (meshes, arch lines,
// tooth measurements, opened-mouth transforms) is moved by the inverse of
// the handle's transform and gets its local-origin flag, which the section
// and teeth-measure commands require. Placing the frame can be undone and
// redone step by step; applying it cannot.
//
// gwWizardContainerLO ("gLO", state 5) hosts one gwLocalOrigo. No command of
// the main window opens it; a builder places it as the main window places
// its tool containers.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/manipulators/standardManipulator.h"
#include "engine/system/undoRedoStack.h"

namespace VYR::GUI {
class item;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI

class gwWizardContainerLO;

class gwLocalOrigo : public gwAppWindowInterface {
public:
    using matrix4f = VYR::MATH::matrix4<float>;
    using handle = VYR::MESH::EDITING::MANIPULATOR::standardManipulator;

    static constexpr unsigned long STATE_ID = 5;
    // Texts: toolbox caption, help caption, the handle's axis captions.
    enum TEXT : int {
        TEXT_UNDO = 5,
        TEXT_REDO = 6,
        TEXT_RESET = 7,
        TEXT_HELP = 55,
        TEXT_Y_AXIS = 130,
        TEXT_X_AXIS = 131,
        TEXT_Z_AXIS = 132,
        TEXT_TITLE = 335,
    };

    // trackball: the main window's; owner: the container's engine window.
    gwLocalOrigo(VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner);
    ~gwLocalOrigo() override;

    void draw() override { render(); }
    // The fitted view of the shown arches.
    void render() override;
    using VYR::GUI::window::render;
    // The gizmo, "localOrigo.aui" (prefix "localOrigo_"), the clicks, the
    // help toolbox's state, the handle (left button alone) and the undo and
    // redo engines. False when the descriptor does not load.
    bool loadGui() override;
    // Toolbox caption and tooltips, the help caption, the axis captions.
    void applyLanguage() override;
    // Shown on the main trackball, its toolbox and the help toolbox in the
    // container's column, the trackball display hidden, reset, the identity
    // frame as the one base record (so Undo stays disabled).
    void activate() override;
    // History cleared, the handle back to the identity frame fitted to the
    // models, hover cleared.
    void reset() override;
    // The arches in the configured look, then the handle.
    void renderOverlay() override;
    void onWizardNext(const inputEvent* event) override { applyLocalOrigin(event); }
    void undo(const inputEvent*) override { stack.undo(); }
    void redo(const inputEvent*) override { stack.redo(); }
    void onUndoClick(const inputEvent* event) { undo(event); }
    void onRedoClick(const inputEvent* event) { redo(event); }

    // The handle reset and sized to the box of both arches (untransformed).
    void fitManipulatorToModels();
    // Fitted and at the identity frame; a real click also records the frame.
    void onResetClick(const inputEvent* event);
    // Records the handle's transform unless the top record holds the same
    // 64 bytes.
    void pushTransformUndoRecord();
    // The handle fitted, then moved by the record's transform (undo and redo).
    void applyTransformRecord(matrix4f* transform);
    // The trackball takes the mouse only while the handle is not hovered.
    void mirrorInvertedFlag();
    // Next: the model set moved by the inverse frame, flag 8 set, the tool
    // reset, the trackball display shown, CURRENT_STATE 0.
    void applyLocalOrigin(const inputEvent* event);

    // The handle's current frame.
    matrix4f frame() const { return manipulator.manipMatrix.cV(); }

    handle manipulator;
    VYR::SYSTEM::undoRedoStack stack;
    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::widgetgroup* commandGroup = nullptr;
    VYR::GUI::item* resetItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;
    // The container hosting this window (set by it).
    gwWizardContainerLO* container = nullptr;
    toolEngines engines;

private:
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> hoverHandler;
};

class gwWizardContainerLO : public gwToolContainer {
public:
    gwWizardContainerLO(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerLO() override;

    // The tool window, the frame, Prev/Next/Cancel, the state engine, the
    // texts and a reset.
    bool loadGui() override;
    void applyLanguage() override;
    // The frame shown, the tool activated, the column refreshed.
    void activate() override;

    gwLocalOrigo* tool = nullptr;
};
