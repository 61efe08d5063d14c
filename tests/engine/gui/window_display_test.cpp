// A GUI window in a real engine window under Xvfb: its client area shows
// the scene its draw hook draws (a red clear) and nothing of it leaks onto
// the decoration or the engine window's own scene; XTest drags on the
// caption bar and on the right border move and resize it, and the red
// follows.
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/gui/widgets/window.h"
#include "platform/win/styles.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <functional>
#include <set>

using namespace VYR::GUI;
using namespace gui_display;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

constexpr std::array<int, 3> red{255, 0, 0};

// An application window whose scene is a clear of its client area, red
// unless told otherwise.
class sceneWindow : public VYR::GUI::window {
public:
    sceneWindow(VYR::SYSTEM::winBase* owner, VYR::RENDERING::renderGL* gl) : window(owner), gl(gl) { }
    void draw() override
    {
        gl->clearFrame(clear[0], clear[1], clear[2]);
        ++draws;
    }
    VYR::RENDERING::renderGL* gl;
    std::array<float, 3> clear{1, 0, 0};
    int draws = 0;
};

class WindowDisplay : public guiDisplayFixture {
protected:
    WindowDisplay() : guiDisplayFixture("WINDOW_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        widget* made = gui->addWidget("scene", std::make_unique<sceneWindow>(window.get(), &window->renderer), nullptr);
        ASSERT_NE(made, nullptr);
        view = static_cast<sceneWindow*>(static_cast<VYR::GUI::window*>(made));
        view->setRect2D(40, 30, 200, 150);
        ASSERT_TRUE(pumpUntil([&] { return view->draws > 0 && screen().rgb(140, 100) == red; }))
            << "the client area never showed the scene";
    }
    // The client area's rectangle on the screen, after the last render.
    struct rect {
        int x, y, w, h;
    };
    rect clientArea()
    {
        const auto a = view->getDesktop()->getAbsolutePos();
        return {static_cast<int>(a.x), static_cast<int>(a.y), static_cast<int>(view->getDesktop()->getWidth()),
            static_cast<int>(view->getDesktop()->getHeight())};
    }
    // Red exactly inside r: probes one pixel in and one pixel out of each edge.
    void expectSceneExactlyIn(const pt::Capture& c, const rect& r)
    {
        const int midX = r.x + r.w / 2, midY = r.y + r.h / 2;
        EXPECT_EQ(c.rgb(midX, midY), red);
        EXPECT_EQ(c.rgb(r.x, midY), red);
        EXPECT_EQ(c.rgb(r.x + r.w - 1, midY), red);
        EXPECT_EQ(c.rgb(midX, r.y), red);
        EXPECT_EQ(c.rgb(midX, r.y + r.h - 1), red);
        EXPECT_NE(c.rgb(r.x - 1, midY), red);
        EXPECT_NE(c.rgb(r.x + r.w, midY), red);
        EXPECT_NE(c.rgb(midX, r.y - 1), red);
        EXPECT_NE(c.rgb(midX, r.y + r.h), red);
    }
    // Waits for the pointer to arrive: never the place it is already at.
    void pointerTo(int x, int y)
    {
        ASSERT_EQ(
            xdotool({"mousemove", "--window", "--sync", std::to_string(x), std::to_string(clientHeight - 1 - y)}), 0);
    }
    // A left-button drag by (dx, dy) in GUI coordinates. The first motion
    // after the press starts the drag on the widget then under the pointer
    // and carries no movement: one pixel, still on the piece pressed.
    void dragFrom(int x, int y, int dx, int dy)
    {
        pointerTo(x, y);
        pumpFor(50);
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        pumpFor(50);
        pointerTo(x + 1, y);
        pumpFor(50);
        pointerTo(x + 1 + dx / 2, y + dy / 2);
        pumpFor(50);
        pointerTo(x + 1 + dx, y + dy);
        pumpFor(50);
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    }

    sceneWindow* view = nullptr;
};

