/*
 * Keeps the widgets of one engine window in a store by id and drives them. store registers a
 * widget and erase removes it, directly or later through eraseQueue, while forgetWidget clears the
 * plain pointers kept elsewhere. update runs posted work, input, tooltips and the updates of the
 * roots; renderPass draws the same roots and then carries out the queued erasures. Both hold the
 * GUI lock. init has to run first, since the desktop canvas it makes carries the enabled state,
 * the callbacks and the pop-up menus.
 */
#include "engine/gui/guiController.h"

#include "engine/gui/canvas.h"
#include "engine/gui/panel.h"
#include "engine/gui/rendererPainter.h"
#include "engine/gui/widgets/button.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/dropFileEvent.h"
#include "engine/system/inputContext.h"
#include "engine/system/transformMouseEvent.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"
#include "platform/win/waits.h"

#include <cmath>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;

namespace {

// Indexed by colour class. The names become part of descriptor element names such as WCC_BUTTON_0,
// so after a change here saved colour tables no longer match for that class.
const char* const colorClassNames[WCC_COUNT] = {"BUTTON", "CHECK_RADIO", "BUTTON_ARROW", "INPUT_AREA", "MENU", "BAR",
    "PANEL", "CURSOR_SLIDER", "BUTTON_RESTORE", "BUTTON_CLOSE", "ARROW", "WINDOW_CLIENT_AREA", "WINDOW_BORDER", "TEXT",
    "ITEM", "SEPARATOR", "ICON", "TOOLTIP", "CUSTOM_WIDGET"};

// Schema 0, as 0xRRGGBBAA per class and state.
const std::uint32_t defaultColors[WCC_COUNT][WCS_COUNT] = {
    {0xC0C0C0FF, 0xE6E6E6FF, 0x414141FF, 0x5C5C5CFF},
    {0xFFFFFFFF, 0xE6E6E6FF, 0x414141FF, 0x5C5C5CFF},
    {0xA9DBF6FF, 0xE3F4FCFF, 0x414141FF, 0x6FCAF0FF},
    {0xFFFFFFFF, 0x818181FF, 0x414141FF, 0xFFFFFFFF},
    {0xD7D7D7FF, 0xFFFFFFFF, 0x414141FF, 0xFFFFFFFF},
    {0xA9DBF6FF, 0xFFFFFFFF, 0x414141FF, 0xFFFFFFFF},
    {0xD2D2D2FF, 0xFFFFFFFF, 0x464646FF, 0xFFFFFFFF},
    {0x5959FFFF, 0xAAAAFFFF, 0x414141FF, 0x7F7FFFFF},
    {0x59FF59FF, 0xAAFFAAFF, 0x414141FF, 0x7FFF7FFF},
    {0xFF5959FF, 0xFFAAAAFF, 0x414141FF, 0xFF7F7FFF},
    {0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xC0C0FFFF, 0xAAAAFFFF, 0x414141FF, 0x7F7FFFFF},
    {0x060606FF, 0xFFFFFFFF, 0x9D9D9DFF, 0xFFFFFFFF},
    {0xFFFFFF00, 0xA9DBF6FF, 0xFFFFFF00, 0x6FCAF0FF},
    {0xFFFFFFFF, 0xFFFFFFFF, 0x414141FF, 0xFFFFFFFF},
    {0xFFFFFFFF, 0xFFFFFFFF, 0x0000004B, 0xFFFFFFFF},
    {0xFFFFE1FF, 0xFFFFE1FF, 0xFFFFE1FF, 0xFFFFE1FF},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
};

const char* const skinIds[5]
    = {"GUI_DEFAULT_SKIN", "GUI_XP_SKIN", "GUI_PLASTIQUE_SKIN", "GUI_RAG_SKIN", "GUI_IBRID_SKIN"};

guiController* controllerOf(SYSTEM::winMain* w) { return new guiController(w); }

// Engine windows made after the GUI library is linked in get a controller.
const bool installed = (guiController::install(), true);

} // namespace

const char* colorClassName(int colorClass)
{
    return colorClass >= 0 && colorClass < WCC_COUNT ? colorClassNames[colorClass] : "";
}

// Runs during static initialisation through the constant installed, so it should not rely on
// global objects that another source file sets up.
void guiController::install()
{
    SYSTEM::windowGui::setFactory([](SYSTEM::winMain* w) -> SYSTEM::windowGui* { return controllerOf(w); });
}

const char* guiController::skinTextureIdOf(int skin) { return skin >= 0 && skin < 5 ? skinIds[skin] : ""; }

