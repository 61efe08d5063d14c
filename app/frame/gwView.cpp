/*
 * Shows the arches of the open case in six cells at once while the application's current state is
 * 30. The outer window builds the cells in loadGui and hands them its application and openCase, so
 * both must be set before that. Cells and outer window each own an engine that listens to the
 * state manager's currentState, writes the result into the inherited visible field and calls
 * activate when the state is 30. On each frame a cell sets its projection, fits the models and
 * then draws its scene.
 */
#include "app/frame/gwView.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/openCaseView.h"
#include "app/frame/viewPresets.h"
#include "app/frame/viewScene.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/rendering/renderingContext.h"

using namespace VYR;
using namespace VYR::RENDERING::RENDERSTATE;
using GUI::layout;
using matrix4f = MATH::matrix4<float>;
using point3f = MATH::point3<float>;

namespace {

// The state engine shared by both windows: visible exactly in state 30.
bool inSixViews(SYSTEM::engine<bool>* target)
{
    // The name must match the one makeStateEngine registers. A missing entry, or one of another
    // type, makes the cast null and counts as not shown.
    auto* state = dynamic_cast<SYSTEM::field<unsigned long>*>(target->getEntry("CURRENT_STATE"));
    const bool shown = state && state->cV() == gw6View::STATE;
    target->V() = shown;
    return shown;
}

// Without an application or a state manager the result is null and shown stays unconnected. The
// engine comes back without a compute delegate, which the caller installs. The caller must also
// disconnect shown before the engine dies, because connect gets only a raw pointer.
std::unique_ptr<SYSTEM::engine<bool>> makeStateEngine(applicationInterface* application, SYSTEM::field<bool>& shown)
{
    if (!application || !application->stateManager)
        return nullptr;
    auto engine = std::make_unique<SYSTEM::engine<bool>>();
    engine->addEntry("CURRENT_STATE", &application->stateManager->currentState);
    shown.connect(engine.get(), true);
    return engine;
}

} // namespace

// --- one cell -------------------------------------------------------------------

gwView::gwView(SYSTEM::winBase* owner) : gwAppWindowInterface(nullptr, owner), showMode(2) { }

gwView::~gwView()
{
    // Members of this class are destroyed before the base that holds visible, so the field would
    // otherwise keep a link to a dead engine.
    if (stateEngine)
        visible.disconnect(stateEngine.get());
}

bool gwView::initScene()
{
    RENDERING::renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    viewCamera = sceneController.addCameraStateNode("cam");
    viewSceneNodes nodes = buildViewScene(*this, context, application ? application->settings : nullptr, viewCamera);
    const CORE::color none(0, 0, 0, 0), ambient(50, 50, 50, 50), front(220, 220, 220, 255), back(25, 25, 25, 255),
        specular(32, 32, 32, 255);
    nodes.material->set(none, ambient, front, specular, 1.0f, none, ambient, back, specular, 1.0f);
    showOnlyClientArea(true);
    showButtonMinimized(false);
    showButtonRestore(false);
    setResizable(false);
    setDesktopColorNormal(CORE::color(0, 0, 0, 0));
    // The cells draw no background of their own.
    nodes.quad->disconnectToResourceStorage();
    return loadGui();
}

bool gwView::loadGui()
{
    bindStateEngine();
    return true;
}

bool gwView::update()
{
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->update(getRenderingContext(), getUpdateContext());
    return true;
}

void gwView::render()
{
    RENDERING::renderingContext* context = getRenderingContext();
    if (!context)
        return;
    const int width = context->width.cV(), height = context->height.cV();
    // An area without height keeps the last projection.
    if (viewCamera && height > 0) {
        // Cast before dividing, since integers would lose the fraction: 500 by 400 gives 1.25 here
        // but 1 in integer division.
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        viewCamera->initProjectionMatrix(matrix4f::getProjectionMatrix(false, 45.0f, aspect, 0.01f, 20.0f));
    }
    MATH::axisAlignedBox3<float> box;
    if (openCase) {
        // Held while the boxes are measured, so that another thread using the same lock cannot
        // change the arches meanwhile. It is released before the scene is drawn; renderOverlay
        // locks for itself.
        const std::unique_lock<std::recursive_mutex> models = openCase->lockModels();
        const matrix4f none;
        const unsigned long mode = showMode.cV();
        // The upper arch is passed in every mode, along with the mode itself. The lower one is
        // passed only for 1 and 2, so in mode 0 it is null and cannot widen the box.
        computeModelSetBoundingBox(openCase->getModel(openCaseView::UPPER), false, box, static_cast<int>(mode),
            mode == 2 || mode == 1 ? openCase->getModel(openCaseView::LOWER) : nullptr, none, none);
    }
    if (modelTransform)
        modelTransform->world() = fitTransform(box, 2.0f);
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(context);
}

