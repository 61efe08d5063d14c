/*
 * Lets the user fill three model slots and passes the choice to a completion handler. loadGui
 * finds the widgets by name, creates a preview per slot, fills the trees from the data folder and
 * then ties visibility and enabling to the application state. Clicks are mapped to a slot number
 * and end in that slot's preview, whose modelNames and models are the record of what was chosen.
 * onNext checks this record against stateFlags and calls the handler. The flags also decide which
 * scans are listed, so they have to be set before loadGui runs.
 */
#include "app/frame/gwLoadModelsForm.h"

#include "app/frame/applicationInterface.h"
#include "app/frame/applicationSettings.h"
#include "app/frame/applicationStateManager.h"
#include "app/frame/gwPreview.h"
#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/treeview.h"
#include "platform/dialog/dialog.h"
#include "platform/fs/find.h"
#include "platform/time/clock.h"
#include "platform/win/messageBox.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

using namespace VYR;
using GUI::layout;
using IO::XML::xmlElement;
using SYSTEM::INPUT::inputEventDelegate;

namespace {

// Keeps the order of the slave links, which addElements and addScanFileItem rely on for document
// order. The pointers are borrowed from the document and end with it.
std::vector<const xmlElement*> childElements(const IO::XML::xmlNode& node)
{
    std::vector<const xmlElement*> out;
    for (const SYSTEM::linker* l : node.getSlaves()) {
        const IO::XML::xmlNode* n = IO::XML::xmlNode::asNode(l);
        if (n && n->getType() == IO::XML::XML_ELEMENT)
            out.push_back(static_cast<const xmlElement*>(n));
    }
    return out;
}

// An empty path counts as missing, which is how a name refused by dataPath is dropped. Success of
// stat is the only test, so a folder passes as well.
bool fileExists(const std::string& path)
{
    struct stat st { };
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Indexed by KIND, so the order has to stay ARC, STUMP, ANTAGONISTS.
const char* const kindIcons[] = {"RES_TREE_ARC", "RES_TREE_STUMP", "RES_TREE_ANTAGONIST"};

} // namespace

gwLoadModelsForm::gwLoadModelsForm(SYSTEM::winBase* owner) : gWinInterface(nullptr, owner) { }

// The engines' links to the widgets go with whichever end dies first.
gwLoadModelsForm::~gwLoadModelsForm() = default;

bool gwLoadModelsForm::initScene()
{
    showOnlyClientArea(true);
    return loadGui();
}

// The lookups come first and a missing widget ends the load, because the code after them uses the
// pointers without further checks. Previews are created before applyLanguage, which sets their
// placeholder captions, and before layoutColumns, which needs their sizes.
bool gwLoadModelsForm::loadGui()
{
    GUI::guiController* gui = getController();
    if (!gui || !gui->openFromResource("formLoadModels.aui", "aui", this, "", true))
        return false;
    panelNext = gui->getPanel("gLMPanelNext");
    nextItem = gui->getItem("gLMNext");
    cancelItem = gui->getItem("gLMCancel");
    panelForm = gui->getPanel("gLMPanelForm");
    panelPreview = gui->getPanel("gLMPanelPreview");
    prevItem = gui->getItem("gLMPrev");
    for (int i = 0; i < SLOTS; ++i) {
        const std::string n = std::to_string(i);
        openItems[i] = gui->getItem("gLMOpen" + n);
        trees[i] = gui->getTreeview("gLMtreeview" + n);
        slotPanels[i] = gui->getPanel("gLMPanel" + n);
        roots[i] = gui->getItem("gLMroot" + n);
        clearItems[i] = gui->getItem("gLMClear" + n);
        if (!openItems[i] || !trees[i] || !slotPanels[i] || !roots[i] || !clearItems[i])
            return false;
    }
    if (!panelNext || !nextItem || !cancelItem || !panelForm || !panelPreview || !prevItem)
        return false;
    for (GUI::item* it : clearItems)
        it->setItemIcon("RES_DEL");
    cancelItem->setItemIcon("RES_DEL");
    nextItem->setItemIcon("RES_OK");

    layout& form = panelForm->getLayout();
    form.setWidthSizeLayout(layout::W_FILL, 0, false);
    form.setHeightSizeLayout(layout::HT_FILL, 0, false);
    form.setHorizontalAlignment(layout::H_CENTER, 0, false);
    form.setVerticalAlignment(layout::V_CENTER, 0, false);
    panelNext->getLayout().setWidthSizeLayout(layout::W_FILL, 0, false);
    panelNext->getLayout().setVerticalAlignment(layout::V_BOTTOM, 0, false);

    for (int i = 0; i < SLOTS; ++i) {
        // The GUI takes ownership through the unique_ptr below; previews keeps a plain pointer for
        // the form's own use.
        auto* preview = new gwLoadModelPreview(
            static_cast<SYSTEM::winBase*>(this), "gwLoadModelsPreviewModel" + std::to_string(i));
        // The preview's initScene and applyLanguage read application, so it is set before the
        // widget is handed to the GUI.
        preview->application = application;
        if (!gui->addWidget(std::unique_ptr<GUI::widget>(preview), this))
            return false;
        preview->connect(panelPreview, true);
        previews[i] = preview;
        layout& l = preview->getLayout();
        l.setHeightSizeLayout(layout::HT_FILL, 0, false);
        l.setVerticalAlignment(layout::V_TOP, 0, false);
        l.setHorizontalAlignment(i == 0 ? layout::H_LEFT : i == 1 ? layout::H_CENTER : layout::H_RIGHT, 0, false);
        l.setWidthSizeLayout(layout::W_FILL, -67, true);
        layout& p = slotPanels[i]->getLayout();
        p.setWidthSizeLayout(layout::W_FILL, -67, true);
        p.setHorizontalAlignment(i == 0 ? layout::H_LEFT : i == 1 ? layout::H_CENTER : layout::H_RIGHT, 0, false);
    }
    for (int i = 0; i < SLOTS; ++i) {
        trees[i]->getLayout().setWidthSizeLayout(layout::W_FILL, -(openItems[i]->getHeight() + 10), false);
        roots[i]->setItemIcon("RES_TREE_ROOT");
        trees[i]->setColorNormal(CORE::color(255, 255, 255, 255));
        // The result is not checked: without a readable "data.xml" the tree stays with its root
        // item alone and the form still opens, since STL files can be browsed for.
        readDataXml(trees[i], roots[i]);
    }
    applyLanguage();
    // Needs the item and tree pointers found above, because it connects their enabled fields to
    // the engine.
    bindState();

    const SYSTEM::INPUT::EVENT_TYPE click = SYSTEM::INPUT::MOUSE_LEFT_CLICK;
    auto prev = inputEventDelegate::fromMethod<&gwLoadModelsForm::onPrev>(this);
    auto next = inputEventDelegate::fromMethod<&gwLoadModelsForm::onNext>(this);
    auto cancel = inputEventDelegate::fromMethod<&gwLoadModelsForm::onCancel>(this);
    // One browse and one remove delegate serve all three slots; the handlers find the slot again
    // from the event's widget through slotOf.
    auto browse = inputEventDelegate::fromMethod<&gwLoadModelsForm::onBrowseStl>(this);
    auto remove = inputEventDelegate::fromMethod<&gwLoadModelsForm::onRemove>(this);
    prevItem->registerInputEventCallBack(click, prev);
    nextItem->registerInputEventCallBack(click, next);
    cancelItem->registerInputEventCallBack(click, cancel);
    for (int i = 0; i < SLOTS; ++i) {
        openItems[i]->registerInputEventCallBack(click, browse);
        clearItems[i]->registerInputEventCallBack(click, remove);
    }
    layoutColumns();
    return true;
}

// Creates two engines that recompute a bool from a state manager field: one drives the form's
// visibility, the other the enabled field of its controls. Without an application or state manager
// neither engine exists, which addOpenItems allows for.
void gwLoadModelsForm::bindState()
{
    if (!application || !application->stateManager)
        return;
    applicationStateManager* states = application->stateManager;
    visibleEngine = std::make_unique<SYSTEM::engine<bool>>();
    visibleEngine->addEntry("CURRENT_STATE", &states->currentState);
    // The engine is passed to its own delegate, so computeVisible reads the entry from the same
    // object it writes the result to. The entry name given to addEntry must match the one asked
    // for there.
    visibleEngine->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwLoadModelsForm::computeVisible>(this, visibleEngine.get()));
    visible.connect(visibleEngine.get(), true);

