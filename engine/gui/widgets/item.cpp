/*
 * Builds and runs one row of a menu or tree: an icon, a check box and a caption label in a panel,
 * with room for a tree expander or a sub-menu arrow. Caption and font changes just mark the item
 * dirty; the text is measured and the row resized later, when getWidth or render calls
 * computeCaptionDirty. In a tree the child list and the parent pointer are kept in step here,
 * while the hosting tree view is asked through itemTreeHost about renaming, selection and
 * relayout. Tree rows are placed by adjustDirty and layOutChild calling each other down the open
 * branches. The descriptor code stores links to other widgets as ids, to be resolved later.
 */
#include "engine/gui/widgets/item.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetParts.h"

#include <algorithm>
#include <vector>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

item::item(SYSTEM::winBase* window) : panel(window)
{
    widgetClass = WC_ITEM;
    position = point3f(0, 0, 0);
    size = point3f(100, 24, 1);
    setjustColor(WCC_ITEM);
}

item::~item()
{
    // While the controller is discarded its widgets go in any order: the
    // container may be gone already.
    if (controller && controller->getDesktop())
        if (itemTreeHost* host = treeHost())
            host->forgetItem(this);
    // No tree link may outlive the item.
    if (parentItem)
        parentItem->childItems.remove(this);
    for (item* child : childItems)
        if (child->parentItem == this)
            child->parentItem = nullptr;
}

// Null unless the item sits in a tree view, so callers use the result both as the host and as the
// test for being in a tree. An item of a menu takes the null path throughout.
itemTreeHost* item::treeHost() const { return isItemOf(WC_TREEVIEW) ? dynamic_cast<itemTreeHost*>(itemOf) : nullptr; }

// Clears each pointer that names the dying widget. Losing the expander or the arrow also changes
// the layout, since doRefresh and computeCaptionDirty reserve 21 pixels for one exactly while its
// pointer is set.
void item::forget(widget* dead)
{
    panel::forget(dead);
    if (dead == subMenu)
        subMenu = nullptr;
    if (dead == itemOf)
        itemOf = nullptr;
    if (dead == treeExpander)
        treeExpander = nullptr;
    if (dead == subMenuArrow)
        subMenuArrow = nullptr;
}

// The controller must be set before this runs, as it creates the three parts. Parts made before a
// failure stay referenced, and the other methods test the pointers because a part may be missing.
bool item::config()
{
    margin = point4f(0, 0, 0, 0);
    setShadow(static_cast<WIDGET_SHADOW>(3));
    flags.clearFlag(SHADOW_ALLOWED);
    adjustUV(176, 0);
    flags.setFlag(PROPAGATE_STATE);
    flags.setFlag(HIGHLIGHTABLE);
    flags.setFlag(PRESSABLE);
    setjustColor(WCC_ITEM);

    iconBox = controller->addPicturebox(controller->getUniqueId(), nullptr);
    if (!iconBox)
        return false;
    iconBox->setjustColor(WCC_ICON);
    iconBox->showTexture("GUI_NULL_ICON");
    iconBox->setSize(16, 16);
    // Layout constraints come after makePart, which ties the part to this item; the same order is
    // kept for the label and the check box.
    makePart(iconBox, this, this);
    sizeW(iconBox, layout::W_FREE, 0), sizeH(iconBox, layout::HT_FREE, 0);
    alignH(iconBox, layout::H_LEFT, 0), alignV(iconBox, layout::V_CENTER, 0);

    captionLabel = controller->addLabel(controller->getUniqueId(), nullptr);
    if (!captionLabel)
        return false;
    setCaptionWidget(captionLabel);
    captionLabel->getFlags().setFlag(HIGHLIGHTABLE);
    captionLabel->getFlags().setFlag(PRESSABLE);
    captionLabel->setjustColor(WCC_ITEM);
    captionLabel->getMargin() = point4f(0, 0, 0, 0);
    makePart(captionLabel, this, this);
    sizeW(captionLabel, layout::W_FREE, 0), sizeH(captionLabel, layout::HT_FREE, 0);
    alignV(captionLabel, layout::V_CENTER, 0);

    checkBox = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!checkBox)
        return false;
    checkBox->setjustColor(WCC_CHECK_RADIO);
    // The box is pinned to 16 by 16 by its flags and by equal minimum and maximum sizes, so the
    // row layout can count on 16 + 5 pixels for it.
    for (int f : {HIGHLIGHTABLE, PRESSABLE, FIXED_WIDTH, FIXED_HEIGHT})
        checkBox->getFlags().setFlag(f);
    checkBox->getFlags().clearFlag(SHADOW_ALLOWED);
    checkBox->getMinSize() = point3f(16, 16, 0);
    checkBox->getMaxSize() = point3f(16, 16, 0);
    checkBox->setSize(16, 16);
    checkBox->adjustUV(0, 16);
    makePart(checkBox, this, this);
    // Takes over a setCheckable call made before the check box existed.
    checkBox->visible = checkable;

    listen<&item::onCaptionDirty>(this, CAPTION_CHANGE, this);
    listen<&item::onCaptionDirty>(this, FONT_CHANGE, this);
    listen<&item::onCheckBoxClick>(checkBox, MOUSE_LEFT_CLICK, this);
    listen<&item::onCheckBoxEnter>(checkBox, MOUSE_MOVE_ENTER, this);
    listen<&item::onCheckBoxLeave>(checkBox, MOUSE_MOVE_LEAVE, this);

    setIdFont("ID_FONT1", true);
    setCaption(std::string("item"), true);
    setTextHorizontalAlign(font::ALIGN_LEFT);
    setTextVerticalAlign(font::ALIGN_VCENTER);
    refresh();
    return true;
}

