/*
 * Builds and runs a tree of saved cases backed by database rows and by case files on disk.
 * buildForm has to succeed first; it makes the widgets, both previews and hidden items for the
 * stored rows. showCases then empties the tree and queries again, and the row handlers read
 * records.row and hang the matching item from caseItems under a group. The mouse handlers take the
 * case file name from an item's user string and change the database before the map or the disk. A
 * drop ends in showCases, which lists the tree anew, while a delete takes out just its own item.
 */
#include "app/cases/gwCase.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/cases/caseHost.h"
#include "app/cases/gwDB.h"
#include "app/frame/applicationInterface.h"
#include "app/frame/gwPreview.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/windows/winBase.h"
#include "engine/system/winBaseHelpers.h"
#include "platform/fs/files.h"
#include "platform/time/clock.h"
#include "platform/win/messageBox.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"

using namespace VYR;
using GUI::widget;
namespace MB = plat::win;
namespace fs = std::filesystem;

namespace {

// Cursor resource shown while a case is dragged.
constexpr unsigned DRAG_CASE_CURSOR = 2003;
// Built-in GUI icon of the two group items.
constexpr int GROUP_ICON = 7;
// Size of a preview: as wide as its toolbar, this high.
constexpr float PREVIEW_HEIGHT = 256.0f;
const CORE::color UNKNOWN_CASE_COLOR(255, 0, 0, 255);

// The case previews: small 3D windows of the models of the chosen case.
class modelPreview : public databaseCasePreview {
public:
    // The widget is handed to the GUI controller, so preview is a borrowed pointer. It stays null
    // without a controller or when addWidget gives back no gwPreview; buildForm checks valid() and
    // then falls back to emptyPreview.
    modelPreview(gwDB& window, int index)
    {
        GUI::guiController* gui = window.getController();
        auto made = std::make_unique<gwPreview>(window.getWindow(), "gwCasePreviewModel" + std::to_string(index));
        made->application = window.application;
        preview = gui ? dynamic_cast<gwPreview*>(gui->addWidget(std::move(made), &window)) : nullptr;
    }
    bool valid() const { return preview != nullptr; }
    widget* previewWidget() override { return preview; }
    float toolbarWidth() override
    {
        // Without a toolbar the width falls back to the fixed height, which makes the preview
        // square.
        return preview && preview->toolbar ? preview->toolbar->getWidth() : PREVIEW_HEIGHT;
    }
    void loadModelFiles(const std::vector<std::string>& files) override
    {
        if (preview)
            preview->loadModelFiles(files);
    }
    void clearModels() override
    {
        if (preview)
            preview->clear();
    }
    void resetPreview() override
    {
        if (preview)
            preview->reset();
    }
    void resetToolbar() override
    {
        if (preview)
            preview->fadeToolbar();
    }

private:
    gwPreview* preview = nullptr;
};

// Stands in for a preview that could not be made: an empty panel of the
// preview's size that shows no models.
class emptyPreview : public databaseCasePreview {
public:
    explicit emptyPreview(GUI::guiController* gui) : panel(gui ? gui->addPanel(nullptr) : nullptr)
    {
        if (panel)
            panel->setSize(PREVIEW_HEIGHT, PREVIEW_HEIGHT);
    }
    widget* previewWidget() override { return panel; }
    float toolbarWidth() override { return PREVIEW_HEIGHT; }
    void loadModelFiles(const std::vector<std::string>&) override { }
    void clearModels() override { }
    void resetPreview() override { }
    void resetToolbar() override { }

private:
    GUI::panel* panel;
};

} // namespace

gwCase::gwCase() = default;

gwCase::~gwCase() = default;

