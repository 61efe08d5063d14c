/*
 * Drives real widgets through the fixture's gui and reads back their geometry, colours, flags and
 * events. Property changes can leave work pending: tick moves the clock that fades colours and
 * delivers queued events, and render lays widgets out again and hands vertices, texts and clips to
 * the painter, which records them. A case therefore calls these before it reads a current colour
 * or a drawn position. Small recorders registered as handlers keep what an event held when it
 * arrived, because one event object can be changed on its way along a redirect chain.
 */
#include "guiTestSupport.h"

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "engine/gui/widgets/window.h"
#include "engine/system/dropFileEvent.h"

#include <array>
#include <climits>

namespace gui_testing {
namespace {

using widgetTest = guiFixture;

TEST_F(widgetTest, NewWidgetDefaultsAndClamps)
{
    widget w(win.get());
    // 0x0E03F000 holds six of the seven bits that invalidate raises, 0x3F010; the bit 0x10 is not
    // among them.
    EXPECT_EQ(w.getFlags().getMask(), 0x0E03F000);
    EXPECT_FLOAT_EQ(w.getSizeMember().x, 50);
    EXPECT_FLOAT_EQ(w.getMargin().x, 5);
    EXPECT_FLOAT_EQ(w.valueMax.cV(), 100);
    EXPECT_EQ(w.getClass(), WC_WIDGET);
    EXPECT_EQ(w.getClassColor(), WCC_CUSTOM_WIDGET);
    widget* stored = gui->addWidget("w", nullptr);
    EXPECT_TRUE(stored->getFlags().isFlagSet(widget::REFRESH_DIRTY));
    stored->setWidth(3);
    EXPECT_FLOAT_EQ(stored->getWidth(), 16);
    stored->setWidth(70000);
    EXPECT_FLOAT_EQ(stored->getWidth(), 65536);
    stored->setRect2D(0, 0, 10, 10);
    EXPECT_FLOAT_EQ(stored->getWidth(), 16);
    EXPECT_FLOAT_EQ(stored->getHeight(), 16);
}

TEST_F(widgetTest, InvalidateRaisesTheSevenBitsAndRenderConsumesThemInOrder)
{
    // Notes each step and then runs panel's own version, so the render does its normal work while
    // the order is recorded. In the bool overrides the comma expression returns what panel
    // returns.
    struct probe : panel {
        using panel::panel;
        std::vector<std::string> order;
        void doRefresh() override { order.push_back("refresh"), panel::doRefresh(); }
        void computeSizePositionChanged() override { order.push_back("size"), panel::computeSizePositionChanged(); }
        void computeOrientation() override { order.push_back("orientation"), panel::computeOrientation(); }
        void computeVChange() override { order.push_back("value"), panel::computeVChange(); }
        void _adjustVertex() override { order.push_back("vertex"), panel::_adjustVertex(); }
        bool adjustColor(const VYR::CORE::color& c) override { return order.push_back("color"), panel::adjustColor(c); }
        bool _adjustUV() override { return order.push_back("uv"), panel::_adjustUV(); }
    };
    auto* p = static_cast<probe*>(gui->addWidget("p", std::make_unique<probe>(win.get()), nullptr));
    // The first render uses up the bits left from creation; its steps are thrown away, and
    // clearing the mask makes sure that the seven bits seen below come from invalidate.
    gui->render();
    p->order.clear();
    p->getFlags().clearFlag(widget::INVALIDATE_MASK);
    p->invalidate();
    EXPECT_EQ(p->getFlags().getMask() & 0x3F010, 0x3F010);
    p->render(nullptr);
    EXPECT_EQ(p->order, (std::vector<std::string>{"refresh", "size", "orientation", "value", "vertex", "color", "uv"}));
}

TEST_F(widgetTest, PanelGridSkinCellsAndColours)
{
    // The 4 x 4 vertices form nine cells of two triangles, 54 indices in all. The first cell has
    // the corners 0, 1, 4 and 5, drawn as 5, 1, 0 and 4, 5, 0; the last index, 53, belongs to the
    // cell with the corners 10, 11, 14 and 15.
    EXPECT_EQ(gridGeometry::indices[0], 5);
    EXPECT_EQ(gridGeometry::indices[1], 1);
    EXPECT_EQ(gridGeometry::indices[2], 0);
    EXPECT_EQ(gridGeometry::indices[3], 4);
    EXPECT_EQ(gridGeometry::indices[4], 5);
    EXPECT_EQ(gridGeometry::indices[5], 0);
    EXPECT_EQ(gridGeometry::indices[53], 10);

    panel* p = gui->addPanel("p", nullptr);
    EXPECT_FLOAT_EQ(p->getWidth(), 200);
    EXPECT_FLOAT_EQ(p->getHeight(), 100);
    struct row {
        int shadow;
        float u, v;
    } rows[] = {{0, 16, 0}, {1, 0, 0}, {2, 32, 0}, {3, 192, 0}, {9, 192, 0}};
    for (const row& r : rows) {
        p->setShadow(static_cast<WIDGET_SHADOW>(r.shadow));
        EXPECT_FLOAT_EQ(p->getSkinCell().x, r.u) << r.shadow;
        EXPECT_FLOAT_EQ(p->getSkinCell().y, r.v) << r.shadow;
    }
    p->adjustUV(16, 32);
    p->setRect2D(10, 20, 100, 50);
    tick(300); // the construction fade ends
    gui->render();
    const gridGeometry& g = painter->grids.at("p");
    // A skin cell is 16 pixels of a 256 pixel texture, cut 4 pixels from each side: from u 16 the
    // lines lie at 16, 20, 28 and 32.
    const float cols[4] = {16.f / 256, 20.f / 256, 28.f / 256, 32.f / 256};
    const float rowsUv[4] = {32.f / 256, 36.f / 256, 44.f / 256, 48.f / 256};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(g.texCoords[(r * 4 + c) * 2], cols[c]);
            EXPECT_FLOAT_EQ(g.texCoords[(r * 4 + c) * 2 + 1], rowsUv[r]);
        }
    // The same 4 pixel border on the screen: x runs from 10 to 10 + 100, with the inner lines at
    // 14 and 106, so the middle stretches and the corners do not.
    const float xs[4] = {10, 14, 106, 110}, ys[4] = {20, 24, 66, 70};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(g.positions[(r * 4 + c) * 2], xs[c]);
            EXPECT_FLOAT_EQ(g.positions[(r * 4 + c) * 2 + 1], ys[r]);
        }
    // The panel colour D2D2D2FF on every vertex.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(g.colors[i * 4], 0xD2);

    p->gradient = 100;
    p->setColorNormal(VYR::CORE::color(200, 50, 0, 128));
    tick(300);
    gui->render();
    const gridGeometry& shaded = painter->grids.at("p");
    // The gradient of 100 is added to red, green and blue in the upper rows and held at 255: 200
    // becomes 255, 50 becomes 150 and 0 becomes 100. Vertex 8 starts the third row from the
    // bottom.
    EXPECT_EQ(shaded.colors[0], 200);
    EXPECT_EQ(shaded.colors[3], 128);
    EXPECT_EQ(shaded.colors[8 * 4], 255);
    EXPECT_EQ(shaded.colors[8 * 4 + 1], 150);
    EXPECT_EQ(shaded.colors[8 * 4 + 2], 100);
    // The two lower rows keep the colour, the two upper rows take the light.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(shaded.colors[i * 4 + 1], i < 8 ? 50 : 150) << "vertex " << i;
}

// Children are clipped to the rectangle inside the margins, each margin
// taken off its own side (margins are left, right, top, bottom; y grows
// upwards), and a side that margins overrun is held at 0.
TEST_F(widgetTest, ChildrenAreClippedInsideEachMarginOnItsOwnSide)
{
    // In the first row the panel at (10, 20) loses 1 + 2 of its width and 3 + 7 of its height,
    // which leaves 97 x 70 from (11, 27). In the last, 60 + 50 is more than 100 and 45 + 40 more
    // than 80, so both sides end at 0, not below.
    struct row {
        widget::point4f margin;
        clipRect clip;
    } rows[] = {
        {{1, 2, 3, 7}, {10 + 1, 20 + 7, 100 - 3, 80 - 10}},
        {{6, 0, 0, 9}, {10 + 6, 20 + 9, 100 - 6, 80 - 9}},
        {{60, 50, 45, 40}, {10 + 60, 20 + 40, 0, 0}},
    };
    panel* p = gui->addPanel("p", nullptr);
    p->setPosition(10, 20);
    p->setSize(100, 80);
    gui->addPanel("child", nullptr)->connect(p, true);
    for (const row& r : rows) {
        p->getMargin() = r.margin;
        painter->pushed.clear();
        gui->render();
        ASSERT_FALSE(painter->pushed.empty());
        const clipRect& c = painter->pushed.back(); // the panel's, inside the desktop's
        EXPECT_FLOAT_EQ(c.x, r.clip.x) << r.margin.x;
        EXPECT_FLOAT_EQ(c.y, r.clip.y) << r.margin.x;
        EXPECT_FLOAT_EQ(c.width, r.clip.width) << r.margin.x;
        EXPECT_FLOAT_EQ(c.height, r.clip.height) << r.margin.x;
    }
}

