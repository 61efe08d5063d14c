/*
 * Shows a copy of one list entry in a box and lets the user pick another from a drop-down list.
 * config() builds the box, the arrow button and the list; the entries live in the list's content
 * widget, which is also ownerWidget. itemSelect holds the selected position and selectedEntry the
 * widget found there, and the two are updated together. Selection by code goes through
 * setItemSelect() and by mouse through onItemClick(); both call select() to redraw the box and
 * closeDropList() to hide the list. Removal ends in reselectAfterRemoval(), so the box does not
 * keep showing an entry that has gone.
 */
#include "engine/gui/widgets/combobox.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/canvas.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/dropList.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/gui/widgets/widgetgroup.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

combobox::combobox(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_COMBOBOX;
    margin = point4f(0, 0, 0, 0);
    minSize = point3f(32, 16, 0);
    size = point3f(100, 20, 1);
}

combobox::~combobox()
{
    // Stop watching first, so that erasing the list does not call forget() on a combo box being
    // destroyed.
    if (controller)
        controller->removeDeathWatcher(this);
    // The list lives in a canvas, not below the combo box: it goes too.
    if (dropList && controller && controller->getDesktop())
        controller->eraseAfter(dropList->getId());
}

bool combobox::config()
{
    // From here on forget() is told of dying widgets, which keeps the part pointers below from
    // dangling.
    controller->addDeathWatcher(this);
    boxPanel = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!boxPanel)
        return false;
    boxPanel->getMargin() = point4f(5, 5, 0, 0);
    boxPanel->getFlags().clearFlag(SHADOW_ALLOWED);
    boxPanel->setjustColor(WCC_INPUT_AREA);
    boxPanel->adjustUV(96, 0);
    makePart(boxPanel, this, this);

    dropButton = controller->addButton(controller->getUniqueId(), nullptr);
    if (!dropButton)
        return false;
    dropButton->getFlags().setFlag(PRIVATE);
    dropButton->setjustColor(WCC_BUTTON_ARROW);
    dropButton->setCaption(std::string(), true);
    dropButton->setCells(0, 48, 0, 64, 0, 80);
    dropButton->adjustUV(0, 48);
    dropButton->addLayer(48, 80, WCC_CUSTOM_WIDGET);
    dropButton->setSize(16, 16);
    makePart(dropButton, this, this);

    selectedIcon = controller->addPicturebox(controller->getUniqueId(), nullptr);
    if (!selectedIcon)
        return false;
    selectedIcon->setjustColor(WCC_ICON);
    selectedIcon->showTexture("GUI_NULL_ICON");
    selectedIcon->setSize(16, 16);
    makePart(selectedIcon, boxPanel, boxPanel);
    sizeW(selectedIcon, layout::W_FREE, 0), sizeH(selectedIcon, layout::HT_FREE, 0);
    alignH(selectedIcon, layout::H_LEFT, 0), alignV(selectedIcon, layout::V_CENTER, 0);

    selectedLabel = controller->addLabel(controller->getUniqueId(), nullptr);
    if (!selectedLabel)
        return false;
    selectedLabel->setjustColor(WCC_INPUT_AREA);
    selectedLabel->getMargin() = point4f(0, 0, 0, 0);
    selectedLabel->setIdFont(getIdFont().empty() ? std::string("ID_FONT1") : getIdFont(), false);
    selectedLabel->setCaption(std::string(), true);
    selectedLabel->setTextHorizontalAlign(font::ALIGN_LEFT);
    selectedLabel->setTextVerticalAlign(font::ALIGN_VCENTER);
    makePart(selectedLabel, boxPanel, boxPanel);
    sizeW(selectedLabel, layout::W_FREE, 0), sizeH(selectedLabel, layout::HT_FREE, 0);
    // The icon is square, so its height also serves as its width. At 16 the label starts at 16 + 5
    // = 21.
    const float iconH = selectedIcon->getSizeMember().y;
    alignH(selectedLabel, layout::H_LEFT, iconH + 5), alignV(selectedLabel, layout::V_CENTER, 0);
    boxPanel->setSize(selectedLabel->getSizeMember().x + iconH + 5, std::max(selectedLabel->getSizeMember().y, iconH));

    dropList = controller->addWidgetgroup(controller->getUniqueId(), nullptr);
    if (!dropList)
        return false;
    dropList->getFlags().setFlag(PRIVATE);
    // Entries are connected to the list's content widget, not to the combo box, and addItem()
    // refuses to work without it.
    ownerWidget = dropList->getContentWidget();
    // The list is not a child of the combo box, so it carries the combo box's id as its user
    // string.
    dropList->setUserString(id);
    dropList->widgetSpace = 0;
    dropList->setjustColor(WCC_INPUT_AREA);
    dropList->setSize(getSizeMember().x, 65);
    dropList->visible = false;
    dropList->setOrientation(WO_VERTICAL);
    dropList->refresh();

    setShadow(getShadow());
    arrangeStyle();
    listen<&combobox::onMouseLeftButtonClick>(this, MOUSE_LEFT_CLICK, this);
    return true;
}

