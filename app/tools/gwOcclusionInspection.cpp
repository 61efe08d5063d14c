/*
 * Measures how far each of the two models of the current set lies from the other, paints their
 * vertices by that distance and shows the interpolated value under a Shift double click.
 * Activation starts one starter thread, which runs one worker per arch, one after the other; each
 * worker fills its list of distances, colours its own model and sets its event. Widgets, settings
 * and render states are reached from these threads through calls to the main thread. The container
 * and the tool window share one work object holding threads, events, lists and the closing and
 * running marks, and each joins it before going away. A join must come before the lists are
 * cleared or a new run starts.
 */
#include "app/tools/gwOcclusionInspection.h"

#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gToolboxes.h"
#include "app/frame/viewPresets.h"
#include "app/frame/winMainInterface.h"
#include "engine/editing/editMeshNode.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/postprocessing/editing.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/textureStorage.h"
#include "engine/system/inputContext.h"
#include "engine/system/inputEvent.h"
#include "engine/system/outOfMemory.h"
#include "engine/system/thread.h"
#include "platform/dialog/dialog.h"
#include "platform/thread/event.h"
#include "platform/win/messageBox.h"
#include "platform/win/waits.h"
#include "platform/window/mainThread.h"

#include <chrono>
#include <sstream>
#include <thread>

using namespace VYR;
using GUI::layout;
using SYSTEM::INPUT::inputEventDelegate;
using color = CORE::color;
using matrix4f = MATH::matrix4<float>;
using box3f = MATH::axisAlignedBox3<float>;
using MESH::EDITING::editMeshNode;

namespace {

// Null without a sheet, without model sets, for a set of another type or for one with fewer than
// two meshes. A caller that gets a set may therefore use mesh(0) and mesh(1) without a further
// check.
orthoModelSet* currentSet(applicationInterface* application)
{
    orthoWorkSheet* sheet = application ? application->getWorkSheet() : nullptr;
    if (!sheet || sheet->modelSets.empty())
        return nullptr;
    auto* set = dynamic_cast<orthoModelSet*>(&sheet->getCurrentModelSet());
    return set && set->meshCount() >= 2 ? set : nullptr;
}

// A model with nothing to measure against.
bool missing(const editMeshNode& node) { return node.vn() == 0 || node.fn() == 0; }

} // namespace

// --- the ramp and the tooltip ---------------------------------------------------------------------------

color gwOcclusionInspection::ramp::at(float distance) const
{
    color out;
    return color::colorCustomizeRamp(stops, colours, distance, out, outside);
}

// Stops and colours pair up by index, in mm: red at 0, yellow at 0.5, green at 1, cyan at 1.5,
// blue at 2. The last stop has the material colour, so a vertex at DISTANCE_BOUND looks like the
// plain model.
gwOcclusionInspection::ramp gwOcclusionInspection::buildRamp(const color& material)
{
    ramp r;
    r.stops = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, DISTANCE_BOUND};
    r.colours = {color(255, 0, 0, 255), color(255, 255, 0, 255), color(0, 255, 0, 255), color(0, 255, 255, 255),
        color(0, 0, 255, 255), material};
    return r;
}

// The tooltip goes 16 to the right of the mouse and 16 above it, and is kept from leaving at the
// top or the right. With a window 800 wide, a 100 by 30 tooltip and the mouse at (750, 40), px =
// 766 would end at 866, so it becomes 666; py = -6 becomes 0.
std::array<float, 2> gwOcclusionInspection::placeTooltip(
    float x, float y, float w, float h, float windowW, float windowH)
{
    float px = x + 16.0f;
    float py = y - 16.0f - h;
    if (py < 0.0f)
        py = 0.0f;
    if (windowW < px + w)
        px -= w;
    if (windowH < py + h)
        py -= h;
    return {px, py};
}

std::string gwOcclusionInspection::distanceCaption(float distance)
{
    std::ostringstream out;
    out << distance << " mm";
    return out.str();
}

// --- the shared work --------------------------------------------------------------------------------------