// application, workSheet and previewMaker have to be set before this runs. The last step makes and
// keeps an item for the stored cases, and an item made without workSheet is captioned as unknown
// and reused with that caption later.
bool gwCase::buildForm(gwDB* owner)
{
    window = owner;
    GUI::guiController* gui = window ? window->getController() : nullptr;
    if (!gui || !gui->openFromResource("formCase.aui", "AUI", window, "", true))
        return false;
    caseToolbox = gui->getToolbox("gDBtoolboxCase");
    casePicture = gui->getPicturebox("gDBcasePic");
    caseCaption = gui->getLabel("gDBcaseCaption");
    caseDelete = gui->getItem("gDBcaseDel");
    caseTree = gui->getTreeview("gDBtreeviewCaseRef");
    treePanel = gui->getPanel("gDBsupportcasePanel");
    sortAscending = gui->getItem("gDBcaseSortAscending");
    sortDescending = gui->getItem("gDBcaseSortDescending");
    if (!caseToolbox || !casePicture || !caseCaption || !caseDelete || !caseTree || !treePanel || !sortAscending
        || !sortDescending)
        return false;

    showPicture(casePicture, "RES_CASE32");
    caseCaption->setCaption(std::string(), true);
    caseDelete->enabled = false;
    caseToolbox->setShadow(GUI::WIDGET_SHADOW(3));
    caseTree->setSelectionMode(GUI::treeview::SINGLE_LEAF);

    for (int i = 0; i < 2; ++i) {
        if (previewMaker) {
            previews[i] = previewMaker(*window, i);
        } else {
            auto made = std::make_unique<modelPreview>(*window, i);
            if (made->valid())
                previews[i] = std::move(made);
        }
        // After this line both entries of previews are non-null, which layoutPreviews and
        // onCaseItemClick rely on without checking. Only previewWidget() may still be null.
        if (!previews[i])
            previews[i] = std::make_unique<emptyPreview>(gui);
        if (widget* w = previews[i]->previewWidget())
            w->connect(treePanel, true);
    }
    layoutPreviews();
    applyLanguage();
    // Has to come before refreshAllCases below, the first query made through records.
    records.application = application;

    auto remove = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onDeleteCase>(this);
    caseDelete->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, remove);
    auto up = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onSortAscending>(this);
    sortAscending->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, up);
    auto down = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onSortDescending>(this);
    sortDescending->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_CLICK, down);

    // Groups are items like the cases, so they can be selected too. Selecting one runs
    // clearPreview, which drops the selection again and disables the delete item.
    const auto makeGroup = [&](int textIndex) {
        item* group = gui->addItem(static_cast<GUI::window*>(nullptr));
        if (!group)
            return group;
        group->setItemIcon(GUI::GUI_ICON(GROUP_ICON));
        group->setCaptionAutosize(application ? application->getText(static_cast<size_t>(textIndex)) : "", true);
        caseTree->addItem(group);
        auto d = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::clearPreview>(this);
        group->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, d);
        return group;
    };
    unassignedGroup = makeGroup(204);
    patientGroup = makeGroup(203);
    if (!unassignedGroup || !patientGroup)
        return false;
    caseTree->refresh();
    // clear hides the new groups and takes them out of the tree, and refreshAllCases only fills
    // caseItems with hidden items. The tree therefore shows no cases until showCases is called.
    clear();
    refreshAllCases();
    return true;
}

void gwCase::layoutPreviews()
{
    const float w0 = previews[0]->toolbarWidth();
    const float w1 = previews[1]->toolbarWidth();
    // With both toolbars 200 wide the offsets are -215 for the upper and -5 for the lower preview,
    // and the tree below is given the fill offset -430, which keeps it clear of both.
    const float offsets[] = {-(w0 + 15.0f), -5.0f};
    for (int i = 0; i < 2; ++i) {
        widget* w = previews[i]->previewWidget();
        if (!w)
            continue;
        w->setSize(previews[i]->toolbarWidth(), PREVIEW_HEIGHT);
        w->getLayout().setHorizontalAlignment(GUI::layout::H_RIGHT, offsets[i], false);
        w->getLayout().setVerticalAlignment(GUI::layout::V_CENTER, 0, false);
    }
    treePanel->getMargin() = widget::point4f(0, 0, 0, 0);
    caseTree->getLayout().setWidthSizeLayout(GUI::layout::W_FILL, -(w1 + w0 + 30.0f), false);
    caseTree->getLayout().setHorizontalAlignment(GUI::layout::H_LEFT, 5, false);
    treePanel->sizePositionChanged();
}

