/*
 * Holds the shared behaviour of GUI tree nodes: links, geometry, captions, colours, events and
 * drawing. Setters mostly store values and set dirty flags; render() later recomputes the flagged
 * parts, and size and position getters do so early when asked. Parents drive children through
 * postUpdate() and postRender(), and a child's place in the list is both its drawing order and its
 * hit-test priority. Events go to a widget's own delegates and then along its redirect chain.
 * Widgets that point at one another record it in referrers, so a destructor can clear the pointers
 * held on both sides.
 */
#include "engine/gui/widget.h"

#include "engine/gui/canvas.h"
#include "engine/gui/guiController.h"
#include "engine/system/dropFileEvent.h"
#include "engine/system/inputContext.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winBase.h"
#include "platform/crt/format.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;

// Lets getPopUpMenu() return a reference even when no menu is set. It is shared by the widgets, so
// it must stay unmodified.
std::string widget::emptyString;

namespace {
// The member function is a template argument, so this one helper builds the six change handlers
// that the constructor registers.
template <auto Method> SYSTEM::sharedPointer<SYSTEM::delegate> bind(widget* w)
{
    return SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<Method>(w));
}

// Indexed directly by GUI_ICON in iconToIdTexture(), so the order must follow the enum. A new enum
// value without an entry here would leave a null pointer, which cannot be assigned to a
// std::string.
const char* const iconIds[GUI_ICON_COUNT]
    = {"GUI_AXIS_ICON", "GUI_BUNNY_ICON", "GUI_COPY_ICON", "GUI_CUT_ICON", "GUI_PASTE_ICON", "GUI_EXIT_ICON",
        "GUI_FILE_NEW_ICON", "GUI_FILE_OPEN_ICON", "GUI_FILE_SAVE_ICON", "GUI_FILE_SAVE_AS_ICON", "GUI_FULLSCREEN_ICON",
        "GUI_HELP_ICON", "GUI_LIST_ADD_ICON", "GUI_LIST_REMOVE_ICON", "GUI_MOUSE_ICON", "GUI_PRINT_ICON",
        "GUI_REDO_ICON", "GUI_UNDO_ICON", "GUI_REFRESH_ICON", "GUI_SEARCH_ICON", "GUI_TOOLS_ICON", "GUI_TRACKBALL_ICON",
        "GUI_ARROW_LEFT_ICON", "GUI_ARROW_RIGHT_ICON", "GUI_ARROW_UP_ICON", "GUI_ARROW_DOWN_ICON", "GUI_NULL_ICON"};

// Yields null both for a missing window and for a window whose controller is of another type.
// Methods that need the controller therefore test it first.
guiController* controllerOf(SYSTEM::winBase* w)
{
    return w ? dynamic_cast<guiController*>(w->getGuiController()) : nullptr;
}
} // namespace

widget::widget(SYSTEM::winBase* w)
    : widgetLayout(this)
    , window(w)
    , controller(controllerOf(w))
    , captionText(controller ? &controller->getFonts() : nullptr)
{
    // The counter is atomic, so widgets built on several threads still get distinct numbers. The
    // first widget gets 1.
    static std::atomic<std::uint64_t> constructed{0};
    creationNumber = ++constructed;
    // Both ends of the fade start at the normal colours, so a colour pass before the first state
    // change has valid end points.
    fadeFromColor = fadeToColor = colorNormal;
    fadeFromTextColor = fadeToTextColor = textColorNormal;
    captionText.textColor = textColorNormal;
    // The handler is stored in fieldHandlers first and registered from there, so the widget holds
    // a shared pointer to each handler for as long as it lives.
    fieldHandlers.push_back(bind<&widget::onEnabledChange>(this));
    enabled.registerEventOnChangeValue(fieldHandlers.back());
    fieldHandlers.push_back(bind<&widget::onCheckedChange>(this));
    checked.registerEventOnChangeValue(fieldHandlers.back());
    fieldHandlers.push_back(bind<&widget::onValueChange>(this));
    value.registerEventOnChangeValue(fieldHandlers.back());
    fieldHandlers.push_back(bind<&widget::onValueMinChange>(this));
    valueMin.registerEventOnChangeValue(fieldHandlers.back());
    fieldHandlers.push_back(bind<&widget::onValueMaxChange>(this));
    valueMax.registerEventOnChangeValue(fieldHandlers.back());
    fieldHandlers.push_back(bind<&widget::onGradientChange>(this));
    gradient.registerEventOnChangeValue(fieldHandlers.back());
}

// The order matters: listeners hear of the destruction while the links are still intact, then the
// canvas entry goes while the parent chain can still be walked, then the cross references are cut,
// and the children are released last.
widget::~widget()
{
    // Private widgets go silently, without a WIDGET_DESTROY event.
    if (!isPrivate()) {
        float mx = 0, my = 0;
        if (controller && controller->getInputContext()) {
            mx = controller->getInputContext()->getMouseX();
            my = controller->getInputContext()->getMouseY();
        }
        eventPointer e(new inputEvent(WIDGET_DESTROY, this, nullptr, mx, my, 0, 0, 0));
        invokeDelegate(WIDGET_DESTROY, e);
        widget* source = this;
        // Each step reports the widget before it as the source. With A redirected to B and B to C,
        // B receives source A and C receives source B.
        for (widget* r = redirect; r; source = r, r = r->redirect) {
            eventPointer copy(new inputEvent(WIDGET_DESTROY, r, source, mx, my, 0, 0, 0));
            r->invokeDelegate(WIDGET_DESTROY, copy);
        }
    }
    // getCanvas() climbs through the parents, so this has to happen while the widget is still
    // linked.
    if (isTopMost())
        if (canvas* c = getCanvas())
            c->eraseTopMost(this);
    // References to this widget held by others, and by this widget to others.
    for (widget* r : std::vector<widget*>(referrers))
        r->forget(this);
    referrers.clear();
    // dropReferrer() is used because the pointers are still set here. removeReferrer() would take
    // them as a live role and keep the entry, leaving the targets with a dangling referrer.
    for (widget* target : {redirect, captionWidget, popUpMenu})
        if (target)
            target->dropReferrer(this);
    for (widget* f : fontFollowers)
        f->dropReferrer(this);
    for (widget* f : textColorFollowers)
        f->dropReferrer(this);
    if (controller) {
        controller->forgetWidget(this);
        // Children are queued by id instead of being deleted here, so the ids have to be read
        // before the children are disconnected.
        for (widget* child : getChildren())
            controller->eraseAfter(child->getId());
        painter().discardGrid(grid);
        refreshWindow();
    }
    // Children stay in the store until the erase queue runs; they lose
    // their parent now.
    disconnectSlaves();
}

// --- helpers ------------------------------------------------------------------

void widget::refreshWindow()
{
    if (window)
        window->refresh();
}

// Repaints just this widget's rectangle when its cached position can be relied on, and otherwise
// the whole window.
void widget::refreshArea()
{
    if (!controller)
        return;
    // The rectangle of the last pass holds only while nothing above it has
    // moved since; and a canvas that draws off screen shows its widgets
    // somewhere else.
    for (const widget* w = this; w; w = w->getParent()) {
        // The ancestors count too, because absolutePosition is derived from theirs: a pending move
        // of a grandparent makes this widget's cached rectangle stale.
        if (w->flags.isFlagSet(REFRESH_DIRTY) || w->flags.isFlagSet(SIZE_POSITION_DIRTY)
            || (w->widgetClass == WC_CANVAS && static_cast<const canvas*>(w)->getTargetType() != 0)) {
            refreshWindow();
            return;
        }
    }
    // absolutePosition is the value stored by the last computeSizePositionChanged(), so asking for
    // a repaint does not trigger a layout.
    controller->refreshArea(clipRect{absolutePosition.x, absolutePosition.y, size.x, size.y});
}

