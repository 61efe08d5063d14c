// A push button, optionally checkable or flat, showing an icon, a caption
// or both in one of five arrangements. It draws the panel's grid from one
// of three skin cells (normal, mouse over, pressed), shifts its content by
// a small offset while pressed or checked, and owns a private caption label,
// an icon picture box and, on request, a layer picture box that shows a
// second skin cell on top (window caption buttons, slider and scroll-bar
// parts).
#pragma once

#include "engine/gui/panel.h"

namespace VYR::GUI {

class picturebox;

class button : public panel {
public:
    enum BUTTON_STYLE : int {
        ICON_LEFT = 0,
        ICON_RIGHT = 1,
        ICON_ABOVE = 2,
        ICON_ONLY = 3,
        CAPTION_ONLY = 4,
    };

    explicit button(SYSTEM::winBase* window);
    ~button() override;

    bool config() override;
    float getWidth() override;
    float layoutWidth() override;
    void render(RENDERING::renderingContext* rc) override;
    void doRefresh() override;
    void onCaptionAutosize(bool notify) override;
    void adjustShadow() override { }
    bool openAttrib(const IO::XML::xmlElement& element) override;
    bool saveAttrib(IO::XML::xmlElement* element) override;

    virtual void setButtonStyle(BUTTON_STYLE s);
    virtual BUTTON_STYLE getButtonStyle() const { return buttonStyle; }
    virtual void setCheckable(bool on);
    virtual bool getCheckable() const { return checkable; }
    void setFlat(bool on);
    bool getFlat() const { return flat; }
    bool isHovered() const { return hovered; }
    // Icon by texture id; false for an empty id (the icon stays).
    virtual bool setIcon(const std::string& textureId);
    virtual bool setIcon(GUI_ICON icon);
    virtual const std::string& getIcon() const;
    virtual int getSizeIcon() const;
    virtual bool setSizeIcon(int n);

    // The three skin cells and the press offset.
    void setCells(float nu, float nv, float hu, float hv, float du, float dv);
    const point3f& getNormalCell() const { return normalCell; }
    const point3f& getHighlightCell() const { return highlightCell; }
    const point3f& getDownCell() const { return downCell; }
    void setPressOffset(float x, float y) { pressOffset = point3f(x, y, 0); }
    const point3f& getPressOffset() const { return pressOffset; }

    picturebox* getIconBox() const { return iconBox; }
    widget* getCaptionLabel() const { return captionLabel; }
    picturebox* getLayerBox() const { return layerBox; }

    // Window close button and tooltip looks.
    void setSkinAsWinButtonClose();
    void setSkinAsToolTip();

    // A picture box over the button showing skin cell (u, v) in colour class k.
    virtual bool addLayer(float u, float v, WIDGET_CLASS_COLOR k);
    virtual bool setLayer(float u, float v, WIDGET_CLASS_COLOR k);

    virtual void onMouseEnter(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeave(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeftButtonDown(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeftButtonUp(const SYSTEM::INPUT::inputEvent* e);
    virtual void onMouseLeftButtonClick(const SYSTEM::INPUT::inputEvent* e);

protected:
    void onCheckedChange() override;
    virtual void doCheckedChange();
    // Content offset of the button and its sub-widgets.
    void shiftContent(const point3f& offset);

    point3f normalCell{48, 0, 0};
    point3f highlightCell{64, 0, 0};
    point3f downCell{80, 0, 0};
    point3f pressOffset{2, -1, 0};
    bool checkable = false;
    bool hovered = false;
    bool flat = false;
    BUTTON_STYLE buttonStyle = CAPTION_ONLY;
    picturebox* layerBox = nullptr;
    picturebox* iconBox = nullptr;
    widget* captionLabel = nullptr;
};

} // namespace VYR::GUI
