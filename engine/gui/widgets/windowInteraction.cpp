// How a GUI window answers the user and its show mode: the four modes and
// the geometry each gives the window, the caption buttons, moving by the
// caption bar and resizing by the border pieces with their cursors.
#include "engine/gui/canvas.h"
#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/window.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
namespace win = plat::win;

namespace {

// Sets a bool field only when it changes, so that listeners hear changes only.
void setField(SYSTEM::field<bool>& f, bool v)
{
    if (f.cV() != v)
        f = v;
}

// A button whose layer box already shows cell (u, v) is left untouched, so setting the same mode
// again does not set its layer again. A button without a layer box gets its layer in any case.
void setIcon(button* b, float u, float v)
{
    const picturebox* layer = b->getLayerBox();
    if (!layer || layer->getSkinCell().x != u || layer->getSkinCell().y != v)
        b->setLayer(u, v, WCC_CUSTOM_WIDGET);
}

} // namespace

// Null when the window has neither a canvas nor a controller, so callers test the result:
// maximising then keeps the size, and dragging the caption bar is not limited.
canvas* window::boundingCanvas() const
{
    if (canvas* c = getCanvas())
        return c;
    return controller ? controller->getDesktop() : nullptr;
}

void window::setMouseCursorOnce(HICON cursor)
{
    // The comparison needs the loaded handle, because that is what getMouseCursor holds after an
    // earlier call. The test matters since onMouseDrag comes through here on each drag event over
    // a border piece.
    const HICON c = plat::window::loadCursor(cursor);
    if (getMouseCursor() != c)
        setMouseCursor(c);
}

// --- show modes -------------------------------------------------------------------------

void window::setWindowShowMode(WINDOW_SHOW_MODE m)
{
    // The mode being left. windowShowMode keeps it until the end of the function, and the cases
    // below use it to decide whether the normal rectangle is saved or restored.
    const WINDOW_SHOW_MODE c = windowShowMode;
    // Without the decoration only the mode is recorded; everything below dereferences the caption
    // bar and its buttons.
    if (!decorated()) {
        windowShowMode = m;
        return;
    }
    // The height of a minimised window: a caption bar 20 high gives 29.
    const float captionHeight = captionBar->getHeight() + 5 + 4;
    switch (m) {
    case WINDOW_SHOW_NORMAL: {
        // The saved rectangle goes into both the current and the requested layout.
        // _sizePositionChanged is used in all the modes because the sizePositionChanged override
        // would fit the show mode again while it is still being set.
        if (m != c && c == WINDOW_SHOW_MAXIMIZED) {
            position = normalPosition;
            size = normalSize;
            widgetLayout.requestedPosition = position;
            widgetLayout.requestedSize = size;
            _sizePositionChanged();
        } else if (m != c && c == WINDOW_SHOW_MINIMIZED) {
            // The top edge stays where it is.
            position.y = getPositionY() - (normalSize.y - captionHeight);
            // y grows upwards and position is the lower edge. With normalSize.y 100, captionHeight
            // 29 and the minimised window at y = 271, position.y becomes 200 and the top stays at
            // 300. x and the width are not restored, so a window moved while minimised opens where
            // it now is.
            size.y = normalSize.y;
            widgetLayout.requestedPosition.y = position.y;
            widgetLayout.requestedSize.y = size.y;
            _sizePositionChanged();
        }
        setIcon(buttonRestore, 48, 64);
        setIcon(buttonMinimize, 64, 80);
        if (resizable)
            setFocusBorder(true);
        // Maximising disables the minimise button and minimising the restore button, so the normal
        // mode enables both.
        setField(buttonMinimize->enabled, true);
        setField(buttonRestore->enabled, true);
        break;
    }
    case WINDOW_SHOW_MAXIMIZED: {
        // Saved only on leaving the normal mode. Fitting an already maximised window again must
        // not replace the normal rectangle with the one that fills the canvas.
        if (m != c && c == WINDOW_SHOW_NORMAL) {
            normalPosition = point3f(getPositionX(), getPositionY(), position.z);
            normalSize = point3f(getWidth(), getHeight(), size.z);
        }
        if (const canvas* area = boundingCanvas()) {
            size.x = static_cast<float>(area->targetWidth.cV());
            size.y = static_cast<float>(area->targetHeight.cV());
        }
        position = point3f(0, 0, 0);
        widgetLayout.requestedPosition = position;
        widgetLayout.requestedSize = size;
        _sizePositionChanged();
        setIcon(buttonRestore, 32, 64);
        if (resizable)
            setFocusBorder(false);
        setField(buttonMinimize->enabled, false);
        break;
    }
    case WINDOW_SHOW_MINIMIZED: {
        if (m != c && c == WINDOW_SHOW_NORMAL) {
            normalPosition = point3f(getPositionX(), getPositionY(), position.z);
            normalSize = point3f(getWidth(), getHeight(), size.z);
        }
        // Only the caption bar and the border remain; the top edge stays.
        position.y = getPositionY() + getHeight() - captionHeight;
        // A window 100 high at y = 200 with captionHeight 29 moves to y = 271, so its top is at
        // 300 before and after. When it is fitted again at that height, the height and
        // captionHeight cancel out and it does not move.
        size.y = captionHeight;
        widgetLayout.requestedPosition.y = position.y;
        widgetLayout.requestedSize.y = size.y;
        _sizePositionChanged();
        setIcon(buttonMinimize, 48, 80);
        if (resizable)
            setFocusBorder(false);
        setField(buttonRestore->enabled, false);
        break;
    }
    case WINDOW_SHOW_HIDDEN:
        visible = false;
        break;
    default:
        break;
    }
    windowShowMode = m;
    refresh();
}

