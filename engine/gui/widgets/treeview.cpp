/*
 * Shows a tree of items in a scrolling view, with expanders, single or multiple selection and
 * renaming in place. Items of every depth are children of one content panel that slides inside a
 * view panel; the tree itself lives in the items' parent links and child lists, and a parent may
 * also have a row list whose items are made from keys as they come into view. Code that links or
 * unlinks a child must keep these three in step. Changes to the tree set CAPTION_DIRTY, and the
 * next render runs layoutTree, which places the items, sizes the panels and bars and lets the
 * scroll handlers shift the content. Clicks are traced to the item they hit and go through
 * clickItem to the selection, an ordered vector and a set that must hold the same items. config
 * has to succeed before entries can be added.
 */
#include "engine/gui/widgets/treeview.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/system/inputContext.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

// Only sets defaults; the panels, scrollbars and rename edit are made in config.
treeview::treeview(SYSTEM::winBase* window) : panel(window)
{
    widgetClass = WC_TREEVIEW;
    size = point3f(200, 100, 1);
    flags.setFlag(CONFIG_DIRTY);
    setjustColor(WCC_PANEL);
}

treeview::~treeview()
{
    if (controller)
        controller->removeDeathWatcher(this);
    // Entries survive as free widgets of the controller, without links to
    // this tree view; during the controller's teardown they are its own.
    if (contentPanel && controller && controller->getDesktop()) {
        for (widget* w : contentPanel->getChildren()) {
            // The rename edit is a child of the content panel but not an entry, so it is not
            // handed out with the items.
            if (w == renameEdit)
                continue;
            if (item* it = asItem(w))
                release(it);
            listwidget::removeWidget(w, false);
        }
    }
    // The selection is emptied directly, so no deselect handler runs while the tree view is being
    // destroyed.
    selectedItems.clear();
    selectedSet.clear();
}

// Builds the parts from the outside in: the view panel in this widget, the content panel in the
// view, then the bars and the rename edit. It stops with false at the first part that cannot be
// made, leaving the later pointers null, which is why the other methods test them.
bool treeview::config()
{
    setShadow(static_cast<WIDGET_SHADOW>(1));
    flags.setFlag(CAPTION_DIRTY);
    controller->addDeathWatcher(this);
    for (panel** p : {&contentPanel, &viewPanel}) {
        *p = controller->addPanel(controller->getUniqueId(), nullptr);
        if (!*p)
            return false;
        panel* part = *p;
        part->getFlags().setFlag(PRIVATE);
        part->setjustColor(WCC_CUSTOM_WIDGET);
        const CORE::color clear(0, 0, 0, 0);
        part->setColorNormal(clear);
        part->setColorHighlighted(clear);
        part->setColorDisabled(clear);
        part->setColorDown(clear);
        part->setRedirect(this);
        part->getMargin() = point4f(0, 0, 0, 0);
        part->adjustUV(176, 0);
    }
    viewPanel->connect(this, true);
    contentPanel->connect(viewPanel, true);
    // Long trees are taller than the widget limit of 65,536 pixels.
    contentPanel->getMaxSize() = point3f(1e9f, 1e9f, 0);
    // From here on the inherited list functions work on the content panel, so entries land there
    // and not directly in the tree view.
    ownerWidget = contentPanel;

    hScrollBar = controller->addScrollbar(controller->getUniqueId(), nullptr);
    if (!hScrollBar)
        return false;
    vScrollBar = controller->addScrollbar(controller->getUniqueId(), nullptr);
    if (!vScrollBar)
        return false;
    for (scrollbar* bar : {hScrollBar, vScrollBar}) {
        bar->getFlags().setFlag(PRIVATE);
        bar->connect(this, true);
        bar->visible = false;
    }
    hScrollBar->setOrientation(WO_HORIZONTAL);
    vScrollBar->setOrientation(WO_VERTICAL);
    hScrollBar->value.V() = 0, hScrollBar->valueMin.V() = 0, hScrollBar->valueMax.V() = 1;
    vScrollBar->value.V() = 1, vScrollBar->valueMin.V() = 0, vScrollBar->valueMax.V() = 1;
    // Listening starts after the ranges are set, so these first writes to the values cannot reach
    // the scroll handlers.
    listen<&treeview::onHScrollChange>(hScrollBar, VALUE_CHANGE, this);
    listen<&treeview::onVScrollChange>(vScrollBar, VALUE_CHANGE, this);
    listen<&treeview::onWheel>(this, MOUSE_WHEEL, this);

    textedit* edit = controller->addTextedit(controller->getUniqueId(), nullptr);
    if (!edit)
        return false;
    setRenameEdit(edit);
    // setRenameEdit clears this mark, so it has to be set after the call. It tells a later
    // replacement to erase this edit instead of just disconnecting it.
    ownRenameEdit = true;
    return true;
}

// Swaps the widget used for renaming. The previous one stops listening first; if the tree view
// made it, it is handed to the controller for erasing, otherwise it is just taken out of the
// content panel. Null leaves the tree without renaming, and openCaptionChangeWindows then returns
// false.
void treeview::setRenameEdit(widget* edit)
{
    if (renameEdit) {
        unlisten<&treeview::onTextEditRenameCaptionChange>(renameEdit, CAPTION_CHANGE, this);
        if (ownRenameEdit && controller)
            controller->eraseAfter(renameEdit->getId());
        else if (contentPanel)
            renameEdit->disconnect(contentPanel);
    }
    ownRenameEdit = false;
    renameEdit = edit;
    if (!edit)
        return;
    edit->getFlags().setFlag(PRIVATE);
    if (contentPanel)
        edit->connect(contentPanel, true);
    edit->visible = false;
    edit->userPointer = nullptr;
    listen<&treeview::onTextEditRenameCaptionChange>(edit, CAPTION_CHANGE, this);
}

