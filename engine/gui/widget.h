// The base of every GUI control: a node of one engine window's widget tree
// (a linker whose slaves are its children and whose first master is its
// parent) with its identity, flag word, geometry and layout, value fields,
// state colours and fade, caption, per-event input delegates, pop-up menu,
// redirect chain and the 16-vertex grid panel-like classes draw.
//
// Setters never recompute: they raise dirty bits and refresh the window;
// the widget recomputes at its next render or when a geometry getter needs
// it. Widgets are created by the controller's factories, which own them.
// Positions are window pixels, origin lower-left, y up, relative to the
// parent; margins are left, right, top, bottom.
#pragma once

#include "engine/core/color.h"
#include "engine/gui/captionInstance.h"
#include "engine/gui/guiPainter.h"
#include "engine/gui/guiTypes.h"
#include "engine/gui/layout.h"
#include "engine/math/point3.h"
#include "engine/math/point4.h"
#include "engine/system/delegate.h"
#include "engine/system/field.h"
#include "engine/system/flags.h"
#include "engine/system/inputEvent.h"
#include "engine/system/linker.h"
#include "engine/system/sharedPointer.h"

#include <list>
#include <string>
#include <vector>

namespace VYR::SYSTEM {
class winBase;
class updateContext;
namespace INPUT {
class dropFileEvent;
}
} // namespace VYR::SYSTEM
namespace VYR::RENDERING {
class renderingContext;
}
namespace VYR::IO::XML {
class xmlElement;
class xmlNode;
} // namespace VYR::IO::XML

namespace VYR::GUI {

class guiController;
class canvas;

// A widget value as descriptors write it: integral values as integers,
// values outside the 32-bit range as "-2147483648", others as the shortest
// decimal that reads back to the same float.
std::string widgetValueText(float v);

class widget : public SYSTEM::linker {
public:
    using EVENT_TYPE = SYSTEM::INPUT::EVENT_TYPE;
    using eventPointer = SYSTEM::sharedPointer<SYSTEM::INPUT::inputEvent>;
    using dropPointer = SYSTEM::sharedPointer<SYSTEM::INPUT::dropFileEvent>;
    using point3f = MATH::point3<float>;
    using point4f = MATH::point4<float>;

    enum WFLAGS : int {
        CAPTION_DIRTY = 0x1,
        TREE_OPEN = 0x2,
        SELECTED = 0x4,
        REFRESH_DIRTY = 0x10,
        POPUP_HANDLED = 0x20,
        RELATIVE_EVENTS = 0x40,
        NO_SCHEMA_COLOR = 0x80,
        PROPAGATE_STATE = 0x100,
        SKIP_DISABLED = 0x200,
        POPUP_AT_WIDGET = 0x400,
        TOPMOST = 0x800,
        COLOR_DIRTY = 0x1000,
        VERTEX_DIRTY = 0x2000,
        UV_DIRTY = 0x4000,
        SIZE_POSITION_DIRTY = 0x8000,
        ORIENTATION_DIRTY = 0x10000,
        VALUE_DIRTY = 0x20000,
        CONFIG_DIRTY = 0x40000,
        COLOR_FADING = 0x80000,
        PRIVATE = 0x100000,
        FOCUS_ON_CLICK = 0x200000,
        FORCED_HIGHLIGHT = 0x400000,
        HIGHLIGHTABLE = 0x800000,
        PRESSABLE = 0x1000000,
        SHADOW_ALLOWED = 0x2000000,
        PICKABLE = 0x4000000,
        DETACHED = 0x8000000,
        FIXED_WIDTH = 0x10000000,
        FIXED_HEIGHT = 0x20000000,
        MENU_ENTRY = 0x40000000,
        HAS_SUB_MENU = static_cast<int>(0x80000000u),
    };
    static constexpr int INITIAL_FLAGS = 0x0E03F000;
    static constexpr int INVALIDATE_MASK = 0x3F010;
    static constexpr float FADE_MS = 250.0f;

