/*
 * Shows a list of entries as a pop-up whose entries either close it when clicked or open another
 * menu after the pointer has rested on them. An entry is plain (MENU_ENTRY, with a click handler)
 * or a sub-menu opener (HAS_SUB_MENU, with enter and leave handlers and an arrow);
 * convertItemToSubmenu and unlinkSubMenu move it between the two. Entering an opener only records
 * the entry, a position and a deadline, and updateWidget opens the sub-menu once that time has
 * come. The same update counts the time after which a sticky menu closes itself. The controller's
 * schedule holds one open pop-up, which show claims and which close and a click give up.
 */
#include "engine/gui/widgets/menu.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/canvas.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetParts.h"
#include "engine/system/updateContext.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

namespace {
// Null for null and for widgets of another class, so a pop-up that is not a menu can be told apart
// with one test.
menu* asMenu(widget* w) { return w && w->getClass() == WC_MENU ? static_cast<menu*>(w) : nullptr; }
} // namespace

menu::menu(SYSTEM::winBase* window) : widgetgroup(window)
{
    widgetClass = WC_MENU;
    visible = true;
    widgetSpace = 2;
    setjustColor(WCC_MENU);
}

menu::~menu()
{
    // Entries elsewhere that open this menu become plain entries again;
    // during the controller's teardown they go as well.
    if (!controller || !controller->getDesktop())
        return;
    // Openers are collected first and changed afterwards, so the controller's widgets are not
    // altered while they are being walked by index.
    std::vector<item*> openers;
    for (int i = 0; i < controller->getWidgetsCount(); ++i) {
        widget* w = controller->getWidget(i);
        if (w && w->getClass() == WC_ITEM && w->getFlags().isFlagSet(HAS_SUB_MENU) && w->getPopUpMenuPointer() == this)
            openers.push_back(static_cast<item*>(w));
    }
    for (item* e : openers)
        if (menu* owner = asMenu(e->getItemOf()); owner && owner != this) {
            // False defers the erasing of the arrow, since this destructor may itself be running
            // inside an erase by the controller. Entries owned by this very menu are skipped.
            owner->unlinkSubMenu(e, false);
            owner->makePlainEntry(e);
            owner->computeAutoSize();
        }
}

bool menu::config()
{
    if (!widgetgroup::config())
        return false;
    listen<&menu::onMouseEnter>(this, MOUSE_MOVE_ENTER, this);
    listen<&menu::onMouseLeave>(this, MOUSE_MOVE_LEAVE, this);
    return true;
}

unsigned menu::now() const
{
    // Without an update context the time is 0, so timers started then count from 0.
    const SYSTEM::updateContext* uc = controller ? controller->getUpdateContext() : nullptr;
    return uc ? uc->totalTime.cV() : 0;
}

void menu::forget(widget* dead)
{
    // These members are plain pointers to widgets owned elsewhere. Each must be dropped when its
    // widget dies, or updateWidget and setStickyTiming would follow a dead pointer.
    widgetgroup::forget(dead);
    if (dead == subMenuItem)
        subMenuItem = nullptr;
    if (dead == popUpOwner)
        popUpOwner = nullptr;
    if (dead == activatedFrom)
        activatedFrom = nullptr;
}

// --- entries ------------------------------------------------------------------------

void menu::makePlainEntry(item* e)
{
    // Used for new entries and again for an opener that turns back into a plain entry. The
    // container link set here is what convertItemToSubmenu and convertSubmenuToItem check before
    // they touch an entry.
    e->getFlags().setFlag(MENU_ENTRY);
    e->setItemOf(this);
    listenOnce<&menu::onSimpleTextClick>(e, MOUSE_LEFT_CLICK, this);
}

int menu::addItem(item* it, bool)
{
    if (!it || !contentWidget)
        return -1;
    it->connect(contentWidget, true);
    it->getFlags().clearFlag(DETACHED);
    makePlainEntry(it);
    it->refresh();
    // Events of the entry are passed on to the menu, so a pointer over an entry still counts as
    // inside the menu.
    it->setRedirect(this);
    computeAutoSize();
    refreshWindow();
    return getWidgetIndex(it);
}

bool menu::addWidget(widget* w)
{
    if (!widgetgroup::addWidget(w))
        return false;
    // Only items become clickable entries; a separator or another widget is just placed among
    // them.
    if (item* it = asItem(w))
        makePlainEntry(it);
    return true;
}