guiController::guiController(SYSTEM::winMain* w)
    : windowGui(w)
    , engineWindow(w)
    , schedule(this)
    , painter(std::make_unique<nullPainter>())
{
    (void)installed;
    // A controller can be made without a window, which is why methods here test engineWindow and
    // the contexts before using them.
    if (w) {
        renderingContext = w->getRenderingContext();
        updateContext = w->getUpdateContext();
        inputContext = w->getInputContext();
    }
    fonts = renderingContext ? renderingContext->getFontStorage() : nullptr;
    // ownFonts keeps the fallback storage alive; fonts is only a plain pointer to it or to the
    // rendering context's storage, and is not null from here on.
    if (!fonts) {
        ownFonts = std::make_unique<fontStorage>(nullptr);
        fonts = ownFonts.get();
    }
    setColorSchema(0);
    setSkin(GUI_XP_SKIN);
}

// discard runs in the destructor body, while all members still exist, because widgets being
// destroyed may reach back into the controller.
guiController::~guiController() { discard(); }

void guiController::setPainter(std::unique_ptr<guiPainter> p)
{
    // Null is replaced by a nullPainter, so renderPass can use painter without a test.
    // painterChosen keeps init from putting the renderer's painter in its place.
    painter = p ? std::move(p) : std::make_unique<nullPainter>();
    painterChosen = true;
}

// --- life cycle ---------------------------------------------------------------

bool guiController::init()
{
    // Can be called again: desktop, title bar and tooltip are created only if absent.
    SYSTEM::guiLock lock(this);
    if (!painterChosen && renderingContext && renderingContext->getRenderer()) {
        painter = std::make_unique<rendererPainter>(renderingContext);
        painterChosen = true;
    }
    fonts->addFont("ID_FONT1", "Arial", 8, false, false);
    if (!desktop) {
        desktop = addCanvas("GUICONTROLLER_WIDGET_DESKTOP", nullptr);
        if (!desktop)
            return false;
        if (renderingContext)
            desktop->followViewport(
                renderingContext->x, renderingContext->y, renderingContext->width, renderingContext->height);
    }
    if (!fullScreenTitleBar)
        fullScreenTitleBar = makeFullScreenTitleBar();
    if (!tooltipWidget) {
        button* tip = addButton("GUICONTROLLER_WIDGET_TOOLTIPS", nullptr);
        if (tip) {
            tip->setTopMost(true);
            tip->visible = false;
            tip->setSkinAsToolTip();
        }
        tooltipWidget = tip;
    }
    // The list starts over with only the desktop, so canvases put in by addRoot before this call
    // have to be added again. Erasures still queued are dropped.
    roots.clear();
    roots.push_back(desktop);
    eraseQueue.clear();
    return true;
}

// Queues work for update, which runs it in the order posted and under the GUI lock. Only
// postedMutex is taken here, so another thread can post while a frame is being drawn.
void guiController::post(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(postedMutex);
    posted.push_back(std::move(fn));
    if (engineWindow)
        engineWindow->refresh();
}

void guiController::keepUpdating()
{
    if (engineWindow)
        engineWindow->dirtyUpdate = true;
}

void guiController::updateAfter(unsigned ms)
{
    if (engineWindow)
        engineWindow->refreshUpdateAfter(ms);
}

void guiController::update()
{
    SYSTEM::guiLock lock(this);
    std::list<std::function<void()>> work;
    {
        // The mutex is held for the swap only. A posted function that calls post would otherwise
        // lock a std::mutex its own thread already holds; its new work waits for the next update.
        std::lock_guard<std::mutex> postedLock(postedMutex);
        work.swap(posted);
    }
    for (auto& fn : work)
        fn();
    schedule.dispatch();
    if (tooltipPending && updateContext && updateContext->totalTime.cV() >= tooltipDeadline)
        showToolTip();
    // A pointer at rest sends nothing that would wake the window: while a
    // tooltip waits for its delay the update ticks go on by themselves.
    if (tooltipPending)
        keepUpdating();
    // Walks a copy, so a change to roots made by an update does not invalidate the loop's
    // iterator.
    for (widget* root : std::list<widget*>(roots)) {
        if (root->visible.cV()) {
            root->updateWidget(renderingContext, updateContext);
            root->postUpdate(renderingContext, updateContext);
        }
    }
}

void guiController::render() { renderPass(nullptr); }

