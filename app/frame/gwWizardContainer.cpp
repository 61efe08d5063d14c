/*
 * Hosts a list of tool windows beside a command column, with a bar for previous, next and cancel
 * below them. The tools must be in the list before loadGui, which hands them to the GUI controller
 * and lays them out. View commands and resets then go to all tools, while previous and next reach
 * only the first visible one. Dragging the right edge of the column changes its width and lays out
 * bar and tools anew. Activation only requests a rebuild of the column, which the next update
 * carries out.
 */
#include "app/frame/gwWizardContainer.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/viewScene.h"
#include "app/frame/winMainInterface.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/editing/editMeshNode.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/viewportStates.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"
#include "platform/window/window.h"

#include <memory>
#include <unordered_set>

using namespace VYR;
using GUI::layout;
using SYSTEM::INPUT::inputEventDelegate;

gwWizardContainer::gwWizardContainer(SYSTEM::winBase* owner, const std::string& name, CAM::trackballNode* trackball)
    : gWinInterface(nullptr, owner)
    , name(name)
    , trackball(trackball)
{
}

gwWizardContainer::~gwWizardContainer() = default;

bool gwWizardContainer::initScene()
{
    RENDERING::renderingContext* context = getRenderingContext();
    if (!context)
        return false;
    auto* target = addFollowingTarget(sceneController, context, CORE::color(0, 0, 0, 255));
    auto* viewport = addFollowingViewport(sceneController, context);
    viewport->connect(target, true);
    sceneController.setRoot(target);
    showOnlyClientArea(true);
    if (!loadGui())
        return false;
    if (GUI::guiController* gui = getController())
        gui->setSkin(GUI::guiController::GUI_IBRID_SKIN);
    return true;
}

void gwWizardContainer::applyLanguage()
{
    if (application) {
        if (prevItem)
            prevItem->setCaptionAutosize(application->getText(0), true);
        if (nextItem)
            nextItem->setCaptionAutosize(application->getText(1), true);
        if (cancelItem)
            cancelItem->setCaptionAutosize(application->getText(2), true);
    }
    for (gwAppWindowInterface* tool : tools)
        tool->applyLanguage();
}

void gwWizardContainer::resize()
{
    for (gwAppWindowInterface* tool : tools)
        tool->resize();
}

bool gwWizardContainer::update()
{
    // Several activations before one update cost a single rebuild, since they set the same flag.
    if (relayoutPending) {
        rebuildCommandPanel(0);
        relayoutPending = false;
    }
    return true;
}

void gwWizardContainer::activate()
{
    visible = true;
    refresh();
    relayoutPending = true;
}

void gwWizardContainer::reset()
{
    for (gwAppWindowInterface* tool : tools)
        tool->reset();
}

// Hidden tools get the step as well, so a tool shown later has the same zoom steps behind it as
// the visible one. The other forwarding methods work the same way.
void gwWizardContainer::magnifyStep(bool direction)
{
    for (gwAppWindowInterface* tool : tools)
        tool->magnifyStep(direction);
}

void gwWizardContainer::magnify(float amount)
{
    for (gwAppWindowInterface* tool : tools)
        tool->magnify(amount);
}

void gwWizardContainer::resetView()
{
    for (gwAppWindowInterface* tool : tools)
        tool->resetView();
}

void gwWizardContainer::onViewPresetClick(const inputEvent* event)
{
    for (gwAppWindowInterface* tool : tools)
        tool->onViewPresetClick(event);
}

void gwWizardContainer::onProjectionClick(const inputEvent* event)
{
    for (gwAppWindowInterface* tool : tools)
        tool->onProjectionClick(event);
}

void gwWizardContainer::onMagnifyClick(const inputEvent* event)
{
    for (gwAppWindowInterface* tool : tools)
        tool->onMagnifyClick(event);
}

void gwWizardContainer::onResetViewClick(const inputEvent* event)
{
    for (gwAppWindowInterface* tool : tools)
        tool->onResetViewClick(event);
}