// Falls back to a shared painter object when there is no controller, so drawing code can use the
// result without a null test.
guiPainter& widget::painter() const
{
    static nullPainter none;
    return controller ? controller->getPainter() : none;
}

fontStorage* widget::fonts() const { return controller ? &controller->getFonts() : nullptr; }

// Keeps one entry per referring widget, however many roles it refers in. Null is ignored.
void widget::addReferrer(widget* w)
{
    if (w && std::find(referrers.begin(), referrers.end(), w) == referrers.end())
        referrers.push_back(w);
}

// Removes the entry unconditionally. It is meant for a widget that is going away, where the
// remaining roles no longer matter.
void widget::dropReferrer(widget* w)
{
    referrers.erase(std::remove(referrers.begin(), referrers.end(), w), referrers.end());
}

// Call this after the pointer for the role has been changed, because the test reads the current
// fields of w. Called before, it would find the old pointer and keep the entry.
void widget::removeReferrer(widget* w)
{
    // Keep the entry while w still refers to this widget in another role.
    if (w->redirect == this || w->captionWidget == this || w->popUpMenu == this
        || std::find(w->fontFollowers.begin(), w->fontFollowers.end(), this) != w->fontFollowers.end()
        || std::find(w->textColorFollowers.begin(), w->textColorFollowers.end(), this) != w->textColorFollowers.end())
        return;
    referrers.erase(std::remove(referrers.begin(), referrers.end(), w), referrers.end());
}

// Clears the pointers to a widget that is being destroyed, whatever roles it had. It leaves dead's
// own referrers alone; the destructor empties that list itself.
void widget::forget(widget* dead)
{
    if (redirect == dead)
        redirect = nullptr;
    if (captionWidget == dead)
        captionWidget = nullptr;
    if (popUpMenu == dead)
        popUpMenu = nullptr;
    // remove() takes out repeated entries as well, which matters because addFontFollower() accepts
    // the same widget more than once.
    fontFollowers.remove(dead);
    textColorFollowers.remove(dead);
}

void widget::setUseSchemaColor(bool use) { flags.setFlag(NO_SCHEMA_COLOR, !use); }

void widget::setShadow(WIDGET_SHADOW style)
{
    shadow = style;
    adjustShadow();
    refreshWindow();
}

// Only records the new orientation; computeOrientation() runs in the next render().
void widget::setOrientation(WIDGET_ORIENTATION o)
{
    orientation = o;
    flags.setFlag(ORIENTATION_DIRTY);
    refreshWindow();
}

// Sets where events are passed on to, or clears it with null. On false the previous redirect is
// still in force.
bool widget::setRedirect(widget* w)
{
    if (w && w->getClass() == WC_WINDOW) {
        // A GUI window's client area is its first private picture box.
        std::vector<widget*> inner;
        // getChild() returns the picture boxes in child order. If the window has none, the window
        // itself stays the target.
        w->getChild(WC_PICTUREBOX, inner);
        if (!inner.empty())
            w = inner.front();
    }
    // Refuses a link that would close a loop, since event delivery follows redirect until it
    // reaches null and would not end. With A redirected to B, B.setRedirect(A) walks A, then B,
    // finds itself and returns false.
    for (widget* r = w; r; r = r->redirect)
        if (r == this)
            return false;
    widget* old = redirect;
    // The new pointer is stored before the old target is released. When both are the same widget,
    // removeReferrer() then sees the role is still in use and addReferrer() adds no duplicate.
    redirect = w;
    if (old)
        old->removeReferrer(this);
    if (w)
        w->addReferrer(this);
    return true;
}

// The caption, font and alignment setters pass their values on to this widget recursively, so a
// chain of caption widgets has to end somewhere and must not lead back here.
void widget::setCaptionWidget(widget* w)
{
    widget* old = captionWidget;
    captionWidget = w;
    if (old)
        old->removeReferrer(this);
    if (w)
        w->addReferrer(this);
}

// Followers receive the font id set on this widget, but not its text. Null is ignored.
void widget::addFontFollower(widget* w)
{
    if (!w)
        return;
    fontFollowers.push_back(w);
    w->addReferrer(this);
}

// Followers receive the four text colours through the text colour setters, which recurse, so
// followers must not form a loop.
void widget::addTextColorFollower(widget* w)
{
    if (!w)
        return;
    textColorFollowers.push_back(w);
    w->addReferrer(this);
}

// --- tree ---------------------------------------------------------------------

widget* widget::getParent() { return static_cast<widget*>(getFrontMaster()); }
const widget* widget::getParent() const { return static_cast<const widget*>(getFrontMaster()); }

// Returns a copy, so callers can loop over it while a child is moved, raised or unlinked.
std::vector<widget*> widget::getChildren() const
{
    std::vector<widget*> out;
    out.reserve(slaves.size());
    for (linker* l : slaves)
        out.push_back(static_cast<widget*>(l));
    return out;
}

// The search starts at the parent, so a canvas gets the canvas around it and not itself. The cast
// relies on WC_CANVAS being set on canvas objects alone.
canvas* widget::getCanvas() const { return static_cast<canvas*>(isChildOfClassId(WC_CANVAS)); }

// Moves the top-most registration from one canvas to another after a change of parent. The caller
// must read getCanvas() before unlinking and pass it in, since the old canvas cannot be found
// afterwards.
void widget::topMostMoved(canvas* before)
{
    if (!isTopMost())
        return;
    canvas* after = getCanvas();
    if (after == before)
        return;
    if (before)
        before->eraseTopMost(this);
    if (after)
        after->insertTopMost(this);
}

// Moves the widget under a new parent. It returns this only when the link to the requested parent
// succeeded; null can also mean that the widget now hangs under the desktop.
widget* widget::connect(widget* parent, bool flag)
{
    if (!controller || !controller->getDesktop())
        return nullptr;
    // Done before unlinking, because refresh() climbs to the enclosing widget group, and that must
    // be the group being left.
    invalidate();
    refresh();
    // No parent means the desktop. The call recurses once, as the desktop was just found to be
    // non-null, and the null result tells the caller that the requested parent was not used.
    if (!parent) {
        connect(controller->getDesktop(), true);
        return nullptr;
    }
    canvas* before = getCanvas();
    linker::disconnectFromAllMaster();
    widget* result = linker::connect(parent, flag) ? this : nullptr;
    // A refused link would leave the widget without a parent, so it goes to the desktop. The tests
    // keep the desktop from being linked to itself and avoid retrying a link that has just failed.
    if (!result && !getParent() && parent != controller->getDesktop() && this != controller->getDesktop())
        linker::connect(controller->getDesktop(), true);
    topMostMoved(before);
    // Marks the subtree again, now that its position and canvas may depend on the new parent.
    invalidate();
    return result;
}

widget* widget::connect(const std::string& parentId, bool flag)
{
    return connect(controller ? controller->getWidget(parentId) : nullptr, flag);
}

