// One entry of a list, tree, combo box, button group, toolbox, widget group
// or menu: a panel with up to five private parts in one row (check box,
// icon, caption, tree expander, sub-menu arrow), sized to its content. It
// keeps the tree links (parent and child items) that tree views lay out,
// the container it was added to, and the selected and forced-highlight
// state that containers set.
#pragma once

#include "engine/gui/panel.h"

#include <list>

namespace VYR::GUI {

class item;
class picturebox;

// What an item asks of the tree view that holds it (tree views implement it).
class itemTreeHost {
public:
    virtual ~itemTreeHost() = default;
    // The tree must be laid out again before the next drawing.
    virtual void treeLayoutDirty() = 0;
    // The item whose caption is being edited in place, or null.
    virtual const item* renamingItem() const = 0;
    // Makes the item a top-level entry of the tree.
    virtual int addTopLevelItem(item* it) = 0;
    // Drops the item from the selection (events 38).
    virtual void deselectForRemoval(item* it) = 0;
    // The item is going away: the selection and hierarchy forget it.
    virtual void forgetItem(item* it) = 0;
    // The layout of an item being renamed: places the rename edit in its
    // stead at (x, y) and returns its height. The host sizes the edit once
    // the layout knows how much of the tree the user sees, and counts its
    // width in the content's.
    virtual void placeRenameEdit(item* it, float x, float y, float& height) = 0;
    // Lays out the children of parent at x when the host keeps them as rows
    // made when shown (see treeview::setRows), as item::adjustDirty would;
    // false when it does not, and the item lays them out itself.
    virtual bool layOutRows(item*, float&, float&, float&, const float&, const float&) { return false; }
    // Every child of parent was taken away at once.
    virtual void childrenGone(item*) { }
};

class item : public panel {
public:
    explicit item(SYSTEM::winBase* window);
    ~item() override;

    bool config() override;
    // The width with the row layout and the caption measure brought up to date.
    float getWidth() override;
    void render(RENDERING::renderingContext* rc) override;
    void doRefresh() override;
    void onCaptionAutosize(bool notify) override;
    void onEnabledChange() override;
    void forget(widget* dead) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;

    // --- pop-up menus: the sub-menu while HAS_SUB_MENU is set ----------------
    bool setPopUpMenu(widget* menuWidget, bool atWidget) override;
    bool setPopUpMenu(const std::string& menuId, bool atWidget) override;
    const std::string& getPopUpMenu() const override;
    widget* getPopUpMenuPointer() const override;
    void removePopUpMenu() override;

    // --- icon and check box --------------------------------------------------
    virtual const std::string& getItemIcon() const;
    virtual bool setItemIcon(float u, float v);
    virtual bool setItemIcon(const std::string& textureId);
    virtual bool setItemIcon(GUI_ICON icon);
    virtual int getItemSizeIcon() const;
    virtual bool setItemSizeIcon(int n);
    virtual void setIconColorNormal(const CORE::color& c);
    virtual const CORE::color& getIconColorNormal() const;
    virtual void setCheckable(bool on);
    virtual bool getCheckable() const { return checkable; }

    // --- tree ------------------------------------------------------------------
    virtual bool removeAndDeleteAllChilds();
    virtual bool removeAllChilds();
    virtual bool isMyItemChild(const item* it) const;
    virtual bool isATreeviewItem() const { return isItemOf(WC_TREEVIEW); }
    virtual bool isAComboboxItem() const { return isItemOf(WC_COMBOBOX); }
    virtual bool isAButtongroupItem() const { return isItemOf(WC_BUTTONGROUP); }
    virtual bool isAWidgetgroupItem() const { return isItemOf(WC_WIDGETGROUP); }
    virtual bool isAToolboxItem() const { return isItemOf(WC_TOOLBOX); }
    virtual bool isAMenuItem() const { return isItemOf(WC_MENU); }
    virtual widget* getItemOf() { return itemOf; }
    virtual const widget* getItemOf() const { return itemOf; }
    void setItemOf(widget* container) { itemOf = container; }
    // Moves `moved` right before (after) anchor among the children; false,
    // nothing changed, when anchor is not a child.
    virtual bool moveChildItemBefore(const item* moved, const item* anchor);
    virtual bool moveChildItemAfter(const item* moved, const item* anchor);
    virtual void sortChildsByUserDoubleAscending(bool recursive);
    virtual void sortChildsByCaptionAscending(bool recursive);
    virtual void sortChildsByCaptionDescending(bool recursive);
    // Shows or hides every descendant (the one being renamed stays hidden).
    virtual void setChildVisible(bool on);
    virtual bool disconnectAllChild();
    // Lays the children out below y in a tree view, indented by indent;
    // y decreases by every row placed and maxWidth grows to the widest (but
    // for the rename edit, which the tree view counts itself).
    virtual void adjustDirty(float& y, float& x, float& maxWidth, const float& indent, const float& spare);
    // One child of adjustDirty at xi: placed below y (the rename edit in its
    // stead while it is renamed), then its own children when it is open.
    void layOutChild(item* child, float& y, float& xi, float& maxWidth, const float& indent, const float& spare);