TEST_F(WindowDisplay, theSceneShowsInTheClientAreaOnly)
{
    pointerTo(300, 230);
    pumpFor(100);
    const pt::Capture c = screenAtRest();
    pt::writeArtifact(c, "engine_gui_window", "scene");
    const rect r = clientArea();
    EXPECT_EQ(r.x, 44);
    EXPECT_EQ(r.y, 34);
    EXPECT_EQ(r.w, 191);
    expectSceneExactlyIn(c, r);
    // The caption bar and the border show the skin, not the scene; beside
    // the window the engine window's own scene shows.
    const float b = view->getCaptionBar()->getHeight();
    EXPECT_NE(c.rgb(100, static_cast<int>(180 - 4 - b / 2)), red);
    EXPECT_NE(c.rgb(41, 100), red);
    EXPECT_NE(c.rgb(41, 100), cleared);
    EXPECT_EQ(c.rgb(20, 100), cleared);
    EXPECT_EQ(c.rgb(300, 100), cleared);
    EXPECT_EQ(c.rgb(140, 210), cleared);
}

TEST_F(WindowDisplay, draggingTheCaptionBarMovesTheWindowAndItsScene)
{
    const float b = view->getCaptionBar()->getHeight();
    const int captionY = static_cast<int>(180 - 4 - b / 2);
    dragFrom(100, captionY, 50, -20);
    ASSERT_TRUE(pumpUntil([&] { return view->getPositionX() == 90 && view->getPositionY() == 10; }))
        << view->getPositionX() << ", " << view->getPositionY();
    pointerTo(10, 230);
    pumpFor(100);
    const pt::Capture c = screenAtRest();
    pt::writeArtifact(c, "engine_gui_window", "moved");
    EXPECT_FLOAT_EQ(view->getWidth(), 200);
    expectSceneExactlyIn(c, {94, 14, 191, clientArea().h});
    EXPECT_EQ(c.rgb(60, 100), cleared);
}

TEST_F(WindowDisplay, draggingTheRightBorderResizesTheWindowWithTheSizingCursor)
{
    // The right border's inner strip: x from 235 to 240 in the window's row.
    pointerTo(236, 100);
    ASSERT_TRUE(pumpUntil([&] { return window->getMouseCursor() == plat::win::IDC_SIZEWE; }))
        << window->getMouseCursor();
    dragFrom(237, 100, 30, 0);
    ASSERT_TRUE(pumpUntil([&] { return view->getWidth() == 230; })) << view->getWidth();
    pointerTo(300, 230);
    ASSERT_TRUE(pumpUntil([&] { return window->getMouseCursor() == plat::win::IDC_ARROW; }))
        << window->getMouseCursor();
    pumpFor(100);
    const pt::Capture c = screenAtRest();
    pt::writeArtifact(c, "engine_gui_window", "resized");
    EXPECT_FLOAT_EQ(view->getPositionX(), 40);
    expectSceneExactlyIn(c, {44, 34, 221, clientArea().h});
    EXPECT_EQ(c.rgb(280, 100), cleared);
}

} // namespace

namespace {

TEST_F(WindowDisplay, placingTheMouseWarpsThePointerIntoTheWindow)
{
    view->setMousePosition(20, 30);
    ASSERT_TRUE(pumpUntil([&] {
        plat::win::POINT p{};
        return pw::getCursorPos(p) && p.x == screenLeft + 40 + 20;
    }));
    plat::win::POINT p{};
    ASSERT_TRUE(pw::getCursorPos(p));
    // GUI row 30 + 30 of the client area, counted from the screen's top.
    EXPECT_NEAR(p.y, screenTop + clientHeight - 1 - (30 + 30), 1);
}

} // namespace

