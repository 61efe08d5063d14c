// A widget group of items used as a pop-up menu, a sub-menu opened from an
// entry of another menu, or, with notClosable set, a menu that stays on
// screen such as a horizontal menu bar.
//
// A click on a plain entry runs the entry's own click callbacks and closes
// the menu. Resting the pointer on an entry that opens a sub-menu shows
// that sub-menu beside it HOVER_MS after the pointer entered the entry;
// leaving the entry first cancels it. A sticky menu closes itself once
// STICKY_MS have been counted since the pointer left it (a sub-menu counts
// only once the pointer has left it and the entry that opened it, since a
// pointer resting on that entry has not left it). Both delays run
// on the update clock, on the main thread. A shown menu keeps inside its
// GUI window or the desktop (a menu taller than that area is cut to its
// height and scrolls, its scroll bar within the area's width), and takes
// the controller's single pop-up slot unless a related menu holds it: an
// unrelated open menu is closed.
#pragma once

#include "engine/gui/widgets/widgetgroup.h"

namespace VYR::GUI {

class item;

class menu : public widgetgroup {
public:
    static constexpr unsigned HOVER_MS = 750;
    static constexpr unsigned STICKY_MS = 750;
    // Sub-menu chains deeper than this are not followed.
    static constexpr int MAX_DEPTH = 64;

    explicit menu(SYSTEM::winBase* window);
    ~menu() override;

    // --- entries ------------------------------------------------------------------
    using widgetgroup::addItem;
    // Adds a plain entry: a click on it closes the menu. Its position, -1 for null.
    int addItem(item* it, bool notify) override;
    bool addWidget(widget* w) override;
    bool addWidget(const std::string& id) override;
    // Adds an entry that opens sub; its position, or -1 (nothing added) when
    // the entry cannot be made or converted.
    int addSubMenu(GUI_ICON icon, const std::string& caption, menu* sub, int iconSize, bool enabled);
    int addSubMenu(GUI_ICON icon, const std::string& caption, const std::string& subId, int iconSize, bool enabled);
    int addSubMenu(const std::string& iconTexture, const std::string& caption, menu* sub, int iconSize, bool enabled);
    int addSubMenu(const std::string& iconTexture, const std::string& caption, const std::string& subId, int iconSize,
        bool enabled);
    int addSubMenu(item* it, menu* sub);
    int addSubMenu(item* it, const std::string& subId);

    // Makes an entry of this menu open sub (an entry that already opens a
    // menu only changes it). False for null, a foreign entry, or a sub-menu
    // that would open this menu again.
    virtual bool convertItemToSubmenu(item* e, menu* sub);
    virtual bool convertItemToSubmenu(int index, menu* sub);
    virtual bool convertItemToSubmenu(item* e, const std::string& subId);
    virtual bool convertItemToSubmenu(int index, const std::string& subId);
    // Back to a plain entry; false unless e opens a sub-menu of this menu.
    virtual bool convertSubmenuToItem(item* e);
    virtual bool convertSubmenuToItem(int index);
    unsigned getSubMenusCount() const;
    // True when m opens from an entry of this menu or of its sub-menus.
    bool isMyMenu(const menu* m) const { return isMyMenu(m, 0); }
    widget* getActivatedFrom() { return activatedFrom; }
    widget* getPopUpOwner() const { return popUpOwner; }
    // Hides a leading separator, a separator after another shown one and a
    // trailing separator.
    void collapseSeparator();

    // --- showing and closing -----------------------------------------------------------
    // Shows the menu with its lower-left corner at (x, y), moved to stay in
    // its area.
    virtual void show(float x, float y);
    void close() override;
    void showAt(float x, float y) override { show(x, y); }
    void setPopUpOwner(widget* w) override { popUpOwner = w; }
    void setActivatedFrom(widget* w) override { activatedFrom = w; }
    // The entry whose sub-menu waits for its hover delay; null when none.
    widget* getPendingSubMenuItem() const { return subMenuItem; }
    bool isStickyTiming() const { return stickyTiming; }

    // --- the widget's side --------------------------------------------------------------
    bool config() override;
    void computeAutoSize() override;
    void computeOrientation() override;
    void updateWidget(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc) override;
    void forget(widget* dead) override;
    // Undoes what the menu did to an entry that leaves it.
    void onRemove(widget* w, bool flag) override;
    void onRemoveAndDelete(widget* w) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;
    void attachReadChild(widget* child, pendingList& pending) override;
    void adoptWidget(widget* child) override;

    SYSTEM::field<bool> notClosable{false};
    SYSTEM::field<bool> sticky{false};

protected:
    void closeAllSubMenu() { closeAllSubMenu(0); }
    void enableTimeBySticky() { setStickyTiming(true); }
    void disableTimeBySticky() { setStickyTiming(false); }
    void onSimpleTextClick(const SYSTEM::INPUT::inputEvent* e);
    void onSubMenuMouseEnter(const SYSTEM::INPUT::inputEvent* e);
    void onSubMenuMouseLeave(const SYSTEM::INPUT::inputEvent* e);
    void onMouseEnter(const SYSTEM::INPUT::inputEvent* e);
    void onMouseLeave(const SYSTEM::INPUT::inputEvent* e);

    float subMenuX = 0, subMenuY = 0;
    widget* subMenuItem = nullptr;
    // Update-clock time at which the waiting sub-menu opens.
    unsigned subMenuDeadline = 0;
    bool stickyTiming = false;
    unsigned stickyElapsed = 0;
    // Update-clock time up to which stickyElapsed has counted.
    unsigned stickyCountedTo = 0;
    widget* popUpOwner = nullptr;
    widget* activatedFrom = nullptr;
    // Height the menu is cut to while taller than its area, and the width
    // it then keeps within; 0 when not cut.
    float heightLimit = 0;
    float widthLimit = 0;

private:
    // Width and height of the area the menu is shown in.
    void area(float& width, float& height);
    // Drops the arrow panel, flags and callbacks of a sub-menu entry;
    // eraseNow false leaves the arrow to the controller's next erase pass.
    void unlinkSubMenu(item* e, bool eraseNow);
    // Gives a plain entry its flag, container and click callback.
    void makePlainEntry(item* e);
    void setStickyTiming(bool on);
    bool isMyMenu(const menu* m, int depth) const;
    void closeAllSubMenu(int depth);
    // Converts the new entry at index, or takes it out again.
    int convertNewEntry(int index, menu* sub);
    unsigned now() const;
};

} // namespace VYR::GUI
