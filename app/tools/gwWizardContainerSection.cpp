/*
 * Runs the section step on working data that is kept apart from the case. Once loadGui has
 * connected it, stateEngine follows the application state: it shows the window in state 1091,
 * calls activate, and stops a running sweep when the state changes away. The case's form copies
 * the saved sections in on activation and copies them back on Next, while Cancel leaves without
 * writing them.
 */
#include "app/tools/gwWizardContainerSection.h"

#include "app/cases/modelSet.h"
#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/gwSectionMain.h"
#include "app/tools/toolFrame.h"
#include "engine/gui/widgets/item.h"

using namespace VYR;
using SYSTEM::INPUT::inputEventDelegate;

namespace {

// A deep copy of a saved section.
std::unique_ptr<sectionData::sectionItem> copyOf(const sectionData::sectionItem& item)
{
    return std::make_unique<sectionData::sectionItem>(item);
}

// Null without an application, a work sheet or a model set, or when the current set is of another
// type. The empty list is tested first because getCurrentModelSet returns a reference and cannot
// report that there is none.
orthoModelSet* currentSet(applicationInterface* application)
{
    orthoWorkSheet* sheet = application ? application->getWorkSheet() : nullptr;
    if (!sheet || sheet->modelSets.empty())
        return nullptr;
    return dynamic_cast<orthoModelSet*>(&sheet->getCurrentModelSet());
}

} // namespace

gwWizardContainerSection::gwWizardContainerSection(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwWizardContainer(owner, NAME, trackball)
    , planeColour(CORE::color(150, 255, 150, 150))
{
}

// stateEngine is a member of this class and dies before the inherited visible field, so the link
// has to be cut here.
gwWizardContainerSection::~gwWizardContainerSection() { visible.disconnect(&stateEngine); }

// The order of calls sets the index: the upper model has to be added before the lower.
void gwWizardContainerSection::addModel(MESH::EDITING::editMeshNode* model, const CORE::color& colour)
{
    addSectionModel(application, models, model, colour);
}

void gwWizardContainerSection::activateTool()
{
    gwWizardContainer::activate();
    if (application && application->settings)
        application->settings->trackballVisible = false;
    if (sectionMain)
        sectionMain->activate();
    refreshPanels();
}

void gwWizardContainerSection::activate() { activateTool(); }

void gwWizardContainerSection::reset()
{
    gwWizardContainer::reset();
    section.clear();
    models = toolModelList();
}

bool gwWizardContainerSection::loadGui()
{
    // Created once and put into tools before the base class loads, so a repeated call reuses the
    // same window.
    if (!sectionMain) {
        sectionMain = new gwSectionMain(trackball, this, this);
        tools.clear();
        tools.push_back(sectionMain);
    }
    if (!gwWizardContainer::loadGui())
        return false;
    setPanelWidthLimits(PANEL_MIN, PANEL_MAX);
    setExpanded(true);
    prevItem->enabled = false;
    nextItem->enabled = false;
    auto prev = inputEventDelegate::fromMethod<&gwWizardContainerSection::onPrevClick>(this);
    // onNextClick is virtual, so this delegate reaches the override in the case's form although it
    // names the base method.
    auto next = inputEventDelegate::fromMethod<&gwWizardContainerSection::onNextClick>(this);
    auto cancel = inputEventDelegate::fromMethod<&gwWizardContainerSection::onCancel>(this);
    prevItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, prev);
    nextItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, next);
    cancelItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, cancel);
    applyLanguage();
    reset();
    // Connected last, because a state change runs activate, which needs the loaded widgets.
    if (application && application->stateManager) {
        stateEngine.computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
            SYSTEM::delegate1::fromMethod<&gwWizardContainerSection::onCurrentStateChange>(this, &stateEngine));
        stateEngine.addEntry("CURRENT_STATE", &application->stateManager->currentState);
        visible.connect(&stateEngine, true);
    }
    return true;
}

void gwWizardContainerSection::onCurrentStateChange(SYSTEM::engine<bool>* engine)
{
    const bool shown = application->stateManager->currentState.cV() == STATE;
    // A sweep holds BUSY; leaving the tool must not leave it held.
    if (!shown && sectionMain && sectionMain->sweepRunning())
        sectionMain->stopSweep();
    // The window's visibility is set before activate runs. That call is virtual, so the case's
    // form loads its sections here.
    engine->setValue(shown);
    if (shown)
        activate();
}

void gwWizardContainerSection::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    refreshPanels();
}

void gwWizardContainerSection::onCancel(const inputEvent*) { toolFrame::cancelToWorkView(*this); }

// --- the case's form --------------------------------------------------------------------------

void gwOrthoWizardContainerSection::activate()
{
    // Emptied first so that opening the tool again does not double the list. The items are copied,
    // so edits stay out of the case until Next.
    section.items.clear();
    if (orthoModelSet* set = currentSet(application))
        for (const auto& item : set->sections.items)
            section.items.push_back(copyOf(*item));
    // Comes after the loading, so that the tool window and the panels start with the filled list.
    activateTool();
    if (nextItem)
        nextItem->enabled = true;
}

void gwOrthoWizardContainerSection::onNextClick(const inputEvent*)
{
    if (orthoModelSet* set = currentSet(application)) {
        // The old sections are replaced as a whole, so one deleted in the tool also disappears
        // from the case. This has to happen before reset, which clears the working list.
        set->sections.clear();
        for (const auto& item : section.items)
            set->sections.items.push_back(copyOf(*item));
    }
    reset();
    if (application && application->stateManager)
        application->stateManager->setState(STATE_WORK, 0);
}
