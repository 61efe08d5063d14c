/*
 * Works out the rectangles that the viewport and scissor states put in force: requested fields are
 * copied into the computed ones, shaped or clamped, then cut to the current rectangle if
 * clipToCurrent is set and a renderer is given. Templates do the copying and cutting for both
 * classes, relying on their identical field names. The two differ at the end: a size that the cut
 * made negative becomes 0 and still counts as success for a viewport, but makes the scissor report
 * false.
 */
#include "engine/rendering/viewportStates.h"

#include "engine/rendering/renderer.h"

#include <cassert>

namespace VYR::RENDERING::RENDERSTATE {

namespace {

// The eight rectangle fields of either class, by index.
template <class S> SYSTEM::field<int>* rectangleField(S& s, int index)
{
    assert(index >= 0 && index < 8 && "rectangle index is 0 to 7");
    SYSTEM::field<int>* fields[8]
        = {&s.x, &s.y, &s.width, &s.height, &s.computedX, &s.computedY, &s.computedWidth, &s.computedHeight};
    // With asserts compiled out, the mask still keeps the lookup inside the array: index 8 wraps
    // to 0.
    return fields[index & 7];
}

template <class S> void assignRectangle(S& s, int x, int y, int width, int height)
{
    s.x = x;
    s.y = y;
    s.width = width;
    s.height = height;
    s.computedX = x;
    s.computedY = y;
    s.computedWidth = width;
    s.computedHeight = height;
}

template <class S> void copyRectangle(const S& from, S& to)
{
    // rectangleField hands out only mutable pointers, hence the cast; from is merely read.
    for (int i = 0; i < 8; ++i)
        *rectangleField(to, i) = static_cast<int>(*rectangleField(const_cast<S&>(from), i));
}

// Cuts the effective rectangle of s to c's. Edge positions are assigned
// (observers hear them); the width and height reductions are not. False
// when the rectangle starts beyond c's right or top edge.
template <class S> bool cutTo(S& s, const S& c)
{
    const int cx = c.computedX, cy = c.computedY, cw = c.computedWidth, ch = c.computedHeight;
    if (s.computedX < cx) {
        // The width must shrink before computedX moves, because the cut is measured from the old
        // edge. A rectangle at 50 of width 100, against a left edge at 100, becomes 50 wide at
        // 100.
        s.computedWidth.V() -= cx - s.computedX;
        s.computedX = cx;
    } else if (s.computedX > cx + cw) {
        return false;
    }
    if (s.computedY < cy) {
        s.computedHeight.V() -= cy - s.computedY;
        s.computedY = cy;
    } else if (s.computedY > cy + ch) {
        return false;
    }
    // Uses the corner as already moved above. A start of 150 and width of 300 inside 100 to 300
    // leaves 150; a start exactly on the right edge was let through and leaves 0.
    if (s.computedX + s.computedWidth > cx + cw)
        s.computedWidth.V() = cx + cw - s.computedX;
    if (s.computedY + s.computedHeight > cy + ch)
        s.computedHeight.V() = cy + ch - s.computedY;
    return true;
}

} // namespace

// ---- viewport -----------------------------------------------------------------
viewportstate::viewportstate()
{
    assignRectangle(*this, 0, 0, 320, 240);
    clipToCurrent = false;
}

viewportstate::viewportstate(int px, int py, int w, int h, bool clip, VIEWPORT_TYPE type)
{
    set(px, py, w, h, clip, type);
}

viewportstate::viewportstate(const viewportstate& other) = default;

viewportstate& viewportstate::operator=(const viewportstate& other)
{
    if (this != &other) {
        renderstate::operator=(other);
        other.clone(this);
    }
    return *this;
}

void viewportstate::set(int px, int py, int w, int h, bool clip, VIEWPORT_TYPE type)
{
    assignRectangle(*this, px, py, w, h);
    clipToCurrent = clip;
    viewportType = type;
}

// Copies the rectangles, the flag and the type but nothing held by renderstate, which is why
// operator= assigns the base part itself.
void viewportstate::clone(viewportstate* target) const
{
    copyRectangle(*this, *target);
    target->clipToCurrent = static_cast<bool>(clipToCurrent);
    target->viewportType = viewportType;
}

void viewportstate::render(renderingContext* context) { renderOnChannel(context, RS_VIEWPORT); }

SYSTEM::field<int>& viewportstate::operator[](int index) { return *rectangleField(*this, index); }
const SYSTEM::field<int>& viewportstate::operator[](int index) const
{
    return *rectangleField(const_cast<viewportstate&>(*this), index);
}

float viewportstate::getAspectRatio() const
{
    // Dividing as doubles makes a computedHeight of 0 give infinity or NaN instead of an integer
    // division by zero.
    return static_cast<float>(static_cast<double>(computedWidth) / static_cast<double>(computedHeight));
}

// Starts again from the requested fields on each call, so the cuts of an earlier push do not add
// up.
bool viewportstate::computeSize(renderer* render)
{
    if (viewportType != VIEWPORT_FREE) {
        // 0.0625 is 1/16, and 0.5 rounds to the nearest pixel. A request of 640 by 480 gives a
        // height of 360, placed 60 above y; a request of 640 by 240 also gives 360 and starts 60
        // below y.
        const int h = static_cast<int>(width * 9 * 0.0625 + 0.5);
        computedX = static_cast<int>(x);
        computedY = static_cast<int>(y + (height - h) * 0.5);
        computedWidth = static_cast<int>(width);
        computedHeight = h;
    } else {
        computedX = static_cast<int>(x);
        computedY = static_cast<int>(y);
        computedWidth = static_cast<int>(width);
        computedHeight = static_cast<int>(height);
    }
    if (!clipToCurrent || !render)
        return true;
    if (!cutTo(*this, render->getCurrentViewportState()))
        return false;
    // A viewport wholly left of or below the current one would be sent with a
    // negative size, which GL refuses, keeping a stale viewport.
    if (computedWidth < 0)
        computedWidth = 0;
    if (computedHeight < 0)
        computedHeight = 0;
    return true;
}

// ---- scissor ------------------------------------------------------------------
scissorstate::scissorstate()
{
    assignRectangle(*this, 0, 0, 320, 240);
    clipToCurrent = false;
    enabled = false;
}

scissorstate::scissorstate(int px, int py, int w, int h, bool e, bool clip) { set(px, py, w, h, e, clip); }

scissorstate::scissorstate(const scissorstate& other) = default;

scissorstate& scissorstate::operator=(const scissorstate& other)
{
    if (this != &other) {
        renderstate::operator=(other);
        other.clone(this);
    }
    return *this;
}

void scissorstate::set(int px, int py, int w, int h, bool e, bool clip)
{
    clipToCurrent = clip;
    enabled = e;
    assignRectangle(*this, px, py, w, h);
}

void scissorstate::clone(scissorstate* target) const
{
    copyRectangle(*this, *target);
    target->clipToCurrent = static_cast<bool>(clipToCurrent);
    target->enabled = static_cast<bool>(enabled);
}

void scissorstate::render(renderingContext* context) { renderOnChannel(context, RS_SCISSOR); }

SYSTEM::field<int>& scissorstate::operator[](int index) { return *rectangleField(*this, index); }
const SYSTEM::field<int>& scissorstate::operator[](int index) const
{
    return *rectangleField(const_cast<scissorstate&>(*this), index);
}

void scissorstate::toPoint4i(MATH::point4<int>& out) const
{
    out.x = x;
    out.y = y;
    out.z = width;
    out.w = height;
}

namespace {

// Clamps the effective rectangle: negative edges to 0 (sizes unchanged), a
// negative width or height to 0 with false.
// A rectangle reaching past the left or bottom edge keeps its right and top
// edges: moving its corner to 0 without shortening it would let drawing
// through beyond its far side.
bool clampScissor(scissorstate& s)
{
    // The width takes up the overhang before the corner moves: x -20 with width 100 becomes x 0
    // with width 80, and the right edge stays at 80.
    if (s.computedX < 0) {
        s.computedWidth = s.computedWidth + s.computedX;
        s.computedX = 0;
    }
    if (s.computedY < 0) {
        s.computedHeight = s.computedHeight + s.computedY;
        s.computedY = 0;
    }
    // A size of exactly 0 is accepted as an empty rectangle. With x -150 and width 100 the step
    // above leaves -50, which becomes 0 and is refused.
    if (s.computedWidth < 0) {
        s.computedWidth = 0;
        return false;
    }
    if (s.computedHeight < 0) {
        s.computedHeight = 0;
        return false;
    }
    return true;
}

} // namespace

bool scissorstate::computeSize(renderer* render)
{
    computedX = static_cast<int>(x);
    computedY = static_cast<int>(y);
    computedWidth = static_cast<int>(width);
    computedHeight = static_cast<int>(height);
    if (!clampScissor(*this))
        return false;
    if (!clipToCurrent || !render)
        return true;
    if (!cutTo(*this, render->getCurrentScissorState()))
        return false;
    // The cut can make a size negative again, so the clamp runs a second time. A rectangle from 0
    // to 50 against a current one starting at 100 comes back with width -50; it ends at 0 and
    // false.
    return clampScissor(*this);
}

} // namespace VYR::RENDERING::RENDERSTATE
