/*
 * Exercises check boxes and radio buttons through the window controller: default layout, toggling,
 * grouping, reading from descriptors and sizing to a caption. Input tests queue an event for a
 * widget and then call tick(), which delivers it; the state is read afterwards from the checked
 * field and from the skin cell of the indicator. Layout tests call render() first and compare
 * positions with a 16-pixel indicator and a 5-pixel gap beside the caption. Radio buttons with the
 * same parent form one group, so the grouping tests depend on which widget each button is
 * connected to.
 */
#include "widgetsTestSupport.h"

#include "engine/gui/widgets/checkbox.h"

namespace gui_testing {
namespace {

using checkboxTest = widgetFixture;

// Reads the horizontal offset of the indicator's skin cell, which encodes both the checked state
// and the hover state. Radio buttons can be passed too, since they convert to checkbox.
float cell(const checkbox* c) { return c->getIndicator()->getSkinCell().x; }

TEST_F(checkboxTest, NewControlsShowTheirDefaultsAndCells)
{
    checkbox* c = gui->addCheckbox("c", nullptr);
    radiobutton* r = gui->addRadiobutton("r", nullptr);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(c->getClass(), WC_CHECKBOX);
    EXPECT_EQ(r->getClass(), WC_RADIOBUTTON);
    EXPECT_FLOAT_EQ(c->getWidth(), 100);
    EXPECT_FLOAT_EQ(c->getHeight(), 20);
    EXPECT_FALSE(c->checked.cV());
    EXPECT_EQ(c->getCaption(), "checkbox");
    EXPECT_EQ(r->getCaption(), "radiobutton");
    EXPECT_EQ(c->getCaptionLabel()->getCaption(), "checkbox");
    gui->render();
    EXPECT_FLOAT_EQ(cell(c), 0);
    EXPECT_FLOAT_EQ(c->getIndicator()->getSkinCell().y, 16);
    EXPECT_FLOAT_EQ(cell(r), 64);
    // Indicator at the left, caption right of it over the rest.
    EXPECT_FLOAT_EQ(c->getIndicator()->getPositionX(), 0);
    // The caption loses 21 pixels of the width: 16 for the indicator and 5 for the gap, leaving
    // 79.
    EXPECT_FLOAT_EQ(c->getCaptionLabel()->getWidth(), 100 - 21);
    EXPECT_FLOAT_EQ(c->getCaptionLabel()->getPositionX(), 21);

    // Orientation 1: the indicator at the right, the caption right-aligned left of it.
    c->setOrientation(WO_VERTICAL);
    gui->render();
    EXPECT_FLOAT_EQ(c->getIndicator()->getPositionX(), 100 - 16);
    EXPECT_FLOAT_EQ(c->getCaptionLabel()->getPositionX(), 0);
    EXPECT_EQ(c->getCaptionLabel()->getTextHorizontalAlign(), font::ALIGN_RIGHT);
}

// Orientation 2 alone puts the indicator at the left; every other value
// puts it at the right edge, with the caption right-aligned left of it.
TEST_F(checkboxTest, OnlyOrientationTwoDrawsTheIndicatorAtTheLeft)
{
    checkbox* c = gui->addCheckbox("c", nullptr);
    c->setPosition(10, 30); // 100 x 20
    // The cast below lets the loop cover plain numbers as well as the named orientations.
    for (int o : {0, 1, 2, 3}) {
        c->setOrientation(static_cast<WIDGET_ORIENTATION>(o));
        c->invalidate();
        gui->render();
        const bool left = o == 2;
        // With the box at x 10 and 100 wide, the indicator starts at 10 on the left or at 94 on
        // the right, so its right edge falls at 26 or 110.
        const float x0 = left ? 10 : 10 + 100 - 16; // the indicator's drawn edges
        // The painter keeps grids by widget id. Positions hold two floats per vertex, so index 3 *
        // 2 is the x of vertex 3. These are window coordinates, while the caption position checked
        // below is relative to the check box: 21, not 31.
        const gridGeometry& g = painter->grids.at(c->getIndicator()->getId());
        EXPECT_FLOAT_EQ(g.positions[0], x0) << o;          // vertex 0: lower left
        EXPECT_FLOAT_EQ(g.positions[3 * 2], x0 + 16) << o; // vertex 3: lower right
        EXPECT_FLOAT_EQ(c->getCaptionLabel()->getPositionX(), left ? 21 : 0) << o;
        EXPECT_FLOAT_EQ(c->getCaptionLabel()->getWidth(), 100 - 21) << o;
        EXPECT_EQ(c->getCaptionLabel()->getTextHorizontalAlign(), left ? font::ALIGN_LEFT : font::ALIGN_RIGHT) << o;
    }
}

TEST_F(checkboxTest, PressesToggleACheckBoxThroughItsFourCells)
{
    checkbox* c = gui->addCheckbox("c", nullptr);
    eventLog events;
    events.listen(c, {IN::CHECKED, IN::UNCHECKED});
    // Each step starts from the state the previous one left, so the order matters. Unchecked shows
    // cell 0, or 16 under the mouse; checked shows 32, or 48 under the mouse. The second press
    // comes without a new enter event and still shows the hover cell 16.
    struct step {
        IN::EVENT_TYPE type;
        bool checked;
        float cell;
    } steps[] = {{IN::MOUSE_MOVE_ENTER, false, 16}, {IN::MOUSE_LEFT_DOWN, true, 48}, {IN::MOUSE_MOVE_LEAVE, true, 32},
        {IN::MOUSE_LEFT_DOWN, false, 16}, {IN::MOUSE_MOVE_LEAVE, false, 0}};
    for (const step& s : steps) {
        queue(s.type, c);
        tick();
        EXPECT_EQ(c->checked.cV(), s.checked) << s.type;
        EXPECT_FLOAT_EQ(cell(c), s.cell) << s.type;
    }
    // Five steps raise just two events, one for each change of state; entering and leaving raise
    // neither.
    EXPECT_EQ(events.types, (std::vector<int>{IN::CHECKED, IN::UNCHECKED}));
    // A press on the caption reaches the check box too.
    queue(IN::MOUSE_LEFT_DOWN, c->getCaptionLabel());
    tick();
    EXPECT_TRUE(c->checked.cV());
}

TEST_F(checkboxTest, RadioGroupIsTheSiblingsAndLeavesCheckBoxesAlone)
{
    panel* group = gui->addPanel("g", nullptr);
    radiobutton* r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = gui->addRadiobutton(std::string("r").append(std::to_string(i)), nullptr);
        // The shared parent is what makes these three a group.
        r[i]->connect(group, true);
    }
    checkbox* box = gui->addCheckbox("box", nullptr);
    box->connect(group, true);
    // Two checked controls that the presses below must not touch: a check box inside the group,
    // and a radio button that stays outside the panel.
    box->checked = true;
    radiobutton* elsewhere = gui->addRadiobutton("other", nullptr);
    elsewhere->checked = true;