bool gwWizardContainer::loadGui()
{
    GUI::guiController* gui = getController();
    // The name is the prefix of the widget ids, and the lookups below depend on it: with the name
    // "wiz" the next button is found as "wizNext".
    if (!gui || !gui->openFromResource("wizardContainer.aui", "aui", this, name, true))
        return false;
    commandGroup = gui->getWidgetgroup(name + "CommandWidgetGroup");
    commandPanel = gui->getWidgetgroup(name + "CommandPanel");
    nextBar = gui->getPanel(name + "PanelNext");
    prevItem = gui->getItem(name + "Prev");
    nextItem = gui->getItem(name + "Next");
    cancelItem = gui->getItem(name + "Cancel");
    formPanel = gui->getPanel(name + "PanelForm");
    // All seven widgets are required. When one is missing, the method stops before any tool has
    // been handed to the controller.
    if (!commandGroup || !commandPanel || !nextBar || !prevItem || !nextItem || !cancelItem || !formPanel)
        return false;
    guiLoaded = true;
    // Only one of the two columns is shown at a time. visibleColumn relies on this when it picks
    // the one to measure or resize.
    commandGroup->visible = true;
    commandPanel->visible = false;

    formPanel->gradient = 45;
    formPanel->getLayout().setWidthSizeLayout(layout::W_FILL, 0, false);
    formPanel->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
    formPanel->getLayout().setHeightSizeLayout(layout::HT_FILL, 0, false);
    formPanel->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);

    nextBar->gradient = 45;
    nextBar->setHeight(NEXT_BAR_HEIGHT);
    // The bar is anchored at the right and leaves the column's width plus a gap of 5 free at the
    // left: with a minimum width of 200 it is 205 narrower than the window.
    nextBar->getLayout().setWidthSizeLayout(layout::W_FILL, -(minimumWidth + 5), false);
    nextBar->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    nextBar->getLayout().setHeightSizeLayout(layout::HT_FREE, 0, false);
    nextBar->getLayout().setVerticalAlignment(layout::V_BOTTOM, 0, false);

    for (GUI::widgetgroup* column : {commandGroup, commandPanel}) {
        column->setShadow(GUI::WIDGET_SHADOW(1));
        column->setColorNormal(CORE::color(0, 0, 0, 150));
        column->gradient = 45;
        column->setWidth(minimumWidth);
    }
    cancelItem->setItemIcon("RES_DEL");
    nextItem->setItemIcon("RES_OK");

    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    for (auto it = tools.begin(); it != tools.end();) {
        gwAppWindowInterface* tool = *it;
        tool->application = application;
        // The main window's handle is preferred; without a main window the container's own handle
        // takes its place.
        tool->ownerWindowHandle = main ? main->getHWnd() : getHWnd();
        tool->ownerWindow = 0;
        // The controller owns the tool from here on, also when it refuses it.
        if (!gui->addWidget(std::unique_ptr<GUI::widget>(tool), this)) {
            // The refused tool no longer belongs to this list, and its pointer has to go before
            // any later loop over tools follows it. erase returns the next element, so the
            // iterator is not advanced a second time.
            it = tools.erase(it);
            continue;
        }
        tool->connect(formPanel, true);
        layoutTool(tool, minimumWidth, NEXT_BAR_HEIGHT + 5);
        ++it;
    }

    // Both columns get the same handlers, because either may be the visible one. The handlers tell
    // them apart from other widgets by event->widget.
    for (GUI::widgetgroup* column : {commandGroup, commandPanel}) {
        auto move = inputEventDelegate::fromMethod<&gwWizardContainer::onPanelMouseMove>(this);
        auto leave = inputEventDelegate::fromMethod<&gwWizardContainer::onPanelMouseLeave>(this);
        auto dragEnter = inputEventDelegate::fromMethod<&gwWizardContainer::onMouseDragEnter>(this);
        auto drag = inputEventDelegate::fromMethod<&gwWizardContainer::onMouseDrag>(this);
        auto dragLeave = inputEventDelegate::fromMethod<&gwWizardContainer::onMouseDragLeave>(this);
        column->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE_ENTER, move);
        column->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE, move);
        column->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_MOVE_LEAVE, leave);
        column->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG_ENTER, dragEnter);
        column->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG, drag);
        column->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG_LEAVE, dragLeave);
    }
    return true;
}

// Anchors the tool at the top right and keeps the column at the left and the bar at the bottom
// free. In an area of 1000 by 700, a column width of 200 and a bottom offset of 53 give a tool of
// 795 by 647.
void gwWizardContainer::layoutTool(gwAppWindowInterface* tool, float columnWidth, float bottomOffset)
{
    layout& l = tool->getLayout();
    l.setWidthSizeLayout(layout::W_FILL, -(columnWidth + 5), false);
    l.setHorizontalAlignment(layout::H_RIGHT, 0, false);
    l.setHeightSizeLayout(layout::HT_FILL, -bottomOffset, false);
    l.setVerticalAlignment(layout::V_TOP, 0, false);
}

void gwWizardContainer::setToolsViewPreset(int view)
{
    for (gwAppWindowInterface* tool : tools)
        tool->setViewPreset(view, false);
}

