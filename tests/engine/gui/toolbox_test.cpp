/*
 * Checks a toolbox widget: how its caption bar, two buttons and body are laid out, how it folds,
 * drags and closes, and how it holds entries. Every test starts from one fresh toolbox and a log
 * of its click events, then changes it through setters or simulated clicks and drags. Geometry
 * that depends on layout is read after a render pass, while folding and dragging are checked
 * straight after the call. Heights count upwards from the bottom edge, so the caption has the
 * larger y values and the body starts at 0.
 */
#include "engine/gui/widgets/toolbox.h"

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "widgetsTestSupport.h"

namespace gui_testing {
namespace {

class toolboxTest : public widgetFixture {
protected:
    // The base SetUp runs first because gui is used right after it. A null toolbox stops here with
    // a fatal failure, and the test body is then not run. The log listens for TOOLBOX_CLICK alone,
    // so the counts in the tests are counts of that event.
    void SetUp() override
    {
        widgetFixture::SetUp();
        box = gui->addToolbox("tools", nullptr);
        ASSERT_NE(box, nullptr);
        events.listen(box, {IN::TOOLBOX_CLICK});
    }
    // One render pass lays the toolbox and its parts out.
    void layoutNow()
    {
        // The values the getters return are dropped, so those calls matter only for whatever work
        // reading them does. Call this again after changing size, orientation, caption or buttons
        // and before checking the resulting geometry.
        gui->render();
        box->getWidth();
        box->getCaptionBar()->getWidth();
        box->getButtonMinimize()->getPositionX();
    }
    // Set by SetUp for each test and never deleted by the fixture.
    toolbox* box = nullptr;
    eventLog events;
};

TEST_F(toolboxTest, aNewToolboxShowsItsCaptionOverTheOpenBody)
{
    EXPECT_EQ(box->getClass(), WC_TOOLBOX);
    EXPECT_EQ(box->getCaption(), "Toolbox");
    layoutNow();
    EXPECT_FLOAT_EQ(box->getWidth(), 200);
    EXPECT_FLOAT_EQ(box->getHeight(), 200);
    EXPECT_EQ(box->getCaptionBar()->getCaption(), "Toolbox");
    EXPECT_TRUE(box->isOpen());
    EXPECT_TRUE(box->isButtonClose());
    EXPECT_TRUE(box->isButtonMinimized());
    // The caption height is read back instead of being written as a number, so the body check
    // holds for whatever height the bar takes.
    const float c = box->getCaptionBar()->getHeight();
    // The body fills the toolbox below the caption and a 5-pixel gap.
    EXPECT_FLOAT_EQ(box->getBodyGroup()->getHeight(), 200 - c - 5);
    EXPECT_FLOAT_EQ(box->getBodyGroup()->getPositionY(), 0);
    // The owner widget is the content widget inside the body, not the toolbox itself; it is also
    // the parent that added entries get.
    EXPECT_EQ(box->getOwnerWidget(), box->getBodyGroup()->getContentWidget());
    // A caption change reaches the bar at the next drawing, with the
    // toolbox's four text colours.
    const VYR::CORE::color normal(10, 20, 30, 255), highlighted(40, 50, 60, 255), disabled(70, 80, 90, 255),
        down(100, 110, 120, 255);
    // The four colours differ in every channel, so a bar that mixed up two states would fail the
    // checks below.
    box->setTextColorNormal(normal);
    box->setTextColorHighlighted(highlighted);
    box->setTextColorDisabled(disabled);
    box->setTextColorDown(down);
    box->setCaption(std::string("Measure"), true);
    layoutNow();
    const button* bar = box->getCaptionBar();
    EXPECT_EQ(bar->getCaption(), "Measure");
    EXPECT_EQ(bar->getTextColorNormal(), normal);
    EXPECT_EQ(bar->getTextColorHighlighted(), highlighted);
    EXPECT_EQ(bar->getTextColorDisabled(), disabled);
    EXPECT_EQ(bar->getTextColorDown(), down);
}

// Each button shown narrows the bar. With both, it spans 5 to 156 and the minimise button starts
// at 159; with one, it ends at 172 and the button starts at 177; with none, it is 190 wide and
// leaves 5 pixels on either side.
TEST_F(toolboxTest, captionButtonsShareTheTopRightCorner)
{
    struct row {
        bool close, minimize;
        float captionWidth, minimizeX;
    };
    // Caption bar 5 pixels in; the buttons 7 and 25 pixels from the right.
    const row rows[] = {
        {true, true, 200 - 49, 200 - 7 - 16 - 18},
        {false, true, 200 - 33, 200 - 7 - 16},
        {true, false, 200 - 33, 0},
        {false, false, 200 - 10, 0},
    };
    for (const row& r : rows) {
        box->showButtonClose(r.close);
        box->showButtonMinimized(r.minimize);
        layoutNow();
        EXPECT_EQ(box->isButtonClose(), r.close);
        EXPECT_EQ(box->isButtonMinimized(), r.minimize);
        EXPECT_FLOAT_EQ(box->getCaptionBar()->getPositionX(), 5);
        EXPECT_FLOAT_EQ(box->getCaptionBar()->getWidth(), r.captionWidth) << r.close << r.minimize;
        // A hidden minimise button has no position worth checking; the 0 in those rows is only a
        // filler.
        if (r.minimize) {
            EXPECT_FLOAT_EQ(box->getButtonMinimize()->getPositionX(), r.minimizeX) << r.close;
        }
    }
}

// Asks for 10 x 10, far below what the parts need, and expects the size to stop at a minimum that
// depends on the orientation. The horizontal row runs second and starts from the vertical minimum
// of 84 x 83, so it also shows that the limit drops when the orientation changes.
TEST_F(toolboxTest, aTwentyPixelCaptionSetsTheSmallestSize)
{
    struct row {
        WIDGET_ORIENTATION orientation;
        float width, height;
    };
    const row rows[] = {{WO_VERTICAL, 84, 83}, {WO_HORIZONTAL, 58, 51}};
    layoutNow();
    box->getCaptionBar()->setHeight(20);
    for (const row& r : rows) {
        box->setOrientation(r.orientation);
        layoutNow();
        box->setSize(10, 10);
        layoutNow();
        EXPECT_FLOAT_EQ(box->getWidth(), r.width) << r.orientation;
        EXPECT_FLOAT_EQ(box->getHeight(), r.height) << r.orientation;
        EXPECT_EQ(box->getBodyGroup()->getOrientation(), r.orientation);
        // The buttons sit centred on the 20-pixel caption: 2 pixels down.
        EXPECT_FLOAT_EQ(box->getButtonClose()->getPositionY(), r.height - 2 - 16);
    }
}

TEST_F(toolboxTest, theMinimiseButtonFoldsAndRestoresTheBodyWithEvent45)
{
    layoutNow();
    const float c = box->getCaptionBar()->getHeight();
    click(box->getButtonMinimize());
    EXPECT_FALSE(box->isOpen());
    // Two heights exist while folded: getHeight still gives the full 200, and getRealHeight gives
    // what is showing, the caption alone. Code that places things around a toolbox has to pick the
    // right one.
    EXPECT_FLOAT_EQ(box->getHeight(), 200); // the toolbox keeps its size
    EXPECT_FLOAT_EQ(box->getRealHeight(), c);
    EXPECT_EQ(box->getButtonMinimize()->getLayerBox()->getSkinCell(), widget::point3f(48, 80, 0));
    ASSERT_EQ(events.types, std::vector<int>{IN::TOOLBOX_CLICK});
    // The event names the toolbox as its source, not the button that was clicked, and carries no
    // target.
    EXPECT_EQ(events.sources[0], box);
    EXPECT_EQ(events.targets[0], nullptr);

    // Minimising a minimised toolbox (restoring an open one) does nothing.
    box->setToolboxMinimized();
    // An event is raised only when the state really changes: the count stays at 1 here, goes to 2
    // on restoring, stays at 2 on restoring again and goes to 3 on the next fold. The setters
    // raise it just as a click does.
    EXPECT_EQ(events.types.size(), 1u);
    box->setToolboxRestore();
    EXPECT_TRUE(box->isOpen());
    EXPECT_FLOAT_EQ(box->getRealHeight(), 200);
    EXPECT_EQ(box->getButtonMinimize()->getLayerBox()->getSkinCell(), widget::point3f(64, 80, 0));
    EXPECT_EQ(events.types.size(), 2u);
    box->setToolboxRestore();
    EXPECT_EQ(events.types.size(), 2u);
    box->setToolboxMinimized();
    EXPECT_EQ(events.types.size(), 3u);

    // Clicks on the caption or the body change nothing; close hides it.
    click(box->getCaptionBar());
    click(box->getBodyGroup());
    EXPECT_EQ(events.types.size(), 3u);
    EXPECT_TRUE(box->visible.cV());
    click(box->getButtonClose());
    EXPECT_FALSE(box->visible.cV());
    EXPECT_EQ(events.types.size(), 3u);
}

// A 300 x 200 toolbox on this desktop may have x from 0 to 500 and y from 0 to 400. For example,
// 100 + 600 gives 700, which is cut to 500, and 100 - 150 gives -50, which is raised to 0.
TEST_F(toolboxTest, draggingTheCaptionKeepsTheToolboxOnTheDesktop)
{
    box->setSize(300, 200);
    struct row {
        float x0, y0, dx, dy;
        float x, y;
    };
    // An 800 x 600 desktop.
    const row rows[] = {
        {100, 100, -150, 0, 0, 100},                               // past the left edge
        {100, 100, 600, 0, 500, 100},                              // past the right edge
        {100, 100, 20, -30, 120, 70}, {100, 100, 0, -150, 100, 0}, // below the bottom
        {100, 300, 0, 200, 100, 400},                              // above the top
    };
    for (const row& r : rows) {
        // Every row starts from its own position, so the result of one drag does not carry into
        // the next.
        box->setPosition(r.x0, r.y0);
        drag(box->getCaptionBar(), 0, 0, r.dx, r.dy);
        EXPECT_FLOAT_EQ(box->getPositionX(), r.x) << r.dx << " " << r.dy;
        EXPECT_FLOAT_EQ(box->getPositionY(), r.y) << r.dx << " " << r.dy;
    }
    // Wider than the desktop: the right edge wins, x goes negative.
    box->setSize(900, 200);
    // At 900 wide the two limits conflict: the left edge asks for x of at least 0 and the right
    // edge for at most 800 - 900 = -100. The drag would give 10, and the result is -100.
    box->setPosition(0, 100);
    drag(box->getCaptionBar(), 0, 0, 10, 0);
    EXPECT_FLOAT_EQ(box->getPositionX(), -100);
    box->setSize(300, 200);

    // No movement, the body or a button as the source, or a fixed toolbox:
    // nothing moves.
    box->setPosition(100, 100);
    drag(box->getCaptionBar(), 0, 0, 0, 0);
    drag(box->getBodyGroup(), 0, 0, 30, 30);
    drag(box->getButtonClose(), 0, 0, 30, 30);
    // All four drags share the one pair of checks below, so a failure there does not tell which of
    // them moved the toolbox. The flag is cleared afterwards because the folded drags need a
    // toolbox that can move.
    box->setFixed(true);
    drag(box->getCaptionBar(), 0, 0, 30, 30);
    EXPECT_FLOAT_EQ(box->getPositionX(), 100);
    EXPECT_FLOAT_EQ(box->getPositionY(), 100);
    box->setFixed(false);

    // Minimised, the caption strip (at the top) is what stays on screen.
    layoutNow();
    box->setToolboxMinimized();
    const float b = box->getBodyGroup()->getHeight();
    drag(box->getCaptionBar(), 0, 0, 0, -500);
    // The folded body may slide below the desktop by its whole height, which leaves the caption
    // strip in view. The upper limit does not change: it still counts the full 200 pixels, giving
    // 400.
    EXPECT_FLOAT_EQ(box->getPositionY(), -b);
    drag(box->getCaptionBar(), 0, 0, 0, 900);
    EXPECT_FLOAT_EQ(box->getPositionY(), 600 - 200);
}

TEST_F(toolboxTest, entriesLiveInTheBodyAndSurviveADescriptor)
{
    button* b = gui->addButton("tools_b", nullptr);
    ASSERT_TRUE(box->addWidget(b));
    EXPECT_EQ(b->getParent(), box->getBodyGroup()->getContentWidget());
    EXPECT_EQ(box->getWidgetsCount(), 1);
    EXPECT_FALSE(box->addWidget(std::string("missing")));
    // These settings are the opposite of what a new toolbox has, so a copy that ignored the
    // descriptor and kept its defaults would be noticed.
    box->setFixed(true);
    box->showButtonClose(false);
    box->showButtonMinimized(false);
    box->getBodyGroup()->widgetSpace = 8;

    VYR::IO::XML::xmlDocument doc;
    VYR::IO::XML::xmlElement* root = VYR::IO::XML::xmlElement("VYR_GUI_PROJECT").connect(&doc, true);
    ASSERT_TRUE(box->saveToXML(root));
    const std::string text = doc.writeTo();
    EXPECT_NE(text.find("FIXED=\"1\""), std::string::npos);
    EXPECT_NE(text.find("BUTTON_CLOSE=\"0\""), std::string::npos);
    EXPECT_NE(text.find("WIDGET_SPACE=\"8\""), std::string::npos);

    // The original is still in the gui, so the prefix keeps the ids apart. It is put before the
    // entry's id as well as the toolbox's, which is why tools_b comes back as copy_tools_b.
    ASSERT_TRUE(gui->openFromString(text, nullptr, "copy_", true));
    toolbox* copy = gui->getToolbox("copy_tools");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isFixed());
    EXPECT_FALSE(copy->isButtonClose());
    EXPECT_FALSE(copy->isButtonMinimized());
    EXPECT_FLOAT_EQ(copy->getBodyGroup()->widgetSpace.cV(), 8);
    ASSERT_EQ(copy->getWidgetsCount(), 1);
    EXPECT_EQ(copy->getWidget(0)->getId(), "copy_tools_b");
}

TEST_F(toolboxTest, autosizeFitsTheToolboxToItsEntries)
{
    layoutNow();
    for (const char* id : {"first", "second"})
        ASSERT_TRUE(box->addWidget(gui->addButton(id, nullptr))); // 24 pixels high
    layoutNow();
    const float c = box->getCaptionBar()->getHeight();
    const widget::point4f& m = box->getBodyGroup()->getMargin();
    // Caption, gap, and the body's column: 5 before each entry and after the last.
    const float expected = c + 5 + (5 + 2 * (5 + 24) + m.z + m.w);
    EXPECT_FLOAT_EQ(box->autosize(), expected);
    EXPECT_FLOAT_EQ(box->getHeight(), expected);
}

TEST_F(toolboxTest, aMinimisedToolboxInAGroupTakesOnlyItsCaptionsHeight)
{
    widgetgroup* column = gui->addWidgetgroup("column", nullptr);
    ASSERT_NE(column, nullptr);
    column->setSize(300, 500);
    button* below = gui->addButton("below", nullptr);
    ASSERT_TRUE(column->addWidget(box));
    ASSERT_TRUE(column->addWidget(below));
    layoutNow();
    gui->render();
    // Offsets go down from the top of the group, hence the minus sign: 5 of space, the toolbox,
    // and 5 more give -210. Once folded, the toolbox counts with its caption height c although its
    // own getHeight stays at 200, and unfolding brings back -210.
    EXPECT_FLOAT_EQ(offsetV(below), -(5 + 200 + 5));
    const float c = box->getCaptionBar()->getHeight();
    click(box->getButtonMinimize());
    gui->render();
    EXPECT_FLOAT_EQ(offsetV(below), -(5 + c + 5));
    click(box->getButtonMinimize());
    gui->render();
    EXPECT_FLOAT_EQ(offsetV(below), -(5 + 200 + 5));
}

} // namespace
} // namespace gui_testing
