/*
 * Checks how a window reacts to its buttons, borders, corners and caption bar. Each test starts
 * with the same window, at (50, 100) and 140 x 300 on a canvas of 800 x 600 with y pointing up.
 * Events are queued on one of its pieces and handled by a tick, after which the rectangle, show
 * mode, flags or cursors are compared. State carries over between the steps of a test, so most
 * expected numbers follow from the step before. The host window logs the cursors it is given, and
 * tests clear that log before the part they measure.
 */
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/window.h"
#include "platform/win/styles.h"
#include "platform/window/window.h"
#include "widgetsTestSupport.h"

namespace gui_testing {
namespace {

namespace win = plat::win;
using mode = VYR::SYSTEM::winBase::WINDOW_SHOW_MODE;

// An engine window that records every cursor it is given.
class cursorWindow : public VYR::SYSTEM::winMain {
public:
    cursorWindow() : winMain(nullptr, nullptr, false, false, "guiTest") { }
    void setMouseCursor(HICON cursor) override
    {
        // Recorded first and then passed on, so getMouseCursor on the host still reports the
        // cursor that was set.
        cursors.push_back(cursor);
        winMain::setMouseCursor(cursor);
    }
    std::vector<HICON> cursors;
};

class windowInteractionTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        w_ = gui->addWindow("W", nullptr);
        ASSERT_NE(w_, nullptr);
        gui->render();
        // A caption bar 20 high: the minimised height is 20 + 5 + 4.
        w_->getCaptionBar()->setHeight(20);
        // The arguments are x, y, width and height: the window spans x 50 to 190 and y 100 to 400.
        w_->setRect2D(50, 100, 140, 300);
        gui->render();
    }
    // The engine window records every cursor it is given.
    std::unique_ptr<VYR::SYSTEM::winMain> makeWindow() override
    {
        auto w = std::make_unique<cursorWindow>();
        // host stays a plain pointer for the tests, while ownership goes to the caller with the
        // return.
        host = w.get();
        return w;
    }
    void dragBy(widget* piece, float dx, float dy) { drag(piece, 0, 0, dx, dy); }
    void expectRect(float x, float y, float w, float h)
    {
        EXPECT_FLOAT_EQ(w_->getPositionX(), x);
        EXPECT_FLOAT_EQ(w_->getPositionY(), y);
        EXPECT_FLOAT_EQ(w_->getWidth(), w);
        EXPECT_FLOAT_EQ(w_->getHeight(), h);
    }
    // The skin cell identifies the icon a button shows, so a changed x or y means a changed icon.
    static VYR::MATH::point3<float> iconOf(button* b) { return b->getLayerBox()->getSkinCell(); }

    cursorWindow* host = nullptr;
    VYR::GUI::window* w_ = nullptr;
};

TEST_F(windowInteractionTest, maximiseFillsTheCanvasAndRestoreGivesTheExactGeometryBack)
{
    // The same button maximises a normal window and restores a maximised one.
    click(w_->getButtonRestore());
    EXPECT_EQ(w_->getWindowShowMode(), mode::WINDOW_SHOW_MAXIMIZED);
    expectRect(0, 0, 800, 600);
    EXPECT_FLOAT_EQ(iconOf(w_->getButtonRestore()).x, 32);
    EXPECT_FALSE(w_->getButtonMinimize()->enabled.cV());
    // A maximised window follows its canvas.
    win->getRenderingContext()->width = 1024;
    // Just the width of the canvas was changed, so the height stays 600.
    gui->render();
    expectRect(0, 0, 1024, 600);
    // Not moved by its caption bar.
    dragBy(w_->getCaptionBar(), -10, -10);
    expectRect(0, 0, 1024, 600);

    click(w_->getButtonRestore());
    EXPECT_EQ(w_->getWindowShowMode(), mode::WINDOW_SHOW_NORMAL);
    // The geometry from before maximising comes back, even though the canvas has grown since.
    expectRect(50, 100, 140, 300);
    EXPECT_FLOAT_EQ(iconOf(w_->getButtonRestore()).x, 48);
    EXPECT_TRUE(w_->getButtonMinimize()->enabled.cV());
}

