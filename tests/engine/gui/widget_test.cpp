#include "guiTestSupport.h"

#include "engine/core/xmlDocument.h"
#include "engine/core/xmlElement.h"
#include "engine/gui/widgets/button.h"

#include <climits>

namespace gui_testing {
namespace {

using widgetTest = guiFixture;

TEST_F(widgetTest, NewWidgetDefaultsAndClamps)
{
    widget w(win.get());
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
    const float cols[4] = {16.f / 256, 20.f / 256, 28.f / 256, 32.f / 256};
    const float rowsUv[4] = {32.f / 256, 36.f / 256, 44.f / 256, 48.f / 256};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(g.texCoords[(r * 4 + c) * 2], cols[c]);
            EXPECT_FLOAT_EQ(g.texCoords[(r * 4 + c) * 2 + 1], rowsUv[r]);
        }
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
    tick(125);
    EXPECT_NEAR(p->getCurrentColor().r, start.r / 2, 2);
    EXPECT_TRUE(p->getFlags().isFlagSet(widget::COLOR_FADING));
    p->doNormal();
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
    x->setPositionX(50);
    EXPECT_FLOAT_EQ(x->getPositionX(), 10);
    x->getLayout().setHorizontalAlignment(layout::H_FREE, 0, false);
    EXPECT_FLOAT_EQ(x->getPositionX(), 50);

    x->getLayout().setHorizontalAlignment(layout::H_RIGHT, 0, false);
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
        panel* w = gui->addPanel("w" + std::to_string(n++), nullptr);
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
    f->getMaxSize().x = 30;
    f->getLayout().update();
    EXPECT_FLOAT_EQ(f->getSizeMember().x, 30);

    panel* d = gui->addPanel("d", nullptr);
    d->connect(parent, true);
    d->getLayout().setHorizontalAlignment(layout::H_RIGHT, -2.7f, false);
    d->getLayout().setVerticalAlignment(layout::V_CENTER, 3.9f, true);
    d->getLayout().setWidthSizeLayout(layout::W_HALF, 12.9f, true);
    d->getLayout().setHeightSizeLayout(layout::HT_FILL, -5.5f, false);
    VYR::IO::XML::xmlDocument doc;
    ASSERT_TRUE(d->getLayout().saveToXML(VYR::IO::XML::xmlElement("R").connect(&doc, true)));
    EXPECT_NE(doc.writeTo().find("<LAYOUT HEIGHT=\"0\" HEIGHT_OFFSET=\"-5\" HEIGHT_PERC=\"0\" HORIZONTAL=\"1\" "
                                 "HORIZONTAL_OFFSET=\"-2\" HORIZONTAL_PERC=\"0\" VERTICAL=\"2\" VERTICAL_OFFSET=\"3\" "
                                 "VERTICAL_PERC=\"1\" WIDTH=\"2\" WIDTH_OFFSET=\"12\" WIDTH_PERC=\"1\" />"),
        std::string::npos)
        << doc.writeTo();

    panel* r = gui->addPanel("r", nullptr);
    r->connect(parent, true);
    r->setRect2D(9, 8, 40, 20);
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
    p->setCaptionAutosize(std::string("abc"), false); // 21 x 11
    EXPECT_FLOAT_EQ(p->getWidth(), 31);
    EXPECT_FLOAT_EQ(p->getHeight(), 21);
    p->setCaptionAutosize(std::string("a"), false);
    EXPECT_FLOAT_EQ(p->getWidth(), 17);
    EXPECT_FLOAT_EQ(p->getHeight(), 21);

    label* l = gui->addLabel("l", nullptr);
    EXPECT_EQ(l->getCaption(), "label");
    EXPECT_FLOAT_EQ(l->getWidth(), 35);
    EXPECT_FLOAT_EQ(l->getHeight(), 16);
    l->setPosition(20, 30);
    painter->texts.clear();
    gui->render();
    ASSERT_FALSE(painter->texts.empty());
    EXPECT_EQ(painter->texts.back().text, "label");
    EXPECT_EQ(painter->texts.back().c, VYR::CORE::color(6, 6, 6, 255));

    separator* s = gui->addSeparator("s", nullptr);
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

TEST_F(widgetTest, DelegatesRegisteredTwiceRunTwiceAndUnregisterOneAtATime)
{
    panel* p = gui->addPanel("p", nullptr);
    eventLog log;
    auto d = log.handler();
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

    // Widget events along the chain skip a disabled link.
    panel* w2 = gui->addPanel("w2", nullptr);
    panel* w3 = gui->addPanel("w3", nullptr);
    p->setRedirect(w2);
    w2->setRedirect(w3);
    w2->enabled = false;
    eventLog l2, l3;
    l2.listen(w2, {35});
    l3.listen(w3, {35});
    p->setCaption(std::string("x"), true);
    EXPECT_TRUE(l2.types.empty());
    ASSERT_EQ(l3.types.size(), 1u);
    EXPECT_EQ(l3.sources[0], w2);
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
    child->disconnect();
    EXPECT_EQ(child->getParent(), gui->getDesktop());
}

} // namespace
} // namespace gui_testing