// --- check box ------------------------------------------------------------------

void item::showPlainCheckCell()
{
    // The check box uses four cells in a row, 16 pixels apart: 0 unchecked, 16 unchecked under the
    // mouse, 32 checked, 48 checked under the mouse. This method shows the two plain ones,
    // onCheckBoxEnter the other two.
    if (checkBox)
        checkBox->adjustUV(checked.cV() ? 32 : 0, 16);
}

void item::onCheckBoxClick(const inputEvent* e)
{
    checked = !checked.cV();
    // The mouse is still over the box after a click, so the hover cell of the new state is shown:
    // a click on an unchecked box goes from 16 to 48.
    onCheckBoxEnter(e);
}

void item::onCheckBoxEnter(const inputEvent*)
{
    if (checkBox)
        checkBox->adjustUV(checked.cV() ? 48 : 16, 16);
}

void item::onCheckBoxLeave(const inputEvent*) { showPlainCheckCell(); }

void item::onCheckedChange()
{
    showPlainCheckCell();
    panel::onCheckedChange();
}

void item::setCheckable(bool on)
{
    checkable = on;
    // Visibility is set before the refresh because doRefresh reserves space just for a visible
    // check box.
    if (checkBox)
        checkBox->visible = on;
    onCheckedChange();
    refresh();
    if (checkBox)
        checkBox->refresh();
    refreshWindow();
}

// --- layout ---------------------------------------------------------------------

void item::onCaptionDirty(const inputEvent*)
{
    flags.setFlag(CAPTION_DIRTY);
    refreshWindow();
}

void item::onCaptionAutosize(bool notify)
{
    // No measuring here: the flag lets several changes in a row cost one measure, done at the next
    // getWidth or render.
    flags.setFlag(CAPTION_DIRTY);
    refreshWindow();
    if (notify)
        onCaptionChange();
}

void item::onEnabledChange()
{
    panel::onEnabledChange();
    if (iconBox) {
        // A selected item has its highlight put back after the base class has handled the change.
        if (flags.isFlagSet(SELECTED))
            setItemSelect();
        refresh();
    }
}