    enabledEngine = std::make_unique<SYSTEM::engine<bool>>();
    enabledEngine->addEntry("BUSY", &states->busy);
    enabledEngine->computeDelegate = SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate1::fromMethod<&gwLoadModelsForm::computeEnabled>(this, enabledEngine.get()));
    enabledWidgets = {nextItem, cancelItem, prevItem};
    for (int i = 0; i < SLOTS; ++i) {
        enabledWidgets.push_back(openItems[i]);
        enabledWidgets.push_back(clearItems[i]);
        enabledWidgets.push_back(trees[i]);
    }
    for (GUI::widget* w : enabledWidgets)
        w->enabled.connect(enabledEngine.get(), true);
}

// A missing entry, or one of another field type, makes the cast null and hides the form. Each
// evaluation that finds the form's state also calls activate, so showing the step refreshes it.
void gwLoadModelsForm::computeVisible(SYSTEM::engine<bool>* target)
{
    auto* state = dynamic_cast<SYSTEM::field<unsigned long>*>(target->getEntry("CURRENT_STATE"));
    const bool shown = state && state->cV() == STATE_LOAD_MODELS;
    target->V() = shown;
    if (shown)
        activate();
}

// The fallback is the reverse of computeVisible: without a usable BUSY entry the controls stay
// enabled.
void gwLoadModelsForm::computeEnabled(SYSTEM::engine<bool>* target)
{
    auto* busy = dynamic_cast<SYSTEM::field<bool>*>(target->getEntry("BUSY"));
    target->V() = !(busy && busy->cV());
}

