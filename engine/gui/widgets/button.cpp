/*
 * Builds a clickable panel with a caption label, an icon box and an optional layer box, and keeps
 * its look in step with mouse and checked state. config() creates the label and icon box and hooks
 * up the mouse handlers, so methods that use these parts test them for null first. The handlers
 * swap the skin cell and shift the content, while doCheckedChange() sets the same two things from
 * the checked field when the button is checkable. setButtonStyle() places icon and caption from
 * the current icon size, so it must run again whenever that size changes. The descriptor methods
 * store and restore these settings.
 */
#include "engine/gui/widgets/button.h"

#include "engine/core/xmlElement.h"
#include "engine/gui/descriptors/descriptorValues.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetParts.h"

#include <algorithm>

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

// Sets plain values only. The caption label and icon box stay null until config() has made them.
button::button(SYSTEM::winBase* window) : panel(window)
{
    widgetClass = WC_BUTTON;
    setjustColor(WCC_BUTTON);
    flags.setFlag(HIGHLIGHTABLE);
    flags.setFlag(PRESSABLE);
    size = point3f(100, 24, 0);
}

button::~button() = default;

// Returns false as soon as the caption label or the icon box can't be created. The later calls
// rely on both: setIcon() refuses without an icon box, and setButtonStyle() places nothing unless
// it has the two parts.
bool button::config()
{
    setShadow(getShadow());
    adjustUV(normalCell.x, normalCell.y);
    flags.setFlag(PROPAGATE_STATE);

    captionLabel = controller->addLabel(id + "_CAPTION", nullptr);
    if (!captionLabel)
        return false;
    captionLabel->getFlags().setFlag(PRIVATE);
    captionLabel->getFlags().setFlag(HIGHLIGHTABLE);
    setCaptionWidget(captionLabel);
    captionLabel->connect(this, true);
    captionLabel->setRedirect(this);

    iconBox = controller->addPicturebox(id + "_ICON", nullptr);
    if (!iconBox)
        return false;
    iconBox->setjustColor(WCC_ICON);
    iconBox->setApplyMode(2);
    makePart(iconBox, this, this);
    iconBox->getFlags().setFlag(FIXED_WIDTH);
    iconBox->getFlags().setFlag(FIXED_HEIGHT);
    iconBox->setSize(16, 16);

    setIdFont("ID_FONT1", true);
    setCaption(std::string("button"), true);
    setTextHorizontalAlign(font::ALIGN_HCENTER);
    setTextVerticalAlign(font::ALIGN_VCENTER);
    setIcon(GUI_NULL_ICON);

    listen<&button::onMouseEnter>(this, MOUSE_MOVE_ENTER, this);
    listen<&button::onMouseLeave>(this, MOUSE_MOVE_LEAVE, this);
    listen<&button::onMouseLeftButtonDown>(this, MOUSE_LEFT_DOWN, this);
    listen<&button::onMouseLeftButtonUp>(this, MOUSE_LEFT_UP, this);
    listen<&button::onMouseLeftButtonClick>(this, MOUSE_LEFT_CLICK, this);
    // Dragging off the button ends the press through the same handler as a release, so the content
    // doesn't stay shifted.
    listen<&button::onMouseLeftButtonUp>(this, MOUSE_LEFT_DRAG_LEAVE, this);

    // Comes last because it reads the icon's size, set to 16 by 16 above, and places both parts.
    setButtonStyle(CAPTION_ONLY);
    return true;
}

