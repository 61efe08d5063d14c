// The section tool's window: it owns the side toolbox of "winSection.aui"
// (plane choice, offset slider and sweep, opacity, grid, the overbite /
// overjet shortcut, the tree of saved sections with add and delete), lays
// out the 3D view (left half) and the 2D view (right half) as its child
// windows and computes the section. It draws no scene of its own.
//
// The offset slider is a percentage (-50 .. 50) of the models' extent
// along the plane's normal; every change recomputes the section at the next
// render. The sweep (Play) moves it from -50 to 50 over 8 seconds of the
// main window's render time while BUSY is held.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/cases/sectionData.h"
#include "engine/system/engine.h"
#include "engine/system/field.h"

#include <cstdint>
#include <memory>

namespace VYR::GUI {
class checkbox;
class combobox;
class item;
class label;
class panel;
class picturebox;
class separator;
class slider;
class toolbox;
class treeview;
} // namespace VYR::GUI

class gwSection;
class gwSection2D;
class gwWizardContainerSection;

class gwSectionMain : public gwAppWindowInterface {
public:
    static constexpr unsigned long STATE = 1091;
    // Length of a sweep in render milliseconds; the clock's idle value.
    static constexpr std::uint32_t SWEEP_MS = 8000;
    static constexpr std::uint32_t CLOCK_IDLE = 0xFFFFFFFFu;
    static constexpr int KEY_F2 = 113;
    static constexpr int KEY_SHIFT = 0x10;
    enum TEXT : int {
        TEXT_SECTIONS = 80,
        TEXT_SHOW_GRID = 81,
        TEXT_PLANE = 82,
        TEXT_MOVE_PLANE = 83,
        TEXT_OVERBITE_OVERJET = 84,
        TEXT_SECTION = 344,
    };

    gwSectionMain(VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner, gwWizardContainerSection* container);
    ~gwSectionMain() override;

    void draw() override { render(); }
    // The shared scene, the toolbox, the two views, the handlers, the
    // enabling engines, reset.
    bool initScene() override;
    void applyLanguage() override;
    void resize() override;
    // One sweep step while the clock runs, then the section recomputed
    // when asked for.
    void render() override;
    using VYR::GUI::window::render;
    // Views activated, the toolbox into the command column, the recompute
    // flag, one tree item per saved section of the container.
    void activate() override;
    // Sliders, views, plane YZ, clock stopped (BUSY released when a sweep
    // ran), selection 0, the tree with its root alone.
    void reset() override;
    void renderOverlay() override { }
    // Bound to the main window's key releases (event 32): F2 opens the
    // caption editor on the single selected saved section, in state 1091
    // while not BUSY.
    void onKeyDown(const inputEvent* event);

    // Plane, outlines and plane squares from the current choice and offset;
    // the 2D view's measuring line emptied.
    void computeSection();
    void buildSectionPlaneMesh(const VYR::MATH::axisAlignedBox3<float>& models);

    // --- handlers --------------------------------------------------------------------
    void onPlaneComboSelect(const inputEvent* event);
    void onPlaneSliderChange(const inputEvent* event);
    void onShowOverbiteOverjetClick(const inputEvent* event);
    void onPlayClick(const inputEvent* event);
    void onAddSectionClick(const inputEvent* event);
    void onDeleteSectionClick(const inputEvent* event);
    // Shift + wheel over the 3D view: the offset moves by the notches, not
    // clamped to the slider's range.
    void onMouseWheel(const inputEvent* event);
    void onSectionItemClick(const inputEvent* event);
    void onSectionItemDeselect(const inputEvent* event);
    void onSectionItemCaptionChange(const inputEvent* event);

    // A tree item for section under the root, all items deselected, then
    // the new one selected when asked.
    VYR::GUI::item* addSectionTreeItem(sectionData::sectionItem* section, bool select);
    // The tree item of section, not attached: its icon, caption, handlers
    // and the section as its user data.
    VYR::GUI::item* makeSectionTreeItem(sectionData::sectionItem* section);
    // Stops a running sweep and releases BUSY.
    void stopSweep();
    bool sweepRunning() const { return clock < SWEEP_MS; }

    gwWizardContainerSection* container = nullptr;
    gwSection* view3D = nullptr;
    gwSection2D* view2D = nullptr;
    bool recompute = true;
    VYR::SYSTEM::field<unsigned int> sectionSelect;
    std::uint32_t clock = CLOCK_IDLE;

    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::panel* planePanel = nullptr;
    VYR::GUI::label* planeLabel = nullptr;
    VYR::GUI::combobox* planeCombo = nullptr;
    VYR::GUI::item* planeItems[3] = {};
    VYR::GUI::panel* alphaPanel = nullptr;
    VYR::GUI::picturebox* alphaPicture = nullptr;
    VYR::GUI::slider* alphaSlider = nullptr;
    VYR::GUI::checkbox* showGrid = nullptr;
    VYR::GUI::label* movePlaneLabel = nullptr;
    VYR::GUI::slider* planeSlider = nullptr;
    VYR::GUI::separator* overbiteSeparator = nullptr;
    VYR::GUI::item* overbiteOverjetItem = nullptr;
    VYR::GUI::item* playItem = nullptr;
    VYR::GUI::treeview* tree = nullptr;
    VYR::GUI::item* addItem = nullptr;
    VYR::GUI::item* deleteItem = nullptr;
    VYR::GUI::item* rootItem = nullptr;

    VYR::SYSTEM::engine<bool> addEngine;
    VYR::SYSTEM::engine<bool> deleteEngine;

private:
    void wireCommandEngines();
    void computeCommandEnabled(VYR::SYSTEM::engine<bool>* engine);
    void computeItemCommandEnabled(VYR::SYSTEM::engine<bool>* engine);
    // The 2D view's camera for plane index (top, left, front) with its
    // trackball's free rotation; nothing for another index.
    void presetFor2D(unsigned index);
    // The single selected non-root tree item, or null.
    VYR::GUI::item* singleSelection() const;
    void setSlider(VYR::GUI::slider* s, float value, float min, float max);
    void setOffset(float value);
    void deselectAllItems();
    void setBusy(bool busy);
    bool keyRegistered = false;
};
