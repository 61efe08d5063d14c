/*
 * Checks the GUI window widget without a display, by asking its pieces for their geometry, colours
 * and flags and by reading what the painter and event log recorded. A test typically creates a
 * window through the fixture's controller, changes it, and calls render or tick before looking,
 * because layout, caption text, queued deletions and queued events take effect there and not at
 * the call. The window is a composite: a private client area holds its content and scene, while a
 * caption bar, border pieces and buttons surround it. Many tests therefore act on the window and
 * then look at the piece that should have received the call. A small subclass counts the hooks the
 * window calls on the application.
 */
#include "engine/gui/widgets/window.h"

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/rendering/renderStacks.h"
#include "platform/win/styles.h"
#include "widgetsTestSupport.h"

#include <algorithm>

namespace gui_testing {
namespace {

// An application window: counts its hooks and may refuse to close.
class appWindow : public VYR::GUI::window {
public:
    using window::window;
    // The window passes in its intention to close. Clearing the flag refuses, and leaving it
    // untouched lets the close go ahead, so without a veto nothing is written here.
    void windowIsClosing(bool& closing) override
    {
        ++closeQueries;
        if (veto)
            closing = false;
    }
    bool update() override
    {
        ++updates;
        return true;
    }
    // Compares addresses, so only the window's own camera object counts, not another camera with
    // equal values. The result must be taken here, during the draw, because the camera is off the
    // stack again once the render is over.
    void draw() override
    {
        ++draws;
        VYR::RENDERING::renderingContext* rc = getController()->getRenderingContext();
        cameraOnTop = rc->getCameraStack()->getCurrentCameraState() == &getCamera();
    }
    bool veto = false;
    int closeQueries = 0;
    int updates = 0;
    int draws = 0;
    bool cameraOnTop = false;
};

class windowTest : public widgetFixture {
protected:
    // ASSERT macros need a function returning void, so a failed creation is only recorded here and
    // the null pointer still goes back to the caller.
    VYR::GUI::window* make(const std::string& id = "W")
    {
        VYR::GUI::window* w = gui->addWindow(id, nullptr);
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The controller takes ownership of the new window through the unique_ptr, and the returned
    // pointer is only borrowed. It must not be used after a render that erases the window.
    appWindow* makeApp(const std::string& id = "APP")
    {
        widget* w = gui->addWidget(id, std::make_unique<appWindow>(win.get()), nullptr);
        EXPECT_NE(w, nullptr);
        return static_cast<appWindow*>(static_cast<VYR::GUI::window*>(w));
    }
    // Position and size relative to the window, after a render.
    struct rect {
        float x, y, w, h;
    };
    // Subtracting two absolute positions cancels the window's own place, so the expected values
    // depend on its size alone. A part that reaches out past the left or bottom edge gives a
    // negative offset.
    static rect relative(widget* part, VYR::GUI::window* w)
    {
        const auto a = part->getAbsolutePos(), o = w->getAbsolutePos();
        return {a.x - o.x, a.y - o.y, part->getWidth(), part->getHeight()};
    }
};

TEST_F(windowTest, aNewWindowIs120By100AndCannotBeMadeSmaller)
{
    VYR::GUI::window* w = make();
    EXPECT_EQ(w->getClass(), WC_WINDOW);
    EXPECT_EQ(gui->getWindow("W"), w);
    EXPECT_EQ(gui->getPanel("W"), nullptr);
    EXPECT_EQ(w->getCaption(), "Window");
    EXPECT_FLOAT_EQ(w->getWidth(), 120);
    EXPECT_FLOAT_EQ(w->getHeight(), 100);
    w->setWidth(50);
    w->setHeight(10);
    EXPECT_FLOAT_EQ(w->getWidth(), 120);
    EXPECT_FLOAT_EQ(w->getHeight(), 100);
    EXPECT_EQ(w->getParent(), gui->getDesktop());
    EXPECT_TRUE(w->getDesktop()->isPrivate());
    EXPECT_EQ(w->getDesktop()->getParent(), w);
    EXPECT_EQ(w->getCaptionBar()->getRedirect(), w);
    EXPECT_EQ(w->getGuiController(), gui);
    // The window has a rendering context of its own for its drawing rectangle but shares the
    // engine window's camera stack. A camera it pushes for its scene is therefore seen through the
    // engine window's context too, which the camera tests rely on.
    EXPECT_NE(w->getRenderingContext(), win->getRenderingContext());
    EXPECT_EQ(w->getRenderingContext()->getCameraStack(), win->getRenderingContext()->getCameraStack());
}

TEST_F(windowTest, borderPiecesSitAroundTheWindowEdges)
{
    VYR::GUI::window* w = make();
    w->setRect2D(100, 50, 200, 150);
    gui->render();
    const float W = 200, H = 150;
    struct expected {
        const char* name;
        widget* part;
        rect r;
    };
    // Each piece is 16 pixels thick and lies mostly outside the window. The left one runs from x =
    // -12 to 4, so 4 pixels are inside, and the right one starts at 195 for a width of 200. Edges
    // fill the gap between corners exactly: the bottom left corner ends at y = -11 + 16 = 5, where
    // the left edge begins, and that edge ends at 5 + 141 = 146, where the top left corner begins.
    const expected table[] = {
        {"left", w->getBorderLeft(), {-12, 5, 16, H - 9}},
        {"right", w->getBorderRight(), {W - 5, 5, 16, H - 9}},
        {"bottom", w->getBorderBottom(), {4, -11, W - 9, 16}},
        {"top", w->getBorderTop(), {4, H - 4, W - 9, 16}},
        {"bottom left", w->getCornerBottomLeft(), {-12, -11, 16, 16}},
        {"bottom right", w->getCornerBottomRight(), {W - 5, -11, 16, 16}},
        {"top left", w->getCornerTopLeft(), {-12, H - 4, 16, 16}},
        {"top right", w->getCornerTopRight(), {W - 5, H - 4, 16, 16}},
    };
    for (const expected& e : table) {
        const rect r = relative(e.part, w);
        EXPECT_FLOAT_EQ(r.x, e.r.x) << e.name;
        EXPECT_FLOAT_EQ(r.y, e.r.y) << e.name;
        EXPECT_FLOAT_EQ(r.w, e.r.w) << e.name;
        EXPECT_FLOAT_EQ(r.h, e.r.h) << e.name;
        EXPECT_EQ(e.part->getClassColor(), WCC_WINDOW_BORDER) << e.name;
        EXPECT_TRUE(e.part->isPrivate()) << e.name;
    }
    EXPECT_EQ(w->getBorderTop()->getSkinCell().y, 176);
    EXPECT_EQ(w->getCornerBottomRight()->getSkinCell().x, 32);

    // The client area: 4 pixels in from the left and bottom, below the
    // caption bar, and its rectangle is where the window's scene goes.
    const float b = w->getCaptionBar()->getHeight();
    // With H = 150 the height is 142 - b, so the client area's top edge lies at 146 - b. Its
    // height shrinks with the caption bar, which is why b is read from the bar and not written as
    // a number.
    const rect d = relative(w->getDesktop(), w);
    EXPECT_FLOAT_EQ(d.x, 4);
    EXPECT_FLOAT_EQ(d.y, 4);
    EXPECT_FLOAT_EQ(d.w, W - 9);
    EXPECT_FLOAT_EQ(d.h, H + 1 - (b + 9));
    const VYR::RENDERING::renderingContext* rc = w->getRenderingContext();
    // The drawing rectangle is in the engine window's coordinates, not the window's: 100 + 4 and
    // 50 + 4.
    EXPECT_EQ(rc->x.cV(), 104);
    EXPECT_EQ(rc->y.cV(), 54);
    EXPECT_EQ(rc->width.cV(), static_cast<int>(W - 9));
    EXPECT_EQ(rc->height.cV(), static_cast<int>(H + 1 - (b + 9)));
}

TEST_F(windowTest, theCaptionBarMakesRoomForTheShownButtons)
{
    VYR::GUI::window* w = make();
    w->setSize(300, 200);
    gui->render();
    struct step {
        bool close, restore, minimize;
        float barWidth, restoreX, minimizeX;
    };
    // Right offsets -7, -25, -43 from the right edge, for 16-pixel buttons.
    const step steps[] = {
        {true, true, true, 300 - 65, 300 - 16 - 25, 300 - 16 - 43},
        {false, true, true, 300 - 47, 300 - 16 - 7, 300 - 16 - 25},
        {true, false, true, 300 - 47, 300 - 16 - 25, 300 - 16 - 25},
        {false, false, false, 300 - 11, 300 - 16 - 7, 300 - 16 - 7},
    };
    // Each row sets all three buttons, so no row depends on what the one before it left behind.
    for (const step& s : steps) {
        w->showButtonClose(s.close);
        w->showButtonRestore(s.restore);
        w->showButtonMinimized(s.minimize);
        gui->render();
        EXPECT_EQ(w->isButtonClose(), s.close);
        EXPECT_FLOAT_EQ(w->getCaptionBar()->getWidth(), s.barWidth);
        EXPECT_FLOAT_EQ(relative(w->getButtonRestore(), w).x, s.restoreX);
        EXPECT_FLOAT_EQ(relative(w->getButtonMinimize(), w).x, s.minimizeX);
    }
    EXPECT_FLOAT_EQ(relative(w->getButtonClose(), w).x, 300 - 16 - 7);
    // The field shows and hides the close button too.
    w->buttonCloseVisible = true;
    EXPECT_TRUE(w->isButtonClose());
}

TEST_F(windowTest, onlyTheClientAreaFillsTheWindow)
{
    VYR::GUI::window* w = make();
    w->setSize(200, 150);
    w->showOnlyClientArea(true);
    gui->render();
    EXPECT_TRUE(w->isOnlyClientArea());
    EXPECT_FALSE(w->getBorderTop()->visible.cV());
    EXPECT_FALSE(w->getCaptionBar()->visible.cV());
    const rect d = relative(w->getDesktop(), w);
    EXPECT_FLOAT_EQ(d.x, 0);
    EXPECT_FLOAT_EQ(d.y, 0);
    EXPECT_FLOAT_EQ(d.w, 200);
    EXPECT_FLOAT_EQ(d.h, 150);
    // One piece of decoration made visible by hand is enough to change the answer, with no call on
    // the window itself. The mode follows the state of the pieces.
    w->getCornerTopLeft()->visible = true;
    EXPECT_FALSE(w->isOnlyClientArea());
}

TEST_F(windowTest, aCaptionChangeReachesTheCaptionBarAtTheNextRender)
{
    VYR::GUI::window* w = make();
    gui->render();
    EXPECT_EQ(w->getCaptionBar()->getCaption(), "Window");
    w->setCaption(std::string("Measurements"), true);
    // This look before the render is what shows the delay. The check after the render would also
    // pass if the caption were copied at once.
    EXPECT_EQ(w->getCaptionBar()->getCaption(), "Window");
    gui->render();
    EXPECT_EQ(w->getCaptionBar()->getCaption(), "Measurements");
    EXPECT_EQ(w->getCaptionBar()->getIdFont(), "ID_FONT1");
}

TEST_F(windowTest, handlersOnTheWindowGetClientAreaEventsInItsCoordinates)
{
    VYR::GUI::window* w = make();
    w->setPosition(100, 50);
    gui->render();
    eventLog log;
    log.listen(w, {IN::MOUSE_LEFT_CLICK});
    widget* client = w->getDesktop();
    const auto a = client->getAbsolutePos();
    click(client, a.x + 10, a.y + 7);
    ASSERT_EQ(log.types.size(), 1u);
    // The handler was put on the window, yet the event names the client area as its target, and
    // the position arrives relative to the client area's lower left corner: a.x + 10 becomes 10.
    EXPECT_EQ(log.targets[0], client);
    EXPECT_FLOAT_EQ(log.xs[0], 10);
    EXPECT_FLOAT_EQ(log.ys[0], 7);
    // Decoration clicks are the window's own business.
    click(w->getBorderTop(), 0, 0);
    EXPECT_EQ(log.types.size(), 1u);
    // An event simulated on the window goes to its client area as well.
    gui->simulateInputEvent(IN::MOUSE_LEFT_CLICK,
        widget::eventPointer(new IN::inputEvent(IN::MOUSE_LEFT_CLICK, w, nullptr, a.x + 10, a.y + 7, 0, 0, 0)));
    tick();
    ASSERT_EQ(log.types.size(), 2u);
    EXPECT_EQ(log.targets[1], client);
    // Removed from the window, through either of its faces, the handler is
    // gone from the client area where it was put.
    auto d = log.handler();
    // The double click is registered through the window class and removed through its winBase
    // base, while the left click that listen registered is removed through the window class. Both
    // removals have to find the handler on the client area, or the two events sent below would
    // raise the count above 2.
    w->registerInputEventCallBack(IN::MOUSE_LEFT_DOUBLE_CLICK, d);
    static_cast<VYR::SYSTEM::winBase*>(w)->unRegisterInputEventCallBack(IN::MOUSE_LEFT_DOUBLE_CLICK, d);
    w->unRegisterInputEventCallBack(IN::MOUSE_LEFT_CLICK, d);
    click(client, a.x + 10, a.y + 7);
    queue(IN::MOUSE_LEFT_DOUBLE_CLICK, client, a.x + 10, a.y + 7);
    tick();
    EXPECT_EQ(log.types.size(), 2u);
}

// A window resized lazily (its new size waiting for the next computation)
// whose client area is asked for its size first: the client area's layout
// computes the window, which then reads the client area's old size. The
// scene's drawing area must still follow the client area by the next draw.
TEST_F(windowTest, theDrawingAreaFollowsTheClientAreaWhenItIsAskedFirst)
{
    VYR::GUI::window* w = make();
    w->showOnlyClientArea(true);
    w->setSize(200, 150);
    gui->render();
    const VYR::RENDERING::renderingContext* rc = w->getRenderingContext();
    EXPECT_EQ(rc->height.cV(), 150);
    // Writes the size directly and marks both widgets dirty by hand, which leaves the new size
    // waiting. The setter is avoided so that the computation starts from the client area's
    // question below.
    w->sizeMember() = VYR::MATH::point3<float>(300, 250, 0);
    w->getFlags().setFlag(widget::SIZE_POSITION_DIRTY);
    w->getDesktop()->getFlags().setFlag(widget::SIZE_POSITION_DIRTY);
    // This question has to come before the render, since it is what makes the client area's layout
    // run first and compute the window from inside it.
    EXPECT_FLOAT_EQ(w->getDesktop()->getHeight(), 250);
    gui->render();
    const auto a = w->getDesktop()->getAbsolutePos();
    EXPECT_EQ(rc->x.cV(), static_cast<int>(a.x));
    EXPECT_EQ(rc->y.cV(), static_cast<int>(a.y));
    EXPECT_EQ(rc->width.cV(), 300);
    EXPECT_EQ(rc->height.cV(), 250);
}

TEST_F(windowTest, contentGoesIntoTheClientArea)
{
    VYR::GUI::window* w = make();
    panel* p = gui->addPanel("P", w);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getParent(), w->getDesktop());
    // Content answers with the GUI window that holds it, not with the engine window, although its
    // controller is still the one shared by the whole GUI.
    EXPECT_EQ(p->getWindow(), static_cast<VYR::SYSTEM::winBase*>(w));
    EXPECT_EQ(p->getController(), gui);