    // The window must not be null: the widget finds its controller, fonts
    // and painter through it.
    explicit widget(SYSTEM::winBase* window);
    ~widget() override;
    widget(const widget&) = delete;
    widget& operator=(const widget&) = delete;

    // --- identity -----------------------------------------------------------
    const std::string& getId() const { return id; }
    void setId(const std::string& newId) { id = newId; }
    WIDGET_CLASS getClass() const { return widgetClass; }
    // Unique per process and increasing with construction: a stable order
    // for widgets that pointers would order differently from run to run.
    std::uint64_t getCreationNumber() const { return creationNumber; }
    WIDGET_CLASS_COLOR getClassColor() const { return colorClass; }
    SYSTEM::flags<int>& getFlags() { return flags; }
    const SYSTEM::flags<int>& getFlags() const { return flags; }
    SYSTEM::flags<int>& getSaveMask() { return saveMask; }
    bool isPrivate() const { return flags.isFlagSet(PRIVATE); }
    bool isTopMost() const { return flags.isFlagSet(TOPMOST); }
    SYSTEM::winBase* getWindow() { return window; }
    // A GUI window that goes hands the widgets built with it to its owner.
    void setWindow(SYSTEM::winBase* w) { window = w; }
    const SYSTEM::winBase* getWindow() const { return window; }
    guiController* getController() const { return controller; }
    point4f& getMargin() { return margin; }
    const point4f& getMargin() const { return margin; }
    GUI::layout& getLayout() { return widgetLayout; }
    virtual void setToolTip(const std::string& text) { tooltip = text; }
    virtual const std::string& getToolTip() const { return tooltip; }
    void setUserString(const std::string& s) { userString = s; }
    const std::string& getUserString() const { return userString; }
    void setUserString2(const std::string& s) { userString2 = s; }
    const std::string& getUserString2() const { return userString2; }
    void setUserString3(const std::string& s) { userString3 = s; }
    const std::string& getUserString3() const { return userString3; }
    virtual void setUseSchemaColor(bool use);
    virtual bool getUseSchemaColor() const { return flags.isNotFlagSet(NO_SCHEMA_COLOR); }
    void setFlagSkipDisabled(bool skip) { flags.setFlag(SKIP_DISABLED, skip); }
    bool isFlagSkipDisabled() const { return flags.isFlagSet(SKIP_DISABLED); }
    virtual void setOnFocusOnClick() { flags.setFlag(FOCUS_ON_CLICK); }
    virtual void setShadow(WIDGET_SHADOW style);
    virtual WIDGET_SHADOW getShadow() const { return shadow; }
    virtual void setOrientation(WIDGET_ORIENTATION o);
    virtual WIDGET_ORIENTATION getOrientation() const { return orientation; }
    // Stores w (a GUI window's client area in its place); false, nothing
    // changed, when the chain from w leads back to this widget.
    virtual bool setRedirect(widget* w);
    virtual widget* getRedirect() const { return redirect; }
    // The widget whose captions this one forwards, followers of font and
    // text-colour changes.
    void setCaptionWidget(widget* w);
    widget* getCaptionWidget() const { return captionWidget; }
    void addFontFollower(widget* w);
    void addTextColorFollower(widget* w);
    const point3f& getSkinCell() const { return skinCell; }
    const CORE::color& getCurrentColor() const { return currentColor; }
    const point3f& getContentOffset() const { return contentOffset; }
    // Shifts what the widget draws (a pressed button's content) without
    // moving the widget.
    void setContentOffset(const point3f& offset)
    {
        contentOffset = offset;
        flags.setFlag(VERTEX_DIRTY);
        refreshWindow();
    }
    const captionInstance& getCaptionText() const { return captionText; }
    const gridGeometry& getGrid() const { return grid; }

