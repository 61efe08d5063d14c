// Pop-up menus in a real engine window under Xvfb: a right click (XTest)
// on a red panel brings it to the front and opens its menu above it; resting the pointer on an entry opens its sub-menu after
// the hover delay; a click on an entry of the sub-menu runs the entry's
// callback and closes both menus, and the screen shows what it showed
// before.
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/menu.h"
#include "tests/engine/gui/guiDisplaySupport.h"

using namespace VYR::GUI;
using namespace gui_display;

namespace {

// GUI coordinates, origin at the lower left: a backdrop panel fills most
// of the window; the red panel, read after the menus, opens the context
// menu. The item "more" names the sub-menu read after it.
const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="4" WIDGET_ID="target">
        <WIDGET_POSITION X="10" Y="10" Z="0" />
        <WIDGET_SIZE X="300" Y="220" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="3" WIDGET_ID="ctx">
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="open" />
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="more" SUB_MENU="sub" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="3" WIDGET_ID="sub">
        <WIDGET WIDGET_CLASS="22" WIDGET_ID="deep" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="4" WIDGET_ID="cover">
        <WIDGET_POSITION X="50" Y="40" Z="0" />
        <WIDGET_SIZE X="40" Y="30" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

struct clickCounter {
    void onClick(const VYR::SYSTEM::INPUT::inputEvent*) { ++clicks; }
    int clicks = 0;
};

class MenuDisplay : public guiDisplayFixture {
protected:
    MenuDisplay() : guiDisplayFixture("MENU_DISPLAY_TEST", descriptor) { }
    void moveTo(float x, float y)
    {
        ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", std::to_string(static_cast<int>(x)),
                      std::to_string(clientHeight - 1 - static_cast<int>(y))}),
            0);
    }
    // Pixels of the rectangle that show the red cover.
    static int redPixels(const pt::Capture& c, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const std::array<int, 3> p = c.rgb(i, j);
                n += p[0] > 150 && p[1] < 90 && p[2] < 90;
            }
        return n;
    }
    static int differing(const pt::Capture& a, const pt::Capture& b, int x, int y, int w, int h)
    {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                n += !near(a.rgb(i, j), b.rgb(i, j));
        return n;
    }
};

TEST_F(MenuDisplay, rightClickHoverAndClickOnAPopUpMenu)
{
    menu* ctx = gui->getMenu("ctx");
    menu* sub = gui->getMenu("sub");
    panel* target = gui->getPanel("target");
    panel* cover = gui->getPanel("cover");
    item* more = gui->getItem("more");
    item* deep = gui->getItem("deep");
    ASSERT_TRUE(ctx && sub && target && cover && more && deep);
    ASSERT_EQ(more->getPopUpMenuPointer(), sub);
    gui->getItem("open")->setCaptionAutosize("Open", true);
    more->setCaptionAutosize("More", true);
    deep->setCaptionAutosize("Deep", true);
    ctx->close();
    sub->close();
    cover->setPopUpMenu(ctx, false);
    const VYR::CORE::color red(255, 0, 0, 255);
    cover->setColorNormal(red);
    cover->setColorHighlighted(red);
    clickCounter counter;
    auto onDeep = VYR::SYSTEM::INPUT::inputEventDelegate::fromMethod<&clickCounter::onClick>(&counter);
    deep->registerInputEventCallBack(VYR::SYSTEM::INPUT::MOUSE_LEFT_CLICK, onDeep);

    moveTo(300, 230);
    pumpFor(400);
    ASSERT_TRUE(pumpUntil([&] { return redPixels(screen(), 50, 40, 40, 30) > 1000; })) << "the cover never showed";
    const pt::Capture before = screenAtRest();
    pt::writeArtifact(before, "engine_gui_menu", "before");

    // The menu opens with its lower-left corner at the pointer.
    moveTo(55, 45);
    ASSERT_EQ(xdotool({"click", "3"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return ctx->visible.cV(); })) << "no menu after the right click";
    pumpFor(300);
    EXPECT_NEAR(ctx->getPositionX(), 55, 1);
    EXPECT_NEAR(ctx->getPositionY(), 45, 1);
    const int mx = static_cast<int>(ctx->getPositionX()), my = static_cast<int>(ctx->getPositionY());
    EXPECT_EQ(gui->getSchedule().getPopUp(), ctx);
    const pt::Capture opened = screenAtRest();
    ASSERT_TRUE(ctx->visible.cV()) << "the menu closed while the window came to rest";
    pt::writeArtifact(opened, "engine_gui_menu", "opened");
    const int menuW = static_cast<int>(ctx->getWidth()), menuH = static_cast<int>(ctx->getHeight());
    ASSERT_GT(menuW, 10);
    // Above the red panel, which the click brought to the front: the part
    // under the menu is hidden, the rest still shows.
    const int overlapW = std::min(90, mx + menuW) - mx, overlapH = std::min(70, my + menuH) - my;
    ASSERT_GT(overlapW, 4);
    ASSERT_GT(overlapH, 4);
    // (The skin rounds the menu's corner pixels.)
    EXPECT_EQ(redPixels(opened, mx + 3, my + 3, overlapW - 3, overlapH - 3), 0);
    EXPECT_GT(redPixels(opened, 50, 40, 40, 30), 40 * 5);
    EXPECT_GT(differing(before, opened, mx, my, menuW, menuH), menuW * menuH / 2);

    // Resting on "more" opens the sub-menu once the delay has passed.
    const VYR::MATH::point3<float> m = more->getAbsolutePos();
    moveTo(m.x + more->getWidth() / 2, m.y + more->getHeight() / 2);
    pumpFor(300);
    EXPECT_FALSE(sub->visible.cV()) << "the sub-menu opened before its delay";
    ASSERT_TRUE(pumpUntil([&] { return sub->visible.cV(); })) << "no sub-menu after resting on its entry";
    pumpFor(300);
    const pt::Capture withSub = screenAtRest();
    ASSERT_TRUE(sub->visible.cV()) << "the sub-menu closed while the window came to rest";
    pt::writeArtifact(withSub, "engine_gui_menu", "sub");
    const int sx = static_cast<int>(sub->getPositionX()), sy = static_cast<int>(sub->getPositionY());
    const int sw = static_cast<int>(sub->getWidth()), sh = static_cast<int>(sub->getHeight());
    ASSERT_GE(sx, 0);
    ASSERT_LE(sx + sw, clientWidth);
    EXPECT_GT(differing(opened, withSub, sx, sy, sw, std::min(sh, clientHeight - sy)), sw * sh / 3);

    // A click on "deep" runs its callback and closes both menus.
    const VYR::MATH::point3<float> d = deep->getAbsolutePos();
    moveTo(d.x + deep->getWidth() / 2, d.y + deep->getHeight() / 2);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return counter.clicks == 1; })) << "the entry's callback never ran";
    EXPECT_FALSE(ctx->visible.cV());
    EXPECT_FALSE(sub->visible.cV());
    EXPECT_EQ(gui->getSchedule().getPopUp(), nullptr);
    moveTo(300, 230);
    pumpFor(400);
    const pt::Capture closed = screenAtRest();
    pt::writeArtifact(closed, "engine_gui_menu", "closed");
    EXPECT_EQ(differing(before, closed, mx, my, menuW, menuH), 0);
    EXPECT_GT(redPixels(closed, 50, 40, 40, 30), 1000);
}

} // namespace