// Shared by connectBefore() and connectAfter(); after selects the side of the sibling. It follows
// the same sequence as connect(), including the fall back to the desktop when either pointer is
// null or the link fails.
widget* widget::connectBeside(widget* parent, widget* sibling, bool flag, bool after)
{
    if (!controller || !controller->getDesktop())
        return nullptr;
    invalidate();
    refresh();
    if (!parent || !sibling) {
        connect(controller->getDesktop(), true);
        return nullptr;
    }
    // The old canvas is read before the unlinking, for topMostMoved() below.
    canvas* before = getCanvas();
    linker::disconnectFromAllMaster();
    widget* result
        = (after ? linker::connectAfter(parent, sibling, flag) : linker::connectBefore(parent, sibling, flag))
        ? this
        : nullptr;
    if (!getParent())
        linker::connect(controller->getDesktop(), true);
    topMostMoved(before);
    invalidate();
    return result;
}

widget* widget::connectBefore(widget* parent, widget* sibling, bool flag)
{
    return connectBeside(parent, sibling, flag, false);
}

widget* widget::connectBefore(const std::string& parentId, const std::string& siblingId, bool flag)
{
    return connectBefore(controller ? controller->getWidget(parentId) : nullptr,
        controller ? controller->getWidget(siblingId) : nullptr, flag);
}

widget* widget::connectAfter(widget* parent, widget* sibling, bool flag)
{
    return connectBeside(parent, sibling, flag, true);
}

widget* widget::connectAfter(const std::string& parentId, const std::string& siblingId, bool flag)
{
    return connectAfter(controller ? controller->getWidget(parentId) : nullptr,
        controller ? controller->getWidget(siblingId) : nullptr, flag);
}

// A widget left without a parent returns to the desktop, so it stays in the tree and keeps a
// parent to lay out against. The desktop itself is left unlinked.
void widget::disconnect()
{
    canvas* before = getCanvas();
    linker::disconnect();
    if (!getParent() && controller && controller->getDesktop() && this != controller->getDesktop())
        linker::connect(controller->getDesktop(), true);
    topMostMoved(before);
    invalidate();
}

void widget::disconnect(widget* parent)
{
    if (!controller || !controller->getDesktop())
        return;
    canvas* before = getCanvas();
    linker::disconnect(parent);
    // Another master may remain after this one is cut, and the desktop is used only when none
    // does.
    if (!getParent() && this != controller->getDesktop())
        linker::connect(controller->getDesktop(), true);
    topMostMoved(before);
    invalidate();
}

void widget::disconnectFromAllMaster()
{
    canvas* before = getCanvas();
    linker::disconnectFromAllMaster();
    if (!getParent() && controller && controller->getDesktop() && this != controller->getDesktop())
        linker::connect(controller->getDesktop(), true);
    topMostMoved(before);
    invalidate();
}

// Finds the nearest ancestor of the class. The widget itself is not considered, and null means
// that no ancestor matches.
widget* widget::isChildOfClassId(WIDGET_CLASS c) const
{
    for (const widget* p = getParent(); p; p = p->getParent())
        if (p->widgetClass == c)
            return const_cast<widget*>(p);
    return nullptr;
}

// Looks at direct children only and keeps their order. Previous contents of out are discarded.
void widget::getChild(WIDGET_CLASS c, std::vector<widget*>& out) const
{
    out.clear();
    for (linker* l : slaves)
        if (static_cast<widget*>(l)->widgetClass == c)
            out.push_back(static_cast<widget*>(l));
}

// --- geometry -----------------------------------------------------------------

void widget::setRect2D(float x, float y, float w, float h)
{
    // The values are stored first and then limited: with maxSize.x at 200, a width of 300 is
    // stored and setWidth() cuts it to 200. requestedSize is copied afterwards, so the layout is
    // asked for the limited size.
    position = point3f(x, y, 0);
    size = point3f(w, h, 1);
    if (size.x < minSize.x || size.x > maxSize.x)
        setWidth(size.x);
    if (size.y < minSize.y || size.y > maxSize.y)
        setHeight(size.y);
    widgetLayout.requestedPosition = position;
    widgetLayout.requestedSize = size;
    sizePositionChanged();
}

// requestedPosition is updated too, because the layout works from the request and may write a
// different position.
void widget::setPosition(float x, float y)
{
    position.x = x;
    position.y = y;
    widgetLayout.requestedPosition.x = x;
    widgetLayout.requestedPosition.y = y;
    sizePositionChanged();
}

void widget::setPositionX(float x)
{
    position.x = x;
    widgetLayout.requestedPosition.x = x;
    sizePositionChanged();
}

void widget::setPositionY(float y)
{
    position.y = y;
    widgetLayout.requestedPosition.y = y;
    sizePositionChanged();
}

// Brings pending layout up to date before answering, so a read right after setPosition() returns
// the laid-out value. This is why the getter is not const and can do real work.
float widget::getPositionX()
{
    if (flags.isFlagSet(REFRESH_DIRTY))
        doRefresh();
    if (flags.isFlagSet(SIZE_POSITION_DIRTY))
        computeSizePositionChanged();
    return position.x;
}

float widget::getPositionY()
{
    if (flags.isFlagSet(REFRESH_DIRTY))
        doRefresh();
    if (flags.isFlagSet(SIZE_POSITION_DIRTY))
        computeSizePositionChanged();
    return position.y;
}

// Limits the width to the allowed range: with limits 20 and 200, 5 becomes 20 and 300 becomes 200.
// The upper limit is applied last and wins if the two cross.
void widget::setWidth(float w)
{
    size.x = std::min(std::max(w, minSize.x), maxSize.x);
    widgetLayout.requestedSize.x = size.x;
    sizePositionChanged();
}

void widget::setHeight(float h)
{
    size.y = std::min(std::max(h, minSize.y), maxSize.y);
    widgetLayout.requestedSize.y = size.y;
    sizePositionChanged();
}

void widget::setSize(float w, float h)
{
    setWidth(w);
    setHeight(h);
    widgetLayout.requestedSize = size;
    sizePositionChanged();
}

float widget::getWidth()
{
    if (flags.isFlagSet(REFRESH_DIRTY))
        doRefresh();
    if (flags.isFlagSet(SIZE_POSITION_DIRTY))
        computeSizePositionChanged();
    return size.x;
}

float widget::getHeight()
{
    if (flags.isFlagSet(REFRESH_DIRTY))
        doRefresh();
    if (flags.isFlagSet(SIZE_POSITION_DIRTY))
        computeSizePositionChanged();
    return size.y;
}

// Adds up positions along the parent chain. The root's own position is returned as stored, and z
// comes from the root unchanged.
widget::point3f widget::getAbsolutePos()
{
    widget* p = getParent();
    if (!p)
        return position;
    const float x = getPositionX(), y = getPositionY();
    point3f a = p->getAbsolutePos();
    return point3f(a.x + x, a.y + y, a.z);
}

widget::point3f widget::getAbsoluteParentPos()
{
    point3f a = getAbsolutePos();
    return point3f(a.x - getPositionX(), a.y - getPositionY(), a.z);
}

// For a widget without a parent the desktop's target size stands in for the parent's. The result
// is all zero when there is no desktop.
widget::point3f widget::getParentSize()
{
    if (!controller || !controller->getDesktop())
        return point3f(0, 0, 0);
    if (widget* p = getParent())
        return point3f(p->getWidth(), p->getHeight(), 1);
    const canvas* d = controller->getDesktop();
    return point3f(static_cast<float>(d->targetWidth.cV()), static_cast<float>(d->targetHeight.cV()), 0);
}