// Nulls each link to a widget that is being destroyed. Since the other methods test these pointers
// before use, a tree view that has lost a part skips the work that needs it.
void treeview::forget(widget* dead)
{
    panel::forget(dead);
    if (dead == contentPanel) {
        contentPanel = nullptr;
        ownerWidget = nullptr;
    }
    if (dead == viewPanel)
        viewPanel = nullptr;
    if (dead == hScrollBar)
        hScrollBar = nullptr;
    if (dead == vScrollBar)
        vScrollBar = nullptr;
    if (dead == renameEdit)
        renameEdit = nullptr;
    if (dead == multiSelectionMenu)
        multiSelectionMenu = nullptr;
    // dead is mid-destruction: compare addresses as widgets only.
    const auto gone = std::find_if(selectedItems.begin(), selectedItems.end(),
        [dead](const item* s) { return static_cast<const widget*>(s) == dead; });
    if (gone != selectedItems.end()) {
        // Vector and set are corrected by hand and not through setItemDeSelect, which would call
        // methods of the dying item.
        selectedSet.erase(*gone);
        selectedItems.erase(gone);
    }
}

// --- entries -------------------------------------------------------------------------

item* treeview::itemOfPart(widget* w)
{
    // Climbs from the clicked widget, itself included, to the nearest item, so a click on an
    // expander or another inner part counts for the item around it. Null in gives null out.
    for (; w; w = w->getParent())
        if (w->getClass() == WC_ITEM)
            return static_cast<item*>(w);
    return nullptr;
}

// Takes an item in as a top-level entry and returns its index, or -1 for null or when there is no
// content panel. The parent link is cleared here, so attachItem and makeRow must set it after this
// call, not before.
int treeview::addItem(item* it)
{
    if (!it || !contentPanel)
        return -1;
    it->connect(contentPanel, true);
    it->setItemOf(this);
    it->setParentItem(nullptr);
    if (!it->getTreeExpander()) {
        // The expander is made once and stays with the item; its id is derived from the item's id.
        // Having one, together with getItemOf, is how the other methods recognise an item that has
        // been through here. If the panel cannot be made the item is still added.
        panel* expander = controller->addPanel(it->getId() + "_PLUS_MENOS", nullptr);
        if (expander) {
            expander->setjustColor(WCC_ICON);
            expander->getFlags().setFlag(PRIVATE);
            expander->connect(it, true);
            expander->getFlags().clearFlag(SHADOW_ALLOWED);
            expander->getFlags().setFlag(FIXED_WIDTH);
            expander->getFlags().setFlag(FIXED_HEIGHT);
            expander->getMinSize() = point3f(16, 16, 0);
            expander->getMaxSize() = point3f(16, 16, 0);
            expander->setSize(16, 16);
            expander->adjustUV(0, 224);
            it->setTreeExpander(expander);
        }
    }
    it->getFlags().clearFlag(DETACHED);
    if (panel* expander = it->getTreeExpander())
        listenOnce<&treeview::onMouseLeftClickIco>(expander, MOUSE_LEFT_CLICK, this);
    listenOnce<&treeview::onMouseLeftClickItem>(it, MOUSE_LEFT_CLICK, this);
    listenOnce<&treeview::onMouseRightClickItem>(it, MOUSE_RIGHT_CLICK, this);
    it->setCaptionAutosize(std::string(it->getCaption()), true);
    it->refresh();
    computeAutoSize();
    refreshWindow();
    return getWidgetIndex(it);
}

int treeview::addItem(GUI_ICON icon, const std::string& caption, int iconSize, bool enabled)
{
    return listwidget::addItem(icon, caption, iconSize, enabled);
}

int treeview::addItem(const std::string& iconTexture, const std::string& caption, int iconSize, bool enabled)
{
    return listwidget::addItem(iconTexture, caption, iconSize, enabled);
}

// Cuts the item's links to this tree view's handlers but leaves the parent link, child lists, row
// lists and selection to the caller.
void treeview::release(item* it)
{
    if (panel* expander = it->getTreeExpander())
        unlisten<&treeview::onMouseLeftClickIco>(expander, MOUSE_LEFT_CLICK, this);
    unlisten<&treeview::onMouseLeftClickItem>(it, MOUSE_LEFT_CLICK, this);
    unlisten<&treeview::onMouseRightClickItem>(it, MOUSE_RIGHT_CLICK, this);
    // An item that has meanwhile been taken over by another tree view keeps that owner.
    if (it->getItemOf() == this)
        it->setItemOf(nullptr);
}

int treeview::attachItem(item* parent, item* child)
{
    if (!child || child == parent)
        return -1;
    if (!parent || !child->getTreeExpander() || child->getItemOf() != this)
        if (addItem(child) < 0)
            return -1;
    // A parent that is itself a child of this item is refused, since linking them would close a
    // loop and the walks up the parent links would not end.
    if (parent && child->isMyItemChild(parent))
        return -1;
    if (parent && (parent->getItemOf() != this || !parent->getTreeExpander()))
        if (addItem(parent) < 0)
            return -1;
    if (item* old = child->getParentItem()) {
        dropRow(old, child);
        old->childList().remove(child);
    }
    child->setParentItem(parent);
    if (parent) {
        // The child goes last in the child list, and if the parent has a row list it also gets a
        // finished row there (no key, item set). Without that row layOutRows would pass it over.
        parent->childList().push_back(child);
        if (const auto rows = rowLists.find(parent); rows != rowLists.end())
            rows->second.rows.push_back({nullptr, child});
    }
    treeLayoutDirty();
    return getWidgetIndex(child);
}

