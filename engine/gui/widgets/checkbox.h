// Two-state controls: a 16 x 16 indicator from the GUI skin beside a
// caption. A left press on a check box toggles `checked`. A radio button is
// a check box with radio cells that belongs to the group of radio buttons
// sharing its parent: checking one unchecks the others, and a press can
// only check it.
#pragma once

#include "engine/gui/widget.h"

namespace VYR::GUI {

class panel;

class checkbox : public widget {
public:
    explicit checkbox(SYSTEM::winBase* window);
    ~checkbox() override;

    bool config() override;
    void computeOrientation() override;
    void doRefresh() override;
    // Sizes the control to its caption: margins, text, 5 of gap and the indicator.
    void onCaptionAutosize(bool notify) override;

    virtual void onMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseEnter(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeave(const SYSTEM::INPUT::inputEvent* e);

    panel* getIndicator() const { return indicator; }
    widget* getCaptionLabel() const { return captionLabel; }

protected:
    void onCheckedChange() override;
    // u of the unchecked cell on skin row 16; the other three follow at +16,
    // +32 and +48.
    virtual float cellBase() const { return 0; }
    virtual const char* defaultCaption() const { return "checkbox"; }
    void showPlainCell();

    panel* indicator = nullptr;
    widget* captionLabel = nullptr;
};

class radiobutton : public checkbox {
public:
    explicit radiobutton(SYSTEM::winBase* window);
    ~radiobutton() override;

    bool config() override;
    void onMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e) override;
    // A nested button checked by its element is read before it has its
    // parent: its group is resolved once it is attached.
    void beginDetachedRead() override { detachedRead = true; }
    void endDetachedRead() override;

protected:
    void onCheckedChange() override;
    float cellBase() const override { return 64; }
    const char* defaultCaption() const override { return "radiobutton"; }
    // Unchecks the other radio buttons with the same parent.
    void uncheckSiblings();

    bool detachedRead = false;
    bool groupPending = false;
};

} // namespace VYR::GUI