void gwLoadModelsForm::activate() { refresh(); }

// Refuses names that would leave the data folder and returns an empty string for them, which
// callers treat as no file. The second-character test catches drive forms such as "C:x" as well as
// "C:/x".
std::string gwLoadModelsForm::dataPath(const std::string& name) const
{
    if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':'))
        return "";
    size_t start = 0;
    // Splits at both slash kinds and compares whole parts: "a/../b" gives "a" and then "..", so it
    // is refused, while "a..b" is a single part and passes. For "a/" the last round starts at the
    // end of the string, where substr still legally yields an empty part.
    while (start <= name.size()) {
        const size_t end = name.find_first_of("/\\", start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..")
            return "";
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string folder = application && application->settings ? application->settings->dataFolder : "";
    // For folder "D:/data" and name "scans/upper.stl" the result is "D:/data//scans/upper.stl".
    return folder + "//" + name;
}

// Day and month are padded to two digits, hour and minute are not: seven minutes past nine prints
// as "9:7".
std::string gwLoadModelsForm::dateText(const std::string& path, int64_t fileTimeNs)
{
    const plat::time::SYSTEMTIME t = plat::time::toLocalTime(fileTimeNs);
    std::string name = path;
    // The folder goes first, so that a dot in a folder name is not taken for the start of an
    // extension: "a.b/scan" becomes "scan" and has no dot left to cut at. Just the last extension
    // is removed, so "upper.01.stl" gives "upper.01".
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    char text[64];
    std::snprintf(text, sizeof text, "%02u/%02u/%u  %u:%u  ", t.wDay, t.wMonth, t.wYear, t.wHour, t.wMinute);
    return text + name;
}

// Checks the scan's own file before creating anything, so a refused or missing file leaves neither
// an item nor a file list behind. The item then carries a pointer to its list of files, which
// onTreeItemClick passes to the preview.
GUI::item* gwLoadModelsForm::addScanFileItem(
    GUI::treeview* tree, GUI::item* parent, const xmlElement& element, int kind)
{
    const std::string caption = element.getAttributeValue("Caption");
    const std::string path = dataPath(element.getAttributeValue("FileName"));
    if (!fileExists(path))
        return nullptr;
    plat::fs::FindData data;
    plat::fs::findData(path, data);
    GUI::guiController* gui = getController();
    GUI::item* it = gui ? gui->addItem(nullptr) : nullptr;
    if (!it)
        return nullptr;
    // The range test guards the index into kindIcons; any other kind gets an item without an icon
    // set.
    if (kind >= ARC && kind <= ANTAGONISTS)
        it->setItemIcon(kindIcons[kind]);
    // The scan's own file, then the file of every element below it, depth
    // first: a scan without children still loads its own file.
    std::vector<std::string>& files = fileLists.emplace_back(1, path);
    std::vector<const xmlElement*> below = childElements(element);
    // The vector serves as a stack read from its back, so children are pushed in reverse. With
    // children A (holding A1) and B it starts as B, A; taking A pushes A1, and the files come out
    // as A, A1, B.
    std::reverse(below.begin(), below.end());
    while (!below.empty()) {
        const xmlElement* e = below.back();
        below.pop_back();
        const std::string file = dataPath(e->getAttributeValue("FileName"));
        // Just the refused name is left out; the element's children are still visited. Unlike the
        // scan's own file, these files are not tested for existence here, so a missing one shows
        // up when the preview tries to read it.
        if (!file.empty())
            files.push_back(file);
        const std::vector<const xmlElement*> children = childElements(*e);
        below.insert(below.end(), children.rbegin(), children.rend());
    }
    it->setCaptionAutosize(caption, true);
    it->setUserString(path);
    // Points into fileLists, a std::list, whose elements keep their address when more are added.
    // With a vector of lists, a later scan could move them and leave this pointer dangling.
    it->userPointer = &files;
    it->setToolTip(dateText(path, data.creationTime));
    tree->attachItem(parent, it);
    auto click = inputEventDelegate::fromMethod<&gwLoadModelsForm::onTreeItemClick>(this);
    it->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, click);
    return it;
}

