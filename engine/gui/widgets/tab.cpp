/*
 * Keeps heads and bodies in two vectors where one index names a tab, and shows the body that
 * currentTab names. addTab builds the parts, stores the index in the head's value and then assigns
 * currentTab; a click copies that value back into currentTab. The field's handler asks for a
 * refresh and raises TAB_CHANGE. doRefresh does the layout: it resets all heads, places them in a
 * row, then marks the current one and fits its body below. Entries are set to null but not erased,
 * so an index stays good for as long as the tab control lives.
 */
#include "engine/gui/widgets/tab.h"

#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;

namespace {

// A head is its item and this much around it; heads stand this far apart.
constexpr float HEAD_PADDING = 10;
// The gap follows each shown head, the last one too, both in headsWidth and in doRefresh.
constexpr float HEAD_GAP = 2;

// A head's caption drawn highlighted lies on the caption label's highlight,
// or, where that is see-through, on the item's, or else on the head. Of the
// two text colours the head's item has, the highlighted one is kept unless
// the normal one stands out more there: the default highlighted text is
// white, which all but vanishes on the light highlight of an item.
void keepCaptionReadable(panel* head, item* e)
{
    // The surfaces are tried from the bottom up, and a later one that is at least half opaque
    // (alpha 128 or more) replaces the one before.
    widget* label = e->getCaptionLabel();
    CORE::color under = head->getColorNormal();
    if (e->getColorHighlighted().a >= 128)
        under = e->getColorHighlighted();
    if (label && label->getColorHighlighted().a >= 128)
        under = label->getColorHighlighted();
    const CORE::color normal = e->getTextColorNormal();
    // On equal contrast the highlighted colour stays. Once replaced, both colours are the same, so
    // later refreshes change nothing until another highlighted colour is set.
    if (widget::contrast(normal, under) > widget::contrast(e->getTextColorHighlighted(), under))
        e->setTextColorHighlighted(normal);
}

} // namespace

tab::tab(SYSTEM::winBase* window) : widget(window)
{
    widgetClass = WC_TAB;
    size = point3f(200, 200, 1);
    margin = point4f(0, 0, 0, 0);
    setjustColor(WCC_ITEM);
    currentHandler
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&tab::onCurrentTabChange>(this));
    currentTab.registerEventOnChangeValue(currentHandler);
    currentTab = -1;
    visiblePanelBody = true;
}

tab::~tab() = default;

bool tab::config()
{
    bodyHandler
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&tab::onVisiblePanelBodyChange>(this));
    visiblePanelBody.registerEventOnChangeValue(bodyHandler);
    // Heads and bodies that go are forgotten.
    controller->addDeathWatcher(this);
    return true;
}

void tab::forget(widget* dead)
{
    widget::forget(dead);
    // Both vectors hold one entry per tab, so one index serves both. Erasing an entry would shift
    // the later ones, while each head's value still holds the index it was given: with tab 1 of
    // three gone, the head with value 2 would name a place past the end.
    for (std::size_t i = 0; i < tabHeads.size(); ++i) {
        if (tabHeads[i] == dead || tabBodies[i] == dead) {
            // The pair stays indexed; the part that went is no longer named.
            if (tabHeads[i] == dead)
                tabHeads[i] = nullptr;
            if (tabBodies[i] == dead)
                tabBodies[i] = nullptr;
        }
    }
}

bool tab::addTab(const std::string& caption, GUI_ICON icon, const std::string& tooltip, int iconSize)
{
    return addTab(caption, iconToIdTexture(icon), tooltip, iconSize);
}