bool menu::addWidget(const std::string& id)
{
    if (!widgetgroup::addWidget(id))
        return false;
    widget* w = controller->getWidget(id);
    if (item* it = asItem(w))
        makePlainEntry(it);
    w->setRedirect(this);
    return true;
}

void menu::attachReadChild(widget* child, pendingList& pending)
{
    item* it = asItem(child);
    if (!it) {
        // By id, so that the child's events reach the menu: a pointer on a
        // separator is still inside the menu.
        addWidget(child->getId());
        return;
    }
    addItem(it, true);
    // A sub-menu read before this entry is linked now, a later one once the
    // whole descriptor has been read.
    const std::string subId = it->getPendingSubMenu();
    if (subId.empty())
        return;
    if (menu* sub = controller->getMenu(subId)) {
        it->clearPendingSubMenu();
        convertItemToSubmenu(it, sub);
    } else {
        pending.emplace_back(it, subId);
    }
}

void menu::adoptWidget(widget* child)
{
    // The pending list is thrown away here, so a sub-menu that does not exist yet is not linked by
    // this call. Its id stays in the item, where attachReadChild left it.
    pendingList none;
    attachReadChild(child, none);
}

int menu::convertNewEntry(int index, menu* sub)
{
    // Takes the result of an addItem call directly, so a failed add arrives here as -1 and is
    // passed on.
    if (index < 0)
        return -1;
    if (convertItemToSubmenu(index, sub))
        return index;
    // A failed conversion leaves no half-made entry behind.
    removeAndDeleteWidget(index);
    return -1;
}

int menu::addSubMenu(GUI_ICON icon, const std::string& caption, menu* sub, int iconSize, bool enabled)
{
    std::string texture = iconToIdTexture(icon);
    if (texture.empty())
        texture = "GUI_NULL_ICON";
    return addSubMenu(texture, caption, sub, iconSize, enabled);
}

int menu::addSubMenu(GUI_ICON icon, const std::string& caption, const std::string& subId, int iconSize, bool enabled)
{
    return addSubMenu(icon, caption, controller->getMenu(subId), iconSize, enabled);
}

int menu::addSubMenu(const std::string& iconTexture, const std::string& caption, menu* sub, int iconSize, bool enabled)
{
    // Checked before the entry is made, so an unknown sub-menu id, which arrives as null, adds
    // nothing.
    if (!sub)
        return -1;
    // listwidget::addItem creates the item and then calls the virtual addItem, so the entry first
    // becomes a plain one of this menu. convertNewEntry then turns it into an opener.
    return convertNewEntry(listwidget::addItem(iconTexture.empty() ? std::string("GUI_NULL_ICON") : iconTexture,
                               caption, iconSize, enabled),
        sub);
}

int menu::addSubMenu(
    const std::string& iconTexture, const std::string& caption, const std::string& subId, int iconSize, bool enabled)
{
    return addSubMenu(iconTexture, caption, controller->getMenu(subId), iconSize, enabled);
}

int menu::addSubMenu(item* it, menu* sub)
{
    if (!it || !sub)
        return -1;
    const int index = addItem(it, true);
    if (index < 0)
        return -1;
    if (convertItemToSubmenu(it, sub))
        return index;
    // The item belongs to the caller, so on failure it is detached and not deleted, unlike in
    // convertNewEntry.
    removeWidget(it, true);
    return -1;
}

int menu::addSubMenu(item* it, const std::string& subId)
{
    return addSubMenu(it, asMenu(controller->getWidget(subId)));
}

// --- sub-menus ------------------------------------------------------------------------

