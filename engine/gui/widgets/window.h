// A movable, resizable frame inside an engine window: a widget that is at
// the same time a winBase, so that application windows (work views, tools,
// dialogs) derive from it and override the winBase hooks (init, update,
// draw, windowIsClosing) exactly as for an operating-system window. It
// decorates itself with eight border pieces, a caption bar with close,
// restore and minimise buttons, and a client area (the desktop, a picture
// box) that holds the content widgets and in whose rectangle the window's
// scene is drawn with the window's own camera and transform.
//
// The show modes (normal, maximised, minimised, hidden), the caption
// buttons, moving by the caption bar and resizing by the border pieces with
// their cursors are the window's interaction; a maximised window fills, and
// a moved one stays inside, its nearest canvas (the controller's desktop
// canvas when it has none).
//
// Created by guiController::addWindow (or addWidget for a derived class),
// which gives it its controller, a rendering context of its own sharing the
// engine window's stacks and storages, and the engine window's input
// context. The decoration widgets belong to the controller's store.
#pragma once

#include "engine/gui/widget.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/transformState.h"
#include "engine/system/field.h"
#include "engine/windows/winBase.h"

#include <array>
#include <memory>

namespace VYR::GUI {

class button;
class panel;

class window : public widget, public SYSTEM::winBase {
public:
    using HICON = SYSTEM::winBase::HICON;
    using EVENT_TYPE = SYSTEM::INPUT::EVENT_TYPE;

    // Built with the window that owns it: the engine window, or the parent
    // GUI window's winBase part. 120 x 100 at (0, 0), no smaller than that.
    explicit window(SYSTEM::winBase* owner);
    ~window() override;
    window(const window&) = delete;
    window& operator=(const window&) = delete;

    // Makes the window one of g's: g's controller, a rendering context of
    // its own sharing the engine window's, the engine window's input
    // context, handles and application. The factories call it before
    // config; owner becomes the window getWindow returns.
    void prepare(guiController* g, SYSTEM::winBase* owner);

    // --- content ------------------------------------------------------------
    // The widget of that id (in the controller's store) into the client
    // area; false for an unknown id or a refused connection.
    virtual bool addWidget(const std::string& id);
    // Takes the widget out of the window; it stays in the store.
    virtual bool removeWidget(const std::string& id);
    // Queues the id for erasure after the next render and returns true,
    // whether the controller holds it or not (the erase skips an id it does
    // not hold then); false only for a window without a controller.
    virtual bool removeAndDeleteWidget(const std::string& id);

    // --- decoration ---------------------------------------------------------
    // Hides (true) or shows the border, caption bar and caption buttons;
    // hidden, the client area fills the window.
    virtual void showOnlyClientArea(bool on);
    // True when none of the twelve decoration widgets is visible.
    virtual bool isOnlyClientArea() const;
    // The client area's texture binding: bind a texture there to show it
    // as the window's content. Null for a window without a client area.
    virtual picturebox::textureState* getDesktopTextureState();
    virtual const picturebox::textureState* getDesktopTextureState() const;
    virtual void setDesktopColorNormal(const CORE::color& c);
    virtual const CORE::color& getDesktopColorNormal() const;
    virtual void setCaptionColorNormal(const CORE::color& c);
    virtual const CORE::color& getCaptionColorNormal() const;
    virtual void setCaptionColorDown(const CORE::color& c);
    virtual const CORE::color& getCaptionColorDown() const;
    virtual void setCaptionColorHighlighted(const CORE::color& c);
    virtual const CORE::color& getCaptionColorHighlighted() const;
    virtual void setCaptionColorDisabled(const CORE::color& c);
    virtual const CORE::color& getCaptionColorDisabled() const;