    // --- tree ---------------------------------------------------------------
    widget* getParent();
    const widget* getParent() const;
    virtual widget* connect(widget* parent, bool flag);
    virtual widget* connect(const std::string& parentId, bool flag);
    virtual widget* connectBefore(widget* parent, widget* sibling, bool flag);
    virtual widget* connectBefore(const std::string& parentId, const std::string& siblingId, bool flag);
    virtual widget* connectAfter(widget* parent, widget* sibling, bool flag);
    virtual widget* connectAfter(const std::string& parentId, const std::string& siblingId, bool flag);
    void disconnect() override;
    virtual void disconnect(widget* parent);
    void disconnectFromAllMaster() override;
    // Nearest ancestor (not the widget) of class c, or null.
    widget* isChildOfClassId(WIDGET_CLASS c) const;
    void getChild(WIDGET_CLASS c, std::vector<widget*>& out) const;
    // The children in drawing order.
    std::vector<widget*> getChildren() const;
    // Nearest enclosing canvas.
    canvas* getCanvas() const;

    // --- geometry -----------------------------------------------------------
    virtual void setRect2D(float x, float y, float w, float h);
    virtual void setPosition(float x, float y);
    virtual void setPositionX(float x);
    virtual float getPositionX();
    virtual void setPositionY(float y);
    virtual float getPositionY();
    virtual void setSize(float w, float h);
    virtual void setWidth(float w);
    virtual float getWidth();
    virtual void setHeight(float h);
    virtual float getHeight();
    // The members as stored, with no recomputation.
    const point3f& getPositionMember() const { return position; }
    const point3f& getSizeMember() const { return size; }
    point3f& positionMember() { return position; }
    point3f& sizeMember() { return size; }
    // The width the layout places by (a checked button adds its extra width).
    virtual float layoutWidth() { return size.x; }
    // The height a widget group stacks the widget by (a minimised toolbox
    // counts its caption bar only).
    virtual float stackHeight() { return getHeight(); }
    point3f& getMinSize() { return minSize; }
    point3f& getMaxSize() { return maxSize; }
    virtual point3f getAbsolutePos();
    point3f getAbsoluteParentPos();
    // Parent's size, or the desktop's for a root.
    point3f getParentSize();
    void setValues(WIDGET_VALUE_TYPE t, float v, float min, float max);
    WIDGET_VALUE_TYPE getValueType() const { return valueType; }
    // The widget and every ancestor enabled / visible.
    bool isEnabled() const;
    bool isVisible() const;

    // --- hit testing (window pixels) ----------------------------------------
    virtual bool isInRect(float x, float y);
    bool isInFocus(float x, float y);
    widget* getChildBelowMouse(float x, float y);
    widget* getChildAt(float x, float y);

    // --- captions, font, colours --------------------------------------------
    virtual bool setCaption(const std::string& s, bool notify);
    virtual bool setCaption(int v, bool notify);
    virtual bool setCaption(int v, char separator, bool notify);
    virtual bool setCaption(float v, bool notify);
    virtual bool setCaption(
        const std::string& caption, const std::string& fontName, int size, bool bold, bool italic, bool notify);
    virtual bool setCaption(const std::string& caption, const std::string& fontId, const std::string& fontName,
        int size, bool bold, bool italic, bool notify);
    virtual bool setCaptionAutosize(const std::string& s, bool notify);
    virtual bool setCaptionAutosize(int v, bool notify);
    virtual bool setCaptionAutosize(int v, char separator, bool notify);
    virtual bool setCaptionAutosize(float v, bool notify);
    virtual bool setCaptionAutosize(
        const std::string& caption, const std::string& fontName, int size, bool bold, bool italic, bool notify);
    virtual bool setCaptionAutosize(const std::string& caption, const std::string& fontId, const std::string& fontName,
        int size, bool bold, bool italic, bool notify);
    virtual const std::string& getCaption() const { return captionText.getCaption(); }
    int getCaption2Int(int d) const;
    float getCaption2Float(float d) const;
    double getCaption2Double(double d) const;
    virtual void setIdFont(const std::string& fontId, bool notify);
    virtual const std::string& getIdFont() const { return captionText.getResourceId(); }
    virtual void setTextHorizontalAlign(font::TEXT_ALIGNMENT_HORIZONTAL a);
    virtual font::TEXT_ALIGNMENT_HORIZONTAL getTextHorizontalAlign() const { return captionText.getHorizontalAlign(); }
    virtual void setTextVerticalAlign(font::TEXT_ALIGNMENT_VERTICAL a);
    virtual font::TEXT_ALIGNMENT_VERTICAL getTextVerticalAlign() const { return captionText.getVerticalAlign(); }
    virtual void setColorNormal(const CORE::color& c);
    virtual void setColorHighlighted(const CORE::color& c);
    virtual void setColorDisabled(const CORE::color& c);
    virtual void setColorDown(const CORE::color& c);
    virtual void setTextColorNormal(const CORE::color& c);
    virtual void setTextColorHighlighted(const CORE::color& c);
    virtual void setTextColorDisabled(const CORE::color& c);
    virtual void setTextColorDown(const CORE::color& c);
    const CORE::color& getColorNormal() const { return colorNormal; }
    const CORE::color& getColorHighlighted() const { return colorHighlighted; }
    const CORE::color& getColorDisabled() const { return colorDisabled; }
    const CORE::color& getColorDown() const { return colorDown; }
    const CORE::color& getTextColorNormal() const { return textColorNormal; }
    const CORE::color& getTextColorHighlighted() const { return textColorHighlighted; }
    const CORE::color& getTextColorDisabled() const { return textColorDisabled; }
    const CORE::color& getTextColorDown() const { return textColorDown; }
    // Takes the colour class's four colours and the TEXT row from the table.
    void setjustColor(WIDGET_CLASS_COLOR k);
    // Digit grouping of v with separator: 1234567 -> "1,234,567".
    static std::string groupDigits(int v, char separator);
    // "%16.3f" without its blanks.
    static std::string floatText(float v);
    // Texture id of a built-in icon; empty outside the table.
    const std::string& iconToIdTexture(GUI_ICON icon);