void gwCase::applyLanguage()
{
    // A language change may arrive before the form is built; there is nothing to relabel then. The
    // group captions are not touched here, as the two list methods read them afresh each time they
    // run.
    if (!caseToolbox)
        return;
    const auto text
        = [this](int index) { return application ? application->getText(static_cast<size_t>(index)) : std::string(); };
    caseToolbox->setCaption(text(202), true);
    for (auto& p : previews)
        if (p)
            p->resetToolbar();
    sortAscending->setToolTip(text(227));
    sortDescending->setToolTip(text(228));
    sortAscending->refresh();
    sortDescending->refresh();
}

// --- case items -------------------------------------------------------------------

gwCase::item* gwCase::makeCaseItem(const std::string& pid, const std::string& caseFile)
{
    // Makes an item that belongs to the controller but is not yet in the tree; placeCaseRow puts
    // it there. The case file is read once, here, so the caption stays as it was at that moment
    // for as long as the item is reused.
    GUI::guiController* gui = window ? window->getController() : nullptr;
    if (!gui)
        return nullptr;
    item* it = gui->addItem(static_cast<GUI::window*>(nullptr));
    if (!it)
        return nullptr;
    int number = 0, version = 0;
    std::vector<std::string> upper, lower;
    const std::string path = workSheet ? workSheet->getCaseFilePath(caseFile) : caseFile;
    if (workSheet && workSheet->readCaseFromFile(path, number, version, upper, lower)) {
        std::string date;
        SYSTEM::winBaseHelpers::getFileCreationDate(path, date);
        it->setCaptionAutosize(workSheet->formatCaseCode(number) + " - " + date, true);
    } else {
        it->setTextColorNormal(UNKNOWN_CASE_COLOR);
        it->setCaptionAutosize("Case Unknown", true);
    }
    it->setItemIcon(std::string("RES_CASE16"));
    // The click, drop and delete handlers find the case again through this string, so it must stay
    // the bare file name as stored in the database and not the full path.
    it->setUserString(caseFile);
    it->setUserString2(pid);
    auto click = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onCaseItemClick>(this);
    it->registerInputEventCallBack(SYSTEM::INPUT::ITEM_SELECT, click);
    auto twice = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onCaseItemDoubleClick>(this);
    it->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DOUBLE_CLICK, twice);
    auto drag = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onCaseItemDrag>(this);
    it->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG_ENTER, drag);
    it->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG, drag);
    auto drop = SYSTEM::INPUT::inputEventDelegate::fromMethod<&gwCase::onCaseItemDrop>(this);
    it->registerInputEventCallBack(SYSTEM::INPUT::MOUSE_LEFT_DRAG_LEAVE, drop);
    return it;
}

void gwCase::onCaseRow()
{
    // Column 0 is the patient id and column 1 the case file name. Patient "12" with "c7.case"
    // gives the key "12c7.case"; with an empty id the key is just "c7.case". A row whose key is
    // already present keeps its first item.
    const std::string key = records.row[0] + records.row[1];
    if (caseItems.count(key))
        return;
    if (item* it = makeCaseItem(records.row[0], records.row[1])) {
        it->visible = false;
        caseItems[key] = it;
    }
}

void gwCase::refreshAllCases()
{
    records.selectAllCases(dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwCase::onCaseRow>(this)));
}

void gwCase::placeCaseRow(item* group)
{
    // clear() only detaches items, so a case listed before is normally found here and shown again
    // without reading its file. A row that is new since refreshAllCases gets its item now.
    const std::string key = records.row[0] + records.row[1];
    auto found = caseItems.find(key);
    item* it = found != caseItems.end() ? found->second : nullptr;
    if (!it) {
        it = makeCaseItem(records.row[0], records.row[1]);
        if (!it)
            return;
        caseItems[key] = it;
    }
    // An item moved by a drop still carries the id it was made with, so the id is renewed from the
    // row.
    it->setUserString2(records.row[0]);
    it->visible = true;
    caseTree->addItem(it);
    caseTree->attachItem(group, it);
}

void gwCase::onPatientCaseRow() { placeCaseRow(patientGroup); }
void gwCase::onUnassignedCaseRow() { placeCaseRow(unassignedGroup); }

