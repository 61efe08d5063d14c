/*
 * Cuts the container's models with one movable plane and shows the result in a 3D and a 2D view
 * beside a toolbox. Most handlers only change the plane index or the offset slider and raise
 * recompute; render then turns that flag into a single computeSection call, however many changes
 * came before. Results go into the container's section data, which also owns the saved sections,
 * while tree items merely point at them. Restoring a saved section computes at once, because its
 * measures must be set after the computation has cleared them. initScene comes first: it fills the
 * widget pointers and binds handlers and engines.
 */
#include "app/tools/gwSectionMain.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/winMainInterface.h"
#include "app/tools/gwSection.h"
#include "app/tools/gwSection2D.h"
#include "app/tools/gwWizardContainerSection.h"
#include "app/tools/measuresToolSupport.h"
#include "app/tools/sectionGeometry.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/slider.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"
#include "engine/system/inputContext.h"
#include "engine/system/updateContext.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace VYR;
using GUI::layout;
using SYSTEM::INPUT::inputEventDelegate;

namespace {

// Handed to the GUI loader and put in front of each widget name looked up in initScene, so both
// uses must stay the same string or the lookups fail.
const std::string PREFIX = "winSections_";

} // namespace

// The selection count starts at 0, which keeps Delete disabled once its engine is wired.
gwSectionMain::gwSectionMain(CAM::trackballNode* trackball, SYSTEM::winBase* owner, gwWizardContainerSection* container)
    : gwAppWindowInterface(trackball, owner)
    , container(container)
    , sectionSelect(0u)
{
}

// Undoes the links that point into this object from outside it: the key callback held by the main
// window and the two engines, which are members here but drive the enabled fields of toolbox
// items.
gwSectionMain::~gwSectionMain()
{
    winMainInterface* main = application ? application->getMainWindow() : nullptr;
    // keyRegistered is set only when initScene really reached a main window, so a window whose
    // setup stopped early has nothing to take back.
    if (keyRegistered && main) {
        auto key = inputEventDelegate::fromMethod<&gwSectionMain::onKeyDown>(this);
        static_cast<SYSTEM::winBase*>(main)->unRegisterAbsoluteInputEventCallBack(SYSTEM::INPUT::KEY_UP, key);
    }
    if (addItem)
        addItem->enabled.disconnect(&addEngine);
    if (deleteItem)
        deleteItem->enabled.disconnect(&deleteEngine);
}