occlusionWork::occlusionWork()
{
    // An event must stay set once its arch is done: the starter waits for it, and onMousePick
    // tests it again at every pick. Both begin unset, so a pick before the first run shows
    // nothing.
    for (auto& e : events) {
        e = std::make_unique<plat::thread::Event>(true, false);
        e->reset();
    }
}

occlusionWork::~occlusionWork() { join(); }

void occlusionWork::join()
{
    // The threads wait for answers from the main thread, so a join there that only slept would
    // block both sides for good; draining the queued calls lets them finish. With nothing running
    // the loop ends at once.
    while (running.load()) {
        plat::drainMainThreadCalls();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The starter is the thread that fills the worker slots, so it is released before them.
    starter.reset();
    workers[0].reset();
    workers[1].reset();
}

// --- the tool window ---------------------------------------------------------------------------------------

gwOcclusionInspection::gwOcclusionInspection(
    CAM::trackballNode* camera, SYSTEM::winBase* owner, gwWizardContainerOI* frame, std::shared_ptr<occlusionWork> work)
    : gwAppWindowInterface(camera, owner)
    , frame(frame)
    , work(std::move(work))
{
}

gwOcclusionInspection::~gwOcclusionInspection()
{
    // Set before the join, because the join itself may carry out the queued legend call, which
    // must then leave the widgets alone.
    work->closing = true;
    work->join();
}

bool gwOcclusionInspection::loadGui()
{
    if (!gwAppWindowInterface::loadGui())
        return false;
    GUI::guiController* gui = getController();
    if (!gui || !gui->openFromResource("gwocclusionInspection.aui", "aui", this, "", true))
        return false;
    for (int k = 0; k < LEGEND_SWATCHES; ++k) {
        legendPanels[k] = gui->getPanel("gOIsupportPanel" + std::to_string(k));
        legendLabels[k] = gui->getLabel("gOIlabel" + std::to_string(k));
        if (!legendPanels[k] || !legendLabels[k])
            return false;
    }
    legend = gui->getWidgetgroup("gOIwidgetgroup0");
    if (!legend)
        return false;
    legend->setShadow(GUI::WIDGET_SHADOW(3));
    legend->autosize();

    tooltipPanel = gui->addPanel("gOIPanelTooltip", this);
    tooltipLabel = gui->addLabel("gOILabelTooltip", this);
    if (!tooltipPanel || !tooltipLabel)
        return false;
    tooltipPanel->setColorNormal(color(255, 255, 225, 255));
    tooltipPanel->setShadow(GUI::WIDGET_SHADOW(2));
    tooltipPanel->visible = false;
    // The label is centred in the panel, so onMousePick has to position the panel alone.
    tooltipLabel->connect(tooltipPanel, true);
    tooltipLabel->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
    tooltipLabel->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);

    // The swatches keep the material colour of this moment.
    color material(120, 120, 120, 255);
    if (application && application->settings)
        material = application->settings->modelMaterial.frontDiffuse.cV();
    const ramp r = buildRamp(material);
    for (int k = 0; k < LEGEND_SWATCHES; ++k) {
        // Swatch k stands for 0.5 * k mm, the spacing of the coloured stops: k = 3 samples 1.5 and
        // falls on cyan. Only the alpha is replaced afterwards.
        color c = r.at(0.5f * static_cast<float>(k));
        c.a = LEGEND_ALPHA;
        legendPanels[k]->setColorNormal(c);
    }

    // The handlers are registered after every widget has been found, so a load that fails above
    // registers none.
    auto pick = inputEventDelegate::fromMethod<&gwOcclusionInspection::onMousePick>(this);
    registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, pick);
    auto hide = inputEventDelegate::fromMethod<&gwOcclusionInspection::hideTooltip>(this);
    for (int code : HIDE_EVENTS)
        registerInputEventCallBack(static_cast<SYSTEM::INPUT::EVENT_TYPE>(code), hide);
    return true;
}