// Places the parts from left to right and sizes the row to fit. Example with no expander or check
// box, a 16-pixel icon, a caption 40 wide and an arrow: the caption starts at 0 + 0 + 16 + 5 = 21
// and the width is 21 + 40 + 21 = 82, plus the margins.
void item::doRefresh()
{
    panel::doRefresh();
    showPlainCheckCell();
    if (!iconBox || !captionLabel || !checkBox)
        return;
    int w = 0, h = 0;
    // A missing font or a failed measure counts as zero, which makes the code below fall back to
    // the label's present size.
    if (const font* f = captionText.getFont(); !f || !f->getTextWidthHeight(captionText.getCaption(), w, h))
        w = h = 0;
    const bool E = treeExpander != nullptr, A = subMenuArrow != nullptr;
    // An item with both an expander and an arrow is neither laid out nor resized here;
    // computeCaptionDirty makes the same exception.
    if (!(E && A)) {
        const float s = E ? 21.0f : 0.0f;
        if (E) {
            alignH(treeExpander, layout::H_LEFT, 0), alignV(treeExpander, layout::V_CENTER, 0);
            treeExpander->visible = !childItems.empty();
        }
        float c = 0;
        if (checkBox->visible.cV()) {
            alignH(checkBox, layout::H_LEFT, s), alignV(checkBox, layout::V_CENTER, 0);
            c = checkBox->getSizeMember().x + 5;
        }
        alignH(iconBox, layout::H_LEFT, s + c), alignV(iconBox, layout::V_CENTER, 0);
        // The icon's height also serves as its width in this layout. That holds because config and
        // setItemSizeIcon keep it square.
        const float i = iconBox->getSizeMember().y;
        const float arrow = A ? 5.0f + 16.0f : 0.0f;
        float width = 0, height = 0;
        if (!captionText.getCaption().empty()) {
            captionLabel->visible = true;
            const float fw = w ? static_cast<float>(w) : captionLabel->getSizeMember().x;
            const float fh = h ? static_cast<float>(h) : captionLabel->getSizeMember().y;
            const float at = s + c + i + 5;
            alignH(captionLabel, layout::H_LEFT, at), alignV(captionLabel, layout::V_CENTER, 0);
            // The amount is the negative of what stands beside the caption: a start of 21 gives
            // -21, or -42 with an arrow.
            sizeW(captionLabel, layout::W_FILL, -(at + (A ? 21.0f : 0.0f)));
            width = at + fw + arrow;
            height = std::max(fh, i);
        } else {
            captionLabel->visible = false;
            width = s + c + i + arrow;
            height = std::max(static_cast<float>(h), i);
        }
        if (E || A)
            height = std::max(height, 16.0f);
        // The row lies inside the margins, as the caption measure sizes it.
        setSize(margin.x + width + margin.y, margin.z + height + margin.w);
    }
    for (item* child : childItems)
        child->doRefresh();
}

// Copies the caption settings to the label, measures the text and resizes the row. It must agree
// with the width doRefresh computes: with a 16-pixel icon, no extras, no margins and text 40 by
// 14, both give 16 + 5 + 40 = 61, and the height is the larger of 16 and 14.
void item::computeCaptionDirty()
{
    if (flags.isNotFlagSet(CAPTION_DIRTY) || !captionLabel || !iconBox || !checkBox)
        return;
    // Cleared before the size is applied: a child whose layout reads this
    // item's width calls back in here, and must find the measure under way.
    flags.clearFlag(CAPTION_DIRTY);
    captionLabel->setIdFont(getIdFont(), false);
    captionLabel->setTextHorizontalAlign(getTextHorizontalAlign());
    captionLabel->setTextVerticalAlign(getTextVerticalAlign());
    captionLabel->setCaptionAutosize(std::string(getCaption()), false);
    const bool E = treeExpander != nullptr, A = subMenuArrow != nullptr;
    const float c = checkBox->visible.cV() ? checkBox->getSizeMember().x + 5 : 0.0f;
    const float iw = iconBox->getSizeMember().x, ih = iconBox->getSizeMember().y;
    if (const font* f = captionText.getFont(); f && !(E && A)) {
        const float front = margin.x + (E ? 21.0f : 0.0f) + c + iw;
        if (!getCaption().empty()) {
            int w = 0, h = 0;
            if (!f->getTextWidthHeight(getCaption(), w, h)) {
                flags.setFlag(CAPTION_DIRTY); // tried again at the next call
                return;
            }
            setSize(front + 5 + static_cast<float>(w) + (A ? 21.0f : 0.0f) + margin.y,
                margin.w + std::max(ih, static_cast<float>(h)) + margin.z);
        } else {
            // Without a caption the 5-pixel gap after the icon is dropped too.
            setSize(front + margin.y, margin.w + std::max(ih, 0.0f) + margin.z);
        }
    }
}

// Does the pending work before answering, so it can change the item's size and layout. The caption
// measure comes last because it has the final say on the width.
float item::getWidth()
{
    if (flags.isFlagSet(REFRESH_DIRTY))
        doRefresh();
    if (flags.isFlagSet(SIZE_POSITION_DIRTY))
        computeSizePositionChanged();
    computeCaptionDirty();
    return size.x;
}