    // --- input --------------------------------------------------------------
    virtual void registerInputEventCallBack(EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d);
    virtual void unRegisterInputEventCallBack(EVENT_TYPE t, SYSTEM::INPUT::inputEventDelegate& d);
    virtual void unRegisterAllInputEventCallBack();
    virtual void unRegisterAllInputEventCallBack(EVENT_TYPE t);
    virtual void registerDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate& d);
    virtual void unRegisterDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate& d);
    virtual void unRegisterAllDropFileEventCallBack();
    int getInputDelegateCount(EVENT_TYPE t) const;
    void invokeDelegate(EVENT_TYPE t, eventPointer& e);
    void invokeDelegateAndRedirect(EVENT_TYPE t, eventPointer& e);
    void invokedropFileEventDelegate(dropPointer& e);
    // Raises a widget event (35..41) on the widget and its redirect chain.
    void raiseEvent(EVENT_TYPE code);
    virtual void onCaptionChange() { raiseEvent(SYSTEM::INPUT::CAPTION_CHANGE); }
    virtual void onIdFontChange() { raiseEvent(SYSTEM::INPUT::FONT_CHANGE); }
    virtual void onItemSelect(const SYSTEM::INPUT::inputEvent* e);
    virtual void onItemDeSelect(const SYSTEM::INPUT::inputEvent* e);
    virtual void onBeforeMenuShow(const SYSTEM::INPUT::inputEvent*) { raiseEvent(SYSTEM::INPUT::BEFORE_MENU_SHOW); }
    virtual void doHighlighted();
    virtual void doNormal();
    virtual void doDown();
    virtual void onEnabledChange();
    // How far apart two colours stand for the eye: 1 (the same) to 21
    // (black and white), from their relative luminances.
    static double contrast(const CORE::color& a, const CORE::color& b);

    // --- pop-up menus and z-order -------------------------------------------
    virtual bool setPopUpMenu(widget* menuWidget, bool atWidget);
    virtual bool setPopUpMenu(const std::string& menuId, bool atWidget);
    virtual const std::string& getPopUpMenu() const;
    virtual widget* getPopUpMenuPointer() const { return popUpMenu; }
    virtual void removePopUpMenu();
    widget* showPopUpMenu(float x, float y);
    void closePopUpMenu();
    void searchPopToClose();
    void gotoInFirstPlane();
    void gotoInFirstPlaneNextRender();
    void setTopMost(bool on);
    // Hooks of the menu and list classes: show the pop-up at (x, y), fold a
    // drop-down list, note the widget that owns or opened a menu.
    virtual void showAt(float x, float y);
    virtual void closeList() { }
    virtual void setPopUpOwner(widget*) { }
    virtual void setActivatedFrom(widget*) { }
    // Another widget of the window is being destroyed: drop references to it.
    virtual void forget(widget* dead);
    // Hides the widget; the controller forgets it as the open pop-up.
    virtual void close();

    // --- drawing and recomputation ------------------------------------------
    virtual bool config() { return true; }
    virtual bool preUpdate(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc);
    virtual void updateWidget(RENDERING::renderingContext*, SYSTEM::updateContext*) { }
    virtual void postUpdate(RENDERING::renderingContext* rc, SYSTEM::updateContext* uc);
    virtual void widgetUpdate(RENDERING::renderingContext*, SYSTEM::updateContext*) { }
    virtual bool preRender(RENDERING::renderingContext*) { return visible.cV(); }
    virtual void render(RENDERING::renderingContext* rc);
    virtual void postRender(RENDERING::renderingContext* rc);
    virtual void invalidate();
    virtual void refresh();
    // Asks for this widget's rectangle alone to be drawn again, for a change
    // that lies inside it and draws nowhere else; the whole window when the
    // widget or an ancestor waits to be laid out again, or when it draws
    // into an off-screen target.
    void refreshArea();
    virtual void doRefresh();
    virtual void sizePositionChanged();
    virtual void computeSizePositionChanged();
    virtual void computeOrientation();
    virtual void computeVChange() { flags.clearFlag(VALUE_DIRTY); }
    virtual void adjustShadow() { }
    virtual void adjustVertex() { flags.setFlag(VERTEX_DIRTY); }
    virtual void _adjustVertex() { flags.clearFlag(VERTEX_DIRTY); }
    virtual bool adjustUV(float u, float v);
    virtual bool _adjustUV();
    virtual bool adjustColor(const CORE::color& c);
    virtual void renderText();
    virtual void onCaptionAutosize(bool notify);

    // --- descriptors ----------------------------------------------------------
    // Reads one "WIDGET" element: attributes, children, nested widgets.
    using pendingList = std::list<std::pair<widget*, std::string>>;
    bool openFromXML(const IO::XML::xmlElement& element, pendingList& pending, const std::string& idPrefix);
    bool openFromXML(const IO::XML::xmlElement& element, const std::string& idPrefix);
    // Appends this widget's "WIDGET" element (nothing for a private widget).
    bool saveToXML(IO::XML::xmlNode* parent);
    // A document holding only this widget.
    bool saveToXML(const std::string& path);
    virtual bool openAttrib(const IO::XML::xmlElement& element);
    virtual bool saveAttrib(IO::XML::xmlElement* element);
    virtual bool saveChilds(IO::XML::xmlNode* node);
    // Attaches a child read from a nested element of this widget's (list
    // containers, menus and tree views override; the default connects it).
    virtual void attachReadChild(widget* child, pendingList& pending);
    // Takes a widget read at the top level of a descriptor read under this
    // widget (containers add it as an entry; the default connects it).
    virtual void adoptWidget(widget* child);
    // An item whose sub-menu was read before the menu existed links it now.
    virtual void linkPendingSubMenu(const std::string&) { }
    // A nested widget is read before it is attached to the widget whose
    // element holds it; the reader marks that span (from before the read to
    // after the attachment), so that a widget can hold back what depends on
    // its parent until it has its place.
    virtual void beginDetachedRead() { }
    virtual void endDetachedRead() { }

    // --- value fields -------------------------------------------------------
    SYSTEM::field<bool> enabled{true};
    SYSTEM::field<bool> visible{true};
    SYSTEM::field<bool> checked{false};
    SYSTEM::field<float> value{0.0f};
    SYSTEM::field<float> valueMin{0.0f};
    SYSTEM::field<float> valueMax{100.0f};
    SYSTEM::field<unsigned char> gradient{0};
    void* userPointer = nullptr;
    double userDouble = 0;
    SYSTEM::flags<int> userFlags;