int treeview::attachItem(item* parent, GUI_ICON icon, const std::string& caption, int iconSize, bool enabled)
{
    std::string texture = iconToIdTexture(icon);
    if (texture.empty())
        texture = "GUI_NULL_ICON";
    return attachItem(parent, texture, caption, iconSize, enabled);
}

int treeview::attachItem(
    item* parent, const std::string& texture, const std::string& caption, int iconSize, bool enabled)
{
    const int at = addItem(texture, caption, iconSize, enabled);
    item* made = asItem(getWidget(at));
    return made ? attachItem(parent, made) : -1;
}

int treeview::attachItem(item* parent, const std::string& caption)
{
    return attachItem(parent, GUI_NULL_ICON, caption, 16, true);
}

// Puts an item next to anchor under the same parent, as its sibling before or after it. A null
// anchor, or one at top level, makes it a top-level item. Returns the entry index, or -1 when
// refused.
int treeview::attachBeside(item* anchor, item* it, bool after)
{
    if (!it || it == anchor)
        return -1;
    if (!it->getTreeExpander() || it->getItemOf() != this)
        if (addItem(it) < 0)
            return -1;
    if (anchor && it->isMyItemChild(anchor))
        return -1;
    if (item* old = it->getParentItem()) {
        dropRow(old, it);
        old->childList().remove(it);
    }
    // Among top-level items the order stays the entry order.
    item* parent = anchor ? anchor->getParentItem() : nullptr;
    it->setParentItem(parent);
    if (parent) {
        // The item is appended first because moveChildItemAfter and moveChildItemBefore reorder
        // items that are already in the list.
        parent->childList().push_back(it);
        after ? parent->moveChildItemAfter(it, anchor) : parent->moveChildItemBefore(it, anchor);
        if (const auto found = rowLists.find(parent); found != rowLists.end()) {
            auto& rows = found->second.rows;
            const auto at = std::find_if(rows.begin(), rows.end(), [anchor](const row& r) { return r.made == anchor; });
            // Rows not made yet keep their places: with rows A, key, C, an item put after A gives
            // A, item, key, C. If the anchor has no row, the new one goes to the end.
            rows.insert(at == rows.end() ? rows.end() : (after ? std::next(at) : at), row{nullptr, it});
        }
    }
    treeLayoutDirty();
    return getWidgetIndex(it);
}

int treeview::attachItemAfter(item* anchor, item* it) { return attachBeside(anchor, it, true); }
int treeview::attachItemBefore(item* anchor, item* it) { return attachBeside(anchor, it, false); }

bool treeview::clear()
{
    // The row lists go first, so that no keys are left to make rows from once the entries are
    // gone. The rename edit is taken out for the duration because it sits among the entries in the
    // content panel, and is put back afterwards.
    rowLists.clear();
    widget* edit = renameEdit;
    if (edit)
        edit->disconnectFromAllMaster();
    // Iterates over a copy, since setItemDeSelect removes each item from selectedItems.
    for (item* it : std::vector<item*>(selectedItems))
        setItemDeSelect(it);
    const bool ok = listwidget::clear();
    if (edit && contentPanel)
        edit->connect(contentPanel, true);
    treeLayoutDirty();
    return ok;
}

bool treeview::disconnectAllChild()
{
    // Like clear, but the items live on: each is deselected and released from the handlers before
    // the list lets go of it, and the rename edit is again kept out of the way.
    rowLists.clear();
    widget* edit = renameEdit;
    if (edit)
        edit->disconnectFromAllMaster();
    if (contentPanel)
        for (widget* w : contentPanel->getChildren())
            if (item* it = asItem(w)) {
                setItemDeSelect(it);
                release(it);
            }
    const bool ok = listwidget::disconnectAllChild();
    if (edit && contentPanel)
        edit->connect(contentPanel, true);
    treeLayoutDirty();
    return ok;
}

// Measures nothing here; the sizes are worked out by the layout before the next render.
void treeview::computeAutoSize() { treeLayoutDirty(); }

// Prepares an item for deletion: it is deselected, its children are deleted before it, and it is
// unlinked from its parent's child list and row list so that no layout meets it again. Widgets
// that are not items are ignored.
void treeview::onRemoveAndDelete(widget* w)
{
    item* it = asItem(w);
    if (!it)
        return;
    setItemDeSelect(it);
    it->removeAndDeleteAllChilds();
    if (item* parent = it->getParentItem()) {
        dropRow(parent, it);
        parent->childList().remove(it);
    }
    it->setParentItem(nullptr);
    // It is erased after the next render; this tree view may go first.
    release(it);
    treeLayoutDirty();
}

// Takes an item out of the tree without deleting it; an item of another tree view is left alone.
// Its own row list is dropped too, so rows not made yet are given up.
void treeview::forgetItem(item* it)
{
    if (it->getItemOf() != this)
        return;
    release(it);
    it->getFlags().clearFlag(TREE_OPEN);
    rowLists.erase(it);
    if (item* parent = it->getParentItem()) {
        dropRow(parent, it);
        parent->childList().remove(it);
    }
    setItemDeSelect(it);
    // Its children become top-level items.
    for (item* child : std::list<item*>(it->getChildItems()))
        child->setParentItem(nullptr);
    it->childList().clear();
    it->setParentItem(nullptr);
    // A rename in progress on this item ends without writing the typed caption back, because the
    // edit must not keep pointing at an item that has left.
    if (renameEdit && renameEdit->userPointer == it) {
        renameEdit->userPointer = nullptr;
        renameEdit->visible = false;
    }
    treeLayoutDirty();
}

// --- rows made when shown ------------------------------------------------------------------