// The style is stored before the null test, so a call made before config() still records the
// choice. In the styles with both parts the caption gives way by the icon's size plus a gap of 5:
// a 16 pixel icon moves it by 21 and takes 21 off its fill size.
void button::setButtonStyle(BUTTON_STYLE s)
{
    buttonStyle = s;
    if (!iconBox || !captionLabel)
        return;
    const float w = iconBox->getSizeMember().x, h = iconBox->getSizeMember().y;
    switch (s) {
    case ICON_LEFT:
        alignH(iconBox, layout::H_LEFT, 0), alignV(iconBox, layout::V_CENTER, 0), show(iconBox, true);
        alignH(captionLabel, layout::H_LEFT, w + 5), alignV(captionLabel, layout::V_CENTER, 0);
        sizeW(captionLabel, layout::W_FILL, -(w + 5)), sizeH(captionLabel, layout::HT_FILL, 0);
        show(captionLabel, true);
        break;
    case ICON_RIGHT:
        alignH(iconBox, layout::H_RIGHT, 0), alignV(iconBox, layout::V_CENTER, 0), show(iconBox, true);
        alignH(captionLabel, layout::H_RIGHT, -(w + 5)), alignV(captionLabel, layout::V_CENTER, 0);
        sizeW(captionLabel, layout::W_FILL, -(w + 5)), sizeH(captionLabel, layout::HT_FILL, 0);
        show(captionLabel, true);
        break;
    case ICON_ABOVE:
        alignH(iconBox, layout::H_CENTER, 0), alignV(iconBox, layout::V_TOP, 0), show(iconBox, true);
        // The icon takes the top strip here, so offset and reduction use its height h instead of
        // its width; the width stays at full fill.
        alignH(captionLabel, layout::H_CENTER, 0), alignV(captionLabel, layout::V_TOP, -(h + 5));
        sizeW(captionLabel, layout::W_FILL, 0), sizeH(captionLabel, layout::HT_FILL, -(h + 5));
        show(captionLabel, true);
        break;
    case ICON_ONLY:
        alignH(iconBox, layout::H_CENTER, 0), alignV(iconBox, layout::V_CENTER, 0), show(iconBox, true);
        show(captionLabel, false);
        break;
    case CAPTION_ONLY:
        show(iconBox, false);
        alignH(captionLabel, layout::H_CENTER, 0), alignV(captionLabel, layout::V_CENTER, 0);
        sizeW(captionLabel, layout::W_FILL, 0), sizeH(captionLabel, layout::HT_FILL, 0);
        show(captionLabel, true);
        break;
    default:
        break;
    }
}

// Sizes the button to its measured caption, the icon and the margins, where margin x, y, z, w mean
// left, right, top, bottom. The text gets 4 extra pixels of height. With no margins, a 16 pixel
// icon at the left and text of 50 by 12, the result is 16 + 5 + 50 = 71 wide and max(16, 12 + 4) =
// 16 high. ICON_ONLY keeps its size, as does a button without a font or with text that can't be
// measured.
void button::onCaptionAutosize(bool)
{
    const font* f = captionText.getFont();
    int tw = 0, th = 0;
    if (iconBox && f && f->getTextWidthHeight(captionText.getCaption(), tw, th)) {
        const float w = iconBox->getSizeMember().x, h = iconBox->getSizeMember().y;
        const float l = margin.x, r = margin.y, t = margin.z, b = margin.w;
        const float fw = static_cast<float>(tw), fh = static_cast<float>(th);
        switch (buttonStyle) {
        case ICON_LEFT:
        case ICON_RIGHT:
            setSize(l + w + 5 + fw + r, t + std::max(h, fh + 4) + b);
            break;
        case ICON_ABOVE:
            // Stacked parts add up in height and share the width: the same icon and text give
            // max(16, 50) = 50 by 16 + 5 + 12 + 4 = 37.
            setSize(l + std::max(w, fw) + r, h + t + 5 + fh + 4 + b);
            break;
        case CAPTION_ONLY:
            setSize(l + fw + r, t + fh + 4 + b);
            break;
        default:
            break;
        }
    }
    // Runs even when nothing was measured, so the parts are placed again in either case.
    setButtonStyle(buttonStyle);
}

void button::setCheckable(bool on)
{
    checkable = on;
    // Applies the look at once, so a checked value set earlier shows as soon as the button becomes
    // checkable.
    onCheckedChange();
    refreshWindow();
}

void button::setFlat(bool on)
{
    flat = on;
    refreshWindow();
}

void button::onCheckedChange()
{
    widget::onCheckedChange();
    doCheckedChange();
}

// Callers pass pressOffset to press the content in and a zero offset to bring it back. The casts
// give the list one element type, which the loop needs, and the null test covers a button without
// a layer.
void button::shiftContent(const point3f& offset)
{
    setContentOffset(offset);
    for (widget* part : {static_cast<widget*>(layerBox), static_cast<widget*>(iconBox), captionLabel})
        if (part)
            part->setContentOffset(offset);
}

// Makes cell, offset and highlight match the checked field. It is reached from a change of that
// field, from setCheckable() and from each refresh, so it has to give the same result when
// repeated.
void button::doCheckedChange()
{
    if (!checkable) {
        adjustUV(normalCell.x, normalCell.y);
        return;
    }
    // getWidth() and layoutWidth() report a different width when checked, so size and position
    // have to be worked out again.
    flags.setFlag(SIZE_POSITION_DIRTY);
    if (checked.cV()) {
        adjustUV(downCell.x, downCell.y);
        shiftContent(pressOffset);
        flags.setFlag(FORCED_HIGHLIGHT);
        doHighlighted();
        if (captionLabel) {
            // The label has flags of its own, so the forced highlight must be set, and later
            // cleared, on it as well as on the button.
            captionLabel->getFlags().setFlag(FORCED_HIGHLIGHT);
            captionLabel->doHighlighted();
        }
    } else {
        adjustUV(normalCell.x, normalCell.y);
        shiftContent(point3f(0, 0, 0));
        flags.clearFlag(FORCED_HIGHLIGHT);
        doNormal();
        if (captionLabel) {
            captionLabel->getFlags().clearFlag(FORCED_HIGHLIGHT);
            captionLabel->doNormal();
        }
    }
}