bool guiController::renderArea(int x, int y, int width, int height)
{
    // The area comes in window coordinates and is moved into those of the viewport: with the
    // viewport at x = 100, an area at x = 150 starts at 50. refreshArea does the reverse.
    const int offsetX = renderingContext ? renderingContext->x.cV() : 0;
    const int offsetY = renderingContext ? renderingContext->y.cV() : 0;
    const clipRect area{static_cast<float>(x - offsetX), static_cast<float>(y - offsetY), static_cast<float>(width),
        static_cast<float>(height)};
    renderPass(&area);
    return true;
}

void guiController::refreshArea(const clipRect& r)
{
    if (!engineWindow)
        return;
    const int offsetX = renderingContext ? renderingContext->x.cV() : 0;
    const int offsetY = renderingContext ? renderingContext->y.cV() : 0;
    // Whole pixels, rounded outwards.
    const int x0 = static_cast<int>(std::floor(r.x)), y0 = static_cast<int>(std::floor(r.y));
    // The edges are rounded, not the width: x 10.6 and width 5.5 give edges 10 and 17, so 7
    // pixels. Rounding only the width up would give 6 and lose the last column.
    const int x1 = static_cast<int>(std::ceil(r.x + r.width)), y1 = static_cast<int>(std::ceil(r.y + r.height));
    engineWindow->refreshArea(offsetX + x0, offsetY + y0, x1 - x0, y1 - y0);
}

void guiController::renderPass(const clipRect* area)
{
    SYSTEM::guiLock lock(this);
    // Widgets waiting to come to the front are moved before drawing starts, so this does not
    // change the order in the middle of a pass.
    for (widget* w : frontQueue)
        widgetGotoInFirstPlane(w);
    frontQueue.clear();
    guiPainter& p = *painter;
    // The three pushes are matched by the three popState calls below, with the scissor inside
    // them. A push without its pop would carry state over into the next pass.
    p.pushSkin(skinTextureId, skinEnabled);
    p.pushAlpha();
    p.pushBlend();
    if (area)
        p.pushScissor(*area);
    for (widget* root : std::list<widget*>(roots)) {
        if (root->visible.cV()) {
            root->render(renderingContext);
            root->postRender(renderingContext);
        }
    }
    if (area)
        p.popScissor();
    p.popState(guiPainter::CHANNEL_TEXTURE0);
    p.popState(guiPainter::CHANNEL_ALPHA);
    p.popState(guiPainter::CHANNEL_BLEND);
    std::list<std::string> queue;
    // Erasing waits until the roots are drawn. The swap leaves eraseQueue empty, so ids queued by
    // destructors during the loop are kept for the next pass; isValid drops ids queued twice or
    // already erased.
    queue.swap(eraseQueue);
    for (const std::string& id : queue)
        if (widgets.isValid(id))
            erase(id);
}

bool guiController::discard()
{
    SYSTEM::guiLock lock(this);
    discarding = true;
    for (const char* id :
        {"GUICONTROLLER_WIDGET_DESKTOP", "GUICONTROLLER_WIDGET_FULLSCREENTITLEBAR", "GUICONTROLLER_WIDGET_TOOLTIPS"})
        if (widgets.isValid(id))
            erase(id);
    desktop = nullptr;
    fullScreenTitleBar = nullptr;
    tooltipWidget = nullptr;
    // Smallest id first; destructors only queue more erasures, so one
    // sorted pass per round empties the store.
    while (widgets.getEntryCount() > 0) {
        // Names are copied out first because erasing changes what an index refers to. For an id
        // that went meanwhile, erase just returns false.
        std::vector<std::string> ids;
        ids.reserve(static_cast<std::size_t>(widgets.getEntryCount()));
        for (int i = 0; i < widgets.getEntryCount(); ++i)
            ids.push_back(widgets.getName(i));
        std::sort(ids.begin(), ids.end());
        for (const std::string& id : ids)
            erase(id);
    }
    widgets.clear();
    roots.clear();
    eraseQueue.clear();
    frontQueue.clear();
    tooltipOwner = nullptr;
    tooltipShownFor = nullptr;
    tooltipPending = false;
    discarding = false;
    return true;
}

// --- general --------------------------------------------------------------------

void guiController::refresh()
{
    if (engineWindow)
        engineWindow->refresh();
}

// The enabled state is the desktop's. Without a desktop it reads false and setting it does
// nothing.
bool guiController::getEnable() const { return desktop && desktop->enabled.cV(); }

void guiController::setEnable(bool on)
{
    if (desktop)
        desktop->enabled = on;
}