// The fit is worked out anew at each draw, because the box depends on the opened mouth and on
// which models are shown. Without a usable set the world matrix keeps its last value and the scene
// is still drawn.
void gwOcclusionInspection::render()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    setProjection(main ? main->isPerspective() : false);
    orthoWorkSheet* sheet = application ? application->getWorkSheet() : nullptr;
    orthoModelSet* set = currentSet(application);
    if (sheet && set && modelTransform) {
        const bool opened = sheet->openedMouth.cV();
        box3f box;
        computeModelSetBoundingBox(&set->mesh(0), opened, box, static_cast<int>(sheet->showModelMode.cV()),
            &set->mesh(1), set->openedMouthUpper, set->openedMouthLower);
        const matrix4f fit = viewFitTransform(box);
        // The opened-mouth placement is about the origin already: the fit's
        // scale alone.
        modelTransform->world() = opened ? matrix4f::getScale(fit(0, 0), fit(1, 1), fit(2, 2)) : fit;
    }
    SG::node* root = sceneController.getRoot();
    if (root && !root->disabled.cV())
        root->render(getRenderingContext());
}

void gwOcclusionInspection::renderOverlay()
{
    orthoWorkSheet* sheet = application ? application->getWorkSheet() : nullptr;
    orthoModelSet* set = currentSet(application);
    if (!sheet || !set)
        return;
    // Uses the world matrix last stored by render(), so the pair is placed with the same fit and
    // not with one computed here.
    renderModelPair(sheet->openedMouth.cV(), getRenderingContext(), static_cast<int>(sheet->showModelMode.cV()),
        &set->mesh(0), &set->mesh(1), set->openedMouthUpper, set->openedMouthLower,
        modelTransform ? modelTransform->world().cV() : matrix4f());
}

void gwOcclusionInspection::activate()
{
    if (frame) {
        for (GUI::item* step : {frame->prevItem, frame->nextItem})
            if (step)
                step->enabled = false;
        frame->refreshPanels();
    }
    gwAppWindowInterface::activate();
    // Joins an earlier run and empties its lists; the starter slot and the lists may only be
    // reused after that.
    reset();
    // The models are read here, on this thread, not by the workers.
    if (orthoWorkSheet* sheet = application ? application->getWorkSheet() : nullptr; sheet && !sheet->modelSets.empty())
        for (unsigned i = 0; i < sheet->getCurrentModelSet().meshCount() && i < 2; ++i)
            sheet->getCurrentMesh(i);
    // A starter the system cannot start (or no memory for it) gives the
    // inspection up, told as work stopped: nothing runs and BUSY stays
    // clear. Activation may come inside a frame, whose own catch would tell
    // it as a model that cannot be drawn.
    if (!SYSTEM::runOrGiveUpOutOfMemory("the occlusion distances", [this] {
            work->starter = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
                SYSTEM::delegate::fromMethod<&gwOcclusionInspection::startDistanceThreads>(this)));
        }))
        return;
    work->starter->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
    // The running mark and BUSY must both be set before the resume. A quick starter could
    // otherwise clear them first, and setting them afterwards would leave join() looping forever
    // and the application busy.
    work->running = true;
    if (application && application->stateManager)
        application->stateManager->setBusy(true);
    work->starter->resume();
}

void gwOcclusionInspection::reset()
{
    // The workers write to the lists and to the models, so they have to end before anything is
    // cleared.
    work->join();
    for (std::vector<float>& list : work->distances) {
        // Clearing alone would keep the capacity; the shrink asks for the memory back as well. The
        // events are not touched, so a pick made before the next run is stopped by the list size
        // test.
        list.clear();
        list.shrink_to_fit();
    }
    hideTooltip();
    if (legend)
        legend->visible = false;
}

// Serves as event handler and as a plain call; the event is not used. The field is written only
// when the tooltip is showing.
void gwOcclusionInspection::hideTooltip(const inputEvent*)
{
    if (tooltipPanel && tooltipPanel->visible.cV())
        tooltipPanel->visible = false;
}

