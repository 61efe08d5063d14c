/*
 * Runs the measuring tool from widget setup to the numbers drawn on screen. Models arrive through
 * addMeasuredModel, and attachModels links them to the polyline that the point modifier edits.
 * That polyline's control points are the shared state: the modifier changes them, and
 * renderMeasures reads them in groups of two or three according to currentTool. For each frame,
 * gwMeasures::render reloads flagged models and refits the view, while its overlay has the
 * container draw models, labels and handles. loadGui ends with a reset that empties the model
 * lists, so models have to be added after it.
 */
#include "app/tools/gwWizardContainerMeasures.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/viewPresets.h"
#include "app/tools/generalMeasuresMath.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"

#include <cmath>

using namespace VYR;
using GUI::layout;
using MESH::POSTPROCESSING::triMesh;
using SYSTEM::INPUT::inputEventDelegate;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

namespace {

// Label panels: pale yellow, the label centred with this margin.
const CORE::color LABEL_COLOUR(255, 255, 225, 255);
// These are totals for both sides together: a label 60 wide and 16 high gets a panel of 80 by 26,
// which leaves 10 pixels left and right and 5 above and below.
constexpr float LABEL_MARGIN_X = 20.0f, LABEL_MARGIN_Y = 10.0f;
// An angle's label stands this far up and right of its apex, in pixels.
constexpr float ANGLE_LABEL_OFFSET = 32.0f;

// Writes the field only when the value differs, so calling this in every frame does not touch
// unchanged widgets. A null widget is ignored, which lets reset run before the labels exist.
void setVisible(GUI::widget* w, bool shown)
{
    if (w && w->visible.cV() != shown)
        w->visible = shown;
}

} // namespace

// --- container --------------------------------------------------------------------------------

gwWizardContainerMeasures::gwWizardContainerMeasures(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, "gwWizardContainerMeasures", trackball, STATE)
{
    undoStack.maxSize = UNDO_LIMIT;
}

// Members die in reverse order of declaration, so polyline would go before pointModifier. The body
// runs while both still exist.
gwWizardContainerMeasures::~gwWizardContainerMeasures()
{
    // The modifier's handles refer to the polyline, and the engines to the
    // widgets: both go before the members they use.
    pointModifier.set(nullptr);
    engines.clear();
}

// Has to run after any change to the measured list, because the polyline holds plain pointers to
// meshes that the list owns. The points already placed are lost on the way.
void gwWizardContainerMeasures::attachModels()
{
    polyline.clear();
    pointModifier.clear();
    polyline.meshes.clear();
    for (const toolModelList::model& m : measured.models)
        polyline.meshes.push_back(m.get());
    MATH::axisAlignedBox3<float> box;
    for (const toolModelList::model& m : measured.models)
        box.add(m->computedBoundingBoxRef(false));
    // A box of 60 by 40 by 20 has a diagonal of about 74.8, which gives a size of about 0.37. An
    // empty list gives a null box and so 0, and a diagonal that is not finite also ends as 0.
    const float diagonal = box.isNull() ? 0.0f : (box.maximum - box.minimum).length();
    measured.size = std::isfinite(diagonal) ? diagonal / 200.0f : 0.0f;
    // With size 0 the modifier keeps its former radius, since handles of radius 0 could not be
    // seen or grabbed.
    if (measured.size > 0)
        pointModifier.handleRadius = measured.size;
    // The modifier gets the polyline last, when the mesh list and the radius are already in place.
    pointModifier.set(&polyline);
}

void gwWizardContainerMeasures::addMeasuredModel(MESH::EDITING::editMeshNode* node)
{
    if (!node)
        return;
    addMeasuresModel(application, measured, node);
    attachModels();
}

// Empties the points but does not rebuild the mesh list, so new points can be placed on the same
// models at once. The modifier is cleared and set again because its handles belong to the erased
// points.
void gwWizardContainerMeasures::clearPoints()
{
    polyline.controlPoints.clear();
    pointModifier.clear();
    pointModifier.set(&polyline);
}