bool guiController::erase(const std::string& id)
{
    if (!widgets.isValid(id))
        return false;
    // Keep the widget alive while the store forgets it: its destructor may
    // reach back into the store.
    SYSTEM::sharedPointer<widget> hold = widgets.getEntry(id);
    const bool ok = widgets.erase(id);
    // With the store and roots clear of it, the widget is destroyed when hold goes at the return,
    // unless something else still shares it. Code running inside a widget should use eraseAfter
    // for that widget.
    roots.remove(hold.get());
    return ok;
}

bool guiController::eraseAfter(const std::string& id)
{
    // Carried out at the end of the next renderPass. The result is true also for an id that does
    // not exist.
    eraseQueue.push_back(id);
    return true;
}

bool guiController::renameWidget(const std::string& oldId, const std::string& newId)
{
    // The store goes first: if it refuses, the widget keeps its old id and the two still agree.
    if (!widgets.renameEntry(oldId, newId))
        return false;
    widgets.getEntry(newId)->setId(newId);
    return true;
}

int guiController::getWidgetsCount() const { return widgets.getEntryCount(); }
bool guiController::isValid(const std::string& id) const { return widgets.isValid(id); }
const std::string& guiController::getUniqueId() { return widgets.getUniqueId(); }

std::uint32_t guiController::waitGuiMutex(std::uint32_t milliseconds) { return guiMutex.wait(milliseconds); }
bool guiController::releaseGuiMutex() { return windowGui::releaseGuiMutex(); }

widget* guiController::getDesktopWidget() { return desktop; }

bool guiController::refreshWidget(const std::string& id)
{
    widget* w = getWidget(id);
    if (!w)
        return false;
    w->refresh();
    return true;
}

void guiController::deliverDrop(widget* target, SYSTEM::sharedPointer<dropFileEvent>& event)
{
    if (target)
        target->invokedropFileEventDelegate(event);
}

void guiController::registerInputEventCallBack(EVENT_TYPE type, inputEventDelegate& d)
{
    // The desktop takes the callbacks for the whole controller, so one registered before init has
    // made it is dropped without notice. The drop-file registration below behaves the same.
    if (desktop)
        desktop->registerInputEventCallBack(type, d);
}

void guiController::unRegisterInputEventCallBack(EVENT_TYPE type, inputEventDelegate& d)
{
    if (desktop)
        desktop->unRegisterInputEventCallBack(type, d);
}

void guiController::registerDropFileEventCallBack(dropFileEventDelegate& d)
{
    if (desktop)
        desktop->registerDropFileEventCallBack(d);
}

void guiController::unRegisterDropFileEventCallBack(dropFileEventDelegate& d)
{
    if (desktop)
        desktop->unRegisterDropFileEventCallBack(d);
}

void guiController::addRoot(widget* w)
{
    // Roots are updated and drawn in list order, so a new one is drawn after the earlier ones. A
    // second entry would draw it twice.
    if (w && std::find(roots.begin(), roots.end(), w) == roots.end())
        roots.push_back(w);
}

// --- skins and colours ------------------------------------------------------------

void guiController::setSkin(int s)
{
    if (s >= 0 && s < 5) {
        skinTextureId = skinIds[s];
        skinEnabled = true;
    } else {
        skinTextureId.clear();
        skinEnabled = false;
    }
    // With skins off no id matches and getSkin gives 0, the same as for skin 0; only skinEnabled
    // tells the two apart.
    skin = getSkin();
    refresh();
}

int guiController::getSkin() const
{
    for (int s = 0; s < 5; ++s)
        if (skinTextureId == skinIds[s])
            return s;
    return 0;
}

const CORE::color& guiController::getColor(WIDGET_CLASS_COLOR colorClass, int state) const
{
    static const CORE::color none;
    if (colorClass < 0 || colorClass >= WCC_COUNT || state < 0 || state >= WCS_COUNT)
        return none;
    // The four states of a class lie side by side: class 6, state 2 is entry 26. setColor uses the
    // same formula.
    return colorTable[static_cast<int>(colorClass) * 4 + state];
}

void guiController::setColor(WIDGET_CLASS_COLOR colorClass, const CORE::color& c, int state)
{
    if (colorClass < 0 || colorClass >= WCC_COUNT || state < 0 || state >= WCS_COUNT)
        return;
    colorTable[static_cast<int>(colorClass) * 4 + state] = c;
    // Widgets are recoloured in order of id, whatever their order in the store. The walk is
    // repeated for each single colour, so filling the table with many widgets present costs one
    // sort and pass per entry.
    std::vector<std::pair<std::string, widget*>> inOrder;
    for (int i = 0; i < widgets.getEntryCount(); ++i)
        inOrder.emplace_back(widgets.getName(i), widgets.getEntry(i).get());
    std::sort(inOrder.begin(), inOrder.end());
    for (auto& [id, w] : inOrder)
        if (w && w->getUseSchemaColor())
            w->setjustColor(w->getClassColor());
    refresh();
}