bool tab::addTab(const std::string& caption, const std::string& iconTextureId, const std::string& tooltip, int iconSize)
{
    item* e = controller->addItem(controller->getUniqueId(), nullptr);
    if (!e)
        return false;
    e->setCaptionAutosize(caption, true);
    e->setToolTip(tooltip);
    e->setItemIcon(iconTextureId);
    e->setItemSizeIcon(iconSize);
    // The item starts out with the tab's own text colours and font, and is registered as a
    // follower of both.
    addTextColorFollower(e);
    addFontFollower(e);
    e->setTextColorDisabled(textColorDisabled);
    e->setTextColorDown(textColorDown);
    e->setTextColorHighlighted(textColorHighlighted);
    e->setTextColorNormal(textColorNormal);
    e->setIdFont(getIdFont(), true);

    panel* head = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!head)
        return false;
    // The click handler sits on the head and reads the index from the event's widget, so the item
    // that covers most of the head redirects to it.
    e->connect(head, true);
    e->setRedirect(head);
    head->visible.connect(&e->visible, true);
    head->connect(this, true);
    tabHeads.push_back(head);
    // Counted after the push, so the first head gets 0. onTabClick turns this number back into
    // currentTab.
    head->value = static_cast<float>(tabHeads.size() - 1);
    auto click = inputEventDelegate::fromMethod<&tab::onTabClick>(this);
    head->registerInputEventCallBack(MOUSE_LEFT_CLICK, click);

    panel* body = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!body) {
        // The null keeps the two vectors equally long, so that the next tab's head and body share
        // an index again. currentTab stays as it was.
        tabBodies.push_back(nullptr);
        return false;
    }
    body->connect(this, true);
    tabBodies.push_back(body);
    // Assigned only once head and body are both stored: the change handler leads to doRefresh,
    // which ignores an index that tabBodies does not have yet.
    currentTab = static_cast<int>(tabHeads.size() - 1);
    return true;
}

// Null also for a body that could not be made or has gone since, so callers must test even an
// index in range.
panel* tab::getPanelTab(unsigned i) const { return i < tabBodies.size() ? tabBodies[i] : nullptr; }

panel* tab::getHeadTab(unsigned i) const { return i < tabHeads.size() ? tabHeads[i] : nullptr; }

item* tab::getItemTab(unsigned i) const
{
    panel* head = getHeadTab(i);
    if (!head)
        return nullptr;
    // The head may get other children; the first one of class WC_ITEM counts.
    for (widget* child : head->getChildren())
        if (child->getClass() == WC_ITEM)
            return static_cast<item*>(child);
    return nullptr;
}

void tab::addWidgetToTab(unsigned i, widget* w)
{
    if (panel* body = getPanelTab(i); body && w)
        w->connect(body, true);
}

// The refresh closes or opens the gap in the row. currentTab is not touched, so hiding the current
// head leaves its body shown.
void tab::hideItemTab(unsigned i, bool shown)
{
    if (panel* head = getHeadTab(i)) {
        // The head's field follows its item's.
        if (item* e = getItemTab(i))
            e->visible = shown;
        head->visible = shown;
        refresh();
    }
}

void tab::setTabShadow(unsigned i, WIDGET_SHADOW s)
{
    if (panel* body = getPanelTab(i))
        body->setShadow(s);
}

void tab::removeTabMargin(unsigned i)
{
    if (panel* body = getPanelTab(i)) {
        // The margin is written through a reference, which tells the body nothing; it has to be
        // asked to work out its place again.
        body->getMargin() = point4f(0, 0, 0, 0);
        body->sizePositionChanged();
    }
}

void tab::onTabClick(const inputEvent* e)
{
    if (e && e->widget)
        currentTab = static_cast<int>(e->widget->value.cV());
}

void tab::onCurrentTabChange()
{
    refresh();
    onTabChange();
}

void tab::onTabChange() { raiseEvent(TAB_CHANGE); }

float tab::headsWidth() const
{
    float x = 0;
    // An item is found only under a head that still exists, so tabHeads[i] needs no test for null
    // here.
    for (std::size_t i = 0; i < tabHeads.size(); ++i)
        if (item* e = getItemTab(static_cast<unsigned>(i)); e && tabHeads[i]->visible.cV())
            x += e->getWidth() + HEAD_PADDING + HEAD_GAP;
    return x;
}

