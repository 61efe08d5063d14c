// The bottom toolbar's magnify items on the sample case under Xvfb: the
// item whose picture shows "+" enlarges the models on the screen, the one
// showing "-" shrinks them, and each one's tooltip and key say the same.
#include "tests/app/main/sampleCaseFixture.h"

#include "app/main/gwWork.h"
#include "engine/gui/widgets/picturebox.h"

#include <algorithm>

using namespace mainWindowTesting;
using namespace VYR;

namespace {

class BottomToolbar : public sampleCaseFixture {
protected:
    // The white strokes of an item's picture (a coloured square of 32
    // pixels, the mark in its middle): width and height of the box round
    // them within the square's inner 22 x 22 (0 and 0 when there are none).
    static std::pair<int, int> strokes(const pt::Capture& shot, GUI::item* it)
    {
        const auto at = it->getAbsolutePos();
        const int cx = static_cast<int>(at.x + it->getWidth() / 2), cy = static_cast<int>(at.y + it->getHeight() / 2);
        int x0 = 1 << 20, x1 = -1, y0 = 1 << 20, y1 = -1;
        for (int y = cy - 11; y < cy + 11; ++y)
            for (int x = cx - 11; x < cx + 11; ++x) {
                const rgb c = shot.rgb(x, y);
                if (c[0] > 225 && c[1] > 225 && c[2] > 225) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                }
            }
        return x1 < x0 ? std::pair{0, 0} : std::pair{x1 - x0 + 1, y1 - y0 + 1};
    }
    // "+": a vertical stroke as tall as the horizontal one is wide; "-": a
    // flat bar.
    static bool showsPlus(const pt::Capture& shot, GUI::item* it)
    {
        const auto [w, h] = strokes(shot, it);
        return w >= 6 && h >= w * 3 / 4;
    }
    static bool showsMinus(const pt::Capture& shot, GUI::item* it)
    {
        const auto [w, h] = strokes(shot, it);
        return w >= 6 && h <= w / 3;
    }

    // How wide the models stand in the work page, in pixels: the box round
    // the pixels that lie in a 3 x 3 patch of lit grey, unlike the page's
    // blue-to-white background and the trackball's thin lines. Only the
    // rows above the case rows' block count, which leaves that block and
    // the axes' picture at the lower right out.
    int modelWidth(const pt::Capture& shot)
    {
        GUI::widget* view = window->workWindow;
        GUI::widget* rows = window->getGui()->getWidget("winInfo_gWidgetgroup");
        const auto at = view->getAbsolutePos();
        const int bottom = rows && rows->isVisible()
            ? static_cast<int>(rows->getAbsolutePos().y + rows->getHeight()) + 4
            : static_cast<int>(at.y) + 2;
        auto grey = [&](int x, int y) {
            const rgb c = shot.rgb(x, y);
            return std::abs(c[0] - c[1]) < 12 && std::abs(c[1] - c[2]) < 12 && c[0] >= 30 && c[0] < 190;
        };
        int left = 1 << 20, right = -1;
        for (int y = bottom; y < static_cast<int>(at.y + view->getHeight()) - 4; ++y)
            for (int x = static_cast<int>(at.x) + 2; x < static_cast<int>(at.x + view->getWidth()) - 4; ++x) {
                bool patch = true;
                for (int dy = 0; dy < 3 && patch; ++dy)
                    for (int dx = 0; dx < 3 && patch; ++dx)
                        patch = grey(x + dx, y + dy);
                if (patch)
                    left = std::min(left, x), right = std::max(right, x + 2);
            }
        return right < left ? 0 : right - left + 1;
    }
    // The pointer rests on the status bar's text, away from every item and
    // from the models.
    pt::Capture look(const std::string& artifact)
    {
        pt::xdotoolOn(xid,
            {"mousemove", "--window", "--sync", "40", std::to_string(height() - 1 - int(win1::STATUS_HEIGHT) / 2)});
        pumpFor(400);
        const pt::Capture shot = screenAtRest();
        pt::writeArtifact(shot, "app_frame", artifact);
        return shot;
    }
};

TEST_F(BottomToolbar, thePlusItemEnlargesTheModelsAndTheMinusItemShrinksThem)
{
    openSample();
    const pt::Capture start = look("magnifyStart");
    ASSERT_TRUE(window->gMagnifyIn->isEnabled());
    ASSERT_TRUE(window->gMagnifyOut->isEnabled());
    // The zoom-in item shows "+", the zoom-out item "-", as their tooltips
    // say.
    EXPECT_TRUE(showsPlus(start, window->gMagnifyIn)) << "zoom in: " << strokes(start, window->gMagnifyIn).first
                                                      << " x " << strokes(start, window->gMagnifyIn).second;
    EXPECT_TRUE(showsMinus(start, window->gMagnifyOut)) << "zoom out: " << strokes(start, window->gMagnifyOut).first
                                                        << " x " << strokes(start, window->gMagnifyOut).second;
    EXPECT_EQ(window->gMagnifyIn->getToolTip(), "Zoom in (Page Down)");
    EXPECT_EQ(window->gMagnifyOut->getToolTip(), "Zoom out (Page Up)");

    // A click on the item that shows "+" makes the models bigger on the
    // screen; one on the item that shows "-" makes them smaller.
    GUI::item* plus = showsPlus(start, window->gMagnifyIn) ? window->gMagnifyIn : window->gMagnifyOut;
    GUI::item* minus = plus == window->gMagnifyIn ? window->gMagnifyOut : window->gMagnifyIn;
    const int before = modelWidth(start);
    ASSERT_GT(before, 200) << "no models on the work page";
    ASSERT_EQ(click(plus), 0);
    const pt::Capture enlarged = look("magnifyAfterPlus");
    const int bigger = modelWidth(enlarged);
    EXPECT_GT(bigger, before * 11 / 10) << "the models did not grow: " << before << " -> " << bigger;
    ASSERT_EQ(click(minus), 0);
    const pt::Capture shrunk = look("magnifyAfterMinus");
    const int smaller = modelWidth(shrunk);
    EXPECT_LT(smaller, bigger * 10 / 11) << "the models did not shrink: " << bigger << " -> " << smaller;

    // Page Down, which the zoom-in tooltip names, enlarges them too, once
    // released. A click on the background above the models gives the work
    // page the keys.
    const auto view = window->workWindow->getAbsolutePos();
    ASSERT_EQ(clickAt(width() / 2, static_cast<int>(view.y + window->workWindow->getHeight()) - 12), 0);
    pumpFor(100);
    ASSERT_EQ(pt::xdotoolOn(xid, {"key", "--window", "Next"}), 0);
    pumpFor(200);
    const int afterKey = modelWidth(look("magnifyAfterPageDown"));
    EXPECT_GT(afterKey, smaller * 11 / 10) << "Page Down did not enlarge: " << smaller << " -> " << afterKey;
    // The item and its key take the same step: one click does not zoom as
    // far as several key presses.
    EXPECT_NEAR(double(bigger) / before, double(afterKey) / smaller, 0.05)
        << "a click: " << before << " -> " << bigger << ", Page Down: " << smaller << " -> " << afterKey;
}

} // namespace
