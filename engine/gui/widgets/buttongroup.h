// A drop-down tool button: a head that shows the selected entry (icon,
// caption, font, tooltip, colours) with a small arrow at its right. The
// arrow drops down the list of entries; a click on an entry selects it and
// closes the list, and a click on the head fires the current selection
// (event 37) again. Entries are items kept in a hidden widget group that
// opens as the list in the enclosing canvas, above the other widgets. Head
// and arrow are drawn as buttons or, after setSkinAsItem(true), as items.
#pragma once

#include "engine/gui/widget.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/listwidget.h"

namespace VYR::GUI {

class item;
class widgetgroup;

class buttongroup : public widget, public listwidget {
public:
    explicit buttongroup(SYSTEM::winBase* window);
    ~buttongroup() override;

    bool config() override;
    // Folds the list away.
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
    // The first entry added is selected (with the notifications when notify).
    int addItem(item* e, bool notify) override;
    void computeAutoSize() override;
    // Removing any entry selects the first again.
    void onRemove(widget* w, bool notify) override;
    void onRemoveAndDelete(widget* w) override;

    // --- selection -----------------------------------------------------------------
    // With notify: 38 on the old entry, 37 on the button group. Always true.
    bool setItemSelect(int index, bool notify);
    bool setLastItemSelect(bool notify);
    int getItemSelect() const { return itemSelect; }

    // --- looks -----------------------------------------------------------------------
    virtual void setButtonStyle(button::BUTTON_STYLE s);
    virtual button::BUTTON_STYLE getButtonStyle() const;
    void setSkinAsItem(bool asItem);

    // Handlers (public for the delegates).
    void onFocusLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);
    void onArrowMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);
    void onGroupMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);

    button* getHeadButton() const { return headButton; }
    button* getArrowButton() const { return arrowButton; }
    item* getHeadItem() const { return headItem; }
    item* getArrowItem() const { return arrowItem; }
    widgetgroup* getDropGroup() const { return dropGroup; }

    // A click on an entry selects it with the notifications.
    SYSTEM::field<bool> notifyOnSelect{true};

protected:
    // Copies the entry at index (none: the null icon) to the head widgets.
    virtual void select(int index);

private:
    button* headButton = nullptr;
    button* arrowButton = nullptr;
    item* headItem = nullptr;
    item* arrowItem = nullptr;
    widgetgroup* dropGroup = nullptr;
    int itemSelect = -1;
    // "ITEM_SELECT" of a descriptor until its entry has been read.
    int pendingItemSelect = -1;
};

} // namespace VYR::GUI