// Clears whichever pointer refers to the dead widget. ownerWidget goes with dropList because it is
// that list's content widget; addItem() then returns -1 and a click no longer opens anything.
void combobox::forget(widget* dead)
{
    widget::forget(dead);
    if (dead == dropList) {
        dropList = nullptr;
        ownerWidget = nullptr;
    }
    if (dead == boxPanel)
        boxPanel = nullptr;
    if (dead == dropButton)
        dropButton = nullptr;
    if (dead == selectedIcon)
        selectedIcon = nullptr;
    if (dead == selectedLabel)
        selectedLabel = nullptr;
    if (dead == selectedEntry)
        selectedEntry = nullptr;
}

void combobox::arrangeStyle()
{
    if (!boxPanel || !dropButton)
        return;
    // The box leaves 21 at the right for the 16 wide button and a gap of 5. It is arranged before
    // the button, whose offset depends on its height.
    sizeW(boxPanel, layout::W_FILL, -21), sizeH(boxPanel, layout::HT_FILL, 0);
    alignH(boxPanel, layout::H_LEFT, 0), alignV(boxPanel, layout::V_TOP, 0);
    sizeW(dropButton, layout::W_FREE, 0), sizeH(dropButton, layout::HT_FREE, 0);
    alignH(dropButton, layout::H_RIGHT, -2);
    // Centres the 16 high button on the box: a box 24 high gives an offset of -(24 - 16) / 2 = -4
    // from the top.
    alignV(dropButton, layout::V_TOP, -((boxPanel->getSizeMember().y - 16) * 0.5f));
}

// --- entries ------------------------------------------------------------------------

int combobox::addItem(item* it, bool notify)
{
    if (!it || !ownerWidget)
        return -1;
    it->visible = true;
    // Wheel steps over an entry scroll the list.
    attachDropEntry<&combobox::onItemClick>(*this, it, ownerWidget, dropList ? dropList->getScrollBar() : nullptr);
    if (getWidgetsCount() == 1)
        setItemSelect(0, notify);
    computeAutoSize();
    refreshWindow();
    return getWidgetIndex(it);
}

void combobox::computeAutoSize() { refreshWindow(); }

// The box holds copies of the entry's caption, icon and colours, so a change to the selected entry
// has to be copied again. Changes to other entries don't concern the box.
void combobox::onWidgetChange(widget* w)
{
    if (itemSelect >= 0 && getWidgetIndex(w) == itemSelect)
        select(itemSelect);
}

bool combobox::clear()
{
    const bool ok = listwidget::clear();
    // With the entries gone, refresh() finds nothing at itemSelect, resets it to -1 and empties
    // the box.
    if (ok)
        refresh();
    return ok;
}

// Releases the entries without deleting them: they end up hidden, detached and without an owner,
// ready to be placed elsewhere. The loop takes position 0 again and again, so it ends only because
// disconnect() removes the entry from the list.
bool combobox::disconnectAllChild()
{
    while (widget* w = getWidget(0)) {
        unlisten<&combobox::onItemClick>(w, MOUSE_LEFT_CLICK, this);
        w->getFlags().setFlag(DETACHED);
        w->disconnect(ownerWidget);
        freePlacement(w);
        if (item* it = asItem(w))
            it->setItemOf(nullptr);
        w->setRedirect(nullptr);
        w->visible = false;
        w->refresh();
    }
    computeAutoSize();
    refresh();
    return true;
}

