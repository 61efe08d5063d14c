/*
 * Combines a head, an arrow and a hidden list of entries into a drop-down selector. config()
 * builds head and arrow twice, as buttons and as items, and setSkinAsItem() shows one pair. Clicks
 * on the arrow open or close the list, and a click on an entry closes it and goes through
 * setItemSelect(), which stores the index and has select() copy the entry to both heads. The
 * entries live in the content widget of dropGroup, held in ownerWidget, so adding, saving and
 * click handling work on that widget and not on the group's own children. The group watches for
 * the death of its parts and forget() clears their pointers, which is why methods test them before
 * use.
 */
#include "engine/gui/widgets/buttongroup.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/dropList.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/gui/widgets/widgetgroup.h"

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

// The selection starts at -1, meaning none, until an entry is added or an index is set.
buttongroup::buttongroup(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_BUTTONGROUP;
    margin = point4f(0, 0, 0, 0);
    captionText.setCaption("buttongroup");
    setRect2D(0, 0, 120, 34);
}

buttongroup::~buttongroup()
{
    if (!controller)
        return;
    // Leaves the watcher list before the drop list is erased, so that erasing it doesn't report a
    // death to a group that is itself being destroyed.
    controller->removeDeathWatcher(this);
    // The list lives in a canvas, not below the button group: it goes too.
    if (dropGroup && controller->isValid(dropGroup->getId()))
        controller->eraseAfter(dropGroup->getId());
}

namespace {

// The head's place: the left part of the group, 20 pixels short of the right
// edge for the arrow, 4 pixels shorter than the group.
void placeHead(widget* head)
{
    // In a group of the default 120 by 34 the head becomes 100 wide and 30 high.
    alignH(head, layout::H_LEFT, 0), alignV(head, layout::V_CENTER, 0);
    sizeW(head, layout::W_FILL, -20), sizeH(head, layout::HT_FILL, -4);
}

// The arrow's place: 16 pixels wide, 2 pixels from the right edge.
void placeArrow(widget* arrow)
{
    // W_FREE leaves the width to the arrow itself, which config() sets to 16. In a group 120 wide
    // it covers 102 to 118, clear of the head that ends at 100.
    alignH(arrow, layout::H_RIGHT, -2), alignV(arrow, layout::V_CENTER, 0);
    sizeW(arrow, layout::W_FREE, 0), sizeH(arrow, layout::HT_FILL, -4);
}

} // namespace