bool menu::convertItemToSubmenu(item* e, menu* sub)
{
    if (!e || !sub || e->getItemOf() != this)
        return false;
    // A menu never opens itself, directly or through its sub-menus.
    if (sub == this || sub->isMyMenu(this))
        return false;
    // The entry already has its arrow and its handlers, so only the menu it opens is replaced.
    if (e->getFlags().isFlagSet(HAS_SUB_MENU))
        return e->setPopUpMenu(sub, false);

    // The arrow is created before the entry is touched, so a failure here leaves a working plain
    // entry.
    panel* arrow = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!arrow)
        return false;
    // The two flags exclude each other, and the handlers follow them: a click on an opener must
    // not run onSimpleTextClick, which would close the menu. HAS_SUB_MENU is set before
    // setPopUpMenu because the item treats its pop-up as a sub-menu only while that flag is set.
    e->getFlags().clearFlag(MENU_ENTRY);
    e->getFlags().setFlag(HAS_SUB_MENU);
    unlisten<&menu::onSimpleTextClick>(e, MOUSE_LEFT_CLICK, this);
    listenOnce<&menu::onSubMenuMouseEnter>(e, MOUSE_MOVE_ENTER, this);
    listenOnce<&menu::onSubMenuMouseLeave>(e, MOUSE_MOVE_LEAVE, this);
    e->setPopUpMenu(sub, false);

    SYSTEM::flags<int>& f = arrow->getFlags();
    f.setFlag(PRIVATE);
    f.clearFlag(SHADOW_ALLOWED);
    f.clearFlag(HIGHLIGHTABLE);
    f.setFlag(FIXED_WIDTH);
    f.setFlag(FIXED_HEIGHT);
    arrow->setjustColor(WCC_ARROW);
    arrow->getMinSize() = point3f(16, 16, 0);
    arrow->getMaxSize() = point3f(16, 16, 0);
    arrow->setSize(16, 16);
    // The picture depends on the direction in which sub-menus open: sideways from a vertical menu,
    // above or below a horizontal one. computeOrientation makes the same choice again when the
    // orientation changes.
    arrow->adjustUV(orientation == WO_VERTICAL ? 32 : 48, 48);
    arrow->connect(e, true);
    // Events on the arrow go to the entry, so the pointer over the arrow still counts as being on
    // the entry.
    arrow->setRedirect(e);
    alignV(arrow, layout::V_CENTER, 0);
    alignH(arrow, layout::H_RIGHT, 0);
    e->setSubMenuArrow(arrow);

    // Setting the caption again makes the item measure itself with the arrow in its row, before
    // the menu is sized from it.
    e->setCaptionAutosize(std::string(e->getCaption()), true);
    e->refresh();
    computeAutoSize();
    refreshWindow();
    return true;
}

bool menu::convertItemToSubmenu(int index, menu* sub) { return convertItemToSubmenu(asItem(getWidget(index)), sub); }

bool menu::convertItemToSubmenu(item* e, const std::string& subId)
{
    return convertItemToSubmenu(e, controller->getMenu(subId));
}

bool menu::convertItemToSubmenu(int index, const std::string& subId)
{
    return convertItemToSubmenu(asItem(getWidget(index)), controller->getMenu(subId));
}

void menu::unlinkSubMenu(item* e, bool eraseNow)
{
    // Undoes convertItemToSubmenu but leaves the entry without a role: callers that keep it in the
    // menu must follow with makePlainEntry and computeAutoSize. With eraseNow the arrow is erased
    // at once; otherwise it is detached now and erased later.
    e->getFlags().clearFlag(HAS_SUB_MENU);
    unlisten<&menu::onSubMenuMouseEnter>(e, MOUSE_MOVE_ENTER, this);
    unlisten<&menu::onSubMenuMouseLeave>(e, MOUSE_MOVE_LEAVE, this);
    e->removePopUpMenu();
    if (widget* arrow = e->getSubMenuArrow()) {
        // The id is copied and the item's pointer cleared before the erase, because neither the
        // arrow nor a reference into it may be used afterwards.
        const std::string arrowId = arrow->getId();
        e->setSubMenuArrow(nullptr);
        if (controller->isValid(arrowId)) {
            if (eraseNow) {
                controller->erase(arrowId);
            } else {
                arrow->disconnect();
                controller->eraseAfter(arrowId);
            }
        }
    }
    // A hover delay still running for this entry would open a menu that it no longer has.
    if (subMenuItem == e)
        subMenuItem = nullptr;
    e->setCaptionAutosize(std::string(e->getCaption()), true);
    e->refresh();
}

bool menu::convertSubmenuToItem(item* e)
{
    if (!e || e->getFlags().isNotFlagSet(HAS_SUB_MENU) || e->getItemOf() != this)
        return false;
    unlinkSubMenu(e, true);
    makePlainEntry(e);
    computeAutoSize();
    refreshWindow();
    return true;
}

