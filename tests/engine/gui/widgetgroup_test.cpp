#include "engine/gui/widgets/widgetgroup.h"

#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/scrollbar.h"
#include "widgetsTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace gui_testing {
namespace {

class widgetgroupTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        g = gui->addWidgetgroup("group", nullptr);
        ASSERT_NE(g, nullptr);
    }
    // A panel entry of the given height.
    panel* entry(float h, float w = 50)
    {
        panel* p = gui->addPanel(nullptr);
        p->setSize(w, h);
        EXPECT_TRUE(g->addWidget(p));
        return p;
    }
    void layoutNow()
    {
        gui->render();
        gui->render();
    }
    static float top(widget* w) { return w->getAbsolutePos().y + w->getHeight(); }
    widgetgroup* g = nullptr;
};

TEST_F(widgetgroupTest, EmptyGroupMeasuresOneGapAndShowsNoScrolling)
{
    EXPECT_EQ(g->getClass(), WC_WIDGETGROUP);
    EXPECT_EQ(gui->getWidgetgroup("group"), g);
    EXPECT_FLOAT_EQ(g->computeSlavesHeight(), 5);
    EXPECT_FLOAT_EQ(g->computeSlavesWidth(), 5);
    EXPECT_FLOAT_EQ(g->computeSlavesMaxWidth(), 0);
    EXPECT_FLOAT_EQ(g->computeSlavesMaxHeight(), 0);
    layoutNow();
    EXPECT_FALSE(g->isScrollbarOrArrowsVisible());
    EXPECT_EQ(g->getContentWidget()->getParent(), g->getViewWidget());
    EXPECT_EQ(g->getOwnerWidget(), g->getContentWidget());
    EXPECT_TRUE(g->getViewWidget()->isPrivate());
}

TEST_F(widgetgroupTest, ChildrenStackDownFromTheTopWithTheirGaps)
{
    g->setSize(120, 300);
    panel* a = entry(20);
    panel* b = entry(30);
    panel* c = entry(40);
    layoutNow();
    EXPECT_FLOAT_EQ(offsetV(a), -5);
    EXPECT_FLOAT_EQ(offsetV(b), -30);
    EXPECT_FLOAT_EQ(offsetV(c), -65);
    EXPECT_FLOAT_EQ(g->computeSlavesHeight(), 110);
    EXPECT_FLOAT_EQ(g->computeSlavesMaxHeight(), 40);
    // On screen: the first entry 5 pixels below the group's inner top,
    // stretched across the inner width (margins of 5).
    const float innerTop = g->getAbsolutePos().y + g->getHeight() - 5;
    EXPECT_FLOAT_EQ(top(a), innerTop - 5);
    EXPECT_FLOAT_EQ(top(b), innerTop - 30);
    EXPECT_FLOAT_EQ(a->getWidth(), 110);
    EXPECT_FALSE(g->isScrollbarOrArrowsVisible());

    // A hidden entry takes no room and keeps its place.
    b->visible = false;
    g->refresh();
    layoutNow();
    EXPECT_FLOAT_EQ(offsetV(b), -30);
    EXPECT_FLOAT_EQ(offsetV(c), -30);
    EXPECT_FLOAT_EQ(g->computeSlavesHeight(), 75);

    // Without auto resize entries keep their own width.
    g->setAutoResizeWidget(false);
    layoutNow();
    EXPECT_FLOAT_EQ(a->getWidth(), 50);

    // An entry moved elsewhere beside a sibling leaves its room to the
    // rest: c comes up to the top.
    ASSERT_EQ(a->connectAfter(gui->getDesktop(), g, true), a);
    layoutNow();
    EXPECT_FLOAT_EQ(offsetV(c), -5);
}

TEST_F(widgetgroupTest, LayoutSettlesAfterOnePass)
{
    for (int i = 0; i < 5; ++i)
        entry(30);
    layoutNow();
    const int dirty = widget::REFRESH_DIRTY | widget::ORIENTATION_DIRTY | widget::VALUE_DIRTY;
    EXPECT_FALSE(g->getFlags().isFlagSet(dirty));
    gui->render();
    EXPECT_FALSE(g->getFlags().isFlagSet(dirty));
}