void gwView::renderOverlay()
{
    if (!openCase)
        return;
    const std::unique_lock<std::recursive_mutex> models = openCase->lockModels();
    MESH::EDITING::editMeshNode* upper = openCase->getModel(openCaseView::UPPER);
    MESH::EDITING::editMeshNode* lower = openCase->getModel(openCaseView::LOWER);
    if (application) {
        if (upper)
            application->applyModelMaterial(upper);
        if (lower)
            application->applyModelMaterial(lower);
    }
    RENDERING::renderingContext* context = getRenderingContext();
    const unsigned long mode = showMode.cV();
    // The mode is read once, so both tests see the same value. 0 draws the upper arch, 1 the lower
    // and 2 both; any other value draws neither.
    if ((mode == 0 || mode == 2) && upper)
        upper->render(context);
    if ((mode == 1 || mode == 2) && lower)
        lower->render(context);
}

void gwView::activate()
{
    if (camera)
        camera->setRenderingContext(getRenderingContext());
    visible = true;
}

void gwView::bindStateEngine()
{
    stateEngine = makeStateEngine(application, visible);
    if (stateEngine)
        stateEngine->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate1::fromMethod<&gwView::onCurrentStateChange>(this, stateEngine.get()));
}

// inSixViews writes the visibility for either outcome, so leaving the state needs no further step
// here.
void gwView::onCurrentStateChange(SYSTEM::engine<bool>* target)
{
    if (inSixViews(target))
        activate();
}

// --- the six views --------------------------------------------------------------

gw6View::gw6View(SYSTEM::winBase* owner) : gwAppWindowInterface(nullptr, owner) { }

gw6View::~gw6View()
{
    if (stateEngine)
        visible.disconnect(stateEngine.get());
}

bool gw6View::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    if (auto* logo = dynamic_cast<SG::shellNode*>(sceneController.getNode("customLogoNode")))
        logo->internalNode = nullptr;
    if (camera) {
        // The links are cut first, because a connected master field could switch the trackball
        // back on after the assignment below.
        camera->manipulatorVisible.disconnectFromAllMaster();
        camera->manipulatorVisible = false;
    }
    reset();
    return true;
}