// Stops with false at the first part that can't be created. The group registers as a death watcher
// before it makes any part, so none of them can go unnoticed.
bool buttongroup::config()
{
    controller->addDeathWatcher(this);
    margin = point4f(0, 0, 0, 0);

    headButton = controller->addButton(controller->getUniqueId(), nullptr);
    if (!headButton)
        return false;
    placeHead(headButton);
    headButton->setSize(34, 34);
    // Being flat, the head draws its panel only while the mouse is over it; the arrow button below
    // is set up the same way.
    headButton->setFlat(true);
    headButton->setCaption(std::string(), true);
    headButton->setToolTip(std::string());
    headButton->setIcon(GUI_NULL_ICON);
    headButton->setButtonStyle(button::ICON_LEFT);
    makePart(headButton, this, this);
    headButton->getMargin() = point4f(0, 0, 0, 0);

    headItem = controller->addItem(controller->getUniqueId(), nullptr);
    if (!headItem)
        return false;
    placeHead(headItem);
    headItem->setSize(32, 32);
    headItem->setCaption(std::string(), true);
    headItem->setToolTip(std::string());
    headItem->setItemIcon(GUI_NULL_ICON);
    makePart(headItem, this, this);
    headItem->getMargin() = point4f(0, 0, 0, 0);

    arrowButton = controller->addButton(controller->getUniqueId(), nullptr);
    if (!arrowButton)
        return false;
    arrowButton->getFlags().setFlag(PRIVATE);
    arrowButton->setSize(16, 16);
    arrowButton->getFlags().clearFlag(SHADOW_ALLOWED);
    arrowButton->getFlags().setFlag(PRESSABLE);
    arrowButton->getMinSize() = point3f(16, 16, 0);
    arrowButton->setFlat(true);
    // The layer carries the arrow picture. The arrow item further down shows the same cell, 48,
    // 48, as its icon, so the two looks match.
    arrowButton->addLayer(48, 48, WCC_ARROW);
    placeArrow(arrowButton);
    arrowButton->connect(this, true);

    arrowItem = controller->addItem(controller->getUniqueId(), nullptr);
    if (!arrowItem)
        return false;
    arrowItem->getFlags().setFlag(PRIVATE);
    arrowItem->setCaption(std::string(), true);
    arrowItem->setSize(16, 16);
    arrowItem->getMinSize() = point3f(16, 16, 0);
    arrowItem->setItemIcon(48, 48);
    arrowItem->setIconColorNormal(CORE::color(0, 0, 0, 255));
    placeArrow(arrowItem);
    arrowItem->connect(this, true);

    dropGroup = controller->addWidgetgroup(controller->getUniqueId(), nullptr);
    if (!dropGroup)
        return false;
    dropGroup->setUserString(id);
    dropGroup->getFlags().setFlag(PRIVATE);
    dropGroup->setjustColor(WCC_INPUT_AREA);
    // Visibility doubles as the open state: the click handlers read this field to tell whether the
    // list is open.
    dropGroup->visible = false;
    // List and arrows follow the group's enabled state. The heads are left out here because
    // select() ties them to the chosen entry instead.
    dropGroup->enabled.connect(&enabled, true);
    arrowButton->enabled.connect(&enabled, true);
    arrowItem->enabled.connect(&enabled, true);
    // Entries are attached to this content widget, and onGroupMouseLeftButtonClick() climbs to it
    // to find the entry that was clicked.
    ownerWidget = dropGroup->getContentWidget();

    listen<&buttongroup::onFocusLeftButtonClick>(headButton, MOUSE_LEFT_CLICK, this);
    listen<&buttongroup::onFocusLeftButtonClick>(headItem, MOUSE_LEFT_CLICK, this);
    listen<&buttongroup::onArrowMouseLeftButtonClick>(arrowButton, MOUSE_LEFT_CLICK, this);
    listen<&buttongroup::onArrowMouseLeftButtonClick>(arrowItem, MOUSE_LEFT_CLICK, this);
    // Needs all four head and arrow widgets, as it changes nothing while one is missing.
    setSkinAsItem(false);
    // No entry yet: the head shows the null icon and follows the group.
    select(itemSelect);
    return true;
}

// Clears the pointer to a part that has died. The content widget goes with its drop group, so both
// pointers are cleared together, after which addItem() refuses new entries with -1.
void buttongroup::forget(widget* dead)
{
    widget::forget(dead);
    if (dead == dropGroup) {
        dropGroup = nullptr;
        ownerWidget = nullptr;
    }
    if (dead == headButton)
        headButton = nullptr;
    if (dead == arrowButton)
        arrowButton = nullptr;
    if (dead == headItem)
        headItem = nullptr;
    if (dead == arrowItem)
        arrowItem = nullptr;
}

// --- entries ------------------------------------------------------------------------

int buttongroup::addItem(item* e, bool notify)
{
    // Without an entry, or once the list is gone, nothing is attached and -1 is returned in place
    // of an index.
    if (!e || !ownerWidget || !dropGroup)
        return -1;
    // Wheel steps over an entry scroll the list.
    attachDropEntry<&buttongroup::onGroupMouseLeftButtonClick>(*this, e, ownerWidget, dropGroup->getScrollBar());
    // Counted after attaching, so 1 means that this entry is the first.
    if (getWidgetsCount() == 1)
        setItemSelect(0, notify);
    computeAutoSize();
    refreshWindow();
    return getWidgetIndex(e);
}

// Measures nothing, as the group's size doesn't depend on its entries; a repaint is enough.
void buttongroup::computeAutoSize() { refreshWindow(); }

void buttongroup::onRemove(widget* w, bool notify)
{
    if (!w)
        return;
    // Undoes what addItem() attached before the selection moves, so the removed widget no longer
    // reports clicks to this group.
    detachDropEntry<&buttongroup::onGroupMouseLeftButtonClick>(*this, w);
    setItemSelect(0, notify);
}