void item::render(RENDERING::renderingContext* rc)
{
    panel::render(rc);
    // Runs after the drawing, so a new size shows from a later frame on.
    computeCaptionDirty();
}

// --- icon -------------------------------------------------------------------------

const std::string& item::getItemIcon() const
{
    static const std::string none;
    return iconBox ? iconBox->getPictureId() : none;
}

bool item::setItemIcon(float u, float v)
{
    if (!iconBox)
        return false;
    iconBox->showSkinCell(u, v);
    refresh();
    return true;
}

// The id is handed to the icon box even when the result is false; false from a configured item
// means the painter does not have that texture, not that the icon was left alone.
bool item::setItemIcon(const std::string& textureId)
{
    if (!iconBox)
        return false;
    iconBox->showTexture(textureId);
    refresh();
    return painter().hasTexture(textureId);
}

bool item::setItemIcon(GUI_ICON icon) { return setItemIcon(std::string(iconToIdTexture(icon))); }

// Gives -1 while there is no icon box.
int item::getItemSizeIcon() const { return iconBox ? static_cast<int>(iconBox->getSizeMember().x) : -1; }

bool item::setItemSizeIcon(int n)
{
    if (!iconBox)
        return false;
    iconBox->setSize(static_cast<float>(n), static_cast<float>(n));
    refresh();
    refreshWindow();
    return true;
}

void item::setIconColorNormal(const CORE::color& c)
{
    if (iconBox)
        iconBox->setColorNormal(c);
}

// Falls back to the item's own colour so that a reference can be returned without an icon box.
const CORE::color& item::getIconColorNormal() const { return iconBox ? iconBox->getColorNormal() : colorNormal; }

// --- tree ---------------------------------------------------------------------------

bool item::isMyItemChild(const item* it) const
{
    for (const item* child : childItems)
        if (child == it || child->isMyItemChild(it))
            return true;
    return false;
}

// Walks the list from the front, so a loop over all indices takes quadratic time.
item* item::getChildItemAtIndex(unsigned index)
{
    if (index >= childItems.size())
        return nullptr;
    return *std::next(childItems.begin(), static_cast<long>(index));
}

const item* item::getChildItemAtIndex(unsigned index) const
{
    return const_cast<item*>(this)->getChildItemAtIndex(index);
}

namespace {
// Builds the new order in a second list and swaps it in only if the anchor was met, so a failure
// changes nothing. With A, B, C, moving C before A gives C, A, B, and after A gives A, C, B. An
// item not yet in the list is inserted. When moved and anchor are the same it is skipped before
// the anchor test, so the result is false.
bool moveChild(std::list<item*>& children, const item* moved, const item* anchor, bool after)
{
    std::list<item*> out;
    bool met = false;
    for (item* child : children) {
        if (child == moved)
            continue;
        if (child == anchor) {
            met = true;
            if (after)
                out.push_back(child);
            out.push_back(const_cast<item*>(moved));
            if (!after)
                out.push_back(child);
        } else {
            out.push_back(child);
        }
    }
    if (met)
        children.swap(out);
    return met;
}

const std::string& captionOf(const item* it)
{
    return it->getCaptionLabel() ? it->getCaptionLabel()->getCaption() : it->getCaption();
}
} // namespace

bool item::moveChildItemBefore(const item* moved, const item* anchor)
{
    if (!moved || moved == this || !moveChild(childItems, moved, anchor, false))
        return false;
    // Done after the list has changed: by now the item is in this list, and adopt takes it out of
    // its former parent's list.
    adopt(const_cast<item*>(moved));
    return true;
}

bool item::moveChildItemAfter(const item* moved, const item* anchor)
{
    if (!moved || moved == this || !moveChild(childItems, moved, anchor, true))
        return false;
    adopt(const_cast<item*>(moved));
    return true;
}

void item::adopt(item* child)
{
    // An item has one parent: a child taken from another item leaves it.
    if (child->parentItem && child->parentItem != this)
        child->parentItem->childItems.remove(child);
    child->parentItem = this;
}

