// A small floating tool panel: a caption bar across the top with optional
// minimise and close buttons, and below it a body (a widget group) that
// stacks the toolbox's widgets in a scrolling column or row. The user drags
// it by its caption bar inside the desktop, minimises it to the caption bar
// and restores it (event 45 each time), or closes it. The toolbox is an
// item container whose entries live in the body group; its parts belong to
// the controller.
#pragma once

#include "engine/gui/widget.h"
#include "engine/gui/widgets/listwidget.h"

namespace VYR::GUI {

class button;
class widgetgroup;

class toolbox : public widget, public listwidget {
public:
    explicit toolbox(SYSTEM::winBase* window);
    ~toolbox() override;

    bool config() override;
    void setShadow(WIDGET_SHADOW s) override;
    void render(RENDERING::renderingContext* rc) override;
    void doRefresh() override;
    void computeOrientation() override;
    void forget(widget* dead) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;
    bool saveChilds(IO::XML::xmlNode* node) override;
    void attachReadChild(widget* child, pendingList& pending) override;
    void adoptWidget(widget* child) override;

    // --- entries (kept by the body group) ------------------------------------------
    virtual bool addWidget(widget* w);
    virtual bool addWidget(const std::string& id);
    virtual bool addSeparator(const std::string& id);
    virtual void setAutoResizeWidget(bool on);
    virtual bool getAutoResizeWidget() const;
    void setEnabledScrollbar(bool on);
    bool getEnabledScrollbar() const;

    // --- minimising and size -------------------------------------------------------
    // Open while the body is shown.
    virtual bool isOpen() const;
    // As a click on the minimise button; nothing when already minimised
    // (restored).
    virtual void setToolboxMinimized();
    virtual void setToolboxRestore();
    // The toolbox's height when open, else the caption bar's.
    virtual float getRealHeight();
    // A widget group stacks a minimised toolbox by its caption bar only.
    float stackHeight() override { return getRealHeight(); }
    // Caption bar + 5 + the body's stacked height; returns the new height.
    virtual float autosize();

    // --- behaviour -------------------------------------------------------------------
    virtual void setFixed(bool on) { fixed = on; }
    virtual bool isFixed() const { return fixed; }
    virtual void showButtonClose(bool on);
    virtual bool isButtonClose() const;
    virtual void showButtonMinimized(bool on);
    virtual bool isButtonMinimized() const;

    // Handlers (public for the delegates): a drag step of the caption bar
    // moves the toolbox inside the desktop; clicks by the part they came
    // through.
    virtual void onMouseDrag(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeftClick(const SYSTEM::INPUT::inputEvent* e);

    widgetgroup* getBodyGroup() const { return bodyGroup; }
    button* getCaptionBar() const { return captionBar; }
    button* getButtonClose() const { return buttonClose; }
    button* getButtonMinimize() const { return buttonMinimize; }

private:
    void onToolboxCaption(const SYSTEM::INPUT::inputEvent* e);

    widgetgroup* bodyGroup = nullptr;
    button* captionBar = nullptr;
    button* buttonClose = nullptr;
    button* buttonMinimize = nullptr;
    bool fixed = false;
};

} // namespace VYR::GUI