// Walks one level of the XML and calls itself for groups, with the new group item as parent. A
// group is added whatever the flags are, even if nothing below it qualifies, while scans need
// their LIST flag. Flags are read while the tree is built, so changing them later does not alter
// the items.
void gwLoadModelsForm::addElements(GUI::treeview* tree, GUI::item* parent, const xmlElement& element)
{
    const int flags = stateFlags.getMask();
    for (const xmlElement* child : childElements(element)) {
        const std::string& name = child->getValue();
        if (name == "GROUP") {
            GUI::guiController* gui = getController();
            GUI::item* group = gui->addItem(nullptr);
            group->setItemIcon("RES_TREE_GROUP");
            group->setCaptionAutosize(child->getAttributeValue("Caption"), true);
            tree->attachItem(parent, group);
            auto toggle = inputEventDelegate::fromMethod<&gwLoadModelsForm::onTreeGroupToggle>(this);
            group->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, toggle);
            addElements(tree, group, *child);
        } else if (name == "ARC" && (flags & LIST_ARC)) {
            // A null result is ignored, so a scan without a usable file is left out and its
            // siblings are still added.
            addScanFileItem(tree, parent, *child, ARC);
        } else if (name == "STUMP" && (flags & LIST_STUMP)) {
            addScanFileItem(tree, parent, *child, STUMP);
        } else if (name == "ANTAGONISTS" && (flags & LIST_ANTAGONISTS)) {
            addScanFileItem(tree, parent, *child, ANTAGONISTS);
        }
    }
}

