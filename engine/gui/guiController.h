// The owner of every widget of one engine window: the widget store by id,
// the root widgets in drawing order, the dispatch of the window's queued
// input to widget delegates, the update and render passes over the tree,
// the skin and colour table, the tooltip, the focus and the open pop-up,
// the queues of widgets to bring to the front or erase after the next
// render, and the GUI mutex that serialises all of it with the window
// procedure. Factories create widgets and typed look-ups find them again.
//
// An engine window gets one through the window's GUI factory once install()
// has run. Everything runs on the main thread; other threads hand changes to
// post(), which update runs first.
#pragma once

#include "engine/core/color.h"
#include "engine/system/storage.h"
#include "engine/gui/eventSchedule.h"
#include "engine/rendering/font.h"
#include "engine/gui/guiPainter.h"
#include "engine/gui/guiTypes.h"
#include "engine/gui/widget.h"
#include "engine/system/sharedPointer.h"
#include "engine/windows/windowGui.h"

#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>

namespace VYR::SYSTEM {
class updateContext;
namespace INPUT {
class inputContext;
}
} // namespace VYR::SYSTEM
namespace VYR::RENDERING {
class renderingContext;
}
namespace VYR::IO::XML {
class xmlElement;
}

namespace VYR::GUI {

class widget;
class button;
class checkbox;
class label;
class menu;
class panel;
class picturebox;
class progressbar;
class radiobutton;
class scrollbar;
class separator;
class slider;
class textedit;
class combobox;
class toolbox;
class widgetgroup;
class window;
class canvas;
class richtextbox;
class videobox;
class treeview;
class buttongroup;
class item;
class tab;

class guiController : public SYSTEM::windowGui {
public:
    enum GUI_SKIN : int {
        GUI_DEFAULT_SKIN = 0,
        GUI_XP_SKIN = 1,
        GUI_PLASTIQUE_SKIN = 2,
        GUI_RAG_SKIN = 3,
        GUI_IBRID_SKIN = 4,
    };
    using GUI_COLOR_SCHEMA = int;
    static constexpr unsigned TOOLTIP_DELAY_MS = 900;
    // Descriptors larger than this, or nesting deeper, are refused.
    static constexpr std::size_t MAX_DESCRIPTOR_BYTES = 16u << 20;
    static constexpr int MAX_DESCRIPTOR_DEPTH = 64;

    // Makes engine windows create a guiController.
    static void install();

    explicit guiController(SYSTEM::winMain* window);
    ~guiController() override;

    // --- the window's side ------------------------------------------------
    bool init() override;
    void update() override;
    void render() override;
    // The render pass clipped to a rectangle of the window (pixels, origin
    // lower-left): the widgets draw as in a whole pass, under that clip, and
    // a GUI window whose client area lies outside it draws no scene.
    bool canRenderArea() const override { return true; }
    bool renderArea(int x, int y, int width, int height) override;
    bool discard() override;
    widget* getWidgetBelowMouse(float x, float y) override;
    widget* getFocusWidget() override { return schedule.getFocus(); }
    widget* getDesktopWidget() override;
    bool refreshWidget(const std::string& id) override;
    void showFullScreenTitleBar(bool on) override;
    void deliverDrop(widget* target, SYSTEM::sharedPointer<SYSTEM::INPUT::dropFileEvent>& event) override;
    void registerInputEventCallBack(SYSTEM::INPUT::EVENT_TYPE type, SYSTEM::INPUT::inputEventDelegate& d) override;
    void unRegisterInputEventCallBack(SYSTEM::INPUT::EVENT_TYPE type, SYSTEM::INPUT::inputEventDelegate& d) override;
    void registerDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate& d) override;
    void unRegisterDropFileEventCallBack(SYSTEM::INPUT::dropFileEventDelegate& d) override;

    // --- general ------------------------------------------------------------
    void refresh();
    bool getEnable() const;
    void setEnable(bool on);
    bool erase(const std::string& id);
    bool eraseAfter(const std::string& id);
    bool renameWidget(const std::string& oldId, const std::string& newId);
    virtual int getWidgetsCount() const;
    bool isValid(const std::string& id) const;
    const std::string& getUniqueId();
    // The GUI mutex, recursive, waited with a time-out (0xFFFFFFFF: none).
    std::uint32_t waitGuiMutex(std::uint32_t milliseconds);
    bool releaseGuiMutex();
    // The GUI mutex itself, for code that takes the same lock.
    plat::thread::Mutex* getGuiMutexHandle() const { return guiMutex.getMutexHandle(); }
    void addError(const std::string&) { }
    // Runs fn on the main thread at the start of the next update.
    void post(std::function<void()> fn);
    // Asks for the next update tick without drawing again: for what changes
    // with time alone (a waiting tooltip).
    void keepUpdating();
    // Asks for an update once ms milliseconds have passed, and none before
    // unless something else wakes the window (a blinking caret).
    void updateAfter(unsigned ms);
    // Asks the engine window to draw again only this rectangle (GUI
    // pixels), for a change that lies inside it alone.
    void refreshArea(const clipRect& r);