// Children with equal keys keep their order. With recursion each level is sorted by the same rule
// on its own, and an item without children returns without a refresh.
template <class Less> void item::sortChilds(bool recursive, Less less)
{
    if (childItems.empty())
        return;
    // std::list::sort is a stable merge sort.
    childItems.sort(less);
    if (recursive)
        for (item* child : childItems)
            child->sortChilds(true, less);
    refresh();
}

void item::sortChildsByCaptionAscending(bool recursive)
{
    // Bytewise, case-sensitive, shorter first on a common prefix.
    sortChilds(recursive, [](const item* a, const item* b) { return captionOf(a).compare(captionOf(b)) < 0; });
}

void item::sortChildsByCaptionDescending(bool recursive)
{
    // Not the exact reverse of the ascending sort, as equal captions keep their order: b1, b2, a
    // with both b captions equal stays b1, b2, a, while ascending gives a, b1, b2.
    sortChilds(recursive, [](const item* a, const item* b) { return captionOf(a).compare(captionOf(b)) > 0; });
}

void item::sortChildsByUserDoubleAscending(bool recursive)
{
    sortChilds(recursive, [](const item* a, const item* b) { return a->userDouble < b->userDouble; });
}

void item::setChildVisible(bool on)
{
    const itemTreeHost* host = treeHost();
    const item* renaming = host ? host->renamingItem() : nullptr;
    for (item* child : childItems) {
        // The row being renamed stays hidden because the edit field takes its place; its
        // descendants still follow the flag.
        child->visible = on && child != renaming;
        child->setChildVisible(on);
    }
}

bool item::disconnectAllChild()
{
    // The host is told first, while the child list is still intact. The children are only cut
    // loose, not deleted, and deeper levels keep their links.
    if (itemTreeHost* host = treeHost())
        host->childrenGone(this);
    for (item* child : childItems) {
        child->itemOf = nullptr;
        child->parentItem = nullptr;
    }
    childItems.clear();
    return true;
}

bool item::removeAllChilds()
{
    itemTreeHost* host = treeHost();
    if (host)
        host->childrenGone(this);
    if (host && controller && controller->getDesktop()) {
        // Loops over a copy, so the host may change childItems while it takes the children in as
        // top-level rows. Their parent link is cleared first, since a top-level row has none.
        for (item* child : std::list<item*>(childItems)) {
            child->parentItem = nullptr;
            host->addTopLevelItem(child);
        }
    }
    for (item* child : childItems)
        if (child->parentItem == this)
            child->parentItem = nullptr;
    childItems.clear();
    return true;
}

// Deletes the subtree from the bottom up, deselecting each child before its own children go. The
// child is still used after eraseAfter, so that call must not destroy it at once.
bool item::removeAndDeleteAllChilds()
{
    if (itemTreeHost* host = treeHost())
        host->childrenGone(this);
    while (!childItems.empty()) {
        item* child = childItems.front();
        if (itemTreeHost* host = treeHost())
            host->deselectForRemoval(child);
        child->removeAndDeleteAllChilds();
        if (controller)
            controller->eraseAfter(child->getId());
        childItems.pop_front();
        child->parentItem = nullptr;
    }
    return true;
}

// Lays out the rows below this one. The y is shared by reference through the recursion, so each
// row continues where the last one ended, while x grows by one indent per level: with an indent of
// 20 and x at 0, children stand at 20 and grandchildren at 40.
void item::adjustDirty(float& y, float& x, float& maxWidth, const float& indent, const float& spare)
{
    setCaption(std::string(getCaption()), true);
    float xi = x + indent;
    // A host that returns true has placed the rows itself, and the plain loop is skipped.
    if (itemTreeHost* host = treeHost(); host && host->layOutRows(this, y, xi, maxWidth, indent, spare))
        return;
    for (item* child : childItems)
        layOutChild(child, y, xi, maxWidth, indent, spare);
}

