/*
 * Checks how a canvas draws its children, resizes and keeps its list of top-most widgets. The
 * painter records a frame as text entries in wp->log and the space of each canvas drawn in
 * wp->spaces, and the tests compare those records instead of pixels. Taking a widget off the
 * top-most list has two steps: eraseTopMost() or setTopMost(false) marks it, and the list shrinks
 * when the canvas next draws, for which it needs a child. Destroying a widget takes it off at
 * once.
 */
#include "widgetsTestSupport.h"

#include <algorithm>
#include <functional>

namespace gui_testing {
namespace {

// Gives each test a canvas c at (10, 20), 300 x 200, with no children, so it draws nothing until a
// test attaches one.
class canvasTest : public widgetFixture {
protected:
    void SetUp() override
    {
        widgetFixture::SetUp();
        c = gui->addCanvas("c", nullptr);
        ASSERT_NE(c, nullptr);
        c->targetX = 10;
        c->targetY = 20;
        c->targetWidth = 300;
        c->targetHeight = 200;
    }
    // Positions in the log of one pass, -1 when absent.
    long at(const std::string& entry) const
    {
        const auto it = std::find(wp->log.begin(), wp->log.end(), entry);
        return it == wp->log.end() ? -1 : it - wp->log.begin();
    }
    std::vector<std::string> canvasEntries() const
    {
        std::vector<std::string> out;
        // Keeps pushes and pops and drops the draw entries. The numbers 0, 1 and 40 are left out
        // as well; "push 40" is matched as a prefix, so text after the number is ignored, while
        // "pop 40" has to match whole.
        for (const std::string& e : wp->log)
            if (e.rfind("push ", 0) == 0 || e.rfind("pop ", 0) == 0)
                if (e != "push 0" && e != "push 1" && e.rfind("push 40", 0) != 0 && e != "pop 0" && e != "pop 1"
                    && e != "pop 40")
                    out.push_back(e);
        return out;
    }
    void renderOnly()
    {
        wp->log.clear();
        wp->spaces.clear();
        gui->render();
    }
    canvas* c = nullptr;
};

TEST_F(canvasTest, DrawsItsChildrenInsideItsOwnSpace)
{
    panel* p = gui->addPanel("p", nullptr);
    p->connect(c, true);
    renderOnly();
    // The desktop's space, then this canvas's, nested.
    const std::vector<std::string> one
        = {"push 79", "push 76", "push 75", "push 74", "push transform", "push camera", "push 3", "push 35"};
    const std::vector<std::string> pops
        = {"pop 79", "pop 76", "pop 75", "pop camera", "pop transform", "pop 74", "pop 3", "pop 35"};
    // Both spaces are opened before either is closed: 8 pushes for the desktop and 8 for c, then 8
    // pops for c and 8 for the desktop. Within one space the pops are not the pushes in reverse: 3
    // and 35 are pushed last and also popped last.
    std::vector<std::string> expected = one;
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), pops.begin(), pops.end());
    expected.insert(expected.end(), pops.begin(), pops.end());
    EXPECT_EQ(canvasEntries(), expected);
    ASSERT_EQ(wp->spaces.size(), 2u);
    const canvasSpace& s = wp->spaces[1];
    EXPECT_EQ(s.targetType, 0);
    EXPECT_EQ(s.x, 10);
    EXPECT_EQ(s.y, 20);
    EXPECT_EQ(s.width, 300);
    EXPECT_EQ(s.height, 200);
    // The projection runs from 0 to 300 and 0 to 200 without the offset (10, 20), so children are
    // placed in the canvas's coordinates, not the window's.
    EXPECT_EQ(s.projection, VYR::MATH::matrix4<float>::getOrthoLH(0, 300, 0, 200, 0, 1));
    EXPECT_EQ(wp->spaces[0].width, 800);
    EXPECT_EQ(wp->spaces[0].height, 600);
    // The panel draws between this canvas's pushes and pops.
    EXPECT_GT(at("draw p"), 8 + 7);
    // The 16 pushes come first, so the panel's index is at least 16, hence above 8 + 7. at()
    // returns the first "pop 79", which is c's own because the inner space closes first.
    EXPECT_LT(at("draw p"), at("pop 79"));
}