// Runs once per tree, so each slot gets its own items and file lists. Just the first top-level
// "root" is used. The document is local and ends with the call, which works because the items keep
// copied strings and no XML pointers.
bool gwLoadModelsForm::readDataXml(GUI::treeview* tree, GUI::item* root)
{
    const std::string folder = application && application->settings ? application->settings->dataFolder : "";
    IO::XML::xmlDocument document;
    if (!document.readFromFile(folder + "//data.xml"))
        return false;
    for (const xmlElement* top : childElements(document)) {
        if (top->getValue() != "root")
            continue;
        addElements(tree, root, *top);
        return true;
    }
    return false;
}

// Compares the widgets of slots 0 and 1 and lets everything else fall through to 2. Once the form
// is built this includes a null widget, so the result is a valid index in any case.
int gwLoadModelsForm::slotOf(const GUI::widget* w) const
{
    for (int i = 0; i < 2; ++i)
        if (w == trees[i] || w == openItems[i] || w == clearItems[i])
            return i;
    return 2;
}

// The event's widget is the item and not its tree, so slotOf cannot place it; getItemOf supplies
// the tree instead. Group items are given no userPointer in addElements and therefore load
// nothing.
void gwLoadModelsForm::onTreeItemClick(const inputEvent* event)
{
    auto* it = event ? dynamic_cast<GUI::item*>(event->widget) : nullptr;
    if (!it || !it->userPointer)
        return;
    int slot = 2;
    for (int i = 0; i < 2; ++i)
        if (it->getItemOf() == trees[i])
            slot = i;
    if (previews[slot])
        previews[slot]->loadModelFiles(*static_cast<std::vector<std::string>*>(it->userPointer));
}

void gwLoadModelsForm::onTreeGroupToggle(const inputEvent* event)
{
    auto* group = event ? dynamic_cast<GUI::item*>(event->widget) : nullptr;
    if (!group)
        return;
    if (group->isTreeOpen())
        group->setTreeClose();
    else
        group->setTreeOpen();
}

// The slot is touched only after a file has been picked, so cancelling the dialog leaves both
// preview and selection as they were.
void gwLoadModelsForm::onBrowseStl(const inputEvent* event)
{
    plat::dialog::FileRequest request;
    request.owner = ownerWindowHandle;
    request.filters = {{"*.stl", "*.stl"}};
    request.initialName = "*.stl";
    request.defaultExtension = "stl";
    request.mustExist = true;
    std::string path;
    if (!plat::dialog::openFile(request, path))
        return;
    const int slot = slotOf(event ? event->widget : nullptr);
    if (previews[slot])
        previews[slot]->loadStl(path);
    // Runs after a failed read too: loadStl has emptied the preview by then, so the tree's former
    // selection no longer matches what is shown.
    trees[slot]->deSelectAll();
}

// Empties one slot: the tree selection, the camera position and the loaded models with their
// names. onNext counts the slot as empty afterwards, because modelNames is empty.
void gwLoadModelsForm::onRemove(const inputEvent* event)
{
    const int slot = slotOf(event ? event->widget : nullptr);
    if (trees[slot])
        trees[slot]->deSelectAll();
    if (gwLoadModelPreview* preview = previews[slot]) {
        if (preview->camera)
            preview->camera->reset();
        preview->clear();
    }
}

void gwLoadModelsForm::clearAllSlots()
{
    for (int i = 0; i < SLOTS; ++i) {
        // Builds a click on each slot's own remove item, so that slotOf leads onRemove back to
        // slot i.
        SYSTEM::INPUT::inputEvent e(SYSTEM::INPUT::MOUSE_LEFT_CLICK, clearItems[i], nullptr);
        onRemove(&e);
    }
}

