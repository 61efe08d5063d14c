/*
 * Draws the two arches of the open case's current model set and keeps the case panel beside them
 * filled. render sets the projection and refits the model transform, and renderOverlay draws the
 * arches with that same transform. Visibility follows the application's state through stateEngine,
 * and entering the work state activates the page, which fetches the case's texts anew.
 */
#include "app/main/gwWork.h"

#include "app/main/application.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/openCaseView.h"
#include "app/cases/workSheet.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "engine/rendering/renderingContext.h"

using namespace VYR;
using matrix4f = MATH::matrix4<float>;
using box3f = MATH::axisAlignedBox3<float>;

gwWork::gwWork(CAM::trackballNode* camera, SYSTEM::winBase* host) : gwAppWindowInterface(camera, host) { }

// stateEngine is destroyed before the base class that holds visible, so the two are disconnected
// first.
gwWork::~gwWork() { visible.disconnect(&stateEngine); }

orthoWorkSheet* gwWork::sheet() const { return application ? application->getWorkSheet() : nullptr; }

box3f gwWork::shownArchesBox(orthoWorkSheet& sheet)
{
    // This box is returned unchanged when the set is of another type or has fewer than two meshes.
    box3f result;
    auto* set = dynamic_cast<orthoModelSet*>(&sheet.getCurrentModelSet());
    if (!set || set->meshCount() < 2)
        return result;
    // The meshes are read when first needed; renderOverlay makes the same test, so neither depends
    // on the other having run.
    if (!set->hasFlag(modelSet::LOADED))
        set->loadFromFiles(false, set->baseFolder);
    computeModelSetBoundingBox(&set->mesh(0), sheet.openedMouth.cV(), result,
        static_cast<int>(sheet.showModelMode.cV()), &set->mesh(1), set->openedMouthUpper, set->openedMouthLower);
    return result;
}

void gwWork::render()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    if (orthoWorkSheet* ws = sheet(); ws && modelTransform) {
        // Computed anew for every frame, so a change of the shown arches or of the opened mouth is
        // fitted at the next drawing.
        modelTransform->world() = viewFitTransform(shownArchesBox(*ws));
    }
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwWork::renderOverlay()
{
    orthoWorkSheet* ws = sheet();
    auto* set = ws ? dynamic_cast<orthoModelSet*>(&ws->getCurrentModelSet()) : nullptr;
    if (!set || set->meshCount() < 2)
        return;
    if (!set->hasFlag(modelSet::LOADED))
        set->loadFromFiles(false, set->baseFolder);
    // Applied at each drawing, so the meshes need no reloading when the configured material
    // changes.
    application->applyModelMaterial(&set->mesh(0));
    application->applyModelMaterial(&set->mesh(1));
    renderModelPair(ws->openedMouth.cV(), getRenderingContext(), static_cast<int>(ws->showModelMode.cV()),
        &set->mesh(0), &set->mesh(1), set->openedMouthUpper, set->openedMouthLower,
        modelTransform ? modelTransform->world().cV() : matrix4f());
}

void gwWork::activate()
{
    // The shared trackball follows the page again after a tool had it.
    gwAppWindowInterface::activate();
    if (openCase)
        info.showCase(openCase->getCaseInformation());
}

void gwWork::reset()
{
    gwAppWindowInterface::reset();
    resetView();
    // Comes after resetView, which would otherwise have the last word on the view.
    setViewPreset(VIEW_LEFT, false);
    info.clear();
}

void gwWork::resize()
{
    gwAppWindowInterface::resize();
    info.fit();
}

bool gwWork::loadGui()
{
    // The panel gets the application before its own loadGui runs.
    info.application = application;
    if (!info.loadGui(this))
        return false;
    if (!gwAppWindowInterface::loadGui())
        return false;
    // Bound last, because a change to the work state runs activate, which writes into the panel
    // loaded above.
    bindStateEngine();
    return true;
}

void gwWork::bindStateEngine()
{
    if (!application || !application->stateManager)
        return;
    stateEngine.computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwWork::onCurrentStateChange>(this, &stateEngine));
    stateEngine.addEntry("CURRENT_STATE", &application->stateManager->currentState);
    visible.connect(&stateEngine, true);
}

void gwWork::onCurrentStateChange(SYSTEM::engine<bool>* engine)
{
    const bool shown = application->stateManager->currentState.cV() == STATE_WORK;
    engine->setValue(shown);
    if (shown)
        activate();
}