void guiController::setColorSchema(GUI_COLOR_SCHEMA schema)
{
    colorSchema = schema;
    // A schema other than 0 is only recorded; the colour table keeps what it had.
    if (schema != 0)
        return;
    // Each class occurs once, so the finished table would be the same in any order; here class 14
    // is set between 2 and 3.
    static const int order[WCC_COUNT] = {0, 1, 2, 14, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18};
    for (int k : order)
        for (int s = 0; s < WCS_COUNT; ++s)
            setColor(static_cast<WIDGET_CLASS_COLOR>(k), CORE::color(defaultColors[k][s]), s);
}

// --- tooltips -------------------------------------------------------------------

namespace {
widget* tooltipOf(widget* w)
{
    // Follows redirects until a widget has tooltip text. The last widget of the chain comes back
    // even without text, so armToolTip tests the text again.
    while (w && w->getToolTip().empty() && w->getRedirect())
        w = w->getRedirect();
    return w;
}
} // namespace

void guiController::armToolTip(const inputEvent* e)
{
    widget* w = tooltipOf(e ? e->widget : nullptr);
    hideToolTip();
    if (!w || w->getToolTip().empty())
        return;
    tooltipOwner = w;
    // A wait already running keeps its deadline: if A is entered at 1000 and B during the wait,
    // B's text comes up at 1000 + TOOLTIP_DELAY_MS.
    if (!tooltipPending) {
        tooltipPending = true;
        tooltipDeadline = (updateContext ? updateContext->totalTime.cV() : 0) + TOOLTIP_DELAY_MS;
    }
}

void guiController::disarmToolTip(const inputEvent* e)
{
    widget* w = tooltipOf(e ? e->widget : nullptr);
    if (!w)
        return;
    // tooltipPending is left alone. If no other owner follows, the deadline brings showToolTip to
    // life without one, which only ends the wait and refreshes.
    if (w == tooltipOwner) {
        tooltipOwner = nullptr;
        hideToolTip();
    }
    // A shown tooltip goes with the pointer too, also when no other widget
    // takes the pointer next.
    if (w == tooltipShownFor) {
        tooltipShownFor = nullptr;
        hideToolTip();
    }
}

void guiController::hideToolTip()
{
    if (tooltipWidget && tooltipWidget->visible.cV())
        tooltipWidget->visible = false;
}

void guiController::showToolTip()
{
    // Cleared in every case, since update asks for further ticks as long as this is set.
    tooltipPending = false;
    if (tooltipOwner && tooltipWidget) {
        widget* owner = tooltipOwner;
        canvas* c = owner->getClass() == WC_CANVAS ? static_cast<canvas*>(owner) : owner->getCanvas();
        if (c && tooltipWidget->getCanvas() != c && tooltipWidget != c)
            tooltipWidget->connect(c, true);
        // The caption comes before getWidth and getHeight, as autosizing it sets the size that the
        // placement below works with.
        tooltipWidget->setCaptionAutosize(owner->getToolTip(), true);
        const float w = tooltipWidget->getWidth(), h = tooltipWidget->getHeight();
        const float mx = inputContext ? inputContext->getMouseX() : 0;
        const float my = inputContext ? inputContext->getMouseY() : 0;
        // The usual place is right of and above the pointer: at (100, 80) with height 20 the
        // tooltip goes to (116, 44). With height 80, y would be -16 and becomes 0.
        float x = mx + 16;
        float y = my - 16 - h;
        if (y < 0)
            y = 0;
        if (c) {
            // Past the right edge it moves left by its own width: in a canvas 800 wide, x 796 and
            // width 60 would end at 856, so x becomes 736.
            if (x + w > static_cast<float>(c->targetWidth.cV()))
                x -= w;
            if (y + h > static_cast<float>(c->targetHeight.cV()))
                y -= h;
        }
        tooltipWidget->setPosition(x, y);
        tooltipWidget->visible = true;
        widget::eventPointer e(new inputEvent(TOOLTIP_SHOW, owner, nullptr, mx, my, 0, 0, 0));
        // Noted before the event goes out, so disarmToolTip can still hide the tooltip after
        // tooltipOwner is cleared.
        tooltipShownFor = owner;
        owner->invokeDelegateAndRedirect(TOOLTIP_SHOW, e);
        tooltipOwner = nullptr;
    }
    refresh();
}