TEST_F(widgetTest, GeometryThatWasNotAcceptedIsNeverDrawn)
{
    // The painter now refuses the grids handed to it. The second render matters as much as the
    // first: a widget that took a refused upload for a finished one would try to draw it there.
    painter->acceptGrids = false;
    gui->addPanel("p", nullptr);
    painter->log.clear();
    gui->render();
    gui->render();
    EXPECT_EQ(std::count(painter->log.begin(), painter->log.end(), "draw p"), 0);
}

TEST_F(widgetTest, FadeRunsTwoHundredFiftyMillisecondsAndRestartsFromWhereItIs)
{
    panel* p = gui->addPanel("p", nullptr);
    tick(300);
    p->getFlags().setFlag(widget::HIGHLIGHTABLE);
    p->setColorHighlighted(VYR::CORE::color(0, 0, 0, 255));
    tick(300);
    const VYR::CORE::color start = p->getCurrentColor();
    p->doHighlighted();
    // Half of the 250 ms fade towards black leaves half of the red; the tolerance of 2 takes up
    // rounding.
    tick(125);
    EXPECT_NEAR(p->getCurrentColor().r, start.r / 2, 2);
    EXPECT_TRUE(p->getFlags().isFlagSet(widget::COLOR_FADING));
    p->doNormal();
    // The way back starts at about half of start.r, and 100 of 250 ms later stands near 70
    // percent. A restart from black would be at 40 percent, below the bound checked here.
    tick(100);
    EXPECT_GT(p->getCurrentColor().r, start.r / 2);
    tick(200);
    EXPECT_EQ(p->getCurrentColor(), start);
    EXPECT_FALSE(p->getFlags().isFlagSet(widget::COLOR_FADING));
}

TEST_F(widgetTest, LayoutAnchorsAndRestoresRequestedValues)
{
    panel* parent = gui->addPanel("parent", nullptr);
    parent->setRect2D(0, 0, 792, 566);
    parent->getMargin() = widget::point4f(0, 0, 0, 0);
    panel* b = gui->addPanel("b", nullptr);
    b->connect(parent, true);
    b->setSize(88, 42);
    b->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    b->getLayout().setVerticalAlignment(layout::V_TOP, -32, false);
    // 792 - 88 = 704 for the right edge, and 566 - 42 - 32 = 492 for the top, since y counts from
    // the bottom and a negative offset moves down.
    EXPECT_FLOAT_EQ(b->getPositionX(), 704);
    EXPECT_FLOAT_EQ(b->getPositionY(), 492);
    // A drawn widget whose alignment changes is drawn at its new place:
    // 566 - 42 - 132 = 392 from the bottom.
    tick(300);
    gui->render();
    EXPECT_FLOAT_EQ(painter->grids.at("b").positions[1], 492);
    b->getLayout().setVerticalAlignment(layout::V_TOP, -132, false);
    gui->render();
    EXPECT_FLOAT_EQ(painter->grids.at("b").positions[0], 704);
    EXPECT_FLOAT_EQ(painter->grids.at("b").positions[1], 392);
    b->getLayout().setHorizontalAlignment(layout::H_LEFT, 4, false);
    gui->render();
    EXPECT_FLOAT_EQ(painter->grids.at("b").positions[0], 4);

    parent->setRect2D(0, 0, 1000, 566);
    panel* w = gui->addPanel("w", nullptr);
    w->connect(parent, true);
    w->getLayout().setWidthSizeLayout(layout::W_FILL, -630, false);
    // 1000 - 630 = 370. As a percentage the offset is a share of the parent's width, so 50 gives
    // 1000 + 500, and an offset of -990 would leave 10, which is raised to the least width of 16.
    EXPECT_FLOAT_EQ(w->getWidth(), 370);
    w->getLayout().setWidthSizeLayout(layout::W_FILL, 50, true);
    EXPECT_FLOAT_EQ(w->getWidth(), 1500);
    w->getLayout().setWidthSizeLayout(layout::W_FILL, -990, false);
    EXPECT_FLOAT_EQ(w->getWidth(), 16);
    w->getLayout().setWidthSizeLayout(layout::W_HALF, 0, false);
    EXPECT_FLOAT_EQ(w->getWidth(), 500);

    panel* x = gui->addPanel("x", nullptr);
    x->connect(parent, true);
    x->setPosition(37, 5);
    x->getLayout().setHorizontalAlignment(layout::H_LEFT, 10, false);
    EXPECT_FLOAT_EQ(x->getPositionX(), 10);
    // While anchored, the widget stays at 10 but remembers the 50 it was asked for; going back to
    // H_FREE puts it there, not at the earlier 37.
    x->setPositionX(50);
    EXPECT_FLOAT_EQ(x->getPositionX(), 10);
    x->getLayout().setHorizontalAlignment(layout::H_FREE, 0, false);
    EXPECT_FLOAT_EQ(x->getPositionX(), 50);

    x->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    // A suspended layout does not follow the parent: at the new width of 500 the anchor would give
    // 300, yet the place stays at 800, from the old width and the panel's default 200.
    x->getLayout().suspended = true;
    parent->setRect2D(0, 0, 500, 566);
    EXPECT_FLOAT_EQ(x->getPositionX(), 1000 - 200);
}

// Anchoring inside a parent with four different insets (left 3, right 7,
// top 11, bottom 2): inner size 290 x 187, hand-computed places and sizes.
TEST_F(widgetTest, LayoutPlacesInsideUnequalInsets)
{
    panel* parent = gui->addPanel("parent", nullptr);
    parent->setRect2D(0, 0, 300, 200);
    parent->getMargin() = widget::point4f(3, 7, 11, 2);
    // The first row works out as x = 3 + 5 = 8 and y = 2 + 187 - 20 - 4 = 165. With hPercent or
    // vPercent the offset is a percentage of the inner size: in the last row 10 percent of 290 is
    // 29, so x = 3 + 290 - 40 + 29 = 282, and 10 percent of 187 is 18.7, so y = 2 + 187 - 20 -
    // 18.7 = 150.3.
    struct row {
        layout::HORIZONTAL_ALIGNMENT h;
        float hOffset;
        bool hPercent;
        layout::VERTICAL_ALIGNMENT v;
        float vOffset;
        bool vPercent;
        float x, y;
    } rows[] = {
        {layout::H_LEFT, 5, false, layout::V_TOP, -4, false, 8, 165},
        {layout::H_RIGHT, -5, false, layout::V_BOTTOM, 6, false, 248, 8},
        {layout::H_CENTER, 0, false, layout::V_CENTER, 0, false, 128, 85.5f},
        {layout::H_LEFT, 10, true, layout::V_BOTTOM, 10, true, 32, 20.7f},
        {layout::H_RIGHT, 10, true, layout::V_TOP, -10, true, 282, 150.3f},
    };
    int n = 0;
    for (const row& r : rows) {
        panel* w = gui->addPanel(std::string("w").append(std::to_string(n++)), nullptr);
        w->connect(parent, true);
        w->setSize(40, 20);
        w->getLayout().setHorizontalAlignment(r.h, r.hOffset, r.hPercent);
        w->getLayout().setVerticalAlignment(r.v, r.vOffset, r.vPercent);
        EXPECT_FLOAT_EQ(w->getPositionX(), r.x) << n;
        EXPECT_NEAR(w->getPositionY(), r.y, 1e-4) << n;
    }
    panel* s = gui->addPanel("s", nullptr);
    s->connect(parent, true);
    s->getLayout().setWidthSizeLayout(layout::W_FILL, -10, false);
    s->getLayout().setHeightSizeLayout(layout::HT_HALF, 10, true);
    // Filling takes 290 - 10. The percentage is of the whole inner height, also in half mode: 187
    // / 2 = 93.5 plus 10 percent of 187, 18.7, makes 112.2.
    EXPECT_FLOAT_EQ(s->getWidth(), 280);
    EXPECT_NEAR(s->getHeight(), 93.5 + 18.7, 1e-4);
    s->getLayout().setWidthSizeLayout(layout::W_HALF, 0, false);
    s->getLayout().setHeightSizeLayout(layout::HT_FILL, 0, false);
    EXPECT_FLOAT_EQ(s->getWidth(), 145);
    EXPECT_FLOAT_EQ(s->getHeight(), 187);

    // A checked checkable button anchored right is placed as if it were
    // wider by its press offset (2 pixels by default).
    button* b = gui->addButton("b", nullptr);
    ASSERT_NE(b, nullptr);
    b->connect(parent, true);
    b->setSize(40, 20);
    b->setCheckable(true);
    b->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
    EXPECT_FLOAT_EQ(b->getPositionX(), 3 + 290 - 40);
    // update() is called by hand after the value changes, and places the button at 253 - 2 = 251.
    // The last check makes sure that the offset is not 0, which would make the comparison before
    // it prove nothing.
    b->checked = true;
    b->getLayout().update();
    EXPECT_FLOAT_EQ(b->getPositionX(), 3 + 290 - 40 - b->getPressOffset().x);
    EXPECT_NE(b->getPressOffset().x, 0);
}