// Called once the entry has left the list. With entries A, B, C and C selected, removing A tells C
// that it lost the selection and selects B, now at position 0.
void combobox::reselectAfterRemoval()
{
    if (getWidgetsCount() == 0) {
        onItemClick(nullptr);
        return;
    }
    // Position 0 stays selected, so the entry now standing there is shown without raising events.
    if (itemSelect == 0) {
        selectedEntry = getWidget(0);
        select(0);
        return;
    }
    // The first entry becomes the selection. The entry selected before the
    // removal is told, wherever the removal moved it (or the removed entry
    // itself when it was the selected one).
    widget* old = selectedEntry;
    widget* first = getWidget(0);
    if (old)
        old->onItemDeSelect(nullptr);
    itemSelect = 0;
    selectedEntry = first;
    select(0);
    inputEvent raised(ITEM_SELECT, first, nullptr);
    onItemSelect(&raised);
    first->onItemSelect(nullptr);
    closeDropList(dropList);
}

// w must stay valid until this returns: if it was the selected entry, reselectAfterRemoval() still
// calls its onItemDeSelect().
void combobox::onRemoveAndDelete(widget* w)
{
    unlisten<&combobox::onItemClick>(w, MOUSE_LEFT_CLICK, this);
    if (item* it = asItem(w))
        it->setItemOf(nullptr);
    reselectAfterRemoval();
}

void combobox::onRemove(widget* w, bool) { onRemove(w); }

void combobox::onRemove(widget* w)
{
    detachDropEntry<&combobox::onItemClick>(*this, w);
    reselectAfterRemoval();
}

// --- selection -------------------------------------------------------------------------

void combobox::select(int index)
{
    if (!selectedIcon || !selectedLabel || !boxPanel)
        return;
    const item* it = asItem(getWidget(index));
    if (index < 0 || !it) {
        selectedIcon->showTexture("GUI_NULL_ICON");
        selectedLabel->setCaption(std::string(), true);
    } else {
        selectedIcon->showTexture(it->getItemIcon());
        selectedIcon->setColorNormal(it->getIconColorNormal());
        const float n = static_cast<float>(it->getItemSizeIcon());
        selectedIcon->setSize(n, n);
        selectedLabel->setIdFont(it->getIdFont(), false);
        selectedLabel->setTextColorDisabled(it->getTextColorDisabled());
        selectedLabel->setTextColorHighlighted(it->getTextColorHighlighted());
        selectedLabel->setTextColorNormal(it->getTextColorNormal());
        selectedLabel->setTextHorizontalAlign(it->getTextHorizontalAlign());
        selectedLabel->setTextVerticalAlign(it->getTextVerticalAlign());
        // The caption is set after the font, so that the label's new size, read below, fits the
        // text as shown.
        selectedLabel->setCaptionAutosize(std::string(it->getCaption()), true);
    }
    const float iconH = selectedIcon->getSizeMember().y;
    alignH(selectedLabel, layout::H_LEFT, iconH + 5);
    // With an icon of 32 and a label of 80 x 18 the label starts at 37 and the box becomes 80 + 32
    // + 5 = 117 by 32. arrangeStyle() must follow, since the button is centred on that height.
    boxPanel->setSize(selectedLabel->getSizeMember().x + iconH + 5, std::max(selectedLabel->getSizeMember().y, iconH));
    arrangeStyle();
}

// A missing entry clears the selection either way: with notify through onItemClick(), returning
// false, without it silently, returning true.
bool combobox::setItemSelect(int index, bool notify)
{
    widget* e = getWidget(index);
    if (!e && notify) {
        onItemClick(nullptr);
        return false;
    }
    const int p = e ? getWidgetIndex(e) : -1;
    // Set before the early return, because after a change to the list the same position can hold
    // another widget.
    selectedEntry = e;
    if (p == itemSelect) {
        select(p);
        return true;
    }
    // The old entry is looked up through itemSelect, so it has to be told before itemSelect
    // changes.
    if (notify)
        if (widget* old = getWidget(itemSelect))
            old->onItemDeSelect(nullptr);
    itemSelect = p;
    select(p);
    if (notify) {
        inputEvent raised(ITEM_SELECT, e, nullptr);
        onItemSelect(&raised);
        // e is not null here: a missing entry with notify has already returned above.
        e->onItemSelect(nullptr);
    }
    closeDropList(dropList);
    return true;
}