TEST_F(canvasTest, ATargetRectangleChangeResizesAtOnce)
{
    panel* p = gui->addPanel("p", nullptr);
    p->connect(c, true);
    c->targetWidth = 1024;
    // Assigning targetWidth updates the size straight away; a frame is needed only for the
    // projection to reach the painter.
    EXPECT_FLOAT_EQ(c->getSizeMember().x, 1024);
    EXPECT_FLOAT_EQ(c->getWidth(), 1024);
    EXPECT_FLOAT_EQ(c->getPositionMember().x, 10);
    renderOnly();
    EXPECT_EQ(wp->spaces.back().projection, VYR::MATH::matrix4<float>::getOrthoLH(0, 1024, 0, 200, 0, 1));
    // An off-screen target puts the canvas in transformed mode.
    EXPECT_FALSE(c->isTransformed());
    c->setTarget(2, "RT");
    EXPECT_TRUE(c->isTransformed());
    renderOnly();
    EXPECT_EQ(wp->spaces.back().targetType, 2);
    EXPECT_EQ(wp->spaces.back().targetId, "RT");
}

TEST_F(canvasTest, WithoutChildrenNothingIsDrawnAndRemovalsWait)
{
    renderOnly();
    EXPECT_EQ(wp->spaces.size(), 1u); // the desktop's only
    panel* t = gui->addPanel("t", nullptr);
    t->connect(c, true);
    t->setTopMost(true);
    t->setTopMost(false); // removal pending
    t->connect(gui->getDesktop(), true);
    renderOnly();
    EXPECT_EQ(wp->spaces.size(), 1u);
    // The canvas is skipped for want of a child, so its pending removal is not carried out and t
    // stays listed although it now lives on the desktop.
    EXPECT_EQ(c->getTopMost().size(), 1u);
    gui->addPanel("u", nullptr)->connect(c, true);
    renderOnly();
    EXPECT_TRUE(c->getTopMost().empty());
}

TEST_F(canvasTest, TopMostWidgetsDrawLastInCreationOrder)
{
    panel* first = gui->addPanel("first", nullptr);
    panel* second = gui->addPanel("second", nullptr);
    panel* plain = gui->addPanel("plain", nullptr);
    for (panel* p : {first, second, plain})
        p->connect(c, true);
    // Marked in the reverse of creation order, so that sorting by creation can be told from order
    // of insertion.
    second->setTopMost(true);
    first->setTopMost(true);
    ASSERT_EQ(c->getTopMost().size(), 2u);
    EXPECT_EQ(c->getTopMost().front(), first);
    renderOnly();
    EXPECT_LT(at("draw plain"), at("draw first"));
    EXPECT_LT(at("draw first"), at("draw second"));
    // A top-most widget is left out of the ordinary pass over the children; otherwise it would be
    // drawn twice.
    EXPECT_EQ(std::count(wp->log.begin(), wp->log.end(), "draw first"), 1);

    // Erase then insert before the next drawing keeps it.
    c->eraseTopMost(first);
    // Inserting takes back the pending removal and adds no second entry, so the size stays 2.
    c->insertTopMost(first);
    renderOnly();
    EXPECT_EQ(c->getTopMost().size(), 2u);
    c->eraseTopMost(first);
    EXPECT_EQ(c->getTopMost().size(), 2u);
    renderOnly();
    EXPECT_EQ(c->getTopMost().size(), 1u);
}