// Builds the window in dependent steps: resource, widget pointers, views, handlers, engines, then
// reset, which uses nearly all of these. A false return can leave the window partly built, with
// some pointers still null.
bool gwSectionMain::initScene()
{
    if (!gwAppWindowInterface::initScene())
        return false;
    GUI::guiController* gui = getController();
    if (!gui || !gui->openFromResource("winSection.aui", "aui", nullptr, PREFIX, true))
        return false;
    toolbox = gui->getToolbox(PREFIX + "gToolbox");
    planePanel = gui->getPanel(PREFIX + "gPanelPlane");
    planeLabel = gui->getLabel(PREFIX + "gLabelPlane");
    planeCombo = gui->getCombobox(PREFIX + "gComboboxPlane");
    planeItems[0] = gui->getItem(PREFIX + "gItemPlaneXZ");
    planeItems[1] = gui->getItem(PREFIX + "gItemPlaneYZ");
    planeItems[2] = gui->getItem(PREFIX + "gItemPlaneXY");
    alphaPanel = gui->getPanel(PREFIX + "gPanelMove");
    alphaPicture = gui->getPicturebox(PREFIX + "gPicAlpha");
    alphaSlider = gui->getSlider(PREFIX + "gAlphaSlider");
    showGrid = gui->getCheckbox(PREFIX + "gShowGrid");
    movePlaneLabel = gui->getLabel(PREFIX + "gLabelMovePlane");
    planeSlider = gui->getSlider(PREFIX + "gPlaneSlider");
    overbiteSeparator = gui->getSeparator(PREFIX + "gSeparator2");
    overbiteOverjetItem = gui->getItem(PREFIX + "gShowOverBiteOverJet");
    playItem = gui->getItem(PREFIX + "gPlay");
    tree = gui->getTreeview(PREFIX + "gTree");
    addItem = gui->getItem(PREFIX + "gAdd");
    deleteItem = gui->getItem(PREFIX + "gDel");
    // The panels, the labels and the opacity picture are absent from this test, so a resource
    // without them still loads. Code that uses planeLabel or movePlaneLabel therefore checks for
    // null first.
    if (!toolbox || !planeCombo || !planeItems[0] || !planeItems[1] || !planeItems[2] || !alphaSlider || !showGrid
        || !planeSlider || !overbiteSeparator || !overbiteOverjetItem || !playItem || !tree || !addItem || !deleteItem)
        return false;
    toolbox->gradient = 45;
    // The toolbox is loaded at the top of the GUI and moved into the
    // container's side panel on activation: it shows only while the
    // container does, that is in the section tool's state.
    if (container)
        toolbox->visible.connect(&container->visible, true);
    else
        toolbox->visible = false;
    tree->setColorNormal(CORE::color(255, 255, 255, 255));
    tree->setSelectionMode(GUI::treeview::SELECTION_MODE(0));
    // The overbite/overjet button and its separator disappear together when the container does not
    // offer that mode.
    if (container && !container->overbiteOverjetSwitch) {
        overbiteSeparator->visible = false;
        overbiteOverjetItem->visible = false;
    }
    setSlider(alphaSlider, 255, 0, 255);

    // The view is created only once. Its application and window handle are filled in before
    // ownership passes to the GUI, and view3D keeps a plain pointer taken from what addWidget
    // returns, so a refused widget shows up as null in the test below.
    if (!view3D) {
        auto* view = new gwSection(camera, this, container);
        view->application = application;
        view->ownerWindowHandle = ownerWindowHandle;
        view3D = static_cast<gwSection*>(gui->addWidget(std::unique_ptr<GUI::widget>(view), this));
    }
    if (!view2D) {
        auto* view = new gwSection2D(this, container);
        view->application = application;
        view->ownerWindowHandle = ownerWindowHandle;
        view2D = static_cast<gwSection2D*>(gui->addWidget(std::unique_ptr<GUI::widget>(view), this));
    }
    if (!view3D || !view2D)
        return false;
    // Both views share the same half width and full height; only the horizontal alignment set
    // after the loop puts one on the left and the other on the right.
    for (gwAppWindowInterface* view :
        {static_cast<gwAppWindowInterface*>(view3D), static_cast<gwAppWindowInterface*>(view2D)}) {
        layout& l = view->getLayout();
        l.setWidthSizeLayout(layout::W_HALF, 0, false);
        l.setHeightSizeLayout(layout::HT_FILL, 0, false);
        l.setVerticalAlignment(layout::V_CENTER, 0, false);
    }
    view3D->getLayout().setHorizontalAlignment(layout::H_LEFT, 0, false);
    view2D->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);

    auto bind = [](GUI::widget* w, SYSTEM::INPUT::EVENT_TYPE type, inputEventDelegate d) {
        w->registerInputEventCallBack(type, d);
    };
    bind(planeCombo, SYSTEM::INPUT::ITEM_SELECT,
        inputEventDelegate::fromMethod<&gwSectionMain::onPlaneComboSelect>(this));
    bind(planeSlider, SYSTEM::INPUT::VALUE_CHANGE,
        inputEventDelegate::fromMethod<&gwSectionMain::onPlaneSliderChange>(this));
    bind(overbiteOverjetItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK,
        inputEventDelegate::fromMethod<&gwSectionMain::onShowOverbiteOverjetClick>(this));
    bind(playItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK, inputEventDelegate::fromMethod<&gwSectionMain::onPlayClick>(this));
    bind(addItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK,
        inputEventDelegate::fromMethod<&gwSectionMain::onAddSectionClick>(this));
    bind(deleteItem, SYSTEM::INPUT::MOUSE_LEFT_CLICK,
        inputEventDelegate::fromMethod<&gwSectionMain::onDeleteSectionClick>(this));
    // F2 is listened for on the main window rather than on this one, which is why onKeyDown has to
    // check the application state itself.
    if (winMainInterface* main = application ? application->getMainWindow() : nullptr) {
        auto key = inputEventDelegate::fromMethod<&gwSectionMain::onKeyDown>(this);
        static_cast<SYSTEM::winBase*>(main)->registerAbsoluteInputEventCallBack(SYSTEM::INPUT::KEY_UP, key);
        keyRegistered = true;
    }
    planeCombo->setItemSelect(1, true);
    wireCommandEngines();
    reset();
    return true;
}