bool combobox::setItemSelect(const std::string& caption, bool notify)
{
    return setItemSelect(getWidgetIndex(caption), notify);
}

// An empty list gives index -1, which takes the path for a missing entry.
bool combobox::setLastItemSelect(bool notify) { return setItemSelect(getWidgetsCount() - 1, notify); }

const std::string& combobox::getItemCaptionSelect() const { return getWidgetCaption(itemSelect); }

// A null event clears the selection: the old entry is told, but onItemSelect() is not raised.
// Unlike setItemSelect(), a click on the entry already selected raises the events again.
void combobox::onItemClick(const inputEvent* e)
{
    if (widget* old = getWidget(itemSelect))
        old->onItemDeSelect(nullptr);
    if (e) {
        widget* clicked = e->widget;
        // The click may have landed on a part inside an entry, so climb to the item itself before
        // asking for its position.
        while (clicked && clicked->getClass() != WC_ITEM)
            clicked = clicked->getParent();
        itemSelect = getWidgetIndex(clicked);
        selectedEntry = getWidget(itemSelect);
        select(itemSelect);
        onItemSelect(e);
        // Looked up again because a handler run by onItemSelect() may have changed the list or the
        // selection.
        if (widget* now = getWidget(itemSelect))
            now->onItemSelect(nullptr);
    } else {
        itemSelect = -1;
        selectedEntry = nullptr;
        select(-1);
    }
    closeDropList(dropList);
}

void combobox::refresh()
{
    widget::refresh();
    // Resolves the position again without events. If its entry still exists only the box is
    // redrawn; otherwise the selection becomes -1.
    setItemSelect(itemSelect, false);
}

void combobox::close() { closeDropList(dropList); }

// --- the list ------------------------------------------------------------------------------

void combobox::onMouseLeftButtonClick(const inputEvent* e)
{
    // Only clicks whose source is the arrow button or the box count; those from another source are
    // ignored.
    if (!e || !dropList || (e->sourceWidget != dropButton && e->sourceWidget != boxPanel))
        return;
    // A click while the list is shown closes it, so the button works as a toggle.
    if (dropList->visible.cV()) {
        close();
        return;
    }
    openDropList(this, dropList);
}

// --- descriptors ----------------------------------------------------------------------------

bool combobox::openAttrib(const IO::XML::xmlElement& e)
{
    widget::openAttrib(e);
    // The entries are read after the attributes: the selection waits for
    // them. Without an index the first entry is selected.
    int v = 0;
    // With ITEM_SELECT = 2, addItem() selects entry 0 first, and attachReadEntry() switches to
    // entry 2 once the count reaches 3. If the list turns out shorter, entry 0 stays selected.
    pendingItemSelect = queryDescriptorInt(e, "ITEM_SELECT", v) ? v : 0;
    return true;
}

bool combobox::saveAttrib(IO::XML::xmlElement* e)
{
    widget::saveAttrib(e);
    e->setAttribute("ITEM_SELECT", itemSelect);
    return true;
}

// The entries hang below the drop list, not below the combo box, so the list's own version has to
// write them.
bool combobox::saveChilds(IO::XML::xmlNode* node) { return listwidget::saveChilds(node); }

void combobox::attachReadChild(widget* child, pendingList&) { attachReadEntry(*this, child, pendingItemSelect); }

// Adopting takes the same path as reading a descriptor: an item becomes an entry, another widget a
// plain child. The pending list can be empty because attachReadChild() ignores it.
void combobox::adoptWidget(widget* child)
{
    pendingList none;
    attachReadChild(child, none);
}

// --- factories -------------------------------------------------------------------------------

combobox* guiController::addCombobox(const std::string& id, GUI::window* win) { return create<combobox>(id, win); }
combobox* guiController::addCombobox(GUI::window* win) { return addCombobox(getUniqueId(), win); }
combobox* guiController::getCombobox(const std::string& id) { return getWidgetAs<combobox>(id, WC_COMBOBOX); }
const combobox* guiController::getCombobox(const std::string& id) const
{
    return getWidgetAs<combobox>(id, WC_COMBOBOX);
}

} // namespace VYR::GUI
