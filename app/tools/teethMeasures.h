// The teeth-measures tool (state 8): the clinician measures the width of
// each tooth of the shown arch by placing two points on it (Shift and a
// double click with the left button; a point's handle can be dragged with
// Shift held). Up to 16 measurements ("slots") exist at once; each floats a
// small list between its two points that assigns it to one of the 16 tooth
// positions of the arch, or removes it. Every change refreshes the lists,
// and the main window's teeth toolbox shows each assigned width in the
// chosen tooth numbering with the average and the total. Next stores the
// measurements in the case's tooth data of that arch; Cancel discards them.
//
// Slots: a slot is active while its modifier takes input and complete when
// it holds exactly two points. After every refresh in which all active
// slots are complete, the next drawn frame opens the first inactive slot,
// preselecting the tooth after the highest assigned one (15 wraps to 0).
//
// Main thread only.
#pragma once

#include "app/tools/toolFrame.h"
#include "app/frame/gwAppWindowInterface.h"
#include "engine/core/color.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/system/undoRedoStack.h"

#include <array>
#include <memory>

namespace VYR::GUI {
class combobox;
class item;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI

class gwWizardContainerTMS;

class gwMeasuresTeeth : public gwAppWindowInterface {
public:
    using modifier = VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier;
    using descriptor = VYR::MESH::EDITING::MODIFIER::polylineDescriptor;

    static constexpr int SLOTS = 16;
    // The list entry that removes a slot's measurement; also "no slot".
    static constexpr int REMOVE_ENTRY = 16;
    static constexpr int NO_SLOT = 16;
    static constexpr float LIST_WIDTH = 130.0f;
    // Width of the teeth toolbox's average and total lines.
    static constexpr float TOTAL_LINE_WIDTH = 160.0f;
    // Handle radius of the points, model millimetres.
    static constexpr float HANDLE_RADIUS = 0.5f;
    enum TEXT : int {
        TEXT_CANCEL = 2,
        TEXT_UNDO = 5,
        TEXT_REDO = 6,
        TEXT_CLEAR = 7,
        TEXT_HELP_TITLE = 55,
        TEXT_TEETH = 70,
        TEXT_DUPLICATE = 71,
        TEXT_TOTAL = 98,
        TEXT_AVERAGE = 99,
        TEXT_TOOLBOX = 339,
        TEXT_HELP = 340,
        TEXT_DUPLICATE_REFUSED = 341,
    };
    // Colours of a tooth in the teeth toolbox.
    static inline const VYR::CORE::color MEASURED{179, 209, 237, 255};
    static inline const VYR::CORE::color DUPLICATE{255, 64, 64, 255};
    static inline const VYR::CORE::color CLEARED{255, 255, 255, 255};
    static inline const VYR::CORE::color POINT_COLOUR{0, 255, 0, 255};

    // camera: the main window's trackball; owner: the hosting container.
    gwMeasuresTeeth(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner);
    ~gwMeasuresTeeth() override;

    void draw() override { render(); }
    // The shared scene, then "teethMeasures.aui" (prefix "teethMeasures_"),
    // the toolboxes' state sets, the slots' modifiers and lists, the engines,
    // the texts and reset. False when the descriptor is missing.
    bool initScene() override;
    // Texts, help, the teeth toolbox's caption and numbers, the measured
    // arch (SHOW_MODEL_MODE, 0 unless it is 1), every slot refreshed.
    void applyLanguage() override;
    // The fitted view of the shown arches.
    void render() override;
    using VYR::GUI::window::render;
    // Takes the stored measurements of the shown arch, one slot per stored
    // tooth, in the occlusal view of that arch.
    void activate() override;
    // Every slot empty and closed, the stack and the teeth toolbox cleared.
    void reset() override;
    // The arches, the points and the lists between complete slots' points;
    // opens the pending slot.
    void renderOverlay() override;
    // Refused with text 341 while two complete slots share a tooth;
    // otherwise the complete slots replace the stored row of the arch taken
    // at activation, and the tool leaves for the work view.
    void onWizardNext(const inputEvent* event) override;
    void undo(const inputEvent* event) override;
    void redo(const inputEvent* event) override;

    // --- slots ------------------------------------------------------------------------
    void refreshSlot(int slot);
    // refreshSlot for every slot in order (the modifiers' change handler).
    void updateAllTeeth();
    void onToothSelect(const inputEvent* event);
    // Empties every slot; they stay on the shown arch.
    void onClearClick(const inputEvent* event);

    bool isActive(int slot) const;
    bool isComplete(int slot) const;
    // The position a slot's list selects (REMOVE_ENTRY for removal).
    int selectedPosition(int slot) const;
    // Highest position selected by a complete active slot; -1 when none.
    int getHighestAssignedTooth() const;
    // First active slot with fewer than two points; NO_SLOT when none.
    int getFirstIncompleteSlot() const;
    // Distance of the slot's two points; 0 unless it has exactly two.
    float getSlotWidth(int slot) const;
    // Per position, the complete active slots that select it.
    std::array<int, SLOTS> countAssignments() const;

    // --- members ------------------------------------------------------------------------
    gwWizardContainerTMS* container = nullptr;
    VYR::SYSTEM::undoRedoStack undoStack;
    std::array<std::unique_ptr<modifier>, SLOTS> modifiers;
    std::array<descriptor, SLOTS> descriptors;
    std::array<VYR::GUI::combobox*, SLOTS> lists{};
    int pendingSlot = NO_SLOT;
    // Selects the row of the tooth-number table (0 upper, 1 lower).
    VYR::SYSTEM::field<int> measuredArch;
    // The arch the tool took its data from at activation; Next writes there.
    int activeArch = 0;

    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::widgetgroup* commandGroup = nullptr;
    VYR::GUI::item* clearItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;
    toolEngines engines;

private:
    // SHOW_MODEL_MODE of the open case (0 without one).
    int showModelMode() const;
    // The arch's mesh of the current model set; null without a case.
    VYR::MESH::meshInterface* archMesh(int arch) const;
    // The preselection after the highest assigned position.
    int nextPosition() const;
    void closeSlot(int slot);
    // Colour and tooltip of tooth p in the rows of mode (0, 1 or 2).
    void setToothLabel(int mode, int position, const VYR::CORE::color& colour, const std::string& text);
    bool guiReady = false;
};

class gwWizardContainerTMS : public gwToolContainer {
public:
    static constexpr const char* NAME = "gTMS";

    gwWizardContainerTMS(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);

    // The tool window, the frame (its state engine, Next to the tool's
    // Next, Cancel to the common question), the texts and reset.
    bool loadGui() override;
    void applyLanguage() override;

    gwMeasuresTeeth* tool = nullptr;
};