void gwCase::listUnassignedCases()
{
    if (!unassignedGroup)
        return;
    // The group is captioned, shown and put back into the tree before the query, because the row
    // handler attaches items to it while the query runs. The empty patient id selects the cases
    // without an owner.
    unassignedGroup->setCaptionAutosize(application ? application->getText(204) : std::string(), true);
    unassignedGroup->visible = true;
    caseTree->addItem(unassignedGroup);
    unassignedGroup->setTreeOpen();
    caseTree->refresh();
    records.selectCasesOfPatient(
        std::string(), dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwCase::onUnassignedCaseRow>(this)));
}

void gwCase::listPatientCases(const std::string& pid)
{
    if (!patientGroup)
        return;
    patientGroup->setCaptionAutosize((application ? application->getText(203) : std::string()) + " " + pid, true);
    // The id kept here is read back by onCaseItemDrop as the new owner and by onDeleteCase as the
    // front part of the map key, so it has to match the listed rows.
    patientGroup->setUserString(pid);
    patientGroup->visible = true;
    caseTree->addItem(patientGroup);
    patientGroup->setTreeOpen();
    caseTree->refresh();
    records.selectCasesOfPatient(pid, dB::rowDelegate(SYSTEM::delegate::fromMethod<&gwCase::onPatientCaseRow>(this)));
}

void gwCase::showCases(const std::string& pid)
{
    // Emptying comes first because listing only adds. The patient's group is added before the
    // unassigned one, and each is sorted once its rows are in.
    clear();
    if (!pid.empty()) {
        listPatientCases(pid);
        patientGroup->sortChildsByCaptionAscending(true);
    }
    listUnassignedCases();
    if (unassignedGroup)
        unassignedGroup->sortChildsByCaptionAscending(true);
    if (caseTree)
        caseTree->refresh();
}

void gwCase::clear()
{
    if (!caseTree)
        return;
    // The selection goes first, then the cases leave their groups, then the groups leave the tree.
    // caseItems is not touched, so the next listing can reuse the items.
    caseTree->deSelectAll();
    for (item* group : {patientGroup, unassignedGroup})
        if (group)
            group->disconnectAllChild();
    caseTree->disconnectAllChild();
    for (item* group : {patientGroup, unassignedGroup})
        if (group)
            group->visible = false;
    for (auto& p : previews)
        if (p)
            p->resetPreview();
    caseToolbox->setCaption(application ? application->getText(202) : std::string(), true);
    caseCaption->setCaption(std::string(), true);
    caseDelete->enabled = false;
}

std::string gwCase::getSelectedCase() const
{
    if (!caseTree || caseTree->getSelectedItems().empty())
        return {};
    const item* first = caseTree->getSelectedItems().front();
    // A selected group heading counts as no case, since its user string is not a case file name.
    if (first == patientGroup || first == unassignedGroup)
        return {};
    return first->getUserString();
}

bool gwCase::isCaseOfPatient() const
{
    if (!caseTree || caseTree->getSelectedItems().empty() || !patientGroup)
        return false;
    return patientGroup->isMyItemChild(caseTree->getSelectedItems().front());
}

// Null means the item hangs under neither group, as for a group heading itself; onDeleteCase then
// does nothing.
gwCase::item* gwCase::groupOf(const item* caseItem) const
{
    if (patientGroup && patientGroup->isMyItemChild(caseItem))
        return patientGroup;
    if (unassignedGroup && unassignedGroup->isMyItemChild(caseItem))
        return unassignedGroup;
    return nullptr;
}

// --- handlers -------------------------------------------------------------------