void window::setResizable(bool on)
{
    if (decorated())
        setFocusBorder(on);
    resizable = on;
    refresh();
}

// Dereferences all eight border pieces, so callers check decorated() first. The flags do not
// decide whether a drag resizes; onMouseDrag tests resizable and the show mode itself.
void window::setFocusBorder(bool on)
{
    for (widget* w : std::initializer_list<widget*>{borderRight, cornerBottomRight, cornerBottomLeft, borderBottom,
             cornerTopRight, cornerTopLeft, borderTop}) {
        w->getFlags().setFlag(HIGHLIGHTABLE, on);
        w->getFlags().setFlag(PRESSABLE, on);
    }
    borderLeft->getFlags().setFlag(HIGHLIGHTABLE, on);
    borderLeft->getFlags().setFlag(PRESSABLE);
}

// --- caption buttons --------------------------------------------------------------------

void window::showButtonClose(bool show)
{
    if (!buttonClose)
        return;
    buttonClose->visible = show;
    buttonCloseVisible.V() = show;
    arrangeStyle();
}

bool window::isButtonClose() const { return buttonClose && buttonClose->visible.cV(); }

void window::showButtonRestore(bool show)
{
    if (!buttonRestore)
        return;
    buttonRestore->visible = show;
    arrangeStyle();
}

bool window::isButtonRestore() const { return buttonRestore && buttonRestore->visible.cV(); }

void window::showButtonMinimized(bool show)
{
    if (!buttonMinimize)
        return;
    buttonMinimize->visible = show;
    arrangeStyle();
}

bool window::isButtonMinimized() const { return buttonMinimize && buttonMinimize->visible.cV(); }

void window::onMouseLeftClick(const inputEvent* e)
{
    // The null test on source below is needed because a window without decoration has null
    // buttons, which a null source would equal.
    const widget* source = e ? e->sourceWidget : nullptr;
    if (source && source == buttonRestore) {
        desktop->visible = true;
        setWindowShowMode(windowShowMode == WINDOW_SHOW_MAXIMIZED ? WINDOW_SHOW_NORMAL : WINDOW_SHOW_MAXIMIZED);
    } else if (source && source == buttonMinimize) {
        // The minimise button is a toggle. setWindowShowMode does not touch the client area's
        // visibility, so it is switched here along with the mode.
        if (windowShowMode == WINDOW_SHOW_MINIMIZED) {
            setWindowShowMode(WINDOW_SHOW_NORMAL);
            desktop->visible = true;
        } else {
            setWindowShowMode(WINDOW_SHOW_MINIMIZED);
            desktop->visible = false;
        }
    } else if (source && source == buttonClose) {
        closeWindow();
    }
    refresh();
}

// --- the border and the caption bar ---------------------------------------------------------

void window::onBorderMouseMoveEnter(const inputEvent* e)
{
    const widget* s = e ? e->sourceWidget : nullptr;
    if (!s || !resizable || windowShowMode != WINDOW_SHOW_NORMAL)
        return;
    if (s == borderTop || s == borderBottom)
        setMouseCursorOnce(win::IDC_SIZENS);
    else if (s == borderLeft || s == borderRight)
        setMouseCursorOnce(win::IDC_SIZEWE);
    else if (s == cornerTopRight || s == cornerBottomLeft)
        setMouseCursorOnce(win::IDC_SIZENESW);
    else if (s == cornerBottomRight || s == cornerTopLeft)
        setMouseCursorOnce(win::IDC_SIZENWSE);
}

