/*
 * Works out a widget's size and position from its parent's inner area and stores them in the
 * widget. A setter saves or restores the free value, stores the new rule, runs update and notifies
 * the owner. The update sizes first, because right, top and centre anchoring need the finished
 * size. Both passes take the inner area from the same helper and do nothing while suspended.
 * Loading from XML only stores the rules, so update has to run afterwards before they show.
 */
#include "engine/gui/layout.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/widget.h"

namespace VYR::GUI {

layout::layout(widget* owner) : owner(owner) { suspended.touch(); }

layout::layout(const layout& other) = default;

// The owner pointer is copied too, so afterwards both layouts act on the same widget. No geometry
// is recomputed until update is called.
layout& layout::operator=(const layout& other)
{
    if (this == &other)
        return *this;
    suspended.V() = other.suspended.cV();
    requestedSize = other.requestedSize;
    requestedPosition = other.requestedPosition;
    owner = other.owner;
    horizontalAlignment = other.horizontalAlignment;
    verticalAlignment = other.verticalAlignment;
    horizontalOffset = other.horizontalOffset;
    verticalOffset = other.verticalOffset;
    widthSizeLayout = other.widthSizeLayout;
    heightSizeLayout = other.heightSizeLayout;
    widthOffset = other.widthOffset;
    heightOffset = other.heightOffset;
    horizontalPercent = other.horizontalPercent;
    verticalPercent = other.verticalPercent;
    widthPercent = other.widthPercent;
    heightPercent = other.heightPercent;
    suspended.touch();
    return *this;
}

void layout::getHorizontalAlignment(HORIZONTAL_ALIGNMENT& mode, float& offset, bool& percent) const
{
    mode = horizontalAlignment;
    offset = horizontalOffset;
    percent = horizontalPercent;
}

void layout::getVerticalAlignment(VERTICAL_ALIGNMENT& mode, float& offset, bool& percent) const
{
    mode = verticalAlignment;
    offset = verticalOffset;
    percent = verticalPercent;
}

void layout::getWidthSizeLayout(WIDTH_SIZE_LAYOUT& mode, float& offset, bool& percent) const
{
    mode = widthSizeLayout;
    offset = widthOffset;
    percent = widthPercent;
}

void layout::getHeightSizeLayout(HEIGHT_SIZE_LAYOUT& mode, float& offset, bool& percent) const
{
    mode = heightSizeLayout;
    offset = heightOffset;
    percent = heightPercent;
}

// requestedPosition.x keeps the free coordinate while an anchor overwrites the widget's own.
// Leaving free at x = 30 saves 30, switching between anchors leaves that alone, and going back to
// free writes 30 back. The test needs the old mode, so it must precede the assignment.
void layout::setHorizontalAlignment(HORIZONTAL_ALIGNMENT mode, float offset, bool percent)
{
    if (horizontalAlignment == H_FREE)
        requestedPosition.x = owner->getPositionMember().x;
    else if (mode == H_FREE)
        owner->positionMember().x = requestedPosition.x;
    horizontalAlignment = mode;
    horizontalOffset = offset;
    horizontalPercent = percent;
    update();
    owner->sizePositionChanged();
}

void layout::setVerticalAlignment(VERTICAL_ALIGNMENT mode, float offset, bool percent)
{
    if (verticalAlignment == V_FREE)
        requestedPosition.y = owner->getPositionMember().y;
    else if (mode == V_FREE)
        owner->positionMember().y = requestedPosition.y;
    verticalAlignment = mode;
    verticalOffset = offset;
    verticalPercent = percent;
    // While suspended this moves nothing, yet the new rule is already stored and the owner is
    // still notified.
    update();
    owner->sizePositionChanged();
}

// Going back to free passes through the owner's setWidth instead of writing the member, so the
// widget's own width rules apply to the restored value.
void layout::setWidthSizeLayout(WIDTH_SIZE_LAYOUT mode, float offset, bool percent)
{
    if (widthSizeLayout == W_FREE)
        requestedSize.x = owner->getSizeMember().x;
    else if (mode == W_FREE)
        owner->setWidth(requestedSize.x);
    widthSizeLayout = mode;
    widthOffset = offset;
    widthPercent = percent;
    update();
    owner->sizePositionChanged();
}

void layout::setHeightSizeLayout(HEIGHT_SIZE_LAYOUT mode, float offset, bool percent)
{
    if (heightSizeLayout == HT_FREE)
        requestedSize.y = owner->getSizeMember().y;
    else if (mode == HT_FREE)
        owner->setHeight(requestedSize.y);
    heightSizeLayout = mode;
    heightOffset = offset;
    heightPercent = percent;
    update();
    owner->sizePositionChanged();
}

// Margin components are x left, y right, z top and w bottom. A parent of 200 by 100 with margins
// 4, 6, 10, 2 gives iw = 190, ih = 88, left = 4, bottom = 2. Without a parent the margins count as
// zero.
void layout::innerArea(float& iw, float& ih, float& left, float& bottom) const
{
    const MATH::point3<float> p = owner->getParentSize();
    MATH::point4<float> m(0, 0, 0, 0);
    if (const widget* parent = owner->getParent())
        m = parent->getMargin();
    iw = p.x - (m.x + m.y);
    ih = p.y - (m.w + m.z);
    left = m.x;
    bottom = m.w;
}

void layout::update()
{
    if (suspended.cV())
        return;
    // One derived dimension is enough to run the size pass; a free one beside it is only held to
    // the limits there.
    if (widthSizeLayout == W_FILL || widthSizeLayout == W_HALF || heightSizeLayout == HT_FILL
        || heightSizeLayout == HT_HALF)
        updateSizeLayout();
    if (horizontalAlignment != H_FREE || verticalAlignment != V_FREE)
        updatePositionLayout();
}

void layout::updateSizeLayout()
{
    if (suspended.cV())
        return;
    float iw = 0, ih = 0, left = 0, bottom = 0;
    innerArea(iw, ih, left, bottom);
    MATH::point3<float>& size = owner->sizeMember();
    const SYSTEM::flags<int>& f = owner->getFlags();
    if (f.isNotFlagSet(widget::FIXED_WIDTH)) {
        // The offset is added, so a negative one shrinks the widget. With iw = 200, W_FILL and -10
        // percent give 200 - 20 = 180, and W_HALF with 10 pixels gives 110.
        if (widthSizeLayout == W_FILL)
            size.x = iw + perc2Pixel(widthPercent, widthOffset, iw);
        else if (widthSizeLayout == W_HALF)
            size.x = iw * 0.5f + perc2Pixel(widthPercent, widthOffset, iw);
    }
    if (f.isNotFlagSet(widget::FIXED_HEIGHT)) {
        if (heightSizeLayout == HT_FILL)
            size.y = ih + perc2Pixel(heightPercent, heightOffset, ih);
        else if (heightSizeLayout == HT_HALF)
            size.y = ih * 0.5f + perc2Pixel(heightPercent, heightOffset, ih);
    }
    const MATH::point3<float>& mn = owner->getMinSize();
    const MATH::point3<float>& mx = owner->getMaxSize();
    // The limits apply to both dimensions, even a free or fixed one. The maximum is tested last,
    // so it wins if it lies below the minimum.
    if (mn.x > size.x)
        size.x = mn.x;
    if (mx.x < size.x)
        size.x = mx.x;
    if (mn.y > size.y)
        size.y = mn.y;
    if (mx.y < size.y)
        size.y = mx.y;
}

void layout::updatePositionLayout()
{
    if (suspended.cV())
        return;
    float iw = 0, ih = 0, left = 0, bottom = 0;
    innerArea(iw, ih, left, bottom);
    const float w = owner->layoutWidth();
    const float h = owner->getSizeMember().y;
    MATH::point3<float>& pos = owner->positionMember();
    switch (horizontalAlignment) {
    case H_LEFT:
        pos.x = left + perc2Pixel(horizontalPercent, horizontalOffset, iw);
        break;
    case H_RIGHT:
        // Offsets count rightwards for each anchor, so an inset from the right edge is negative:
        // left = 4, iw = 190, w = 50 and offset -10 give 4 + 190 - 50 - 10 = 134.
        pos.x = left + iw - w + perc2Pixel(horizontalPercent, horizontalOffset, iw);
        break;
    case H_CENTER:
        pos.x = left + iw * 0.5f - w * 0.5f + perc2Pixel(horizontalPercent, horizontalOffset, iw);
        break;
    default:
        break;
    }
    switch (verticalAlignment) {
    case V_TOP:
        // y grows upwards, so the top anchor sits at the high end and a gap below it needs a
        // negative offset.
        pos.y = bottom + ih - h + perc2Pixel(verticalPercent, verticalOffset, ih);
        break;
    case V_BOTTOM:
        pos.y = bottom + perc2Pixel(verticalPercent, verticalOffset, ih);
        break;
    case V_CENTER:
        pos.y = bottom + ih * 0.5f - h * 0.5f + perc2Pixel(verticalPercent, verticalOffset, ih);
        break;
    default:
        break;
    }
}

// An attribute that is absent keeps the member's present value, so a partial element can be loaded
// over defaults. The result is true even when nothing was found.
bool layout::openFromXML(const IO::XML::xmlElement& e)
{
    int v = 0;
    if (queryDescriptorInt(e, "HORIZONTAL", v))
        horizontalAlignment = static_cast<HORIZONTAL_ALIGNMENT>(v);
    if (queryDescriptorInt(e, "HORIZONTAL_OFFSET", v))
        horizontalOffset = static_cast<float>(v);
    if (queryDescriptorInt(e, "HORIZONTAL_PERC", v))
        horizontalPercent = v != 0;
    if (queryDescriptorInt(e, "VERTICAL", v))
        verticalAlignment = static_cast<VERTICAL_ALIGNMENT>(v);
    if (queryDescriptorInt(e, "VERTICAL_OFFSET", v))
        verticalOffset = static_cast<float>(v);
    if (queryDescriptorInt(e, "VERTICAL_PERC", v))
        verticalPercent = v != 0;
    if (queryDescriptorInt(e, "WIDTH", v))
        widthSizeLayout = static_cast<WIDTH_SIZE_LAYOUT>(v);
    if (queryDescriptorInt(e, "WIDTH_OFFSET", v))
        widthOffset = static_cast<float>(v);
    if (queryDescriptorInt(e, "WIDTH_PERC", v))
        widthPercent = v != 0;
    if (queryDescriptorInt(e, "HEIGHT", v))
        heightSizeLayout = static_cast<HEIGHT_SIZE_LAYOUT>(v);
    if (queryDescriptorInt(e, "HEIGHT_OFFSET", v))
        heightOffset = static_cast<float>(v);
    if (queryDescriptorInt(e, "HEIGHT_PERC", v))
        heightPercent = v != 0;
    return true;
}

namespace {
// Converts towards zero, 12.7 to 12 and -12.7 to -12. The negated range test also catches NaN,
// which fails both comparisons; NaN and values outside int give the lowest int instead of an
// undefined conversion.
int truncated(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return static_cast<int>(0x80000000u);
    return static_cast<int>(v);
}
} // namespace

bool layout::saveToXML(IO::XML::xmlNode* parent) const
{
    if (!parent)
        return false;
    IO::XML::xmlElement e("LAYOUT");
    e.setAttribute("HORIZONTAL", static_cast<int>(horizontalAlignment));
    // Offsets are stored as whole numbers, so a fraction does not survive saving and loading.
    e.setAttribute("HORIZONTAL_OFFSET", truncated(horizontalOffset));
    e.setAttribute("HORIZONTAL_PERC", horizontalPercent ? 1 : 0);
    e.setAttribute("VERTICAL", static_cast<int>(verticalAlignment));
    e.setAttribute("VERTICAL_OFFSET", truncated(verticalOffset));
    e.setAttribute("VERTICAL_PERC", verticalPercent ? 1 : 0);
    e.setAttribute("WIDTH", static_cast<int>(widthSizeLayout));
    e.setAttribute("WIDTH_OFFSET", truncated(widthOffset));
    e.setAttribute("WIDTH_PERC", widthPercent ? 1 : 0);
    e.setAttribute("HEIGHT", static_cast<int>(heightSizeLayout));
    e.setAttribute("HEIGHT_OFFSET", truncated(heightOffset));
    e.setAttribute("HEIGHT_PERC", heightPercent ? 1 : 0);
    return e.connect(parent, true) != nullptr;
}

} // namespace VYR::GUI