// Gives each button an engine listing the fields its answer depends on: state and BUSY for Add,
// and the selection count as well for Delete. The early return matters to the compute methods,
// which use application and stateManager without testing them and are attached only past this
// point.
void gwSectionMain::wireCommandEngines()
{
    if (!application || !application->stateManager)
        return;
    applicationStateManagerInterface* states = application->stateManager;
    addEngine.computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwSectionMain::computeCommandEnabled>(this, &addEngine));
    addEngine.addEntry("CURRENT_STATE", &states->currentState);
    addEngine.addEntry("BUSY", &states->busy);
    addItem->enabled.connect(&addEngine, true);
    deleteEngine.computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwSectionMain::computeItemCommandEnabled>(this, &deleteEngine));
    deleteEngine.addEntry("CURRENT_STATE", &states->currentState);
    deleteEngine.addEntry("BUSY", &states->busy);
    deleteEngine.addEntry("SECTION_SELECT", &sectionSelect);
    deleteItem->enabled.connect(&deleteEngine, true);
}

void gwSectionMain::computeCommandEnabled(SYSTEM::engine<bool>* engine)
{
    applicationStateManagerInterface* states = application->stateManager;
    engine->setValue(!states->busy.cV() && states->currentState.cV() == STATE);
}

void gwSectionMain::computeItemCommandEnabled(SYSTEM::engine<bool>* engine)
{
    applicationStateManagerInterface* states = application->stateManager;
    // Compared with Add, this also asks for a selection count other than 0. onSectionItemClick and
    // onSectionItemDeselect maintain that count, and activate and reset put it back to 0.
    engine->setValue(!states->busy.cV() && sectionSelect.cV() != 0 && states->currentState.cV() == STATE);
}

// The views translate their own texts first, since they do not depend on this window's toolbox.
// The captions below need both the application's texts and a loaded toolbox.
void gwSectionMain::applyLanguage()
{
    if (view3D)
        view3D->applyLanguage();
    if (view2D)
        view2D->applyLanguage();
    if (!application || !toolbox)
        return;
    toolbox->setCaption(application->getText(TEXT_SECTIONS), true);
    if (planeLabel)
        planeLabel->setCaption(application->getText(TEXT_PLANE), true);
    showGrid->setCaption(application->getText(TEXT_SHOW_GRID), true);
    if (movePlaneLabel)
        movePlaneLabel->setCaption(application->getText(TEXT_MOVE_PLANE), true);
    planeSlider->setToolTip("SHIFT + Mouse Wheel");
    overbiteOverjetItem->setCaption(application->getText(TEXT_OVERBITE_OVERJET), true);
}

void gwSectionMain::resize()
{
    gwAppWindowInterface::resize();
    if (view3D)
        view3D->resize();
    if (view2D)
        view2D->resize();
}

void gwSectionMain::setBusy(bool busy)
{
    if (application && application->stateManager)
        application->stateManager->setBusy(busy);
}