    SYSTEM::winMain* getEngineWindow() const { return engineWindow; }
    RENDERING::renderingContext* getRenderingContext() const { return renderingContext; }
    SYSTEM::updateContext* getUpdateContext() const { return updateContext; }
    SYSTEM::INPUT::inputContext* getInputContext() const { return inputContext; }
    canvas* getDesktop() const { return desktop; }
    widget* getToolTipWidget() const { return tooltipWidget; }
    widget* getToolTipOwner() const { return tooltipOwner; }
    eventSchedule& getSchedule() { return schedule; }
    const std::list<widget*>& getRoots() const { return roots; }
    void addRoot(widget* w);

    // The drawing back end: the one set here, else from init on one that
    // draws through the window's renderer (when it has one), else a null
    // painter.
    guiPainter& getPainter() { return *painter; }
    void setPainter(std::unique_ptr<guiPainter> p);
    // The window's fonts by id; "ID_FONT1" (Arial 8) after init.
    // The rendering context's when the window has one.
    fontStorage& getFonts() { return *fonts; }

    // --- skins and colours ------------------------------------------------
    void setSkin(int skin) override;
    int getSkin() const override;
    const std::string& getSkinTextureId() const { return skinTextureId; }
    bool isSkinEnabled() const { return skinEnabled; }
    const CORE::color& getColor(WIDGET_CLASS_COLOR colorClass, int state) const;
    void setColor(WIDGET_CLASS_COLOR colorClass, const CORE::color& c, int state);
    void setColorSchema(GUI_COLOR_SCHEMA schema);
    GUI_COLOR_SCHEMA getColorSchema() const { return colorSchema; }
    static const char* skinTextureIdOf(int skin);

    // --- tooltips ---------------------------------------------------------
    void armToolTip(const SYSTEM::INPUT::inputEvent* e);
    void disarmToolTip(const SYSTEM::INPUT::inputEvent* e);
    void hideToolTip();
    // The deadline of a pending tooltip in update-clock milliseconds.
    bool isToolTipPending() const { return tooltipPending; }

    // --- input ------------------------------------------------------------
    widget* getWidgetBelowMouse(canvas* c, float x, float y);
    widget* getWidgetAt(float x, float y);
    void simulateInputEvent(SYSTEM::INPUT::EVENT_TYPE type, SYSTEM::sharedPointer<SYSTEM::INPUT::inputEvent> event);
    bool setPopUpMenu(const std::string& menuId);
    void removePopUpMenu();

    // --- z-order and destruction (called by widgets) ----------------------
    void queueFront(widget* w) { frontQueue.push_back(w); }
    void widgetGotoInFirstPlane(widget* w);
    // A widget is being destroyed: every reference of the controller, the
    // schedule and the input context to it goes.
    void forgetWidget(widget* w);
    // Widgets told of every destruction (menus, tree views).
    void addDeathWatcher(widget* w);
    void removeDeathWatcher(widget* w);