    panel* q = gui->addPanel("Q", nullptr);
    EXPECT_TRUE(w->addWidget("Q"));
    EXPECT_EQ(q->getParent(), w->getDesktop());
    EXPECT_FALSE(w->addWidget("nobody"));
    // Removing only detaches: Q leaves the client area but stays with the controller, and it is
    // still valid after the render that erases P.
    EXPECT_TRUE(w->removeWidget("Q"));
    EXPECT_NE(q->getParent(), w->getDesktop());
    EXPECT_TRUE(gui->isValid("Q"));
    EXPECT_FALSE(w->removeWidget("nobody"));

    // Deleting queues the id whether the controller holds it or not; the
    // render that ends the pass erases what it holds and skips the rest.
    EXPECT_TRUE(w->removeAndDeleteWidget("nobody"));
    EXPECT_TRUE(w->removeAndDeleteWidget("P"));
    EXPECT_TRUE(w->removeAndDeleteWidget("P"));
    EXPECT_TRUE(gui->isValid("P"));
    gui->render();
    EXPECT_FALSE(gui->isValid("P"));
    EXPECT_FALSE(gui->isValid("nobody"));
    EXPECT_TRUE(gui->isValid("Q"));
}

// The caption colour forms act on the caption bar, one state each; the
// desktop colour and focus-on-click act on the client area.
TEST_F(windowTest, captionAndDesktopFormsActOnTheirPieces)
{
    VYR::GUI::window* w = make();
    // Every channel value is different, so a colour stored for the wrong state or with its
    // channels swapped cannot pass.
    const VYR::CORE::color n(1, 2, 3, 4), h(5, 6, 7, 8), d(9, 10, 11, 12), p(13, 14, 15, 16), c(17, 18, 19, 20);
    w->setCaptionColorNormal(n);
    w->setCaptionColorHighlighted(h);
    w->setCaptionColorDisabled(d);
    w->setCaptionColorDown(p);
    w->setDesktopColorNormal(c);
    const widget* bar = w->getCaptionBar();
    EXPECT_EQ(bar->getColorNormal(), n);
    EXPECT_EQ(bar->getColorHighlighted(), h);
    EXPECT_EQ(bar->getColorDisabled(), d);
    EXPECT_EQ(bar->getColorDown(), p);
    EXPECT_EQ(w->getCaptionColorNormal(), n);
    EXPECT_EQ(w->getCaptionColorHighlighted(), h);
    EXPECT_EQ(w->getCaptionColorDisabled(), d);
    EXPECT_EQ(w->getCaptionColorDown(), p);
    EXPECT_EQ(w->getDesktop()->getColorNormal(), c);
    EXPECT_EQ(w->getDesktopColorNormal(), c);

    widget* asWidget = w;
    // The window's own flag is cleared first so that the last check means something: it would be
    // set again if the call acted on the window and not on its client area.
    asWidget->getFlags().clearFlag(widget::FOCUS_ON_CLICK);
    w->setOnFocusOnClick();
    EXPECT_TRUE(w->getDesktop()->getFlags().isFlagSet(widget::FOCUS_ON_CLICK));
    EXPECT_FALSE(asWidget->getFlags().isFlagSet(widget::FOCUS_ON_CLICK));
}

TEST_F(windowTest, closingAsksTheWindowWhichMayRefuse)
{
    appWindow* a = makeApp();
    const int widgets = gui->getWidgetsCount();
    a->veto = true;
    a->closeWindow();
    gui->render();
    // One close request asks once, and a refusal leaves the window in place. The question is asked
    // afresh at the next request, so an earlier veto does not stick.
    EXPECT_EQ(a->closeQueries, 1);
    EXPECT_EQ(gui->getWindow("APP"), a);

    a->veto = false;
    a->closeWindow();
    gui->render();
    EXPECT_EQ(gui->getWindow("APP"), nullptr);
    // The decoration goes with it, one render later.
    gui->render();
    // Less than widgets - 13 means that at least 14 are gone, which matches the window, its client
    // area, the caption bar, eight border pieces and three buttons.
    EXPECT_LT(gui->getWidgetsCount(), widgets - 13);
}

TEST_F(windowTest, theClientAreaDrawsTheSceneUnderTheWindowsCamera)
{
    appWindow* a = makeApp();
    gui->render();
    EXPECT_EQ(a->draws, 1);
    EXPECT_TRUE(a->cameraOnTop);
    const auto* stack = win->getRenderingContext()->getCameraStack();
    // The window's camera was on top during the draw. A single entry afterwards shows that it was
    // taken off again, so later drawing does not run under it.
    EXPECT_EQ(stack->size(), 1u);
    // The update hook runs on every GUI update, with the window's own timing.
    tick(16);
    tick(16);
    // Exactly two, so the render before the ticks did not call the update hook. Updating and
    // drawing are separate passes.
    EXPECT_EQ(a->updates, 2);
    // Hidden, the client area draws nothing.
    a->setWindowShowMode(VYR::SYSTEM::winBase::WINDOW_SHOW_HIDDEN);
    gui->render();
    EXPECT_EQ(a->draws, 1);
}

// A pass over a rectangle of the engine window draws the widgets as a whole
// pass does, under that clip, and leaves out the scene of a window whose
// client area lies outside it: a caret blinking beside a view draws no
// model.
TEST_F(windowTest, aPassOverAnAreaDrawsNoSceneWhoseClientAreaLiesOutsideIt)
{
    appWindow* w = makeApp();
    w->setRect2D(100, 50, 200, 150);
    panel* beside = gui->addPanel("beside", nullptr);
    beside->setRect2D(400, 300, 50, 50);
    // A full pass first settles the layout and gives the count of draws that the area passes are
    // compared with.
    gui->render();
    const int draws = w->draws;
    // The painter's records pile up over passes, so they are emptied to leave only what the next
    // area pass does.
    painter->log.clear();
    painter->pushed.clear();
    EXPECT_TRUE(gui->renderArea(400, 300, 50, 50));
    EXPECT_EQ(w->draws, draws);
    ASSERT_FALSE(painter->pushed.empty());
    // The first clip pushed is the requested area itself, which bounds what follows. None may be
    // left on the painter at the end, or it would cut the next pass.
    EXPECT_FLOAT_EQ(painter->pushed.front().x, 400);
    EXPECT_FLOAT_EQ(painter->pushed.front().y, 300);
    EXPECT_FLOAT_EQ(painter->pushed.front().width, 50);
    EXPECT_FLOAT_EQ(painter->pushed.front().height, 50);
    EXPECT_TRUE(painter->clips.empty());
    EXPECT_NE(std::find(painter->log.begin(), painter->log.end(), "draw beside"), painter->log.end());
    // Over the window's caption bar, just above the client area: the frame
    // is drawn, the scene is not.
    const auto desk = w->getDesktop()->getAbsolutePos();
    // Two pixels above the client area's top edge, and with a height of 4 the area stays within
    // the caption bar. Its sides also lie within the client area's columns, so the vertical
    // position alone keeps the scene out.
    const int above = static_cast<int>(desk.y + w->getDesktop()->getHeight()) + 2;
    painter->log.clear();
    EXPECT_TRUE(gui->renderArea(static_cast<int>(desk.x) + 10, above, 20, 4));
    EXPECT_EQ(w->draws, draws);
    EXPECT_NE(
        std::find(painter->log.begin(), painter->log.end(), "draw " + w->getCaptionBar()->getId()), painter->log.end());
    // A rectangle that takes in part of the client area draws the scene.
    EXPECT_TRUE(gui->renderArea(280, 60, 50, 50));
    EXPECT_EQ(w->draws, draws + 1);
    gui->render();
    EXPECT_EQ(w->draws, draws + 2);
}

TEST_F(windowTest, theDesktopTextureStateBindsTheClientAreasPicture)
{
    VYR::GUI::window* w = make();
    picturebox::textureState* state = w->getDesktopTextureState();
    ASSERT_NE(state, nullptr);
    // The pointer leads to the client area's own state and not to a copy, so the fields written
    // below take effect at the next render without any setter.
    EXPECT_EQ(state, &w->getDesktop()->getTextureState());
    EXPECT_FALSE(state->enabled);
    state->id = "GUI_NULL_ICON";
    state->enabled = true;
    state->applyMode = 0;
    gui->render();
    EXPECT_NE(std::find(wp->log.begin(), wp->log.end(), "push 40 GUI_NULL_ICON mode 0"), wp->log.end());
    const VYR::GUI::window& constant = *w;
    EXPECT_EQ(constant.getDesktopTextureState()->id, "GUI_NULL_ICON");
}

TEST_F(windowTest, absoluteCallbacksGoToTheEngineWindow)
{
    VYR::GUI::window* w = make();
    eventLog log;
    auto d = log.handler();
    // The handler is registered under two event types, but one queued mouse move must be logged
    // once, so this registration may not add a second call.
    w->registerAbsoluteInputEventCallBack(static_cast<IN::EVENT_TYPE>(47), d);
    w->registerAbsoluteInputEventCallBack(IN::MOUSE_MOVE, d);
    // The event is aimed at the GUI's desktop and not at the window. The handler still gets it,
    // because an absolute callback does not depend on which widget is the target.
    queue(IN::MOUSE_MOVE, gui->getDesktop(), 3, 4);
    tick();
    EXPECT_EQ(log.types.size(), 1u);
    w->unRegisterAbsoluteInputEventCallBack(IN::MOUSE_MOVE, d);
    queue(IN::MOUSE_MOVE, gui->getDesktop(), 3, 4);
    tick();
    EXPECT_EQ(log.types.size(), 1u);
}

TEST_F(windowTest, descriptorsCreateWindowsWithTheirAttributesAndContent)
{
    const char* text = R"(<VYR_GUI_PROJECT>
  <WIDGET WIDGET_ID="view" WIDGET_CLASS="16" BUTTON_CLOSE="0" BUTTON_RESTORE="1" BUTTON_MINIMIZE="0" RESIZABLE="0">
    <WIDGET_SIZE X="250" Y="180" Z="1"/>
    <WIDGET WIDGET_ID="inner" WIDGET_CLASS="4"/>
  </WIDGET>
</VYR_GUI_PROJECT>)";
    // The prefix is put before each id in the text, nested widgets included: "view" becomes
    // "t_view" and "inner" becomes "t_inner". Lookups must use the prefixed names.
    ASSERT_TRUE(gui->openFromString(text, nullptr, "t_", true));
    VYR::GUI::window* w = gui->getWindow("t_view");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isButtonClose());
    EXPECT_TRUE(w->isButtonRestore());
    EXPECT_FALSE(w->isButtonMinimized());
    EXPECT_FALSE(w->isResizable());
    // The text has no attribute for this, so it checks the default. Saving writes the value out
    // all the same, as 0.
    EXPECT_FALSE(w->isOnlyClientArea());
    ASSERT_NE(gui->getPanel("t_inner"), nullptr);
    EXPECT_EQ(gui->getPanel("t_inner")->getParent(), w->getDesktop());

