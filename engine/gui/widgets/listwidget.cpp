/*
 * Implements an ordered list of entries on top of the child list of one widget, ownerWidget:
 * positions, counts and order are read from those children, and no second list is kept. Access by
 * position goes through getWidget, which turns a bad position or a missing owner into null, and
 * the callers turn that null into their own failure value. Changes end by informing the container
 * through virtual hooks, mainly onWidgetChange and computeAutoSize, and by refreshing the owner's
 * window where the change needs it. Removal comes in two forms: one detaches the entry and has the
 * controller erase it later, the other hands it back alive.
 */
#include "engine/gui/widgets/listwidget.h"

#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/windows/winBase.h"

namespace VYR::GUI {

using namespace PARTS;

// The class check comes before the cast, and null passes straight through, so callers can write
// asItem(getWidget(index)) and test the result once for both a bad position and an entry of
// another class.
item* listwidget::asItem(widget* w) { return w && w->getClass() == WC_ITEM ? static_cast<item*>(w) : nullptr; }
const item* listwidget::asItem(const widget* w)
{
    return w && w->getClass() == WC_ITEM ? static_cast<const item*>(w) : nullptr;
}

void listwidget::refreshOwnerWindow() const
{
    if (ownerWidget && ownerWidget->getWindow())
        ownerWidget->getWindow()->refresh();
}

// The order matters: the item lays itself out again first, so that the hook and computeAutoSize
// see its new size, and the window is refreshed last. Entries that are not items skip the first
// step.
void listwidget::entryChanged(widget* entry)
{
    if (item* it = asItem(entry))
        it->refresh();
    onWidgetChange(entry);
    computeAutoSize();
    refreshOwnerWindow();
}

// --- adding -----------------------------------------------------------------------

int listwidget::addItem(item* it, bool)
{
    if (!it || !ownerWidget)
        return -1;
    it->refresh();
    it->connect(ownerWidget, true);
    // removeWidget sets this flag on entries it hands back; clearing it here lets such an item be
    // added again.
    it->getFlags().clearFlag(widget::DETACHED);
    computeAutoSize();
    refreshOwnerWindow();
    return getWidgetIndex(it);
}

int listwidget::addItem(GUI_ICON icon, const std::string& caption, int iconSize, bool enabled)
{
    // An icon without a texture id still gets a name, so the entry is made with the null icon
    // instead of failing.
    std::string texture = ownerWidget ? ownerWidget->iconToIdTexture(icon) : std::string();
    if (texture.empty())
        texture = "GUI_NULL_ICON";
    return addItem(texture, caption, iconSize, enabled);
}

int listwidget::addItem(const std::string& iconTexture, const std::string& caption, int iconSize, bool enabled)
{
    // The item is created by the owner's controller, so without an owner or a controller there is
    // nothing to add and -1 comes back.
    guiController* gui = ownerWidget ? ownerWidget->getController() : nullptr;
    if (!gui)
        return -1;
    item* it = gui->addItem(gui->getUniqueId(), nullptr);
    if (!it)
        return -1;
    // Icon, caption and enabled state are set before the item is connected, so the size computed
    // in addItem already counts them.
    it->setItemIcon(iconTexture);
    it->setItemSizeIcon(iconSize);
    it->setCaptionAutosize(caption, true);
    it->enabled = enabled;
    // A virtual call: a container that overrides addItem(item*, bool), as menu does, wires up
    // entries made from an icon and caption too.
    return addItem(it, true);
}

int listwidget::addItem(const std::string& caption) { return addItem(GUI_NULL_ICON, caption, 16, true); }

// --- removing -----------------------------------------------------------------------

bool listwidget::removeAndDeleteWidget(widget* w)
{
    if (!w || !ownerWidget)
        return false;
    // The entry leaves the list at once, so later entries move down one position immediately,
    // while the widget itself lives until the deferred erase. It is hidden for that time, and the
    // hook still receives a live widget.
    w->disconnect(ownerWidget);
    w->visible = false;
    onRemoveAndDelete(w);
    if (guiController* gui = ownerWidget->getController())
        gui->eraseAfter(w->getId());
    computeAutoSize();
    refreshOwnerWindow();
    return true;
}

bool listwidget::removeAndDeleteWidget(const std::string& caption)
{
    // An unknown caption gives -1, which getWidget turns into null, so the call ends as false
    // without a check of its own.
    return removeAndDeleteWidget(getWidgetIndex(caption));
}

bool listwidget::removeAndDeleteWidget(int index) { return removeAndDeleteWidget(getWidget(index)); }

bool listwidget::removeWidget(widget* w, bool flag)
{
    if (!w || !ownerWidget)
        return false;
    // The mark and the disconnect come before the hook and the resize: onRemove sees an entry
    // already out of the list, and computeAutoSize measures only what remains.
    w->getFlags().setFlag(widget::DETACHED);
    w->disconnect(ownerWidget);
    freePlacement(w);
    onRemove(w, flag);
    computeAutoSize();
    refreshOwnerWindow();
    return true;
}

bool listwidget::removeWidget(const std::string& caption) { return removeWidget(getWidgetIndex(caption)); }
bool listwidget::removeWidget(int index) { return removeWidget(getWidget(index), true); }

// With entries A, B, C, moving C before A gives C, A, B. The entry is unlinked first so that it is
// never in the list twice.
void listwidget::moveBefore(widget* entry, widget* anchor)
{
    if (!entry || !ownerWidget)
        return;
    entry->disconnect(ownerWidget);
    entry->connectBefore(ownerWidget, anchor, true);
}

// With entries A, B, C, moving A after B gives B, A, C.
void listwidget::moveAfter(widget* entry, widget* anchor)
{
    if (!entry || !ownerWidget)
        return;
    entry->disconnect(ownerWidget);
    entry->connectAfter(ownerWidget, anchor, true);
}

bool listwidget::clear()
{
    // Always takes position 0. The loop ends because removal disconnects the entry at once and
    // does not wait for the erase.
    while (getWidget(0))
        removeAndDeleteWidget(0);
    computeAutoSize();
    return true;
}

bool listwidget::disconnectAllChild()
{
    // Unlike clear, the entries stay alive. Each is hidden before it is handed back, so it does
    // not stay on screen outside the list.
    while (widget* first = getWidget(0)) {
        first->visible = false;
        removeWidget(first, true);
    }
    computeAutoSize();
    return true;
}

// --- per entry ------------------------------------------------------------------------

template <class Change> bool listwidget::changeEntry(int index, Change change)
{
    // Shared path of the caption and font setters: look up, change, then entryChanged. The change
    // runs before this returns, so the lambdas may capture their arguments by reference. The
    // template is defined here and not in the header, so its uses have to stay in this source.
    widget* w = getWidget(index);
    if (!w)
        return false;
    change(w);
    entryChanged(w);
    return true;
}

bool listwidget::setWidgetCaption(
    int index, const std::string& caption, const std::string& fontName, int size, bool bold, bool italic)
{
    return changeEntry(index, [&](widget* w) { w->setCaptionAutosize(caption, fontName, size, bold, italic, true); });
}

bool listwidget::setWidgetCaption(int index, const std::string& caption, const std::string& fontId,
    const std::string& fontName, int size, bool bold, bool italic)
{
    return changeEntry(
        index, [&](widget* w) { w->setCaptionAutosize(caption, fontId, fontName, size, bold, italic, true); });
}

bool listwidget::setWidgetCaption(int index, int v)
{
    return changeEntry(index, [v](widget* w) { w->setCaptionAutosize(v, true); });
}

bool listwidget::setWidgetCaption(int index, float v)
{
    return changeEntry(index, [v](widget* w) { w->setCaptionAutosize(v, true); });
}

bool listwidget::setWidgetCaption(int index, const std::string& caption)
{
    return changeEntry(index, [&](widget* w) { w->setCaptionAutosize(caption, true); });
}

const std::string& listwidget::getWidgetCaption(int index) const
{
    const widget* w = getWidget(index);
    // The fallback is a member string, so the returned reference stays valid as long as the list
    // object does.
    return w ? w->getCaption() : emptyString;
}

bool listwidget::setWidgetToolTip(int index, const std::string& text)
{
    widget* w = getWidget(index);
    if (!w)
        return false;
    w->setToolTip(text);
    // Only the item is refreshed: a tool tip takes no room in the row, so neither the size nor the
    // hook is involved.
    if (item* it = asItem(w))
        it->refresh();
    return true;
}

const std::string& listwidget::getWidgetToolTip(int index) const
{
    const widget* w = getWidget(index);
    return w ? w->getToolTip() : emptyString;
}

void listwidget::setWidgetIdFont(int index, const std::string& fontId)
{
    changeEntry(index, [&](widget* w) { w->setIdFont(fontId, true); });
}

const std::string& listwidget::getWidgetIdFont(int index) const
{
    const widget* w = getWidget(index);
    return w ? w->getIdFont() : emptyString;
}

int listwidget::getWidgetsCount() const { return ownerWidget ? ownerWidget->getSlavesCount() : 0; }

bool listwidget::isWidgetEnabled(int index) const
{
    const widget* w = getWidget(index);
    return w && w->enabled.cV();
}

bool listwidget::setWidgetEnabled(int index, bool on)
{
    widget* w = getWidget(index);
    if (!w)
        return false;
    // Being enabled does not alter an entry's size, so computeAutoSize is left out here, unlike in
    // setWidgetVisible.
    w->enabled = on;
    refreshOwnerWindow();
    onWidgetChange(w);
    return true;
}

bool listwidget::isWidgetVisible(int index) const
{
    const widget* w = getWidget(index);
    return w && w->visible.cV();
}

bool listwidget::setWidgetVisible(int index, bool on)
{
    widget* w = getWidget(index);
    if (!w)
        return false;
    w->visible = on;
    // Showing or hiding an entry can change the room the list needs, hence the new size before the
    // window refresh. The entry keeps its position while hidden.
    computeAutoSize();
    refreshOwnerWindow();
    onWidgetChange(w);
    return true;
}

const std::string& listwidget::getItemIcon(int index)
{
    const item* it = asItem(getWidget(index));
    return it ? it->getItemIcon() : emptyString;
}

bool listwidget::setItemIcon(int index, const std::string& textureId)
{
    item* it = asItem(getWidget(index));
    if (!it)
        return false;
    it->setItemIcon(textureId);
    onWidgetChange(it);
    computeAutoSize();
    return true;
}

bool listwidget::setItemIcon(int index, GUI_ICON icon)
{
    item* it = asItem(getWidget(index));
    // Only resolves the icon to a texture id; the string overload does the change and the
    // notifications.
    return it && setItemIcon(index, std::string(it->iconToIdTexture(icon)));
}

int listwidget::getItemSizeIcon(int index)
{
    const item* it = asItem(getWidget(index));
    return it ? it->getItemSizeIcon() : -1;
}

bool listwidget::setItemSizeIcon(int index, int size)
{
    item* it = asItem(getWidget(index));
    if (!it)
        return false;
    if (picturebox* icon = it->getIconBox())
        icon->setSize(static_cast<float>(size), static_cast<float>(size));
    // Setting the same caption again makes the item measure it anew beside the resized icon. It is
    // passed as a copy, so the call does not read from the string it is setting.
    it->setCaptionAutosize(std::string(it->getCaption()), true);
    it->refresh();
    onWidgetChange(it);
    computeAutoSize();
    refreshOwnerWindow();
    return true;
}

int listwidget::getWidgetIndex(const std::string& caption) const
{
    if (!ownerWidget)
        return -1;
    // Counts every child, hidden ones included, so the result fits getWidget. With captions "a",
    // "b", "b", a search for "b" returns 1.
    int i = 0;
    for (const SYSTEM::linker* l : ownerWidget->getSlaves()) {
        if (static_cast<const widget*>(l)->getCaption() == caption)
            return i;
        ++i;
    }
    return -1;
}

int listwidget::getWidgetIndex(const widget* entry) const
{
    if (!ownerWidget || !entry)
        return -1;
    // Entries are mostly asked for right after being appended.
    if (ownerWidget->getBackSlave() == entry)
        return ownerWidget->getSlavesCount() - 1;
    return ownerWidget->getIndexOfSlave(entry);
}

bool listwidget::setWidgetUserPointer(int index, void* p)
{
    widget* w = getWidget(index);
    if (!w)
        return false;
    w->userPointer = p;
    return true;
}

const void* listwidget::getWidgetUserPointer(int index) const
{
    const widget* w = getWidget(index);
    return w ? w->userPointer : nullptr;
}

void* listwidget::getWidgetUserPointer(int index)
{
    widget* w = getWidget(index);
    return w ? w->userPointer : nullptr;
}

bool listwidget::setWidgetUserString(int index, const std::string& s)
{
    widget* w = getWidget(index);
    if (!w)
        return false;
    w->setUserString(s);
    return true;
}

const std::string& listwidget::getWidgetUserString(int index)
{
    const widget* w = getWidget(index);
    return w ? w->getUserString() : emptyString;
}

SYSTEM::flags<int>& listwidget::getWidgetUserFlags(int index)
{
    widget* w = getWidget(index);
    return w ? w->userFlags : emptyFlags;
}

const SYSTEM::flags<int>& listwidget::getWidgetUserFlags(int index) const
{
    const widget* w = getWidget(index);
    return w ? w->userFlags : emptyFlags;
}

void listwidget::showAll()
{
    if (ownerWidget)
        for (widget* w : ownerWidget->getChildren())
            w->visible = true;
    // One resize after the loop covers all entries. onWidgetChange is not called for them.
    computeAutoSize();
}

void listwidget::hideAll()
{
    if (ownerWidget)
        for (widget* w : ownerWidget->getChildren())
            w->visible = false;
    computeAutoSize();
}

widget* listwidget::getWidget(int index)
{
    // The one range check for positions. With three entries, 0 to 2 are valid; 3, and the -1 of a
    // failed search, give null.
    if (!ownerWidget || index < 0 || index >= ownerWidget->getSlavesCount())
        return nullptr;
    return static_cast<widget*>(ownerWidget->getSlaveAtIndex(index));
}

// The cast lets both overloads share that check; the other overload only reads the list.
const widget* listwidget::getWidget(int index) const { return const_cast<listwidget*>(this)->getWidget(index); }

void listwidget::registerItemInputEventCallBack(
    int index, SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d)
{
    if (widget* w = getWidget(index))
        w->registerInputEventCallBack(t, d);
}

void listwidget::unRegisterItemInputEventCallBack(
    int index, SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d)
{
    if (widget* w = getWidget(index))
        w->unRegisterInputEventCallBack(t, d);
}

// --- hooks ------------------------------------------------------------------------------

const picturebox* listwidget::getPictureBoxItem(const widget* w) const
{
    // Null both for an entry that is not an item and for an item that has no icon box.
    const item* it = asItem(w);
    return it ? it->getIconBox() : nullptr;
}

picturebox* listwidget::getPictureBoxItem(widget* w)
{
    item* it = asItem(w);
    return it ? it->getIconBox() : nullptr;
}

const widget* listwidget::getLabelItem(const widget* w) const
{
    const item* it = asItem(w);
    return it ? it->getCaptionLabel() : nullptr;
}

widget* listwidget::getLabelItem(widget* w)
{
    item* it = asItem(w);
    return it ? it->getCaptionLabel() : nullptr;
}

void listwidget::onRemove(widget* w, bool)
{
    // Without the link the item's isAMenuItem and similar tests turn false. An override should
    // call this too, as menu::onRemove does.
    if (item* it = asItem(w))
        it->setItemOf(nullptr);
}

bool listwidget::saveChilds(IO::XML::xmlNode* node) const
{
    if (!ownerWidget || !node)
        return false;
    // Entries are written in list order, so the node keeps their positions.
    for (widget* w : ownerWidget->getChildren())
        w->saveToXML(node);
    return true;
}

} // namespace VYR::GUI