void buttongroup::onRemoveAndDelete(widget* w)
{
    if (!w)
        return;
    detachDropEntry<&buttongroup::onGroupMouseLeftButtonClick>(*this, w);
    // Has no notify parameter and so always notifies, while onRemove() passes on the caller's
    // choice.
    setItemSelect(0, true);
}

// --- selection -------------------------------------------------------------------------

bool buttongroup::setItemSelect(int index, bool notify)
{
    // The old entry is looked up through itemSelect, so this has to happen before the index is
    // overwritten. Going from 0 to 2 with notify, entry 0 is deselected, the head takes over entry
    // 2, the group reports the selection, and entry 2 is then unmarked. Selecting the current
    // index again runs through the same steps, which the head click relies on.
    if (notify)
        if (widget* old = getWidget(itemSelect))
            old->onItemDeSelect(nullptr);
    itemSelect = index;
    // Index and head are both updated before the event below, so a handler that asks for the
    // selection already gets the new one.
    select(index);
    if (notify) {
        onItemSelect(nullptr);
        // The entry itself does not stay marked in the list.
        if (widget* now = getWidget(itemSelect))
            now->onItemDeSelect(nullptr);
    }
    return true;
}

// With no entries this passes -1, the value for no selection.
bool buttongroup::setLastItemSelect(bool notify) { return setItemSelect(getWidgetsCount() - 1, notify); }

// Fills both heads, the hidden one too, so setSkinAsItem() can switch between them without copying
// anything again.
void buttongroup::select(int index)
{
    if (!headButton || !headItem || !dropGroup)
        return;
    const std::string texture = dropGroup->getItemIcon(index);
    widget* heads[] = {headButton, headItem};
    // An empty texture id stands for no entry: icon, caption and tooltip are cleared, and the
    // heads go back to following the group's enabled state.
    if (texture.empty()) {
        headButton->setIcon(GUI_NULL_ICON);
        headItem->setItemIcon(GUI_NULL_ICON);
        for (widget* h : heads) {
            h->setCaption(std::string(), true);
            h->setToolTip(std::string());
            // The heads may still be tied to the entry selected before. Without this step its
            // enabled state would go on affecting them.
            h->enabled.disconnectFromAllMaster();
            h->enabled.connect(&enabled, true);
        }
        refreshWindow();
        return;
    }
    headButton->setIcon(texture);
    headItem->setItemIcon(texture);
    item* e = asItem(getWidget(index));
    if (!e)
        return;
    // On the button this also places the caption again, since its offset depends on the icon size.
    headButton->setSizeIcon(e->getItemSizeIcon());
    headItem->setItemSizeIcon(e->getItemSizeIcon());
    for (widget* h : heads) {
        h->setIdFont(e->getIdFont(), true);
        h->setCaption(std::string(e->getCaption()), true);
        h->setToolTip(e->getToolTip());
        h->setTextColorNormal(e->getTextColorNormal());
        h->setTextColorHighlighted(e->getTextColorHighlighted());
        h->setTextColorDisabled(e->getTextColorDisabled());
        h->setTextHorizontalAlign(e->getTextHorizontalAlign());
        h->setTextVerticalAlign(e->getTextVerticalAlign());
        h->enabled.disconnectFromAllMaster();
        // The head follows the entry from here on, so enabling or disabling that entry later shows
        // on the head without a new selection.
        h->enabled.connect(&e->enabled, true);
    }
    refreshWindow();
}

// --- looks ---------------------------------------------------------------------------

void buttongroup::setButtonStyle(button::BUTTON_STYLE s)
{
    // The style is kept in the head button alone; the head item isn't affected by it.
    if (headButton)
        headButton->setButtonStyle(s);
    refreshWindow();
}

button::BUTTON_STYLE buttongroup::getButtonStyle() const
{
    // Falls back to ICON_LEFT, the style that config() gives the head and openAttrib() uses by
    // default.
    return headButton ? headButton->getButtonStyle() : button::ICON_LEFT;
}

void buttongroup::setSkinAsItem(bool asItem)
{
    // The four are switched together or not at all, so a head is never shown with the arrow of the
    // other look.
    if (!headButton || !arrowButton || !headItem || !arrowItem)
        return;
    headButton->visible = !asItem;
    arrowButton->visible = !asItem;
    headItem->visible = asItem;
    arrowItem->visible = asItem;
}