// Places one row and then its open branch. The y runs downwards as negative numbers: from 0, a row
// 24 high leaves the next one at -24. maxWidth collects the rightmost edge of the rows, indent
// included.
void item::layOutChild(item* child, float& y, float& xi, float& maxWidth, const float& indent, const float& spare)
{
    itemTreeHost* host = treeHost();
    alignH(child, layout::H_LEFT, xi);
    alignV(child, layout::V_TOP, y);
    if (child->treeExpander)
        child->treeExpander->visible = !child->childItems.empty();
    // The edit field stands in for the row, so its height moves y and the hidden row does not
    // widen the tree.
    if (host && child == host->renamingItem()) {
        float eh = 0;
        host->placeRenameEdit(child, xi, y, eh);
        y -= eh;
    } else {
        y -= child->getHeight();
        maxWidth = std::max(maxWidth, xi + child->getWidth());
    }
    if (child->flags.isFlagSet(TREE_OPEN)) {
        if (child->treeExpander)
            child->treeExpander->adjustUV(16, 224);
        // Shows the whole subtree first; adjustDirty then hides the branches below any closed row
        // again. The other way round, closed branches would end up visible.
        child->setChildVisible(true);
        child->adjustDirty(y, xi, maxWidth, indent, spare);
    } else {
        if (child->treeExpander)
            child->treeExpander->adjustUV(0, 224);
        child->setChildVisible(false);
    }
}

// --- state ------------------------------------------------------------------------

void item::setTreeOpen()
{
    if (itemTreeHost* host = treeHost()) {
        // Only the flag changes here; the rows are shown or hidden when the host next runs its
        // layout. Outside a tree view the call does nothing.
        flags.setFlag(TREE_OPEN);
        host->treeLayoutDirty();
        refreshWindow();
    }
}

void item::setTreeClose()
{
    if (itemTreeHost* host = treeHost()) {
        flags.clearFlag(TREE_OPEN);
        host->treeLayoutDirty();
        refreshWindow();
    }
}

bool item::isTreeOpen() const { return isItemOf(WC_TREEVIEW) && flags.isFlagSet(TREE_OPEN); }
bool item::isTreeClose() const { return isItemOf(WC_TREEVIEW) && flags.isNotFlagSet(TREE_OPEN); }

void item::setItemSelect()
{
    flags.setFlag(SELECTED);
    flags.setFlag(FORCED_HIGHLIGHT);
    doHighlighted();
    if (captionLabel) {
        captionLabel->getFlags().setFlag(FORCED_HIGHLIGHT);
        captionLabel->doHighlighted();
    }
}

void item::setItemDeSelect()
{
    // A forced highlight outlasts ordinary deselection; only setItemForceHighlighted(false) lifts
    // it.
    if (forcedHighlight)
        return;
    flags.clearFlag(SELECTED);
    flags.clearFlag(FORCED_HIGHLIGHT);
    if (captionLabel)
        captionLabel->getFlags().clearFlag(FORCED_HIGHLIGHT);
    doNormal();
    if (captionLabel)
        captionLabel->doNormal();
}

void item::setItemForceHighlighted(bool on)
{
    // Set before the selection so that a deselect arriving later is refused. Switching it off also
    // clears SELECTED, even if the item was selected before the highlight was forced.
    forcedHighlight = on;
    if (on) {
        setItemSelect();
        return;
    }
    flags.clearFlag(SELECTED);
    flags.clearFlag(FORCED_HIGHLIGHT);
    if (captionLabel)
        captionLabel->getFlags().clearFlag(FORCED_HIGHLIGHT);
    doNormal();
    if (captionLabel)
        captionLabel->doNormal();
}

// --- pop-up menus -------------------------------------------------------------------

bool item::setPopUpMenu(widget* menuWidget, bool atWidget)
{
    // Without HAS_SUB_MENU the menu is an ordinary pop-up and belongs to the base class.
    if (flags.isNotFlagSet(HAS_SUB_MENU))
        return panel::setPopUpMenu(menuWidget, atWidget);
    if (!menuWidget || menuWidget->getClass() != WC_MENU)
        return false;
    // The old menu is released before the new owner is set, so passing the same menu again still
    // ends with this item as its owner.
    if (subMenu)
        subMenu->setPopUpOwner(nullptr);
    subMenu = menuWidget;
    controller->addDeathWatcher(this);
    menuWidget->setPopUpOwner(this);
    flags.setFlag(POPUP_AT_WIDGET, atWidget);
    return true;
}

bool item::setPopUpMenu(const std::string& menuId, bool atWidget)
{
    if (flags.isNotFlagSet(HAS_SUB_MENU))
        return panel::setPopUpMenu(menuId, atWidget);
    // An unknown id, or one that is not a menu's, leaves the present sub-menu as it was.
    widget* m = controller ? controller->getWidgetOfClass(menuId, WC_MENU) : nullptr;
    if (!m)
        return false;
    subMenu = m;
    controller->addDeathWatcher(this);
    flags.setFlag(POPUP_AT_WIDGET, atWidget);
    return true;
}

