// Items shown as an indented tree with open/close expanders, a selection
// under one of four modes, horizontal and vertical scroll bars, in-place
// renaming through an edit box, and an optional menu for a multiple
// selection. Every item is an entry of one flat list (the children of the
// content panel); the tree lives in the items' parent and child links.
//
// Selection modes: 0 single, 1 single among leaves, 2 multiple with
// subtrees, 3 multiple. Ctrl and Shift are read from the input context.
#pragma once

#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/listwidget.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace VYR::GUI {

class scrollbar;

class treeview : public panel, public listwidget, public itemTreeHost {
public:
    enum SELECTION_MODE : int { SINGLE = 0, SINGLE_LEAF = 1, MULTIPLE_SUBTREE = 2, MULTIPLE = 3 };
    static constexpr int VK_SHIFT = 16, VK_CONTROL = 17;

    explicit treeview(SYSTEM::winBase* window);
    ~treeview() override;

    bool config() override;
    void render(RENDERING::renderingContext* rc) override;
    void refresh() override;
    void sizePositionChanged() override;
    void forget(widget* dead) override;
    bool saveChilds(IO::XML::xmlNode* node) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;
    void attachReadChild(widget* child, pendingList& pending) override;
    void adoptWidget(widget* child) override;

    // --- entries ----------------------------------------------------------------
    using listwidget::addItem;
    // A top-level item with its expander; its position, or -1 for null.
    virtual int addItem(item* it);
    int addItem(GUI_ICON icon, const std::string& caption, int iconSize, bool enabled) override;
    int addItem(const std::string& iconTexture, const std::string& caption, int iconSize, bool enabled) override;
    // child below parent (null: top level); -1, nothing changed, for a null
    // or equal child or a parent below the child.
    virtual int attachItem(item* parent, item* child);
    virtual int attachItem(item* parent, GUI_ICON icon, const std::string& caption, int iconSize, bool enabled);
    virtual int attachItem(
        item* parent, const std::string& texture, const std::string& caption, int iconSize, bool enabled);
    virtual int attachItem(item* parent, const std::string& caption);
    virtual int attachItemAfter(item* anchor, item* it);
    virtual int attachItemBefore(item* anchor, item* it);
    bool clear() override;
    bool disconnectAllChild() override;
    void computeAutoSize() override;
    void onRemoveAndDelete(widget* w) override;

    // --- rows made when shown ------------------------------------------------------
    // A list far longer than the view (thousands of saved entries) costs an
    // item only for the rows that have been shown: parent's children become
    // rows, one per key after its present children, and make(key) builds a
    // row's item (not attached: the tree view attaches it) when the row first
    // comes into view; the first row is made at once, and a row not made yet
    // takes that row's height. Made items stay, as children of parent in row
    // order. An item attached to parent later becomes its last row; a child
    // that leaves parent takes its row along, and taking all of parent's
    // children ends its rows. Sorting or moving parent's children leaves the
    // rows in their order.
    using rowMaker = std::function<item*(void* key)>;
    void setRows(item* parent, std::vector<void*> keys, rowMaker make);
    // Rows below parent, made or not; its children when it has no rows.
    std::size_t getRowCount(const item* parent) const;

    // --- selection --------------------------------------------------------------
    virtual void setSelectionMode(SELECTION_MODE m) { selectionMode = m; }
    virtual SELECTION_MODE getSelectionMode() const { return selectionMode; }
    virtual bool setItemSelect(item* it);
    virtual bool setItemSelect(int index);
    virtual bool setItemDeSelect(item* it);
    virtual bool setItemDeSelect(int index);
    virtual bool deSelectAll();
    virtual bool itemIsSelected(const item* it) const { return selectedSet.count(it) != 0; }
    // In the order they were selected.
    virtual const std::vector<item*>& getSelectedItems() const { return selectedItems; }

    // --- multi-selection menu ---------------------------------------------------
    virtual bool setPopUpMenuMultipleSelection(widget* menuWidget, bool atCorner);
    virtual bool setPopUpMenuMultipleSelection(const std::string& menuId, bool atCorner);
    virtual const std::string& getPopUpMenuMultipleSelection() const;
    virtual widget* getPopUpMenuPointerMultipleSelection() const { return multiSelectionMenu; }
    virtual void removePopUpMenuMultipleSelection();
    widget* showPopUpMenuMultipleSelection(float x, float y);
    void closePopUpMenuMultipleSelection();

    // --- renaming -----------------------------------------------------------------
    // Shows the rename edit (a text edit) in the item's place (event 43 on
    // the item); the edit's caption change renames the item (event 44).
    bool openCaptionChangeWindows(item* it);
    virtual bool isVisibleTextEditRename() const;
    widget* getRenameEdit() const { return renameEdit; }
    // Uses another edit widget for renaming (it becomes a child of the content).
    void setRenameEdit(widget* edit);