// Takes slot panels 0 and 1 as the sign that loadGui has already run, so the form is not built
// twice.
bool gwLoadModelsForm::addOpenItems()
{
    GUI::guiController* gui = getController();
    const bool built = slotPanels[0] && slotPanels[1];
    if (!gui || (!built && !loadGui()))
        return false;
    auto open = inputEventDelegate::fromMethod<&gwLoadModelsForm::onOpenCase>(this);
    for (int i = 0; i < 2; ++i) {
        GUI::item* it = gui->addItem(nullptr);
        if (!it)
            return false;
        it->connect(slotPanels[i], true);
        it->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
        it->getLayout().setVerticalAlignment(layout::V_TOP, 0, false);
        it->setCaption("", true);
        it->setItemIcon("RES_ORTHO_OPEN");
        it->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, open);
        // The engine exists only if bindState found a state manager; otherwise the item keeps its
        // enabled value.
        if (enabledEngine) {
            it->enabled.connect(enabledEngine.get(), true);
            enabledWidgets.push_back(it);
        }
        openCaseItems[i] = it;
    }
    return true;
}

void gwLoadModelsForm::onOpenCase(const inputEvent*)
{
    if (!application)
        return;
    // The lambda holds this, so the form must still exist when openCaseApart runs it.
    application->openCaseApart(ownerWindowHandle, STATE_LOAD_MODELS,
        [this](MESH::EDITING::editMeshNode& upper, MESH::EDITING::editMeshNode& lower) {
            // Both models are checked before either preview is changed, so a case with one empty
            // model does not replace just one slot.
            if (upper.fn() == 0 || lower.fn() == 0)
                return;
            // The preview takes a copy, so it does not depend on how long the case keeps its
            // nodes.
            if (previews[0])
                previews[0]->setModelCopy(&upper);
            for (int i = 0; i < 2; ++i)
                if (trees[i])
                    trees[i]->deSelectAll();
            if (previews[1])
                previews[1]->setModelCopy(&lower);
        });
}

// Acts only while the load step is the current state, so a click that arrives after the state has
// moved on cannot pull the program back.
void gwLoadModelsForm::onPrev(const inputEvent*)
{
    applicationStateManager* states = application ? application->stateManager : nullptr;
    if (states && states->getState() == STATE_LOAD_MODELS)
        states->setState(STATE_DATABASE, 0);
}

// Guarded by the current state in the same way as onPrev.
void gwLoadModelsForm::onCancel(const inputEvent*)
{
    applicationStateManager* states = application ? application->stateManager : nullptr;
    if (states && states->getState() == STATE_LOAD_MODELS)
        states->setState(STATE_START, 0);
}

void gwLoadModelsForm::message(int text)
{
    if (!application)
        return;
    plat::dialog::messageBox(
        ownerWindowHandle, application->getText(text), application->title, plat::win::MB_ICONINFORMATION);
}

// Validates the slots from the cheapest rule to the most specific and stops at the first one that
// fails, showing a message and leaving the state and the slots alone. It does not change the state
// itself; going on is left to the handler.
void gwLoadModelsForm::onNext(const inputEvent*)
{
    applicationStateManager* states = application ? application->stateManager : nullptr;
    if (!states || states->getState() != STATE_LOAD_MODELS)
        return;
    auto has = [this](int slot) { return previews[slot] && !previews[slot]->modelNames.empty(); };
    // front() needs a non-empty list, so has(slot) must be tested first wherever this is used.
    auto first = [this](int slot) { return previews[slot]->modelNames.front(); };
    const int flags = stateFlags.getMask();
    // The third slot alone is not enough: with 0 and 1 empty and 2 filled, Next still refuses,
    // whatever the flags say.
    if (!has(0) && !has(1))
        return message(34);
    if ((flags & FIRST_REQUIRED) && !has(0))
        return message(34);
    if ((flags & FIRST_TWO_REQUIRED) && (!has(0) || !has(1)))
        return message(34);
    if (has(0) && has(1) && first(0) == first(1))
        return message(35);
    if (has(1) && has(2) && first(1) == first(2))
        return message(35);
    if (!handler)
        return;
    // Slot 0 alone decides which callback runs. Its first name is empty when the model was set by
    // setModelCopy and so has no file; in that case, or when slot 0 is empty, the handler receives
    // models.
    if (has(0) && !first(0).empty()) {
        std::array<std::vector<std::string>, SLOTS> files;
        for (int i = 0; i < SLOTS; ++i)
            if (previews[i])
                files[i] = previews[i]->modelNames;
        handler->filesChosen(files);
    } else {
        // The braces set all entries to null, which stands for a slot without a model. The others
        // point into the previews' own lists, so they last only until that preview is cleared or
        // loaded again.
        std::array<MESH::EDITING::editMeshNode*, SLOTS> models{};
        for (int i = 0; i < SLOTS; ++i)
            if (previews[i] && !previews[i]->models.empty())
                models[i] = &previews[i]->models.front();
        handler->modelsChosen(models);
    }
}