// Leaving a size mode for free gives back the size last asked for, also one
// set while the widget was filled; a fixed width stays while filling but is
// held to the limits; the descriptor form writes the offsets truncated
// toward zero and reads values without placing the widget.
TEST_F(widgetTest, LayoutSizeModesRestoreAndTheDescriptorForm)
{
    panel* parent = gui->addPanel("parent", nullptr);
    parent->setRect2D(0, 0, 300, 200);
    parent->getMargin() = widget::point4f(3, 7, 11, 2);
    panel* w = gui->addPanel("w", nullptr);
    w->connect(parent, true);
    w->setSize(40, 20);
    w->getLayout().setWidthSizeLayout(layout::W_FILL, -10, false);
    w->getLayout().setHeightSizeLayout(layout::HT_FILL, 0, false);
    EXPECT_FLOAT_EQ(w->getWidth(), 280);
    EXPECT_FLOAT_EQ(w->getHeight(), 187);
    w->setWidth(55); // asked for while filled
    // Free mode gives 55, the request made during filling, not the 40 from before it; the height,
    // not asked for again, returns to 20.
    w->getLayout().setWidthSizeLayout(layout::W_FREE, 0, false);
    w->getLayout().setHeightSizeLayout(layout::HT_FREE, 0, false);
    EXPECT_FLOAT_EQ(w->getWidth(), 55);
    EXPECT_FLOAT_EQ(w->getHeight(), 20);

    panel* f = gui->addPanel("f", nullptr);
    f->connect(parent, true);
    f->setSize(40, 20);
    f->getFlags().setFlag(widget::FIXED_WIDTH);
    f->getLayout().setWidthSizeLayout(layout::W_FILL, 0, false);
    EXPECT_FLOAT_EQ(f->getWidth(), 40);
    // The limit is written straight into the member, so update() is called to apply it: the fixed
    // 40 becomes 30.
    f->getMaxSize().x = 30;
    f->getLayout().update();
    EXPECT_FLOAT_EQ(f->getSizeMember().x, 30);

    panel* d = gui->addPanel("d", nullptr);
    d->connect(parent, true);
    // Fractions are lost towards zero on saving: -2.7 becomes -2, 3.9 becomes 3, 12.9 becomes 12
    // and -5.5 becomes -5, so a layout does not come back exactly as it was set.
    d->getLayout().setHorizontalAlignment(layout::H_RIGHT, -2.7f, false);
    d->getLayout().setVerticalAlignment(layout::V_CENTER, 3.9f, true);
    d->getLayout().setWidthSizeLayout(layout::W_HALF, 12.9f, true);
    d->getLayout().setHeightSizeLayout(layout::HT_FILL, -5.5f, false);
    VYR::IO::XML::xmlDocument doc;
    ASSERT_TRUE(d->getLayout().saveToXML(VYR::IO::XML::xmlElement("R").connect(&doc, true)));
    // The alignments and modes are stored as enumerator numbers, here 1 for H_RIGHT, 2 for
    // V_CENTER, 2 for W_HALF and 0 for HT_FILL. Renumbering one of these enums changes the meaning
    // of descriptors already saved.
    EXPECT_NE(doc.writeTo().find("<LAYOUT HEIGHT=\"0\" HEIGHT_OFFSET=\"-5\" HEIGHT_PERC=\"0\" HORIZONTAL=\"1\" "
                                 "HORIZONTAL_OFFSET=\"-2\" HORIZONTAL_PERC=\"0\" VERTICAL=\"2\" VERTICAL_OFFSET=\"3\" "
                                 "VERTICAL_PERC=\"1\" WIDTH=\"2\" WIDTH_OFFSET=\"12\" WIDTH_PERC=\"1\" />"),
        std::string::npos)
        << doc.writeTo();

    panel* r = gui->addPanel("r", nullptr);
    r->connect(parent, true);
    r->setRect2D(9, 8, 40, 20);
    // Names only some of the attributes: VERTICAL is left out and stays V_FREE although
    // VERTICAL_PERC is read, which shows that the two are taken separately.
    VYR::IO::XML::xmlElement e("LAYOUT");
    e.setAttribute("HORIZONTAL", 1);
    e.setAttribute("HORIZONTAL_OFFSET", -4);
    e.setAttribute("VERTICAL_PERC", 1);
    e.setAttribute("WIDTH", 0);
    e.setAttribute("WIDTH_OFFSET", 6);
    ASSERT_TRUE(r->getLayout().openFromXML(e));
    EXPECT_FLOAT_EQ(r->getPositionMember().x, 9);
    EXPECT_FLOAT_EQ(r->getSizeMember().x, 40);
    layout::HORIZONTAL_ALIGNMENT h{};
    layout::VERTICAL_ALIGNMENT v{};
    layout::WIDTH_SIZE_LAYOUT wm{};
    float offset = 0;
    bool percent = false;
    r->getLayout().getHorizontalAlignment(h, offset, percent);
    EXPECT_EQ(h, layout::H_RIGHT);
    EXPECT_FLOAT_EQ(offset, -4);
    EXPECT_FALSE(percent);
    r->getLayout().getVerticalAlignment(v, offset, percent);
    EXPECT_EQ(v, layout::V_FREE);
    EXPECT_TRUE(percent);
    r->getLayout().getWidthSizeLayout(wm, offset, percent);
    EXPECT_EQ(wm, layout::W_FILL);
    EXPECT_FLOAT_EQ(offset, 6);
    // Reading has left the widget at 9 with width 40. Now the size is worked out before the place,
    // 290 + 6 = 296 and then 3 + 290 - 296 - 4 = -7; with the old width the place would be 249.
    r->getLayout().update();
    EXPECT_FLOAT_EQ(r->getSizeMember().x, 296);
    EXPECT_FLOAT_EQ(r->getPositionMember().x, 3 + 290 - 296 - 4);
}

TEST_F(widgetTest, CaptionsGroupDigitsWithoutOverflowAndRaiseOneEvent)
{
    panel* p = gui->addPanel("p", nullptr);
    eventLog log;
    log.listen(p, {35});
    p->setCaption(1234567, '.', true);
    EXPECT_EQ(p->getCaption(), "1.234.567");
    EXPECT_EQ(log.types.size(), 1u);
    // INT_MIN has no positive counterpart in int, so its digits cannot be had by negating the
    // value first. 999 stays without a separator, and -1000 has none directly after the sign.
    struct row {
        int v;
        const char* text;
    } rows[] = {{-1000, "-1,000"}, {999, "999"}, {0, "0"}, {INT_MIN, "-2,147,483,648"}, {INT_MAX, "2,147,483,647"}};
    for (const row& r : rows)
        EXPECT_EQ(widget::groupDigits(r.v, ','), r.text);
    EXPECT_EQ(widget::floatText(3.14159f), "3.142");
    EXPECT_EQ(widget::floatText(-0.5f), "-0.500");

    label* sub = gui->addLabel("sub", nullptr);
    p->setCaptionWidget(sub);
    p->setCaption(std::string("quiet"), false);
    EXPECT_EQ(sub->getCaption(), "quiet");
    EXPECT_EQ(log.types.size(), 1u);

    // The whole caption has to be a number, with spaces around it allowed. 12abc does not count as
    // 12 but gives the fallback, 7 in this test.
    struct numberRow {
        const char* caption;
        int asInt;
    } numbers[] = {{"42", 42}, {" 12 ", 12}, {"42 px", 7}, {"", 7}, {"abc", 7}, {"12abc", 7}};
    for (const numberRow& n : numbers) {
        p->setCaption(std::string(n.caption), false);
        EXPECT_EQ(p->getCaption2Int(7), n.asInt) << n.caption;
    }
    p->setCaption(std::string("1e3"), false);
    EXPECT_DOUBLE_EQ(p->getCaption2Double(0), 1000);
}