// Advances a running sweep first and recomputes second, so the offset set by a sweep step is
// already cut in the same frame.
void gwSectionMain::render()
{
    if (clock < SWEEP_MS) {
        // Repeated on each frame of the sweep; onPlayClick only sets the clock, so BUSY is first
        // taken here.
        setBusy(true);
        winMainInterface* main = application ? application->getMainWindow() : nullptr;
        SYSTEM::updateContext* timing = main ? static_cast<SYSTEM::winBase*>(main)->getUpdateContext() : nullptr;
        const std::uint32_t elapsed = timing ? timing->renderElapsedTime.cV() : 0u;
        // Comparing with the time left keeps the clock from passing SWEEP_MS. At 7990 with 16 ms
        // elapsed, 16 is more than the remaining 10, so the clock lands on exactly 8000 and the
        // sweep ends at its last position.
        clock = elapsed >= SWEEP_MS - clock ? SWEEP_MS : clock + elapsed;
        // Integer division gives whole percent steps: clock 0 gives -50, 2000 gives 25 - 50 = -25,
        // and 8000 gives 50. The largest product, 800000, fits easily in 32 bits.
        const int v = static_cast<int>(clock * 100u / SWEEP_MS) - 50;
        // A percent step lasts 80 ms, so several frames often share one value. Skipping those
        // avoids cutting the models again at an unchanged offset.
        if (planeSlider && static_cast<float>(v) != planeSlider->value.cV())
            setOffset(static_cast<float>(v));
        refresh();
        deselectAllItems();
        // The clock now equals SWEEP_MS, which sweepRunning already treats as stopped; setting the
        // idle value and releasing BUSY completes the sweep.
        if (clock >= SWEEP_MS) {
            clock = CLOCK_IDLE;
            setBusy(false);
        }
    }
    if (recompute) {
        // Lowered before the computation, so a request raised while it runs would survive until
        // the next render.
        recompute = false;
        computeSection();
    }
}

void gwSectionMain::stopSweep()
{
    // Read before the clock is overwritten, because sweepRunning looks at the clock. BUSY is
    // released only when a sweep was running, so a BUSY state held for other work is left alone.
    const bool running = sweepRunning();
    clock = CLOCK_IDLE;
    if (running)
        setBusy(false);
}

void gwSectionMain::activate()
{
    gwAppWindowInterface::activate();
    if (view3D)
        view3D->activate();
    if (view2D)
        view2D->activate();
    // Replaces the child list instead of appending to it, so repeated activations do not pile up
    // copies of the toolbox before the container rebuilds its command panel.
    childList.assign(1, toolbox);
    if (container) {
        container->rebuildCommandPanel(0);
        container->refreshPanels();
    }
    applyLanguage();
    // The cut waits for the next render; this also covers models that changed while another tool
    // was active.
    recompute = true;
    if (!tree || !container)
        return;
    // The saved sections of the container, none selected. A case may hold
    // far more of them than the tree shows: each gets its item when its row
    // first comes into view.
    if (rootItem)
        rootItem->removeAndDeleteAllChilds();
    // Zeroed before the deselection. Should that raise onSectionItemDeselect, its guard keeps the
    // count at 0.
    sectionSelect = 0u;
    tree->deSelectAll();
    if (!rootItem)
        return;
    // The keys are plain pointers to sections that the container goes on owning. The callback
    // below turns a key into an item through the same makeSectionTreeItem that Add uses, so both
    // kinds of row behave alike.
    std::vector<void*> keys;
    keys.reserve(container->section.items.size());
    for (const auto& section : container->section.items)
        keys.push_back(section.get());
    tree->setRows(rootItem, std::move(keys),
        [this](void* key) { return makeSectionTreeItem(static_cast<sectionData::sectionItem*>(key)); });
}

void gwSectionMain::setSlider(GUI::slider* s, float value, float min, float max)
{
    if (s)
        s->setValues(GUI::WIDGET_VALUE_TYPE(1), value, min, max);
}

// Also called at the end of initScene, when no sweep is running. It leaves the container's saved
// sections alone and empties only the tree; activate fills the rows again.
void gwSectionMain::reset()
{
    gwAppWindowInterface::reset();
    setSlider(alphaSlider, 255, 0, 255);
    setSlider(planeSlider, 0, -50, 50);
    if (view3D)
        view3D->reset();
    if (view2D)
        view2D->reset();
    if (planeCombo)
        planeCombo->setItemSelect(1, true);
    recompute = true;
    stopSweep();
    sectionSelect = 0u;
    if (!tree)
        return;
    tree->clear();
    // Forgotten as soon as the tree is cleared. If no new root can be made below, activate sees
    // null and skips filling the tree instead of using the old pointer.
    rootItem = nullptr;
    GUI::guiController* gui = getController();
    GUI::item* root = gui ? gui->addItem(nullptr) : nullptr;
    if (!root)
        return;
    root->setItemIcon(GUI::GUI_ICON(7));
    root->setCaptionAutosize(application ? application->getText(TEXT_SECTIONS) : std::string(), true);
    tree->attachItem(nullptr, root);
    root->setTreeOpen();
    rootItem = root;
}