void tab::doRefresh()
{
    widget::doRefresh();
    const int current = currentTab.cV();
    // Nothing is laid out while no tab is current. Past this test both vectors are known to hold
    // an entry at current, and so also a first one.
    if (current < 0 || current >= static_cast<int>(tabBodies.size()))
        return;
    for (panel* body : tabBodies)
        if (body)
            body->visible = false;
    if (visiblePanelBody.cV() && tabBodies[current])
        tabBodies[current]->visible = true;

    // Items 50 and 70 wide give heads of 60 and 80, placed at 0 and 62; x ends at 144, the same
    // sum headsWidth returns.
    float x = 0;
    for (std::size_t i = 0; i < tabHeads.size(); ++i) {
        panel* head = tabHeads[i];
        item* e = getItemTab(static_cast<unsigned>(i));
        if (!head || !e)
            continue;
        // Highlight is taken from every head, since the one that was current before is not
        // remembered; the current one gets it back below.
        e->getFlags().clearFlag(FORCED_HIGHLIGHT);
        e->doNormal();
        if (widget* label = e->getCaptionLabel()) {
            label->getFlags().clearFlag(FORCED_HIGHLIGHT);
            label->doNormal();
        }
        keepCaptionReadable(head, e);
        // The item is refreshed before it is measured, because the head takes its size from it.
        e->doRefresh();
        head->setSize(e->getWidth() + HEAD_PADDING, e->getHeight() + HEAD_PADDING);
        head->setShadow(headShadowNormal);
        e->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
        e->getLayout().setVerticalAlignment(layout::V_CENTER, 0, false);
        head->getLayout().setVerticalAlignment(layout::V_TOP, 2, false);
        head->getLayout().setHorizontalAlignment(layout::H_LEFT, x, false);
        // A hidden head is given a place as well but does not move x on, so the next head takes
        // the same place.
        if (head->visible.cV())
            x += head->getSizeMember().x + HEAD_GAP;
    }

    // After the loop, as it overrides what the loop set for this head: offset 0 from the top edge
    // where the others have 2, and the selected shadow.
    panel* head = tabHeads[current];
    if (item* e = getItemTab(static_cast<unsigned>(current)); head && e) {
        head->getLayout().setVerticalAlignment(layout::V_TOP, 0, false);
        head->setShadow(headShadowSelected);
        e->getFlags().setFlag(FORCED_HIGHLIGHT);
        e->doHighlighted();
        if (widget* label = e->getCaptionLabel()) {
            label->getFlags().setFlag(FORCED_HIGHLIGHT);
            label->doHighlighted();
        }
    }
    if (panel* body = tabBodies[current]) {
        // The first head's height stands for the whole row: an item 16 high makes a head of 26,
        // and the body fills the tab's height less 26. If the first head has gone, nothing is
        // taken off.
        const float firstHead = tabHeads.front() ? tabHeads.front()->getSizeMember().y : 0;
        body->getLayout().setHorizontalAlignment(layout::H_CENTER, 0, false);
        body->getLayout().setVerticalAlignment(layout::V_BOTTOM, 0, false);
        body->getLayout().setHeightSizeLayout(layout::HT_FILL, -firstHead, false);
        body->getLayout().setWidthSizeLayout(layout::W_FILL, 0, false);
    }
}

// --- factories --------------------------------------------------------------------

tab* guiController::addTab(const std::string& id, GUI::window* win) { return create<tab>(id, win); }
tab* guiController::addTab(GUI::window* win) { return addTab(getUniqueId(), win); }
tab* guiController::getTab(const std::string& id) { return getWidgetAs<tab>(id, WC_TAB); }
const tab* guiController::getTab(const std::string& id) const { return getWidgetAs<tab>(id, WC_TAB); }

} // namespace VYR::GUI
