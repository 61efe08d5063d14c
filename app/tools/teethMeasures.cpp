/*
 * Measures tooth widths as two-point lines on one arch and stores them in the current model set by
 * tooth position. A slot joins a descriptor with the points, a modifier that edits them and a list
 * that picks the tooth. Every changed point or choice ends in refreshSlot, which recomputes
 * labels, average and total and may name a closed slot in pendingSlot; the next overlay draw opens
 * it, so slots open one at a time. activate loads the stored widths, and Next writes the complete
 * slots back unless two share a tooth.
 */
#include "app/tools/teethMeasures.h"

#include "app/cases/workSheet.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gToolboxes.h"
#include "app/frame/toothNumbers.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/measuresToolSupport.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "platform/dialog/dialog.h"
#include "platform/win/messageBox.h"

#include <cmath>

using namespace VYR;
using SYSTEM::INPUT::inputEventDelegate;
using point3f = MATH::point3<float>;

namespace {

// The same prefix is given when the layout is opened and put before each widget name looked up
// afterwards, so the two have to agree.
constexpr const char* PREFIX = "teethMeasures_";

// The value of a list entry: its tooth position.
int entryValue(const GUI::combobox* list, int index)
{
    // Without an entry the index itself is the answer, which agrees with the values initScene
    // gives the entries.
    const GUI::widget* entry = list ? list->getWidget(index) : nullptr;
    return entry ? static_cast<int>(entry->value.cV()) : index;
}

// The label takes the text's size, so the whole line shows.
void setCaptionIfChanged(GUI::widget* w, const std::string& text)
{
    // Refreshes run on every drag step for all slots, so unchanged text is left alone and the
    // label is not resized each time.
    if (w && w->getCaption() != text)
        w->setCaptionAutosize(text, true);
}

} // namespace

// --- construction ------------------------------------------------------------------------------

gwMeasuresTeeth::gwMeasuresTeeth(CAM::trackballNode* camera, SYSTEM::winBase* owner)
    : gwAppWindowInterface(camera, owner)
    , measuredArch(0)
{
    // The modifiers exist from here on, so the other methods use them without a null check.
    for (auto& m : modifiers)
        m = std::make_unique<modifier>(false);
}

gwMeasuresTeeth::~gwMeasuresTeeth()
{
    // The modifiers hold handles into the descriptors: let go first.
    for (auto& m : modifiers) {
        m->unRegisterCallbacks(this);
        m->set(nullptr);
    }
}