TEST_F(windowInteractionTest, minimiseKeepsTheTopEdgeAndTheCaptionOnly)
{
    // The top edge is at 400 and stays there, so the minimised window, 29 high, sits at y 371.
    const float top = 100 + 300;
    click(w_->getButtonMinimize());
    EXPECT_EQ(w_->getWindowShowMode(), mode::WINDOW_SHOW_MINIMIZED);
    expectRect(50, top - 29, 140, 29);
    EXPECT_FALSE(w_->getDesktop()->visible.cV());
    EXPECT_FALSE(w_->getButtonRestore()->enabled.cV());
    EXPECT_FLOAT_EQ(iconOf(w_->getButtonMinimize()).x, 48);
    EXPECT_FLOAT_EQ(iconOf(w_->getButtonMinimize()).y, 80);
    // Still moved by the caption bar, and it keeps its height.
    dragBy(w_->getCaptionBar(), 10, -20);
    expectRect(60, top - 49, 140, 29);

    click(w_->getButtonMinimize());
    // Restoring measures from the top edge where it is now: the drag took it to 380, and 380 - 300
    // gives y 80.
    expectRect(60, 80, 140, 300);
    EXPECT_TRUE(w_->getDesktop()->visible.cV());
    EXPECT_TRUE(w_->getButtonRestore()->enabled.cV());
}

TEST_F(windowInteractionTest, maximiseMinimiseRestoreGivesTheHeightBackAndKeepsTheWidth)
{
    w_->setWindowShowMode(mode::WINDOW_SHOW_MAXIMIZED);
    w_->setWindowShowMode(mode::WINDOW_SHOW_MINIMIZED);
    // Minimising a maximised window starts from the maximised rectangle, so its top edge is 600
    // and its width 800.
    expectRect(0, 600 - 29, 800, 29);
    w_->setWindowShowMode(mode::WINDOW_SHOW_NORMAL);
    // The height of 300 returns below the top edge at 600, giving y 300. The position and width
    // stay those of the maximised window, not 50 and 140.
    expectRect(0, 300, 800, 300);
}

TEST_F(windowInteractionTest, hiddenStaysHiddenUntilMadeVisible)
{
    w_->setWindowShowMode(mode::WINDOW_SHOW_HIDDEN);
    EXPECT_FALSE(w_->visible.cV());
    w_->setWindowShowMode(mode::WINDOW_SHOW_NORMAL);
    // Going back to normal mode does not set visible again.
    EXPECT_FALSE(w_->visible.cV());
}

TEST_F(windowInteractionTest, bordersResizeWithinTheMinimumAndNeverBelowZero)
{
    // dx and dy are the drag, and x to h the rectangle expected after it. Each row starts from the
    // result of the one before, so inserting or reordering rows changes the numbers that follow.
    struct step {
        const char* name;
        widget* piece;
        float dx, dy;
        float x, y, w, h;
    };
    // Start: (50, 100) 140 x 300, minimum 120 x 100.
    const step steps[] = {
        {"left +30 refused", w_->getBorderLeft(), 30, 0, 50, 100, 140, 300},
        {"left +20 taken", w_->getBorderLeft(), 20, 0, 70, 100, 120, 300},
        {"left -80 below zero refused", w_->getBorderLeft(), -80, 0, 70, 100, 120, 300},
        {"right +30", w_->getBorderRight(), 30, 0, 70, 100, 150, 300},
        {"right -31 refused", w_->getBorderRight(), -31, 0, 70, 100, 150, 300},
        {"top +15", w_->getBorderTop(), 0, 15, 70, 100, 150, 315},
        {"bottom -40", w_->getBorderBottom(), 0, -40, 70, 60, 150, 355},
        {"bottom -61 below zero refused", w_->getBorderBottom(), 0, -61, 70, 60, 150, 355},
        {"top-right corner", w_->getCornerTopRight(), 10, 5, 70, 60, 160, 360},
        {"bottom-left corner", w_->getCornerBottomLeft(), -10, 10, 60, 70, 170, 350},
        {"bottom-left corner, left edge refused", w_->getCornerBottomLeft(), 60, 10, 60, 80, 170, 340},
        {"top-left corner", w_->getCornerTopLeft(), -10, 10, 50, 80, 180, 350},
        {"bottom-right corner", w_->getCornerBottomRight(), 10, -10, 50, 70, 190, 360},
    };
    for (const step& s : steps) {
        // A move that breaks a limit is dropped whole, not shortened: the left border by +30 would
        // leave a width of 110, below 120, so nothing changes. A corner judges its two axes apart:
        // bottom-left by (60, 10) from 170 x 350 would give a width of 110, so x stays, while the
        // bottom edge still rises from 70 to 80 and the height falls to 340.
        dragBy(s.piece, s.dx, s.dy);
        SCOPED_TRACE(s.name);
        expectRect(s.x, s.y, s.w, s.h);
    }
}