TEST_F(widgetgroupTest, OverflowShowsTheScrollBarWhichMovesTheContent)
{
    // 120 x 78: a view of 68 pixels for 5 entries of 30 (180 pixels).
    std::vector<panel*> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(entry(30));
    layoutNow();
    scrollbar* bar = g->getScrollBar();
    ASSERT_TRUE(bar->visible.cV());
    EXPECT_FALSE(g->getArrow0()->visible.cV());
    widget* view = g->getViewWidget();
    EXPECT_FLOAT_EQ(view->getWidth(), 110 - 37);
    EXPECT_FLOAT_EQ(view->getHeight(), 68);
    EXPECT_FLOAT_EQ(g->getContentWidget()->getHeight(), 180);
    EXPECT_FLOAT_EQ(bar->getScrollbarRatio(), 68.0f / 180.0f);
    // Value 1 shows the top.
    EXPECT_FLOAT_EQ(g->value.cV(), 1);
    EXPECT_FLOAT_EQ(top(entries[0]), top(view) - 5);
    // The scroll bar drives the group's value: 0 shows the bottom.
    g->setScrollValue(0);
    EXPECT_FLOAT_EQ(g->value.cV(), 0);
    EXPECT_FLOAT_EQ(offsetV(g->getContentWidget()), 112);
    layoutNow();
    EXPECT_FLOAT_EQ(entries[4]->getAbsolutePos().y, view->getAbsolutePos().y + 5);
    // The wheel over the group moves the bar.
    wheel(g->getViewWidget(), 1);
    EXPECT_GT(g->value.cV(), 0);
}

TEST_F(widgetgroupTest, ArrowModeStepsOneEntryAtATime)
{
    std::vector<panel*> entries;
    for (int i = 0; i < 5; ++i)
        entries.push_back(entry(30));
    g->setSize(120, 150);
    g->setEnabledScrollbar(false);
    layoutNow();
    button* a0 = g->getArrow0();
    button* a1 = g->getArrow1();
    ASSERT_TRUE(a0->visible.cV());
    ASSERT_TRUE(a1->visible.cV());
    EXPECT_FALSE(g->getScrollBar()->visible.cV());
    EXPECT_FLOAT_EQ(g->getViewWidget()->getHeight(), 140 - 74);
    EXPECT_FLOAT_EQ(g->value.cV(), 0);
    EXPECT_TRUE(a0->enabled.cV());
    EXPECT_FALSE(a1->enabled.cV());

    click(a0);
    EXPECT_FLOAT_EQ(g->value.cV(), 1);
    layoutNow();
    EXPECT_FLOAT_EQ(offsetV(g->getContentWidget()), 35);
    EXPECT_TRUE(a1->enabled.cV());

    g->value = 4;
    layoutNow();
    EXPECT_FALSE(a0->enabled.cV());
    EXPECT_TRUE(a1->enabled.cV());
    EXPECT_FLOAT_EQ(offsetV(g->getContentWidget()), 4 * 35);
    click(a0);
    EXPECT_FLOAT_EQ(g->value.cV(), 4);

    // Hidden entries still count when the first n are skipped.
    entries[0]->visible = false;
    g->refresh();
    layoutNow();
    EXPECT_FLOAT_EQ(offsetV(g->getContentWidget()), 4 * 35);

    // A value past the end (up to the largest float) is harmless.
    g->value = 3.0e38f;
    layoutNow();
    EXPECT_FALSE(a0->enabled.cV());
}

TEST_F(widgetgroupTest, ArrowOneStopsAtZero)
{
    for (int i = 0; i < 5; ++i)
        entry(30);
    g->setEnabledScrollbar(false);
    g->value = 1.5f;
    layoutNow();
    ASSERT_TRUE(g->getArrow1()->enabled.cV());
    click(g->getArrow1());
    EXPECT_FLOAT_EQ(g->value.cV(), 0.5f);
    // No layout pass between: the arrow is still enabled.
    click(g->getArrow1());
    EXPECT_FLOAT_EQ(g->value.cV(), 0);
}

TEST_F(widgetgroupTest, ContentThatFitsNeedsNoArrowsAndResetsTheValue)
{
    entry(20);
    g->setSize(120, 200);
    g->setEnabledScrollbar(false);
    g->value = 3;
    layoutNow();
    EXPECT_FALSE(g->isScrollbarOrArrowsVisible());
    EXPECT_FLOAT_EQ(g->value.cV(), 0);
    // Back to the scroll bar: the value follows the bar again.
    g->setEnabledScrollbar(true);
    EXPECT_FLOAT_EQ(g->value.cV(), 1);
    g->getScrollBar()->value = 0.25f;
    EXPECT_FLOAT_EQ(g->value.cV(), 0.25f);
}