TEST_F(canvasTest, AWidgetAttachedWhileDrawingAppearsFromTheNextFrame)
{
    // A panel that attaches another widget to the canvas from inside its own render(), while the
    // canvas is still drawing its children.
    struct attacher : panel {
        using panel::panel;
        widget* late = nullptr;
        canvas* into = nullptr;
        void render(VYR::RENDERING::renderingContext* rc) override
        {
            panel::render(rc);
            if (late) {
                late->connect(into, true);
                late = nullptr;
            }
        }
    };
    auto* a = static_cast<attacher*>(gui->addWidget("a", std::make_unique<attacher>(win.get()), nullptr));
    a->connect(c, true);
    panel* late = gui->addPanel("late", nullptr);
    late->connect(a, true); // somewhere else for now
    late->getFlags().setFlag(widget::PRIVATE);
    a->late = late;
    a->into = c;
    renderOnly();
    EXPECT_EQ(late->getParent(), c);
    EXPECT_EQ(c->getChildren().size(), 2u);
    // It was drawn under `a` before the move, not by the canvas.
    EXPECT_EQ(std::count(wp->log.begin(), wp->log.end(), "draw late"), 0);
    renderOnly();
    EXPECT_EQ(std::count(wp->log.begin(), wp->log.end(), "draw late"), 1);
}

// A destroyed top-most widget leaves every top-most list and every pending
// removal at once: neither the next drawing nor a hit test reaches it.
TEST_F(canvasTest, ADestroyedTopMostWidgetIsNeverReachedAgain)
{
    panel* keep = gui->addPanel("keep", nullptr);
    keep->connect(c, true);
    keep->setTopMost(true);
    canvas* bare = gui->addCanvas("bare", nullptr);
    bare->targetX = 400;
    bare->targetWidth = 300;
    bare->targetHeight = 200;
    struct placement {
        const char* name;
        std::function<void(panel*)> place;
    };
    // Each case leaves w in a different top-most list or pending removal. Two of them draw a frame
    // while w is top-most, and the other two go to the erase without one.
    const placement cases[] = {
        {"on the desktop, drawn once",
            [this](panel* w) {
                w->setTopMost(true);
                renderOnly();
            }},
        {"alone in a canvas, which then has no child to draw",
            [bare](panel* w) {
                w->connect(bare, true);
                w->setTopMost(true);
            }},
        {"beside another, its removal pending",
            [this](panel* w) {
                w->connect(c, true);
                w->setTopMost(true);
                renderOnly();
                w->setTopMost(false);
            }},
        {"moved to the desktop, the old canvas's removal pending",
            [this](panel* w) {
                w->connect(c, true);
                w->setTopMost(true);
                w->connect(gui->getDesktop(), true);
            }},
    };
    const std::size_t desktopTops = gui->getDesktop()->getTopMost().size();
    for (const placement& row : cases) {
        SCOPED_TRACE(row.name);
        panel* w = gui->addPanel("w", nullptr);
        w->setRect2D(0, 0, 100, 100);
        row.place(w);
        // Read before the erase, because w dangles afterwards. Adding 50 gives the centre of the
        // 100 x 100 panel.
        const float x = w->getAbsolutePos().x + 50, y = w->getAbsolutePos().y + 50;
        gui->erase("w");
        // Checked before another frame is drawn: a destroyed widget cannot wait as a pending
        // removal, since the list would hold a dead pointer.
        EXPECT_EQ(c->getTopMost(), std::list<widget*>{keep});
        EXPECT_TRUE(bare->getTopMost().empty());
        EXPECT_EQ(gui->getDesktop()->getTopMost().size(), desktopTops);
        // The hit test at its place finds only living widgets.
        for (canvas* each : {gui->getDesktop(), c, bare}) {
            const widget* hit = gui->getWidgetBelowMouse(each, x, y);
            EXPECT_TRUE(!hit || gui->isValid(hit->getId()));
        }
        // Every canvas has a child to draw, so each one draws its list.
        panel* filler = gui->addPanel(gui->getUniqueId(), nullptr);
        filler->connect(bare, true);
        renderOnly();
        EXPECT_EQ(std::count(wp->log.begin(), wp->log.end(), "draw keep"), 1);
        EXPECT_EQ(std::count(wp->log.begin(), wp->log.end(), "draw w"), 0);
        renderOnly();
        // Leaves bare without a child again, as the case that puts w there alone needs it.
        gui->erase(filler->getId());
    }
}

} // namespace
} // namespace gui_testing
