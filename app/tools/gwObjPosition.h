// Object position: the user moves and turns the edited models by hand in
// one, two or four views side by side. A Shift drag on a model translates
// it under the mouse, a Ctrl drag turns it about the line of sight through
// its box centre (only with that one key held), and the handles of the
// view's global manipulator, drawn round the last model picked, move, turn
// or scale it with the left button. Every change shows at once in every
// view; the transforms have undo, redo and a reset to the identity. A
// handle drag, a Reset and an activation with an empty history each record
// the transforms; a Shift or Ctrl drag records none of its own, so the next
// record takes its result along.
//
// `gwWizardContainerObjPosition` (state 1090) holds the model lists
// (`winPlugin`: edited models, moved, and context models, only drawn; one
// list per model set) and the transform history; `gwObjPosition` is the
// main view, which hosts four sub-views of its own class for the two- and
// four-view layouts. Transforms are row-vector matrices (p times M) in the
// models' own coordinates. Main thread only.
#pragma once

#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/manipulators/globalManipulator.h"
#include "engine/system/undoRedoRecord.h"
#include "engine/system/undoRedoStack.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace VYR::GUI {
class buttongroup;
class item;
class toolbox;
class widgetgroup;
} // namespace VYR::GUI

class gwWizardContainerObjPosition;

// The pure parts of the drags, for the views and their tests.
namespace objectPosition {

using point3f = VYR::MATH::point3<float>;
using matrix4f = VYR::MATH::matrix4<float>;

// 1 for x >= 0 and y >= 0, 2 for x < 0 <= y, 3 for both negative, else 4.
int quadrantOf(float x, float y);
// The sense of a turn from the unit vector u to v about the model's
// projected centre: +1 or -1, or 0 when the mouse jumped across the centre
// or between quadrants 4 and 1 (the turn then starts again from there).
int rotationSign(const point3f& u, const point3f& v);
// The angle between two unit vectors, radians; rounding outside [-1, 1]
// is clamped.
float angleBetween(const point3f& u, const point3f& v);
// The model turned by angle (radians) about axis through its centre c
// (model coordinates), then placed by start.
matrix4f turnedAbout(const point3f& c, float angle, const point3f& axis, const matrix4f& start);
// The model moved by d (model coordinates) before it is placed by m.
matrix4f movedBy(const point3f& d, const matrix4f& m);

} // namespace objectPosition

class gwObjPosition : public gwAppWindowInterface {
public:
    using matrix4f = VYR::MATH::matrix4<float>;
    using point3f = VYR::MATH::point3<float>;
    using editMeshNode = VYR::MESH::EDITING::editMeshNode;

    static constexpr unsigned long STATE_ID = 1090;
    static constexpr int SUB_VIEWS = 4;
    // The manipulator's box is the model's box this much larger.
    static constexpr float BOX_MARGIN = 1.05f;
    static constexpr int TEXT_FRONT = 16, TEXT_REAR = 17, TEXT_RIGHT = 18, TEXT_LEFT = 19, TEXT_TOP = 20,
                         TEXT_BOTTOM = 21, TEXT_CONSTRAIN = 346;
    // Virtual-key codes of the drag keys.
    static constexpr int KEY_SHIFT = 16;
    static constexpr int KEY_CTRL = 17;

    // name: the id prefix of the view's toolbar ("gwObjPosition" for the main
    // view, "gwObjPosition_0" .. "_3" for the sub-views). trackball: the main
    // window's, or null for a sub-view, which makes its own.
    gwObjPosition(
        VYR::CAM::trackballNode* trackball, VYR::SYSTEM::winBase* owner, const std::string& name, bool mainView);
    ~gwObjPosition() override;

    // The engine's draw hook.
    void draw() override { render(); }
    using VYR::GUI::window::render;
    bool initScene() override;
    void applyLanguage() override;
    // Projection, the fit of every visible model's box, then the scene.
    void render() override;
    void activate() override;
    void reset() override;
    bool loadGui() override;
    void renderOverlay() override;
    void undo(const inputEvent* event) override;
    void redo(const inputEvent* event) override;

    // --- layouts (main view) --------------------------------------------------------------------------
    void layoutOneView();
    void layoutTwoViews();
    void layoutFourViews();
    // 0 one view, 1 two, 2 four.
    void layout(int choice);

    // --- the manipulator --------------------------------------------------------------------------------
    // Binds the manipulator to model (set, index): its box is the model's box
    // (model coordinates) enlarged by BOX_MARGIN, placed by the model's
    // transform.
    void bindManipulatorToModel(int model, int set);
    bool isBound() const;
    void mirrorInvertedFlag();
    // The manipulator's end of a drag, click or double click: records the
    // transforms, unless it ends this view's own Shift or Ctrl drag.
    void onHandlesDone();

    // --- input -------------------------------------------------------------------------------------------
    // The nearest edited model under window position (x, y) of this view:
    // set, index and the hit in model coordinates.
    bool pickModel(float x, float y, int& set, int& model, point3f& hit);
    void onMouseDown(const inputEvent* event);
    // A left button press: a new press, which no model drag began yet.
    void onPress(const inputEvent*) { modelDragPress = false; }
    void onDragStart(const inputEvent* event);
    void onDrag(const inputEvent* event);
    void onDragEnd(const inputEvent* event);
    void onViewButtonClick(const inputEvent* event);
    void onConstrainClick(const inputEvent* event);
    void onIgnoredEvent(const inputEvent*) { }