void gwWizardContainer::refreshPanels()
{
    if (commandPanel)
        commandPanel->refresh();
    if (commandGroup)
        commandGroup->refresh();
}

// May run before loadGui, which then picks up minimumWidth; the null tests are there for that
// case. Afterwards it sets both columns to the new minimum. min must not exceed max, or
// setPanelWidth refuses every width.
void gwWizardContainer::setPanelWidthLimits(float min, float max)
{
    minimumWidth = min;
    maximumWidth = max;
    if (nextBar)
        nextBar->getLayout().setWidthSizeLayout(layout::W_FILL, -(min + 5), false);
    if (commandGroup)
        commandGroup->setWidth(min);
    if (commandPanel)
        commandPanel->setWidth(min);
    for (gwAppWindowInterface* tool : tools)
        tool->getLayout().setWidthSizeLayout(layout::W_FILL, -(min + 5), false);
}

// Falls back to commandPanel without testing its visibility. The result is null before loadGui, so
// callers have to check it.
GUI::widget* gwWizardContainer::visibleColumn() const
{
    if (commandGroup && commandGroup->visible.cV())
        return commandGroup;
    return commandPanel;
}

void gwWizardContainer::setPanelWidth(float width)
{
    // A width outside the limits is ignored, not clamped: with 200 to 400, 400 is taken and 401
    // changes nothing. The negated form also turns away NaN, for which every comparison is false.
    if (!(minimumWidth <= width && width <= maximumWidth))
        return;
    GUI::widget* column = visibleColumn();
    if (!column || !nextBar)
        return;
    column->setWidth(width);
    // Read back from the column, so that bar and tools follow the width it really has, even if
    // setWidth adjusted the value.
    const float w = column->getWidth();
    layout& bar = nextBar->getLayout();
    bar.setWidthSizeLayout(layout::W_FILL, -(w + 5), false);
    bar.setHorizontalAlignment(layout::H_RIGHT, 0, false);
    bar.setHeightSizeLayout(layout::HT_FREE, 0, false);
    bar.setVerticalAlignment(layout::V_BOTTOM, 0, false);
    // A hidden bar needs no room, so the tools then reach down to a margin of 5.
    const float bottom = nextBar->visible.cV() ? NEXT_BAR_HEIGHT + 5 : 5;
    for (gwAppWindowInterface* tool : tools) {
        layoutTool(tool, w, bottom);
        tool->resize();
    }
    // The position stays the same, so only the setter's own effects count. It runs last, when the
    // tools already have their new layout.
    if (formPanel)
        formPanel->setPositionX(formPanel->getPositionX());
}

float gwWizardContainer::getPanelWidth()
{
    GUI::widget* column = visibleColumn();
    return column ? column->getWidth() : 0.0f;
}

void gwWizardContainer::setExpanded(bool shown)
{
    if (nextBar)
        nextBar->visible = shown;
    // With the bar shown the tools end 53 above the bottom, without it 5.
    for (gwAppWindowInterface* tool : tools)
        layoutTool(tool, minimumWidth, shown ? 53.0f : 5.0f);
}

void gwWizardContainer::rebuildCommandPanel(int)
{
    // Children of hidden tools are cut loose too, so widgets of a tool shown earlier do not keep
    // their old connections.
    for (gwAppWindowInterface* tool : tools)
        for (GUI::widget* w : tool->childList)
            if (w)
                w->disconnectFromAllMaster();
    std::vector<GUI::widget*> shown;
    std::unordered_set<GUI::widget*> taken;
    // Skips null entries and widgets already taken, so a widget found in two lists keeps its first
    // place. The container's own children are taken first and therefore come before those of the
    // visible tools.
    auto take = [&](const std::vector<GUI::widget*>& list) {
        for (GUI::widget* w : list)
            if (w && taken.insert(w).second)
                shown.push_back(w);
    };
    take(childList);
    for (gwAppWindowInterface* tool : tools)
        if (tool->visible.cV())
            take(tool->childList);
    if (!commandGroup)
        return;
    // Walks the separate list, so the loop is not disturbed should addWidget alter a childList.
    for (GUI::widget* w : shown)
        if (w->visible.cV())
            commandGroup->addWidget(w);
}

// All bounds are exclusive. For a column at x 0 with a width of 200 and an edge of 5, x must lie
// between 195 and 200.
bool gwWizardContainer::onResizeEdge(GUI::widget* column, float x, float y)
{
    const GUI::widget::point3f at = column->getAbsolutePos();
    const float w = column->getWidth(), h = column->getHeight();
    return at.y < y && y < at.y + h && at.x + w - RESIZE_EDGE < x && x < at.x + w;
}