void gwCase::onCaseItemClick(const inputEvent* event)
{
    widget* source = event ? event->widget : nullptr;
    // The event may come from a widget nested in the item, so this climbs to the nearest item and
    // gives up when there is none.
    while (source && source->getClass() != GUI::WC_ITEM)
        source = source->getParent();
    auto* it = dynamic_cast<item*>(source);
    if (!it)
        return;
    // Old models are dropped before the new case is read. If it does not read, the previews stay
    // empty, yet the caption and delete item are already set, so an unreadable case can still be
    // deleted.
    for (auto& p : previews)
        p->clearModels();
    caseCaption->setCaption(it->getCaption(), true);
    caseDelete->enabled = true;
    if (!workSheet)
        return;
    const std::string path = workSheet->getCaseFilePath(it->getUserString());
    int number = 0, version = 0;
    std::vector<std::string> upper, lower;
    if (!workSheet->readCaseFromFile(path, number, version, upper, lower))
        return;
    // The model files lie in the case's own folder; names come from the
    // case file, so only plain names are joined to it.
    const fs::path folder = fs::path(path).parent_path();
    const auto full = [&](const std::vector<std::string>& names) {
        std::vector<std::string> out;
        for (const std::string& n : names)
            if (isPlainFileName(n))
                out.push_back((folder / n).string());
        return out;
    };
    previews[0]->loadModelFiles(full(upper));
    previews[1]->loadModelFiles(full(lower));
}

void gwCase::onCaseItemDoubleClick(const inputEvent* event)
{
    if (window)
        window->onNext(event);
}

void gwCase::onCaseItemDrag(const inputEvent*)
{
    if (window && window->getWindow())
        window->getWindow()->setMouseCursor(plat::window::loadCursorResource(DRAG_CASE_CURSOR));
}

void gwCase::onCaseItemDrop(const inputEvent* event)
{
    if (!window || !event)
        return;
    // The arrow is restored before the checks on item and target, so a drop that changes nothing
    // still ends the drag cursor.
    if (SYSTEM::winBase* host = window->getWindow())
        host->setMouseCursor(plat::window::loadCursor(plat::win::IDC_ARROW));
    widget* dragged = event->widget;
    while (dragged && dragged->getClass() != GUI::WC_ITEM)
        dragged = dragged->getParent();
    auto* it = dynamic_cast<item*>(dragged);
    GUI::guiController* gui = window->getController();
    if (!it || !gui)
        return;
    widget* target = gui->getWidgetAt(event->x, event->y);
    // Climbs from the widget under the mouse to one of the groups, so a drop on something inside a
    // group counts as a drop on that group. Anywhere else the loop ends in null and the case keeps
    // its owner.
    while (target && target != patientGroup && target != unassignedGroup)
        target = target->getParent();
    if (!target)
        return;
    const std::string file = it->getUserString();
    const std::string pid = patientGroup->getUserString();
    if (target == patientGroup) {
        if (pid.empty() || patientGroup->isMyItemChild(it))
            return;
        // The store is changed first; if that fails, the map and the tree still show the old
        // owner. Dropping a case on its own group, or on a patient group without an id, never gets
        // this far.
        if (!records.assignCase(file, pid)) {
            window->messageBox(window->text(197), MB::MB_ICONERROR);
            return;
        }
        // The item moves to its new key, for example from "c7.case" to "12c7.case". Otherwise
        // showCases below would not find it and would make a second item for the same case.
        caseItems.erase(file);
        caseItems[pid + file] = it;
    } else {
        if (unassignedGroup->isMyItemChild(it))
            return;
        if (!records.unassignCase(file)) {
            window->messageBox(window->text(197), MB::MB_ICONERROR);
            return;
        }
        caseItems.erase(pid + file);
        caseItems[file] = it;
    }
    showCases(pid);
    window->refresh();
}

std::string caseFolderToDiscard(const std::string& casesFolder, const std::string& casePath)
{
    std::error_code error;
    const fs::path cases = fs::weakly_canonical(casesFolder, error);
    if (error || casesFolder.empty())
        return {};
    const fs::path file(casePath);
    const fs::path folder = fs::weakly_canonical(file.parent_path(), error);
    // With the cases folder "/cases", "/cases/c7/c7.case" yields "/cases/c7". "/cases/c7.case" and
    // "/cases/a/b/c7.case" yield nothing, because their folders are not direct children. The
    // separate folder == cases test matters for a root directory, which is its own parent.
    if (error || folder.parent_path() != cases || folder == cases || !isPlainFileName(file.filename().string()))
        return {};
    return folder.string();
}

