/*
 * Builds a control from an indicator panel and a caption label, and keeps the indicator's skin
 * cell in step with `checked` and the pointer. The parts exist only after config(), so the methods
 * that draw or place them test the pointers first. A press changes `checked`; onCheckedChange()
 * shows the matching plain cell and, for a radio button that became checked, clears the rest of
 * its group. The radio button shares the drawing code and differs in cellBase(), defaultCaption()
 * and its group handling.
 */
#include "engine/gui/widgets/checkbox.h"

#include "engine/gui/guiController.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/widgetParts.h"

namespace VYR::GUI {

using namespace SYSTEM::INPUT;
using namespace PARTS;

checkbox::checkbox(SYSTEM::winBase* window) : widget(window)
{
    checked = false;
    orientation = static_cast<WIDGET_ORIENTATION>(2);
    widgetClass = WC_CHECKBOX;
    margin = point4f(0, 0, 0, 0);
    size = point3f(100, 20, 1);
    setjustColor(WCC_CUSTOM_WIDGET);
}

checkbox::~checkbox() = default;

// A part that cannot be created ends the set-up with false, before the mouse handlers are
// registered.
bool checkbox::config()
{
    flags.setFlag(PROPAGATE_STATE);
    indicator = controller->addPanel(controller->getUniqueId(), nullptr);
    if (!indicator)
        return false;
    indicator->setjustColor(WCC_CHECK_RADIO);
    makePart(indicator, this, this);
    indicator->getFlags().clearFlag(SHADOW_ALLOWED);
    for (int f : {HIGHLIGHTABLE, PRESSABLE, FIXED_WIDTH, FIXED_HEIGHT})
        indicator->getFlags().setFlag(f);
    indicator->getMinSize() = point3f(16, 16, 0);
    indicator->getMaxSize() = point3f(16, 16, 0);
    indicator->setSize(16, 16);
    indicator->adjustUV(0, 16);

    captionLabel = controller->addLabel(controller->getUniqueId(), nullptr);
    if (!captionLabel)
        return false;
    setCaptionWidget(captionLabel);
    makePart(captionLabel, this, this);
    captionLabel->getFlags().setFlag(HIGHLIGHTABLE);

    setIdFont("ID_FONT1", true);
    // defaultCaption() is virtual, so a radio button running this code gets its own text here.
    setCaption(std::string(defaultCaption()), true);
    setTextHorizontalAlign(font::ALIGN_LEFT);
    setTextVerticalAlign(font::ALIGN_VCENTER);
    setTextColorNormal(CORE::color(textColorNormal));
    setTextColorHighlighted(CORE::color(textColorHighlighted));
    setTextColorDisabled(CORE::color(textColorDisabled));
    setTextColorDown(CORE::color(textColorDown));
    setOrientation(static_cast<WIDGET_ORIENTATION>(2));

    listen<&checkbox::onMouseEnter>(this, MOUSE_MOVE_ENTER, this);
    listen<&checkbox::onMouseLeave>(this, MOUSE_MOVE_LEAVE, this);
    listen<&checkbox::onMouseLeftButtonClick>(this, MOUSE_LEFT_DOWN, this);
    return true;
}

void checkbox::computeOrientation()
{
    flags.clearFlag(ORIENTATION_DIRTY);
    refreshWindow();
    // Without both parts there is nothing to place. config() calls setOrientation() itself once
    // they exist.
    if (!indicator || !captionLabel)
        return;
    // Orientation 2 puts the indicator at the left edge and the caption at the right; another
    // value mirrors both. The text is aligned towards the indicator in either case.
    const bool left = orientation == 2;
    alignH(indicator, left ? layout::H_LEFT : layout::H_RIGHT, 0);
    alignV(indicator, layout::V_CENTER, 0);
    setTextHorizontalAlign(left ? font::ALIGN_LEFT : font::ALIGN_RIGHT);
    setTextVerticalAlign(font::ALIGN_VCENTER);
    // The caption takes the inner width less the indicator and 5 of gap.
    sizeW(captionLabel, layout::W_FILL, -21);
    sizeH(captionLabel, layout::HT_FILL, 0);
    alignV(captionLabel, layout::V_CENTER, 0);
    alignH(captionLabel, left ? layout::H_RIGHT : layout::H_LEFT, 0);
}

// margin.x and margin.y are the horizontal margins, margin.z and margin.w the vertical ones. With
// zero margins a text of 60 x 14 gives 60 + 5 + 16 = 81 by 14. Without a font, or when measuring
// fails, the size stays as it was, but the change is still reported if notify is set.
void checkbox::onCaptionAutosize(bool notify)
{
    int w = 0, h = 0;
    if (const font* f = captionText.getFont(); f && f->getTextWidthHeight(captionText.getCaption(), w, h))
        setSize(margin.x + static_cast<float>(w) + margin.y + 5 + 16, margin.z + static_cast<float>(h) + margin.w);
    if (notify)
        onCaptionChange();
}

void checkbox::showPlainCell()
{
    // The checked cell lies 32 to the right of the unchecked one: u is 0 or 32 for a check box, 64
    // or 96 for a radio button.
    if (indicator)
        indicator->adjustUV(cellBase() + (checked.cV() ? 32 : 0), 16);
}

void checkbox::onMouseEnter(const inputEvent*)
{
    // The highlighted cell is 16 to the right of the plain one for the same state: 16 or 48 for a
    // check box, 80 or 112 for a radio button.
    if (indicator)
        indicator->adjustUV(cellBase() + (checked.cV() ? 48 : 16), 16);
}

void checkbox::onMouseLeave(const inputEvent*) { showPlainCell(); }

void checkbox::onMouseLeftButtonClick(const inputEvent* e)
{
    checked = !checked.cV();
    // The pointer is still over the control after a press, so the highlighted cell is chosen last
    // and replaces a plain cell set by onCheckedChange().
    onMouseEnter(e);
}

void checkbox::doRefresh()
{
    widget::doRefresh();
    showPlainCell();
}

void checkbox::onCheckedChange()
{
    showPlainCell();
    widget::onCheckedChange();
}

// --- radio button ----------------------------------------------------------------

radiobutton::radiobutton(SYSTEM::winBase* window) : checkbox(window)
{
    widgetClass = WC_RADIOBUTTON;
    captionText.setCaption("radiobutton");
    captionText.markDirty();
}

radiobutton::~radiobutton() = default;

bool radiobutton::config()
{
    if (!checkbox::config())
        return false;
    indicator->adjustUV(64, 16);
    indicator->refresh();
    refresh();
    return true;
}

void radiobutton::onMouseLeftButtonClick(const inputEvent* e)
{
    // A checked button ignores the press, so clicking it cannot leave its group without a
    // selection.
    if (checked.cV())
        return;
    checked = true;
    onMouseEnter(e);
}

void radiobutton::uncheckSiblings()
{
    widget* parent = getParent();
    if (!parent)
        return;
    std::vector<widget*> group;
    parent->getChild(WC_RADIOBUTTON, group);
    // Clearing the others does not recurse: a radio button's onCheckedChange() comes back here
    // only when it has become checked.
    for (widget* other : group)
        if (other != this)
            other->checked = false;
}

void radiobutton::onCheckedChange()
{
    showPlainCell();
    if (checked.cV()) {
        // During a detached read the parent is not known yet, so the work is only noted in
        // groupPending and endDetachedRead() does it.
        if (detachedRead)
            groupPending = true;
        else
            uncheckSiblings();
    }
    widget::onCheckedChange();
}

void radiobutton::endDetachedRead()
{
    detachedRead = false;
    if (!groupPending)
        return;
    // Each checked button read later unchecks the earlier ones: the last
    // checked in document order wins.
    groupPending = false;
    // `checked` is tested again because the button may have been unchecked since groupPending was
    // set.
    if (checked.cV())
        uncheckSiblings();
}

// --- factories ----------------------------------------------------------------------

checkbox* guiController::addCheckbox(const std::string& id, GUI::window* win) { return create<checkbox>(id, win); }
checkbox* guiController::addCheckbox(GUI::window* win) { return addCheckbox(getUniqueId(), win); }
checkbox* guiController::getCheckbox(const std::string& id) { return getWidgetAs<checkbox>(id, WC_CHECKBOX); }
const checkbox* guiController::getCheckbox(const std::string& id) const
{
    return getWidgetAs<checkbox>(id, WC_CHECKBOX);
}
radiobutton* guiController::addRadiobutton(const std::string& id, GUI::window* win)
{
    return create<radiobutton>(id, win);
}
radiobutton* guiController::addRadiobutton(GUI::window* win) { return addRadiobutton(getUniqueId(), win); }
radiobutton* guiController::getRadiobutton(const std::string& id)
{
    return getWidgetAs<radiobutton>(id, WC_RADIOBUTTON);
}
const radiobutton* guiController::getRadiobutton(const std::string& id) const
{
    return getWidgetAs<radiobutton>(id, WC_RADIOBUTTON);
}

} // namespace VYR::GUI