void gwSectionMain::onKeyDown(const inputEvent* event)
{
    if (!event || event->key != KEY_F2 || !application || !application->stateManager || !tree)
        return;
    applicationStateManagerInterface* states = application->stateManager;
    // The main window sends its keys here whichever tool is active, so without this test F2 would
    // open the editor outside the section tool or during a sweep.
    if (states->currentState.cV() != STATE || states->busy.cV())
        return;
    if (GUI::item* it = singleSelection())
        tree->openCaptionChangeWindows(it);
}

GUI::item* gwSectionMain::singleSelection() const
{
    if (!tree)
        return nullptr;
    const std::vector<GUI::item*>& selected = tree->getSelectedItems();
    // The root is only a heading with no section behind it, so rename, restore and delete all
    // treat it as no selection.
    if (selected.size() != 1 || selected.front() == rootItem)
        return nullptr;
    return selected.front();
}

void gwSectionMain::deselectAllItems()
{
    if (tree)
        tree->deSelectAll();
}

// Raises recompute itself, so callers need not rely on the slider reporting a value that was set
// from code.
void gwSectionMain::setOffset(float value)
{
    if (!planeSlider)
        return;
    planeSlider->value = value;
    recompute = true;
}

// The table is indexed by plane: 0 (XZ) gives the top view, 1 (YZ) the left and 2 (XY) the front,
// each looking straight at the cut. A negative number cast to unsigned is far above 2 and is
// ignored as well.
void gwSectionMain::presetFor2D(unsigned index)
{
    static const int presets[] = {VIEW_TOP, VIEW_LEFT, VIEW_FRONT};
    if (!view2D || index > 2)
        return;
    view2D->setViewPreset(presets[index], false);
    if (view2D->camera)
        view2D->camera->setRotationType(2, MATH::point3<float>(0, 0, 0));
}

// Choosing a plane starts afresh: the 2D camera turns to face it, overbite/overjet mode ends and
// the offset returns to the middle.
void gwSectionMain::onPlaneComboSelect(const inputEvent*)
{
    if (!container || !planeCombo)
        return;
    const int index = planeCombo->getItemSelect();
    container->planeIndex = static_cast<unsigned>(index);
    presetFor2D(static_cast<unsigned>(index));
    if (view2D)
        view2D->overbiteOverjetMode = false;
    setOffset(0);
}

void gwSectionMain::onPlaneSliderChange(const inputEvent*) { recompute = true; }

// Works as a toggle. Switching off leaves plane and offset where they are; switching on forces the
// YZ plane at offset 0.
void gwSectionMain::onShowOverbiteOverjetClick(const inputEvent*)
{
    deselectAllItems();
    if (!view2D || !container)
        return;
    if (view2D->overbiteOverjetMode.cV()) {
        view2D->setOverbiteOverjetMode(false);
        return;
    }
    if (planeCombo)
        planeCombo->setItemSelect(1, false);
    // Plane and camera are set here directly, and the mode is switched on only afterwards, because
    // onPlaneComboSelect would clear it.
    container->planeIndex = sectionGeometry::PLANE_YZ;
    presetFor2D(sectionGeometry::PLANE_YZ);
    view2D->setOverbiteOverjetMode(true);
    setOffset(0);
}

void gwSectionMain::onPlayClick(const inputEvent*)
{
    deselectAllItems();
    // Any value below SWEEP_MS counts as running, so 0 starts the sweep; during a sweep it would
    // start over from the beginning.
    clock = 0;
    refresh();
}