void gwWizardContainer::restoreCursor()
{
    // Steps back only from the resize cursor, so a cursor set for another purpose stays. The
    // comparison needs loadCursorResource to return the same value on each call.
    if (getMouseCursor() == plat::window::loadCursorResource(RESIZE_CURSOR))
        setPreviousMouseCursor();
}

void gwWizardContainer::onPanelMouseMove(const inputEvent* event)
{
    if (!event || !event->widget)
        return;
    // Hovering over the edge already arms resizing; onMouseDrag reads the flag and does not test
    // the position again.
    if (onResizeEdge(event->widget, event->x, event->y)) {
        resizing = true;
        setMouseCursor(plat::window::loadCursorResource(RESIZE_CURSOR));
    } else {
        resizing = false;
        restoreCursor();
    }
}

void gwWizardContainer::onPanelMouseLeave(const inputEvent*)
{
    resizing = false;
    restoreCursor();
}

void gwWizardContainer::onMouseDragEnter(const inputEvent* event)
{
    GUI::widget* column = event ? event->widget : nullptr;
    // Tests the edge again at the point where the drag starts. Drags on a column are kept from the
    // window's own drag handling.
    if (column && (column == commandGroup || column == commandPanel)) {
        onPanelMouseMove(event);
        return;
    }
    window::onMouseDragEnter(event);
}

void gwWizardContainer::onMouseDrag(const inputEvent* event)
{
    if (!event)
        return;
    // Tested before the widget, so a resize goes on whichever widget the event names. Each step
    // adds to the current width: 250 and a deltaX of 30 give 280. A step that would pass a limit
    // is dropped whole, so at 390 with a maximum of 400 a step of 20 leaves 390.
    if (resizing) {
        const float width = getPanelWidth() + event->deltaX;
        if (minimumWidth <= width && width <= maximumWidth)
            setPanelWidth(width);
        return;
    }
    if (event->widget != commandGroup && event->widget != commandPanel)
        window::onMouseDrag(event);
}

void gwWizardContainer::onMouseDragLeave(const inputEvent* event)
{
    resizing = false;
    restoreCursor();
    if (event && event->widget != commandGroup && event->widget != commandPanel)
        window::onMouseDragLeave(event);
    // Called at the end of any drag that arrives here, also one that resized nothing, so the
    // receiver cannot take it as a sign of a new width.
    if (resizeEndDelegate)
        resizeEndDelegate->invoke();
}

// The list order decides when several tools are visible. With none visible the result is null, and
// previous and next do nothing.
gwAppWindowInterface* gwWizardContainer::findVisibleWindow()
{
    for (gwAppWindowInterface* tool : tools)
        if (tool->visible.cV())
            return tool;
    return nullptr;
}

void gwWizardContainer::hideHostedTools()
{
    for (gwAppWindowInterface* tool : tools)
        tool->visible = false;
}

void gwWizardContainer::onPrevClick(const inputEvent* event)
{
    if (gwAppWindowInterface* tool = findVisibleWindow())
        tool->onWizardPrev(event);
}

void gwWizardContainer::onNextClick(const inputEvent* event)
{
    if (gwAppWindowInterface* tool = findVisibleWindow())
        tool->onWizardNext(event);
}

void gwWizardContainer::onCancel(const inputEvent*)
{
    if (!application)
        return;
    winMainInterface* main = application->getMainWindow();
    // The second button is the default, so pressing Enter at once answers No and keeps the work.
    // Any answer but Yes leaves everything as it was.
    const int answer = plat::dialog::messageBox(main ? main->getHWnd() : 0, application->getText(8), application->title,
        plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2);
    if (answer != plat::win::IDYES)
        return;
    // The tools are reset before the state changes, so whatever reacts to the start state finds
    // them already reset.
    reset();
    if (application->stateManager)
        application->stateManager->setState(STATE_START, 0);
}

// Drops the contents but keeps the number of slots, so indexes below the old count stay valid. The
// size of firstNodes counts for both lists: with 4 and 2 entries before, both hold 4 fresh ones
// afterwards. The count has to be read before the first clear.
void winPlugin::clear()
{
    const size_t count = firstNodes.size();
    firstNodes.clear();
    firstNodes.shrink_to_fit();
    secondNodes.clear();
    secondNodes.shrink_to_fit();
    firstNodes.resize(count);
    secondNodes.resize(count);
}
