/*
 * Checks how guiController draws, stores, looks up, recolours and erases widgets, and how it hands
 * events, drops and posted work to them. The tests share one fixture: queue puts an input event in
 * line, tick runs the update that delivers it, and gui->render() draws into painter->log, a list
 * of text lines such as "draw a" that the tests compare or count. A test that reads the log clears
 * it just before the render it looks at. Erasures asked for with eraseAfter take effect in render,
 * so a test has to render, not just tick, to see the widget go.
 */
#include "guiTestSupport.h"

#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/buttongroup.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/progressbar.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/scrollbar.h"
#include "engine/gui/widgets/slider.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/treeview.h"
#include "engine/gui/widgets/videobox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/gui/widgets/window.h"
#include "engine/system/dropFileEvent.h"
#include "platform/thread/mutex.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace gui_testing {
namespace {

using guiControllerTest = guiFixture;

// Drops the lines that start with "text " and keeps the rest in their order, so that an exact
// comparison of a whole render does not depend on the text drawn with it. The rfind from position
// 0 tests the start of the line alone; a line with "text " further in is kept.
std::vector<std::string> withoutText(const std::vector<std::string>& log)
{
    std::vector<std::string> out;
    for (const std::string& s : log)
        if (s.rfind("text ", 0) != 0)
            out.push_back(s);
    return out;
}

// The whole log is compared, so the order counts: three pushes before the first root, then the
// roots, then the pops. The pops come in the order of the pushes (40, 0, 1), not reversed.
TEST_F(guiControllerTest, RenderBindsSkinAlphaBlendAroundRootsAndThenErases)
{
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    ASSERT_TRUE(a && b);
    a->getFlags().setFlag(widget::DETACHED);
    // b was added last, yet the expected log has "draw b" first: this request moves a behind it in
    // the drawing order, which puts a in front on the screen.
    a->gotoInFirstPlaneNextRender();
    gui->eraseAfter("b");
    painter->log.clear();
    gui->render();
    // The front queue ran before drawing: a is drawn after b; b is erased after.
    EXPECT_EQ(withoutText(painter->log),
        (std::vector<std::string>{
            "push 40 GUI_XP_SKIN", "push 0", "push 1", "draw b", "draw a", "pop 40", "pop 0", "pop 1"}));
    // The erase is part of the render that still drew b. The second render below shows that
    // nothing of it stays in the drawing list.
    EXPECT_FALSE(gui->isValid("b"));
    painter->log.clear();
    gui->render();
    EXPECT_EQ(std::count(painter->log.begin(), painter->log.end(), "draw b"), 0);
}

// Asks for the erasure of a widget while that widget's own click is being handled. It uses
// eraseAfter, which leaves the object alive until a render, so the event's widget pointer is still
// good when the handler returns.
struct selfEraser {
    guiController* gui;
    void onClick(const IN::inputEvent* e) { gui->eraseAfter(e->widget->getId()); }
};

TEST_F(guiControllerTest, WidgetErasedFromItsOwnClickHandlerIsDrawnOnceMore)
{
    panel* p = gui->addPanel("victim", nullptr);
    // The delegate is made from the address of eraser, so eraser has to live as long as clicks can
    // reach the widget.
    selfEraser eraser{gui};
    auto d = IN::inputEventDelegate::fromMethod<&selfEraser::onClick>(&eraser);
    p->registerInputEventCallBack(IN::MOUSE_LEFT_CLICK, d);
    queue(IN::MOUSE_LEFT_CLICK, p);
    // A second click for a widget that the first one has already marked: the widget must still be
    // there after the tick, be drawn exactly once and then be gone.
    queue(IN::MOUSE_LEFT_CLICK, p);
    tick();
    ASSERT_TRUE(gui->isValid("victim"));
    painter->log.clear();
    gui->render();
    EXPECT_EQ(std::count(painter->log.begin(), painter->log.end(), "draw victim"), 1);
    EXPECT_FALSE(gui->isValid("victim"));
    painter->log.clear();
    gui->render();
    EXPECT_EQ(std::count(painter->log.begin(), painter->log.end(), "draw victim"), 0);
}

// Keeps the dropped paths in order of arrival, so one comparison with a one-element list shows
// both that the first drop came in and that the later one did not.
struct dropRecorder {
    std::vector<std::string> paths;
    void onDrop(IN::dropFileEvent* e) { paths.push_back(e->path); }
};

// A window's drop callback goes to the desktop: a drop there reaches it
// until it is taken off again.
TEST_F(guiControllerTest, DropsOnTheDesktopReachTheControllersCallBacks)
{
    dropRecorder recorder;
    auto d = IN::dropFileEventDelegate::fromMethod<&dropRecorder::onDrop>(&recorder);
    gui->registerDropFileEventCallBack(d);
    auto drop = [&](const std::string& path) {
        VYR::SYSTEM::sharedPointer<IN::dropFileEvent> e(new IN::dropFileEvent(nullptr, nullptr));
        e->path = path;
        gui->deliverDrop(gui->getDesktop(), e);
    };
    drop("/x/one.stl");
    // Taken off with the same delegate value it was registered with; the second drop then leaves
    // the list at one path.
    gui->unRegisterDropFileEventCallBack(d);
    drop("/x/two.stl");
    EXPECT_EQ(recorder.paths, std::vector<std::string>{"/x/one.stl"});
}

// An engine window's input and drop callbacks are the desktop's: events
// and drops addressed to the desktop reach them until they are taken off.
TEST_F(guiControllerTest, AnEngineWindowsCallBacksAreTheDesktops)
{
    eventLog events;
    auto d = events.handler();
    win->registerInputEventCallBack(IN::MOUSE_WHEEL, d);
    queue(IN::MOUSE_WHEEL, gui->getDesktop(), 5, 6);
    // The tick has to come before the callback is taken off: a queued event is delivered in the
    // update, so the first wheel event would otherwise find no callback.
    tick();
    win->unRegisterInputEventCallBack(IN::MOUSE_WHEEL, d);
    queue(IN::MOUSE_WHEEL, gui->getDesktop(), 7, 8);
    tick();
    EXPECT_EQ(events.types, std::vector<int>{IN::MOUSE_WHEEL});
    // The two events differ in x, 5 and 7, so this tells that the one recorded is the one sent
    // while the callback was registered.
    EXPECT_EQ(events.xs, std::vector<float>{5});

    dropRecorder recorder;
    auto dd = IN::dropFileEventDelegate::fromMethod<&dropRecorder::onDrop>(&recorder);
    win->registerDropFileEventCallBack(dd);
    auto drop = [&](const std::string& path) {
        VYR::SYSTEM::sharedPointer<IN::dropFileEvent> e(new IN::dropFileEvent(gui->getDesktop(), nullptr));
        e->path = path;
        gui->deliverDrop(gui->getDesktop(), e);
    };
    drop("/x/one.stl");
    win->unRegisterDropFileEventCallBack(dd);
    drop("/x/two.stl");
    EXPECT_EQ(recorder.paths, std::vector<std::string>{"/x/one.stl"});
}

TEST_F(guiControllerTest, FactoriesRefuseTakenAndEmptyIdsAndLookUpsTestTheExactClass)
{
    label* l = gui->addLabel("x", nullptr);
    ASSERT_NE(l, nullptr);
    // Ids are shared by all classes: a label named "x" also bars a panel of that name, and the
    // label stays in place.
    EXPECT_EQ(gui->addPanel("x", nullptr), nullptr);
    EXPECT_EQ(gui->getLabel("x"), l);
    EXPECT_EQ(gui->addLabel("", nullptr), nullptr);
    EXPECT_EQ(gui->getPanel("x"), nullptr);
    EXPECT_EQ(gui->getWidget("x"), static_cast<widget*>(l));
    // A button is a panel, but not for the look-up of panels.
    button* b = gui->addButton("button", nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(gui->getPanel("button"), nullptr);
    EXPECT_EQ(gui->getButton("button"), b);
    // Without an id the controller makes one up. Two such panels must get different ids, and a
    // null parent puts them under the desktop.
    panel* g1 = gui->addPanel(nullptr);
    panel* g2 = gui->addPanel(nullptr);
    ASSERT_TRUE(g1 && g2);
    EXPECT_NE(g1->getId(), g2->getId());
    EXPECT_EQ(g1->getParent(), gui->getDesktop());
    // 24 and -1 lie just outside the class codes that add accepts. The id "y" is free, so the null
    // can come only from the class.
    EXPECT_EQ(gui->add(24, "y", nullptr), nullptr);
    EXPECT_EQ(gui->add(-1, "y", nullptr), nullptr);
    EXPECT_NE(gui->add(WC_SEPARATOR, "sep", nullptr), nullptr);
}

// Every typed look-up, through a controller the caller may only read: the
// object each factory returned for its own id, null for the id of a widget
// of any other class (a button is a panel, but not for getPanel).
TEST_F(guiControllerTest, ConstantLookUpsFindEachClassByItsExactCode)
{
    using lookUp = std::function<const void*(const guiController&, const std::string&)>;
    struct row {
        const char* id;
        // Held as a plain address so that one table can serve all classes. Factory and look-up of
        // a row return the same pointer type, so both turn into the same address.
        const void* made;
        lookUp find;
    };
    const std::vector<row> rows{
        {"b", gui->addButton("b", nullptr), [](auto& c, auto& id) { return c.getButton(id); }},
        {"cb", gui->addCheckbox("cb", nullptr), [](auto& c, auto& id) { return c.getCheckbox(id); }},
        {"l", gui->addLabel("l", nullptr), [](auto& c, auto& id) { return c.getLabel(id); }},
        {"m", gui->addMenu("m", nullptr), [](auto& c, auto& id) { return c.getMenu(id); }},
        {"p", gui->addPanel("p", nullptr), [](auto& c, auto& id) { return c.getPanel(id); }},
        {"pb", gui->addPicturebox("pb", nullptr), [](auto& c, auto& id) { return c.getPicturebox(id); }},
        {"pr", gui->addProgressbar("pr", nullptr), [](auto& c, auto& id) { return c.getProgressbar(id); }},
        {"r", gui->addRadiobutton("r", nullptr), [](auto& c, auto& id) { return c.getRadiobutton(id); }},
        {"sb", gui->addScrollbar("sb", nullptr), [](auto& c, auto& id) { return c.getScrollbar(id); }},
        {"se", gui->addSeparator("se", nullptr), [](auto& c, auto& id) { return c.getSeparator(id); }},
        {"sl", gui->addSlider("sl", nullptr), [](auto& c, auto& id) { return c.getSlider(id); }},
        {"te", gui->addTextedit("te", nullptr), [](auto& c, auto& id) { return c.getTextedit(id); }},
        {"co", gui->addCombobox("co", nullptr), [](auto& c, auto& id) { return c.getCombobox(id); }},
        {"tb", gui->addToolbox("tb", nullptr), [](auto& c, auto& id) { return c.getToolbox(id); }},
        {"w", gui->addWidget("w", nullptr), [](auto& c, auto& id) { return c.getWidget(id); }},
        {"wg", gui->addWidgetgroup("wg", nullptr), [](auto& c, auto& id) { return c.getWidgetgroup(id); }},
        {"wi", gui->addWindow("wi", nullptr), [](auto& c, auto& id) { return c.getWindow(id); }},
        {"ca", gui->addCanvas("ca", nullptr), [](auto& c, auto& id) { return c.getCanvas(id); }},
        {"rt", gui->addRichtextbox("rt", nullptr), [](auto& c, auto& id) { return c.getRichtextbox(id); }},
        {"vb", gui->addVideobox("vb", nullptr), [](auto& c, auto& id) { return c.getVideobox(id); }},
        {"tv", gui->addTreeview("tv", nullptr), [](auto& c, auto& id) { return c.getTreeview(id); }},
        {"bg", gui->addButtongroup("bg", nullptr), [](auto& c, auto& id) { return c.getButtongroup(id); }},
        {"it", gui->addItem("it", nullptr), [](auto& c, auto& id) { return c.getItem(id); }},
        {"ta", gui->addTab("ta", nullptr), [](auto& c, auto& id) { return c.getTab(id); }},
    };
    const panel* lastMade = gui->addPanel("last", nullptr); // a panel makes no sub-widgets
    const guiController& c = *gui;
    for (const row& r : rows) {
        ASSERT_NE(r.made, nullptr) << r.id;
        EXPECT_EQ(r.find(c, r.id), r.made) << r.id;
        EXPECT_EQ(r.find(c, "missing"), nullptr) << r.id;
        if (std::string(r.id) == "w")
            continue; // getWidget finds every class
        // Each look-up but getWidget is tried with the ids of the other 23 rows, 23 times 23
        // pairs, so a look-up that accepts a derived or a wrong class shows up with both ids.
        for (const row& other : rows) {
            if (&other != &r) {
                EXPECT_EQ(r.find(c, other.id), nullptr) << r.id << " of " << other.id;
            }
        }
    }
    // The store in insertion order.
    const int last = c.getWidgetsCount() - 1;
    EXPECT_EQ(c.getWidget(last), static_cast<const widget*>(lastMade));
    // One past the end and -1 both give null, so a caller may probe an index without checking the
    // count first.
    EXPECT_EQ(c.getWidget(last + 1), nullptr);
    EXPECT_EQ(c.getWidget(-1), nullptr);
}

// Refuses its own configuration, which makes addWidget fail after the widget has been built and
// handed over.
class failingWidget : public widget {
public:
    using widget::widget;
    bool config() override { return false; }
};

TEST_F(guiControllerTest, AddWidgetOwnsTheWidgetAlsoWhenItIsRefused)
{
    const int before = gui->getWidgetsCount();
    // The unique_ptr gives the widget away in the call, so on a refusal the caller has nothing
    // left to free and the id stays unused.
    EXPECT_EQ(gui->addWidget("bad", std::make_unique<failingWidget>(win.get()), nullptr), nullptr);
    EXPECT_FALSE(gui->isValid("bad"));
    gui->addPanel("taken", nullptr);
    EXPECT_EQ(gui->addWidget("taken", std::make_unique<widget>(win.get()), nullptr), nullptr);
    // Of the three calls only addPanel("taken") added something: 0 for the failed config, 1 for
    // the panel, 0 for the taken id.
    EXPECT_EQ(gui->getWidgetsCount(), before + 1);
    widget* ok = gui->addWidget("mine", std::make_unique<widget>(win.get()), nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getParent(), gui->getDesktop());
}

TEST_F(guiControllerTest, SkinsAndColourTable)
{
    EXPECT_EQ(gui->getSkin(), 1);
    gui->setSkin(4);
    EXPECT_EQ(gui->getSkin(), 4);
    gui->setSkin(3);
    EXPECT_EQ(gui->getSkin(), 3);
    // 7 is no skin number the controller knows, so it falls back to 0. With skin 0 the first push
    // of a render names "-" where skin 1 named GUI_XP_SKIN.
    gui->setSkin(7);
    EXPECT_EQ(gui->getSkin(), 0);
    painter->log.clear();
    gui->render();
    EXPECT_EQ(painter->log.front(), "push 40 -");

    // The second argument is the state: 0 normal, 1 highlighted, 2 disabled, 3 down. A tooltip has
    // one colour for all four.
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(gui->getColor(WCC_TOOLTIP, s), VYR::CORE::color(0xFF, 0xFF, 0xE1, 0xFF));
    EXPECT_EQ(gui->getColor(WCC_ITEM, 0), VYR::CORE::color(0xFF, 0xFF, 0xFF, 0x00));
    EXPECT_EQ(gui->getColor(WCC_ICON, 2), VYR::CORE::color(0, 0, 0, 0x4B));
    gui->setColorSchema(1);
    EXPECT_EQ(gui->getColorSchema(), 1);
    EXPECT_EQ(gui->getColor(WCC_PANEL, 0), VYR::CORE::color(0xD2, 0xD2, 0xD2, 0xFF));

    panel* schema = gui->addPanel("schema", nullptr);
    panel* own = gui->addPanel("own", nullptr);
    own->setUseSchemaColor(false);
    const VYR::CORE::color red(255, 0, 0, 255);
    // Changing the table recolours the widgets that follow the schema at once; state 1 is the
    // highlighted colour. The panel with setUseSchemaColor(false) must keep what it had.
    gui->setColor(WCC_PANEL, red, 1);
    EXPECT_EQ(schema->getColorHighlighted(), red);
    EXPECT_NE(own->getColorHighlighted(), red);
}

// The built-in schema, class by class: normal, highlighted, disabled, down
// as RRGGBBAA.
TEST_F(guiControllerTest, TheBuiltInSchemaHoldsTheDefaultTable)
{
    // The row number is cast to WIDGET_CLASS_COLOR below, so the rows must stay in the order of
    // that enum, and the columns in the order of the states.
    const std::uint32_t table[19][4] = {
        {0xC0C0C0FF, 0xE6E6E6FF, 0x414141FF, 0x5C5C5CFF}, // BUTTON
        {0xFFFFFFFF, 0xE6E6E6FF, 0x414141FF, 0x5C5C5CFF}, // CHECK_RADIO
        {0xA9DBF6FF, 0xE3F4FCFF, 0x414141FF, 0x6FCAF0FF}, // BUTTON_ARROW
        {0xFFFFFFFF, 0x818181FF, 0x414141FF, 0xFFFFFFFF}, // INPUT_AREA
        {0xD7D7D7FF, 0xFFFFFFFF, 0x414141FF, 0xFFFFFFFF}, // MENU
        {0xA9DBF6FF, 0xFFFFFFFF, 0x414141FF, 0xFFFFFFFF}, // BAR
        {0xD2D2D2FF, 0xFFFFFFFF, 0x464646FF, 0xFFFFFFFF}, // PANEL
        {0x5959FFFF, 0xAAAAFFFF, 0x414141FF, 0x7F7FFFFF}, // CURSOR_SLIDER
        {0x59FF59FF, 0xAAFFAAFF, 0x414141FF, 0x7FFF7FFF}, // BUTTON_RESTORE
        {0xFF5959FF, 0xFFAAAAFF, 0x414141FF, 0xFF7F7FFF}, // BUTTON_CLOSE
        {0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, // ARROW
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, // WINDOW_CLIENT_AREA
        {0xC0C0FFFF, 0xAAAAFFFF, 0x414141FF, 0x7F7FFFFF}, // WINDOW_BORDER
        {0x060606FF, 0xFFFFFFFF, 0x9D9D9DFF, 0xFFFFFFFF}, // TEXT
        {0xFFFFFF00, 0xA9DBF6FF, 0xFFFFFF00, 0x6FCAF0FF}, // ITEM
        {0xFFFFFFFF, 0xFFFFFFFF, 0x414141FF, 0xFFFFFFFF}, // SEPARATOR
        {0xFFFFFFFF, 0xFFFFFFFF, 0x0000004B, 0xFFFFFFFF}, // ICON
        {0xFFFFE1FF, 0xFFFFE1FF, 0xFFFFE1FF, 0xFFFFE1FF}, // TOOLTIP
        {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, // CUSTOM_WIDGET
    };
    // Each cast to unsigned char keeps the lowest byte of the shifted value: 0xA9DBF6FF shifted by
    // 16 is 0xA9DB, which leaves 0xDB for green.
    auto rgba = [](std::uint32_t v) {
        return VYR::CORE::color(static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v));
    };
    // Overwritten first, so that only the schema can bring the table back.
    for (int k = 0; k < 19; ++k)
        for (int s = 0; s < 4; ++s)
            gui->setColor(static_cast<WIDGET_CLASS_COLOR>(k), VYR::CORE::color(1, 2, 3, 4), s);
    // The filler colour 1, 2, 3, 4 equals no entry of the table, so an entry that the schema
    // leaves out shows as a mismatch.
    gui->setColorSchema(0);
    for (int k = 0; k < 19; ++k)
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(gui->getColor(static_cast<WIDGET_CLASS_COLOR>(k), s), rgba(table[k][s])) << k << " " << s;
}

// isEnabled takes the parents into account, while the enabled field holds the widget's own state.
// Switching the desktop off must not write to that field, or the widget's own setting would be
// lost.
TEST_F(guiControllerTest, DisablingTheDesktopDisablesEveryWidgetButNotTheirFields)
{
    panel* p = gui->addPanel("p", nullptr);
    gui->setEnable(false);
    EXPECT_FALSE(gui->getEnable());
    EXPECT_FALSE(p->isEnabled());
    EXPECT_TRUE(p->enabled.cV());
}

TEST_F(guiControllerTest, RenameAndDiscard)
{
    gui->addPanel("one", nullptr);
    gui->addPanel("two", nullptr);
    // A rename onto an id in use is refused and both widgets stay. A successful one must change
    // the look-up key and the widget's own id together, which the getId check shows.
    EXPECT_FALSE(gui->renameWidget("one", "two"));
    EXPECT_TRUE(gui->getWidget("one") && gui->getWidget("two"));
    EXPECT_TRUE(gui->renameWidget("one", "three"));
    EXPECT_EQ(gui->getWidget("three")->getId(), "three");
    // Discarding removes the desktop too, so getDesktop gives null from here on. A second discard
    // finds nothing to do and still succeeds.
    EXPECT_TRUE(gui->discard());
    EXPECT_EQ(gui->getWidgetsCount(), 0);
    EXPECT_EQ(gui->getDesktop(), nullptr);
    EXPECT_TRUE(gui->discard());
}

TEST_F(guiControllerTest, HiddenRootIsNeitherUpdatedNorDrawn)
{
    // Counts the update calls and passes them on to panel, so the widget otherwise behaves like
    // any panel.
    struct countingPanel : panel {
        using panel::panel;
        bool preUpdate(VYR::RENDERING::renderingContext* rc, VYR::SYSTEM::updateContext* uc) override
        {
            ++updates;
            return panel::preUpdate(rc, uc);
        }
        int updates = 0;
    };
    auto* counted
        = static_cast<countingPanel*>(gui->addWidget("p", std::make_unique<countingPanel>(win.get()), nullptr));
    ASSERT_NE(counted, nullptr);
    tick();
    // Shows that the counter moves while the root is visible; without this the unchanged count
    // below would prove nothing.
    ASSERT_GT(counted->updates, 0);
    // Only the desktop is hidden, not p: the panel must be passed over in update and render
    // because its root is.
    gui->getDesktop()->visible = false;
    const int updates = counted->updates;
    tick();
    EXPECT_EQ(counted->updates, updates);
    painter->log.clear();
    gui->render();
    EXPECT_EQ(std::count(painter->log.begin(), painter->log.end(), "draw p"), 0);
}

TEST_F(guiControllerTest, WorkPostedFromAnotherThreadRunsAtTheNextUpdate)
{
    panel* p = gui->addPanel("p", nullptr);
    // The worker only posts; the caption is set inside tick. The lambda holds p as a bare pointer,
    // so the panel has to exist until that update.
    std::thread worker([&] { gui->post([p] { p->setCaption(std::string("done"), false); }); });
    worker.join();
    // After the join the work is surely posted, so the empty caption shows that posting alone does
    // not run it.
    EXPECT_EQ(p->getCaption(), "");
    tick();
    EXPECT_EQ(p->getCaption(), "done");
}

TEST_F(guiControllerTest, TheGuiMutexHandleIsTheLockTheControllerTakes)
{
    plat::thread::Mutex* handle = gui->getGuiMutexHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(gui->waitGuiMutex(0xFFFFFFFF), 0u);
    uint32_t other = 0;
    // Tried from a second thread, as the lock is held by this one. The wait of 0 must not block:
    // this thread joins while holding the lock, so a waiting worker would never end. 0x102 is the
    // answer when the lock was not obtained, 0 when it was.
    std::thread([&] { other = handle->wait(0); }).join();
    EXPECT_EQ(other, 0x102u);
    EXPECT_TRUE(gui->releaseGuiMutex());
    // With the lock given back through the controller, the handle can take it, so both are one
    // lock. The worker releases it itself, since it is the thread that took it.
    std::thread([&] {
        other = handle->wait(0);
        handle->release();
    }).join();
    EXPECT_EQ(other, 0u);
}

} // namespace
} // namespace gui_testing