bool gwMeasuresTeeth::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    GUI::guiController* gui = getController();
    if (!gui)
        return false;
    measuresTool::loadPictures(gui);
    if (!gui->openFromResource("teethMeasures.aui", "aui", this, PREFIX, true))
        return false;
    const std::string prefix = PREFIX;
    toolbox = gui->getToolbox(prefix + "gToolbox");
    commandGroup = gui->getWidgetgroup(prefix + "gWidgetgroupCmd");
    clearItem = gui->getItem(prefix + "gClear");
    undoItem = gui->getItem(prefix + "gUndo");
    redoItem = gui->getItem(prefix + "gRedo");
    // Later code uses these five widgets unchecked, so a layout lacking one of them stops the tool
    // here.
    if (!toolbox || !commandGroup || !clearItem || !undoItem || !redoItem)
        return false;

    toolbox->gradient = 45;
    toolbox->visible.connect(&visible, true);
    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->stateSet.insert(STATE_TEETH_MEASURES);
    if (gToolboxTeeth* teeth = toolFrame::teethToolbox(application))
        teeth->stateSet.insert(STATE_TEETH_MEASURES);

    auto onClear = inputEventDelegate::fromMethod<&gwMeasuresTeeth::onClearClick>(this);
    auto onUndo = inputEventDelegate::fromMethod<&gwMeasuresTeeth::undo>(this);
    auto onRedo = inputEventDelegate::fromMethod<&gwMeasuresTeeth::redo>(this);
    clearItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, onClear);
    undoItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, onUndo);
    redoItem->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, onRedo);

    // One delegate serves both events of all modifiers. It does not tell which slot changed, so
    // updateAllTeeth goes through them all.
    const SYSTEM::sharedPointer<SYSTEM::delegate> changed(
        SYSTEM::delegate::fromMethod<&gwMeasuresTeeth::updateAllTeeth>(this));
    for (auto& m : modifiers) {
        m->inputEnabled = true;
        m->clearManipWith();
        m->manipWith(modifier::LEFT_SHIFT);
        m->registerCallbacks(this);
        // A placed point arrives with the double click, a moved one with
        // every drag step and the drag's end.
        m->onManipulationEnd = changed;
        m->onManipulationChange = changed;
        // An open line of at most two points makes a slot a single segment, and its length is the
        // tooth's width.
        m->closedPolyline = false;
        m->handleRadius = HANDLE_RADIUS;
        m->maxControlPoints = 2;
    }

    auto onSelect = inputEventDelegate::fromMethod<&gwMeasuresTeeth::onToothSelect>(this);
    for (int i = 0; i < SLOTS; ++i) {
        GUI::combobox* list = gui->addCombobox(this);
        if (!list)
            return false;
        // Position p is added at index p and carries p as its value. refreshSlot captions entries
        // by index while selectedPosition reads the value, so the two must stay equal.
        for (int p = 0; p < SLOTS; ++p) {
            list->addItem("RES_TOOTH_1_16", std::to_string(p), 16, true);
            list->getWidget(p)->value = static_cast<float>(p);
        }
        // Added after all the positions, so that it lands at index REMOVE_ENTRY.
        list->addItem("RES_CANCEL16", "", 16, true);
        list->getWidget(REMOVE_ENTRY)->value = static_cast<float>(REMOVE_ENTRY);
        list->setWidth(LIST_WIDTH);
        // Hidden until renderOverlay finds the slot complete and can place the list at its line.
        list->visible = false;
        lists[i] = list;
        // Selected before the callback is registered, so this first choice does not reach
        // onToothSelect.
        list->setItemSelect(0, true);
        list->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, onSelect);
    }

    engines.bindState(application, visible, STATE_TEETH_MEASURES, [this] { activate(); });
    engines.bindUndo(application, undoItem->enabled, STATE_TEETH_MEASURES, undoStack);
    engines.bindRedo(application, redoItem->enabled, STATE_TEETH_MEASURES, undoStack);
    // Set before the next two calls, since applyLanguage and refreshSlot return at once while it
    // is false.
    guiReady = true;
    applyLanguage();
    reset();
    return true;
}

// --- the case ------------------------------------------------------------------------------------

int gwMeasuresTeeth::showModelMode() const { return toolFrame::showModelMode(application); }

// An arch other than 1 counts as 0. The pointer leads into the current model set and is null when
// there is none.
MESH::meshInterface* gwMeasuresTeeth::archMesh(int arch) const
{
    orthoModelSet* set = toolFrame::currentModelSet(application);
    return set ? &set->mesh(arch == 1 ? 1 : 0) : nullptr;
}

// --- language and lifecycle ----------------------------------------------------------------------

void gwMeasuresTeeth::applyLanguage()
{
    if (!guiReady || !application)
        return;
    toolbox->setCaption(application->getText(TEXT_TOOLBOX), true);
    clearItem->setToolTip(application->getText(TEXT_CLEAR));
    undoItem->setToolTip(application->getText(TEXT_UNDO));
    redoItem->setToolTip(application->getText(TEXT_REDO));
    toolbox->autosize();
    if (gToolboxHelp* help = toolFrame::helpToolbox(application))
        help->showHelp(64, application->getText(TEXT_HELP_TITLE), application->getText(TEXT_HELP), true);
    if (gToolboxTeeth* teeth = toolFrame::teethToolbox(application); teeth && teeth->toolbox) {
        teeth->toolbox->setCaption(application->getText(TEXT_TEETH), true);
        teeth->toolbox->autosize();
        teeth->toolbox->refresh();
        teeth->refreshToothNumberLabels();
    }
    const int mode = showModelMode();
    // The tooth numbers need a single arch, so a mode that is neither 0 nor 1 falls back to 0.
    // This value follows the show mode with each call, while activeArch stays as activate set it.
    measuredArch = mode;
    if (mode != 0 && mode != 1)
        measuredArch = 0;
    for (int i = 0; i < SLOTS; ++i)
        refreshSlot(i);
}

void gwMeasuresTeeth::render() { toolFrame::fitModelsToView(*this); }

