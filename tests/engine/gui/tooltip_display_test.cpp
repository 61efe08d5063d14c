// The tooltip in a real engine window under Xvfb: the pointer, moved by
// XTest onto a panel with a tooltip, arms it; on the update clock (the
// window's own is paused, the test moves it) the tooltip button appears
// 900 ms later beside the pointer, drawn above the panel in its skin cell
// and the tooltip colours.
#include "engine/rendering/textureStorage.h"
#include "engine/gui/widgets/button.h"
#include "engine/system/updateContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

using namespace VYR::GUI;
using namespace gui_display;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="4" WIDGET_ID="tipped" WIDGET_TOOLTIP="Shown here">
        <WIDGET_POSITION X="40" Y="120" Z="0" />
        <WIDGET_SIZE X="60" Y="40" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

class TooltipDisplay : public guiDisplayFixture {
protected:
    TooltipDisplay() : guiDisplayFixture("TOOLTIP_DISPLAY_TEST", descriptor) { }
};

// A skin texel modulated per channel by c and blended over the scene.
std::array<int, 3> modulatedOver(const std::array<int, 4>& texel, const VYR::CORE::color& c)
{
    const int m[3] = {c.r, c.g, c.b};
    std::array<int, 3> out{};
    const double a = texel[3] / 255.0 * c.a / 255.0;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(std::lround(texel[i] * m[i] / 255.0 * a + cleared[i] * (1 - a)));
    return out;
}

TEST_F(TooltipDisplay, theTooltipButtonShowsBesideThePointerAfterTheDelay)
{
    VYR::SYSTEM::updateContext* clock = window->getUpdateContext();
    clock->pause = true;
    widget* tip = gui->getToolTipWidget();
    ASSERT_NE(tip, nullptr);
    ASSERT_EQ(tip->getClass(), WC_BUTTON);
    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(70, 140) != cleared; })) << "the panel never showed";

    // GUI (60, 140): screen rows count from the top.
    ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", "60", std::to_string(clientHeight - 1 - 140)}), 0);
    ASSERT_TRUE(pumpUntil([&] { return gui->isToolTipPending(); })) << "the pointer never armed the tooltip";
    const unsigned armed = clock->totalTime.cV();
    clock->totalTime = armed + 899;
    gui->update();
    EXPECT_FALSE(tip->visible.cV());
    clock->totalTime = armed + 900;
    gui->update();
    ASSERT_TRUE(tip->visible.cV());
    EXPECT_EQ(tip->getCaption(), "Shown here");
    const int frames = window->frames;
    ASSERT_TRUE(pumpUntil([&] { return window->frames > frames + 1; }));

    const pt::Capture c = screen();
    pt::writeArtifact(c, "engine_gui_tooltip", "shown");
    const int x = static_cast<int>(std::lround(tip->getPositionMember().x));
    const int y = static_cast<int>(std::lround(tip->getPositionMember().y));
    const int w = static_cast<int>(tip->getSizeMember().x), h = static_cast<int>(tip->getSizeMember().y);
    // Within the pixel the pointer's row rounds to.
    EXPECT_NEAR(x, 60 + 16, 1);
    EXPECT_NEAR(y, 140 - 16 - h, 1);

    VYR::CORE::textureStorage skins(nullptr);
    ASSERT_TRUE(skins.loadDefaultTexture());
    VYR::TEXTURE::texture* skin = skins.getEntry(gui->getSkinTextureId())->getSharedResource().get();
    ASSERT_NE(skin, nullptr);
    const VYR::CORE::color tooltipColor = gui->getColor(WCC_TOOLTIP, WCS_NORMAL);
    // The cell (32, 0): its frame column and its inside, in the tooltip colour.
    const std::array<int, 3> frame = modulatedOver(skinTexel(*skin, 32, 8), tooltipColor);
    const std::array<int, 3> inside = modulatedOver(skinTexel(*skin, 34, 8), tooltipColor);
    EXPECT_TRUE(near(c.rgb(x, y + h / 2), frame));
    EXPECT_TRUE(near(c.rgb(x + 2, y + h / 2), inside));
    // Above the panel where they overlap, and nothing beside it.
    EXPECT_TRUE(near(c.rgb(x + 2, y + h - 3), inside));
    EXPECT_EQ(c.rgb(x - 1, y + 2), cleared);
    EXPECT_EQ(c.rgb(x + w, y + 2), cleared);
    EXPECT_EQ(c.rgb(x + 2, y - 1), cleared);
}

} // namespace
