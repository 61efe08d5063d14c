// The drop-down list shared by combo boxes and button groups: a widget
// group that opens in the owner's canvas, above the other widgets, below
// the owner (or above it near the bottom), and takes the controller's one
// open pop-up slot while it is shown.
#pragma once

#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetParts.h"

namespace VYR::GUI {
class widgetgroup;
}

namespace VYR::GUI::PARTS {

// Lists whose content is taller than twice this open at half height,
// scrolled, and 21 pixels wider for the scroll bar.
constexpr float HALF_LIST_THRESHOLD = 120;

// Sizes, places and shows list for owner. Without a canvas ancestor the
// controller's desktop holds the list. The open pop-up is closed unless
// the owner lies inside it or inside a menu, which keep theirs.
void openDropList(widget* owner, widgetgroup* list);
// Hides list; the controller forgets it as the open pop-up.
void closeDropList(widget* list);

// Makes e an entry of owner, a child of content (the list's content
// widget): wheel steps over it go to wheelTarget (the list's scroll bar)
// and a click on it reaches OnClick of owner.
template <auto OnClick, class Owner> void attachDropEntry(Owner& owner, item* e, widget* content, widget* wheelTarget)
{
    e->setItemOf(&owner);
    e->setRedirect(wheelTarget);
    listenOnce<OnClick>(e, SYSTEM::INPUT::MOUSE_LEFT_CLICK, &owner);
    e->setCaptionAutosize(std::string(e->getCaption()), true);
    e->refresh();
    e->connect(content, true);
    e->getFlags().clearFlag(widget::DETACHED);
}

// Undoes attachDropEntry for w, which leaves owner's list.
template <auto OnClick, class Owner> void detachDropEntry(Owner& owner, widget* w)
{
    if (w->getClass() == WC_ITEM)
        static_cast<item*>(w)->setItemOf(nullptr);
    w->setRedirect(nullptr);
    unlisten<OnClick>(w, SYSTEM::INPUT::MOUSE_LEFT_CLICK, &owner);
    w->refresh();
}

// A child read from owner's descriptor element: an item becomes an entry
// (added without notification), any other widget a plain child. The
// descriptor's selected index, kept in pendingSelect, is applied as soon
// as its entry exists.
template <class Owner> void attachReadEntry(Owner& owner, widget* child, int& pendingSelect)
{
    if (child->getClass() == WC_ITEM)
        owner.addItem(static_cast<item*>(child), false);
    else
        child->connect(&owner, true);
    if (pendingSelect >= 0 && pendingSelect < owner.getWidgetsCount()) {
        owner.setItemSelect(pendingSelect, false);
        pendingSelect = -1;
    }
}

} // namespace VYR::GUI::PARTS