void gwSectionMain::onMouseWheel(const inputEvent* event)
{
    if (!event || !planeSlider || !view3D)
        return;
    SYSTEM::INPUT::inputContext* input = view3D->getInputContext();
    // Without Shift the wheel does nothing here. The key state comes from the 3D view's input
    // context.
    if (!input || !input->keys[KEY_SHIFT].cV())
        return;
    // Not clamped here: the slider keeps its own range.
    setOffset(planeSlider->value.cV() + event->wheel);
    deselectAllItems();
}

// Saves the current plane, offset and measuring line as a new section. The meshes are not stored,
// since onSectionItemClick can compute them again from plane and offset.
void gwSectionMain::onAddSectionClick(const inputEvent*)
{
    if (!container || !application)
        return;
    auto section = std::make_unique<sectionData::sectionItem>();
    section->caption = application->getText(TEXT_SECTION);
    section->planeType = container->planeIndex;
    if (view2D)
        measuresTool::toStored(view2D->measure, section->measures);
    section->offset = planeSlider ? planeSlider->value.cV() : 0.0f;
    // Taken before the move, which leaves section null. The pointer stays good afterwards because
    // the list holds owning pointers, so its growth does not relocate the section.
    sectionData::sectionItem* added = section.get();
    container->section.items.push_back(std::move(section));
    addSectionTreeItem(added, true);
}

GUI::item* gwSectionMain::addSectionTreeItem(sectionData::sectionItem* section, bool select)
{
    GUI::item* it = makeSectionTreeItem(section);
    if (!it)
        return nullptr;
    tree->attachItem(rootItem, it);
    // Clearing the selection first makes the new item the only selected one, which singleSelection
    // requires before onSectionItemClick will act.
    tree->deSelectAll();
    if (select)
        tree->setItemSelect(it);
    return it;
}

GUI::item* gwSectionMain::makeSectionTreeItem(sectionData::sectionItem* section)
{
    GUI::guiController* gui = getController();
    if (!tree || !gui || !section)
        return nullptr;
    GUI::item* it = gui->addItem(nullptr);
    if (!it)
        return nullptr;
    auto selected = inputEventDelegate::fromMethod<&gwSectionMain::onSectionItemClick>(this);
    auto deselected = inputEventDelegate::fromMethod<&gwSectionMain::onSectionItemDeselect>(this);
    auto renamed = inputEventDelegate::fromMethod<&gwSectionMain::onSectionItemCaptionChange>(this);
    it->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, selected);
    it->registerInputEventCallBack(SYSTEM::INPUT::ITEM_DESELECT, deselected);
    it->registerInputEventCallBack(SYSTEM::INPUT::TREE_ITEM_RENAME, renamed);
    it->setItemIcon("RES_ORTHO_SECTION16");
    it->setCaptionAutosize(section->caption, true);
    // Links the row to its section without owning it; the select, rename and delete handlers all
    // read the section back from here.
    it->userPointer = section;
    return it;
}

// Restores a saved section: plane, offset, cut and measures, in that order. With several items
// selected, singleSelection gives null and nothing is restored or counted.
void gwSectionMain::onSectionItemClick(const inputEvent*)
{
    GUI::item* it = singleSelection();
    auto* section = it ? static_cast<sectionData::sectionItem*>(it->userPointer) : nullptr;
    if (!section || !container)
        return;
    sectionSelect = sectionSelect.cV() + 1;
    container->planeIndex = section->planeType;
    if (planeCombo)
        planeCombo->setItemSelect(static_cast<int>(section->planeType), true);
    // Comes after the combobox, because onPlaneComboSelect puts the offset back to 0 if the
    // selection raises it.
    setOffset(section->offset);
    // Computed now rather than at the next render: computeSection empties the 2D measuring line,
    // so the saved measures can only be put in afterwards.
    computeSection();
    if (view2D)
        view2D->setMeasure(section->measures);
    // setOffset raised this flag. Left up, it would make the next render compute again and wipe
    // the measures just restored.
    recompute = false;
    refresh();
}

void gwSectionMain::onSectionItemDeselect(const inputEvent*)
{
    // Some selections are never counted, as onSectionItemClick returns early when several items
    // are selected. The guard stops the unsigned count from wrapping from 0 to 4294967295, which
    // would read as a selection.
    if (sectionSelect.cV() > 0)
        sectionSelect = sectionSelect.cV() - 1;
    SYSTEM::consoleLine("onSectionDeSelect SectionSelect " + std::to_string(sectionSelect.cV()));
}