void widget::setValues(WIDGET_VALUE_TYPE t, float v, float min, float max)
{
    valueType = t;
    value.V() = v;
    valueMin.V() = min;
    valueMax.V() = max;
    // The three numbers are stored before the first touch(), so a handler reacting to the value
    // reads the new limits and not a mix of old and new.
    value.touch();
    valueMin.touch();
    valueMax.touch();
    refreshWindow();
}

// One disabled ancestor is enough to disable the widget. That is why onEnabledChange() has to
// visit the whole subtree.
bool widget::isEnabled() const
{
    for (const widget* w = this; w; w = w->getParent())
        if (!w->enabled.cV())
            return false;
    return true;
}

bool widget::isVisible() const
{
    for (const widget* w = this; w; w = w->getParent())
        if (!w->visible.cV())
            return false;
    return true;
}

// --- hit testing --------------------------------------------------------------

bool widget::isInRect(float x, float y)
{
    // For a widget with a parent this call also settles a pending layout, so it comes before size
    // is read.
    const point3f a = getAbsolutePos();
    float x0 = a.x, y0 = a.y, x1 = a.x + size.x, y1 = a.y + size.y;
    if (widget* p = getParent()) {
        const point3f pa = p->getAbsolutePos();
        x0 = std::max(x0, pa.x);
        y0 = std::max(y0, pa.y);
        x1 = std::min(x1, pa.x + p->size.x);
        y1 = std::min(y1, pa.y + p->size.y);
        // The widget lies wholly outside its parent, so no point can hit it.
        if (x0 > x1 || y0 > y1)
            return false;
    }
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Looks at this widget's own flags and not at its ancestors; the search from the top has already
// passed them. SKIP_DISABLED lets a disabled widget still be found.
bool widget::isInFocus(float x, float y)
{
    return visible.cV() && (enabled.cV() || flags.isFlagSet(SKIP_DISABLED)) && isInRect(x, y);
}

// Searches backwards because later children are drawn over earlier ones. The deepest pickable
// widget wins; a child that is not pickable and has no hit inside does not block the siblings
// beneath it.
widget* widget::getChildBelowMouse(float x, float y)
{
    for (auto it = slaves.rbegin(); it != slaves.rend(); ++it) {
        widget* child = static_cast<widget*>(*it);
        if (!child->isInFocus(x, y))
            continue;
        if (widget* deeper = child->getChildBelowMouse(x, y))
            return deeper;
        if (child->flags.isFlagSet(PICKABLE))
            return child;
    }
    return nullptr;
}

// Differs from getChildBelowMouse() in two ways: a disabled child is skipped along with its
// contents, whatever its flags, and a private child is searched but not returned itself.
widget* widget::getChildAt(float x, float y)
{
    for (auto it = slaves.rbegin(); it != slaves.rend(); ++it) {
        widget* child = static_cast<widget*>(*it);
        if (!child->enabled.cV() || !child->visible.cV() || !child->isInRect(x, y))
            continue;
        if (widget* deeper = child->getChildAt(x, y))
            return deeper;
        if (child->flags.isFlagSet(PICKABLE) && !child->isPrivate())
            return child;
    }
    return nullptr;
}

// --- captions -----------------------------------------------------------------

std::string widget::groupDigits(int v, char separator)
{
    // The magnitude as 64 bits, so INT_MIN does not overflow.
    std::string out;
    long long magnitude = v;
    if (magnitude < 0) {
        out.push_back('-');
        magnitude = -magnitude;
    }
    const std::string digits = std::to_string(static_cast<unsigned long long>(magnitude));
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back(digits[i]);
        // Counts the digits still to come, so groups form from the right. For 1234567 a separator
        // follows the 1 (six left) and the 4 (three left), giving 1,234,567; the last digit has
        // none left and gets no separator.
        const std::size_t left = n - i - 1;
        if (left > 0 && left % 3 == 0)
            out.push_back(separator);
    }
    return out;
}