bool menu::convertSubmenuToItem(int index) { return convertSubmenuToItem(asItem(getWidget(index))); }

unsigned menu::getSubMenusCount() const
{
    unsigned n = 0;
    if (contentWidget)
        for (widget* w : contentWidget->getChildren())
            if (w->getFlags().isFlagSet(HAS_SUB_MENU))
                ++n;
    return n;
}

bool menu::isMyMenu(const menu* m, int depth) const
{
    // Tells whether m can be reached through the sub-menus of this menu, at any level down to
    // MAX_DEPTH. If A opens B and B opens C, A.isMyMenu(C) is true and C.isMyMenu(A) is false. The
    // menu itself is not compared, which is why convertItemToSubmenu tests sub == this separately.
    if (!m || !contentWidget || depth > MAX_DEPTH)
        return false;
    for (widget* w : contentWidget->getChildren()) {
        if (w->getFlags().isNotFlagSet(HAS_SUB_MENU))
            continue;
        const menu* sub = asMenu(w->getPopUpMenuPointer());
        if (sub == m || (sub && sub->isMyMenu(m, depth + 1)))
            return true;
    }
    return false;
}

void menu::onRemove(widget* w, bool flag)
{
    // The base call clears the item's container link, so the steps below go by flags and not by
    // getItemOf.
    listwidget::onRemove(w, flag);
    if (!w)
        return;
    if (w == subMenuItem)
        subMenuItem = nullptr;
    if (w->getFlags().isFlagSet(MENU_ENTRY)) {
        w->getFlags().clearFlag(MENU_ENTRY);
        unlisten<&menu::onSimpleTextClick>(w, MOUSE_LEFT_CLICK, this);
    }
    if (item* it = asItem(w); it && it->getFlags().isFlagSet(HAS_SUB_MENU))
        unlinkSubMenu(it, true);
    if (w->getRedirect() == this)
        w->setRedirect(nullptr);
    refreshWindow();
}

void menu::onRemoveAndDelete(widget* w)
{
    // Drops a running hover delay, so that updateWidget does not open a sub-menu from an entry
    // waiting to be erased.
    if (w == subMenuItem)
        subMenuItem = nullptr;
}

void menu::collapseSeparator()
{
    if (!contentWidget)
        return;
    const std::vector<widget*> entries = contentWidget->getChildren();
    // Starts from all separators shown, so that one hidden by an earlier call comes back when its
    // neighbours have changed. This also shows a separator that was hidden by hand.
    for (widget* w : entries)
        if (w->getClass() == WC_SEPARATOR)
            w->visible = true;
    bool afterSeparator = false;
    bool first = true;
    widget* lastShown = nullptr;
    // Hidden entries are passed over, so two separators with only hidden entries between them
    // count as adjacent. Example with separators written as S: S, A, S, S, B, S. The first S is
    // hidden as the first shown entry, the fourth because it follows another S, and the last after
    // the loop. A, S, B remain.
    for (widget* w : entries) {
        if (!w->visible.cV())
            continue;
        const bool isSeparator = w->getClass() == WC_SEPARATOR;
        if (first) {
            first = false;
            if (isSeparator) {
                w->visible = false;
                continue;
            }
        }
        if (!isSeparator) {
            afterSeparator = false;
        } else if (afterSeparator) {
            w->visible = false;
            continue;
        } else {
            afterSeparator = true;
        }
        lastShown = w;
    }
    // Nothing follows a separator that ends the menu.
    if (lastShown && lastShown->getClass() == WC_SEPARATOR)
        lastShown->visible = false;
    computeAutoSize();
}

// --- size ----------------------------------------------------------------------------------

void menu::computeAutoSize()
{
    if (!contentWidget || contentWidget->getChildren().empty())
        return;
    // Items lay themselves out first, since the menu's size is taken from theirs.
    for (widget* w : contentWidget->getChildren())
        if (w->getClass() == WC_ITEM)
            w->refresh();
    float w = 0, h = 0;
    // A vertical menu is as wide as its widest entry and as high as all of them together; a
    // horizontal one the other way round.
    if (orientation == WO_VERTICAL) {
        w = computeSlavesMaxWidth();
        h = computeSlavesHeight();
    } else {
        w = computeSlavesWidth();
        h = computeSlavesMaxHeight();
    }
    w += margin.x + margin.y;
    h += margin.z + margin.w;
    // A menu cut to its area scrolls: room for the scroll bar beside the
    // entries, though never wider than the area, or the bar would push the
    // menu out of it sideways.
    if (heightLimit > 0 && h > heightLimit) {
        h = heightLimit;
        if (enabledScrollbar && orientation == WO_VERTICAL)
            w += arrowSize + 5;
        if (widthLimit > 0 && w > widthLimit)
            w = widthLimit;
    }
    setSize(w, h);
}