TEST_F(windowInteractionTest, theCaptionBarMovesTheWindowInsideItsCanvas)
{
    dragBy(w_->getCaptionBar(), 25, -30);
    expectRect(75, 70, 140, 300);
    // Unlike a border, the caption bar is stopped at the canvas edge: x ends at 0, and y at 600 -
    // 300 = 300.
    dragBy(w_->getCaptionBar(), -500, 1000);
    expectRect(0, 300, 140, 300);
    // Pushed out by other means, the end of a drag brings it back in, past
    // each edge alone as well as past two at once (canvas 800 x 600).
    struct step {
        // backX and backY are the position after the drag ends. The furthest right the window fits
        // is 800 - 140 = 660, the furthest up 600 - 300 = 300.
        const char* name;
        float x, y, backX, backY;
    } steps[] = {
        {"right and bottom", 700, -20, 660, 0},
        {"top only", 50, 400, 50, 300},
        {"bottom only", 50, -20, 50, 0},
        {"left only", -30, 100, 0, 100},
        {"right only", 700, 100, 660, 100},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        // Each row sets its own position first, so these rows do not depend on each other.
        w_->setPosition(s.x, s.y);
        queue(IN::MOUSE_LEFT_DRAG_LEAVE, w_->getCaptionBar());
        tick();
        expectRect(s.backX, s.backY, 140, 300);
    }
}

TEST_F(windowInteractionTest, aFixedSizeWindowIgnoresItsBorders)
{
    w_->setResizable(false);
    EXPECT_FALSE(w_->isResizable());
    EXPECT_FALSE(w_->getBorderTop()->getFlags().isFlagSet(widget::HIGHLIGHTABLE));
    // The top border loses both flags when the size is fixed, while the left one loses
    // HIGHLIGHTABLE and stays PRESSABLE.
    EXPECT_FALSE(w_->getBorderTop()->getFlags().isFlagSet(widget::PRESSABLE));
    EXPECT_FALSE(w_->getBorderLeft()->getFlags().isFlagSet(widget::HIGHLIGHTABLE));
    EXPECT_TRUE(w_->getBorderLeft()->getFlags().isFlagSet(widget::PRESSABLE));
    // Cleared so that the emptiness check below covers just the enter event and the drag.
    host->cursors.clear();
    queue(IN::MOUSE_MOVE_ENTER, w_->getBorderRight());
    tick();
    dragBy(w_->getBorderRight(), 40, 0);
    expectRect(50, 100, 140, 300);
    EXPECT_TRUE(host->cursors.empty());

    w_->setResizable(true);
    EXPECT_TRUE(w_->getBorderTop()->getFlags().isFlagSet(widget::HIGHLIGHTABLE));
    EXPECT_TRUE(w_->getBorderLeft()->getFlags().isFlagSet(widget::PRESSABLE));
}