const std::string& item::getPopUpMenu() const
{
    static const std::string none;
    if (flags.isNotFlagSet(HAS_SUB_MENU))
        return panel::getPopUpMenu();
    return subMenu ? subMenu->getId() : none;
}

widget* item::getPopUpMenuPointer() const
{
    return flags.isFlagSet(HAS_SUB_MENU) ? subMenu : panel::getPopUpMenuPointer();
}

void item::removePopUpMenu()
{
    // Drops the sub-menu link and then the base class's pop-up, whichever of the two is in use.
    if (subMenu) {
        subMenu->setPopUpOwner(nullptr);
        subMenu = nullptr;
    }
    panel::removePopUpMenu();
}

// --- descriptors ----------------------------------------------------------------------

bool item::openAttrib(const IO::XML::xmlElement& e)
{
    panel::openAttrib(e);
    const std::string& icon = e.getAttributeValue("ICON_TEXTURE");
    if (!icon.empty())
        setItemIcon(icon);
    int v = 0;
    // Without a size, or with one no icon can have, the icon is 16 pixels.
    if (!queryDescriptorInt(e, "ICON_SIZE", v) || v <= 0 || v > 4096)
        v = 16;
    setItemSizeIcon(v);
    // Set directly, not through setTreeOpen, which would do nothing for an item that is not in a
    // tree view yet.
    if (queryDescriptorInt(e, "WFLAGS_TREEVIEWITEM_OPEN", v))
        flags.setFlag(TREE_OPEN, v != 0);
    // The parent's id takes the prefix this item's id was read with.
    const std::string& parentId = e.getAttributeValue("TREE_PARENT");
    const std::string& rawId = e.getAttributeValue("WIDGET_ID");
    // The prefix is what stands before the raw id: an id of dlg_row2 read from row2 gives dlg_,
    // and a parent written as row1 becomes dlg_row1. If the id does not end in the raw one, the
    // prefix is unknown and both links are dropped.
    const bool prefixed = id.size() >= rawId.size() && id.compare(id.size() - rawId.size(), rawId.size(), rawId) == 0;
    const std::string prefix = prefixed ? id.substr(0, id.size() - rawId.size()) : std::string();
    if (!parentId.empty() && prefixed)
        pendingTreeParent = prefix + parentId;
    const std::string& subMenuId = e.getAttributeValue("SUB_MENU");
    if (!subMenuId.empty() && prefixed)
        pendingSubMenu = prefix + subMenuId;
    return true;
}

bool item::saveAttrib(IO::XML::xmlElement* e)
{
    panel::saveAttrib(e);
    e->setAttribute("ICON_TEXTURE", getItemIcon());
    // An item without an icon box writes -1, which openAttrib reads back as 16.
    e->setAttribute("ICON_SIZE", getItemSizeIcon());
    if (subMenu)
        e->setAttribute("SUB_MENU", subMenu->getId());
    if (parentItem)
        e->setAttribute("TREE_PARENT", parentItem->getId());
    e->setAttribute("WFLAGS_TREEVIEWITEM_OPEN", flags.isFlagSet(TREE_OPEN) ? 1 : 0);
    return true;
}

void item::linkPendingSubMenu(const std::string& menuId)
{
    // Cleared first, so the link is tried once even when the item is not in a menu. The class test
    // below is what makes the static_cast valid.
    pendingSubMenu.clear();
    if (itemOf && itemOf->getClass() == WC_MENU)
        static_cast<menu*>(itemOf)->convertItemToSubmenu(this, menuId);
}

// --- factories --------------------------------------------------------------------------

item* guiController::addItem(const std::string& id, GUI::window* win) { return create<item>(id, win); }
item* guiController::addItem(GUI::window* win) { return addItem(getUniqueId(), win); }
// Looks for WC_ITEM, the class the constructor gives the widget.
item* guiController::getItem(const std::string& id) { return getWidgetAs<item>(id, WC_ITEM); }
const item* guiController::getItem(const std::string& id) const { return getWidgetAs<item>(id, WC_ITEM); }

} // namespace VYR::GUI