void treeview::setRows(item* parent, std::vector<void*> keys, rowMaker make)
{
    // Gives parent a list of rows that are made when shown. Children already there become the
    // first rows and the keys follow in order: two children and three keys give five rows, two of
    // them made. Nothing is made here. Items made from an earlier list count as children, so
    // passing their keys again asks the maker for them again.
    if (!parent || parent->getItemOf() != this || !make)
        return;
    rowList& list = rowLists[parent];
    list.rows.clear();
    list.make = std::move(make);
    // Zero means the row height is not known yet; layOutRows measures it on the first row it
    // places.
    list.height = 0;
    list.rows.reserve(parent->getItemCount() + keys.size());
    for (item* child : parent->getChildItems())
        list.rows.push_back({nullptr, child});
    for (void* key : keys)
        list.rows.push_back({key, nullptr});
    treeLayoutDirty();
}

void treeview::childrenGone(item* parent)
{
    // A layout is asked for only if the parent really had a row list.
    if (rowLists.erase(parent))
        treeLayoutDirty();
}

std::size_t treeview::getRowCount(const item* parent) const
{
    // With a row list the count includes rows not made yet, so it can be larger than the number of
    // child items.
    if (const auto found = rowLists.find(parent); found != rowLists.end())
        return found->second.rows.size();
    return parent ? parent->getItemCount() : 0;
}

void treeview::dropRow(const item* parent, const item* child)
{
    // Finds the row by its made item, so rows that are still just keys are not touched. Callers
    // use it alongside removing the child from the child list.
    const auto found = rowLists.find(parent);
    if (found == rowLists.end())
        return;
    auto& rows = found->second.rows;
    const auto at = std::find_if(rows.begin(), rows.end(), [child](const row& r) { return r.made == child; });
    if (at != rows.end())
        rows.erase(at);
}

bool treeview::rowsToMake() const
{
    // Each made row has its item in the child list, so more rows than children means that some are
    // still keys.
    for (const auto& [parent, list] : rowLists)
        if (list.rows.size() > parent->getItemCount())
            return true;
    return false;
}

item* treeview::makeRow(item* parent, rowList& list, std::size_t index, item* after)
{
    // Turns one key into an item and links it by hand. attachItem would not do, as it appends a
    // further row to the list being laid out. A null return leaves the row as a key, to be tried
    // again when a later layout finds it in view.
    item* it = list.make(list.rows[index].key);
    // The maker hands over a free item: one in a tree already is not taken.
    if (!it || it == parent || it->getParentItem() || it->isMyItemChild(parent))
        return nullptr;
    if (addItem(it) < 0)
        return nullptr;
    it->setParentItem(parent);
    std::list<item*>& children = parent->childList();
    // Keeps the child list in row order: the new item goes right behind the last made one before
    // it, or to the front when there is none.
    const auto at = after ? std::find(children.begin(), children.end(), after) : children.end();
    children.insert(at == children.end() ? children.begin() : std::next(at), it);
    list.rows[index].made = it;
    rowsMade = true;
    return it;
}

bool treeview::layOutRows(item* parent, float& y, float& x, float& maxWidth, const float& indent, const float& spare)
{
    // Places the rows of one parent, making those in view and leaving blank space for the others.
    // Returns false, with nothing placed, when the parent has no row list. y, x and maxWidth are
    // shared with the caller and carry on across parents.
    const auto found = rowLists.find(parent);
    if (found == rowLists.end())
        return false;
    rowList& list = found->second;
    item* last = nullptr;
    for (std::size_t r = 0; r < list.rows.size();) {
        item* it = list.rows[r].made;
        // A child taken away past the tree view leaves its row.
        if (it && it->getParentItem() != parent) {
            list.rows.erase(list.rows.begin() + static_cast<std::ptrdiff_t>(r));
            continue;
        }
        // y falls as rows go down, so a row covers y - height to y. With height 20 and a band from
        // -400 to -200, a row at -190 reaches -210 and is made, one at -180 just touches the edge
        // and is not. While the height is unknown a row is made wherever it lies, to be measured.
        if (!it && (list.height <= 0 || (y > bandLow && y - list.height < bandHigh)))
            it = makeRow(parent, list, r, last);
        if (!it) {
            y -= list.height;
            ++r;
            continue;
        }
        parent->layOutChild(it, y, x, maxWidth, indent, spare);
        // The first row placed sets the height assumed for all rows of this list not made yet, so
        // rows of differing heights shift the content as they are made.
        if (list.height <= 0)
            list.height = it->getHeight();
        last = it;
        ++r;
    }
    return true;
}

void treeview::shownBand(float& low, float& high) const
{
    // Gives the part of the content in view in layout coordinates, 0 at the top and negative
    // below. With a view of 200, content of 1000 and the bar at 0.75, the top is 800 * 0.25 = 200
    // and the band runs from -400 to -200. The formula must match the one in onVScrollChange, or
    // rows would be made in the wrong place. Both ends are 0 without panels.
    low = high = 0;
    if (!viewPanel || !contentPanel)
        return;
    const float view = viewPanel->getHeight(), content = contentPanel->getSizeMember().y;
    float top = 0;
    if (vScrollBar && vScrollBar->visible.cV() && content > view)
        top = (content - view) * (1 - vScrollBar->value.cV());
    high = -top;
    low = -(top + view);
}

// --- layout ------------------------------------------------------------------------------

void treeview::treeLayoutDirty()
{
    flags.setFlag(CAPTION_DIRTY);
    refreshWindow();
}

void treeview::refresh()
{
    panel::refresh();
    treeLayoutDirty();
}

void treeview::sizePositionChanged()
{
    panel::sizePositionChanged();
    treeLayoutDirty();
}

void treeview::setIndentStep(float step)
{
    indentStep = step;
    treeLayoutDirty();
}

const item* treeview::renamingItem() const
{
    // The edit's userPointer is the whole renaming state: it holds the item being renamed, or null
    // when there is none.
    return renameEdit ? static_cast<const item*>(renameEdit->userPointer) : nullptr;
}

