// The interface through which a container widget manages an ordered list
// of entries: the children of one widget of the container, its ownerWidget
// (the container itself or an inner widget such as a tree view's content
// panel or a combo box's drop-down list). Entries are addressed by their
// zero-based position among those children, by the entry widget, or, for
// look-up and removal, by caption. Entries are usually items; any widget
// may be one, and the operations that need an item's parts check the class.
//
// A bad position or a missing entry yields false, -1, null, an empty string
// or empty flags, and changes nothing.
#pragma once

#include "engine/gui/guiTypes.h"
#include "engine/system/flags.h"
#include "engine/system/inputEvent.h"
#include "engine/system/delegate.h"

#include <string>

namespace VYR::IO::XML {
class xmlNode;
}

namespace VYR::GUI {

class widget;
class item;
class picturebox;

class listwidget {
public:
    listwidget() = default;
    listwidget(const listwidget&) = default;
    listwidget& operator=(const listwidget&) = default;
    virtual ~listwidget() = default;

    // --- adding (each returns the entry's position) ------------------------------
    // Connects the item as the last entry; the flag is for the containers.
    virtual int addItem(item* it, bool notify);
    virtual int addItem(GUI_ICON icon, const std::string& caption, int iconSize, bool enabled);
    virtual int addItem(const std::string& iconTexture, const std::string& caption, int iconSize, bool enabled);
    virtual int addItem(const std::string& caption);

    // --- removing ----------------------------------------------------------------
    // Detaches the entry and erases it after the controller's next render.
    virtual bool removeAndDeleteWidget(widget* w);
    virtual bool removeAndDeleteWidget(const std::string& caption);
    virtual bool removeAndDeleteWidget(int index);
    // Detaches the entry and hands it back to free placement.
    virtual bool removeWidget(widget* w, bool flag);
    virtual bool removeWidget(const std::string& caption);
    virtual bool removeWidget(int index);
    // Reorders the entries only: nothing is refreshed.
    virtual void moveBefore(widget* entry, widget* anchor);
    virtual void moveAfter(widget* entry, widget* anchor);
    virtual bool clear();
    virtual bool disconnectAllChild();

    // --- per entry -----------------------------------------------------------------
    virtual bool setWidgetCaption(
        int index, const std::string& caption, const std::string& fontName, int size, bool bold, bool italic);
    virtual bool setWidgetCaption(int index, const std::string& caption, const std::string& fontId,
        const std::string& fontName, int size, bool bold, bool italic);
    virtual bool setWidgetCaption(int index, int v);
    virtual bool setWidgetCaption(int index, float v);
    virtual bool setWidgetCaption(int index, const std::string& caption);
    virtual const std::string& getWidgetCaption(int index) const;
    virtual bool setWidgetToolTip(int index, const std::string& text);
    virtual const std::string& getWidgetToolTip(int index) const;
    virtual void setWidgetIdFont(int index, const std::string& fontId);
    virtual const std::string& getWidgetIdFont(int index) const;
    virtual int getWidgetsCount() const;
    virtual bool isWidgetEnabled(int index) const;
    virtual bool setWidgetEnabled(int index, bool on);
    virtual bool isWidgetVisible(int index) const;
    virtual bool setWidgetVisible(int index, bool on);
    virtual const std::string& getItemIcon(int index);
    virtual bool setItemIcon(int index, const std::string& textureId);
    virtual bool setItemIcon(int index, GUI_ICON icon);
    virtual int getItemSizeIcon(int index);
    virtual bool setItemSizeIcon(int index, int size);
    // Exact, case-sensitive match of the first entry; -1 if none.
    virtual int getWidgetIndex(const std::string& caption) const;
    virtual int getWidgetIndex(const widget* w) const;
    virtual bool setWidgetUserPointer(int index, void* p);
    virtual const void* getWidgetUserPointer(int index) const;
    virtual void* getWidgetUserPointer(int index);
    virtual bool setWidgetUserString(int index, const std::string& s);
    virtual const std::string& getWidgetUserString(int index);
    virtual SYSTEM::flags<int>& getWidgetUserFlags(int index);
    virtual const SYSTEM::flags<int>& getWidgetUserFlags(int index) const;
    virtual void showAll();
    virtual void hideAll();
    virtual const widget* getWidget(int index) const;
    virtual widget* getWidget(int index);
    virtual void registerItemInputEventCallBack(
        int index, SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d);
    virtual void unRegisterItemInputEventCallBack(
        int index, SYSTEM::INPUT::EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d);

    // --- hooks for the containers --------------------------------------------------
    virtual void computeAutoSize() { }
    virtual const picturebox* getPictureBoxItem(const widget* w) const;
    virtual picturebox* getPictureBoxItem(widget* w);
    virtual const widget* getLabelItem(const widget* w) const;
    virtual widget* getLabelItem(widget* w);
    virtual void onWidgetChange(widget*) { }
    // Clears an item's container link.
    virtual void onRemove(widget* w, bool flag);
    virtual void onRemoveAndDelete(widget*) { }
    // Writes the entries into a descriptor node.
    virtual bool saveChilds(IO::XML::xmlNode* node) const;

    widget* getOwnerWidget() const { return ownerWidget; }

protected:
    // An entry of class item, or null.
    static item* asItem(widget* w);
    static const item* asItem(const widget* w);
    // Runs after a per-entry change: item refresh, hook, auto size, window refresh.
    void entryChanged(widget* entry);
    void refreshOwnerWindow() const;
    // Applies change to the entry at index, then entryChanged; false without one.
    template <class Change> bool changeEntry(int index, Change change);

    SYSTEM::flags<int> emptyFlags;
    std::string emptyString;
    widget* ownerWidget = nullptr;
};

} // namespace VYR::GUI
