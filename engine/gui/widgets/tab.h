// A tab control: a row of heads along the top edge and, below them, the
// body of the current tab. Each tab is a head panel holding an item with
// the caption, icon and tooltip, and a body panel the application fills.
// A click on a head makes its tab current; every change of the current tab
// raises the tab-change event (42). Heads, bodies and items belong to the
// controller; the tab only refers to them.
#pragma once

#include "engine/gui/widget.h"

#include <vector>

namespace VYR::GUI {

class item;
class panel;

class tab : public widget {
public:
    explicit tab(SYSTEM::winBase* window);
    ~tab() override;

    bool config() override;
    void doRefresh() override;
    void forget(widget* dead) override;

    // Adds a tab and makes it current; false when a part cannot be made.
    bool addTab(const std::string& caption, const std::string& iconTextureId, const std::string& tooltip, int iconSize);
    bool addTab(const std::string& caption, GUI_ICON icon, const std::string& tooltip, int iconSize);
    unsigned getTabCount() const { return static_cast<unsigned>(tabHeads.size()); }
    // The width the row of shown heads takes: the room the tab needs for
    // every head to show whole.
    float headsWidth() const;
    // Null for an index out of range.
    panel* getPanelTab(unsigned i) const;
    panel* getHeadTab(unsigned i) const;
    // The head's item; null out of range or when the head has no child.
    item* getItemTab(unsigned i) const;
    // The calls below do nothing for an index out of range.
    void addWidgetToTab(unsigned i, widget* w);
    // false hides head i (it takes no room in the row), true shows it.
    void hideItemTab(unsigned i, bool shown);
    void setTabShadow(unsigned i, WIDGET_SHADOW s);
    void removeTabMargin(unsigned i);
    // Taken by the heads at the next refresh.
    virtual void setHeadShadowNormal(WIDGET_SHADOW s) { headShadowNormal = s; }
    virtual void setHeadShadowSelected(WIDGET_SHADOW s) { headShadowSelected = s; }

    SYSTEM::field<int> currentTab{-1};
    SYSTEM::field<bool> visiblePanelBody{true};

private:
    void onTabClick(const SYSTEM::INPUT::inputEvent* e);
    void onTabChange();
    void onCurrentTabChange();
    void onVisiblePanelBodyChange() { refresh(); }

    std::vector<panel*> tabHeads;
    std::vector<panel*> tabBodies;
    WIDGET_SHADOW headShadowNormal{0};
    WIDGET_SHADOW headShadowSelected{1};
    SYSTEM::sharedPointer<SYSTEM::delegate> currentHandler, bodyHandler;
};

} // namespace VYR::GUI