    queue(IN::MOUSE_LEFT_DOWN, r[0]);
    tick();
    EXPECT_TRUE(r[0]->checked.cV());
    EXPECT_FLOAT_EQ(cell(r[0]), 112);
    queue(IN::MOUSE_LEFT_DOWN, r[0]); // pressing a checked one keeps it
    tick();
    EXPECT_TRUE(r[0]->checked.cV());
    queue(IN::MOUSE_LEFT_DOWN, r[2]);
    tick();
    EXPECT_FALSE(r[0]->checked.cV());
    EXPECT_TRUE(r[2]->checked.cV());
    // No leave event was sent to r[0], yet it goes from 112 straight to 64: losing the selection
    // to a sibling also drops the hover cell.
    EXPECT_FLOAT_EQ(cell(r[0]), 64);
    EXPECT_FLOAT_EQ(cell(r[1]), 64);
    EXPECT_TRUE(box->checked.cV());
    EXPECT_TRUE(elsewhere->checked.cV());
    // The application may uncheck through the field.
    r[2]->checked = false;
    // Assigning the field updates the cell at once, with no tick() or render() in between.
    EXPECT_FLOAT_EQ(cell(r[2]), 64);
}

TEST_F(checkboxTest, NestedRadioButtonsFromADescriptorKeepTheLastChecked)
{
    // A checked radio button directly on the desktop: another window's group.
    radiobutton* outside = gui->addRadiobutton("outside", nullptr);
    outside->checked = true;
    std::string text = "<VYR_GUI_PROJECT><WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"p\">";
    // n0 and n2 are marked checked and n1 is not, so two buttons compete and the later one, n2,
    // must win.
    for (int i = 0; i < 3; ++i)
        text += "<WIDGET WIDGET_CLASS=\"7\" WIDGET_ID=\"n" + std::to_string(i) + "\" WIDGET_CHECKED=\""
            + (i == 1 ? "0" : "1") + "\" />";
    text += "</WIDGET></VYR_GUI_PROJECT>";
    ASSERT_TRUE(gui->openFromString(text, nullptr, "", true));
    EXPECT_TRUE(outside->checked.cV());
    EXPECT_FALSE(gui->getRadiobutton("n0")->checked.cV());
    EXPECT_FALSE(gui->getRadiobutton("n1")->checked.cV());
    EXPECT_TRUE(gui->getRadiobutton("n2")->checked.cV());
    EXPECT_EQ(gui->getRadiobutton("n2")->getParent(), gui->getWidget("p"));
    // The group works as usual afterwards.
    queue(IN::MOUSE_LEFT_DOWN, gui->getRadiobutton("n0"));
    tick();
    EXPECT_FALSE(gui->getRadiobutton("n2")->checked.cV());
}

TEST_F(checkboxTest, TopLevelRadioButtonsFromADescriptorKeepTheLastCheckedAndMovesLeaveGroupsAlone)
{
    // Two top-level radio buttons, both checked in the descriptor, ids
    // prefixed; read under a panel and on the desktop.
    const auto twoChecked = [](const std::string& a, const std::string& b) {
        return "<VYR_GUI_PROJECT><WIDGET WIDGET_CLASS=\"7\" WIDGET_ID=\"" + a
            + "\" WIDGET_CHECKED=\"1\" /><WIDGET WIDGET_CLASS=\"7\" WIDGET_ID=\"" + b
            + "\" WIDGET_CHECKED=\"1\" /></VYR_GUI_PROJECT>";
    };
    panel* host = gui->addPanel("host", nullptr);
    radiobutton* elsewhere = gui->addRadiobutton("elsewhere", nullptr);
    // Gives this button a parent of its own, so neither descriptor read below shares its group.
    elsewhere->connect(gui->addPanel("other", nullptr), true);
    elsewhere->checked = true;
    // The prefix is put before each id, so "a" is found as "p_a".
    ASSERT_TRUE(gui->openFromString(twoChecked("a", "b"), host, "p_", true));
    radiobutton* a = gui->getRadiobutton("p_a");
    radiobutton* b = gui->getRadiobutton("p_b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(b->getParent(), host);
    EXPECT_FALSE(a->checked.cV());
    EXPECT_TRUE(b->checked.cV());
    EXPECT_TRUE(elsewhere->checked.cV());

    // The second read goes to the desktop, a different group from host, so b must stay checked
    // there.
    ASSERT_TRUE(gui->openFromString(twoChecked("c", "d"), nullptr, "", true));
    radiobutton* c = gui->getRadiobutton("c");
    radiobutton* d = gui->getRadiobutton("d");
    ASSERT_TRUE(c && d);
    EXPECT_EQ(d->getParent(), gui->getDesktop());
    EXPECT_FALSE(c->checked.cV());
    EXPECT_TRUE(d->checked.cV());
    EXPECT_TRUE(b->checked.cV());

    // Moving a checked button into another group checks and unchecks
    // nothing there: only the checked field changes a group.
    widget* other = elsewhere->getParent();
    // After both moves three checked buttons sit under one parent. Code that relies on a single
    // checked button per group can't assume it after connect().
    b->connect(other, true);
    d->connect(other, true);
    EXPECT_EQ(d->getParent(), other);
    EXPECT_TRUE(elsewhere->checked.cV());
    EXPECT_TRUE(b->checked.cV());
    EXPECT_TRUE(d->checked.cV());
}

TEST_F(checkboxTest, CaptionAutosizeAddsTheIndicatorAndGap)
{
    // Each character advances 6 pixels, so the six letters of "Metric" measure 36.
    faceAdvance() = 6;
    // 13 pixels high
    ASSERT_EQ(gui->getFonts().addFont("F13", "Arial", 10, false, false), "F13");
    checkbox* c = gui->addCheckbox("c", nullptr);
    c->setIdFont("F13", true);
    c->setCaptionAutosize(std::string("Metric"), true); // 36 x 13
    // 36 + 5 + 16 gives 57. The 13-pixel text is lower than the minimum, so the height stays at
    // 16.
    EXPECT_FLOAT_EQ(c->getWidth(), 36 + 5 + 16);
    EXPECT_FLOAT_EQ(c->getHeight(), 16); // the widget minimum
    // The first two margins add to the width and the last two to the height: 57 + 5 is 62, and 13
    // + 9 is 22, now above the minimum. The caption is set again so that the size is worked out
    // with the new margins.
    c->getMargin() = widget::point4f(2, 3, 4, 5);
    c->setCaptionAutosize(std::string("Metric"), true);
    EXPECT_FLOAT_EQ(c->getWidth(), 2 + 36 + 3 + 5 + 16);
    EXPECT_FLOAT_EQ(c->getHeight(), 4 + 13 + 5);
}

} // namespace
} // namespace gui_testing