bool gw6View::loadGui()
{
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    panel = gui->addPanel(this);
    panel->setShadow(GUI::WIDGET_SHADOW(3));
    layout& pl = panel->getLayout();
    pl.setWidthSizeLayout(layout::W_FILL, 0, false);
    pl.setHorizontalAlignment(layout::H_CENTER, 0, false);
    pl.setVerticalAlignment(layout::V_CENTER, 0, false);
    pl.setHeightSizeLayout(layout::HT_FILL, 0, false);

    // Filled row by row: cell i sits in column i % 3 and row i / 3. The fourth cell looks along
    // the y axis from (0, -3, 0), where an up vector of (0, 1, 0) would be parallel to the view
    // and define no orientation, so z serves as up. That cell shows the upper arch alone and the
    // last one the lower alone.
    const struct {
        layout::HORIZONTAL_ALIGNMENT h;
        layout::VERTICAL_ALIGNMENT v;
        point3f eye, up;
        int preset; // -1: the look-at above
        unsigned long show;
    } grid[6] = {
        {layout::H_LEFT, layout::V_TOP, {3, 0, 0}, {0, 1, 0}, -1, 2},
        {layout::H_CENTER, layout::V_TOP, {0, 0, 3}, {0, 1, 0}, -1, 2},
        {layout::H_RIGHT, layout::V_TOP, {-3, 0, 0}, {0, 1, 0}, -1, 2},
        {layout::H_LEFT, layout::V_BOTTOM, {0, -3, 0}, {0, 0, 1}, -1, 0},
        {layout::H_CENTER, layout::V_BOTTOM, {}, {}, 5, 2},
        {layout::H_RIGHT, layout::V_BOTTOM, {}, {}, 0, 1},
    };
    for (int i = 0; i < 6; ++i) {
        auto* cell = new gwView(static_cast<SYSTEM::winBase*>(this));
        cell->application = application;
        cell->openCase = openCase;
        // Ownership goes to the controller, and cells keeps plain pointers. If a cell is refused,
        // its slot and the later ones stay null, which resize allows for.
        if (!gui->addWidget(std::unique_ptr<GUI::widget>(cell), this))
            return false;
        cell->connect(panel, true);
        cells[i] = cell;
        layout& l = cell->getLayout();
        // Filling less 67 per cent leaves 33 per cent of the width, so three columns take 99 per
        // cent.
        l.setWidthSizeLayout(layout::W_FILL, -67, true);
        l.setHeightSizeLayout(layout::HT_HALF, 0, false);
        l.setHorizontalAlignment(grid[i].h, 0, false);
        l.setVerticalAlignment(grid[i].v, 0, false);
        if (cell->viewCamera) {
            if (grid[i].preset >= 0)
                setCameraViewPreset(3.0f, grid[i].preset, cell->viewCamera);
            else
                cell->viewCamera->initViewMatrix(matrix4f::getLookAtLH(grid[i].eye, point3f(0, 0, 0), grid[i].up));
        }
        cell->showMode = grid[i].show;
    }
    // The index order is left, right, centre. That is why activate writes the surgery to 0, the
    // doctor to 2 and the patient to 1, which reads surgery, doctor, patient from left to right.
    const layout::HORIZONTAL_ALIGNMENT places[3] = {layout::H_LEFT, layout::H_RIGHT, layout::H_CENTER};
    for (int i = 0; i < 3; ++i) {
        GUI::label* label = gui->addLabel(this);
        label->connect(panel, true);
        layout& l = label->getLayout();
        l.setVerticalAlignment(layout::V_CENTER, 0, false);
        l.setWidthSizeLayout(layout::W_FILL, -67, true);
        l.setHorizontalAlignment(places[i], 0, false);
        infoLabels[i] = label;
    }
    bindStateEngine();
    return true;
}

void gw6View::activate()
{
    // The captions are fetched at each activation, so they follow a case that changed in between.
    // Without an application or a case the old captions stay.
    if (application && openCase) {
        const caseInformation info = openCase->getCaseInformation();
        if (infoLabels[0])
            infoLabels[0]->setCaption(application->getText(199) + ": " + info.surgery, true);
        if (infoLabels[2])
            infoLabels[2]->setCaption(application->getText(200) + ": " + info.doctor, true);
        if (infoLabels[1])
            infoLabels[1]->setCaption(application->getText(201) + ": " + info.patient, true);
    }
    if (camera)
        camera->setRenderingContext(getRenderingContext());
    visible = true;
}

void gw6View::resize()
{
    std::vector<GUI::widget*> all{this, panel};
    all.insert(all.end(), cells.begin(), cells.end());
    // Each x is written back unchanged, so the loop matters only for what the setter triggers. The
    // window and the panel come before the cells that are laid out inside them.
    for (GUI::widget* w : all)
        if (w)
            w->setPositionX(w->getPositionX());
}

bool gw6View::update()
{
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->update(getRenderingContext(), getUpdateContext());
    return true;
}

void gw6View::render()
{
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gw6View::bindStateEngine()
{
    stateEngine = makeStateEngine(application, visible);
    if (stateEngine)
        stateEngine->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate1::fromMethod<&gw6View::onCurrentStateChange>(this, stateEngine.get()));
}

void gw6View::onCurrentStateChange(SYSTEM::engine<bool>* target)
{
    if (inSixViews(target))
        activate();
}