// Takes in the extra models too, so that the view fits everything drawn; attachModels counts the
// measured ones alone for the handle size. Meshes without vertices are skipped and add nothing to
// the box.
MATH::axisAlignedBox3<float> gwWizardContainerMeasures::modelBox()
{
    MATH::axisAlignedBox3<float> box;
    for (toolModelList* list : {&measured, &extra})
        for (const toolModelList::model& m : list->models)
            if (m && m->vn() > 0)
                box.add(m->computedBoundingBoxRef(false));
    return box;
}

// Models, flags and names are parallel lists matched by index, and a model beyond the end of the
// flags is never reloaded. A reload in either list ends in attachModels, so the placed points go
// and the handle size follows the new geometry.
void gwWizardContainerMeasures::reloadFlaggedModels()
{
    bool reloaded = false;
    for (toolModelList* list : {&measured, &extra}) {
        const bool blended = list == &extra;
        for (size_t i = 0; i < list->models.size() && i < list->flags.size(); ++i) {
            if (!list->flags[i] || !list->models[i])
                continue;
            // Cleared before the file is read, so that a file that cannot be read is not tried
            // again in every frame.
            list->flags[i] = false;
            triMesh& mesh = *list->models[i];
            mesh.clear();
            if (i < list->names.size())
                mesh.readPlyFromFile(list->names[i], nullptr);
            toolFrame::dressModel(application, mesh, blended);
            reloaded = true;
        }
    }
    if (reloaded)
        attachModels();
}

// The choice is read from the millimetre button alone: unchecked means inches. Before the button
// exists the answer is false, so millimetres are the default, as degrees are in radiansChosen.
bool gwWizardContainerMeasures::inchesChosen() const { return mmButton && !mmButton->checked.cV(); }

bool gwWizardContainerMeasures::radiansChosen() const { return radiansButton && radiansButton->checked.cV(); }