void treeview::placeRenameEdit(item* it, float x, float y, float& height)
{
    if (!renameEdit)
        return;
    // The caption is copied just once, as the edit appears; copying it at each layout would
    // overwrite what the user has typed.
    if (!renameEdit->visible.cV())
        renameEdit->setCaption(std::string(it->getCaption()), false);
    // The edit takes the item's place and its height is returned, so the items below move by the
    // edit's height and not the item's.
    it->visible = false;
    renameEdit->visible = true;
    alignH(renameEdit, layout::H_LEFT, x);
    alignV(renameEdit, layout::V_TOP, y);
    renameEditPlaced = true;
    renameEditX = x;
    // At least 150, otherwise the item's width plus 40: an item 80 wide asks for 150, one 200 wide
    // for 240. The width is set later by sizeRenameEdit, when the view's width is known.
    renameEditWanted = std::max(it->getWidth() + 40, 150.0f);
    height = renameEdit->getSizeMember().y;
    if (renameEdit->getClass() == WC_TEXTEDIT)
        if (auto* te = static_cast<textedit*>(renameEdit); !te->isInEditMode())
            te->showInEditMode();
}

float treeview::sizeRenameEdit(float viewWidth)
{
    // Narrower than this the edit would show no word at all: it keeps
    // that much even where the item sits at the view's right edge or past it.
    constexpr float SMALLEST = 40;
    // At x 50 in a view of 300 there is room for 250, so a wanted 240 fits. At x 290 just 10 would
    // be left and the edit gets 40, ending at 330; the returned right edge then widens the content
    // so that it can be scrolled to.
    const float room = std::max(viewWidth - renameEditX, SMALLEST);
    renameEdit->setWidth(std::min(renameEditWanted, room));
    return renameEditX + renameEdit->getSizeMember().x;
}

void treeview::showBar(scrollbar* bar, bool on, float startValue)
{
    if (!bar)
        return;
    // The start value is set only when the bar goes from hidden to shown, so later layouts keep
    // the user's scroll position.
    if (on && !bar->visible.cV())
        bar->value.V() = startValue;
    bar->visible = on;
}

void treeview::layoutTree()
{
    // Cleared before the work, so a render without the panels does not ask for the layout again.
    flags.clearFlag(CAPTION_DIRTY);
    if (!contentPanel || !viewPanel)
        return;
    // Rows made in view change what the view shows (the content's height,
    // the bars): laid out again while that uncovers rows not made yet.
    layingOut = true;
    rowsMade = false;
    for (int pass = 0; pass < 3; ++pass) {
        shownBand(bandLow, bandHigh);
        layOutOnce();
        float low = 0, high = 0;
        shownBand(low, high);
        // Done when no rows are left to make or the view still shows the band the rows were made
        // for. The loop ends after three passes in any case; rows uncovered by the last one wait
        // for a later layout.
        if (!rowsToMake() || (low == bandLow && high == bandHigh))
            break;
    }
    layingOut = false;
    // Attaching the rows made asked for the layout just done.
    if (rowsMade)
        flags.clearFlag(CAPTION_DIRTY);
}

void treeview::layOutOnce()
{
    // One pass over the content. y starts at 0 and goes down through the negatives, so the total
    // height is -y at the end. Only top-level items are placed in this loop; those below an open
    // item are placed through adjustDirty, which moves the same y and maxWidth on.
    float y = 0, x = 0, maxWidth = 0;
    const float spare = 0;
    const item* renaming = renamingItem();
    renameEditPlaced = false;
    for (widget* w : contentPanel->getChildren()) {
        item* it = asItem(w);
        if (!it)
            continue;
        // An item that came in without an expander is made a tree item.
        if (!it->getTreeExpander() || it->getItemOf() != this)
            addItem(it);
        it->refresh();
        // Children are placed with their parents. Hidden items take no space, except the one being
        // renamed, which placeRenameEdit itself hides and which must still be given its place.
        if (it->getParentItem() || (!it->visible.cV() && it != renaming))
            continue;
        if (panel* expander = it->getTreeExpander())
            expander->visible = !it->getChildItems().empty();
        if (it == renaming) {
            // Top-level items are renamed in place as children are.
            float eh = 0;
            placeRenameEdit(it, x, y, eh);
            y -= eh;
        } else {
            alignH(it, layout::H_LEFT, x);
            alignV(it, layout::V_TOP, y);
            y -= it->getHeight();
            maxWidth = std::max(maxWidth, x + it->getWidth());
        }
        if (it->getFlags().isFlagSet(TREE_OPEN)) {
            if (panel* expander = it->getTreeExpander())
                expander->adjustUV(16, 224);
            it->setChildVisible(true);
            it->adjustDirty(y, x, maxWidth, indentStep, spare);
        } else {
            if (panel* expander = it->getTreeExpander())
                expander->adjustUV(0, 224);
            it->setChildVisible(false);
        }
    }
    // The content goes back to the top left here; the scroll handlers called at the end move it
    // again if it overflows the view.
    alignV(contentPanel, layout::V_TOP, 0);
    alignH(contentPanel, layout::H_LEFT, 0);
    sizeW(contentPanel, layout::W_FREE, 0);
    sizeH(contentPanel, layout::HT_FREE, 0);

    // The view's width follows from the content's height alone; the rename
    // edit is sized to it before the content's width is known.
    const float W = size.x, H = size.y, contentHeight = -y;
    const bool tall = contentHeight > H;
    alignV(viewPanel, layout::V_TOP, 0);
    alignH(viewPanel, layout::H_LEFT, 0);
    sizeW(viewPanel, layout::W_FILL, tall ? -20.0f : 0.0f);
    if (renameEditPlaced && renameEdit)
        maxWidth = std::max(maxWidth, sizeRenameEdit(viewPanel->getWidth()));
    renameEditPlaced = false;
    contentPanel->setSize(maxWidth, -y);
    const bool wide = maxWidth > W;
    // The bars start at opposite ends of their range because 0 is the left for the horizontal one
    // while 1 is the top for the vertical one.
    showBar(hScrollBar, wide, 0);
    showBar(vScrollBar, tall, 1);
    sizeH(viewPanel, layout::HT_FILL, wide ? -20.0f : 0.0f);
    if (wide && hScrollBar) {
        alignV(hScrollBar, layout::V_BOTTOM, 0);
        alignH(hScrollBar, tall ? layout::H_LEFT : layout::H_CENTER, 0);
        sizeW(hScrollBar, layout::W_FILL, tall ? -16.0f : 0.0f);
        sizeH(hScrollBar, layout::HT_FREE, 0);
    }
    if (tall && vScrollBar) {
        alignV(vScrollBar, wide ? layout::V_TOP : layout::V_CENTER, 0);
        alignH(vScrollBar, layout::H_RIGHT, 0);
        sizeW(vScrollBar, layout::W_FREE, 0);
        sizeH(vScrollBar, layout::HT_FILL, wide ? -16.0f : 0.0f);
    }
    // A null event marks these calls as the layout's own, so that onVScrollChange does not ask for
    // another layout.
    onHScrollChange(nullptr);
    onVScrollChange(nullptr);
}