TEST_F(widgetTest, AutosizeAndLabels)
{
    panel* p = gui->addPanel("p", nullptr);
    p->setIdFont("ID_FONT1", false);
    // The text measures 21 x 11, and the default margins of 5 add 10 each way, giving 31 x 21. A
    // single letter is 7 wide and gives 17, just over the least width.
    p->setCaptionAutosize(std::string("abc"), false); // 21 x 11
    EXPECT_FLOAT_EQ(p->getWidth(), 31);
    EXPECT_FLOAT_EQ(p->getHeight(), 21);
    p->setCaptionAutosize(std::string("a"), false);
    EXPECT_FLOAT_EQ(p->getWidth(), 17);
    EXPECT_FLOAT_EQ(p->getHeight(), 21);

    label* l = gui->addLabel("l", nullptr);
    EXPECT_EQ(l->getCaption(), "label");
    // The label has no margins: five letters of 7 make 35, and the text height of 11 is raised to
    // the least size of 16.
    EXPECT_FLOAT_EQ(l->getWidth(), 35);
    EXPECT_FLOAT_EQ(l->getHeight(), 16);
    l->setPosition(20, 30);
    painter->texts.clear();
    gui->render();
    ASSERT_FALSE(painter->texts.empty());
    EXPECT_EQ(painter->texts.back().text, "label");
    EXPECT_EQ(painter->texts.back().c, VYR::CORE::color(6, 6, 6, 255));

    separator* s = gui->addSeparator("s", nullptr);
    // A horizontal separator keeps its thickness of 16 although 40 is asked for. Turning it
    // upright fixes the width instead and moves the skin cell from 64 to 80, which a shadow then
    // leaves as it is.
    s->setHeight(40);
    EXPECT_FLOAT_EQ(s->getHeight(), 16);
    s->setWidth(300);
    EXPECT_FLOAT_EQ(s->getWidth(), 300);
    EXPECT_FLOAT_EQ(s->getSkinCell().x, 64);
    s->setOrientation(WO_VERTICAL);
    EXPECT_FLOAT_EQ(s->getWidth(), 16);
    EXPECT_FLOAT_EQ(s->getSkinCell().x, 80);
    s->setShadow(static_cast<WIDGET_SHADOW>(1));
    EXPECT_FLOAT_EQ(s->getSkinCell().x, 80);
}