bool gwWizardContainerMeasures::loadGui()
{
    if (!loadToolResources("winMeasuresRes"))
        return false;
    GUI::guiController* gui = getController();

    toolboxWidget = gui->getToolbox("gMeasuresToolbox");
    toolsPanel = gui->getPanel("gMeasuresPanelTools");
    if (!toolboxWidget || !toolsPanel)
        return false;
    toolTab = gui->addTab(this);
    if (!toolTab)
        return false;
    toolTab->connect(toolsPanel, true);
    layout& tl = toolTab->getLayout();
    tl.setWidthSizeLayout(layout::W_FILL, 0, false);
    tl.setHorizontalAlignment(layout::H_CENTER, 0, false);
    tl.setHeightSizeLayout(layout::HT_FILL, 0, false);
    tl.setVerticalAlignment(layout::V_CENTER, 0, false);
    // The order of the two tabs matters: index 0 is distance and index 1 is angle, both for the
    // panels attached below and for the test in onToolSelect.
    toolTab->addTab(application ? application->getText(281) : "", "RES_MEASURES_DISTANCE16", "", 16);
    toolTab->addTab(application ? application->getText(282) : "", "RES_MEASURES_ANGLE16", "", 16);

    distancePanel = gui->getPanel("gMeasuresDistancePanel");
    inchesButton = gui->getRadiobutton("gMeasuresInches");
    mmButton = gui->getRadiobutton("gMeasuresMm");
    anglePanel = gui->getPanel("gMeasuresAnglePanel");
    degreesButton = gui->getRadiobutton("gMeasuresDeg");
    radiansButton = gui->getRadiobutton("gMeasuresRad");
    clearItem = gui->getItem("gItemClear");
    if (!distancePanel || !inchesButton || !mmButton || !anglePanel || !degreesButton || !radiansButton || !clearItem)
        return false;
    // The starting units are set here and not in reset or activate, so the user's choice lasts
    // while the tool is closed and opened again.
    mmButton->checked = true;
    degreesButton->checked = true;
    toolTab->addWidgetToTab(0, distancePanel);
    toolTab->addWidgetToTab(1, anglePanel);
    distancePanel->setShadow(GUI::WIDGET_SHADOW(3));
    anglePanel->setShadow(GUI::WIDGET_SHADOW(3));

    undoItem = gui->getItem("gMeasuresUndo");
    redoItem = gui->getItem("gMeasuresRedo");
    if (!undoItem || !redoItem)
        return false;
    toolboxWidget->autosize();

    tool = new gwMeasures(trackball, static_cast<SYSTEM::winBase*>(this));
    tool->container = this;
    tools.push_back(tool);

    if (!loadToolFrame(false))
        return false;
    // The frame may have refused the tool window.
    if (tools.empty()) {
        // Forgets the pointer so that activate, which tests it, does not use a window that the
        // frame did not keep.
        tool = nullptr;
        return false;
    }

    // The labels belong to the tool window, so they are made after the frame has accepted it. All
    // 128 are made once and reused. That is enough for 256 points, which give at most 128
    // distances or 85 angles, so LABEL_COUNT and MAX_POINTS have to change together.
    for (unsigned k = 0; k < LABEL_COUNT; ++k) {
        GUI::panel* p = gui->addPanel(tool);
        GUI::label* l = gui->addLabel(tool);
        if (!p || !l)
            return false;
        p->setColorNormal(LABEL_COLOUR);
        p->setShadow(GUI::WIDGET_SHADOW(2));
        p->visible = false;
        l->connect(p, true);
        l->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
        l->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
        p->setRedirect(tool);
        l->setRedirect(p);
        labelPanels[k] = p;
        labels[k] = l;
    }

    pointModifier.inputEnabled = true;
    pointModifier.clearManipWith();
    pointModifier.manipWith(MESH::EDITING::MANIPULATOR::manipulator::LEFT_SHIFT);
    pointModifier.addWhileDragging = false;
    pointModifier.registerCallbacks(static_cast<SYSTEM::winBase*>(tool));
    // The points form separate groups, so the last one is not joined to the first.
    pointModifier.closedPolyline = false;
    // Measures are found by point index. Taking point 1 out of the pairs 0-1 and 2-3 would leave
    // 0-2 and a single 3, changing measures the user did not touch.
    pointModifier.removeEnabled = false;
    pointModifier.showOcclusion = false;
    pointModifier.maxControlPoints = MAX_POINTS;

    childList.push_back(toolboxWidget);
    if (commandGroup)
        commandGroup->visible = true;
    if (commandPanel)
        commandPanel->visible = false;
    prevItem->enabled = false;
    nextItem->enabled = false;

    auto select = inputEventDelegate::fromMethod<&gwWizardContainerMeasures::onToolSelect>(this);
    toolTab->registerInputEventCallBack(SYSTEM::INPUT::TAB_CHANGE, select);
    toolFrame::onClick(clearItem, inputEventDelegate::fromMethod<&gwWizardContainerMeasures::onClearClick>(this));

    applyLanguage();
    reset();

    // The engines set the enabled state of both items from the application state and the undo
    // stack; no other code here writes it.
    engines.bindUndo(application, undoItem->enabled, STATE, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE, undoStack);
    toolFrame::onClick(undoItem, inputEventDelegate::fromMethod<&gwWizardContainerMeasures::onUndoClick>(this));
    toolFrame::onClick(redoItem, inputEventDelegate::fromMethod<&gwWizardContainerMeasures::onRedoClick>(this));
    toolTab->currentTab = 0;
    return true;
}