// --- input ----------------------------------------------------------------------

namespace {

// widget::getChildBelowMouse, passing over one widget and its children.
widget* childBelowMousePassingOver(widget* w, float x, float y, const widget* passed)
{
    // Children are tried from last to first, so the later one wins where two overlap, and each
    // child's own children come before the child. A child that is not pickable lets the pointer
    // through, but its children can still be hit.
    const std::vector<widget*> children = w->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        widget* child = *it;
        if (child == passed || !child->isInFocus(x, y))
            continue;
        if (widget* deeper = childBelowMousePassingOver(child, x, y, passed))
            return deeper;
        if (child->getFlags().isFlagSet(widget::PICKABLE))
            return child;
    }
    return nullptr;
}

} // namespace

widget* guiController::getWidgetBelowMouse(canvas* c, float x, float y)
{
    if (!c || !c->isInFocus(x, y))
        return nullptr;
    // A shown tooltip only tells: it may lie under the pointer (flipped at
    // the window's edges), and the pointer's presses go to what lies
    // beneath it, as they would without it.
    const widget* tip = tooltipWidget && tooltipWidget->visible.cV() ? tooltipWidget : nullptr;
    auto below
        = [&](widget* w) { return tip ? childBelowMousePassingOver(w, x, y, tip) : w->getChildBelowMouse(x, y); };
    // Topmost widgets are asked before the ordinary children, again last first. The canvas itself
    // is the answer only when nothing on it was hit.
    const std::list<widget*>& tops = c->getTopMost();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        widget* t = *it;
        if (t == tip || !t->isInFocus(x, y))
            continue;
        if (widget* deeper = below(t))
            return deeper;
        if (t->getFlags().isFlagSet(widget::PICKABLE))
            return t;
    }
    if (widget* child = below(c))
        return child;
    return c->getFlags().isFlagSet(widget::PICKABLE) ? c : nullptr;
}

widget* guiController::getWidgetBelowMouse(float x, float y)
{
    widget* found = nullptr;
    // Canvases without a transform come first; the transformed ones are asked only if that found
    // nothing or just the desktop. found stays the fallback, so a point over bare desktop still
    // gives the desktop.
    for (widget* root : roots) {
        if (root->getClass() != WC_CANVAS || static_cast<canvas*>(root)->isTransformed())
            continue;
        if ((found = getWidgetBelowMouse(static_cast<canvas*>(root), x, y)))
            break;
    }
    if (found && found != desktop)
        return found;
    for (widget* root : roots) {
        if (root->getClass() != WC_CANVAS || !static_cast<canvas*>(root)->isTransformed())
            continue;
        auto* c = static_cast<canvas*>(root);
        transformMouseEvent t(c, x, y);
        // The handlers can turn the window point into a point on the canvas by changing t, whose
        // coordinates are then used for the hit test.
        c->transformMouseEventDelegate.invoke(&t);
        if (widget* hit = getWidgetBelowMouse(c, t.x, t.y))
            return hit;
    }
    return found;
}

widget* guiController::getWidgetAt(float x, float y)
{
    // Unlike getWidgetBelowMouse, this looks at the desktop canvas alone, and a private desktop is
    // not returned.
    if (!desktop || !desktop->isInFocus(x, y))
        return nullptr;
    if (widget* w = desktop->getChildAt(x, y))
        return w;
    if (desktop->getFlags().isFlagSet(widget::PICKABLE) && !desktop->isPrivate())
        return desktop;
    return nullptr;
}

void guiController::simulateInputEvent(EVENT_TYPE type, SYSTEM::sharedPointer<inputEvent> event)
{
    if (!inputContext || !event)
        return;
    // An event meant for a window goes to the first picture box found in it, if there is one. The
    // shared event object itself is changed, so the caller sees the new target too.
    if (event->widget && event->widget->getClass() == WC_WINDOW) {
        std::vector<widget*> inner;
        event->widget->getChild(WC_PICTUREBOX, inner);
        if (!inner.empty())
            event->widget = inner.front();
    }
    // Nothing is delivered here; the event takes its turn in the queue at the next dispatch.
    inputContext->eventQueue.emplace_back(type, event);
}

bool guiController::setPopUpMenu(const std::string& menuId) { return desktop && desktop->setPopUpMenu(menuId, false); }

void guiController::removePopUpMenu()
{
    if (desktop)
        desktop->removePopUpMenu();
}