// --- the list ------------------------------------------------------------------------

void buttongroup::close() { closeDropList(dropGroup); }

void buttongroup::onArrowMouseLeftButtonClick(const inputEvent* e)
{
    if (!e || !dropGroup)
        return;
    const widget* t = e->widget;
    // Accepts the heads as well as the arrows, although config() connects only the arrows to this
    // handler.
    if (t != arrowButton && t != headButton && t != arrowItem && t != headItem)
        return;
    if (dropGroup->visible.cV()) {
        close();
        return;
    }
    openDropList(this, dropGroup);
}

void buttongroup::onGroupMouseLeftButtonClick(const inputEvent* e)
{
    if (!e || !dropGroup)
        return;
    widget* entry = e->widget;
    // The event may come from a part inside an entry, so this climbs until it reaches a direct
    // child of the content widget. It ends with null if there is no such ancestor.
    while (entry && entry->getParent() != ownerWidget)
        entry = entry->getParent();
    // The list is closed before the selection changes, so handlers of the selection event run with
    // it already folded away.
    close();
    setItemSelect(getWidgetIndex(entry), notifyOnSelect.cV());
}

void buttongroup::onFocusLeftButtonClick(const inputEvent*)
{
    // The press kept an open list (it belongs to this group): fold it away.
    if (dropGroup && dropGroup->visible.cV())
        close();
    if (itemSelect < 0)
        return;
    // Selects the same index again just to repeat the event. It passes true directly, so
    // notifyOnSelect has no say here.
    setItemSelect(itemSelect, true);
}

// --- descriptors ------------------------------------------------------------------------

bool buttongroup::openAttrib(const IO::XML::xmlElement& e)
{
    widget::openAttrib(e);
    int v = 0;
    // The entries are read after the attributes: the selection waits for
    // them. Without an index the first entry is selected.
    pendingItemSelect = queryDescriptorInt(e, "ITEM_SELECT", v) ? v : 0;
    // Every writer writes the style; without one the head keeps icon-left.
    if (!queryDescriptorInt(e, "BUTTON_STYLE", v) || v < button::ICON_LEFT || v > button::CAPTION_ONLY)
        v = button::ICON_LEFT;
    // v lies between 0 and 4 at this point, so the cast gives a real style; a stored 7 or -1 has
    // been turned into ICON_LEFT.
    setButtonStyle(static_cast<button::BUTTON_STYLE>(v));
    return true;
}

bool buttongroup::saveAttrib(IO::XML::xmlElement* e)
{
    widget::saveAttrib(e);
    // Saves the index itself, so it fits only as long as the entries are read back in the same
    // order.
    e->setAttribute("ITEM_SELECT", itemSelect);
    e->setAttribute("BUTTON_STYLE", static_cast<int>(getButtonStyle()));
    return true;
}

// Uses the list's version because the entries sit in the drop group's content widget and not below
// this group.
bool buttongroup::saveChilds(IO::XML::xmlNode* node) { return listwidget::saveChilds(node); }

// Hands over the index remembered by openAttrib(), so the selection can be made once its entry has
// arrived. The pending list isn't used.
void buttongroup::attachReadChild(widget* child, pendingList&) { attachReadEntry(*this, child, pendingItemSelect); }

void buttongroup::adoptWidget(widget* child)
{
    // An empty list is enough, since attachReadChild() ignores that argument.
    pendingList none;
    attachReadChild(child, none);
}

// --- factories -------------------------------------------------------------------------------

buttongroup* guiController::addButtongroup(const std::string& id, GUI::window* win)
{
    return create<buttongroup>(id, win);
}
buttongroup* guiController::addButtongroup(GUI::window* win) { return addButtongroup(getUniqueId(), win); }
buttongroup* guiController::getButtongroup(const std::string& id)
{
    return getWidgetAs<buttongroup>(id, WC_BUTTONGROUP);
}
const buttongroup* guiController::getButtongroup(const std::string& id) const
{
    return getWidgetAs<buttongroup>(id, WC_BUTTONGROUP);
}

} // namespace VYR::GUI