// Uses the items without null checks, so it may run only after loadGui has found them.
void gwLoadModelsForm::applyLanguage()
{
    if (!application)
        return;
    for (GUI::item* it : openItems) {
        it->setToolTip(application->getText(33));
        it->setCaption("", true);
    }
    for (GUI::item* it : clearItems) {
        it->setToolTip(application->getText(225));
        it->setCaption("", true);
    }
    clearItems[SLOTS - 1]->refresh();
    for (GUI::item* it : roots)
        it->setCaptionAutosize("Brivant Data Scan", true);
    // Slot 0 has a placeholder text of its own (106), the other two share 107. The label is null
    // until the preview's own loadGui has created it.
    for (int i = 0; i < SLOTS; ++i)
        if (previews[i] && previews[i]->placeholder)
            previews[i]->placeholder->setCaption(application->getText(i == 0 ? 106 : 107), true);
    nextItem->setCaptionAutosize(application->getText(1), true);
    cancelItem->setCaptionAutosize(application->getText(2), true);
    prevItem->setCaptionAutosize(application->getText(0), true);
}

// layoutColumns works from the current panel sizes, so the base class handles the resize first.
void gwLoadModelsForm::resize()
{
    gWinInterface::resize();
    layoutColumns();
}

void gwLoadModelsForm::layoutColumns()
{
    // A resize can arrive before loadGui has found the panels; there is nothing to lay out then.
    if (!panelForm || !panelNext || !panelPreview)
        return;
    // With a form 600 high, a bar of 40 and a preview of 300, the slot panel gets 600 - (40 + 300
    // + 30) = 230.
    for (int i = 0; i < SLOTS; ++i)
        if (slotPanels[i] && previews[i])
            slotPanels[i]->setHeight(panelForm->getHeight() - (panelNext->getHeight() + previews[i]->getHeight() + 30));
    if (!stateFlags.isFlagSet(MIDDLE_TAKES_REST) || !previews[0] || !previews[1] || !previews[2])
        return;
    // The middle column keeps the width it is given here.
    previews[1]->getLayout().setWidthSizeLayout(layout::W_FREE, 0, false);
    slotPanels[1]->getLayout().setWidthSizeLayout(layout::W_FREE, 0, false);
    const auto previewMargin = panelPreview->getMargin();
    const auto formMargin = panelForm->getMargin();
    // Each term is cut to a whole number before subtracting. A panel 1000 wide with margins 5 and
    // 5 and outer previews of 300 each leaves 990 - 300 - 300 = 390 for the middle one.
    previews[1]->setWidth(
        static_cast<float>(static_cast<int>(panelPreview->getWidth() - (previewMargin.x + previewMargin.y))
            - static_cast<int>(previews[2]->getWidth()) - static_cast<int>(previews[0]->getWidth())));
    // The same sum for the slot panels, taken from the form panel, so that trees and previews line
    // up in columns.
    slotPanels[1]->setWidth(static_cast<float>(static_cast<int>(panelForm->getWidth() - (formMargin.x + formMargin.y))
        - static_cast<int>(slotPanels[2]->getWidth()) - static_cast<int>(slotPanels[0]->getWidth())));
}
