// Small helpers the widget classes share to wire their private parts:
// delegates bound to a method, layout calls by mode number, and the flags
// every private part takes.
#pragma once

#include "engine/gui/canvas.h"
#include "engine/gui/layout.h"
#include "engine/gui/widget.h"
#include "engine/system/transformMouseEvent.h"

#include <cmath>

namespace VYR::GUI::PARTS {

// Registers (or removes) a delegate bound to Method of self for events of
// type t on target.
template <auto Method, class W> void listen(widget* target, SYSTEM::INPUT::EVENT_TYPE t, W* self)
{
    auto d = SYSTEM::INPUT::inputEventDelegate::fromMethod<Method>(self);
    target->registerInputEventCallBack(t, d);
}
template <auto Method, class W> void unlisten(widget* target, SYSTEM::INPUT::EVENT_TYPE t, W* self)
{
    auto d = SYSTEM::INPUT::inputEventDelegate::fromMethod<Method>(self);
    target->unRegisterInputEventCallBack(t, d);
}
// Registers once: an earlier registration of the same delegate goes first.
template <auto Method, class W> void listenOnce(widget* target, SYSTEM::INPUT::EVENT_TYPE t, W* self)
{
    unlisten<Method>(target, t, self);
    listen<Method>(target, t, self);
}

// Layout calls by mode number, offsets in pixels.
inline void alignH(widget* w, int mode, float offset)
{
    w->getLayout().setHorizontalAlignment(static_cast<layout::HORIZONTAL_ALIGNMENT>(mode), offset, false);
}
inline void alignV(widget* w, int mode, float offset)
{
    w->getLayout().setVerticalAlignment(static_cast<layout::VERTICAL_ALIGNMENT>(mode), offset, false);
}
inline void sizeW(widget* w, int mode, float offset, bool percent = false)
{
    w->getLayout().setWidthSizeLayout(static_cast<layout::WIDTH_SIZE_LAYOUT>(mode), offset, percent);
}
inline void sizeH(widget* w, int mode, float offset, bool percent = false)
{
    w->getLayout().setHeightSizeLayout(static_cast<layout::HEIGHT_SIZE_LAYOUT>(mode), offset, percent);
}
// Back to free placement: the position and size kept from before.
inline void freePlacement(widget* w)
{
    alignH(w, layout::H_FREE, 0);
    alignV(w, layout::V_FREE, 0);
    sizeW(w, layout::W_FREE, 0);
    sizeH(w, layout::HT_FREE, 0);
}

// A private part of owner: child of parent, events passed on to owner.
inline void makePart(widget* part, widget* parent, widget* owner)
{
    part->getFlags().setFlag(widget::PRIVATE);
    part->connect(parent, true);
    part->setRedirect(owner);
}

// The visible field, with notification.
inline void show(widget* w, bool on) { w->visible = on; }

// A mouse position in the plane of the canvas that holds w: passed through
// the canvas's transform delegate (unchanged while none is bound).
inline void toCanvasPlane(const widget* w, float& x, float& y)
{
    if (canvas* c = w->getCanvas()) {
        SYSTEM::INPUT::transformMouseEvent t(c, x, y);
        c->transformMouseEventDelegate.invoke(&t);
        x = t.x;
        y = t.y;
    }
}

// Rounds v to a whole number, halves away from the truncated part (so
// 2.5 gives 3 and -2.5 gives -2); true when v changed.
inline bool float2int(float& v)
{
    const float i = std::trunc(v);
    if (v == i)
        return false;
    v = v >= i + 0.5f ? i + 1 : i;
    return true;
}

} // namespace VYR::GUI::PARTS