// Shows the distance at the point under the mouse. A pick counts only with Shift held, while the
// application is not busy and after both arches have reported their end.
void gwOcclusionInspection::onMousePick(const inputEvent* event)
{
    if (!event || !application || !application->stateManager)
        return;
    if (application->stateManager->busy.cV())
        return;
    SYSTEM::INPUT::inputContext* input = getInputContext();
    if (!input || !input->keys[KEY_SHIFT].cV())
        return;
    // A worker sets its event after its last write to its list, so with both events set the lists
    // can be read here without a lock.
    for (const auto& e : work->events)
        if (!e->isSet())
            return;
    orthoWorkSheet* sheet = application->getWorkSheet();
    if (!sheet || !currentSet(application))
        return;
    const unsigned long mode = sheet->showModelMode.cV();
    // Mode 2 passes -1, which does not limit the pick to one mesh; any other mode is passed on as
    // the mesh to pick.
    const int filter = mode == 2 ? -1 : static_cast<int>(mode);
    MATH::point3<float> hit, weights;
    unsigned corners[3] = {0, 0, 0};
    unsigned mesh = 0;
    if (!sheet->pick(hit, corners, weights, mesh, filter, static_cast<int>(event->x), static_cast<int>(event->y))) {
        hideTooltip();
        return;
    }
    // An arch without distances (a missing opposite model) shows nothing.
    if (mesh > 1)
        return;
    const std::vector<float>& list = work->distances[mesh];
    // Covers an empty list as well as one shorter than the mesh: without a distance for all three
    // corners there is nothing to interpolate.
    for (unsigned v : corners)
        if (v >= list.size())
            return;
    // The weights are the hit's shares of the triangle's corners. Weights 0.5, 0.25 and 0.25 with
    // distances 0.4, 0.8 and 1.2 give 0.2 + 0.2 + 0.3 = 0.7 mm.
    const float d = weights.x * list[corners[0]] + weights.y * list[corners[1]] + weights.z * list[corners[2]];
    // At the bound the ramp gives the material colour, so an unpainted spot gets no value, and a
    // tooltip left from an earlier pick goes away.
    if (d >= DISTANCE_BOUND) {
        hideTooltip();
        return;
    }
    if (!tooltipPanel || !tooltipLabel)
        return;
    // The caption comes first, since the panel's size is taken from the label that has just been
    // fitted to it. The centred label then has 10 free on the left and right and 5 above and
    // below.
    tooltipLabel->setCaptionAutosize(distanceCaption(d), true);
    const float w = tooltipLabel->getWidth() + 20.0f;
    const float h = tooltipLabel->getHeight() + 10.0f;
    tooltipPanel->setSize(w, h);
    tooltipLabel->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
    tooltipLabel->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
    const std::array<float, 2> at = placeTooltip(event->x, event->y, w, h, getWidth(), getHeight());
    tooltipPanel->setPosition(at[0], at[1]);
    tooltipPanel->visible = true;
    tooltipPanel->refresh();
}

// --- the workers ---------------------------------------------------------------------------------------------

void gwOcclusionInspection::startDistanceThreads()
{
    // Runs on the starter thread. The events are cleared before a worker exists, so the waits
    // below cannot pass on a signal from an earlier run.
    for (const auto& e : work->events)
        e->reset();
    // A worker that cannot be started gives up the arches left.
    SYSTEM::runOrGiveUpOutOfMemory("the occlusion distances", [this] {
        for (int i = 0; i < 2; ++i) {
            // The worker gets the address of an archIndex element and not of the loop variable,
            // which changes and ends while a thread may still read it.
            work->workers[i] = std::make_unique<SYSTEM::thread>(SYSTEM::sharedPointer<SYSTEM::delegate>(
                SYSTEM::delegate1::fromMethod<&gwOcclusionInspection::distanceThreadRun>(this, &archIndex[i])));
            work->workers[i]->setPriority(SYSTEM::thread::THREAD_PRIORITY_NORMAL);
            work->workers[i]->resume();
            // One arch after the other; BUSY stays set until the lower is done.
            work->events[i]->wait(plat::win::INFINITE);
        }
    });
    // Whatever became of the arches the end is reached: neither BUSY nor
    // the running mark may stay set.
    SYSTEM::runOrGiveUpOutOfMemory("the occlusion legend", [this] {
        plat::runOnMainThread([this] {
            // The closing mark is tested inside the call, on the main thread: the call may be
            // carried out by the join of a destructor, long after it was queued.
            if (legend && !work->closing.load()) {
                legend->visible = true;
                legend->refresh();
            }
        });
    });
    SYSTEM::runOrGiveUpOutOfMemory("the end of the occlusion inspection", [this] {
        if (application && application->stateManager) {
            application->stateManager->setBusy(false);
            application->stateManager->progress.setValue(100);
        }
    });
    // Must stay the last statement. As soon as the mark falls, join() may return and the window
    // may be destroyed, so nothing after it may touch this object.
    work->running = false;
}