void button::doRefresh()
{
    widget::doRefresh();
    // Follows the base refresh so that the cell and offset of the checked state are applied last.
    doCheckedChange();
}

// A checked button counts as wider by the press offset: with the default offset of 2, a width of
// 100 is reported as 102. The stored size doesn't change.
float button::getWidth()
{
    const float w = widget::getWidth();
    return checkable && checked.cV() ? w + pressOffset.x : w;
}

float button::layoutWidth() { return checkable && checked.cV() ? size.x + pressOffset.x : size.x; }

bool button::setIcon(const std::string& textureId)
{
    if (textureId.empty() || !iconBox)
        return false;
    iconBox->showTexture(textureId);
    iconBox->setApplyMode(2);
    return true;
}

bool button::setIcon(GUI_ICON icon) { return setIcon(std::string(iconToIdTexture(icon))); }

// Returns a reference, so the empty result is a static string that outlives the call.
const std::string& button::getIcon() const
{
    static const std::string none;
    return iconBox ? iconBox->getPictureId() : none;
}

// The width alone is enough, since setSizeIcon() makes the icon square.
int button::getSizeIcon() const { return iconBox ? static_cast<int>(iconBox->getSizeMember().x) : 0; }

bool button::setSizeIcon(int n)
{
    if (!iconBox)
        return false;
    iconBox->setSize(static_cast<float>(n), static_cast<float>(n));
    // The caption's offset was computed from the old icon size. At 32 pixels it has to move from
    // 21 to 37, which only a new pass through setButtonStyle() does.
    setButtonStyle(buttonStyle);
    return true;
}

// Only stores the cells. The one on show changes at the next adjustUV(), which callers make
// themselves when they want it at once.
void button::setCells(float nu, float nv, float hu, float hv, float du, float dv)
{
    normalCell = point3f(nu, nv, 0);
    highlightCell = point3f(hu, hv, 0);
    downCell = point3f(du, dv, 0);
}

// Makes a new picture box on each call and points layerBox to it, so test layerBox first and use
// setLayer() to change an existing one. The button's margin is set to zero even if the box can't
// be created.
bool button::addLayer(float u, float v, WIDGET_CLASS_COLOR k)
{
    margin = point4f(0, 0, 0, 0);
    layerBox = controller->addPicturebox(controller->getUniqueId(), nullptr);
    if (!layerBox)
        return false;
    layerBox->getFlags().setFlag(PRIVATE);
    layerBox->setjustColor(k);
    makePart(layerBox, this, this);
    layerBox->getFlags().clearFlag(SHADOW_ALLOWED);
    layerBox->getFlags().clearFlag(HIGHLIGHTABLE);
    layerBox->getFlags().clearFlag(PRESSABLE);
    layerBox->getFlags().setFlag(FIXED_WIDTH);
    layerBox->getFlags().setFlag(FIXED_HEIGHT);
    // Minimum, maximum and actual size agree on 16 by 16, so the layer keeps its size whatever the
    // button's own size is.
    layerBox->getMinSize() = point3f(16, 16, 0);
    layerBox->getMaxSize() = point3f(16, 16, 0);
    layerBox->setSize(16, 16);
    alignH(layerBox, layout::H_CENTER, 0);
    alignV(layerBox, layout::V_CENTER, 0);
    layerBox->showSkinCell(u, v);
    return true;
}

bool button::setLayer(float u, float v, WIDGET_CLASS_COLOR k)
{
    if (!layerBox)
        return false;
    layerBox->setjustColor(k);
    layerBox->adjustUV(u, v);
    return true;
}

void button::setSkinAsWinButtonClose()
{
    setjustColor(WCC_BUTTON_CLOSE);
    setCells(0, 48, 0, 64, 0, 80);
    adjustUV(0, 48);
    // The test lets this skin be applied repeatedly without adding a second layer.
    if (!layerBox)
        addLayer(64, 64, WCC_CUSTOM_WIDGET);
    setSize(16, 16);
    refresh();
}

