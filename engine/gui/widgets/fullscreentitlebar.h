// The title bar of an engine window in full-screen mode, in place of the
// system's caption: the window's caption, a pin and the close, leave-full-
// screen and minimise buttons the window has enabled. Unless pinned it
// slides up when the mouse leaves it until a 4-pixel strip is left at the
// top edge, and slides back down when the mouse enters that strip, at 50
// pixels a second on the update clock. Every controller makes one, a child
// of its desktop centred at the top; the window's setFullScreen turns it on
// and off.
#pragma once

#include "engine/gui/widget.h"

namespace VYR::GUI {

class button;
class label;
class panel;

class fullscreentitlebar : public widget {
public:
    static constexpr const char* ID = "GUICONTROLLER_WIDGET_FULLSCREENTITLEBAR";
    // Pixels per millisecond of the slide.
    static constexpr float SLIDE_SPEED = 0.05f;
    // What stays on the screen of a hidden bar.
    static constexpr float STRIP = 4;

    explicit fullscreentitlebar(SYSTEM::winBase* window);
    ~fullscreentitlebar() override;

    bool config() override;
    void doRefresh() override;
    bool preUpdate(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc) override;
    // The bar is the controller's own: its descriptor element carries no
    // attributes (so reading it back makes nothing, and the controller's bar
    // is written again), and its parts are private.
    bool openAttrib(const IO::XML::xmlElement&) override { return true; }
    bool saveAttrib(IO::XML::xmlElement*) override { return true; }
    bool saveChilds(IO::XML::xmlNode*) override { return true; }

    // Full-screen mode started: the bar slides down (after sliding up first
    // when it was switched off before).
    virtual void on();
    // Full-screen mode ended: hidden.
    virtual void off();
    virtual void onMouseMoveEnter(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseMove(const SYSTEM::INPUT::inputEvent*) { }
    virtual void onMouseMoveLeave(const SYSTEM::INPUT::inputEvent* e);
    virtual void onPin(const SYSTEM::INPUT::inputEvent* e);
    // Asks the window to close, as its own close box would.
    virtual void onClose(const SYSTEM::INPUT::inputEvent* e);
    // Leaves full-screen mode; nothing when the window is not in it.
    virtual void onRestore(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMinimized(const SYSTEM::INPUT::inputEvent* e);

    bool isHiding() const { return hiding; }
    bool isShowing() const { return showing; }
    // The vertical offset from the top alignment: 0 shown, height - 4 hidden.
    float getSlideOffset() const;
    panel* getBar() const { return bar; }
    button* getButtonClose() const { return buttonClose; }
    button* getButtonMinimize() const { return buttonMinimize; }
    button* getButtonMaximize() const { return buttonMaximize; }
    button* getButtonPin() const { return buttonPin; }
    label* getTitleLabel() const { return titleLabel; }

private:
    void setSlideOffset(float o);

    panel* bar = nullptr;
    button* buttonClose = nullptr;
    button* buttonMinimize = nullptr;
    button* buttonMaximize = nullptr;
    label* titleLabel = nullptr;
    button* buttonPin = nullptr;
    bool hiding = false;
    bool showing = false;
};

} // namespace VYR::GUI