    unsigned getItemCount() const { return static_cast<unsigned>(childItems.size()); }
    item* getParentItem() { return parentItem; }
    const item* getParentItem() const { return parentItem; }
    // Null for an index at or past getItemCount().
    item* getChildItemAtIndex(unsigned index);
    const item* getChildItemAtIndex(unsigned index) const;
    const std::list<item*>& getChildItems() const { return childItems; }
    // Tree links, kept by the tree view.
    void setParentItem(item* parent) { parentItem = parent; }
    std::list<item*>& childList() { return childItems; }

    void setTreeOpen();
    void setTreeClose();
    bool isTreeOpen() const;
    bool isTreeClose() const;
    void setItemSelect();
    void setItemDeSelect();
    bool isSelected() const { return flags.isFlagSet(SELECTED); }
    void setItemForceHighlighted(bool on);
    bool isForcedHighlight() const { return forcedHighlight; }

    // The parent named by a descriptor's "TREE_PARENT", with the id prefix
    // of the reading, until the tree view links it.
    const std::string& getPendingTreeParent() const { return pendingTreeParent; }
    void clearPendingTreeParent() { pendingTreeParent.clear(); }
    // The sub-menu named by a descriptor's "SUB_MENU", with the id prefix of
    // the reading, until the menu holding the item links it.
    const std::string& getPendingSubMenu() const { return pendingSubMenu; }
    void clearPendingSubMenu() { pendingSubMenu.clear(); }
    void linkPendingSubMenu(const std::string& menuId) override;

    picturebox* getIconBox() const { return iconBox; }
    widget* getCaptionLabel() const { return captionLabel; }
    panel* getCheckBox() const { return checkBox; }
    panel* getTreeExpander() const { return treeExpander; }
    void setTreeExpander(panel* expander) { treeExpander = expander; }
    widget* getSubMenuArrow() const { return subMenuArrow; }
    void setSubMenuArrow(widget* arrow) { subMenuArrow = arrow; }

protected:
    bool isItemOf(WIDGET_CLASS c) const { return itemOf && itemOf->getClass() == c; }
    itemTreeHost* treeHost() const;
    void computeCaptionDirty();
    void onCaptionDirty(const SYSTEM::INPUT::inputEvent* e);
    void onCheckBoxClick(const SYSTEM::INPUT::inputEvent* e);
    void onCheckBoxEnter(const SYSTEM::INPUT::inputEvent* e);
    void onCheckBoxLeave(const SYSTEM::INPUT::inputEvent* e);
    void onCheckedChange() override;
    void showPlainCheckCell();
    void adopt(item* child);
    template <class Less> void sortChilds(bool recursive, Less less);

    bool forcedHighlight = false;
    bool checkable = false;
    picturebox* iconBox = nullptr;
    panel* treeExpander = nullptr;
    widget* subMenuArrow = nullptr;
    panel* checkBox = nullptr;
    widget* captionLabel = nullptr;
    widget* subMenu = nullptr;
    std::list<item*> childItems;
    item* parentItem = nullptr;
    widget* itemOf = nullptr;
    std::string pendingTreeParent;
    std::string pendingSubMenu;
};

} // namespace VYR::GUI