void menu::computeOrientation()
{
    widgetgroup::computeOrientation();
    if (!contentWidget)
        return;
    for (widget* w : contentWidget->getChildren())
        if (w->getClass() == WC_ITEM && w->getFlags().isFlagSet(HAS_SUB_MENU))
            if (widget* arrow = static_cast<item*>(w)->getSubMenuArrow())
                arrow->adjustUV(orientation == WO_VERTICAL ? 32 : 48, 48);
}

// --- showing and closing -----------------------------------------------------------------

void menu::area(float& width, float& height)
{
    // Inside a window the menu is kept within that window. Otherwise the canvas counts, or the
    // desktop when there is none. The target size is preferred, and the canvas's own size is used
    // when the target has no extent yet. With no canvas at all the area is 0 by 0.
    if (widget* win = isChildOfClassId(WC_WINDOW)) {
        width = win->getWidth();
        height = win->getHeight();
        return;
    }
    canvas* c = getCanvas();
    if (!c)
        c = controller->getDesktop();
    width = c ? static_cast<float>(c->targetWidth.cV()) : 0;
    height = c ? static_cast<float>(c->targetHeight.cV()) : 0;
    if (c && (width <= 0 || height <= 0)) {
        width = c->getWidth();
        height = c->getHeight();
    }
}

void menu::show(float x, float y)
{
    // Sub-menus left open from an earlier showing are closed before the menu is placed anew.
    closeAllSubMenu();
    visible = true;
    onBeforeMenuShow(nullptr);
    float areaW = 0, areaH = 0;
    area(areaW, areaH);
    // The whole height first; a menu taller than its area is cut to it.
    heightLimit = 0;
    widthLimit = 0;
    computeAutoSize();
    // An area height of 0 means that it is unknown, and the menu is then not cut.
    if (size.y > areaH && areaH > 0) {
        heightLimit = areaH;
        widthLimit = areaW;
        computeAutoSize();
    }

    float w = size.x, h = size.y;
    // The menu is placed and measured once more, and the final place is worked out from the size
    // it has then.
    setPosition(x + w > areaW ? x - w : x, y + h > areaH ? y - h : y);
    computeAutoSize();
    w = size.x;
    h = size.y;
    // A menu that would cross the far edge is put on the other side of the point. In an area of
    // 800 by 600, a menu of 200 by 300 asked for at (700, 400) goes to (500, 100).
    float a = x + w > areaW ? x - w : x;
    float b = y + h > areaH ? y - h : y;
    // If the other side does not fit either, the menu is centred. With height 300 in an area of
    // 400, y = 200 first gives -100 and then 50.
    if (b < 0 && areaH >= h)
        b = (areaH - h) / 2;
    if (a < 0 && areaW >= w)
        a = (areaW - w) / 2;
    // A menu cut to the area's height fills it, so it can only start at the top.
    if (heightLimit > 0)
        b = 0;
    setPosition(a, b);
    refreshWindow();

    // One pop-up is held at a time. If the holder is related to this menu, as opener or as
    // sub-menu, it keeps the slot, so opening a sub-menu does not close its parent. An unrelated
    // pop-up is closed.
    eventSchedule& slot = controller->getSchedule();
    if (slot.getPopUp() == this)
        return;
    if (widget* open = slot.getPopUp()) {
        if (menu* m = asMenu(open)) {
            if (!isMyMenu(m) && !m->isMyMenu(this)) {
                // The slot is emptied here and not left to close, because a menu marked
                // notClosable would keep it.
                if (slot.getPopUp() == m)
                    slot.setPopUp(nullptr);
                m->close();
            }
        } else {
            slot.setPopUp(nullptr);
            open->close();
        }
    }
    if (!slot.getPopUp())
        slot.setPopUp(this);
    gotoInFirstPlane();
    enableTimeBySticky();
}

