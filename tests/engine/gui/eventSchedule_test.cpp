#include "guiTestSupport.h"

#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/scrollbar.h"

#include <functional>

namespace gui_testing {
namespace {

using dispatchTest = guiFixture;

TEST_F(dispatchTest, ClicksAndDoubleClicksReachThePanelInOrder)
{
    panel* p = gui->addPanel("p", nullptr);
    eventLog log;
    log.listen(p, {15, 16, 17, 18});
    queue(IN::MOUSE_LEFT_DOWN, p);
    queue(IN::MOUSE_LEFT_UP, p);
    queue(IN::MOUSE_LEFT_CLICK, p);
    queue(IN::MOUSE_LEFT_DOUBLE_CLICK, p);
    tick();
    EXPECT_EQ(log.types, (std::vector<int>{15, 16, 17, 18}));
}

struct requeuer {
    guiController* gui;
    int seen = 0;
    void onClick(const IN::inputEvent* e)
    {
        ++seen;
        gui->simulateInputEvent(
            IN::MOUSE_WHEEL, widget::eventPointer(new IN::inputEvent(IN::MOUSE_WHEEL, e->widget, nullptr)));
    }
};

TEST_F(dispatchTest, EventsQueuedByHandlersWaitForTheNextUpdate)
{
    panel* p = gui->addPanel("p", nullptr);
    requeuer r{gui};
    auto d = IN::inputEventDelegate::fromMethod<&requeuer::onClick>(&r);
    p->registerInputEventCallBack(IN::MOUSE_LEFT_CLICK, d);
    eventLog log;
    log.listen(p, {27});
    queue(IN::MOUSE_LEFT_CLICK, p);
    tick();
    EXPECT_EQ(r.seen, 1);
    EXPECT_TRUE(log.types.empty());
    tick();
    EXPECT_EQ(log.types, (std::vector<int>{27}));
}

// Ctrl+Z typed at speed and a Shift+double-click let go at once: all the
// messages came before the update. The widget's handlers, and a field linked
// to the Shift key as the manipulators and the trackball link theirs, read
// the keys held when each event was queued, not those held at the update.
TEST_F(dispatchTest, HandlersReadTheKeysHeldWhenTheirEventWasQueued)
{
    panel* p = gui->addPanel("p", nullptr);
    VYR::SYSTEM::field<bool> shift;
    shift.connect(&input->keys[0x10], true);
    struct probe {
        IN::inputContext* input;
        const VYR::SYSTEM::field<bool>* shift;
        std::vector<std::vector<int>> seen;
        void on(const IN::inputEvent* e) { seen.push_back({e->type, e->key, input->keys[0x11].cV(), shift->cV()}); }
    } pr{input, &shift, {}};
    auto d = IN::inputEventDelegate::fromMethod<&probe::on>(&pr);
    for (IN::EVENT_TYPE type : {IN::MOUSE_LEFT_DOUBLE_CLICK, IN::KEY_DOWN, IN::KEY_UP})
        p->registerInputEventCallBack(type, d);
    // As the window procedure does: the key state first, then the event
    // stamped with the keys held.
    auto queueStamped = [&](IN::inputEvent* e) {
        input->stampKeys(*e);
        input->eventQueue.emplace_back(e->type, widget::eventPointer(e));
    };
    auto press = [&](int vk, bool down) {
        input->setKeyDown(vk, down);
        queueStamped(new IN::inputEvent(down ? IN::KEY_DOWN : IN::KEY_UP, p, nullptr, vk, 0));
    };
    press(0x11, true);
    press('Z', true);
    press('Z', false);
    press(0x11, false);
    press(0x10, true);
    queueStamped(new IN::inputEvent(IN::MOUSE_LEFT_DOUBLE_CLICK, p, nullptr, 5, 5, 0, 0, 0));
    press(0x10, false);
    tick();
    EXPECT_EQ(pr.seen,
        (std::vector<std::vector<int>>{{IN::KEY_DOWN, 0x11, 1, 0}, {IN::KEY_DOWN, 'Z', 1, 0}, {IN::KEY_UP, 'Z', 1, 0},
            {IN::KEY_UP, 0x11, 0, 0}, {IN::KEY_DOWN, 0x10, 0, 1}, {IN::MOUSE_LEFT_DOUBLE_CLICK, 0, 0, 1},
            {IN::KEY_UP, 0x10, 0, 0}}));
    EXPECT_EQ(input->getKeyDownCount(), 0u);

    // Ctrl goes down over a panel that closes before the update: its
    // key-down is dropped, the click before it reads Ctrl up, and once the
    // update is over the table shows Ctrl held again.
    panel* gone = gui->addPanel("gone", nullptr);
    queueStamped(new IN::inputEvent(IN::MOUSE_LEFT_DOUBLE_CLICK, p, nullptr, 5, 5, 0, 0, 0));
    input->setKeyDown(0x11, true);
    queueStamped(new IN::inputEvent(IN::KEY_DOWN, gone, nullptr, 0x11, 0));
    input->forgetWidget(gone);
    pr.seen.clear();
    tick();
    EXPECT_EQ(pr.seen, (std::vector<std::vector<int>>{{IN::MOUSE_LEFT_DOUBLE_CLICK, 0, 0, 0}}));
    EXPECT_TRUE(input->keys[0x11].cV());
    input->setKeyDown(0x11, false);
}

TEST_F(dispatchTest, FocusOnClickKeepsKeysAndOtherPressesDropIt)
{
    panel* editor = gui->addPanel("editor", nullptr);
    panel* plain = gui->addPanel("plain", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    child->connect(editor, true);
    editor->setOnFocusOnClick();
    eventLog e, c;
    e.listen(editor, {28, 29, 30, 31, 32});
    queue(IN::MOUSE_LEFT_DOWN, editor);
    tick();
    EXPECT_EQ(gui->getFocusWidget(), editor);
    // The window procedure addresses keys to the focus widget.
    queueKey(IN::KEY_DOWN, gui->getFocusWidget(), 65);
    input->eventQueue.emplace_back(
        IN::KEY_CHAR, widget::eventPointer(new IN::inputEvent(IN::KEY_CHAR, gui->getFocusWidget(), nullptr, 0, 'a')));
    queueKey(IN::KEY_UP, gui->getFocusWidget(), 65);
    tick();
    EXPECT_EQ(e.types, (std::vector<int>{28, 30, 31, 32}));
    // A press on a descendant keeps the focus silently.
    queue(IN::MOUSE_LEFT_DOWN, child);
    tick();
    EXPECT_EQ(gui->getFocusWidget(), editor);
    EXPECT_EQ(e.types.size(), 4u);
    // A press elsewhere sends 29 and leaves no focus; a second one sends nothing.
    queue(IN::MOUSE_LEFT_DOWN, plain);
    tick();
    EXPECT_EQ(e.types.back(), 29);
    EXPECT_EQ(gui->getFocusWidget(), nullptr);
    queue(IN::MOUSE_LEFT_DOWN, plain);
    tick();
    EXPECT_EQ(e.types.size(), 5u);
}

TEST_F(dispatchTest, RedirectChainCarriesSourceAndRelativeCoordinates)
{
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    panel* c = gui->addPanel("c", nullptr);
    b->setPosition(100, 50);
    c->setPosition(10, 20);
    b->getFlags().setFlag(widget::RELATIVE_EVENTS);
    c->getFlags().setFlag(widget::RELATIVE_EVENTS);
    ASSERT_TRUE(a->setRedirect(b));
    ASSERT_TRUE(b->setRedirect(c));
    EXPECT_FALSE(c->setRedirect(a)); // a cycle is refused
    EXPECT_EQ(c->getRedirect(), nullptr);
    eventLog la, lb, lc;
    la.listen(a, {17});
    lb.listen(b, {17});
    lc.listen(c, {17});
    queue(IN::MOUSE_LEFT_CLICK, a, 130, 70);
    tick();
    ASSERT_EQ(lb.types.size(), 1u);
    EXPECT_EQ(lb.sources[0], a);
    EXPECT_FLOAT_EQ(lb.xs[0], 30);
    EXPECT_FLOAT_EQ(lb.ys[0], 20);
    ASSERT_EQ(lc.types.size(), 1u);
    EXPECT_EQ(lc.sources[0], b);
    EXPECT_FLOAT_EQ(lc.xs[0], 20);
    EXPECT_FLOAT_EQ(lc.ys[0], 0);
}

TEST_F(dispatchTest, DisabledWidgetsGetNothingButTheDestroyEvent)
{
    panel* parent = gui->addPanel("parent", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    child->connect(parent, true);
    parent->enabled = false;
    eventLog log;
    log.listen(child, {17, 40});
    queue(IN::MOUSE_LEFT_CLICK, child);
    tick();
    EXPECT_TRUE(log.types.empty());
    gui->erase("child");
    EXPECT_EQ(log.types, (std::vector<int>{40}));
}

TEST_F(dispatchTest, WindowLevelDelegatesRunFirstAndSeeWidgetEvents)
{
    panel* p = gui->addPanel("p", nullptr);
    std::vector<std::string> order;
    struct recorder {
        std::vector<std::string>* order;
        std::string name;
        void on(const IN::inputEvent*) { order->push_back(name); }
    } window{&order, "window"}, own{&order, "widget"};
    auto dw = IN::inputEventDelegate::fromMethod<&recorder::on>(&window);
    auto dp = IN::inputEventDelegate::fromMethod<&recorder::on>(&own);
    win->registerAbsoluteInputEventCallBack(IN::MOUSE_LEFT_CLICK, dw);
    win->registerAbsoluteInputEventCallBack(IN::VALUE_CHANGE, dw);
    p->registerInputEventCallBack(IN::MOUSE_LEFT_CLICK, dp);
    p->registerInputEventCallBack(IN::VALUE_CHANGE, dp);
    queue(IN::MOUSE_LEFT_CLICK, p);
    queue(IN::VALUE_CHANGE, p);
    tick();
    EXPECT_EQ(order, (std::vector<std::string>{"window", "widget", "window"}));
}

TEST_F(dispatchTest, DestroyedWidgetLeavesNoReferenceBehind)
{
    panel* p = gui->addPanel("p", nullptr);
    panel* r = gui->addPanel("r", nullptr);
    p->setOnFocusOnClick();
    queue(IN::MOUSE_LEFT_DOWN, p);
    tick();
    r->setRedirect(p);
    input->widgetBelowMouse = input->dragWidget = input->pressedWidget = p;
    queue(IN::MOUSE_LEFT_CLICK, p);
    input->eventQueue.emplace_back(IN::MOUSE_MOVE, widget::eventPointer(new IN::inputEvent(IN::MOUSE_MOVE, r, p)));
    gui->erase("p");
    EXPECT_EQ(gui->getFocusWidget(), nullptr);
    EXPECT_EQ(r->getRedirect(), nullptr);
    EXPECT_EQ(input->widgetBelowMouse, nullptr);
    EXPECT_EQ(input->dragWidget, nullptr);
    EXPECT_EQ(input->pressedWidget, nullptr);
    ASSERT_EQ(input->eventQueue.size(), 1u);
    EXPECT_EQ(input->eventQueue.front().second->sourceWidget, nullptr);
    tick();
}

// The controller's other plain references let a destroyed widget go as
// well: a press elsewhere and the next drawings never reach it.
TEST_F(dispatchTest, DestroyedWidgetLeavesTheControllersListsAtOnce)
{
    struct placement {
        const char* name;
        std::function<void(panel*)> place;
        std::function<void()> left;
    };
    const placement cases[] = {
        {"the open pop-up", [this](panel* w) { gui->getSchedule().setPopUp(w); },
            [this] { EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr); }},
        {"brought to the front at the next drawing", [](panel* w) { w->gotoInFirstPlaneNextRender(); }, [] {}},
    };
    panel* other = gui->addPanel("other", nullptr);
    eventLog presses;
    presses.listen(other, {IN::MOUSE_LEFT_DOWN});
    for (const placement& row : cases) {
        SCOPED_TRACE(row.name);
        panel* w = gui->addPanel("w", nullptr);
        row.place(w);
        gui->erase("w");
        row.left();
        presses.types.clear();
        queue(IN::MOUSE_LEFT_DOWN, other);
        tick();
        EXPECT_EQ(presses.types.size(), 1u);
        gui->render();
        gui->render();
    }
}

// An open pop-up stays open for a press on a scroll bar or any part of
// one, and closes for a press elsewhere.
TEST_F(dispatchTest, PressesOnScrollBarsKeepThePopUpOpen)
{
    menu* m = gui->addMenu("m", nullptr);
    m->addItem("one");
    scrollbar* bar = gui->addScrollbar("bar", nullptr);
    panel* plain = gui->addPanel("plain", nullptr);
    ASSERT_TRUE(m && bar && plain);
    m->show(10, 10);
    gui->getSchedule().setPopUp(m);
    for (widget* target : std::vector<widget*>{bar, bar->getThumb(), bar->getTrack()}) {
        queue(IN::MOUSE_LEFT_DOWN, target);
        tick();
        EXPECT_TRUE(m->visible.cV()) << target->getId();
        EXPECT_EQ(gui->getSchedule().getPopUp(), m) << target->getId();
    }
    queue(IN::MOUSE_LEFT_DOWN, plain);
    tick();
    EXPECT_FALSE(m->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);
}

// A right click opens the menu of the last widget of the target's chain.
TEST_F(dispatchTest, RightClicksOpenTheMenuAtTheEndOfTheRedirectChain)
{
    menu* m = gui->addMenu("m", nullptr);
    m->addItem("one");
    m->close();
    panel* plain = gui->addPanel("plain", nullptr);
    panel* owner = gui->addPanel("owner", nullptr);
    panel* withMenu = gui->addPanel("withMenu", nullptr);
    panel* bare = gui->addPanel("bare", nullptr);
    plain->setRedirect(owner);
    ASSERT_TRUE(owner->setPopUpMenu("m", false));
    ASSERT_TRUE(withMenu->setPopUpMenu("m", false));
    withMenu->setRedirect(bare);
    queue(IN::MOUSE_RIGHT_CLICK, withMenu, 40, 50);
    tick();
    EXPECT_FALSE(m->visible.cV());
    queue(IN::MOUSE_RIGHT_CLICK, plain, 40, 50);
    tick();
    EXPECT_TRUE(m->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), m);
    EXPECT_EQ(m->getActivatedFrom(), owner);
}

TEST_F(dispatchTest, HitTestsPreferTheLaterChildAndClipToTheDirectParentOnly)
{
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    a->setRect2D(0, 0, 100, 100);
    b->setRect2D(50, 50, 100, 100);
    EXPECT_EQ(gui->getWidgetBelowMouse(75, 75), b);
    EXPECT_EQ(gui->getWidgetBelowMouse(25, 25), a);

    panel* parent = gui->addPanel("parent", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    panel* grand = gui->addPanel("grand", nullptr);
    parent->setRect2D(300, 300, 100, 100);
    child->connect(parent, true);
    child->setRect2D(50, 0, 100, 100); // reaches out of parent to x 450
    EXPECT_EQ(gui->getWidgetBelowMouse(420, 350), nullptr == gui->getDesktop() ? nullptr : gui->getDesktop());
    EXPECT_EQ(gui->getWidgetBelowMouse(380, 350), child);
    // A grandchild outside the grandparent but inside the parent: hit only
    // where the parent is hit, since the parent must be found first.
    grand->connect(child, true);
    grand->setRect2D(0, 0, 20, 20);
    EXPECT_EQ(gui->getWidgetBelowMouse(355, 305), grand);

    parent->enabled = false;
    EXPECT_EQ(gui->getWidgetBelowMouse(355, 305), gui->getDesktop());
    parent->setFlagSkipDisabled(true);
    child->setFlagSkipDisabled(true);
    grand->setFlagSkipDisabled(true);
    EXPECT_EQ(gui->getWidgetBelowMouse(355, 305), grand);

    // The widget at a point, as a drop finds its target, is never a private
    // part: over an item's caption it is the item.
    item* entry = gui->addItem("entry", nullptr);
    entry->setRect2D(500, 500, 100, 20);
    gui->render();
    const auto caption = entry->getCaptionLabel()->getAbsolutePos();
    EXPECT_EQ(gui->getWidgetAt(caption.x + 2, caption.y + 2), entry);
}

} // namespace
} // namespace gui_testing