void gwMeasuresTeeth::activate()
{
    // Which arch's measurements these are: the one shown now, whatever the
    // show mode becomes while the tool is open.
    activeArch = showModelMode() == 1 ? 1 : 0;
    gwAppWindowInterface::activate();
    gToolboxHelp* help = toolFrame::helpToolbox(application);
    gToolboxTeeth* teeth = toolFrame::teethToolbox(application);
    childList = {toolbox};
    if (teeth && teeth->toolbox)
        childList.push_back(teeth->toolbox);
    if (help && help->toolbox)
        childList.push_back(help->toolbox);
    if (help)
        help->setSamplePanelVisible(false);
    if (container)
        container->refreshPanels();
    if (application && application->settings)
        application->settings->trackballVisible = false;

    // Empties all slots before the stored widths are loaded below; called later, it would wipe
    // them.
    reset();
    if (teeth) {
        teeth->showMode = static_cast<unsigned long>(showModelMode());
        // Room for the average and total lines, centred in the arch picture.
        for (GUI::widgetgroup* group : {teeth->upperGroup, teeth->lowerGroup}) {
            GUI::widget* picture = group ? group->getParent() : nullptr;
            if (!picture || group->getWidth() >= TOTAL_LINE_WIDTH)
                continue;
            // Only a group that is too narrow is widened, so reopening the tool changes nothing
            // more. In a picture 300 wide, a group widened to 200 would start at x = 50.
            group->setWidth(TOTAL_LINE_WIDTH);
            group->setPositionX(std::floor((picture->getWidth() - TOTAL_LINE_WIDTH) * 0.5f));
        }
    }

    orthoModelSet* set = toolFrame::currentModelSet(application);
    MESH::meshInterface* mesh = archMesh(activeArch);
    for (int i = 0; i < SLOTS; ++i) {
        descriptor& d = descriptors[i];
        // Rows are indexed by tooth position, so slot i gets tooth i. Without a model set the
        // descriptors stay empty and the slots closed.
        if (set)
            measuresTool::toDescriptor(set->teeth.rows[activeArch][i], mesh, d);
        d.updateControlPoint();
        modifier& m = *modifiers[i];
        m.set(&d);
        m.addWhileDragging = false;
        m.removeEnabled = false;
        for (auto* colour : {&m.color, &m.activeColor, &m.firstHandleColor, &m.firstHandleSecondColor})
            *colour = POINT_COLOUR;
        const bool stored = d.controlPoints.size() == 2;
        // A slot with two stored points starts active and the rest start closed. That leaves the
        // first closed one for refreshSlot to name as the next to open.
        m.inputEnabled = stored;
        // A stored measurement of tooth i comes back on position i.
        if (stored)
            lists[i]->setItemSelect(i, true);
    }
    resetView();
    measuresTool::lookAtOcclusalSide(camera, showModelMode() == 0 ? 0 : 1);
    // Comes last because labels, sums and the pending slot depend on the active flags and list
    // choices set above.
    updateAllTeeth();
}

// Closes every slot and forgets the meshes. Once the GUI is ready, the applyLanguage call at the
// end refreshes all slots, which names slot 0 as pending, and the next overlay draw opens it on
// position 0.
void gwMeasuresTeeth::reset()
{
    pendingSlot = NO_SLOT;
    for (int i = 0; i < SLOTS; ++i) {
        modifier& m = *modifiers[i];
        m.clear();
        descriptors[i].meshes.clear();
        descriptors[i].controlPoints.clear();
        m.set(&descriptors[i]);
        m.inputEnabled = false;
    }
    // Undo must not reach back to measurements from before the reset.
    undoStack.clear();
    if (gToolboxTeeth* teeth = toolFrame::teethToolbox(application))
        teeth->clear();
    applyLanguage();
}

// --- slots ----------------------------------------------------------------------------------------

bool gwMeasuresTeeth::isActive(int slot) const { return modifiers[slot]->inputEnabled.cV(); }

// Together with isActive this gives a slot's state: inactive is closed, active with fewer than two
// points is open, and active with two points is a measurement. The index is not checked, so
// callers keep it below SLOTS.
bool gwMeasuresTeeth::isComplete(int slot) const { return descriptors[slot].controlPoints.size() == 2; }

// No list or no selection counts as position 0. The result can also be REMOVE_ENTRY, so callers
// check the range before using it as a tooth index.
int gwMeasuresTeeth::selectedPosition(int slot) const
{
    const GUI::combobox* list = lists[slot];
    if (!list)
        return 0;
    const int index = list->getItemSelect();
    return index < 0 ? 0 : entryValue(list, index);
}