void window::onBorderMouseMoveLeave(const inputEvent* e)
{
    // Neither resizable nor the show mode is tested, so a sizing cursor is also reset when either
    // changed while the mouse was over the border.
    const widget* s = e ? e->sourceWidget : nullptr;
    if (!s)
        return;
    for (const widget* piece : {borderLeft, borderRight, borderTop, borderBottom, cornerTopLeft, cornerTopRight,
             cornerBottomLeft, cornerBottomRight})
        if (s == piece) {
            setMouseCursorOnce(win::IDC_ARROW);
            return;
        }
}

void window::onMouseDragEnter(const inputEvent* e) { onBorderMouseMoveEnter(e); }

void window::onMouseDrag(const inputEvent* e)
{
    if (!e)
        return;
    onBorderMouseMoveEnter(e);
    const widget* s = e->sourceWidget;
    if (!s || !decorated())
        return;
    const float dx = e->deltaX, dy = e->deltaY;
    const bool resizing = resizable && windowShowMode == WINDOW_SHOW_NORMAL;
    // A corner moves its two edges, one after the other.
    auto twice = [&](widget* vertical, widget* horizontal) {
        // The event is const, so a copy carries the changed source back into onMouseDrag. Each
        // edge checks its own limits: a corner drag refused for the width can still change the
        // height.
        inputEvent copy(e);
        copy.sourceWidget = vertical;
        onMouseDrag(&copy);
        copy.sourceWidget = horizontal;
        onMouseDrag(&copy);
    };
    if (s == borderLeft) {
        // The right edge stays put: width 200 at x = 50 with dx = -10 gives width 210 at x = 40. A
        // step that would pass the minimum width or x = 0 is dropped whole, not shortened.
        const float w = getWidth() - dx, x = getPositionX() + dx;
        if (resizing && minSize.x <= w && x >= 0) {
            setWidth(w);
            setPositionX(x);
        }
    } else if (s == borderRight) {
        const float w = getWidth() + dx;
        if (resizing && minSize.x <= w)
            setWidth(w);
    } else if (s == borderBottom) {
        // The same for the lower edge, with the top fixed: height 150 at y = 80 with dy = -20
        // gives height 170 at y = 60.
        const float h = getHeight() - dy, y = getPositionY() + dy;
        if (resizing && minSize.y <= h && y >= 0) {
            setHeight(h);
            setPositionY(y);
        }
    } else if (s == borderTop) {
        const float h = getHeight() + dy;
        if (resizing && minSize.y <= h)
            setHeight(h);
    } else if (s == cornerBottomLeft) {
        twice(borderLeft, borderBottom);
    } else if (s == cornerBottomRight) {
        twice(borderRight, borderBottom);
    } else if (s == cornerTopLeft) {
        twice(borderLeft, borderTop);
    } else if (s == cornerTopRight) {
        twice(borderRight, borderTop);
    } else if (s == captionBar && windowShowMode != WINDOW_SHOW_MAXIMIZED) {
        float x = getPositionX() + dx, y = getPositionY() + dy;
        bool clamped = false;
        // In a canvas 800 wide, a window 200 wide dragged to x = 650 is put at 600. The right and
        // top limits are tested last and win when the window is larger than the canvas: a width of
        // 900 gives x = -100.
        if (const canvas* area = boundingCanvas()) {
            const float areaWidth = static_cast<float>(area->targetWidth.cV());
            const float areaHeight = static_cast<float>(area->targetHeight.cV());
            const float w = getWidth(), h = getHeight();
            if (x < 0)
                x = 0, clamped = true;
            if (areaWidth < w + x)
                x = areaWidth - w, clamped = true;
            if (y < 0)
                y = 0, clamped = true;
            if (areaHeight < h + y)
                y = areaHeight - h, clamped = true;
        }
        // A clamped position is applied even without movement; onMouseDragLeave relies on this.
        if (clamped || dx != 0 || dy != 0)
            setPosition(x, y);
    }
}

void window::onMouseDragLeave(const inputEvent* e)
{
    onBorderMouseMoveLeave(e);
    // A window left partly outside its canvas comes back inside.
    inputEvent settle(MOUSE_LEFT_DRAG_LEAVE, this, captionBar, 0, 0, 0, 0, 0);
    // With the caption bar as source this takes the moving branch, whichever piece was dragged. A
    // window resized past the canvas edge is therefore shifted back, not shrunk, and a maximised
    // one is left alone.
    onMouseDrag(&settle);
}

} // namespace VYR::GUI