void menu::close()
{
    if (notClosable.cV() == false) {
        if (controller->getSchedule().getPopUp() == this)
            controller->getSchedule().setPopUp(nullptr);
        visible = false;
    }
    // Also runs for a notClosable menu: it stays visible, but its sub-menus are closed and its
    // timers reset.
    searchPopToClose();
    closeAllSubMenu();
    subMenuItem = nullptr;
    stickyElapsed = 0;
    stickyTiming = false;
    refreshWindow();
}

void menu::closeAllSubMenu(int depth)
{
    if (depth > MAX_DEPTH)
        return;
    // Every menu opened from anywhere inside this one, and what they opened.
    std::vector<widget*> stack = getChildren();
    // Walks all widgets inside this menu with an explicit stack, not only the direct entries,
    // because any of them may have a pop-up. For a menu the deeper levels are closed before the
    // menu itself. MAX_DEPTH bounds the recursion.
    while (!stack.empty()) {
        widget* w = stack.back();
        stack.pop_back();
        for (widget* child : w->getChildren())
            stack.push_back(child);
        widget* opened = w->getPopUpMenuPointer();
        if (!opened || opened == this)
            continue;
        if (menu* m = asMenu(opened)) {
            m->closeAllSubMenu(depth + 1);
            if (m->visible.cV())
                m->close();
        } else if (opened->visible.cV()) {
            opened->close();
        }
    }
}

void menu::onSimpleTextClick(const inputEvent*)
{
    eventSchedule& slot = controller->getSchedule();
    if (widget* open = slot.getPopUp()) {
        // The slot may hold the outermost menu of the chain and not this one. It is emptied before
        // close is called, so that even a notClosable holder gives it up.
        slot.setPopUp(nullptr);
        open->close();
    }
    if (!notClosable.cV())
        visible = false;
    searchPopToClose();
    closeAllSubMenu();
    refreshWindow();
    // Besides hiding the menu, close resets the running hover delay and the sticky count, which
    // the steps above do not do for this menu.
    close();
}

void menu::onSubMenuMouseEnter(const inputEvent* ev)
{
    widget* e = ev ? ev->widget : nullptr;
    if (!e)
        return;
    menu* sub = asMenu(e->getPopUpMenuPointer());
    if (!sub)
        return;
    // Back on the entry that opened it: the open sub-menu stays.
    if (sub->visible.cV()) {
        sub->disableTimeBySticky();
        return;
    }
    // The pointer moving onto the entry's own parts keeps its delay running.
    if (subMenuItem == e)
        return;
    const float sw = sub->getWidth(), sh = sub->getHeight();
    canvas* desk = controller->getDesktop();
    const float deskW = desk ? static_cast<float>(desk->targetWidth.cV()) : 0;
    const float deskH = desk ? static_cast<float>(desk->targetHeight.cV()) : 0;
    point3f p = e->getAbsolutePos();
    const float ew = e->getWidth(), eh = e->getHeight();
    float x = 0, y = 0;
    if (orientation == WO_VERTICAL) {
        // The menu is positioned relative to its window when it is inside one, so the absolute
        // position is converted.
        if (widget* win = e->isChildOfClassId(WC_WINDOW)) {
            const point3f o = win->getAbsolutePos();
            p.x -= o.x;
            p.y -= o.y;
        }
        // Prefers the right side and falls back to the left. On a desktop 1920 wide, an entry at x
        // = 1700 of width 150 with margins of 4 gives right = 1854; a sub-menu 200 wide would end
        // at 2054, so x becomes 1700 - 200 - 4 = 1496.
        const float right = p.x + ew + margin.y;
        const float left = p.x - sw - margin.x;
        x = deskW >= right + sw ? right : left;
        // Below the entry if the sub-menu fits there, otherwise above the entry's top edge.
        y = deskH >= p.y + eh + sh ? p.y + eh : p.y - sh;
    } else {
        x = deskW >= p.x + sw ? p.x : p.x - sw;
        const point3f m = getAbsolutePos();
        // A horizontal menu opens its sub-menus above itself when there is room, and below
        // otherwise.
        y = m.y - sh >= 0 ? m.y - sh : m.y + getHeight();
    }
    // Nothing is shown yet: the position is kept until updateWidget finds the deadline reached.
    // Only one entry can be waiting, so entering another opener replaces it.
    subMenuItem = e;
    subMenuX = x;
    subMenuY = y;
    subMenuDeadline = now() + HOVER_MS;
    disableTimeBySticky();
}