// Body of one worker. A null arch counts as 0.
void gwOcclusionInspection::distanceThreadRun(int* arch)
{
    const unsigned own = arch && *arch == 1 ? 1u : 0u;
    // An arch that runs short of memory is given up: its list stays empty,
    // as for a missing model, and its event is set all the same.
    if (!SYSTEM::runOrGiveUpOutOfMemory("the occlusion distances of an arch", [&] { measureArch(own); }))
        std::vector<float>().swap(work->distances[own]);
    // Reached after success and after giving up alike. The starter waits without a time limit, so
    // a path that skipped this would leave it waiting, BUSY set and every join stuck.
    work->events[own]->set();
}

void gwOcclusionInspection::measureArch(unsigned own)
{
    // The sheet belongs to the main thread, so the current set is looked up there and only the
    // result is used here.
    orthoModelSet* set = plat::runOnMainThread([this] { return currentSet(application); });
    std::vector<float>& list = work->distances[own];
    // Both models need vertices and faces. Otherwise the list stays empty as reset() left it, the
    // model keeps its colours and a pick on it shows nothing.
    if (set && !missing(set->mesh(own)) && !missing(set->mesh(1 - own))) {
        editMeshNode& node = set->mesh(own);
        SYSTEM::callBack* progress = application->stateManager ? &application->stateManager->progress : nullptr;
        MESH::POSTPROCESSING::editing::computeDistance(&node, &set->mesh(1 - own), DISTANCE_BOUND, list, progress);
        // The material is read at this moment, so the far end of the ramp can differ from the
        // legend, whose colours were taken when the window was loaded.
        const color material = plat::runOnMainThread([this] {
            return application->settings ? application->settings->modelMaterial.frontDiffuse.cV()
                                         : color(120, 120, 120, 255);
        });
        const ramp r = buildRamp(material);
        {
            // A draw skips the model while its colours change.
            editMeshNode::editLock lock(node);
            // Bounds the loop by the shorter of the two, so neither the vertices nor the list is
            // read past its end.
            const unsigned n = std::min<unsigned>(node.vn(), static_cast<unsigned>(list.size()));
            for (unsigned v = 0; v < n; ++v) {
                // Negative distances are raised to 0 in the list itself, not just for the colour:
                // -0.3 is painted red like a contact, and the tooltip interpolates from 0 too.
                if (list[v] < 0.0f)
                    list[v] = 0.0f;
                node.vCol(v) = r.at(list[v]);
            }
        }
        plat::runOnMainThread([this, &node] {
            // The general material goes on first, then the settings this inspection needs on top
            // of it. The colour material state makes the vertex colours act as the diffuse colour
            // on both sides of the faces.
            application->applyModelMaterial(&node);
            node.colorMaterialState.set(RENDERING::RENDERSTATE::colorMaterialstate::DIFFUSE,
                RENDERING::RENDERSTATE::colorMaterialstate::FRONT_AND_BACK);
            // The flags are copied, changed and assigned back as a whole, so the others keep their
            // values and the field sees an ordinary write.
            SYSTEM::flags<int> flags = node.renderFlags.cV();
            flags.setFlag(RENDER_VERTEX_COLORS);
            node.renderFlags = flags;
            node.discard();
        });
    }
}

// --- the container -------------------------------------------------------------------------------------------