    // --- parts ----------------------------------------------------------------------
    panel* getContentPanel() const { return contentPanel; }
    panel* getViewPanel() const { return viewPanel; }
    scrollbar* getHScrollBar() const { return hScrollBar; }
    scrollbar* getVScrollBar() const { return vScrollBar; }
    float getIndentStep() const { return indentStep; }
    void setIndentStep(float step);
    // Lays the tree out now (render does when it is due).
    void layoutTree();

    // --- itemTreeHost -----------------------------------------------------------------
    void treeLayoutDirty() override;
    const item* renamingItem() const override;
    int addTopLevelItem(item* it) override { return addItem(it); }
    void deselectForRemoval(item* it) override { setItemDeSelect(it); }
    void forgetItem(item* it) override;
    void placeRenameEdit(item* it, float x, float y, float& height) override;
    bool layOutRows(
        item* parent, float& y, float& x, float& maxWidth, const float& indent, const float& spare) override;
    void childrenGone(item* parent) override;

    // Handlers (public for the delegates).
    void onMouseLeftClickItem(const SYSTEM::INPUT::inputEvent* e);
    void onMouseRightClickItem(const SYSTEM::INPUT::inputEvent* e);
    void onMouseLeftClickIco(const SYSTEM::INPUT::inputEvent* e);
    void onHScrollChange(const SYSTEM::INPUT::inputEvent* e);
    void onVScrollChange(const SYSTEM::INPUT::inputEvent* e);
    void onWheel(const SYSTEM::INPUT::inputEvent* e);
    void onTextEditRenameCaptionChange(const SYSTEM::INPUT::inputEvent* e);

protected:
    // Selects every descendant of it (not it), depth first.
    void multipleSelection(item* it);
    // Deselects it and its selected ancestors, and with down its descendants.
    void multipleDeSelection(item* it, bool down);
    // The children of parent from the first of a and b to the other, both
    // included; empty when either is not a child of parent.
    std::vector<item*> getSubListItem(item* parent, item* a, item* b) const;
    void selectWithSubtree(item* it);
    int attachBeside(item* anchor, item* it, bool after);
    // Deselects every selected item for which keep is false.
    template <class Keep> void deselectUnless(Keep keep);
    bool isDescendantOf(const item* it, const item* ancestor) const;
    void clickItem(item* it, bool rightButton, const SYSTEM::INPUT::inputEvent* e);
    void notifySelection(bool wasSelected, const SYSTEM::INPUT::inputEvent* e);
    bool keyDown(int vk) const;
    // Drops the tree view's handlers and links from an entry.
    void release(item* it);
    void showBar(scrollbar* bar, bool on, float startValue);
    // The rename edit's width, once the layout knows the view's: the
    // item's width + 40, at least 150, but ending at the view's right edge
    // (when the content is scrolled to its start), so that the edit's own
    // scrolling keeps its caret where the user sees it. Returns its right
    // edge in the content.
    float sizeRenameEdit(float viewWidth);
    // One pass of layoutTree.
    void layOutOnce();
    static item* itemOfPart(widget* w);

    // The rows of one parent: a key and, once made, its item.
    struct row {
        void* key = nullptr;
        item* made = nullptr;
    };
    struct rowList {
        std::vector<row> rows;
        rowMaker make;
        float height = 0; // of a row, from the first one made
    };
    // Removes child's row below parent, if it has one.
    void dropRow(const item* parent, const item* child);
    // Makes row index of list below parent, placed after the made row
    // before it (after, null: first); null when make gives no item.
    item* makeRow(item* parent, rowList& list, std::size_t index, item* after);
    // Whether some row has not been made yet.
    bool rowsToMake() const;
    // The stretch of the content the view shows, as layout offsets (0 at
    // the top, growing more negative downwards).
    void shownBand(float& low, float& high) const;

    std::unordered_map<const item*, rowList> rowLists;
    float bandLow = 0, bandHigh = 0;
    bool layingOut = false;
    bool rowsMade = false;
    float indentStep = 10;
    SELECTION_MODE selectionMode = SINGLE;
    panel* contentPanel = nullptr;
    panel* viewPanel = nullptr;
    scrollbar* vScrollBar = nullptr;
    scrollbar* hScrollBar = nullptr;
    widget* renameEdit = nullptr;
    bool ownRenameEdit = false;
    // During a layout: whether the rename edit was placed, where, and the
    // width it asks for.
    bool renameEditPlaced = false;
    float renameEditX = 0;
    float renameEditWanted = 0;
    std::vector<item*> selectedItems;
    std::unordered_set<const item*> selectedSet;
    widget* multiSelectionMenu = nullptr;
};

} // namespace VYR::GUI