// Answers -1 when nothing is measured, which nextPosition turns into position 0.
int gwMeasuresTeeth::getHighestAssignedTooth() const
{
    int highest = -1;
    for (int j = 0; j < SLOTS; ++j)
        if (isActive(j) && isComplete(j)) {
            const int p = selectedPosition(j);
            if (p < SLOTS && p > highest)
                highest = p;
        }
    return highest;
}

int gwMeasuresTeeth::getFirstIncompleteSlot() const
{
    for (int j = 0; j < SLOTS; ++j)
        if (isActive(j) && descriptors[j].controlPoints.size() < 2)
            return j;
    return NO_SLOT;
}

float gwMeasuresTeeth::getSlotWidth(int slot) const
{
    const auto& points = descriptors[slot].controlPoints;
    return points.size() == 2 ? (points[0].position - points[1].position).length() : 0.0f;
}

// A count above 1 marks a tooth claimed twice: slots 0 and 3 both on position 5 give counter[5] =
// 2.
std::array<int, gwMeasuresTeeth::SLOTS> gwMeasuresTeeth::countAssignments() const
{
    std::array<int, SLOTS> counter{};
    for (int j = 0; j < SLOTS; ++j)
        if (isActive(j) && isComplete(j)) {
            const int p = selectedPosition(j);
            if (p >= 0 && p < SLOTS)
                ++counter[p];
        }
    return counter;
}

// Continues after the highest measured tooth and does not fill gaps: positions 0, 1 and 5 lead to
// 6. After the last position it wraps to 0.
int gwMeasuresTeeth::nextPosition() const
{
    const int highest = getHighestAssignedTooth();
    return highest == SLOTS - 1 ? 0 : highest + 1;
}

// Empties the slot and makes it available again. Unlike reset, it leaves the descriptor's meshes
// in place for the slot's next points.
void gwMeasuresTeeth::closeSlot(int slot)
{
    modifier& m = *modifiers[slot];
    m.clear();
    descriptors[slot].controlPoints.clear();
    m.set(&descriptors[slot]);
    m.inputEnabled = false;
}

// Mode 0 addresses the upper teeth, 1 the lower and 2 both.
void gwMeasuresTeeth::setToothLabel(int mode, int position, const CORE::color& colour, const std::string& text)
{
    gToolboxTeeth* teeth = toolFrame::teethToolbox(application);
    if (!teeth)
        return;
    teeth->setToothColour(mode, position, colour);
    if ((mode == 0 || mode == 2) && teeth->upperTeeth[position])
        teeth->upperTeeth[position]->setToolTip(text);
    if ((mode == 1 || mode == 2) && teeth->lowerTeeth[position])
        teeth->lowerTeeth[position]->setToolTip(text);
}

