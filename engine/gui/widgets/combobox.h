// The selected entry of a list of items shown in a box with an arrow
// button; a click on the box or the button drops the list down (or up) as a
// widget group in the enclosing canvas, above the other widgets, and a
// click on an entry selects it, closes the list and raises event 37.
#pragma once

#include "engine/gui/widget.h"
#include "engine/gui/widgets/listwidget.h"

namespace VYR::GUI {

class button;
class label;
class panel;
class picturebox;
class widgetgroup;

class combobox : public widget, public listwidget {
public:
    explicit combobox(SYSTEM::winBase* window);
    ~combobox() override;

    bool config() override;
    void refresh() override;
    void close() override;
    void closeList() override { close(); }
    void forget(widget* dead) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;
    bool saveChilds(IO::XML::xmlNode* node) override;
    void attachReadChild(widget* child, pendingList& pending) override;
    void adoptWidget(widget* child) override;

    // --- entries ----------------------------------------------------------------
    using listwidget::addItem;
    // The first entry added is selected at once (with events when notify).
    int addItem(item* it, bool notify) override;
    bool clear() override;
    bool disconnectAllChild() override;
    void computeAutoSize() override;
    void onWidgetChange(widget* w) override;
    void onRemoveAndDelete(widget* w) override;
    // The container's removal hook: as onRemove(w).
    void onRemove(widget* w, bool notify) override;
    virtual void onRemove(widget* w);

    // --- selection -----------------------------------------------------------------
    // With notify: 38 on the old entry, 37 on the combo box and the new one.
    // The current position only refreshes the box.
    bool setItemSelect(int index, bool notify);
    bool setItemSelect(const std::string& caption, bool notify);
    bool setLastItemSelect(bool notify);
    int getItemSelect() const { return itemSelect; }
    const std::string& getItemCaptionSelect() const;
    // Shows the entry at index in the box (below 0: none).
    virtual void select(int index);
    void arrangeStyle();

    // Handlers (public for the delegates).
    virtual void onMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);
    virtual void onItemClick(const SYSTEM::INPUT::inputEvent* e);

    panel* getBoxPanel() const { return boxPanel; }
    button* getDropButton() const { return dropButton; }
    widgetgroup* getDropList() const { return dropList; }
    picturebox* getSelectedIcon() const { return selectedIcon; }
    widget* getSelectedLabel() const { return selectedLabel; }

protected:
    void reselectAfterRemoval();

    panel* boxPanel = nullptr;
    button* dropButton = nullptr;
    widgetgroup* dropList = nullptr;
    picturebox* selectedIcon = nullptr;
    widget* selectedLabel = nullptr;
    int itemSelect = -1;
    // The entry at itemSelect when it was selected: the one a removal that
    // moves the selection tells it lost it.
    widget* selectedEntry = nullptr;
    // "ITEM_SELECT" of a descriptor until its entry has been read.
    int pendingItemSelect = -1;
};

} // namespace VYR::GUI