// A child clipped by its parent on each side in turn: the child reaches
// out of the parent (300, 300, 100 x 100) to the left, right, below and
// above, and is hit only where both overlap, edges included.
TEST_F(widgetTest, AChildIsHitOnlyInsideItsParentOnEverySide)
{
    panel* parent = gui->addPanel("parent", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    parent->setRect2D(300, 300, 100, 100);
    child->connect(parent, true);
    // The first child covers x 250 to 350 and the parent 300 to 400. At 300 the point lies on the
    // parent's left edge and hits; at 280 it is inside the child but outside the parent, so the
    // search ends at the desktop.
    struct row {
        float x, y; // child position relative to the parent
        float inX, inY, outX, outY;
    } rows[] = {
        {-50, 10, 300, 350, 280, 350}, // reaches out to the left
        {50, 10, 400, 350, 420, 350},  // to the right
        {10, -50, 350, 300, 350, 280}, // below
        {10, 50, 350, 400, 350, 420},  // above
    };
    for (const row& r : rows) {
        child->setRect2D(r.x, r.y, 100, 100);
        EXPECT_TRUE(child->isInRect(r.inX, r.inY)) << r.x << "," << r.y;
        EXPECT_FALSE(child->isInRect(r.outX, r.outY)) << r.x << "," << r.y;
        EXPECT_EQ(gui->getWidgetBelowMouse(r.inX, r.inY), child) << r.x << "," << r.y;
        EXPECT_EQ(gui->getWidgetBelowMouse(r.outX, r.outY), gui->getDesktop()) << r.x << "," << r.y;
    }
    // A child wholly outside its parent is hit nowhere.
    child->setRect2D(200, 0, 50, 50);
    EXPECT_FALSE(child->isInRect(525, 325));
}

TEST_F(widgetTest, TreeOperationsPlaceAndFindWidgets)
{
    panel* parent = gui->addPanel("parent", nullptr);
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    label* c = gui->addLabel("c", nullptr);
    label* d = gui->addLabel("d", nullptr);
    // A successful connect returns the widget itself. From a alone, b goes before a, c after b and
    // d after a, which gives the order b, c, a, d.
    ASSERT_EQ(a->connect(parent, true), a);
    EXPECT_EQ(b->connectBefore(parent, a, true), b);
    EXPECT_EQ(c->connectAfter("parent", "b", true), c);
    EXPECT_EQ(d->connectAfter(parent, a, true), d);
    EXPECT_EQ(parent->getChildren(), (std::vector<widget*>{b, c, a, d}));
    // A missing parent or sibling puts the widget on the desktop.
    EXPECT_EQ(d->connectBefore("parent", "missing", true), nullptr);
    EXPECT_EQ(d->getParent(), gui->getDesktop());
    EXPECT_EQ(d->connect("missing", true), nullptr);
    EXPECT_EQ(d->getParent(), gui->getDesktop());

    // The vector starts with a stale entry, so the result also shows that getChild empties it
    // before it collects.
    std::vector<widget*> labels{a};
    parent->getChild(WC_LABEL, labels);
    EXPECT_EQ(labels, (std::vector<widget*>{c}));
    parent->getChild(WC_PANEL, labels);
    EXPECT_EQ(labels, (std::vector<widget*>{b, a}));
    EXPECT_EQ(c->isChildOfClassId(WC_PANEL), parent);
    EXPECT_EQ(c->isChildOfClassId(WC_CANVAS), gui->getDesktop());
    EXPECT_EQ(parent->isChildOfClassId(WC_PANEL), nullptr); // never the widget itself
    EXPECT_EQ(c->isChildOfClassId(WC_BUTTON), nullptr);

    parent->setRect2D(30, 40, 300, 200);
    a->setRect2D(7, 11, 50, 60);
    EXPECT_EQ(a->getAbsolutePos(), widget::point3f(37, 51, 0));
    EXPECT_EQ(a->getAbsoluteParentPos(), widget::point3f(30, 40, 0));
    EXPECT_EQ(a->getParentSize(), widget::point3f(300, 200, 1));
    EXPECT_EQ(parent->getParentSize(), widget::point3f(800, 600, 1)); // the desktop's
    EXPECT_EQ(gui->getDesktop()->getParentSize(), widget::point3f(800, 600, 0));

    // A redirect to a GUI window goes to its client area.
    VYR::GUI::window* w = gui->addWindow("win", nullptr);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(a->setRedirect(w));
    EXPECT_EQ(a->getRedirect(), static_cast<widget*>(w->getDesktop()));

    // Closing the open pop-up makes the controller forget it.
    gui->getSchedule().setPopUp(b);
    b->close();
    EXPECT_FALSE(b->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);
}

TEST_F(widgetTest, SetValuesNotifiesEveryFieldEvenWhenNothingChanged)
{
    panel* p = gui->addPanel("p", nullptr);
    // Uses up the flags set at creation, so that VALUE_DIRTY below can come only from setValues.
    tick();
    gui->render();
    eventLog log;
    log.listen(p, {39});
    p->setValues(static_cast<WIDGET_VALUE_TYPE>(1), 0, 0, 100); // the values it has
    EXPECT_EQ(log.types.size(), 1u);
    EXPECT_TRUE(p->getFlags().isFlagSet(widget::VALUE_DIRTY));
    EXPECT_EQ(p->getValueType(), 1);
    p->setValues(static_cast<WIDGET_VALUE_TYPE>(0), 3, -2, 9);
    EXPECT_EQ(log.types.size(), 2u);
    EXPECT_FLOAT_EQ(p->value.cV(), 3);
    EXPECT_FLOAT_EQ(p->valueMin.cV(), -2);
    EXPECT_FLOAT_EQ(p->valueMax.cV(), 9);
}

// The destroy event goes along the redirect chain, each step with the
// widget before it as source, also to a disabled link; a private part
// raises none.
TEST_F(widgetTest, DestroyEventTravelsTheRedirectChain)
{
    panel* w1 = gui->addPanel("w1", nullptr);
    panel* w2 = gui->addPanel("w2", nullptr);
    panel* w3 = gui->addPanel("w3", nullptr);
    panel* hidden = gui->addPanel("hidden", nullptr);
    w1->setRedirect(w2);
    w2->setRedirect(w3);
    hidden->setRedirect(w3);
    hidden->getFlags().setFlag(widget::PRIVATE);
    w2->enabled = false;
    eventLog l1, l2, l3;
    l1.listen(w1, {40});
    l2.listen(w2, {40});
    l3.listen(w3, {40});
    gui->erase("hidden");
    EXPECT_TRUE(l3.types.empty());
    gui->erase("w1");
    EXPECT_EQ(l1.types, std::vector<int>{40});
    ASSERT_EQ(l2.types, std::vector<int>{40});
    EXPECT_EQ(l2.sources[0], w1);
    EXPECT_EQ(l2.targets[0], w2);
    ASSERT_EQ(l3.types, std::vector<int>{40});
    // The source is the link before, not the widget whose end started the event: w3 sees w2,
    // although w1 was erased and w2 is disabled.
    EXPECT_EQ(l3.sources[0], w2);
    // The logs are locals and end with the test body, while w2 and w3 still belong to the gui.
    // Left registered, the handlers could be called on logs that no longer exist when these two
    // are destroyed.
    for (widget* w : {static_cast<widget*>(w2), static_cast<widget*>(w3)})
        w->unRegisterAllInputEventCallBack(IN::WIDGET_DESTROY);
}

// The caption's text box: the absolute position and each margin truncated
// separately, the margins taken off their own sides.
TEST_F(widgetTest, CaptionBoxLiesInsideTheMarginsOnTheirOwnSides)
{
    panel* parent = gui->addPanel("parent", nullptr);
    parent->setRect2D(100, 200, 400, 300);
    panel* p = gui->addPanel("p", nullptr);
    p->connect(parent, true);
    p->setRect2D(10.5f, 20.75f, 100.9f, 50.5f);
    p->getMargin() = widget::point4f(1.5f, 2.5f, 3.25f, 4.75f); // left, right, top, bottom
    // The margins are written through a reference, so the widget is told that its geometry
    // changed; render then works the text box out.
    p->sizePositionChanged();
    gui->render();
    const auto& r = p->getCaptionText().getTextRect();
    // 100 + 10.5 gives 110 and the margin 1.5 gives 1, so the text starts at 111. Truncating the
    // sum once would give 112. In the same way y is 220 + 4 = 224, not the 225 of 200 + 20.75 +
    // 4.75.
    EXPECT_EQ(r.x, 110 + 1);
    EXPECT_EQ(r.y, 220 + 4);
    EXPECT_EQ(r.z, 100 - 4);    // width less left and right
    EXPECT_EQ(r.w, 50 - 3 - 4); // height less top and bottom
}

TEST_F(widgetTest, IconIdsAndClassColours)
{
    widget w(win.get());
    struct row {
        int icon;
        const char* id;
    } rows[]
        = {{0, "GUI_AXIS_ICON"}, {9, "GUI_FILE_SAVE_AS_ICON"}, {13, "GUI_LIST_REMOVE_ICON"}, {14, "GUI_MOUSE_ICON"},
            {22, "GUI_ARROW_LEFT_ICON"}, {25, "GUI_ARROW_DOWN_ICON"}, {26, "GUI_NULL_ICON"}, {27, ""}, {-1, ""}};
    for (const row& r : rows)
        EXPECT_EQ(w.iconToIdTexture(static_cast<GUI_ICON>(r.icon)), r.id) << r.icon;

    // A colour class takes its own row for the widget and row TEXT for the
    // text, each in the order normal, highlighted, disabled, down.
    panel* p = gui->addPanel("p", nullptr);
    p->setjustColor(WCC_BUTTON_CLOSE);
    EXPECT_EQ(p->getClassColor(), WCC_BUTTON_CLOSE);
    EXPECT_EQ(p->getColorNormal(), VYR::CORE::color(0xFF, 0x59, 0x59, 0xFF));
    EXPECT_EQ(p->getColorHighlighted(), VYR::CORE::color(0xFF, 0xAA, 0xAA, 0xFF));
    EXPECT_EQ(p->getColorDisabled(), VYR::CORE::color(0x41, 0x41, 0x41, 0xFF));
    EXPECT_EQ(p->getColorDown(), VYR::CORE::color(0xFF, 0x7F, 0x7F, 0xFF));
    EXPECT_EQ(p->getTextColorNormal(), VYR::CORE::color(0x06, 0x06, 0x06, 0xFF));
    EXPECT_EQ(p->getTextColorHighlighted(), VYR::CORE::color(0xFF, 0xFF, 0xFF, 0xFF));
    EXPECT_EQ(p->getTextColorDisabled(), VYR::CORE::color(0x9D, 0x9D, 0x9D, 0xFF));
    EXPECT_EQ(p->getTextColorDown(), VYR::CORE::color(0xFF, 0xFF, 0xFF, 0xFF));
    tick(300);
    EXPECT_EQ(p->getCurrentColor(), VYR::CORE::color(0xFF, 0x59, 0x59, 0xFF));
    // A disabled widget fades to its class's disabled colour.
    p->enabled = false;
    // The class is set while the widget is disabled, so the fade runs to the third colour of its
    // row, not to the first; the caption text does the same with its own row.
    p->setjustColor(WCC_BUTTON);
    tick(300);
    EXPECT_EQ(p->getCurrentColor(), VYR::CORE::color(0x41, 0x41, 0x41, 0xFF));
    EXPECT_EQ(p->getCaptionText().textColor.cV(), VYR::CORE::color(0x9D, 0x9D, 0x9D, 0xFF));
}

// Autosize takes each margin on its own axis; font and text-colour
// changes reach the followers and the caption widget.
TEST_F(widgetTest, AutosizeMarginsAndFollowers)
{
    panel* p = gui->addPanel("p", nullptr);
    p->setIdFont("ID_FONT1", false);
    p->getMargin() = widget::point4f(1, 2, 3, 4);
    p->setCaptionAutosize(std::string("abc"), false); // 21 x 11
    // Left and right go to the width, 1 + 21 + 2 = 24, top and bottom to the height, 3 + 11 + 4 =
    // 18. Both lie above 16, so the least size does not hide a margin that went to the wrong axis.
    EXPECT_FLOAT_EQ(p->getWidth(), 1 + 21 + 2);
    EXPECT_FLOAT_EQ(p->getHeight(), 3 + 11 + 4);
    // Without a font only the caption changes.
    panel* bare = gui->addPanel("bare", nullptr);
    bare->setCaptionAutosize(std::string("abcdef"), false);
    EXPECT_EQ(bare->getCaption(), "abcdef");
    EXPECT_FLOAT_EQ(bare->getWidth(), 200);

    panel* fontFollower = gui->addPanel("ff", nullptr);
    panel* colourFollower = gui->addPanel("cf", nullptr);
    label* shown = gui->addLabel("shown", nullptr);
    p->addFontFollower(fontFollower);
    p->addTextColorFollower(colourFollower);
    p->setCaptionWidget(shown);
    eventLog fonts;
    fonts.listen(fontFollower, {36});
    // Changes text and font together; the font goes on to the follower and the caption widget. It
    // raises no event on the follower, so the single 36 in fonts comes from setIdFont with true.
    ASSERT_TRUE(p->setCaption("x", "F2", "Arial", 10, false, false, false));
    EXPECT_EQ(fontFollower->getIdFont(), "F2");
    EXPECT_EQ(shown->getIdFont(), "F2");
    p->setIdFont("ID_FONT1", true);
    EXPECT_EQ(fontFollower->getIdFont(), "ID_FONT1");
    EXPECT_EQ(shown->getIdFont(), "ID_FONT1");
    EXPECT_EQ(fonts.types, std::vector<int>{36});

    const VYR::CORE::color teal(0, 128, 128, 255), plum(128, 0, 128, 255);
    p->setTextColorNormal(teal);
    p->setTextColorDown(plum);
    EXPECT_EQ(colourFollower->getTextColorNormal(), teal);
    EXPECT_EQ(shown->getTextColorNormal(), teal);
    EXPECT_EQ(colourFollower->getTextColorDown(), plum);
    EXPECT_NE(fontFollower->getTextColorNormal(), teal);
    tick(300);
    EXPECT_EQ(colourFollower->getCaptionText().textColor.cV(), teal);

    // A button's caption label follows the button's text colour.
    button* b = gui->addButton("b", nullptr);
    b->setTextColorNormal(plum);
    tick(300);
    EXPECT_EQ(b->getCaptionLabel()->getTextColorNormal(), plum);
    EXPECT_EQ(b->getCaptionLabel()->getCaptionText().textColor.cV(), plum);

    struct row {
        const char* caption;
        float value;
    } rows[] = {{"2.5", 2.5f}, {" -0.25 ", -0.25f}, {"2.5f", 9}, {"", 9}};
    for (const row& r : rows) {
        p->setCaption(std::string(r.caption), false);
        EXPECT_FLOAT_EQ(p->getCaption2Float(9), r.value) << r.caption;
    }
    p->setCaptionAutosize(2.0f / 3, false);
    EXPECT_EQ(p->getCaption(), "0.667");
    p->setCaption(-12345, false);
    EXPECT_EQ(p->getCaption(), "-12345");
}

TEST_F(widgetTest, TextEditLookSeparatorsAndLabelDefaults)
{
    panel* p = gui->addPanel("p", nullptr);
    p->setSkinAsTextEdit();
    EXPECT_EQ(p->getClassColor(), WCC_INPUT_AREA);
    EXPECT_EQ(p->getColorHighlighted(), VYR::CORE::color(0x81, 0x81, 0x81, 0xFF));
    EXPECT_FLOAT_EQ(p->getSkinCell().x, 96);
    EXPECT_FLOAT_EQ(p->getSkinCell().y, 0);
    // Without SHADOW_ALLOWED the cell stays whatever the shadow.
    p->getFlags().clearFlag(widget::SHADOW_ALLOWED);
    p->setShadow(static_cast<WIDGET_SHADOW>(3));
    EXPECT_FLOAT_EQ(p->getSkinCell().x, 96);

    separator* s = gui->addSeparator("s", nullptr);
    EXPECT_EQ(s->getClassColor(), WCC_SEPARATOR);
    EXPECT_TRUE(s->getFlags().isFlagSet(widget::FIXED_HEIGHT));
    EXPECT_FALSE(s->getFlags().isFlagSet(widget::FIXED_WIDTH));
    s->setRect2D(5, 6, 300, 40);
    EXPECT_FLOAT_EQ(s->getWidth(), 300);
    EXPECT_FLOAT_EQ(s->getHeight(), 16);
    EXPECT_FLOAT_EQ(s->getPositionX(), 5);
    s->setOrientation(WO_VERTICAL);
    EXPECT_TRUE(s->getFlags().isFlagSet(widget::FIXED_WIDTH));
    EXPECT_FALSE(s->getFlags().isFlagSet(widget::FIXED_HEIGHT));
    EXPECT_FLOAT_EQ(s->getWidth(), 16);
    // The 300 of the horizontal length is not carried over: the upright separator starts at 16 x
    // 16 and takes its length from the next setSize.
    EXPECT_FLOAT_EQ(s->getHeight(), 16);
    s->setSize(90, 250);
    EXPECT_FLOAT_EQ(s->getWidth(), 16);
    EXPECT_FLOAT_EQ(s->getHeight(), 250);
    EXPECT_FLOAT_EQ(s->getSkinCell().y, 32);

    label* l = gui->addLabel("l", nullptr);
    EXPECT_EQ(l->getClass(), WC_LABEL);
    EXPECT_EQ(l->getClassColor(), WCC_CUSTOM_WIDGET);
    EXPECT_EQ(l->getIdFont(), "ID_FONT1");
    EXPECT_EQ(l->getMargin(), widget::point4f(0, 0, 0, 0));
    EXPECT_FLOAT_EQ(l->getPositionX(), 0);
    EXPECT_FLOAT_EQ(l->getPositionY(), 0);
}

TEST_F(widgetTest, DelegatesRegisteredTwiceRunTwiceAndUnregisterOneAtATime)
{
    panel* p = gui->addPanel("p", nullptr);
    eventLog log;
    auto d = log.handler();
    // One delegate is entered twice, and both entries are kept: the first click runs it twice.
    // Taking it out removes one entry, so the second click adds one call and the total is 3.
    p->registerInputEventCallBack(IN::MOUSE_LEFT_CLICK, d);
    p->registerInputEventCallBack(IN::MOUSE_LEFT_CLICK, d);
    p->registerInputEventCallBack(static_cast<IN::EVENT_TYPE>(47), d);
    queue(IN::MOUSE_LEFT_CLICK, p);
    tick();
    EXPECT_EQ(log.types.size(), 2u);
    p->unRegisterInputEventCallBack(IN::MOUSE_LEFT_CLICK, d);
    queue(IN::MOUSE_LEFT_CLICK, p);
    tick();
    EXPECT_EQ(log.types.size(), 3u);
    // Unregistering all takes every type's handlers, not only the first's.
    p->registerInputEventCallBack(IN::MOUSE_MOVE_ENTER, d);
    p->unRegisterAllInputEventCallBack();
    queue(IN::MOUSE_MOVE_ENTER, p);
    queue(IN::MOUSE_LEFT_CLICK, p);
    tick();
    EXPECT_EQ(log.types.size(), 3u);

    // Widget events along the chain skip a disabled link.
    panel* w2 = gui->addPanel("w2", nullptr);
    panel* w3 = gui->addPanel("w3", nullptr);
    p->setRedirect(w2);
    w2->setRedirect(w3);
    w2->enabled = false;
    eventLog l2, l3;
    l2.listen(w2, {35});
    l3.listen(w3, {35});
    // w2 hears nothing, yet w3 gets w2 as its source: a disabled link is passed over for delivery
    // but still counts as the step before.
    p->setCaption(std::string("x"), true);
    EXPECT_TRUE(l2.types.empty());
    ASSERT_EQ(l3.types.size(), 1u);
    EXPECT_EQ(l3.sources[0], w2);
}

// A held state ignores doNormal and doDown until the owner clears it;
// states reach the children only with PROPAGATE_STATE; enabling and
// disabling recolour the whole subtree to normal or disabled.
TEST_F(widgetTest, StateFadesHoldPropagateAndFollowEnabling)
{
    const VYR::CORE::color normal(200, 200, 200, 255), high(250, 250, 100, 255), down(60, 60, 60, 255),
        off(120, 0, 0, 255);
    // Gives a panel four colours that differ from one another, so the current colour alone tells
    // its state, and the two flags that let it take part in highlighting and pressing.
    auto dress = [&](panel* p) {
        p->getFlags().setFlag(widget::HIGHLIGHTABLE);
        p->getFlags().setFlag(widget::PRESSABLE);
        p->setColorNormal(normal);
        p->setColorHighlighted(high);
        p->setColorDown(down);
        p->setColorDisabled(off);
    };
    panel* parent = gui->addPanel("parent", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    panel* grand = gui->addPanel("grand", nullptr);
    child->connect(parent, true);
    grand->connect(child, true);
    for (panel* p : {parent, child, grand})
        dress(p);
    tick(300);

    child->doDown();
    tick(300);
    EXPECT_EQ(child->getCurrentColor(), down);
    // While the flag is set doNormal has no effect, even after a full 300 ms; once it is cleared
    // the same call works.
    child->getFlags().setFlag(widget::FORCED_HIGHLIGHT);
    child->doNormal();
    tick(300);
    EXPECT_EQ(child->getCurrentColor(), down);
    child->getFlags().clearFlag(widget::FORCED_HIGHLIGHT);
    child->doNormal();
    tick(260);
    EXPECT_EQ(child->getCurrentColor(), normal);

    // Without PROPAGATE_STATE the children keep their colours.
    parent->doHighlighted();
    tick(300);
    EXPECT_EQ(parent->getCurrentColor(), high);
    EXPECT_EQ(child->getCurrentColor(), normal);
    // The child needs the flag as well, because each level decides for itself whether its own
    // children are told; with the parent's alone grand would not change.
    parent->getFlags().setFlag(widget::PROPAGATE_STATE);
    child->getFlags().setFlag(widget::PROPAGATE_STATE);
    parent->doHighlighted();
    tick(300);
    EXPECT_EQ(grand->getCurrentColor(), high);
    // doDown stays with the widget.
    parent->doDown();
    tick(300);
    EXPECT_EQ(parent->getCurrentColor(), down);
    EXPECT_EQ(child->getCurrentColor(), high);
    // A widget neither highlightable nor pressable ignores doNormal.
    grand->getFlags().clearFlag(widget::HIGHLIGHTABLE);
    grand->getFlags().clearFlag(widget::PRESSABLE);
    // The call runs down through child, which goes back to normal, to grand, which ignores it and
    // keeps the highlight. That leftover colour is what the enabling part below starts from.
    parent->doNormal();
    tick(300);
    EXPECT_EQ(child->getCurrentColor(), normal);
    EXPECT_EQ(grand->getCurrentColor(), high);

    // Disabled, every descendant takes its disabled colour; enabled again,
    // its normal one, not the highlighted one it had.
    parent->enabled = false;
    tick(300);
    EXPECT_EQ(child->getCurrentColor(), off);
    EXPECT_EQ(grand->getCurrentColor(), off);
    grand->doHighlighted(); // disabled: nothing
    parent->enabled = true;
    tick(300);
    EXPECT_EQ(child->getCurrentColor(), normal);
    EXPECT_EQ(grand->getCurrentColor(), normal);
}

// Turns each drop into one line of text at the moment it arrives: own name, target, source and the
// position cut to whole numbers, with - for a missing widget. The event goes on to the next link
// and is changed there, so a kept pointer would show the last state.
struct dropLog {
    std::vector<std::string> seen;
    std::string name;
    void onDrop(IN::dropFileEvent* e)
    {
        seen.push_back(name + " " + (e->widget ? e->widget->getId() : "-") + " "
            + (e->sourceWidget ? e->sourceWidget->getId() : "-") + " " + std::to_string(static_cast<int>(e->x)) + ","
            + std::to_string(static_cast<int>(e->y)));
    }
};

// A drop reaches each widget of the chain once, in order, each making the
// position its own when it has RELATIVE_EVENTS, and a disabled link too.
TEST_F(widgetTest, DropsTravelTheRedirectChainOnceEach)
{
    panel* w1 = gui->addPanel("w1", nullptr);
    panel* w2 = gui->addPanel("w2", nullptr);
    panel* w3 = gui->addPanel("w3", nullptr);
    w2->setPosition(100, 50);
    w3->setPosition(10, 20);
    w2->getFlags().setFlag(widget::RELATIVE_EVENTS);
    w3->getFlags().setFlag(widget::RELATIVE_EVENTS);
    w1->setRedirect(w2);
    w2->setRedirect(w3);
    w2->enabled = false;
    std::vector<std::string> seen;
    dropLog l1{{}, "1"}, l2{{}, "2"}, l3{{}, "3"};
    auto d1 = IN::dropFileEventDelegate::fromMethod<&dropLog::onDrop>(&l1);
    auto d2 = IN::dropFileEventDelegate::fromMethod<&dropLog::onDrop>(&l2);
    auto d3 = IN::dropFileEventDelegate::fromMethod<&dropLog::onDrop>(&l3);
    w1->registerDropFileEventCallBack(d1);
    w2->registerDropFileEventCallBack(d2);
    w3->registerDropFileEventCallBack(d3);
    VYR::SYSTEM::sharedPointer<IN::dropFileEvent> e(new IN::dropFileEvent(w1, nullptr));
    e->x = 130;
    e->y = 70;
    // w1 is not relative and takes (130, 70) as it is. w2 at (100, 50) makes it (30, 20) and w3 at
    // (10, 20) takes its own position off that, giving (20, 0): one event is passed along and the
    // offsets add up.
    w1->invokedropFileEventDelegate(e);
    EXPECT_EQ(l1.seen, std::vector<std::string>{"1 w1 - 130,70"});
    EXPECT_EQ(l2.seen, std::vector<std::string>{"2 w2 w1 30,20"});
    EXPECT_EQ(l3.seen, std::vector<std::string>{"3 w3 w2 20,0"});
    w3->unRegisterDropFileEventCallBack(d3);
    // The event keeps the position the first trip left in it, so this second trip is good for
    // counting calls only.
    w1->invokedropFileEventDelegate(e);
    EXPECT_EQ(l3.seen.size(), 1u);
}

// An event delivered with its redirect chain (the tooltip's and the toolbox
// click's way): each link gets a fresh copy of the event as the first
// widget left it, so a relative link takes off only its own position, and
// the caller's event keeps its target. One event passed down the chain
// gave w3 (19, -2) and left the caller's event aimed at w3.
TEST_F(widgetTest, RedirectedEventsAreFreshCopiesOfTheFirstDelivery)
{
    panel* w1 = gui->addPanel("w1", nullptr);
    panel* w2 = gui->addPanel("w2", nullptr);
    panel* w3 = gui->addPanel("w3", nullptr);
    w1->setPosition(100, 50);
    w2->setPosition(10, 20);
    w3->setPosition(1, 2);
    for (panel* w : {w1, w2, w3})
        w->getFlags().setFlag(widget::RELATIVE_EVENTS);
    w1->setRedirect(w2);
    w2->setRedirect(w3);
    eventLog l1, l2, l3;
    l1.listen(w1, {IN::TOOLBOX_CLICK});
    l2.listen(w2, {IN::TOOLBOX_CLICK});
    l3.listen(w3, {IN::TOOLBOX_CLICK});
    // Built as a left click and delivered as TOOLBOX_CLICK: the type is overwritten on delivery,
    // which the last checks read from the caller's event.
    widget::eventPointer e(new IN::inputEvent(IN::MOUSE_LEFT_CLICK, w1, nullptr, 130, 70, 0, 0, 0));
    w1->invokeDelegateAndRedirect(IN::TOOLBOX_CLICK, e);
    ASSERT_EQ(l1.types.size(), 1u);
    ASSERT_EQ(l2.types.size(), 1u);
    ASSERT_EQ(l3.types.size(), 1u);
    // w1 turns (130, 70) into (30, 20). w2 takes (10, 20) off a copy of that and gets (20, 0); w3
    // takes (1, 2) off another copy and gets (29, 18).
    EXPECT_EQ((std::vector<float>{l1.xs[0], l1.ys[0]}), (std::vector<float>{30, 20}));
    EXPECT_EQ((std::vector<float>{l2.xs[0], l2.ys[0]}), (std::vector<float>{20, 0}));
    EXPECT_EQ((std::vector<float>{l3.xs[0], l3.ys[0]}), (std::vector<float>{29, 18}));
    EXPECT_EQ(l2.targets[0], w2);
    EXPECT_EQ(l2.sources[0], w1);
    EXPECT_EQ(l3.targets[0], w3);
    EXPECT_EQ(l3.sources[0], w2);
    EXPECT_EQ(l3.types[0], IN::TOOLBOX_CLICK);
    // The caller's event as the first delivery left it.
    EXPECT_EQ(e->widget, w1);
    EXPECT_EQ(e->sourceWidget, nullptr);
    EXPECT_EQ(e->type, IN::TOOLBOX_CLICK);
    EXPECT_FLOAT_EQ(e->x, 30);
    EXPECT_FLOAT_EQ(e->y, 20);
}

// A change inside a widget asks for its own rectangle alone to be drawn
// again, rounded outwards to whole pixels; the whole window while the
// widget or an ancestor waits to be laid out again (its last rectangle
// may be gone), or inside a canvas that draws off screen.
TEST_F(widgetTest, ARefreshOfAWidgetsAreaAsksForItsRectangleAlone)
{
    panel* parent = gui->addPanel("parent", nullptr);
    panel* p = gui->addPanel("p", nullptr);
    p->connect(parent, true);
    parent->setPosition(100, 50);
    p->setRect2D(10.5f, 20.25f, 30, 40.5f);
    gui->render();
    // Clears what earlier changes asked for, so that takeRenderArea reports this one request. A
    // false result stands for the whole window and becomes four times -1 here.
    auto asked = [&](widget* w) {
        win->dirtyRender = false;
        win->wholeFrame = false;
        w->refreshArea();
        std::array<int, 4> r{};
        const bool area = win->takeRenderArea(r[0], r[1], r[2], r[3]);
        EXPECT_TRUE(win->dirtyRender);
        return area ? r : std::array<int, 4>{-1, -1, -1, -1};
    };
    const std::array<int, 4> whole{-1, -1, -1, -1};
    // Across, 110.5 to 140.5 widens to 110 to 141, which is 31; upwards, 70.25 to 110.75 widens to
    // 70 to 111, which is 41.
    EXPECT_EQ(asked(p), (std::array<int, 4>{110, 70, 31, 41}));
    // Moving the parent leaves p's own values alone, but p's place in the window is out of date
    // until the next render.
    parent->setPosition(120, 50);
    EXPECT_EQ(asked(p), whole);
    gui->render();
    EXPECT_EQ(asked(p), (std::array<int, 4>{130, 70, 31, 41}));
    canvas* offScreen = gui->addCanvas("offScreen", nullptr);
    ASSERT_NE(offScreen, nullptr);
    parent->disconnectFromAllMaster();
    parent->connect(offScreen, true);
    offScreen->setTarget(2, "RT");
    gui->render();
    EXPECT_EQ(asked(p), whole);
}

// What a selection handler reads of its target's SELECTED flag.
struct selectionReader {
    std::vector<std::string> seen;
    void onEvent(const IN::inputEvent* e)
    {
        // The flag has to be read inside the handler. After both calls have returned it would show
        // the final state and say nothing about whether it was set before or after the handlers
        // ran.
        const bool selected = e->widget && e->widget->getFlags().isFlagSet(widget::SELECTED);
        seen.push_back(std::to_string(e->type) + (selected ? " selected" : " not selected"));
    }
};

// Checked and unchecked along the chain follow the value of the widget
// that changed; selection marks only items.
TEST_F(widgetTest, CheckedEventsFollowTheRaisingWidgetAlongTheChain)
{
    panel* w1 = gui->addPanel("w1", nullptr);
    panel* w2 = gui->addPanel("w2", nullptr);
    panel* w3 = gui->addPanel("w3", nullptr);
    w1->setRedirect(w2);
    w2->setRedirect(w3);
    // w2 is checked throughout. Were the event type taken from the link that passes it on, w3
    // would get 33 both times instead of 33 and then 34.
    w2->checked = true;
    eventLog l1, l3;
    l1.listen(w1, {33, 34});
    l3.listen(w3, {33, 34, 37, 38});
    w1->checked = true;
    w1->checked = false;
    EXPECT_EQ(l1.types, (std::vector<int>{33, 34}));
    EXPECT_EQ(l3.types, (std::vector<int>{33, 34}));
    EXPECT_EQ(l3.targets, (std::vector<widget*>{w3, w3}));
    EXPECT_EQ(l3.sources, (std::vector<widget*>{w2, w2}));
    // A panel passes the selection event along the chain but does not take the SELECTED flag
    // itself.
    w1->onItemSelect(nullptr);
    EXPECT_FALSE(w1->getFlags().isFlagSet(widget::SELECTED));
    w1->onItemDeSelect(nullptr);
    EXPECT_EQ(l3.types, (std::vector<int>{33, 34, 37, 38}));

    // An item is marked before its handlers hear of it, and unmarked before
    // they hear of the deselection.
    item* entry = gui->addItem("entry", nullptr);
    ASSERT_NE(entry, nullptr);
    selectionReader reader;
    for (IN::EVENT_TYPE t : {IN::ITEM_SELECT, IN::ITEM_DESELECT}) {
        auto d = IN::inputEventDelegate::fromMethod<&selectionReader::onEvent>(&reader);
        entry->registerInputEventCallBack(t, d);
    }
    entry->onItemSelect(nullptr);
    entry->onItemDeSelect(nullptr);
    EXPECT_EQ(reader.seen, (std::vector<std::string>{"37 selected", "38 not selected"}));
}

// Counts and notes the calls and then lets menu do the real work, so the test sees both the
// arguments and the normal effect.
class recordingMenu : public menu {
public:
    using menu::menu;
    void show(float x, float y) override
    {
        shownAt.emplace_back(x, y);
        menu::show(x, y);
    }
    void close() override
    {
        ++closes;
        menu::close();
    }
    std::vector<std::pair<float, float>> shownAt;
    int closes = 0;
};

TEST_F(widgetTest, PopUpMenusOpenAtTheWidgetOrThePointerAndCloseDownTheTree)
{
    auto* m = static_cast<recordingMenu*>(gui->addWidget("m", std::make_unique<recordingMenu>(win.get()), nullptr));
    auto* other
        = static_cast<recordingMenu*>(gui->addWidget("other", std::make_unique<recordingMenu>(win.get()), nullptr));
    ASSERT_TRUE(m && other);
    button* b = gui->addButton("b", nullptr);
    b->setRect2D(10, 20, 80, 24);
    ASSERT_TRUE(b->setPopUpMenu("m", true));
    EXPECT_EQ(m->getPopUpOwner(), b);
    EXPECT_FALSE(b->setPopUpMenu("missing", false));
    EXPECT_FALSE(b->setPopUpMenu("b", false)); // not a menu
    EXPECT_FALSE(b->setPopUpMenu(static_cast<widget*>(nullptr), false));
    EXPECT_EQ(b->getPopUpMenu(), "m");
    // The pointer position is passed but not used: with atWidget the menu opens at the button's
    // upper right corner, (10 + 80, 20 + 24).
    EXPECT_EQ(b->showPopUpMenu(300, 400), m);
    ASSERT_EQ(m->shownAt.size(), 1u);
    EXPECT_EQ(m->shownAt.back(), std::make_pair(90.0f, 44.0f));
    EXPECT_EQ(m->getActivatedFrom(), b);
    // Attached without atWidget the menu opens at the pointer.
    ASSERT_TRUE(b->setPopUpMenu(m, false));
    b->showPopUpMenu(300, 400);
    EXPECT_EQ(m->shownAt.back(), std::make_pair(300.0f, 400.0f));
    b->removePopUpMenu();
    EXPECT_EQ(m->getPopUpOwner(), nullptr);
    EXPECT_EQ(b->getPopUpMenu(), "");
    EXPECT_EQ(b->showPopUpMenu(1, 1), nullptr);

    // Closing the pop-up menus of a panel closes those of its descendants.
    panel* outer = gui->addPanel("outer", nullptr);
    panel* inner = gui->addPanel("inner", nullptr);
    inner->connect(outer, true);
    // inner has no menu of its own, so the walk has to go on through it to reach b two levels
    // down.
    b->connect(inner, true);
    b->setPopUpMenu(m, false);
    outer->setPopUpMenu(other, false);
    const int before = m->closes, otherBefore = other->closes;
    outer->closePopUpMenu();
    EXPECT_EQ(m->closes, before + 1);
    EXPECT_EQ(other->closes, otherBefore + 1);

    // A widget given another menu is no longer the old menu's to tell when
    // it goes (the widget may be gone first); the new one tells it.
    struct forgetting : panel {
        using panel::panel;
        int forgotten = 0;
        void forget(widget* dead) override
        {
            ++forgotten;
            panel::forget(dead);
        }
    };
    auto* owner = static_cast<forgetting*>(gui->addWidget("owner", std::make_unique<forgetting>(win.get()), nullptr));
    ASSERT_TRUE(gui->addMenu("first", nullptr) && gui->addMenu("second", nullptr));
    ASSERT_TRUE(owner->setPopUpMenu("first", false));
    ASSERT_TRUE(owner->setPopUpMenu("second", false));
    // Attaching second released first, so erasing first must not call back; the counter would show
    // 1 if the old tie were still there.
    gui->erase("first");
    EXPECT_EQ(owner->forgotten, 0);
    EXPECT_EQ(owner->getPopUpMenu(), "second");
    gui->erase("second");
    EXPECT_EQ(owner->forgotten, 1);
    EXPECT_EQ(owner->getPopUpMenu(), "");
}

// The walk to the root moves each DETACHED widget to the end of its
// siblings and goes on past the ones that are not.
TEST_F(widgetTest, BringingToTheFrontRaisesEveryDetachedAncestor)
{
    panel* top = gui->addPanel("top", nullptr);
    panel* mid = gui->addPanel("mid", nullptr);
    panel* leaf = gui->addPanel("leaf", nullptr);
    panel* topSibling = gui->addPanel("topSibling", nullptr);
    panel* midSibling = gui->addPanel("midSibling", nullptr);
    panel* leafSibling = gui->addPanel("leafSibling", nullptr);
    mid->connect(top, true);
    midSibling->connect(top, true);
    leaf->connect(mid, true);
    leafSibling->connect(mid, true);
    // One link in the middle is not detached: leaf moves past leafSibling, mid keeps its place
    // before midSibling, and the walk still reaches top.
    mid->getFlags().clearFlag(widget::DETACHED);
    leaf->gotoInFirstPlane();
    EXPECT_EQ(mid->getChildren().back(), leaf);
    EXPECT_EQ(top->getChildren().back(), midSibling); // mid is not detached
    EXPECT_EQ(gui->getDesktop()->getChildren().back(), top);
    (void)topSibling;

    // An entry of a menu keeps its place, but the menu still comes up.
    menu* m = gui->addMenu("m", nullptr);
    m->addItem("one");
    m->addItem("two");
    widget* first = m->getWidget(0);
    widget* second = m->getWidget(1);
    // Even with DETACHED the entry is not moved, because a move would renumber the entries that
    // getWidget finds by position.
    first->getFlags().setFlag(widget::DETACHED);
    // Comes after the menu on the desktop, so the menu has to move to be last again.
    gui->addPanel("later", nullptr);
    first->gotoInFirstPlane();
    EXPECT_EQ(m->getWidget(0), first);
    EXPECT_EQ(m->getWidget(1), second);
    EXPECT_EQ(gui->getDesktop()->getChildren().back(), static_cast<widget*>(m));
}

TEST_F(widgetTest, ZOrderAndTopMost)
{
    panel* a = gui->addPanel("a", nullptr);
    panel* b = gui->addPanel("b", nullptr);
    a->getFlags().setFlag(widget::DETACHED);
    a->gotoInFirstPlane();
    EXPECT_EQ(gui->getDesktop()->getChildren().back(), a);
    b->getFlags().clearFlag(widget::DETACHED);
    b->gotoInFirstPlane();
    EXPECT_EQ(gui->getDesktop()->getChildren().back(), a);
    const std::size_t before = gui->getDesktop()->getTopMost().size();
    b->setTopMost(true);
    b->setTopMost(true);
    EXPECT_EQ(gui->getDesktop()->getTopMost().size(), before + 1);
    // A top-most widget is hit first.
    a->setRect2D(0, 0, 100, 100);
    b->setRect2D(0, 0, 100, 100);
    EXPECT_EQ(gui->getWidgetBelowMouse(50, 50), b);
    b->setTopMost(false);
    // The list is counted after a render, so an entry that goes only at the next frame is allowed
    // for.
    gui->render();
    EXPECT_EQ(gui->getDesktop()->getTopMost().size(), before);
}

TEST_F(widgetTest, DestroyingAWidgetErasesItsSubtreeAfterTheNextRender)
{
    panel* parent = gui->addPanel("parent", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    panel* grand = gui->addPanel("grand", nullptr);
    child->connect(parent, true);
    grand->connect(child, true);
    // The erase leaves child alive until the next render, and that leaves grand until the one
    // after, so the tree goes one level per render and code may still meet a child whose parent
    // has been erased.
    gui->erase("parent");
    EXPECT_TRUE(gui->isValid("child"));
    gui->render();
    EXPECT_FALSE(gui->isValid("child"));
    EXPECT_TRUE(gui->isValid("grand"));
    gui->render();
    EXPECT_FALSE(gui->isValid("grand"));
}

TEST_F(widgetTest, DisconnectingFromTheOnlyParentMovesTheWidgetToTheDesktop)
{
    panel* parent = gui->addPanel("parent", nullptr);
    panel* child = gui->addPanel("child", nullptr);
    child->connect(parent, true);
    // The widget is not left without a parent: with its last one gone the desktop takes it.
    child->disconnect();
    EXPECT_EQ(child->getParent(), gui->getDesktop());
}

} // namespace
} // namespace gui_testing