void treeview::render(RENDERING::renderingContext* rc)
{
    // Layout waits until here, so a run of changes between two renders costs a single layout.
    if (flags.isFlagSet(CAPTION_DIRTY))
        layoutTree();
    panel::render(rc);
}

// --- scrolling ----------------------------------------------------------------------------

void treeview::onHScrollChange(const inputEvent*)
{
    if (!viewPanel || !contentPanel || !hScrollBar)
        return;
    const float view = viewPanel->getWidth(), content = contentPanel->getSizeMember().x;
    // Negative when the content is wider than the view. View 200, content 500 and value 0.5 give
    // -300 * 0.5, so the content moves 150 to the left. When it fits, it stays where the layout
    // put it.
    const float overflow = view - content;
    if (overflow >= 0)
        return;
    hScrollBar->setScrollbarRatio(view / content);
    alignH(contentPanel, layout::H_LEFT, overflow * hScrollBar->value.cV());
}

void treeview::onVScrollChange(const inputEvent* e)
{
    if (!viewPanel || !contentPanel || !vScrollBar)
        return;
    // Scrolled by the user: rows coming into view are made at the next layout.
    if (e && !layingOut && rowsToMake())
        treeLayoutDirty();
    const float view = viewPanel->getHeight(), content = contentPanel->getSizeMember().y;
    const float overflow = view - content;
    if (overflow >= 0)
        return;
    vScrollBar->setScrollbarRatio(view / content);
    // The value counts from the bottom: with a view of 200 and content of 1000, value 1 leaves the
    // content at 0 and value 0 raises it by 800. shownBand relies on this same relation.
    alignV(contentPanel, layout::V_TOP, -(overflow * (1 - vScrollBar->value.cV())));
}

void treeview::onWheel(const inputEvent* e)
{
    // The wheel goes to the vertical bar when it is shown and to the horizontal one only when that
    // is the only bar.
    if (vScrollBar && vScrollBar->visible.cV())
        vScrollBar->onMouseWheel(e);
    else if (hScrollBar && hScrollBar->visible.cV())
        hScrollBar->onMouseWheel(e);
}

void treeview::onMouseLeftClickIco(const inputEvent* e)
{
    item* it = e ? itemOfPart(e->widget) : nullptr;
    if (!it)
        return;
    it->getFlags().setFlag(TREE_OPEN, it->getFlags().isNotFlagSet(TREE_OPEN));
    treeLayoutDirty();
}

// --- selection ----------------------------------------------------------------------------

bool treeview::setItemSelect(item* it)
{
    if (!it)
        return false;
    // The highlight is set even for an item already selected, but the handler runs and true is
    // returned only when it is newly selected.
    it->setItemSelect();
    if (!selectedSet.insert(it).second)
        return false;
    selectedItems.push_back(it);
    it->onItemSelect(nullptr);
    return true;
}

bool treeview::setItemSelect(int index) { return setItemSelect(asItem(getWidget(index))); }

bool treeview::setItemDeSelect(item* it)
{
    if (!it)
        return false;
    it->setItemDeSelect();
    if (!selectedSet.erase(it))
        return false;
    selectedItems.erase(std::remove(selectedItems.begin(), selectedItems.end(), it), selectedItems.end());
    it->onItemDeSelect(nullptr);
    // onItemDeSelect clears SELECTED; a forced highlight keeps the look.
    return true;
}

bool treeview::setItemDeSelect(int index) { return setItemDeSelect(asItem(getWidget(index))); }

bool treeview::deSelectAll()
{
    // The list is moved out and both members emptied before the handlers run, so a handler already
    // sees an empty selection.
    const std::vector<item*> was = std::move(selectedItems);
    selectedItems.clear();
    selectedSet.clear();
    for (item* it : was) {
        it->setItemDeSelect();
        it->onItemDeSelect(nullptr);
    }
    return true;
}

// Deselects the items that keep rejects. The kept ones stay in the order they were selected, which
// matters because clickItem takes the last of them as the start of a Shift range.
template <class Keep> void treeview::deselectUnless(Keep keep)
{
    // One pass over the selection: hash look-ups, no list searches.
    std::vector<item*> kept, dropped;
    kept.reserve(selectedItems.size());
    for (item* it : selectedItems)
        (keep(it) ? kept : dropped).push_back(it);
    if (dropped.empty())
        return;
    selectedItems.swap(kept);
    for (item* it : dropped) {
        selectedSet.erase(it);
        it->setItemDeSelect();
        it->onItemDeSelect(nullptr);
    }
}