protected:
    virtual void onCheckedChange();
    virtual void onValueChange();
    virtual void onValueMinChange() { flags.setFlag(VALUE_DIRTY); }
    virtual void onValueMaxChange() { flags.setFlag(VALUE_DIRTY); }
    virtual void onValueTypeChange() { flags.setFlag(VALUE_DIRTY); }
    virtual void onGradientChange() { onEnabledChange(); }
    void refreshWindow();
    void startFade(const CORE::color& to, const CORE::color& toText);
    // The text colour for a state drawn in `state` with the text colour
    // `text`: that one, unless the normal text colour stands out more on
    // what lies beneath the caption then (the state's colour where it
    // covers, else the nearest ancestor's).
    CORE::color readableText(const CORE::color& state, const CORE::color& text) const;
    guiPainter& painter() const;
    fontStorage* fonts() const;
    // Keeps the top-most lists right across a tree change.
    void topMostMoved(canvas* before);
    void deliverTo(widget* r, widget* source, EVENT_TYPE t, eventPointer& e, bool enabledOnly);
    void addReferrer(widget* w);
    // Drops w from the referrers once it names this widget in no role.
    void removeReferrer(widget* w);
    void dropReferrer(widget* w);

    GUI::layout widgetLayout;
    WIDGET_VALUE_TYPE valueType{};
    point3f position{0, 0, 0};
    point3f size{50, 50, 1};
    std::string id;
    std::string tooltip;
    std::string userString, userString2, userString3;
    CORE::color currentColor{255, 255, 255, 255};
    float fadeElapsed = 0;
    WIDGET_CLASS widgetClass = WC_WIDGET;
    WIDGET_CLASS_COLOR colorClass = WCC_CUSTOM_WIDGET;
    widget* popUpMenu = nullptr;
    WIDGET_SHADOW shadow{};
    WIDGET_ORIENTATION orientation{};
    point4f margin{5, 5, 5, 5};
    CORE::color colorNormal{255, 255, 255, 255};
    CORE::color colorDisabled{150, 150, 150, 200};
    CORE::color colorHighlighted{255, 255, 255, 255};
    CORE::color colorDown{160, 160, 160, 255};
    CORE::color textColorNormal{0, 0, 0, 255};
    CORE::color textColorDisabled{100, 100, 100, 255};
    CORE::color textColorHighlighted{100, 100, 255, 255};
    CORE::color textColorDown{80, 80, 80, 255};
    SYSTEM::winBase* window;
    guiController* controller;
    widget* captionWidget = nullptr;
    std::list<widget*> textColorFollowers;
    std::list<widget*> fontFollowers;
    widget* redirect = nullptr;
    std::string iconTextureId;
    point3f absolutePosition{0, 0, 0};
    point3f contentOffset{0, 0, 0};
    CORE::color fadeFromColor, fadeToColor;
    CORE::color fadeFromTextColor, fadeToTextColor;
    point3f minSize{16, 16, 0};
    point3f maxSize{65536, 65536, 0};
    std::list<SYSTEM::INPUT::inputEventDelegate> inputDelegates[SYSTEM::INPUT::EVENT_TYPE_COUNT];
    std::list<SYSTEM::INPUT::dropFileEventDelegate> dropFileDelegates;
    point3f skinCell{0, 0, 0};
    SYSTEM::flags<int> flags{INITIAL_FLAGS};
    SYSTEM::flags<int> saveMask;
    gridGeometry grid;
    captionInstance captionText;
    clipRect scissor;
    // Widgets whose redirect, caption widget, pop-up menu or follower lists
    // name this one; told when it goes.
    std::vector<widget*> referrers;

private:
    // connectBefore and connectAfter: the new place beside sibling under parent.
    widget* connectBeside(widget* parent, widget* sibling, bool flag, bool after);
    std::uint64_t creationNumber;
    std::vector<SYSTEM::sharedPointer<SYSTEM::delegate>> fieldHandlers;
    static std::string emptyString;
};

} // namespace VYR::GUI