    VYR::IO::XML::xmlDocument doc;
    VYR::IO::XML::xmlElement root("VYR_GUI_PROJECT");
    ASSERT_TRUE(w->saveToXML(&root));
    std::vector<const VYR::IO::XML::xmlElement*> saved;
    // Walks the children until the index runs past the last one and null comes back. The cast to
    // an element relies on the saved window being the only kind of node under this root.
    for (int i = 0; auto* n = root.getSlaveAtIndex(i); ++i)
        saved.push_back(static_cast<const VYR::IO::XML::xmlElement*>(n));
    ASSERT_EQ(saved.size(), 1u);
    // Starts at a value that is never expected, so that a query which leaves it untouched cannot
    // pass for a stored 0.
    int v = -1;
    EXPECT_TRUE(saved[0]->queryIntValue("BUTTON_CLOSE", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(saved[0]->queryIntValue("RESIZABLE", v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(saved[0]->queryIntValue("SHOW_ONLY_CLIENT_AREA", v));
    EXPECT_EQ(v, 0);
    // Only the content is written, not the decoration.
    int children = 0;
    // Only children named WIDGET count as content. Other child elements, such as the WIDGET_SIZE
    // seen in the text above, describe the window itself and are passed over.
    for (int i = 0; auto* n = saved[0]->getSlaveAtIndex(i); ++i)
        if (static_cast<const VYR::IO::XML::xmlElement*>(n)->getValue() == "WIDGET")
            ++children;
    EXPECT_EQ(children, 1);
}

TEST_F(windowTest, closingAWindowErasesItsContentAndNestedWindows)
{
    VYR::GUI::window* outer = make("OUTER");
    ASSERT_NE(gui->addPanel("P", outer), nullptr);
    VYR::GUI::window* inner = gui->addWindow("INNER", outer);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getParent(), outer->getDesktop());
    // Nesting counts: the inner window answers with the outer one, its nearest holder, and not
    // with the engine window.
    EXPECT_EQ(inner->getWindow(), static_cast<VYR::SYSTEM::winBase*>(outer));
    ASSERT_NE(gui->addPanel("Q", inner), nullptr);
    // Cursors pass through the outer window to the engine window.
    inner->setMouseCursor(plat::win::IDC_CROSS);
    EXPECT_EQ(win->getMouseCursor(), plat::win::IDC_CROSS);
    gui->render();

    outer->closeWindow();
    // Erasing takes more than one render, as a window's pieces go one render after the window
    // itself. Six passes leave room for the nested levels. Only the end state is checked, and by
    // id, since the pointers may no longer be used.
    for (int i = 0; i < 6; ++i)
        gui->render();
    for (const char* id : {"OUTER", "P", "INNER", "Q"})
        EXPECT_FALSE(gui->isValid(id)) << id;
}

} // namespace
} // namespace gui_testing