bool treeview::isDescendantOf(const item* it, const item* ancestor) const
{
    // Starts at the parent, so an item does not count as its own descendant.
    for (const item* p = it ? it->getParentItem() : nullptr; p; p = p->getParentItem())
        if (p == ancestor)
            return true;
    return false;
}

void treeview::multipleSelection(item* it)
{
    // Selects everything below the item but not the item itself. Rows that are still keys are not
    // reached.
    for (item* child : it->getChildItems()) {
        setItemSelect(child);
        multipleSelection(child);
    }
}

void treeview::multipleDeSelection(item* it, bool down)
{
    setItemDeSelect(it);
    // Selected ancestors are deselected as well, up to the first that is not selected, because
    // their subtrees are no longer selected in full.
    for (item* p = it->getParentItem(); p && itemIsSelected(p); p = p->getParentItem())
        setItemDeSelect(p);
    if (down)
        for (item* child : it->getChildItems())
            multipleDeSelection(child, true);
}

std::vector<item*> treeview::getSubListItem(item* parent, item* a, item* b) const
{
    // Returns the children of parent from a to b, both included, in child order whichever of the
    // two comes first. When a and b are the same item the run is that one item; when one of them
    // is not found, or parent is null, it is empty.
    std::vector<item*> run;
    if (!parent)
        return run;
    bool inside = false;
    for (item* child : parent->getChildItems()) {
        const bool end = child == a || child == b;
        if (end && !inside) {
            inside = true;
            run.push_back(child);
            if (a == b)
                break;
            continue;
        }
        if (inside) {
            run.push_back(child);
            if (end)
                return run;
        }
    }
    return inside && a == b ? run : std::vector<item*>();
}

void treeview::selectWithSubtree(item* it)
{
    setItemSelect(it);
    if (selectionMode == MULTIPLE_SUBTREE)
        multipleSelection(it);
}

bool treeview::keyDown(int vk) const
{
    const SYSTEM::INPUT::inputContext* input = controller ? controller->getInputContext() : nullptr;
    return input && input->keys[vk].cV();
}

void treeview::notifySelection(bool wasSelected, const inputEvent* e)
{
    if (!wasSelected)
        onItemSelect(e);
}

void treeview::clickItem(item* it, bool rightButton, const inputEvent* e)
{
    // Remembered before anything changes, so that notifySelection can report just the items a
    // click newly selects.
    const bool wasSelected = itemIsSelected(it);
    if (selectionMode == SINGLE || selectionMode == SINGLE_LEAF) {
        if (selectionMode == SINGLE_LEAF && !it->getChildItems().empty())
            return;
        deselectUnless([it](const item* s) { return s == it; });
        setItemSelect(it);
        notifySelection(wasSelected, e);
        return;
    }
    const bool subtree = selectionMode == MULTIPLE_SUBTREE;
    auto ownSubtree = [this, it](const item* s) { return s == it || isDescendantOf(s, it); };
    if (rightButton) {
        if (!wasSelected) {
            deselectUnless(ownSubtree);
            selectWithSubtree(it);
            onItemSelect(e);
        } else if (selectedItems.size() >= 2) {
            if (multiSelectionMenu && e)
                showPopUpMenuMultipleSelection(e->x, e->y);
            it->getFlags().setFlag(POPUP_HANDLED);
        }
        return;
    }
    if (keyDown(VK_SHIFT) && !selectedItems.empty()) {
        item* last = selectedItems.back();
        // A Shift range runs among siblings only; across different parents the selection stays as
        // it is.
        if (last->getParentItem() != it->getParentItem()) {
            notifySelection(wasSelected, e);
            return;
        }
        const std::vector<item*> run = getSubListItem(it->getParentItem(), last, it);
        std::unordered_set<const item*> inRun(run.begin(), run.end());
        deselectUnless([&inRun](const item* s) { return inRun.count(s) != 0; });
        for (item* r : run)
            subtree ? selectWithSubtree(r) : static_cast<void>(setItemSelect(r));
        // The run is empty for top-level items, whose parent is null, so this call is what selects
        // the clicked one there.
        selectWithSubtree(it);
        notifySelection(wasSelected, e);
        return;
    }
    if (!keyDown(VK_CONTROL))
        deselectUnless([&](const item* s) { return s == it || (subtree && isDescendantOf(s, it)); });
    // Counts what is selected outside the clicked item and its descendants. With A and B selected,
    // Ctrl and a click on B finds one other and drops B; with B alone it finds none and B stays,
    // so a click cannot empty the selection. Without Ctrl the others are already gone and the item
    // is selected.
    std::size_t others = 0;
    for (const item* s : selectedItems)
        if (!ownSubtree(s))
            ++others;
    if (wasSelected && others > 0)
        multipleDeSelection(it, true);
    else
        selectWithSubtree(it);
    notifySelection(wasSelected, e);
}

void treeview::onMouseLeftClickItem(const inputEvent* e)
{
    if (item* it = e ? itemOfPart(e->widget) : nullptr)
        clickItem(it, false, e);
}

void treeview::onMouseRightClickItem(const inputEvent* e)
{
    item* it = e ? itemOfPart(e->widget) : nullptr;
    if (!it)
        return;
    clickItem(it, selectionMode == MULTIPLE_SUBTREE || selectionMode == MULTIPLE, e);
}

// --- multi-selection menu ----------------------------------------------------------------

bool treeview::setPopUpMenuMultipleSelection(widget* menuWidget, bool atCorner)
{
    if (!menuWidget || menuWidget->getClass() != WC_MENU)
        return false;
    multiSelectionMenu = menuWidget;
    flags.setFlag(POPUP_AT_WIDGET, atCorner);
    return true;
}