TEST_F(widgetgroupTest, HorizontalGroupsLineUpLeftToRightAndTurnSeparators)
{
    g->setOrientation(WO_HORIZONTAL);
    g->setSize(400, 60);
    panel* a = entry(20, 40);
    ASSERT_TRUE(g->addSeparator("sep"));
    panel* b = entry(20, 60);
    layoutNow();
    widget* sep = gui->getWidget("sep");
    EXPECT_EQ(sep->getOrientation(), WO_VERTICAL);
    EXPECT_FLOAT_EQ(offsetH(a), 5);
    EXPECT_FLOAT_EQ(offsetH(sep), 50);
    EXPECT_FLOAT_EQ(offsetH(b), 50 + sep->getWidth() + 5);
    // Entries fill the height (inner 50).
    EXPECT_FLOAT_EQ(a->getHeight(), 50);
    EXPECT_FLOAT_EQ(sep->getHeight(), 50);
    EXPECT_FLOAT_EQ(g->computeSlavesWidth(), 5 + 45 + 5 + sep->getWidth() + 65);
    EXPECT_FLOAT_EQ(g->autosize(), g->computeSlavesWidth() + 10);

    // A horizontal group keeps within its size limits.
    g->getMaxSize() = widget::point3f(100, 50, 0);
    g->sizePositionChanged();
    layoutNow();
    EXPECT_FLOAT_EQ(g->getSizeMember().x, 100);
    EXPECT_FLOAT_EQ(g->getSizeMember().y, 50);
}

TEST_F(widgetgroupTest, ARowScrollsFromItsLeftEndAtZeroToItsRightEndAtOne)
{
    g->setOrientation(WO_HORIZONTAL);
    g->setSize(200, 80);
    std::vector<panel*> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(entry(20, 50));
    layoutNow();
    ASSERT_TRUE(g->getScrollBar()->visible.cV());
    widget* view = g->getViewWidget();
    // Inside 190 wide; the content is 5 + 6 * 55 = 335 wide.
    EXPECT_FLOAT_EQ(view->getWidth(), 190);
    EXPECT_FLOAT_EQ(g->getContentWidget()->getWidth(), 335);
    EXPECT_FLOAT_EQ(g->getScrollBar()->getScrollbarRatio(), 190.0f / 335.0f);
    g->setScrollValue(0);
    EXPECT_FLOAT_EQ(offsetH(g->getContentWidget()), 0);
    layoutNow();
    EXPECT_FLOAT_EQ(entries[0]->getAbsolutePos().x, view->getAbsolutePos().x + 5);
    g->setScrollValue(1);
    EXPECT_FLOAT_EQ(offsetH(g->getContentWidget()), 190 - 335);
    layoutNow();
    EXPECT_FLOAT_EQ(entries[5]->getAbsolutePos().x + 50, view->getAbsolutePos().x + 190 - 5);
    g->setScrollValue(0.5f);
    EXPECT_FLOAT_EQ(offsetH(g->getContentWidget()), (190 - 335) * 0.5f);
}

TEST_F(widgetgroupTest, AColumnDoesNotClampItsOwnSizeWhenStacking)
{
    g->setSize(120, 200);
    entry(20);
    layoutNow();
    g->getMaxSize() = widget::point3f(100, 150, 0);
    g->sizePositionChanged();
    layoutNow();
    EXPECT_FLOAT_EQ(g->getSizeMember().x, 120);
    EXPECT_FLOAT_EQ(g->getSizeMember().y, 200);
}

// A row too low for a scroll bar under its entries (inside, less than two
// bars and a gap high) scrolls with its arrows, fitted to its height: the
// entries keep the row's whole height, and the arrows and the wheel bring
// the last one into view. Made taller, the row has its scroll bar again;
// the mode it was given stays all along.
TEST_F(widgetgroupTest, ARowTooLowForItsScrollBarScrollsWithArrowsFittedToItsHeight)
{
    g->setOrientation(WO_HORIZONTAL);
    g->setSize(200, 42);
    std::vector<panel*> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back(entry(20, 50));
    layoutNow();
    widget* view = g->getViewWidget();
    const auto inView = [&](widget* w) {
        const float left = w->getAbsolutePos().x, viewLeft = view->getAbsolutePos().x;
        return left >= viewLeft && left + w->getWidth() <= viewLeft + view->getWidth();
    };
    EXPECT_TRUE(g->getEnabledScrollbar());
    EXPECT_TRUE(g->isScrollingByArrows());
    EXPECT_FALSE(g->getScrollBar()->visible.cV());
    ASSERT_TRUE(g->getArrow0()->visible.cV());
    // Inside 190 x 32: arrows of 28 (32 square with their border), and the
    // entries as high as the row.
    EXPECT_FLOAT_EQ(g->getArrow0()->getHeight(), 32);
    EXPECT_FLOAT_EQ(view->getHeight(), 32);
    EXPECT_FLOAT_EQ(view->getWidth(), 190 - (2 * 28 + 10));
    EXPECT_FLOAT_EQ(entries[0]->getHeight(), 32);
    EXPECT_TRUE(inView(entries[0]));
    EXPECT_FALSE(inView(entries[5]));

    // The wheel turned away steps one entry towards the end, as the bar's
    // value would go.
    wheel(view, 1);
    EXPECT_FLOAT_EQ(g->value.cV(), 1);
    for (int i = 0; i < 10 && g->getArrow0()->enabled.cV(); ++i) {
        click(g->getArrow0());
        layoutNow();
    }
    EXPECT_TRUE(inView(entries[5]));
    EXPECT_FALSE(inView(entries[0]));

    // With room for the bar: the bar again, at the left end.
    g->setSize(200, 80);
    layoutNow();
    EXPECT_FALSE(g->isScrollingByArrows());
    EXPECT_TRUE(g->getScrollBar()->visible.cV());
    EXPECT_FALSE(g->getArrow0()->visible.cV());
    EXPECT_FLOAT_EQ(view->getHeight(), 70 - 37);
    EXPECT_FLOAT_EQ(g->value.cV(), 0);
    EXPECT_TRUE(inView(entries[0]));
    EXPECT_TRUE(g->getEnabledScrollbar());
}