namespace {

TEST_F(WindowDisplay, captionButtonsMaximiseRestoreMinimiseAndClose)
{
    using mode = VYR::SYSTEM::winBase::WINDOW_SHOW_MODE;
    // A click in the middle of a caption button, where it is now.
    auto clickOn = [&](widget* b) {
        const auto a = b->getAbsolutePos();
        pointerTo(static_cast<int>(a.x) + 8, static_cast<int>(a.y) + 8);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
    };
    clickOn(view->getButtonRestore());
    ASSERT_TRUE(pumpUntil([&] { return view->getWindowShowMode() == mode::WINDOW_SHOW_MAXIMIZED; }));
    pumpFor(100);
    pt::Capture c = screenAtRest();
    pt::writeArtifact(c, "engine_gui_window", "maximised");
    EXPECT_FLOAT_EQ(view->getWidth(), clientWidth);
    EXPECT_FLOAT_EQ(view->getHeight(), clientHeight);
    expectSceneExactlyIn(c, {4, 4, clientWidth - 9, clientArea().h});

    clickOn(view->getButtonRestore());
    ASSERT_TRUE(pumpUntil([&] { return view->getWindowShowMode() == mode::WINDOW_SHOW_NORMAL; }));
    pumpFor(100);
    c = screenAtRest();
    expectSceneExactlyIn(c, {44, 34, 191, clientArea().h});
    EXPECT_EQ(c.rgb(20, 100), cleared);

    clickOn(view->getButtonMinimize());
    ASSERT_TRUE(pumpUntil([&] { return view->getWindowShowMode() == mode::WINDOW_SHOW_MINIMIZED; }));
    pumpFor(100);
    c = screenAtRest();
    pt::writeArtifact(c, "engine_gui_window", "minimised");
    EXPECT_FLOAT_EQ(view->getPositionY() + view->getHeight(), 180);
    EXPECT_EQ(c.rgb(140, 100), cleared);

    clickOn(view->getButtonClose());
    ASSERT_TRUE(pumpUntil([&] { return gui->getWindow("scene") == nullptr; }));
    view = nullptr;
    pumpFor(100);
    c = screenAtRest();
    EXPECT_EQ(c.rgb(140, 170), cleared);
}

} // namespace

