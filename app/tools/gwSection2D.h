// The section tool's 2D view: the right half of the tool window, looking
// straight at the section plane with a trackball of its own. It draws the
// plane square with its grid (while the grid switch is checked) and the
// outlines in the models' colours, and carries two measurements: a line of
// at most two points, placed with the left button (Shift optional) on the
// plane and snapped onto the outlines, with its length in millimetres; and,
// in the overbite/overjet mode on the sagittal (YZ) plane, the incisal
// construction with its two values.
//
// The data it draws lives in the container (gwWizardContainerSection):
// the coloured outlines and the 2D plane node of its section data.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/sectionGeometry.h"
#include "engine/editing/editMeshNode.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/system/field.h"

#include <array>
#include <string>

namespace VYR::GUI {
class item;
class label;
class panel;
class widgetgroup;
} // namespace VYR::GUI

class gwWizardContainerSection;

class gwSection2D : public gwAppWindowInterface {
public:
    // The value panels, in order.
    enum VALUE_PANEL : int { PANEL_OVERBITE = 0, PANEL_OVERJET = 1, PANEL_LENGTH = 2 };
    // Tooltip of the view-reset item.
    static constexpr int TEXT_RESET_VIEW = 31;
    // The measuring point's handle radius (model units).
    static constexpr float HANDLE_RADIUS = 0.4f;

    // owner: the tool window's engine-window part. No trackball is handed
    // in: the view makes its own.
    gwSection2D(VYR::SYSTEM::winBase* owner, gwWizardContainerSection* container);
    ~gwSection2D() override;

    void draw() override { render(); }
    // The shared scene without the custom logo, "gwSection2D.aui", the
    // value panels, the measuring modifier; then reset.
    bool initScene() override;
    void applyLanguage() override;
    // The models' box fitted into a diagonal of 0.5, mirrored in x and
    // centred on the section plane, then the scene.
    void render() override;
    using VYR::GUI::window::render;
    // Camera on this window, shown, scale applied again, reset.
    void activate() override;
    // Mode off, measuring line emptied.
    void reset() override;
    // The reset item: rotation and pan reset, scale 5.
    void onResetViewClick(const inputEvent* event) override { resetView(); }
    // Plane square, outlines, construction and values, the measuring line.
    void renderOverlay() override;

    // Empties the measuring line (kept on the 2D plane node); recomputes
    // the construction in the mode. Run after every section computation.
    void resetMeasure();
    // Replaces the measuring line by a copy of line (a saved section's).
    void setMeasure(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& line);
    // The modifier finished an edit: a third point starts a new line from
    // it, and the last point snaps onto the nearest outline within
    // SNAP_DISTANCE or is removed.
    void snapPointToSection();
    // Rebuilds the six construction meshes from the outlines (cleared with
    // fewer than two usable outlines).
    void computeOverbiteOverjet();
    void setOverbiteOverjetMode(bool on);

    // The text a value panel shows for a segment (empty without one).
    const std::string& valueText(int panel) const { return captions[panel]; }
    VYR::GUI::panel* valuePanel(int panel) const { return valuePanels[panel]; }

    VYR::SYSTEM::field<bool> overbiteOverjetMode;
    gwWizardContainerSection* container = nullptr;
    VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier measureModifier{false};
    VYR::MESH::EDITING::MODIFIER::polylineDescriptor measure;
    // Upper tick, lower line, overbite segment.
    std::array<VYR::MESH::EDITING::editMeshNode, 3> overbiteMeshes;
    // Upper drop, lower drop, overjet segment.
    std::array<VYR::MESH::EDITING::editMeshNode, 3> overjetMeshes;
    std::array<VYR::GUI::panel*, 3> valuePanels{};
    std::array<VYR::GUI::label*, 3> valueLabels{};
    VYR::GUI::widgetgroup* toolsGroup = nullptr;
    VYR::GUI::item* resetItem = nullptr;

private:
    // Caption, size and place of a value panel for the segment (p0, p1);
    // without a segment an empty caption at the window's corner.
    void placeValue(int panel, bool exists, const sectionGeometry::point& p0, const sectionGeometry::point& p1);
    // The models' box as the views fit it.
    sectionGeometry::box modelsBox();
    std::array<std::string, 3> captions;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> finishedDelegate;
};