bool treeview::setPopUpMenuMultipleSelection(const std::string& menuId, bool atCorner)
{
    return controller && setPopUpMenuMultipleSelection(controller->getWidgetOfClass(menuId, WC_MENU), atCorner);
}

const std::string& treeview::getPopUpMenuMultipleSelection() const
{
    return multiSelectionMenu ? multiSelectionMenu->getId() : listwidget::emptyString;
}

void treeview::removePopUpMenuMultipleSelection() { multiSelectionMenu = nullptr; }

widget* treeview::showPopUpMenuMultipleSelection(float x, float y)
{
    if (!multiSelectionMenu)
        return nullptr;
    multiSelectionMenu->setActivatedFrom(this);
    multiSelectionMenu->gotoInFirstPlane();
    // The flag set with the menu picks the place: the corner of the tree view at its position plus
    // its size, or the point of the click.
    if (flags.isFlagSet(POPUP_AT_WIDGET)) {
        const point3f a = getAbsolutePos();
        multiSelectionMenu->showAt(a.x + getWidth(), a.y + getHeight());
    } else {
        multiSelectionMenu->showAt(x, y);
    }
    // One pop-up per window: a click outside closes it.
    if (controller) {
        eventSchedule& schedule = controller->getSchedule();
        if (schedule.getPopUp() && schedule.getPopUp() != multiSelectionMenu)
            schedule.getPopUp()->close();
        schedule.setPopUp(multiSelectionMenu);
    }
    return multiSelectionMenu;
}

void treeview::closePopUpMenuMultipleSelection()
{
    for (widget* child : getChildren()) {
        child->closePopUpMenu();
        for (widget* grandchild : child->getChildren())
            grandchild->closePopUpMenu();
    }
    if (multiSelectionMenu)
        multiSelectionMenu->close();
}

// --- renaming ---------------------------------------------------------------------------------

bool treeview::openCaptionChangeWindows(item* it)
{
    if (!renameEdit || !it)
        return false;
    // Only names the item and asks for a layout; that layout puts the edit in the item's place, so
    // the edit is not visible yet when TREE_ITEM_CLICK is raised.
    renameEdit->userPointer = it;
    treeLayoutDirty();
    it->raiseEvent(TREE_ITEM_CLICK);
    return true;
}

bool treeview::isVisibleTextEditRename() const { return renameEdit && renameEdit->visible.cV(); }

void treeview::onTextEditRenameCaptionChange(const inputEvent*)
{
    if (!renameEdit)
        return;
    auto* it = static_cast<item*>(renameEdit->userPointer);
    // Cleared before the item's handlers run, so a TREE_ITEM_RENAME handler may start the next
    // rename. The edit is hidden afterwards, which makes the next layout fill it with the new
    // item's caption.
    renameEdit->userPointer = nullptr;
    if (it) {
        it->visible = true;
        it->setCaption(std::string(renameEdit->getCaption()), true);
        it->raiseEvent(TREE_ITEM_RENAME);
    }
    renameEdit->visible = false;
    treeLayoutDirty();
}

// --- descriptors --------------------------------------------------------------------------------

bool treeview::saveChilds(IO::XML::xmlNode* node) { return listwidget::saveChilds(node); }

bool treeview::openAttrib(const IO::XML::xmlElement& e)
{
    panel::openAttrib(e);
    int v = 0;
    // Without a mode the view selects single entries; an unknown mode
    // leaves the one it has.
    if (!queryDescriptorInt(e, "SELECTION_MODE", v))
        v = SINGLE;
    // Each value from SINGLE to MULTIPLE is accepted, so a mode added outside that range would not
    // be read back.
    if (v >= SINGLE && v <= MULTIPLE)
        setSelectionMode(static_cast<SELECTION_MODE>(v));
    return true;
}

bool treeview::saveAttrib(IO::XML::xmlElement* e)
{
    panel::saveAttrib(e);
    e->setAttribute("SELECTION_MODE", static_cast<int>(selectionMode));
    return true;
}

void treeview::attachReadChild(widget* child, pendingList&)
{
    // Children that are not items join the tree view itself, outside the scrolled content.
    item* it = asItem(child);
    if (!it) {
        child->connect(this, true);
        return;
    }
    addItem(it);
    // Parents named by "TREE_PARENT" may come before or after their children.
    if (contentPanel)
        for (widget* w : contentPanel->getChildren())
            if (item* entry = asItem(w); entry && !entry->getPendingTreeParent().empty())
                if (item* parent = controller->getItem(entry->getPendingTreeParent());
                    parent && parent->getItemOf() == this) {
                    // Each item read triggers a search of all entries, so a child read before its
                    // parent waits with the parent's id and is linked once the parent has arrived.
                    // The id is cleared so that the entry is not moved again by later searches.
                    entry->clearPendingTreeParent();
                    attachItem(parent, entry);
                }
}

void treeview::adoptWidget(widget* child)
{
    // A widget adopted later takes the same path as one read from a descriptor, so an item becomes
    // an entry and anything else a direct child.
    pendingList none;
    attachReadChild(child, none);
}

// --- factories -------------------------------------------------------------------------------

treeview* guiController::addTreeview(const std::string& id, GUI::window* win) { return create<treeview>(id, win); }
treeview* guiController::addTreeview(GUI::window* win) { return addTreeview(getUniqueId(), win); }
treeview* guiController::getTreeview(const std::string& id) { return getWidgetAs<treeview>(id, WC_TREEVIEW); }
const treeview* guiController::getTreeview(const std::string& id) const
{
    return getWidgetAs<treeview>(id, WC_TREEVIEW);
}

} // namespace VYR::GUI