namespace {

// Mouse wheel steps that reached the engine window.
struct wheelCounter {
    void onWheel(const VYR::SYSTEM::INPUT::inputEvent*) { ++steps; }
    int steps = 0;
};

// A press brings the window or floating toolbox it lands on to the front,
// whichever button it is; the pointer passing over the one behind, or the
// wheel turned there, leaves the order as it is.
TEST_F(WindowDisplay, aPressBringsAWindowOrAToolboxToTheFront)
{
    auto* blue = static_cast<sceneWindow*>(static_cast<VYR::GUI::window*>(
        gui->addWidget("blueScene", std::make_unique<sceneWindow>(window.get(), &window->renderer), nullptr)));
    ASSERT_NE(blue, nullptr);
    blue->clear = {0, 0, 1};
    blue->setRect2D(140, 60, 170, 150);
    toolbox* green = gui->addToolbox("greenBox", nullptr);
    toolbox* yellow = gui->addToolbox("yellowBox", nullptr);
    ASSERT_TRUE(green && yellow);
    const std::pair<toolbox*, VYR::CORE::color> looks[]
        = {{green, VYR::CORE::color(0, 200, 0, 255)}, {yellow, VYR::CORE::color(230, 230, 0, 255)}};
    for (const auto& [box, colour] : looks) {
        box->getBodyGroup()->setColorNormal(colour);
        box->getBodyGroup()->setColorHighlighted(colour);
        box->visible = false;
    }
    green->setRect2D(30, 30, 160, 130);
    yellow->setRect2D(130, 70, 160, 130);
    wheelCounter wheel;
    auto onWheel = VYR::SYSTEM::INPUT::inputEventDelegate::fromMethod<&wheelCounter::onWheel>(&wheel);
    window->registerAbsoluteInputEventCallBack(VYR::SYSTEM::INPUT::MOUSE_WHEEL, onWheel);
    std::set<int> held;
    const auto press = [&](int button) {
        held.insert(button);
        return xdotool({"mousedown", std::to_string(button)});
    };
    const auto release = [&](int button) {
        held.erase(button);
        return xdotool({"mouseup", std::to_string(button)});
    };
    // Whatever happens: the buttons let go, the delegate removed.
    struct atEnd {
        ~atEnd() { run(); }
        std::function<void()> run;
    } cleanup{[&] {
        for (int button : std::set<int>(held))
            release(button);
        window->unRegisterAbsoluteInputEventCallBack(VYR::SYSTEM::INPUT::MOUSE_WHEEL, onWheel);
    }};

    // Two of a kind overlapping, the second in front; what the overlap shows
    // tells which one is. GUI coordinates.
    struct pair {
        widget* back;
        widget* front;
        int backX, backY;   // a point of the back one outside the overlap
        int frontX, frontY; // the same for the front one
        int overlapX, overlapY;
    };
    const pair pairs[] = {{view, blue, 70, 60, 280, 100, 190, 120}, {green, yellow, 60, 60, 260, 110, 160, 90}};
    const auto shows = [&](int x, int y) { return screenAtRest().rgb(x, y); };
    for (const pair& p : pairs) {
        SCOPED_TRACE(p.back->getId());
        // Each alone: the overlap's look when it is the one in front.
        pointerTo(5, 5);
        p.back->visible = true;
        p.front->visible = false;
        const std::array<int, 3> backLook = shows(p.overlapX, p.overlapY);
        p.back->visible = false;
        p.front->visible = true;
        const std::array<int, 3> frontLook = shows(p.overlapX, p.overlapY);
        ASSERT_FALSE(near(backLook, frontLook));
        ASSERT_NE(frontLook, cleared);
        p.back->visible = true;
        const auto inFront = [&](const std::array<int, 3>& look) {
            return pumpUntil([&] { return near(shows(p.overlapX, p.overlapY), look); });
        };
        ASSERT_TRUE(inFront(frontLook));

        // A left press on the one behind: it comes to the front.
        pointerTo(p.backX, p.backY);
        ASSERT_EQ(press(1), 0);
        EXPECT_TRUE(inFront(backLook)) << "not raised by the press";
        ASSERT_EQ(release(1), 0);
        pt::writeArtifact(screenAtRest(), "engine_gui_window", "raised_" + p.back->getId());

        // Over the other one, now behind, moving and wheeling raise nothing.
        pointerTo(p.frontX, p.frontY);
        pointerTo(p.frontX + 3, p.frontY + 2);
        const int before = wheel.steps;
        ASSERT_EQ(xdotool({"click", "4"}), 0);
        ASSERT_EQ(xdotool({"click", "5"}), 0);
        ASSERT_TRUE(pumpUntil([&] { return wheel.steps >= before + 2; })) << "the wheel never arrived";
        EXPECT_TRUE(near(shows(p.overlapX, p.overlapY), backLook)) << "raised without a press";

        // A right press raises it.
        ASSERT_EQ(press(3), 0);
        EXPECT_TRUE(inFront(frontLook)) << "not raised by the right press";
        ASSERT_EQ(release(3), 0);
        p.back->visible = false;
        p.front->visible = false;
    }
}

// A caret blinking in a text edit beside a view, with nothing else going
// on: each blink draws the text edit's rectangle alone and shows it without
// a swap, so the view's scene is not drawn again (a whole frame at every
// blink, and at every update before that, cost the program the models'
// drawing while a field stood open), and the screen still shows the caret
// come and go and the view as it was.
TEST_F(WindowDisplay, aBlinkingCaretBesideAViewLeavesTheViewUndrawn)
{
    if (!window->renderer.canPresentArea())
        GTEST_SKIP() << "the GL driver cannot show part of a frame";
    textedit* edit = gui->addTextedit("edit", nullptr);
    ASSERT_NE(edit, nullptr);
    edit->setRect2D(252, 200, 64, 24);
    edit->setCaption(std::string("ab"), false);
    edit->showInEditMode();
    ASSERT_TRUE(pumpUntil([&] { return edit->isInEditMode(); }));
    ASSERT_TRUE(settle());
    const auto editShows = [&] {
        const pt::Capture c = screen();
        std::vector<std::array<int, 3>> pixels;
        for (int y = 200; y < 224; ++y)
            for (int x = 252; x < 316; ++x)
                pixels.push_back(c.rgb(x, y));
        return pixels;
    };
    // The loop alone from here: passes, nothing asked of the window. Each
    // change of the text edit on the screen is a blink; two blinks in a row
    // without a drawing of the view show it, a few blinks each with one
    // show the fault.
    std::vector<std::array<int, 3>> shown = editShows();
    int blinks = 0, blinksWithoutTheView = 0, viewDraws = view->draws;
    ASSERT_TRUE(pt::runPassesUntil(app, [&] {
        std::vector<std::array<int, 3>> now = editShows();
        if (now == shown)
            return false;
        shown = std::move(now);
        ++blinks;
        blinksWithoutTheView = view->draws == viewDraws ? blinksWithoutTheView + 1 : 0;
        viewDraws = view->draws;
        return blinksWithoutTheView >= 2 || blinks >= 8;
    })) << "the caret never blinked";
    EXPECT_GE(blinksWithoutTheView, 2) << "the view was drawn again at each of " << blinks << " blinks";
    EXPECT_EQ(screen().rgb(140, 100), red);
    pt::writeArtifact(screen(), "engine_gui_window", "caretBesideAView");
}

} // namespace