TEST_F(windowInteractionTest, eachBorderPieceShowsItsSizingCursorAndLeavingShowsTheArrow)
{
    struct step {
        widget* piece;
        win::HICON cursor;
    };
    const step steps[] = {
        {w_->getBorderTop(), win::IDC_SIZENS},
        {w_->getBorderBottom(), win::IDC_SIZENS},
        {w_->getBorderLeft(), win::IDC_SIZEWE},
        {w_->getBorderRight(), win::IDC_SIZEWE},
        {w_->getCornerTopRight(), win::IDC_SIZENESW},
        {w_->getCornerBottomLeft(), win::IDC_SIZENESW},
        {w_->getCornerBottomRight(), win::IDC_SIZENWSE},
        {w_->getCornerTopLeft(), win::IDC_SIZENWSE},
    };
    for (const step& s : steps) {
        host->cursors.clear();
        // All three events go through one tick, and the exact comparison with two cursors would
        // fail on a third one from the move.
        queue(IN::MOUSE_MOVE_ENTER, s.piece);
        queue(IN::MOUSE_MOVE, s.piece);
        queue(IN::MOUSE_MOVE_LEAVE, s.piece);
        tick();
        // Moving within the piece does not set the cursor again.
        EXPECT_EQ(host->cursors, (std::vector<win::HICON>{s.cursor, win::IDC_ARROW})) << s.cursor;
    }
    // The end of a drag on a piece also brings the arrow back.
    host->cursors.clear();
    // No enter event comes first, so the sizing cursor in the log comes from the drag itself.
    dragBy(w_->getBorderTop(), 0, 5);
    queue(IN::MOUSE_LEFT_DRAG_LEAVE, w_->getBorderTop());
    tick();
    EXPECT_EQ(host->cursors, (std::vector<win::HICON>{win::IDC_SIZENS, win::IDC_ARROW}));
    // No sizing cursor while maximised.
    w_->setWindowShowMode(mode::WINDOW_SHOW_MAXIMIZED);
    // The cursors from the drag above are dropped, so anything recorded now would come from
    // entering the border while maximised.
    host->cursors.clear();
    queue(IN::MOUSE_MOVE_ENTER, w_->getBorderTop());
    tick();
    EXPECT_TRUE(host->cursors.empty());
}

TEST_F(windowInteractionTest, theCloseButtonClosesTheWindow)
{
    // The click marks the window as closing, and gui still holds it until the next render. After
    // that render the lookup by id gives null, and w_ is no longer used.
    click(w_->getButtonClose());
    EXPECT_TRUE(w_->isClosing());
    gui->render();
    EXPECT_EQ(gui->getWindow("W"), nullptr);
}

TEST_F(windowInteractionTest, theCentreIsOnTheScreenAndTheCursorIsShared)
{
    // Moving the host off the origin makes its offset show up in the results. The centre is host
    // position plus window position plus half the size: x 130 and y 270.
    win->setRect2D(10, 20, 800, 600);
    const auto c = w_->getAbsoluteBaricenter();
    EXPECT_FLOAT_EQ(c.x, 10 + 50 + 70);
    EXPECT_FLOAT_EQ(c.y, 20 + 100 + 150);
    // The mouse is placed relative to the GUI window, on the screen (y down).
    w_->setMousePosition(5, 6);
    plat::win::POINT p{};
    ASSERT_TRUE(plat::window::getCursorPos(p));
    EXPECT_EQ(p.x, 10 + 50 + 5);
    // The point lies 126 above the bottom of the screen, and the system counts y from the top, so
    // it is subtracted from the screen height.
    EXPECT_EQ(p.y, plat::window::screenSize().y - (20 + 100 + 6));
    // Set through the GUI window, the cursor is then reported by the engine window too.
    w_->setMouseCursor(win::IDC_CROSS);
    EXPECT_EQ(win->getMouseCursor(), win::IDC_CROSS);
    EXPECT_EQ(w_->getMouseCursor(), win::IDC_CROSS);
}

} // namespace
} // namespace gui_testing
