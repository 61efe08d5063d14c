/*
 * Runs the page shown while no case is in work and hands a case named on the command line to the
 * case reader. loadGui ties the page's visibility to the application's state through stateEngine,
 * whose callback also activates the page. Each render draws the scene and then checks for a
 * waiting path, which it opens on a later frame than the first.
 */
#include "app/main/gwReady.h"

#include "app/main/application.h"
#include "app/frame/applicationStateManager.h"
#include "app/main/caseOpen.h"
#include "app/main/win1.h"
#include "engine/gui/guiController.h"
#include "engine/math/matrix4.h"

using namespace VYR;
using matrix4f = MATH::matrix4<float>;

gwReady::gwReady(SYSTEM::winBase* host) : gwAppWindowInterface(nullptr, host) { }

// visible belongs to a base class and outlives stateEngine, so the connection is cut before the
// engine is destroyed.
gwReady::~gwReady() { visible.disconnect(&stateEngine); }

bool gwReady::initScene()
{
    if (!buildScene(true))
        return false;
    if (auto* cam = sceneController.getCameraStateNode("cam"))
        cam->initViewMatrix(matrix4f::getLookAtLH({0, 0, 1}, {0, 0, 0}, {0, 1, 0}));
    if (GUI::guiController* gui = getController())
        gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    return true;
}

void gwReady::render()
{
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
    auto* app = dynamic_cast<::application*>(application);
    win1* main = app ? app->mainWindow : nullptr;
    if (!main || main->commandLine.empty())
        return;
    // The reader blocks drawing behind its message box: the window shows
    // its first frame, and the splash goes, before the case opens.
    if (framesBeforeOpen++ == 0) {
        // Asks for another frame, because the case opens only in a render that finds the counter
        // above 0.
        main->refresh();
        return;
    }
    // Once: the path is forgotten whether or not it opened.
    const std::string path = main->commandLine;
    // Cleared before the reader starts, so a render that comes in while it runs finds no path and
    // does not open the case twice.
    main->commandLine.clear();
    openCaseFile(app->workSheet, path, STATE_WORK);
}

void gwReady::activate()
{
    if (camera)
        camera->setRenderingContext(getRenderingContext());
    visible = true;
}

bool gwReady::loadGui()
{
    bindStateEngine();
    return true;
}

void gwReady::bindStateEngine()
{
    if (!application || !application->stateManager)
        return;
    stateEngine.computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwReady::onCurrentStateChange>(this, &stateEngine));
    stateEngine.addEntry("CURRENT_STATE", &application->stateManager->currentState);
    visible.connect(&stateEngine, true);
}

void gwReady::onCurrentStateChange(SYSTEM::engine<bool>* engine)
{
    const unsigned long state = application->stateManager->currentState.cV();
    const bool shown = state == STATE_START || state == STATE_START_PAGE;
    // This value reaches visible through the connection made in bindStateEngine.
    engine->setValue(shown);
    if (shown)
        activate();
}