// Only the captions and the removal check concern slot a; labels, average, total and the pending
// slot are recomputed from all slots. Hence one call brings the totals up to date, but each list
// needs its own call.
void gwMeasuresTeeth::refreshSlot(int a)
{
    if (!guiReady || a < 0 || a >= SLOTS || !application)
        return;
    GUI::combobox* list = lists[a];
    // Comes first, so that a removed slot is already closed when the counts and sums below are
    // made.
    if (list->getItemSelect() == REMOVE_ENTRY)
        closeSlot(a);

    // An open slot waits on the tooth after the last one assigned.
    const int open = getFirstIncompleteSlot();
    // While a slot is open its choice is moved along here. It keeps its position once the second
    // point is placed and from then on changes only through its list.
    if (open != NO_SLOT)
        lists[open]->setItemSelect(nextPosition(), true);

    const int scheme = application->settings ? static_cast<int>(application->settings->crownNumeration.cV()) : 0;
    const int arch = measuredArch.cV();
    const std::string width = measuresTool::printfFormat("%3.2f", getSlotWidth(a)) + " mm";
    // All entries show this slot's width, since the list asks which tooth that width belongs to. A
    // width of 8.5 reads "8.50 mm".
    for (int u = 0; u < SLOTS; ++u) {
        const std::string caption = std::to_string(toothNumbers::number(scheme, arch, u)) + " - " + width;
        if (list->getWidgetCaption(u) != caption)
            list->setWidgetCaption(u, caption);
    }

    const int mode = showModelMode();
    // All labels are cleared first and only the teeth in use are painted again, which removes the
    // mark of a tooth that has lost its measurement.
    for (int p = 0; p < SLOTS; ++p)
        setToothLabel(mode, p, CLEARED, "");
    const std::array<int, SLOTS> counter = countAssignments();
    int count = 0;
    float sum = 0;
    for (int j = 0; j < SLOTS; ++j) {
        if (!isComplete(j) || !isActive(j))
            continue;
        const float length = getSlotWidth(j);
        const int p = selectedPosition(j);
        // Two points on one spot give width 0 and are left out of the average. Such a slot still
        // counts in counter, so it can make another slot's tooth a duplicate.
        if (length == 0.0f || p < 0 || p >= SLOTS)
            continue;
        // Only a tooth claimed once enters the sums. Widths 8.5 on position 3 and 7.5 on position
        // 4 give total 16 and average 8; a third slot on position 4 makes that tooth a duplicate
        // and leaves 8.5 for both.
        if (counter[p] == 1) {
            ++count;
            sum += length;
            setToothLabel(mode, p, MEASURED,
                std::to_string(toothNumbers::number(scheme, arch, p)) + " - "
                    + measuresTool::printfFormat("%3.3f", length) + " mm");
        } else {
            setToothLabel(mode, p, DUPLICATE, application->getText(TEXT_DUPLICATE));
        }
    }
    const float average = count > 0 ? sum / static_cast<float>(count) : 0.0f;
    const std::string averageText
        = application->getText(TEXT_AVERAGE) + ": " + measuresTool::streamFormat(average) + " mm";
    const std::string totalText = application->getText(TEXT_TOTAL) + ": " + measuresTool::streamFormat(sum) + " mm";
    if (gToolboxTeeth* teeth = toolFrame::teethToolbox(application)) {
        if (mode == 0 || mode == 2) {
            setCaptionIfChanged(teeth->upperLine0, averageText);
            setCaptionIfChanged(teeth->upperLine1, totalText);
        }
        if (mode == 1 || mode == 2) {
            setCaptionIfChanged(teeth->lowerLine0, averageText);
            setCaptionIfChanged(teeth->lowerLine1, totalText);
        }
        if (teeth->upperGroup)
            teeth->upperGroup->autosize();
        if (teeth->lowerGroup)
            teeth->lowerGroup->autosize();
    }

    if (list->getWidgetCaption(REMOVE_ENTRY) != application->getText(TEXT_CANCEL))
        list->setWidgetCaption(REMOVE_ENTRY, application->getText(TEXT_CANCEL));
    list->setItemSelect(list->getItemSelect(), false);
    list->setWidth(LIST_WIDTH);

    // Names the first closed slot, then withdraws it if an active slot still lacks points. With
    // slots 0 and 1 complete it is 2; once slot 2 is open it is NO_SLOT, as it is when all slots
    // are in use. A removed slot is reused before later ones.
    pendingSlot = NO_SLOT;
    for (int j = 0; j < SLOTS; ++j)
        if (!isActive(j)) {
            pendingSlot = j;
            break;
        }
    for (int j = 0; j < SLOTS; ++j)
        if (isActive(j) && descriptors[j].controlPoints.size() < 2)
            pendingSlot = NO_SLOT;
}

void gwMeasuresTeeth::updateAllTeeth()
{
    for (int i = 0; i < SLOTS; ++i)
        refreshSlot(i);
}

// The slot is found by comparing the event's widget with the lists; an event matching none is
// treated as slot 0.
void gwMeasuresTeeth::onToothSelect(const inputEvent* event)
{
    int slot = 0;
    for (int i = 0; i < SLOTS; ++i)
        if (event && event->widget == lists[i])
            slot = i;
    // The chosen slot goes first, so a removal has closed it before the other slots recount.
    refreshSlot(slot);
    updateAllTeeth();
}

void gwMeasuresTeeth::onClearClick(const inputEvent*)
{
    reset();
    MESH::meshInterface* mesh = archMesh(activeArch);
    for (int i = 0; i < SLOTS; ++i) {
        // reset emptied the mesh lists, so the arch being measured is put back for new points.
        // activeArch is unchanged, and the pending slot set by reset is opened at the next draw.
        if (descriptors[i].meshes.empty() && mesh)
            descriptors[i].meshes.push_back(mesh);
        modifiers[i]->set(&descriptors[i]);
        modifiers[i]->inputEnabled = false;
    }
}

// --- drawing -----------------------------------------------------------------------------------------