void gwSectionMain::onDeleteSectionClick(const inputEvent*)
{
    GUI::item* it = singleSelection();
    auto* section = it ? static_cast<sectionData::sectionItem*>(it->userPointer) : nullptr;
    if (!section || !container)
        return;
    // Deselected while item and section both still exist, before either is taken apart.
    tree->setItemDeSelect(it);
    auto& items = container->section.items;
    // Matches by address, so sections with equal captions or offsets are not confused. Erasing the
    // owning pointer destroys the section.
    items.erase(
        std::remove_if(items.begin(), items.end(), [&](const auto& p) { return p.get() == section; }), items.end());
    // The section is gone by now, so the link is cleared before the widget is removed; a handler
    // running during the removal then finds null and returns.
    it->userPointer = nullptr;
    tree->removeAndDeleteWidget(it);
    SYSTEM::consoleLine("sections: " + std::to_string(items.size()));
}

void gwSectionMain::onSectionItemCaptionChange(const inputEvent* event)
{
    auto* it = event ? dynamic_cast<GUI::item*>(event->widget) : nullptr;
    auto* section = it ? static_cast<sectionData::sectionItem*>(it->userPointer) : nullptr;
    if (!section)
        return;
    // An empty name would leave a blank row, so the default caption takes its place. The section
    // then copies the widget's text, which keeps the two equal.
    if (it->getCaption().empty() && application)
        it->setCaptionAutosize(application->getText(TEXT_SECTION), true);
    section->caption = it->getCaption();
}

// Joins the boxes of all models, places the plane within that box by the slider's offset, and cuts
// each model with it. Everything is rebuilt from scratch, so the result depends only on the
// present models, plane and offset.
void gwSectionMain::computeSection()
{
    if (!container)
        return;
    sectionGeometry::box models;
    for (const toolModelList::model& m : container->models.models)
        models.add(m->computedBoundingBoxRef(false));
    sectionData& data = container->section;
    const float offset = planeSlider ? planeSlider->value.cV() : 0.0f;
    sectionGeometry::planeFor(container->planeIndex, models, offset, data.plane);
    RENDERING::renderingContext* ctx = getRenderingContext();
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    // Both lists are emptied and then get one entry per model, even for a model the plane misses,
    // so position i stands for model i in each.
    data.sectionMeshes.clear();
    data.contourMeshes.clear();
    for (size_t i = 0; i < container->models.models.size(); ++i) {
        sectionGeometry::segmentList segments;
        container->models.models[i]->getPlaneIntersect(data.plane, segments);
        // The colour list may be shorter than the model list; models beyond its end get a black
        // contour.
        const CORE::color colour
            = i < container->models.colours.size() ? container->models.colours[i] : sectionGeometry::OUTLINE_BLACK;
        sectionGeometry::fillOutline(data.sectionMeshes.emplace_back(), r, segments, sectionGeometry::OUTLINE_BLACK);
        sectionGeometry::fillOutline(data.contourMeshes.emplace_back(), r, segments, colour);
    }
    buildSectionPlaneMesh(models);
    // The old measuring line belonged to the previous cut. onSectionItemClick relies on this
    // happening before it sets the saved measures.
    if (view2D)
        view2D->resetMeasure();
}

// Expects data.plane to be up to date, which computeSection ensures by calling it after placing
// the plane. The two meshes share plane, box and colour and differ only in the last argument.
void gwSectionMain::buildSectionPlaneMesh(const MATH::axisAlignedBox3<float>& models)
{
    if (!container)
        return;
    RENDERING::renderingContext* ctx = getRenderingContext();
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    sectionData& data = container->section;
    const CORE::color colour = container->planeColour.cV();
    sectionGeometry::buildPlaneMesh(data.workMesh0, r, data.plane, models, colour, true);
    sectionGeometry::buildPlaneMesh(data.workMesh1, r, data.plane, models, colour, false);
}