// Each widget is tested because a language change may come before loadGui has fetched them all.
void gwWizardContainerMeasures::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    if (!application)
        return;
    if (toolboxWidget)
        toolboxWidget->setCaption(application->getText(280), true);
    if (inchesButton)
        inchesButton->setCaptionAutosize(application->getText(generalMeasures::TEXT_INCHES), true);
    if (mmButton)
        mmButton->setCaptionAutosize(application->getText(generalMeasures::TEXT_MM), true);
    if (degreesButton)
        degreesButton->setCaptionAutosize(application->getText(generalMeasures::TEXT_DEGREES), true);
    if (radiansButton)
        radiansButton->setCaptionAutosize(application->getText(generalMeasures::TEXT_RADIANS), true);
    if (toolTab) {
        if (GUI::item* head = toolTab->getItemTab(0))
            head->setCaptionAutosize(application->getText(281), true);
        if (GUI::item* head = toolTab->getItemTab(1))
            head->setCaptionAutosize(application->getText(282), true);
        toolTab->refresh();
    }
    // The descriptor's caption is English: the item speaks the language too.
    if (clearItem)
        clearItem->setCaptionAutosize(application->getText(TEXT_CLEAR), true);
    if (undoItem)
        undoItem->setToolTip(application->getText(5));
    if (redoItem)
        redoItem->setToolTip(application->getText(6));
    refreshPanels();
}

// Points and undo steps go, but the model lists are not touched here, because the models are
// handed in before the state that opens the tool is set.
void gwWizardContainerMeasures::activate()
{
    undoStack.clear();
    activateToolFrame();
    if (tool)
        tool->activate();
    if (toolTab)
        toolTab->currentTab = 0;
    // The tab reports the change above; an unchanged current tab is cleared
    // here all the same.
    clearPoints();
    currentTool = generalMeasures::DISTANCE;
    refreshPanels();
}

void gwWizardContainerMeasures::reset()
{
    gwWizardContainer::reset();
    polyline.clear();
    pointModifier.clear();
    pointModifier.set(&polyline);
    undoStack.clear();
    measured = toolModelList();
    extra = toolModelList();
    // Hidden here because renderMeasures hides unused labels only while the tool window is being
    // drawn.
    for (GUI::panel* p : labelPanels)
        setVisible(p, false);
}

// The points cannot be carried over, since the tools group them differently: six points are three
// distances but two angles.
void gwWizardContainerMeasures::onToolSelect(const inputEvent*)
{
    clearPoints();
    if (toolTab)
        currentTool = toolTab->currentTab.cV() == 1 ? generalMeasures::ANGLE : generalMeasures::DISTANCE;
}

void gwWizardContainerMeasures::onClearClick(const inputEvent*) { clearPoints(); }

void gwWizardContainerMeasures::onUndoClick(const inputEvent*) { undoStack.undo(); }

void gwWizardContainerMeasures::onRedoClick(const inputEvent*) { undoStack.redo(); }

// Needs k below LABEL_COUNT, which the caller ensures. The caption is set first because the
// panel's size follows from the label's. A label of 60 by 16 at (200, 100) gets a panel of 80 by
// 26 at (160, 87). Size and position are written only when they change, and rounding to whole
// pixels keeps tiny view movements from counting as changes.
void gwWizardContainerMeasures::placeLabel(unsigned k, const std::string& text, float x, float y)
{
    GUI::panel* p = labelPanels[k];
    GUI::label* l = labels[k];
    if (!p || !l)
        return;
    if (l->getCaption() != text)
        l->setCaptionAutosize(text, true);
    const float w = l->getWidth() + LABEL_MARGIN_X, h = l->getHeight() + LABEL_MARGIN_Y;
    if (p->getWidth() != w || p->getHeight() != h)
        p->setSize(w, h);
    const float px = std::round(x - w / 2), py = std::round(y - h / 2);
    if (p->getPositionX() != px || p->getPositionY() != py)
        p->setPosition(px, py);
    setVisible(p, true);
}