// --- z-order and destruction --------------------------------------------------------

void guiController::widgetGotoInFirstPlane(widget* w)
{
    if (w)
        w->gotoInFirstPlane();
}

// Must run before a widget's memory goes: it clears the plain pointers to it in the schedule, the
// input context, the lists and the controller's own members. A new member that points to a widget
// needs its line here too.
void guiController::forgetWidget(widget* w)
{
    schedule.forget(w);
    if (tooltipOwner == w)
        tooltipOwner = nullptr;
    if (tooltipShownFor == w)
        tooltipShownFor = nullptr;
    if (inputContext)
        inputContext->forgetWidget(w);
    frontQueue.remove(w);
    roots.remove(w);
    // Taken off first so that w is not told of its own end. The loop walks a copy because a
    // watcher may take itself off the list while being told.
    deathWatchers.remove(w);
    for (widget* watcher : std::list<widget*>(deathWatchers))
        watcher->forget(w);
    if (w == desktop)
        desktop = nullptr;
    if (w == tooltipWidget)
        tooltipWidget = nullptr;
    if (w == fullScreenTitleBar)
        fullScreenTitleBar = nullptr;
}

void guiController::addDeathWatcher(widget* w)
{
    if (w && std::find(deathWatchers.begin(), deathWatchers.end(), w) == deathWatchers.end())
        deathWatchers.push_back(w);
}

void guiController::removeDeathWatcher(widget* w) { deathWatchers.remove(w); }

// --- factories ------------------------------------------------------------------

widget* guiController::store(const std::string& id, widget* w, GUI::window* win)
{
    // The shared pointer takes ownership at once, so the widget is freed when it cannot be
    // registered. The plain pointer returned at the end does not own it; the store does.
    SYSTEM::sharedPointer<widget> owner(w);
    if (!w)
        return nullptr;
    w->setId(id);
    if (!widgets.addEntry(id, owner))
        return nullptr;
    // config runs with the id set and the widget registered, so it can look itself up. If it
    // fails, the entry is taken out again. Connecting comes last, so a failed widget gets no
    // parent here.
    if (!w->config()) {
        erase(id);
        return nullptr;
    }
    w->connect(parentOf(win), true);
    return w;
}

widget* guiController::addWidget(const std::string& id, std::unique_ptr<widget> w, GUI::window* win)
{
    if (!w)
        return nullptr;
    // Windows are registered through storeWindow instead of store. release gives up the
    // unique_ptr's ownership, as both take a plain pointer.
    if (w->getClass() == WC_WINDOW)
        return storeWindow(id, w.release(), win);
    return store(id, w.release(), win);
}

widget* guiController::addWidget(std::unique_ptr<widget> w, GUI::window* win)
{
    return addWidget(getUniqueId(), std::move(w), win);
}

widget* guiController::addWidget(const std::string& id, GUI::window* win) { return create<widget>(id, win); }
widget* guiController::addWidget(GUI::window* win) { return addWidget(getUniqueId(), win); }
panel* guiController::addPanel(const std::string& id, GUI::window* win) { return create<panel>(id, win); }
panel* guiController::addPanel(GUI::window* win) { return addPanel(getUniqueId(), win); }
label* guiController::addLabel(const std::string& id, GUI::window* win) { return create<label>(id, win); }
label* guiController::addLabel(GUI::window* win) { return addLabel(getUniqueId(), win); }
separator* guiController::addSeparator(const std::string& id, GUI::window* win) { return create<separator>(id, win); }
separator* guiController::addSeparator(GUI::window* win) { return addSeparator(getUniqueId(), win); }
canvas* guiController::addCanvas(const std::string& id, GUI::window* win) { return create<canvas>(id, win); }
canvas* guiController::addCanvas(GUI::window* win) { return addCanvas(getUniqueId(), win); }

namespace {
// The widget part of a new object, found again by id: works for every class
// whether or not its type is complete here.
template <class P> widget* partOf(P* made, guiController& g, const std::string& id)
{
    return made ? g.getWidget(id) : nullptr;
}
} // namespace

