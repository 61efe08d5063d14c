// The face selection edit tool (state 1095): the user drags rectangles over
// the view with Shift and the left button to select faces of the models,
// then deletes the selected faces, clears the selection or inverts it, with
// undo and redo of the face flags (a deletion only flags faces, so undo
// brings them back).
//
// `gwWizardContainerEdit` owns the models (edit-mesh nodes read from PLY
// files at the first draw after they were added) and the history; it is
// abstract: a concrete container supplies onModelsSignalled, which the tool
// window calls in place of drawing while the models event is set, fills the
// model lists and sets the event. `gwEdit` shows the models and turns
// Shift-drags into selections; `selectionTool` draws the rectangle.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/math/axisAlignedBox3.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/vertexDeclaration.h"
#include "engine/scenegraph/node.h"
#include "engine/system/flags.h"
#include "engine/system/undoRedoStack.h"
#include "platform/thread/event.h"

#include <string>
#include <vector>

namespace VYR::GUI {
class button;
class item;
class panel;
class picturebox;
class separator;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI
namespace VYR::MESH::EDITING {
class editMeshNode;
}

class gwWizardContainerEdit;

// The red outline of the rectangle being dragged, in window pixels of the
// viewport (origin lower left), drawn over everything; hidden (disabled)
// unless a drag is under way.
class selectionTool : public VYR::SG::node {
public:
    static constexpr int DRAGGING = 0x1;

    selectionTool();
    ~selectionTool() override;

    void render(VYR::RENDERING::renderingContext* ctx) override;

    float start[2] = {0, 0};
    float end[2] = {0, 0};
    VYR::SYSTEM::flags<int> state;

private:
    VYR::RENDERING::vertexDeclaration declaration;
    VYR::RENDERING::vertexBuffer outline;
    VYR::RENDERING::cameraState camera;
    VYR::RENDERING::transformState placement;
    VYR::RENDERING::RENDERSTATE::lightingstate lighting;
    VYR::RENDERING::RENDERSTATE::zbufferstate depth;
};

class gwEdit : public gwToolView {
public:
    static constexpr int KEY_DELETE = 46;
    static constexpr int KEY_SHIFT = 16;

    gwEdit(VYR::CAM::trackballNode* camera, VYR::SYSTEM::winBase* owner);
    ~gwEdit() override;

    // The shared scene, the drag and key handlers, reset.
    bool initScene() override;
    void applyLanguage() override { }
    void draw() override { render(); }
    // Pending models read, the view fitted to the shown models (the last box
    // while BUSY), the scene drawn.
    void render() override;
    using VYR::GUI::window::render;
    void reset() override { }
    // The container's onModelsSignalled while its event is set; else the
    // shown models, then the rectangle.
    void renderOverlay() override;
    // Render flag 0x20 of the settings cleared.
    void onWizardNext(const inputEvent* event) override;
    void undo(const inputEvent*) override;
    void redo(const inputEvent*) override;

    // The drags (nothing while BUSY): Shift + left drag selects.
    void onDragStart(const inputEvent* event);
    void onDrag(const inputEvent* event);
    void onDragEnd(const inputEvent* event);
    // Delete (46) deletes the selection while the Delete item is enabled.
    void onKeyDown(const inputEvent* event);

    gwWizardContainerEdit* container = nullptr;
    selectionTool selection;
    VYR::MATH::axisAlignedBox3<float> viewBox;

private:
    // The event's position in the models' viewport pixels.
    void viewportPosition(const inputEvent* event, float& x, float& y) const;
    bool handlersRegistered = false;
};

class gwWizardContainerEdit : public gwToolContainer {
public:
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;

    static constexpr unsigned long STATE = 1095;
    // Tooltips: delete, invert, clear, back faces.
    static constexpr int TEXT_DELETE = 273, TEXT_INVERT = 274, TEXT_CLEAR = 275, TEXT_BACK_FACES = 276;

    gwWizardContainerEdit(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerEdit() override;

    // --- models (before activation) ------------------------------------------------------------
    // A model read from the PLY file at the next draw; hidden models are
    // neither drawn nor framed.
    void addModel(const std::string& plyFile, bool hidden = false);
    const std::vector<editMeshNode*>& getModels() const { return models; }

    // --- the frame ---------------------------------------------------------------------------------
    void applyLanguage() override;
    void activate() override;
    // Models deleted, lists and history emptied, the models event reset.
    void reset() override;
    bool loadGui() override;
    void onPrevClick(const inputEvent*) override { }
    // Asks; on Yes reset, CURRENT_STATE 0, render flag 0x20 cleared.
    void onCancel(const inputEvent* event) override;
    // Runs in place of drawing the models while the models event is set.
    virtual void onModelsSignalled() = 0;

    // --- commands -------------------------------------------------------------------------------------
    void onDeleteSelectionClick(const inputEvent* event);
    void onClearSelectionClick(const inputEvent* event);
    void onInvertSelectionClick(const inputEvent* event);
    void onUndoClick(const inputEvent* event);
    void onRedoClick(const inputEvent* event);
    // Reads every pending model; pushes the base record when one was read.
    void loadPendingModels();
    // A face-flags record of all models.
    void pushFaceFlagsRecord();
    // Whether the back-faces button is checked (faces turned away are
    // selected too).
    bool backFacesMode() const;

    plat::thread::Event modelsEvent{true, false};
    VYR::SYSTEM::undoRedoStack undoStack;
    gwEdit* tool = nullptr;
    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::item* deleteItem = nullptr;
    VYR::GUI::item* clearItem = nullptr;
    VYR::GUI::item* invertItem = nullptr;
    VYR::GUI::button* backFacesButton = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;

protected:
    friend class gwEdit;
    std::vector<std::string> fileNames;
    std::vector<editMeshNode*> models;
    std::vector<bool> hidden;
    std::vector<bool> pending;
};