std::string discardedCaseFolderName(const std::string& folder)
{
    std::string name = folder;
    // With a trailing slash left on, the suffix would name an entry inside the folder instead of a
    // sibling of it. On day 15 at 14:05:30.250, "/cases/c7/" becomes "/cases/c7_trash_fe51efa".
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    const plat::time::SYSTEMTIME t = plat::time::localTime();
    char digits[64];
    std::snprintf(digits, sizeof digits, "%x%x%x%x%x", unsigned(t.wDay), unsigned(t.wHour), unsigned(t.wMinute),
        unsigned(t.wSecond), unsigned(t.wMilliseconds));
    return name + "_trash_" + digits;
}

void gwCase::discardCaseFiles(const std::string& path)
{
    if (!workSheet)
        return;
    const std::string found = caseFolderToDiscard(workSheet->getCaseFolder(), path);
    if (found.empty())
        return;
    const fs::path folder(found);
    const fs::path file = folder / fs::path(path).filename();
    int number = 0, version = 0;
    std::vector<std::string> upper, lower;
    // The case file has to be read before it is removed, as it holds the version and the model
    // names. If it does not read, only the case file goes and the rest of the folder stays.
    const bool read = workSheet->readCaseFromFile(path, number, version, upper, lower);
    std::error_code error;
    fs::remove(file, error);
    if (!read)
        return;
    // For version 1 only the models the case names are removed, and the folder stays with whatever
    // else is in it. Other versions lose the whole folder.
    if (version == 1) {
        for (const auto* names : {&upper, &lower})
            for (const std::string& n : *names)
                if (isPlainFileName(n))
                    fs::remove(folder / n, error);
        return;
    }
    // Moved aside first, so a half-removed folder never looks like a case.
    const fs::path trash = discardedCaseFolderName(folder.string());
    // rename sets error anew, so failures of the earlier remove do not count here. If the move
    // fails, the folder is removed where it stands.
    fs::rename(folder, trash, error);
    plat::fs::removeTree(error ? folder.string() : trash.string());
}

void gwCase::onDeleteCase(const inputEvent*)
{
    if (!caseTree || caseTree->getSelectedItems().empty() || !window)
        return;
    item* it = caseTree->getSelectedItems().front();
    item* group = groupOf(it);
    if (!group)
        return;
    // MB_DEFBUTTON2 preselects No, so pressing Enter straight away keeps the case.
    if (window->messageBox(window->text(206) + it->getCaption(), MB::MB_YESNO | MB::MB_ICONQUESTION | MB::MB_DEFBUTTON2)
        != MB::IDYES)
        return;
    const std::string caseFile = it->getUserString();
    // The row goes before the files: if the database refuses, nothing on disk has been touched.
    if (!records.deleteCase(caseFile)) {
        window->messageBox(window->text(197), MB::MB_ICONERROR);
        return;
    }
    if (workSheet)
        discardCaseFiles(workSheet->getCaseFilePath(caseFile));
    // The item leaves the map, the selection and the view before the controller is told to erase
    // it, so a later listing cannot pick up an erased item. The group's user string supplies the
    // patient id part of the key.
    caseItems.erase(group->getUserString() + caseFile);
    caseTree->deSelectAll();
    it->visible = false;
    if (GUI::guiController* gui = window->getController())
        gui->eraseAfter(it->getId());
    clearPreview(nullptr);
}

// Serves both as the groups' select handler and as a direct call after a delete; the event is
// unused, so null is fine. Unlike clear(), it leaves the tree's contents alone and only drops the
// models instead of resetting the previews.
void gwCase::clearPreview(const inputEvent*)
{
    if (!caseTree)
        return;
    caseTree->deSelectAll();
    caseCaption->setCaption(std::string(), true);
    for (auto& p : previews)
        if (p)
            p->clearModels();
    caseDelete->enabled = false;
}

// The chosen order is not remembered: the next showCases, such as the one after a drop, sorts
// ascending again.
void gwCase::onSortAscending(const inputEvent*)
{
    for (item* group : {patientGroup, unassignedGroup})
        if (group)
            group->sortChildsByCaptionAscending(true);
    caseTree->refresh();
}

void gwCase::onSortDescending(const inputEvent*)
{
    for (item* group : {patientGroup, unassignedGroup})
        if (group)
            group->sortChildsByCaptionDescending(true);
    caseTree->refresh();
}