void menu::onSubMenuMouseLeave(const inputEvent* ev)
{
    // Leaving the entry before the deadline cancels the opening.
    subMenuItem = nullptr;
    // A sticky sub-menu counts from the moment the pointer leaves its entry
    // (going into the sub-menu stops the count again).
    widget* e = ev ? ev->widget : nullptr;
    if (menu* sub = e ? asMenu(e->getPopUpMenuPointer()) : nullptr; sub && sub->visible.cV() && sub->sticky.cV())
        sub->enableTimeBySticky();
}

void menu::onMouseEnter(const inputEvent*) { disableTimeBySticky(); }

void menu::onMouseLeave(const inputEvent*)
{
    if (sticky.cV())
        enableTimeBySticky();
}

void menu::setStickyTiming(bool on)
{
    // Restarts or stops the count for this menu and for each menu that led to it. If A opened B
    // and B opened C, a call on C also resets B and A, so a parent does not time out while the
    // pointer is in its sub-menu. The walk ends at a menu that was not opened from a menu entry.
    menu* m = this;
    for (int depth = 0; m && depth <= MAX_DEPTH; ++depth) {
        m->stickyElapsed = 0;
        m->stickyCountedTo = m->now();
        m->stickyTiming = on;
        widget* owner = m->popUpOwner;
        if (!owner || owner->getClass() != WC_ITEM || !static_cast<item*>(owner)->isAMenuItem())
            break;
        m = asMenu(static_cast<item*>(owner)->getItemOf());
    }
}

void menu::updateWidget(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc)
{
    widgetgroup::updateWidget(rc, uc);
    const unsigned t = uc ? uc->totalTime.cV() : now();
    if (subMenuItem && t >= subMenuDeadline) {
        widget* e = subMenuItem;
        // Cleared before anything is opened, so each delay fires only once. Sub-menus already open
        // are closed first, so that the new one replaces its sibling.
        subMenuItem = nullptr;
        closeAllSubMenu();
        e->showPopUpMenu(subMenuX, subMenuY);
        // The pointer still rests on the entry: the sub-menu has not been
        // left, so it does not count towards closing yet.
        if (menu* sub = asMenu(e->getPopUpMenuPointer()))
            sub->disableTimeBySticky();
        refreshWindow();
    } else if (subMenuItem) {
        // A pointer at rest brings no input: the window keeps updating
        // until the delay has run out.
        refreshWindow();
    }
    if (sticky.cV() && stickyTiming) {
        // Only the time since the count started: the update that follows a
        // rest spans the whole rest, most of it before the menu was even
        // shown.
        if (t > stickyCountedTo)
            stickyElapsed += t - stickyCountedTo;
        stickyCountedTo = t;
        if (stickyElapsed >= STICKY_MS)
            close();
        // Keeps updates coming while the count runs, since a resting pointer causes none.
        refreshWindow();
    }
}

// --- descriptors ----------------------------------------------------------------------------

bool menu::openAttrib(const IO::XML::xmlElement& e)
{
    widgetgroup::openAttrib(e);
    int v = 0;
    // A missing attribute gives false, so menus can be closed by default. Any non-zero number
    // reads as true; saveAttrib writes 1 or 0.
    notClosable = queryDescriptorInt(e, "NOTCLOSABLE", v) && v != 0;
    return true;
}

bool menu::saveAttrib(IO::XML::xmlElement* e)
{
    widgetgroup::saveAttrib(e);
    e->setAttribute("NOTCLOSABLE", notClosable.cV() ? 1 : 0);
    return true;
}

// --- factories ---------------------------------------------------------------------------------

menu* guiController::addMenu(const std::string& id, GUI::window* win) { return create<menu>(id, win); }
menu* guiController::addMenu(GUI::window* win) { return addMenu(getUniqueId(), win); }
// The string overloads above rely on the null result for an unknown id, which they pass on as a
// failed call.
menu* guiController::getMenu(const std::string& id) { return getWidgetAs<menu>(id, WC_MENU); }
const menu* guiController::getMenu(const std::string& id) const { return getWidgetAs<menu>(id, WC_MENU); }

} // namespace VYR::GUI