TEST_F(widgetgroupTest, VerticalSeparatorsAndItems)
{
    g->setSize(120, 300);
    ASSERT_TRUE(g->addSeparator());
    const int index = g->addItem("entry");
    EXPECT_EQ(index, 1);
    layoutNow();
    widget* sep = g->getWidget(0);
    EXPECT_EQ(sep->getOrientation(), WO_HORIZONTAL);
    EXPECT_FLOAT_EQ(sep->getWidth(), 110);
    auto* it = static_cast<item*>(g->getWidget(1));
    EXPECT_TRUE(it->isAWidgetgroupItem());
    EXPECT_EQ(g->getWidgetCaption(1), "entry");
    EXPECT_FALSE(g->addWidget(static_cast<widget*>(nullptr)));
    EXPECT_FALSE(g->addWidget(std::string("missing")));
    panel* p = gui->addPanel("byId", nullptr);
    EXPECT_TRUE(g->addWidget(std::string("byId")));
    EXPECT_EQ(p->getParent(), g->getContentWidget());
    EXPECT_TRUE(g->removeWidget(1));
    EXPECT_FALSE(it->isAWidgetgroupItem());
}

TEST_F(widgetgroupTest, SpacingAndArrowSizeTakeEffectAtTheNextPass)
{
    panel* a = entry(20);
    layoutNow();
    g->widgetSpace = 12;
    layoutNow();
    EXPECT_FLOAT_EQ(offsetV(a), -12);
    g->setEnabledScrollbar(false);
    g->setArrowSize(16);
    EXPECT_FLOAT_EQ(g->getArrow0()->getSizeMember().x, 36);
    layoutNow();
    EXPECT_FLOAT_EQ(g->getArrow0()->getSizeMember().x, 20);
}

TEST_F(widgetgroupTest, DescriptorsKeepSpacingFlagsAndEntries)
{
    const std::string text = "<VYR_GUI_PROJECT>"
                             "<WIDGET WIDGET_CLASS=\"15\" WIDGET_ID=\"g2\" WIDGET_SPACE=\"7\" AUTO_RESIZE_WIDGET=\"0\" "
                             "ENABLED_SCROLLBAR=\"0\">"
                             "<WIDGET WIDGET_CLASS=\"4\" WIDGET_ID=\"p1\" />"
                             "<WIDGET WIDGET_CLASS=\"22\" WIDGET_ID=\"i1\" />"
                             "</WIDGET></VYR_GUI_PROJECT>";
    ASSERT_TRUE(gui->openFromString(text, nullptr, "", false));
    widgetgroup* g2 = gui->getWidgetgroup("g2");
    ASSERT_NE(g2, nullptr);
    EXPECT_FLOAT_EQ(g2->widgetSpace.cV(), 7);
    EXPECT_FALSE(g2->getAutoResizeWidget());
    EXPECT_FALSE(g2->getEnabledScrollbar());
    ASSERT_EQ(g2->getWidgetsCount(), 2);
    EXPECT_EQ(g2->getWidget(0)->getId(), "p1");
    EXPECT_TRUE(static_cast<item*>(g2->getWidget(1))->isAWidgetgroupItem());

    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/group.aui";
    ASSERT_TRUE(g2->saveToXML(path));
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    const std::string saved = s.str();
    EXPECT_NE(saved.find("WIDGET_SPACE=\"7\""), std::string::npos);
    EXPECT_NE(saved.find("AUTO_RESIZE_WIDGET=\"0\""), std::string::npos);
    EXPECT_NE(saved.find("ENABLED_SCROLLBAR=\"0\""), std::string::npos);
    EXPECT_NE(saved.find("WIDGET_ID=\"p1\""), std::string::npos);
    // The private parts are not written.
    EXPECT_EQ(saved.find(g2->getViewWidget()->getId()), std::string::npos);
}

} // namespace
} // namespace gui_testing