// Prints three decimals in a field of 16 characters and trims the padding: 12.5 gives 12.500.
// Longer numbers exceed the field without being cut.
std::string widget::floatText(float v)
{
    std::string s = plat::crt::format("%16.3f", static_cast<double>(v));
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// The caption widget, if there is one, receives the same text. notify decides whether
// onCaptionChange() runs.
bool widget::setCaption(const std::string& s, bool notify)
{
    captionText.setCaption(s);
    if (notify)
        onCaptionChange();
    if (captionWidget)
        captionWidget->setCaption(s, notify);
    return true;
}

bool widget::setCaption(int v, bool notify) { return setCaption(plat::crt::format("%i", v), notify); }
bool widget::setCaption(int v, char separator, bool notify) { return setCaption(groupDigits(v, separator), notify); }
bool widget::setCaption(float v, bool notify) { return setCaption(floatText(v), notify); }

bool widget::setCaption(
    const std::string& caption, const std::string& fontName, int fontSize, bool bold, bool italic, bool notify)
{
    // The result describes this widget's own text; the outcome for the caption widget is not
    // reported.
    const bool ok = captionText.setCaption(caption, fontName, fontSize, bold, italic);
    if (notify)
        onCaptionChange();
    if (captionWidget)
        captionWidget->setCaption(caption, fontName, fontSize, bold, italic, notify);
    return ok;
}

bool widget::setCaption(const std::string& caption, const std::string& fontId, const std::string& fontName,
    int fontSize, bool bold, bool italic, bool notify)
{
    const bool ok = captionText.setCaption(caption, fontId, fontName, fontSize, bold, italic);
    if (notify)
        onCaptionChange();
    if (captionWidget)
        captionWidget->setCaption(caption, fontId, fontName, fontSize, bold, italic, true);
    // Followers take over the font id and keep their own captions.
    for (widget* f : fontFollowers)
        f->setIdFont(fontId, notify);
    return ok;
}

// Fits the widget to its text plus margins: text of 40 by 12 with margins x 2, y 3, z 1, w 4 gives
// 45 by 17. Without a font the size is left alone, but the notification still goes out. setSize()
// applies the usual limits.
void widget::onCaptionAutosize(bool notify)
{
    if (const font* f = captionText.getFont()) {
        int w = 0, h = 0;
        if (f->getTextWidthHeight(captionText.getCaption(), w, h))
            setSize(margin.x + static_cast<float>(w) + margin.y, margin.z + static_cast<float>(h) + margin.w);
    }
    if (notify)
        onCaptionChange();
}

// The caption widget measures the text itself, with its own font and margins, so the two can end
// up with different sizes.
bool widget::setCaptionAutosize(const std::string& s, bool notify)
{
    captionText.setCaption(s);
    onCaptionAutosize(notify);
    if (captionWidget)
        captionWidget->setCaptionAutosize(s, notify);
    return true;
}

bool widget::setCaptionAutosize(int v, bool notify) { return setCaptionAutosize(plat::crt::format("%i", v), notify); }
bool widget::setCaptionAutosize(int v, char separator, bool notify)
{
    return setCaptionAutosize(groupDigits(v, separator), notify);
}
bool widget::setCaptionAutosize(float v, bool notify) { return setCaptionAutosize(floatText(v), notify); }

bool widget::setCaptionAutosize(
    const std::string& caption, const std::string& fontName, int fontSize, bool bold, bool italic, bool notify)
{
    const bool ok = captionText.setCaption(caption, fontName, fontSize, bold, italic);
    if (captionWidget)
        captionWidget->setCaptionAutosize(caption, fontName, fontSize, bold, italic, notify);
    // The font is already in place at this point, which matters because the measurement uses the
    // caption's current font. If the font could not be set, this widget keeps its size.
    if (ok)
        setCaptionAutosize(caption, notify);
    return ok;
}

bool widget::setCaptionAutosize(const std::string& caption, const std::string& fontId, const std::string& fontName,
    int fontSize, bool bold, bool italic, bool notify)
{
    const bool ok = captionText.setCaption(caption, fontId, fontName, fontSize, bold, italic);
    if (captionWidget)
        captionWidget->setCaptionAutosize(caption, fontId, fontName, fontSize, bold, italic, notify);
    setCaptionAutosize(caption, notify);
    for (widget* f : fontFollowers)
        f->setIdFont(fontId, notify);
    return ok;
}

namespace {
// Converts the whole caption or returns d. For an int, "42" and "42 " give 42, while "42px" and
// "3.5" give d because something is left over.
template <class T> T captionNumber(const std::string& caption, T d)
{
    std::istringstream in(caption);
    // The classic locale fixes the decimal point as a dot, whatever the global locale is.
    in.imbue(std::locale::classic());
    T v{};
    if (!(in >> v))
        return d;
    in >> std::ws;
    return in.eof() ? v : d;
}
} // namespace

int widget::getCaption2Int(int d) const { return captionNumber(getCaption(), d); }
float widget::getCaption2Float(float d) const { return captionNumber(getCaption(), d); }
double widget::getCaption2Double(double d) const { return captionNumber(getCaption(), d); }

// Passes the font on to the caption widget and the followers, which pass it on in turn. The links
// between them must therefore not form a loop.
void widget::setIdFont(const std::string& fontId, bool notify)
{
    captionText.connectToResourceStorage(fontId);
    if (notify)
        onIdFontChange();
    if (captionWidget)
        captionWidget->setIdFont(fontId, notify);
    for (widget* f : fontFollowers)
        f->setIdFont(fontId, notify);
}

// The text is marked dirty so the new alignment is applied at the next drawing. The caption widget
// is included, font followers are not.
void widget::setTextHorizontalAlign(font::TEXT_ALIGNMENT_HORIZONTAL a)
{
    captionText.setHorizontalAlign(a);
    captionText.markDirty();
    if (captionWidget)
        captionWidget->setTextHorizontalAlign(a);
}

void widget::setTextVerticalAlign(font::TEXT_ALIGNMENT_VERTICAL a)
{
    captionText.setVerticalAlign(a);
    captionText.markDirty();
    if (captionWidget)
        captionWidget->setTextVerticalAlign(a);
}

// The new colour is reached by a fade that onEnabledChange() starts, here and in the children. If
// the widget is disabled, the fade goes to the disabled colour and the new one shows after it is
// enabled again.
void widget::setColorNormal(const CORE::color& c)
{
    colorNormal = c;
    onEnabledChange();
}
// Stored for the next doHighlighted(); the fade started here goes to the normal or disabled
// colour.
void widget::setColorHighlighted(const CORE::color& c)
{
    colorHighlighted = c;
    onEnabledChange();
}
void widget::setColorDisabled(const CORE::color& c)
{
    colorDisabled = c;
    onEnabledChange();
}
void widget::setColorDown(const CORE::color& c)
{
    colorDown = c;
    onEnabledChange();
}

// The four setters differ only in the colour they store. They update this widget, then its caption
// widget and its text colour followers, through the same setter, so those pass it on as well.
#define VYR_TEXT_COLOR_SETTER(NAME, MEMBER)                                                                            \
    void widget::NAME(const CORE::color& c)                                                                            \
    {                                                                                                                  \
        MEMBER = c;                                                                                                    \
        onEnabledChange();                                                                                             \
        onCaptionChange();                                                                                             \
        if (captionWidget)                                                                                             \
            captionWidget->NAME(c);                                                                                    \
        for (widget * f : textColorFollowers)                                                                          \
            f->NAME(c);                                                                                                \
    }
VYR_TEXT_COLOR_SETTER(setTextColorNormal, textColorNormal)
VYR_TEXT_COLOR_SETTER(setTextColorHighlighted, textColorHighlighted)
VYR_TEXT_COLOR_SETTER(setTextColorDisabled, textColorDisabled)
VYR_TEXT_COLOR_SETTER(setTextColorDown, textColorDown)
#undef VYR_TEXT_COLOR_SETTER

void widget::setjustColor(WIDGET_CLASS_COLOR k)
{
    colorClass = k;
    // Without a controller there is no colour table, and the colours set earlier stay as they are.
    if (controller) {
        colorNormal = controller->getColor(k, WCS_NORMAL);
        colorHighlighted = controller->getColor(k, WCS_HIGHLIGHTED);
        colorDisabled = controller->getColor(k, WCS_DISABLED);
        colorDown = controller->getColor(k, WCS_DOWN);
        textColorNormal = controller->getColor(WCC_TEXT, WCS_NORMAL);
        textColorHighlighted = controller->getColor(WCC_TEXT, WCS_HIGHLIGHTED);
        textColorDisabled = controller->getColor(WCC_TEXT, WCS_DISABLED);
        textColorDown = controller->getColor(WCC_TEXT, WCS_DOWN);
    }
    // currentColor jumps to the new normal colour before onEnabledChange() starts its fade from
    // currentColor. An enabled widget therefore shows the new scheme at once, while a disabled one
    // fades from normal to disabled.
    fadeFromColor = fadeToColor = currentColor = colorNormal;
    fadeFromTextColor = fadeToTextColor = textColorNormal;
    captionText.textColor = textColorNormal;
    flags.setFlag(COLOR_FADING);
    flags.setFlag(COLOR_DIRTY);
    onEnabledChange();
}

// The reference is to a member that the next call overwrites, so copy the string if it has to
// last. A value outside the table clears the id.
const std::string& widget::iconToIdTexture(GUI_ICON icon)
{
    iconTextureId = (icon >= 0 && icon < GUI_ICON_COUNT) ? iconIds[icon] : "";
    return iconTextureId;
}

// --- input --------------------------------------------------------------------

void widget::registerInputEventCallBack(EVENT_TYPE t, inputEventDelegate& d)
{
    if (t >= 0 && t < EVENT_TYPE_COUNT)
        inputDelegates[t].push_back(d);
}

void widget::unRegisterInputEventCallBack(EVENT_TYPE t, inputEventDelegate& d)
{
    if (t < 0 || t >= EVENT_TYPE_COUNT)
        return;
    auto& list = inputDelegates[t];
    // Compares with equals() and removes the first match, so a delegate registered twice needs two
    // calls to disappear.
    const auto it = std::find_if(list.begin(), list.end(), [&d](const inputEventDelegate& x) { return x.equals(d); });
    if (it != list.end())
        list.erase(it);
}

void widget::unRegisterAllInputEventCallBack()
{
    for (auto& list : inputDelegates)
        list.clear();
}

void widget::unRegisterAllInputEventCallBack(EVENT_TYPE t)
{
    if (t >= 0 && t < EVENT_TYPE_COUNT)
        inputDelegates[t].clear();
}

void widget::registerDropFileEventCallBack(dropFileEventDelegate& d) { dropFileDelegates.push_back(d); }

void widget::unRegisterDropFileEventCallBack(dropFileEventDelegate& d)
{
    const auto it = std::find_if(dropFileDelegates.begin(), dropFileDelegates.end(),
        [&d](const dropFileEventDelegate& x) { return x.equals(d); });
    if (it != dropFileDelegates.end())
        dropFileDelegates.erase(it);
}

void widget::unRegisterAllDropFileEventCallBack() { dropFileDelegates.clear(); }

int widget::getInputDelegateCount(EVENT_TYPE t) const
{
    return (t >= 0 && t < EVENT_TYPE_COUNT) ? static_cast<int>(inputDelegates[t].size()) : 0;
}

// Delivers to this widget's delegates alone. Callers that want the redirect chain use
// invokeDelegateAndRedirect() or raiseEvent().
void widget::invokeDelegate(EVENT_TYPE t, eventPointer& e)
{
    if (t < 0 || t >= EVENT_TYPE_COUNT || !e)
        return;
    // A widget that is disabled, itself or through an ancestor, receives no events. Destruction is
    // the exception, because listeners must drop their pointers in that case too.
    if (t != WIDGET_DESTROY && !isEnabled())
        return;
    e->type = t;
    // Turns window coordinates into widget coordinates in the event itself: x 130 on a widget at
    // 100 becomes 30.
    if (flags.isFlagSet(RELATIVE_EVENTS)) {
        const point3f a = getAbsolutePos();
        e->x -= a.x;
        e->y -= a.y;
    }
    // A copy: handlers may register or remove delegates meanwhile.
    const std::list<inputEventDelegate> list = inputDelegates[t];
    for (const inputEventDelegate& d : list)
        d.invoke(e.get());
}

void widget::invokeDelegateAndRedirect(EVENT_TYPE t, eventPointer& e)
{
    invokeDelegate(t, e);
    if (!e)
        return;
    const inputEvent first(e.get());
    widget* source = this;
    // Each target gets an event of its own, so what one target's handlers change does not reach
    // the next. widget names the receiver and sourceWidget the step before it.
    for (widget* r = redirect; r; source = r, r = r->redirect) {
        eventPointer copy(new inputEvent(&first));
        copy->widget = r;
        copy->sourceWidget = source;
        r->invokeDelegate(t, copy);
    }
}

void widget::invokedropFileEventDelegate(dropPointer& e)
{
    if (!e)
        return;
    widget* source = nullptr;
    // A single event object travels the whole chain, with widget and sourceWidget rewritten at
    // each step. A handler must not expect them to stay the same after it returns.
    for (widget* w = this; w; source = w, w = w->redirect) {
        e->widget = w;
        e->sourceWidget = source;
        if (w->flags.isFlagSet(RELATIVE_EVENTS)) {
            const point3f a = w->getAbsolutePos();
            e->x -= a.x;
            e->y -= a.y;
        }
        const std::list<dropFileEventDelegate> list = w->dropFileDelegates;
        for (const dropFileEventDelegate& d : list)
            d.invoke(e.get());
    }
}

// Creates an event from the code alone, for changes that did not come from the mouse or keyboard.
// The mouse position is filled in when an input context exists and is 0, 0 otherwise.
void widget::raiseEvent(EVENT_TYPE code)
{
    float mx = 0, my = 0;
    if (controller && controller->getInputContext()) {
        mx = controller->getInputContext()->getMouseX();
        my = controller->getInputContext()->getMouseY();
    }
    eventPointer e(new inputEvent(code, this, nullptr, mx, my, 0, 0, 0));
    invokeDelegate(code, e);
    widget* source = this;
    for (widget* r = redirect; r; source = r, r = r->redirect) {
        // Builds a new event per step, so the coordinate shift made for one RELATIVE_EVENTS widget
        // does not carry over to the next.
        eventPointer step(new inputEvent(code, r, source, mx, my, 0, 0, 0));
        r->invokeDelegate(code, step);
    }
}

void widget::onCheckedChange() { raiseEvent(checked.cV() ? CHECKED : UNCHECKED); }

void widget::onValueChange()
{
    // Set before the event is raised, so the flag stands even when the widget is disabled and its
    // handlers are not called. render() acts on it.
    flags.setFlag(VALUE_DIRTY);
    raiseEvent(VALUE_CHANGE);
}

void widget::onItemSelect(const inputEvent*)
{
    // Only items keep the selected state; other classes just report the event. The flag is set
    // first, so handlers see the item as selected.
    if (widgetClass == WC_ITEM)
        flags.setFlag(SELECTED);
    raiseEvent(ITEM_SELECT);
}

void widget::onItemDeSelect(const inputEvent*)
{
    if (widgetClass == WC_ITEM)
        flags.clearFlag(SELECTED);
    raiseEvent(ITEM_DESELECT);
}

// Starts from the colour now on screen and not from the previous target, so a change of state in
// mid-fade continues without a jump. The new fade takes the full time again.
void widget::startFade(const CORE::color& to, const CORE::color& toText)
{
    flags.setFlag(COLOR_FADING);
    fadeElapsed = 0;
    fadeFromColor = currentColor;
    fadeFromTextColor = captionText.textColor.cV();
    fadeToColor = to;
    fadeToTextColor = toText;
    refreshWindow();
}

// Ratio of the relative luminances of two colours, independent of their order and of alpha. Black
// and white give (1 + 0.05) / (0 + 0.05) = 21, and equal colours give 1.
double widget::contrast(const CORE::color& a, const CORE::color& b)
{
    auto luminance = [](const CORE::color& c) {
        auto linear = [](unsigned char channel) {
            const double v = channel / 255.0;
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Picks between the given text colour and the normal one, by contrast with the background the text
// will really stand on.
CORE::color widget::readableText(const CORE::color& state, const CORE::color& text) const
{
    // The default highlighted and pressed text is white, which all but
    // vanishes on the light highlights of the colour table.
    CORE::color under = state;
    // A mostly transparent colour shows what lies behind it, so the search climbs to the first
    // ancestor with alpha of at least 128. fadeToColor is used because an ancestor may be in
    // mid-fade and its final colour is what counts.
    for (const widget* w = getParent(); under.a < 128 && w; w = w->getParent())
        under = w->fadeToColor;
    // No opaque enough background was found, so there is nothing to compare with. In the
    // comparison below, a tie also keeps the requested colour.
    if (under.a < 128)
        return text;
    return contrast(textColorNormal, under) > contrast(text, under) ? textColorNormal : text;
}

void widget::doHighlighted()
{
    if (!isEnabled())
        return;
    // Comes before the HIGHLIGHTABLE test, so a container that does not light up itself can still
    // pass the state on to its children.
    if (flags.isFlagSet(PROPAGATE_STATE))
        for (widget* child : getChildren())
            child->doHighlighted();
    if (flags.isFlagSet(HIGHLIGHTABLE))
        startFade(colorHighlighted, readableText(colorHighlighted, textColorHighlighted));
}

void widget::doNormal()
{
    // Children are reset even if this widget is disabled or forced to stay highlighted, as the
    // tests below concern its own colour only.
    if (flags.isFlagSet(PROPAGATE_STATE))
        for (widget* child : getChildren())
            child->doNormal();
    // A widget that can be neither highlighted nor pressed did not leave its normal colour through
    // these methods, so a new fade is spared.
    if (!isEnabled() || flags.isFlagSet(FORCED_HIGHLIGHT)
        || (flags.isNotFlagSet(HIGHLIGHTABLE) && flags.isNotFlagSet(PRESSABLE)))
        return;
    startFade(colorNormal, textColorNormal);
}

// Unlike the other two state changes, this one is not passed on to the children.
void widget::doDown()
{
    if (!isEnabled() || flags.isFlagSet(FORCED_HIGHLIGHT) || flags.isNotFlagSet(PRESSABLE))
        return;
    startFade(colorDown, readableText(colorDown, textColorDown));
}

// Runs through the whole subtree, because a child's effective state depends on its ancestors. It
// also restarts the fades there, which the colour setters rely on.
void widget::onEnabledChange()
{
    if (isEnabled())
        startFade(colorNormal, textColorNormal);
    else
        startFade(colorDisabled, textColorDisabled);
    for (widget* child : getChildren())
        child->onEnabledChange();
}

// --- pop-up menus and z-order -------------------------------------------------

bool widget::setPopUpMenu(widget* menuWidget, bool atWidget)
{
    if (!menuWidget || menuWidget->getClass() != WC_MENU)
        return false;
    widget* old = popUpMenu;
    // Replaced before the old menu's referrer entry is removed, since removeReferrer() checks this
    // very field.
    popUpMenu = menuWidget;
    if (old)
        old->removeReferrer(this);
    menuWidget->addReferrer(this);
    menuWidget->setPopUpOwner(this);
    flags.setFlag(POPUP_AT_WIDGET, atWidget);
    return true;
}

bool widget::setPopUpMenu(const std::string& menuId, bool atWidget)
{
    return controller && setPopUpMenu(controller->getWidgetOfClass(menuId, WC_MENU), atWidget);
}

const std::string& widget::getPopUpMenu() const { return popUpMenu ? popUpMenu->getId() : emptyString; }

void widget::removePopUpMenu()
{
    if (popUpMenu) {
        if (popUpMenu->getClass() == WC_MENU)
            popUpMenu->setPopUpOwner(nullptr);
        widget* old = popUpMenu;
        // Cleared before removeReferrer(), which would otherwise still see the menu in use and
        // keep the entry.
        popUpMenu = nullptr;
        old->removeReferrer(this);
    }
}

// Returns the menu shown, or null if there is none. x and y count only when POPUP_AT_WIDGET is not
// set.
widget* widget::showPopUpMenu(float x, float y)
{
    widget* m = getPopUpMenuPointer();
    if (!m)
        return nullptr;
    m->setActivatedFrom(this);
    m->gotoInFirstPlane();
    if (flags.isFlagSet(POPUP_AT_WIDGET)) {
        const point3f a = getAbsolutePos();
        // Opens at the lower right corner: a widget at 100, 50 with size 80 by 20 puts the menu at
        // 180, 70.
        m->showAt(a.x + getWidth(), a.y + getHeight());
    } else {
        m->showAt(x, y);
    }
    return m;
}

void widget::showAt(float x, float y)
{
    setPosition(x, y);
    visible = true;
}

// Closes the menus of the whole subtree, the descendants' before its own.
void widget::closePopUpMenu()
{
    for (widget* child : getChildren())
        child->closePopUpMenu();
    if (popUpMenu)
        popUpMenu->close();
}

namespace {
// Sub-menus of sub-menus are followed this deep at most.
constexpr int SUB_MENU_DEPTH = 32;

// Closes open lists in the subtree and in the sub-menus that its entries open. depth counts the
// steps into sub-menus and not tree levels, so menus that refer to each other in a circle still
// end the recursion.
void closeDropLists(widget* w, int depth)
{
    if (w->getClass() == WC_COMBOBOX || w->getClass() == WC_BUTTONGROUP)
        w->closeList();
    for (widget* child : w->getChildren())
        closeDropLists(child, depth);
    // An entry that opens a sub-menu: the sub-menu hangs elsewhere in the
    // tree, its lists are closed with the menu.
    if (w->getFlags().isFlagSet(widget::HAS_SUB_MENU) && depth < SUB_MENU_DEPTH && w->isChildOfClassId(WC_MENU))
        if (widget* sub = w->getPopUpMenuPointer(); sub && sub->getClass() == WC_MENU)
            closeDropLists(sub, depth + 1);
}

// Entries of widget groups and menus sit in the container's private content
// area, whose child order is their layout.
bool laysOutItsChildren(const widget* p)
{
    auto isList = [](const widget* w) { return w->getClass() == WC_WIDGETGROUP || w->getClass() == WC_MENU; };
    if (isList(p))
        return true;
    // A private content area redirects to the container it belongs to, so the redirect tells
    // whether its children are entries of a list or menu.
    const widget* owner = p->isPrivate() ? p->getRedirect() : nullptr;
    return owner && isList(owner);
}
} // namespace

void widget::searchPopToClose() { closeDropLists(this, 0); }

void widget::close()
{
    // The schedule is cleared only if it names this widget, so closing one pop-up does not drop
    // another that has opened since.
    if (controller && controller->getSchedule().getPopUp() == this)
        controller->getSchedule().setPopUp(nullptr);
    visible = false;
}

// Raises the widget and then its ancestors, level by level up to the root. Raising the widget
// alone would not help if its container lay beneath another one.
void widget::gotoInFirstPlane()
{
    for (widget* w = this; w;) {
        widget* p = w->getParent();
        if (!p || p->slaves.empty())
            return;
        // The last child is drawn on top, so raising means moving to the end. Only DETACHED
        // widgets move, and not inside a list or menu, where a new order would rearrange the
        // entries.
        if (w->flags.isFlagSet(DETACHED) && !laysOutItsChildren(p) && p->slaves.back() != w)
            p->moveSlaveToBack(w);
        w = p;
    }
}

// Defers the raise by queueing it with the controller, for callers that should not reorder
// children right now.
void widget::gotoInFirstPlaneNextRender()
{
    if (controller)
        controller->queueFront(this);
}

// Acts only on a real change, so repeated calls do not register the widget twice. Without a canvas
// just the flag is set, and topMostMoved() registers the widget once it is connected under one.
void widget::setTopMost(bool on)
{
    if (on && !isTopMost()) {
        flags.setFlag(TOPMOST);
        if (canvas* c = getCanvas())
            c->insertTopMost(this);
    } else if (!on && isTopMost()) {
        flags.clearFlag(TOPMOST);
        if (canvas* c = getCanvas())
            c->eraseTopMost(this);
    }
}

// --- drawing and recomputation ------------------------------------------------

bool widget::preUpdate(RENDERING::renderingContext*, SYSTEM::updateContext* uc)
{
    if (flags.isNotFlagSet(COLOR_FADING))
        return true;
    fadeElapsed += uc ? static_cast<float>(uc->updateElapsedTime.cV()) : 0.0f;
    float t = 0;
    // Past the end, t is exactly 1, so the colour lands on the target however long the last frame
    // was. Before that it is the elapsed share: a quarter of FADE_MS gives 0.25.
    if (fadeElapsed > FADE_MS) {
        flags.clearFlag(COLOR_FADING);
        fadeElapsed = 0;
        t = 1;
    } else {
        t = fadeElapsed / FADE_MS;
    }
    CORE::color::lerp(fadeFromColor, fadeToColor, t, currentColor);
    CORE::color text;
    CORE::color::lerp(fadeFromTextColor, fadeToTextColor, t, text);
    captionText.textColor = text;
    flags.setFlag(COLOR_DIRTY);
    // Requests another frame, which keeps the fade moving until the flag is cleared.
    refreshWindow();
    return true;
}

// Updates the children, and through them the whole subtree, before this widget's own
// widgetUpdate(). A child whose preUpdate() returns false is skipped together with its
// descendants.
void widget::postUpdate(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc)
{
    for (widget* child : getChildren()) {
        if (child->preUpdate(rc, uc)) {
            child->updateWidget(rc, uc);
            child->postUpdate(rc, uc);
        }
    }
    widgetUpdate(rc, uc);
}

void widget::render(RENDERING::renderingContext*)
{
    (void)static_cast<bool>(enabled);
    // The refresh comes first because it sets ORIENTATION_DIRTY again, and the check further down
    // then handles it in this same pass.
    if (flags.isFlagSet(REFRESH_DIRTY))
        doRefresh();
    if (flags.isFlagSet(SIZE_POSITION_DIRTY))
        computeSizePositionChanged();
    if (flags.isFlagSet(ORIENTATION_DIRTY))
        computeOrientation();
    if (flags.isFlagSet(VALUE_DIRTY))
        computeVChange();
    if (flags.isFlagSet(VERTEX_DIRTY))
        _adjustVertex();
    if (flags.isFlagSet(COLOR_DIRTY))
        adjustColor(currentColor);
    if (flags.isFlagSet(UV_DIRTY))
        _adjustUV();
}

// Draws the children over what this widget has already drawn, clipped to the area inside its
// margins.
void widget::postRender(RENDERING::renderingContext* rc)
{
    if (slaves.empty())
        return;
    const point3f a = getAbsolutePos();
    // margin holds left, right, bottom and top in x, y, z and w. At 10, 20 with size 100 by 50 and
    // margins 4, 6, 2, 3 the area starts at 14, 23 and measures 90 by 45.
    clipRect r{a.x + margin.x, a.y + margin.w, size.x - (margin.x + margin.y), size.y - (margin.z + margin.w)};
    r.x = std::max(r.x, 0.0f);
    r.y = std::max(r.y, 0.0f);
    // Margins wider than the widget would give a negative extent; it becomes an empty area
    // instead.
    r.width = std::max(r.width, 0.0f);
    r.height = std::max(r.height, 0.0f);
    scissor = r;
    guiPainter& p = painter();
    if (p.pushScissor(r)) {
        for (widget* child : getChildren()) {
            if (child->preRender(rc)) {
                child->render(rc);
                child->postRender(rc);
            }
        }
    }
    // The pop is made even when pushScissor() returned false and no child was drawn.
    p.popScissor();
}

void widget::invalidate()
{
    flags.setFlag(INVALIDATE_MASK);
    // Sets the same text again from a copy, so the setter is not handed a reference into the text
    // it replaces.
    captionText.setCaption(std::string(captionText.getCaption()));
    captionText.markDirty();
    for (widget* child : getChildren())
        child->invalidate();
    refreshWindow();
}

// Marks this widget and the widget groups around it, since a change in an entry can alter the
// group's layout; the group's own refresh() carries on to the next group outward. Tree views and
// their contents stop at their own flag.
void widget::refresh()
{
    flags.setFlag(REFRESH_DIRTY);
    if (widgetClass == WC_TREEVIEW || isChildOfClassId(WC_TREEVIEW))
        return;
    if (widget* group = isChildOfClassId(WC_WIDGETGROUP))
        group->refresh();
}

// Applies the stored orientation and values once more through their setters, which sets the flags
// and runs the handlers that depend on them. The flag goes first, so a getter called on the way
// does not start a second refresh.
void widget::doRefresh()
{
    flags.clearFlag(REFRESH_DIRTY);
    setOrientation(orientation);
    setValues(valueType, value.cV(), valueMin.cV(), valueMax.cV());
}

// Descends into the children because their absolute positions depend on this one. Nothing is
// computed until a getter or render() needs it.
void widget::sizePositionChanged()
{
    flags.setFlag(SIZE_POSITION_DIRTY);
    for (widget* child : getChildren())
        child->sizePositionChanged();
}

void widget::computeSizePositionChanged()
{
    // Must be cleared before anything else: getAbsolutePos() reads the position through
    // getPositionX(), which would call this method again without end while the flag is set.
    flags.clearFlag(SIZE_POSITION_DIRTY);
    widgetLayout.update();
    absolutePosition = getAbsolutePos();
    adjustVertex();
    // The text area is the widget's rectangle less its margins, in whole pixels. A width of 100
    // with margins x 4 and y 6 leaves 90 for the text.
    captionText.setTextRect(static_cast<int>(absolutePosition.x) + static_cast<int>(margin.x),
        static_cast<int>(absolutePosition.y) + static_cast<int>(margin.w),
        static_cast<int>(size.x) - static_cast<int>(margin.y + margin.x),
        static_cast<int>(size.y) - static_cast<int>(margin.z) - static_cast<int>(margin.w));
    captionText.markDirty();
}

void widget::computeOrientation()
{
    flags.clearFlag(ORIENTATION_DIRTY);
    refreshWindow();
}

// Only remembers the corner of the skin cell; _adjustUV() computes the coordinates in the next
// render().
bool widget::adjustUV(float u, float v)
{
    skinCell = point3f(u, v, 0);
    flags.setFlag(UV_DIRTY);
    return true;
}

bool widget::_adjustUV()
{
    flags.clearFlag(UV_DIRTY);
    const float u = skinCell.x, v = skinCell.y;
    // Splits a cell of 16 by 16 texels in a 256 texel texture into borders of 4 and a middle of 8.
    // For u = 16 the columns are 16, 20, 28 and 32 over 256, so the corners keep their shape when
    // the middle is stretched.
    const float cols[4] = {u / 256, (u + 4) / 256, (u + 12) / 256, (u + 16) / 256};
    const float rows[4] = {v / 256, (v + 4) / 256, (v + 12) / 256, (v + 16) / 256};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Two floats per vertex, row by row: row 1, column 2 is vertex 6 and fills entries 12
            // and 13.
            grid.texCoords[(r * 4 + c) * 2] = cols[c];
            grid.texCoords[(r * 4 + c) * 2 + 1] = rows[r];
        }
    grid.dirty |= gridGeometry::TEXCOORD;
    refreshWindow();
    return true;
}

// Fills the vertex colours of the grid: the plain colour for the first two rows and a version
// lightened by gradient for the rest, which gives the shading between them.
bool widget::adjustColor(const CORE::color& c)
{
    flags.clearFlag(COLOR_DIRTY);
    const int g = gradient.cV();
    // The sum is capped at 255 because it would wrap in an unsigned char: 240 with a gradient of
    // 30 gives 255 and not 14. Alpha is kept.
    const CORE::color light(static_cast<unsigned char>(std::min(255, c.r + g)),
        static_cast<unsigned char>(std::min(255, c.g + g)), static_cast<unsigned char>(std::min(255, c.b + g)), c.a);
    for (int i = 0; i < gridGeometry::VERTICES; ++i) {
        const CORE::color& k = i < 8 ? c : light;
        grid.colors[i * 4] = k.r;
        grid.colors[i * 4 + 1] = k.g;
        grid.colors[i * 4 + 2] = k.b;
        grid.colors[i * 4 + 3] = k.a;
    }
    grid.dirty |= gridGeometry::COLOR;
    refreshWindow();
    return true;
}

// Shifts the text by contentOffset, cut to whole pixels, without touching the stored text
// rectangle.
void widget::renderText()
{
    captionText.render(painter(), static_cast<int>(contentOffset.x), static_cast<int>(contentOffset.y));
}

// Connects the child right away, so the pending list is not needed here.
void widget::attachReadChild(widget* child, pendingList&) { child->connect(this, true); }

void widget::adoptWidget(widget* child) { child->connect(this, true); }

} // namespace VYR::GUI
