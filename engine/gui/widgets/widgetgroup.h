// A panel that stacks its entries in a column (orientation 1) or a row
// (orientation 0), in insertion order with widgetSpace pixels before each
// shown entry and after the last, and scrolls them inside itself when they
// do not fit: with a scroll bar, or with two arrow buttons that step one
// entry at a time. It is an item container: its entries are the children
// of contentWidget, which sits in viewWidget, the visible window onto it.
//
// The group's value is the scroll position. With the scroll bar it follows
// the bar's value (a fraction: vertical 1 shows the top, horizontal 0 the
// left end); with the arrows it is the index of the first entry shown. A
// row too low for a scroll bar under its entries (less than two bars and a
// gap high inside) scrolls with its arrows, made to fit its height, so that
// the bar never covers the entries; the chosen mode stays as it was set.
// Layout is lazy: every add, resize or refresh only flags the group, which
// stacks its entries at the next render.
#pragma once

#include "engine/gui/panel.h"
#include "engine/gui/widgets/listwidget.h"

namespace VYR::GUI {

class button;
class scrollbar;

class widgetgroup : public listwidget, public panel {
public:
    explicit widgetgroup(SYSTEM::winBase* window);
    ~widgetgroup() override;

    // --- entries --------------------------------------------------------------
    using listwidget::addItem;
    // As the container's, and the item names the group as its container.
    int addItem(item* it, bool notify) override;
    // Connects w as the last entry; an item gets the group as its container.
    // False for null.
    virtual bool addWidget(widget* w);
    // The controller's widget of that id as the last entry; false when absent.
    virtual bool addWidget(const std::string& id);
    // A new separator as the last entry; false when it cannot be made.
    virtual bool addSeparator(const std::string& id);
    virtual bool addSeparator();

    // --- layout and scrolling -------------------------------------------------
    // Stretches entries across the group (width in a column, height in a row).
    virtual void setAutoResizeWidget(bool on);
    virtual bool getAutoResizeWidget() const { return autoResizeWidget; }
    // True: scroll bar; false: arrows.
    virtual void setEnabledScrollbar(bool on);
    virtual bool getEnabledScrollbar() const { return enabledScrollbar; }
    // Whether the group scrolls with its arrows now: they were chosen, or it
    // is a row too low for the scroll bar.
    bool isScrollingByArrows() const { return scrollingByArrows; }
    virtual bool isScrollbarOrArrowsVisible() const;
    // Sets the scroll bar's value (notified) and moves the content at once.
    virtual void setScrollValue(float x);
    // Taken at the next layout pass.
    virtual void setArrowSize(float s) { arrowSize = s; }
    virtual float getArrowSize() const { return arrowSize; }
    // Fits the group to its entries along its orientation; the new size.
    virtual float autosize();
    // The value-change handling of the widget base: flags the value, event 39.
    virtual void vChange();
    virtual void computeVChange_scrollbar();
    virtual void computeVChange_arrow();
    virtual void adjustScroll();
    virtual void adjustScroll_scrollbar();
    virtual void adjustScroll_arrow();

    // Measures over the shown entries: widgetSpace before each and after the
    // last (an empty group measures widgetSpace); the largest size, 0 when
    // none is shown.
    float computeSlavesHeight();
    float computeSlavesWidth();
    float computeSlavesMaxWidth();
    float computeSlavesMaxHeight();

    widget* getContentWidget() const { return contentWidget; }
    widget* getViewWidget() const { return viewWidget; }
    scrollbar* getScrollBar() const { return scrollBar; }
    button* getArrow0() const { return arrow0; }
    button* getArrow1() const { return arrow1; }

    // --- the widget's side ------------------------------------------------------
    bool config() override;
    void computeAutoSize() override;
    void doRefresh() override;
    void sizePositionChanged() override;
    void computeOrientation() override;
    void computeVChange() override;
    void forget(widget* dead) override;
    bool saveChilds(IO::XML::xmlNode* node) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;
    void attachReadChild(widget* child, pendingList& pending) override;
    void adoptWidget(widget* child) override;

    // Gap before each shown entry and after the last.
    SYSTEM::field<float> widgetSpace{5.0f};

protected:
    void onValueChange() override { vChange(); }
    void onValueMinChange() override { vChange(); }
    void onValueMaxChange() override { vChange(); }
    void onValueTypeChange() override { vChange(); }
    void onMouseLeftButtonClickArrow0(const SYSTEM::INPUT::inputEvent* e);
    void onMouseLeftButtonClickArrow1(const SYSTEM::INPUT::inputEvent* e);
    // The wheel over the group moves its scroll bar while it is shown, or
    // steps one entry as the arrows do while they are.
    void onMouseWheel(const SYSTEM::INPUT::inputEvent* e);
    // The entry's size read without running its layout.
    static float measuredHeight(widget* w);
    static float measuredWidth(widget* w);
    void onWidgetSpaceChange() { computeAutoSize(); }

    scrollbar* scrollBar = nullptr;
    button* arrow0 = nullptr;
    button* arrow1 = nullptr;
    widget* contentWidget = nullptr;
    widget* viewWidget = nullptr;
    bool enabledScrollbar = true;
    bool autoResizeWidget = true;
    float arrowSize = 32;

private:
    // The arrow button look shared by both orientations.
    void styleArrow(button* arrow, GUI_ICON icon);
    // Whether the group should scroll with its arrows at its present size.
    bool wantsArrows() const;
    // Hides the scrolling parts of the other mode; moving between modes
    // ties the value to the scroll bar or frees it as the index.
    void useArrows(bool arrows);
    // The arrows' icon size: arrowSize, or less where the group is thinner.
    float fittedArrowSize() const;
    bool scrollingByArrows = false;
    SYSTEM::sharedPointer<SYSTEM::delegate> spaceHandler;
};

} // namespace VYR::GUI