    // --- the widget's side --------------------------------------------------
    // Callbacks registered on a window receive its client area's events,
    // with coordinates relative to the client area.
    void registerInputEventCallBack(EVENT_TYPE type, SYSTEM::INPUT::inputEventDelegate& d) override;
    void unRegisterInputEventCallBack(EVENT_TYPE type, SYSTEM::INPUT::inputEventDelegate& d) override;
    void registerDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate& d) override;
    void unRegisterDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate& d) override;
    // Asks the engine window for an update and a render.
    void refresh() override;
    void render(RENDERING::renderingContext* rc) override;
    void setOnFocusOnClick() override;
    bool saveChilds(IO::XML::xmlNode* node) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;
    bool openAttrib(const IO::XML::xmlElement& element) override;
    void attachReadChild(widget* child, pendingList& pending) override;
    void adoptWidget(widget* child) override;
    // Builds the decoration; returns the init hook's result.
    bool config() override;
    // The widget's change, then the show mode fitted again.
    void sizePositionChanged() override;
    // Also writes the client area's rectangle into the window's rendering
    // context: the scene is drawn there.
    void computeSizePositionChanged() override;
    // Writes the client area's rectangle into the rendering context (always,
    // or only the values that changed); the draw of the scene runs it too.
    void followClientArea(bool always);
    // Advances the window's own frame timing and runs the update hook.
    void widgetUpdate(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc) override;

    // The widget's own sizePositionChanged, without refitting.
    virtual void _sizePositionChanged();
    virtual void onMouseDragEnter(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseDrag(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseDragLeave(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeftClick(const SYSTEM::INPUT::inputEvent* e);
    virtual void onBorderMouseMoveEnter(const SYSTEM::INPUT::inputEvent* e);
    virtual void onBorderMouseMoveLeave(const SYSTEM::INPUT::inputEvent* e);
    // The client area's draw delegate: the camera and transform pushed, the
    // draw hook run inside the client area's rectangle, both popped.
    virtual void windowDraw();

    // --- the winBase side -----------------------------------------------------
    // Sets the close flag, lets windowIsClosing clear it; still set, the
    // window is erased after the next render.
    void closeWindow() override;
    void showButtonClose(bool show) override;
    bool isButtonClose() const override;
    void showButtonRestore(bool show) override;
    bool isButtonRestore() const override;
    void showButtonMinimized(bool show) override;
    bool isButtonMinimized() const override;
    // 0 normal, 1 maximised (fills the canvas), 2 minimised (caption bar
    // only, top edge kept), 3 hidden.
    void setWindowShowMode(WINDOW_SHOW_MODE mode) override;
    // Off: the border pieces neither resize nor light up.
    void setResizable(bool on) override;
    // The window's centre on the screen.
    MATH::point2<float> getAbsoluteBaricenter() override;
    // Places the mouse at (x, y) relative to the window.
    void setMousePosition(const MATH::point2<float>& position) override;
    void setMousePosition(float x, float y) override;
    // The engine window's window-level delegates (types 0..46).
    void registerAbsoluteInputEventCallBack(EVENT_TYPE type, SYSTEM::INPUT::inputEventDelegate& d) override;
    void unRegisterAbsoluteInputEventCallBack(EVENT_TYPE type, SYSTEM::INPUT::inputEventDelegate& d) override;
    // The cursor of the owning window, shared by all its GUI windows.
    void setMouseCursor(HICON cursor) override;
    void setPreviousMouseCursor() override;
    const HICON& getMouseCursor() const override;
    const HICON& getPreviousMouseCursor() const override;

    // --- parts and state --------------------------------------------------------
    picturebox* getDesktop() const { return desktop; }
    button* getCaptionBar() const { return captionBar; }
    button* getButtonClose() const { return buttonClose; }
    button* getButtonRestore() const { return buttonRestore; }
    button* getButtonMinimize() const { return buttonMinimize; }
    panel* getBorderLeft() const { return borderLeft; }
    panel* getBorderRight() const { return borderRight; }
    panel* getBorderTop() const { return borderTop; }
    panel* getBorderBottom() const { return borderBottom; }
    panel* getCornerTopLeft() const { return cornerTopLeft; }
    panel* getCornerTopRight() const { return cornerTopRight; }
    panel* getCornerBottomLeft() const { return cornerBottomLeft; }
    panel* getCornerBottomRight() const { return cornerBottomRight; }
    const point3f& getNormalSize() const { return normalSize; }
    const point3f& getNormalPosition() const { return normalPosition; }
    RENDERING::cameraState& getCamera() { return camera; }
    RENDERING::transformState& getTransform() { return transform; }

    // Whether the close button is shown; a change shows or hides it.
    SYSTEM::field<bool> buttonCloseVisible{true};

protected:
    void onWindowCaption(const SYSTEM::INPUT::inputEvent* e);
    void visibleButtonCloseChange();

private:
    bool decorated() const;
    // The border pieces, the caption bar and its buttons: all but the client area.
    std::array<widget*, 12> frameParts() const;
    void arrangeStyle();
    void setFocusBorder(bool on);
    // The canvas a maximised window fills and a moved one stays inside.
    canvas* boundingCanvas() const;
    void setMouseCursorOnce(HICON cursor);

    panel* borderLeft = nullptr;
    panel* borderRight = nullptr;
    panel* cornerBottomRight = nullptr;
    panel* cornerBottomLeft = nullptr;
    panel* borderBottom = nullptr;
    panel* cornerTopRight = nullptr;
    panel* cornerTopLeft = nullptr;
    panel* borderTop = nullptr;
    button* captionBar = nullptr;
    button* buttonClose = nullptr;
    button* buttonMinimize = nullptr;
    button* buttonRestore = nullptr;
    picturebox* desktop = nullptr;
    point3f normalSize{120, 100, 1};
    point3f normalPosition{0, 0, 0};
    RENDERING::cameraState camera;
    RENDERING::transformState transform;
    std::unique_ptr<RENDERING::renderingContext> ownContext;
    SYSTEM::sharedPointer<SYSTEM::delegate> closeVisibleHandler;
};

} // namespace VYR::GUI