    // The drag steps, by window position.
    void startTranslation(float x, float y, int set, int model, const point3f& hit);
    void startRotation(float x, float y, int set, int model);
    void translateStep(float x, float y);
    void rotateStep(float x, float y);

    // Model point to window position (x, y, depth) through this view and the
    // model's transform, and back.
    point3f projectModelPoint(int set, int model, const point3f& p);
    point3f unprojectModelPoint(int set, int model, const point3f& window);

    VYR::MESH::EDITING::MANIPULATOR::globalManipulator manipulator;
    // The model the manipulator is bound to; -1 and -1 when unbound.
    int boundSet = -1;
    int boundModel = -1;
    gwWizardContainerObjPosition* container = nullptr;
    std::string viewName;
    int isMainView = 0;
    bool translating = false;
    bool rotating = false;
    // The left press under way began a Shift or Ctrl drag of a model.
    bool modelDragPress = false;
    matrix4f rotationStart;
    point3f rotationAxis{0, 0, 1};
    point3f rotationAnchor{0, 0, 0};
    point3f grabPoint{0, 0, 0};
    std::array<gwObjPosition*, SUB_VIEWS> subViews{};
    // A sub-view's main view; null for the main view.
    gwObjPosition* parentView = nullptr;
    // The frame goes first: every link to it is dropped.
    void detachContainer();

    VYR::GUI::widgetgroup* toolbarView = nullptr;
    VYR::GUI::item* frontView = nullptr;
    VYR::GUI::item* rearView = nullptr;
    VYR::GUI::item* rightView = nullptr;
    VYR::GUI::item* leftView = nullptr;
    VYR::GUI::item* topView = nullptr;
    VYR::GUI::item* bottomView = nullptr;
    VYR::GUI::item* constrain = nullptr;

private:
    bool busy() const;
    // The view's states for a model: world = the model's transform times
    // the view's fit; viewport = the view's drawing area.
    void modelStates(int set, int model, matrix4f& world, matrix4f& view, matrix4f& projection,
        VYR::RENDERING::RENDERSTATE::viewportstate& viewport);
    // Makes the view draw (checked toolbar) or not, and shows its gizmo.
    void setDrawsModels(bool on);
    void setConstrained(bool on);
    void placeSubView(int i, bool shown, float x, float y, float w, float h);
    void setPreset(int preset, bool constrained);

    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> transformHandler;
    VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate> highlightHandler;
};

class gwWizardContainerObjPosition : public gwToolContainer, public winPlugin {
public:
    using matrix4f = VYR::MATH::matrix4<float>;
    using transformList = std::vector<std::vector<matrix4f>>;
    using transformRecord = VYR::SYSTEM::undoRedoRecord<transformList>;

    static constexpr const char* NAME = "gObjPos";
    static constexpr int TEXT_TITLE = 345, TEXT_RESET = 7, TEXT_UNDO = 5, TEXT_REDO = 6;

    gwWizardContainerObjPosition(VYR::SYSTEM::winBase* owner, VYR::CAM::trackballNode* trackball);
    ~gwWizardContainerObjPosition() override;

    void applyLanguage() override;
    void activate() override;
    void reset() override;
    bool loadGui() override;
    void onCancel(const inputEvent* event) override;
    // Prev and Next do nothing here.
    void onPrevClick(const inputEvent*) override { }
    void onNextClick(const inputEvent*) override { }

    // --- transforms ---------------------------------------------------------------------------------------
    // Null for an index outside the lists.
    winPlugin::modelEntry* editedEntry(int set, int model);
    void setModelTransform(int set, int model, gwObjPosition* view, const matrix4f& m);
    // A handle drag in view changed its manipulator's transform.
    void onViewTransformChange(gwObjPosition* view);
    // The main view and the sub-views that exist.
    std::vector<gwObjPosition*> collectViews();
    // Every view whose manipulator is bound binds again (its box follows).
    void rebindManipulators();
    transformList currentTransforms() const;
    // Pushes the current transforms unless the top record holds the same.
    void pushTransformUndoRecord();
    void applyTransformRecord(transformList* stored);

    void onResetClick(const inputEvent* event);
    void onUndoClick(const inputEvent* event);
    void onRedoClick(const inputEvent* event);
    void onViewCountSelect(const inputEvent* event);

    // Six switches, each the master of the like display flag of every
    // view's manipulator.
    std::array<VYR::SYSTEM::field<bool>, 6> displaySwitches;
    VYR::SYSTEM::undoRedoStack undoStack;
    gwObjPosition* mainView = nullptr;

    VYR::GUI::toolbox* toolbox = nullptr;
    VYR::GUI::widgetgroup* positionCommands = nullptr;
    VYR::GUI::item* resetItem = nullptr;
    VYR::GUI::item* undoItem = nullptr;
    VYR::GUI::item* redoItem = nullptr;
    VYR::GUI::buttongroup* viewChoice = nullptr;
    VYR::GUI::item* win1 = nullptr;
    VYR::GUI::item* win2 = nullptr;
    VYR::GUI::item* win4 = nullptr;
};