    // --- factories and look-ups ---------------------------------------------
    button* addButton(const std::string& id, GUI::window* win);
    button* addButton(GUI::window* win);
    checkbox* addCheckbox(const std::string& id, GUI::window* win);
    checkbox* addCheckbox(GUI::window* win);
    label* addLabel(const std::string& id, GUI::window* win);
    label* addLabel(GUI::window* win);
    menu* addMenu(const std::string& id, GUI::window* win);
    menu* addMenu(GUI::window* win);
    panel* addPanel(const std::string& id, GUI::window* win);
    panel* addPanel(GUI::window* win);
    picturebox* addPicturebox(const std::string& id, GUI::window* win);
    picturebox* addPicturebox(GUI::window* win);
    progressbar* addProgressbar(const std::string& id, GUI::window* win);
    progressbar* addProgressbar(GUI::window* win);
    radiobutton* addRadiobutton(const std::string& id, GUI::window* win);
    radiobutton* addRadiobutton(GUI::window* win);
    scrollbar* addScrollbar(const std::string& id, GUI::window* win);
    scrollbar* addScrollbar(GUI::window* win);
    separator* addSeparator(const std::string& id, GUI::window* win);
    separator* addSeparator(GUI::window* win);
    slider* addSlider(const std::string& id, GUI::window* win);
    slider* addSlider(GUI::window* win);
    textedit* addTextedit(const std::string& id, GUI::window* win);
    textedit* addTextedit(GUI::window* win);
    combobox* addCombobox(const std::string& id, GUI::window* win);
    combobox* addCombobox(GUI::window* win);
    toolbox* addToolbox(const std::string& id, GUI::window* win);
    toolbox* addToolbox(GUI::window* win);
    widget* addWidget(const std::string& id, GUI::window* win);
    widget* addWidget(GUI::window* win);
    widgetgroup* addWidgetgroup(const std::string& id, GUI::window* win);
    widgetgroup* addWidgetgroup(GUI::window* win);
    GUI::window* addWindow(const std::string& id, GUI::window* parent);
    GUI::window* addWindow(GUI::window* parent);
    canvas* addCanvas(const std::string& id, GUI::window* win);
    canvas* addCanvas(GUI::window* win);
    richtextbox* addRichtextbox(const std::string& id, GUI::window* win);
    richtextbox* addRichtextbox(GUI::window* win);
    videobox* addVideobox(const std::string& id, GUI::window* win);
    videobox* addVideobox(GUI::window* win);
    treeview* addTreeview(const std::string& id, GUI::window* win);
    treeview* addTreeview(GUI::window* win);
    buttongroup* addButtongroup(const std::string& id, GUI::window* win);
    buttongroup* addButtongroup(GUI::window* win);
    item* addItem(const std::string& id, GUI::window* win);
    item* addItem(GUI::window* win);
    tab* addTab(const std::string& id, GUI::window* win);
    tab* addTab(GUI::window* win);
    // Registers a widget made elsewhere; the controller owns it from here on
    // (also when it is refused, which destroys it). Null when refused.
    widget* addWidget(const std::string& id, std::unique_ptr<widget> w, GUI::window* win);
    widget* addWidget(std::unique_ptr<widget> w, GUI::window* win);
    // The factory of a class code (0..23); null for any other code.
    widget* add(int widgetClass, const std::string& id, GUI::window* win);
    widget* add(int widgetClass, GUI::window* win);

    widget* getWidget(const std::string& id);
    const widget* getWidget(const std::string& id) const;
    widget* getWidget(int index);
    const widget* getWidget(int index) const;
    button* getButton(const std::string& id);
    const button* getButton(const std::string& id) const;
    checkbox* getCheckbox(const std::string& id);
    const checkbox* getCheckbox(const std::string& id) const;
    label* getLabel(const std::string& id);
    const label* getLabel(const std::string& id) const;
    menu* getMenu(const std::string& id);
    const menu* getMenu(const std::string& id) const;
    panel* getPanel(const std::string& id);
    const panel* getPanel(const std::string& id) const;
    picturebox* getPicturebox(const std::string& id);
    const picturebox* getPicturebox(const std::string& id) const;
    progressbar* getProgressbar(const std::string& id);
    const progressbar* getProgressbar(const std::string& id) const;
    radiobutton* getRadiobutton(const std::string& id);
    const radiobutton* getRadiobutton(const std::string& id) const;
    scrollbar* getScrollbar(const std::string& id);
    const scrollbar* getScrollbar(const std::string& id) const;
    separator* getSeparator(const std::string& id);
    const separator* getSeparator(const std::string& id) const;
    slider* getSlider(const std::string& id);
    const slider* getSlider(const std::string& id) const;
    textedit* getTextedit(const std::string& id);
    const textedit* getTextedit(const std::string& id) const;
    combobox* getCombobox(const std::string& id);
    const combobox* getCombobox(const std::string& id) const;
    toolbox* getToolbox(const std::string& id);
    const toolbox* getToolbox(const std::string& id) const;
    widgetgroup* getWidgetgroup(const std::string& id);
    const widgetgroup* getWidgetgroup(const std::string& id) const;
    GUI::window* getWindow(const std::string& id);
    const GUI::window* getWindow(const std::string& id) const;
    canvas* getCanvas(const std::string& id);
    const canvas* getCanvas(const std::string& id) const;
    richtextbox* getRichtextbox(const std::string& id);
    const richtextbox* getRichtextbox(const std::string& id) const;
    videobox* getVideobox(const std::string& id);
    const videobox* getVideobox(const std::string& id) const;
    treeview* getTreeview(const std::string& id);
    const treeview* getTreeview(const std::string& id) const;
    buttongroup* getButtongroup(const std::string& id);
    const buttongroup* getButtongroup(const std::string& id) const;
    item* getItem(const std::string& id);
    const item* getItem(const std::string& id) const;
    tab* getTab(const std::string& id);
    const tab* getTab(const std::string& id) const;
    // The widget of that id when its class code is exactly c, else null.
    widget* getWidgetOfClass(const std::string& id, WIDGET_CLASS c);
    const widget* getWidgetOfClass(const std::string& id, WIDGET_CLASS c) const;
    // The typed look-ups: the widget of that id as a T when its class code
    // is exactly c, else null. For the widget classes' own look-ups.
    template <class T> T* getWidgetAs(const std::string& id, WIDGET_CLASS c)
    {
        return dynamic_cast<T*>(getWidgetOfClass(id, c));
    }
    template <class T> const T* getWidgetAs(const std::string& id, WIDGET_CLASS c) const
    {
        return dynamic_cast<const T*>(getWidgetOfClass(id, c));
    }