void button::setSkinAsToolTip()
{
    // All three cells are the same and the press offset below is zero, so the mouse handlers run
    // without any visible change.
    setCells(32, 0, 32, 0, 32, 0);
    adjustUV(32, 0);
    setjustColor(WCC_TOOLTIP);
    flags.clearFlag(HIGHLIGHTABLE);
    flags.clearFlag(PRESSABLE);
    flags.clearFlag(PROPAGATE_STATE);
    pressOffset = point3f(0, 0, 0);
    if (captionLabel)
        captionLabel->getFlags().clearFlag(HIGHLIGHTABLE);
    refresh();
}

void button::render(RENDERING::renderingContext* rc)
{
    // A flat button draws its panel only while hovered or checked. Otherwise the call goes
    // straight to widget::render(), which bypasses the panel's drawing.
    if (!flat || hovered || (checkable && checked.cV())) {
        panel::render(rc);
        return;
    }
    adjustConfig(rc);
    widget::render(rc);
}

// --- mouse --------------------------------------------------------------------

void button::onMouseEnter(const inputEvent*)
{
    // A checkable button keeps its cell because the cell shows the checked state. hovered is still
    // recorded for both kinds, as render() needs it for flat buttons.
    if (!checkable)
        adjustUV(highlightCell.x, highlightCell.y);
    hovered = true;
    refreshWindow();
}

void button::onMouseLeave(const inputEvent*)
{
    if (!checkable)
        adjustUV(normalCell.x, normalCell.y);
    hovered = false;
    refreshWindow();
}

void button::onMouseLeftButtonDown(const inputEvent*)
{
    adjustUV(downCell.x, downCell.y);
    shiftContent(pressOffset);
}

// Also serves the drag-leave event. A checked button keeps its pressed look; any other goes to the
// highlight cell with its content back in place.
void button::onMouseLeftButtonUp(const inputEvent*)
{
    if (checkable && checked.cV())
        return;
    adjustUV(highlightCell.x, highlightCell.y);
    shiftContent(point3f(0, 0, 0));
}

void button::onMouseLeftButtonClick(const inputEvent*)
{
    // Flips the field only; drawing the new state is the work of doCheckedChange().
    if (checkable)
        checked = !checked.cV();
}

// --- descriptors ----------------------------------------------------------------

bool button::openAttrib(const IO::XML::xmlElement& e)
{
    // An attribute that is missing leaves its setting as it was, since v is used only after a
    // successful query.
    panel::openAttrib(e);
    int v = 0;
    if (queryDescriptorInt(e, "BUTTON_CHECKABLE", v))
        setCheckable(v != 0);
    if (queryDescriptorInt(e, "BUTTON_FLAT", v))
        setFlat(v != 0);
    const std::string& icon = e.getAttributeValue("ICON_TEXTURE");
    if (!icon.empty())
        setIcon(icon);
    // Accepts 1 to 4096. A stored 0, which saveAttrib() writes when there is no icon box, is
    // ignored.
    if (queryDescriptorInt(e, "ICON_TEXTURE_SQUARE_SIZE", v) && v > 0 && v <= 4096)
        setSizeIcon(v);
    if (queryDescriptorInt(e, "BUTTON_STYLE", v))
        setButtonStyle(static_cast<BUTTON_STYLE>(v));
    return true;
}

// Writes the same attribute names that openAttrib() reads, so a name must be changed in both.
bool button::saveAttrib(IO::XML::xmlElement* e)
{
    panel::saveAttrib(e);
    e->setAttribute("BUTTON_CHECKABLE", checkable ? 1 : 0);
    e->setAttribute("BUTTON_FLAT", flat ? 1 : 0);
    e->setAttribute("ICON_TEXTURE", getIcon());
    e->setAttribute("ICON_TEXTURE_SQUARE_SIZE", getSizeIcon());
    e->setAttribute("BUTTON_STYLE", static_cast<int>(buttonStyle));
    return true;
}

// --- factories --------------------------------------------------------------------

button* guiController::addButton(const std::string& id, GUI::window* win) { return create<button>(id, win); }
button* guiController::addButton(GUI::window* win) { return addButton(getUniqueId(), win); }
// WC_BUTTON is the class that the constructor stores in widgetClass.
button* guiController::getButton(const std::string& id) { return getWidgetAs<button>(id, WC_BUTTON); }
const button* guiController::getButton(const std::string& id) const { return getWidgetAs<button>(id, WC_BUTTON); }

} // namespace VYR::GUI