widget* guiController::add(int widgetClass, const std::string& id, GUI::window* win)
{
    // Turns the class number of a descriptor into the matching factory call. A number without a
    // case gives null, on which the descriptor readers skip the element.
    switch (widgetClass) {
    case WC_BUTTON:
        return partOf(addButton(id, win), *this, id);
    case WC_CHECKBOX:
        return partOf(addCheckbox(id, win), *this, id);
    case WC_LABEL:
        return partOf(addLabel(id, win), *this, id);
    case WC_MENU:
        return partOf(addMenu(id, win), *this, id);
    case WC_PANEL:
        return partOf(addPanel(id, win), *this, id);
    case WC_PICTUREBOX:
        return partOf(addPicturebox(id, win), *this, id);
    case WC_PROGRESSBAR:
        return partOf(addProgressbar(id, win), *this, id);
    case WC_RADIOBUTTON:
        return partOf(addRadiobutton(id, win), *this, id);
    case WC_SCROLLBAR:
        return partOf(addScrollbar(id, win), *this, id);
    case WC_SEPARATOR:
        return partOf(addSeparator(id, win), *this, id);
    case WC_SLIDER:
        return partOf(addSlider(id, win), *this, id);
    case WC_TEXTEDIT:
        return partOf(addTextedit(id, win), *this, id);
    case WC_COMBOBOX:
        return partOf(addCombobox(id, win), *this, id);
    case WC_TOOLBOX:
        return partOf(addToolbox(id, win), *this, id);
    case WC_WIDGET:
        return addWidget(id, win);
    case WC_WIDGETGROUP:
        return partOf(addWidgetgroup(id, win), *this, id);
    case WC_WINDOW:
        return partOf(addWindow(id, win), *this, id);
    case WC_CANVAS:
        return partOf(addCanvas(id, win), *this, id);
    case WC_RICHTEXTBOX:
        return partOf(addRichtextbox(id, win), *this, id);
    case WC_VIDEOBOX:
        return partOf(addVideobox(id, win), *this, id);
    case WC_TREEVIEW:
        return partOf(addTreeview(id, win), *this, id);
    case WC_BUTTONGROUP:
        return partOf(addButtongroup(id, win), *this, id);
    case WC_ITEM:
        return partOf(addItem(id, win), *this, id);
    case WC_TAB:
        return partOf(addTab(id, win), *this, id);
    default:
        return nullptr;
    }
}

widget* guiController::add(int widgetClass, GUI::window* win)
{
    // Tested before getUniqueId, so a class number out of range uses up no id. A number in range
    // but without a case in add still gives null.
    if (widgetClass < 0 || widgetClass >= WC_COUNT)
        return nullptr;
    return add(widgetClass, std::string(getUniqueId()), win);
}

// --- look-ups -------------------------------------------------------------------

widget* guiController::getWidget(const std::string& id)
{
    return widgets.isValid(id) ? widgets.getEntry(id).get() : nullptr;
}

const widget* guiController::getWidget(const std::string& id) const
{
    return widgets.isValid(id) ? widgets.getEntry(id).get() : nullptr;
}

widget* guiController::getWidget(int index)
{
    // Casting the const away is sound because this object is not const here; the range test stays
    // in one place.
    return const_cast<widget*>(static_cast<const guiController*>(this)->getWidget(index));
}

const widget* guiController::getWidget(int index) const
{
    if (index < 0 || index >= widgets.getEntryCount())
        return nullptr;
    return widgets.getEntry(index).get();
}

widget* guiController::getWidgetOfClass(const std::string& id, WIDGET_CLASS c)
{
    widget* w = getWidget(id);
    // The class must match exactly. The typed look-ups below depend on it: getPanel with the id of
    // a label gives null and not a wrong cast.
    return w && w->getClass() == c ? w : nullptr;
}

const widget* guiController::getWidgetOfClass(const std::string& id, WIDGET_CLASS c) const
{
    const widget* w = getWidget(id);
    return w && w->getClass() == c ? w : nullptr;
}

panel* guiController::getPanel(const std::string& id) { return getWidgetAs<panel>(id, WC_PANEL); }
const panel* guiController::getPanel(const std::string& id) const { return getWidgetAs<panel>(id, WC_PANEL); }
label* guiController::getLabel(const std::string& id) { return getWidgetAs<label>(id, WC_LABEL); }
const label* guiController::getLabel(const std::string& id) const { return getWidgetAs<label>(id, WC_LABEL); }
separator* guiController::getSeparator(const std::string& id) { return getWidgetAs<separator>(id, WC_SEPARATOR); }
const separator* guiController::getSeparator(const std::string& id) const
{
    return getWidgetAs<separator>(id, WC_SEPARATOR);
}
canvas* guiController::getCanvas(const std::string& id) { return getWidgetAs<canvas>(id, WC_CANVAS); }
const canvas* guiController::getCanvas(const std::string& id) const { return getWidgetAs<canvas>(id, WC_CANVAS); }

} // namespace VYR::GUI