    // Creates a widget of type T (constructed with the window) through the
    // factory steps: id, store, config, attach. For the widget classes'
    // own factories.
    template <class T> T* create(const std::string& id, GUI::window* win);

    // --- descriptors ------------------------------------------------------
    bool openFromResource(const std::string& name, const std::string& type, widget* parent, const std::string& idPrefix,
        bool skipColorTable);
    bool openFromFile(const std::string& path, widget* parent, const std::string& idPrefix, bool skipColorTable);
    bool openFromString(const std::string& text, widget* parent, const std::string& idPrefix, bool skipColorTable);
    bool openColorTableFromResource(const std::string& name, const std::string& type);
    bool openColorTableFromFile(const std::string& path);
    bool openColorTableFromString(const std::string& text);
    bool openColorTableFromXmlElement(const IO::XML::xmlElement& element);
    bool saveToFile(const std::string& path);
    bool saveToFile(const std::string& path, int mask);
    bool saveColorTableToFile(const std::string& path);
    bool saveColorTableToXmlElement(IO::XML::xmlElement& element);
    // The two comments and the declaration every descriptor starts with.
    static void addDescriptorHeader(IO::XML::xmlNode& document);

private:
    // A render pass; with an area, under that clip (GUI pixels).
    void renderPass(const clipRect* area);
    friend class eventSchedule;
    void showToolTip();
    // The full-screen title bar of the desktop; defined with its class.
    widget* makeFullScreenTitleBar();
    widget* store(const std::string& id, widget* w, GUI::window* win);
    // A GUI window's engine-window part and client area; the engine window
    // and the desktop for null. Defined with the GUI window class.
    SYSTEM::winBase* windowOf(GUI::window* win) const;
    widget* parentOf(GUI::window* win) const;
    // The factory steps for a GUI window (class code 16): store, prepare,
    // attach, config.
    widget* storeWindow(const std::string& id, widget* w, GUI::window* parent);

    GUI_COLOR_SCHEMA colorSchema = 0;
    CORE::storage<SYSTEM::sharedPointer<widget>> widgets;
    canvas* desktop = nullptr;
    widget* fullScreenTitleBar = nullptr;
    widget* tooltipWidget = nullptr;
    std::list<widget*> roots;
    SYSTEM::winMain* engineWindow;
    std::string skinTextureId;
    bool skinEnabled = false;
    std::list<std::string> eraseQueue;
    RENDERING::renderingContext* renderingContext = nullptr;
    SYSTEM::updateContext* updateContext = nullptr;
    SYSTEM::INPUT::inputContext* inputContext = nullptr;
    widget* tooltipOwner = nullptr;
    // The widget whose tooltip the box shows now.
    widget* tooltipShownFor = nullptr;
    bool tooltipPending = false;
    unsigned tooltipDeadline = 0;
    std::list<widget*> frontQueue;
    eventSchedule schedule;
    CORE::color colorTable[static_cast<int>(WCC_COUNT) * static_cast<int>(WCS_COUNT)];
    std::unique_ptr<guiPainter> painter;
    bool painterChosen = false;
    std::unique_ptr<fontStorage> ownFonts;
    fontStorage* fonts = nullptr;
    std::list<widget*> deathWatchers;
    std::mutex postedMutex;
    std::list<std::function<void()>> posted;
    bool discarding = false;
};

template <class T> T* guiController::create(const std::string& id, GUI::window* win)
{
    return static_cast<T*>(store(id, new T(windowOf(win)), win));
}

} // namespace VYR::GUI