gwWizardContainerOI::gwWizardContainerOI(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, "gOI", trackball, STATE_ID)
    , work(std::make_shared<occlusionWork>())
{
}

gwWizardContainerOI::~gwWizardContainerOI()
{
    // The same steps as in the tool window's destructor, whichever of the two goes first; the
    // second join finds nothing running and returns at once. It stands in the body so that the
    // threads end before the members go.
    work->closing = true;
    work->join();
}

bool gwWizardContainerOI::loadGui()
{
    // The window gets the container's own work object, so both destructors wait for the same
    // threads.
    tool = new gwOcclusionInspection(trackball, this, this, work);
    tools.push_back(tool);
    if (!loadToolFrame())
        return false;
    GUI::guiController* gui = getController();
    // The help pictures; ids the main window already holds are kept.
    if (RENDERING::renderingContext* context = getRenderingContext())
        context->getTextureStorage()->loadTextureResourceFromResourceFileZip(
            "occlusionInspectionRes.zip", "zip", "occlusionInspection.arc");
    if (!gui->openFromResource("occlusionInspection.aui", "aui", this, "", true))
        return false;
    toolboxWidget = gui->getToolbox("gOItoolbox");
    textBox = gui->getTextedit("gOITextedit");
    if (!toolboxWidget || !textBox)
        return false;
    // The text box serves as a frame of fixed height; the help itself is the rich text connected
    // to it below, which fills it.
    textBox->editable = false;
    textBox->setHeight(HELP_HEIGHT);
    toolboxWidget->gradient = 45;
    helpText = gui->addRichtextbox("gOIDes", nullptr);
    if (!helpText)
        return false;
    helpText->connect(textBox, true);
    layout& l = helpText->getLayout();
    l.setWidthSizeLayout(layout::W_FILL, 0, false);
    l.setHeightSizeLayout(layout::HT_FILL, 0, false);
    l.setHorizontalAlignment(layout::H_CENTER, 0, false);
    l.setVerticalAlignment(layout::V_CENTER, 0, false);
    // Comes after the text box has its height, because the toolbox is sized to its contents.
    toolboxWidget->autosize();
    childList.push_back(toolboxWidget);
    if (commandGroup)
        commandGroup->addWidget(toolboxWidget);

    engines.bindState(application, toolboxWidget->visible, STATE_ID, {});
    engines.bindCommand(application, cancelItem->enabled, STATE_ID);
    // The inspection has a single step, so there is nothing to go on to; the tool's activate()
    // switches this button off again, along with the previous one.
    nextItem->enabled = false;
    applyLanguage();
    reset();
    return true;
}

void gwWizardContainerOI::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    if (!application)
        return;
    if (toolboxWidget)
        toolboxWidget->setCaption(application->getText(TEXT_TITLE), true);
    if (helpText) {
        // The text is appended, so without clearing it first a change of language would put the
        // new help after the old.
        helpText->clearCaption();
        helpText->append(application->getText(TEXT_HELP), color(0, 0, 0, 255), "ID_FONT1");
        helpText->refresh();
    }
    // The new text may need another height, so the fit follows the captions, and the panels are
    // refreshed after it.
    fitHelp();
    refreshPanels();
}

void gwWizardContainerOI::activate()
{
    gwWizardContainer::activate();
    // This starts the measuring. It returns while the threads are still at work, so the help is
    // fitted and the panels refreshed without waiting for the distances.
    if (tool)
        tool->activate();
    fitHelp();
    refreshPanels();
}

// Fits the help text to its box, no higher than HELP_HEIGHT is passed for, and the toolbox to
// both. The handler takes a copy of the toolbox pointer instead of the container, so it does not
// depend on this object.
void gwWizardContainerOI::fitHelp()
{
    // The handler holds widgets only: they live as long as the text.
    fitTextBox(textBox, helpText, HELP_HEIGHT, [box = toolboxWidget] {
        if (box)
            box->autosize();
    });
    // The toolbox is sized here as well, so its size is right on return even if the handler has
    // not been called.
    if (toolboxWidget)
        toolboxWidget->autosize();
}