void gwMeasuresTeeth::renderOverlay()
{
    if (!toolFrame::renderShownArches(*this))
        return;
    RENDERING::renderingContext* context = getRenderingContext();
    RENDERING::renderer* r = context->getRenderer();
    for (int i = 0; i < SLOTS; ++i) {
        modifiers[i]->render(context);
        GUI::combobox* list = lists[i];
        if (!list)
            continue;
        bool shown = false;
        if (r && isComplete(i) && modifiers[i]->visible.cV()) {
            point3f a, b;
            r->project(descriptors[i].controlPoints[0].position, a);
            r->project(descriptors[i].controlPoints[1].position, b);
            // Centres the list on the line's projected middle, in whole pixels: ends at x = 100
            // and 180 with a list 60 wide give 140 - 30 = 110.
            const float x = std::floor((a.x + b.x) * 0.5f - list->getWidth() * 0.5f);
            const float y = std::floor((a.y + b.y) * 0.5f - list->getHeight() * 0.5f);
            // A projection that yields no finite position hides the list instead of moving it
            // there.
            if (std::isfinite(x) && std::isfinite(y)) {
                if (list->getPositionX() != x || list->getPositionY() != y)
                    list->setPosition(x, y);
                shown = true;
            }
        }
        // Assigned only when it differs, so drawing a frame does not touch the property
        // needlessly.
        if (list->visible.cV() != shown)
            list->visible = shown;
    }

    // refreshSlot only names the slot to open. Enabling it waits for the draw, outside the
    // modifier callback that may have led to the refresh.
    if (pendingSlot >= 0 && pendingSlot < SLOTS) {
        const int slot = pendingSlot;
        // Cleared before the slot is changed, so a value set by a refresh along the way would not
        // be overwritten.
        pendingSlot = NO_SLOT;
        modifiers[slot]->inputEnabled = true;
        // Also moves a reused slot's list off the remove entry; if that stayed selected, the next
        // refreshSlot would close the slot again.
        lists[slot]->setItemSelect(nextPosition(), true);
    }
}

// --- Next and the stack ---------------------------------------------------------------------------------

void gwMeasuresTeeth::onWizardNext(const inputEvent*)
{
    if (!application)
        return;
    // Duplicates are looked for before anything is written, so a refused Next leaves the stored
    // row as it was.
    const std::array<int, SLOTS> counter = countAssignments();
    for (int p = 0; p < SLOTS; ++p)
        if (counter[p] > 1) {
            winMainInterface* main = application->getMainWindow();
            plat::dialog::messageBox(main ? main->getHWnd() : 0, application->getText(TEXT_DUPLICATE_REFUSED),
                application->title, plat::win::MB_OK | plat::win::MB_ICONINFORMATION);
            return;
        }
    if (orthoModelSet* set = toolFrame::currentModelSet(application)) {
        // Clearing the row first drops teeth whose measurement was removed in this session.
        set->teeth.clearRow(static_cast<unsigned>(activeArch));
        for (int j = 0; j < SLOTS; ++j) {
            if (!isActive(j) || !isComplete(j))
                continue;
            const int p = selectedPosition(j);
            // Stored by tooth position, not by slot: slot 2 set to position 5 goes to entry 5 and
            // comes back in slot 5. Incomplete slots are not stored.
            if (p >= 0 && p < SLOTS)
                measuresTool::toStored(descriptors[j], set->teeth.rows[activeArch][p]);
        }
    }
    // Without a model set nothing is stored, but the tool is still left. The reset goes through
    // the container when there is one.
    toolFrame::returnToWorkView(application, [this] {
        if (container)
            container->reset();
        else
            reset();
    });
}

void gwMeasuresTeeth::undo(const inputEvent*) { undoStack.undo(); }

void gwMeasuresTeeth::redo(const inputEvent*) { undoStack.redo(); }

// --- the container ----------------------------------------------------------------------------------------

gwWizardContainerTMS::gwWizardContainerTMS(SYSTEM::winBase* owner, CAM::trackballNode* trackball)
    : gwToolContainer(owner, NAME, trackball, STATE_TEETH_MEASURES)
{
}

bool gwWizardContainerTMS::loadGui()
{
    tool = new gwMeasuresTeeth(trackball, static_cast<SYSTEM::winBase*>(this));
    // The tool needs this pointer to refresh the panels on activation and to reset through the
    // container on Next.
    tool->container = this;
    tools.push_back(tool);
    if (!loadToolFrame())
        return false;
    applyLanguage();
    reset();
    return true;
}

void gwWizardContainerTMS::applyLanguage()
{
    gwWizardContainer::applyLanguage();
    // New captions can change the toolboxes' sizes, so the panels are refreshed after the texts.
    refreshPanels();
}