// Draws the models first, then places the labels and draws the handles and segments last. Labels
// have to be placed anew in each frame because their positions depend on the current view.
void gwWizardContainerMeasures::renderMeasures(RENDERING::renderingContext* context)
{
    if (!context)
        return;
    for (const toolModelList::model& m : measured.models)
        if (m)
            m->render(context);
    if (!extra.models.empty()) {
        RENDERING::RENDERSTATE::zbufferstate depth(true, RENDERING::RENDERSTATE::zbufferstate::LEQUAL, false, false);
        RENDERING::RENDERSTATE::renderStateStack* states = context->getRenderStateStack();
        const bool pushed = states && states->pushState(RENDERING::RENDERSTATE::renderstate::RS_ZBUFFER, &depth, true);
        for (const toolModelList::model& m : extra.models)
            if (m)
                m->render(context);
        // Popped only if the push succeeded, which keeps the stack balanced, and inside this block
        // because the pushed state is a local passed by address.
        if (pushed)
            states->popState(RENDERING::RENDERSTATE::renderstate::RS_ZBUFFER, true);
    }

    const unsigned n = static_cast<unsigned>(polyline.controlPoints.size());
    // Records which labels were placed in this frame; the loop further down hides the rest, such
    // as those left from erased points.
    std::vector<bool> shown(LABEL_COUNT, false);
    std::vector<unsigned char> flags = generalMeasures::segmentFlags(n, currentTool);
    RENDERING::renderer* r = context->getRenderer();
    const auto& p = polyline.controlPoints;
    if (r && application) {
        // The limit keeps k inside the label arrays. The points are read without a further check,
        // so the count may include complete groups only.
        const unsigned count = std::min(generalMeasures::measureCount(n, currentTool), LABEL_COUNT);
        for (unsigned k = 0; k < count; ++k) {
            if (currentTool == generalMeasures::ANGLE) {
                float value = 0;
                // Angle k uses points 3k to 3k+2 with the apex in the middle: for k = 1 these are
                // 3, 4 and 5 with the apex at 4. Without a value the loop moves on, shown[k] stays
                // false and the label is hidden.
                if (!generalMeasures::angleValue(
                        p[3 * k].position, p[3 * k + 1].position, p[3 * k + 2].position, radiansChosen(), value))
                    continue;
                const int unit = radiansChosen() ? generalMeasures::TEXT_RADIANS : generalMeasures::TEXT_DEGREES;
                point3f at;
                r->project(p[3 * k + 1].position, at);
                placeLabel(k, generalMeasures::labelText(value, application->getText(unit)), at.x + ANGLE_LABEL_OFFSET,
                    at.y + ANGLE_LABEL_OFFSET);
            } else {
                const point3f& a = p[2 * k].position;
                const point3f& b = p[2 * k + 1].position;
                const float value = generalMeasures::distanceValue(a, b, inchesChosen());
                const int unit = inchesChosen() ? generalMeasures::TEXT_INCHES : generalMeasures::TEXT_MM;
                point3f at;
                // The midpoint is taken in space and then projected. In a perspective view, the
                // mean of the two projected ends would be a different spot.
                r->project((a + b) * 0.5f, at);
                placeLabel(k, generalMeasures::labelText(value, application->getText(unit)), at.x, at.y);
            }
            shown[k] = true;
        }
    }
    for (unsigned k = 0; k < LABEL_COUNT; ++k)
        if (!shown[k])
            setVisible(labelPanels[k], false);
    // The modifier knows one open polyline; the flags tell it how the current tool divides the
    // segments.
    pointModifier.render(context, flags);
}

// --- tool window ------------------------------------------------------------------------------

gwMeasures::gwMeasures(CAM::trackballNode* trackball, SYSTEM::winBase* owner) : gwToolView(trackball, owner) { }

void gwMeasures::render()
{
    setProjection(isPerspective());
    if (container)
        container->reloadFlaggedModels();
    // Computed after the reload, so that the fit below uses the new geometry in the same frame.
    sceneBox = container ? container->modelBox() : MATH::axisAlignedBox3<float>();
    if (modelTransform)
        modelTransform->world() = viewFitTransform(sceneBox);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwMeasures::renderOverlay()
{
    if (container)
        container->renderMeasures(getRenderingContext());
}
