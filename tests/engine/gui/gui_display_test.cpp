// The GUI in a real engine window under Xvfb: a compiled-in descriptor of a
// panel, a label and a separator, drawn over the scene through the OpenGL
// renderer with the built-in skin, checked on the screen pixel by pixel;
// clicks sent through XTest reach the panel's delegates.
#include "engine/rendering/texture.h"
#include "engine/rendering/textureStorage.h"
#include "engine/gui/panel.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace VYR::GUI;
using namespace gui_display;
namespace IN = VYR::SYSTEM::INPUT;

namespace {

// The panel (40, 40) 160 x 100 holds the label at (8, 60), the separator
// at (4, 30) and a panel reaching 60 pixels past its right edge at
// (120, 5); GUI coordinates, origin at the lower left.
const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="4" WIDGET_ID="panel" WIDGET_VISIBLE="1" WIDGET_ENABLED="1" WIDGET_USE_SCHEMA_COLOR="1">
        <WIDGET_POSITION X="40" Y="40" Z="0" />
        <WIDGET_SIZE X="160" Y="100" Z="1" />
        <WIDGET WIDGET_CLASS="2" WIDGET_ID="label" WIDGET_VISIBLE="1" WIDGET_ENABLED="1" WIDGET_USE_SCHEMA_COLOR="1">
            <WIDGET_POSITION X="8" Y="60" Z="0" />
            <WIDGET_SIZE X="100" Y="20" Z="1" />
            <FONT_ISTANCE APPEND="..." CAPTION="Hello GUI" CUT_TYPE="1" FONT_BOLD="0" FONT_ITALIC="0" FONT_NAME="Arial" FONT_SIZE="8" HORIZONTAL_ALIGNMENT="0" RESOURCE_ID="ID_FONT1" VERTICAL_ALIGNMENT="0">
                <COLOR Alpha="255" Blue="6" Green="6" Red="6" />
            </FONT_ISTANCE>
        </WIDGET>
        <WIDGET WIDGET_CLASS="9" WIDGET_ID="separator" WIDGET_VISIBLE="1" WIDGET_ENABLED="1" WIDGET_USE_SCHEMA_COLOR="1">
            <WIDGET_POSITION X="4" Y="30" Z="0" />
            <WIDGET_SIZE X="120" Y="16" Z="1" />
        </WIDGET>
        <WIDGET WIDGET_CLASS="4" WIDGET_ID="overhang" WIDGET_VISIBLE="1" WIDGET_ENABLED="1" WIDGET_USE_SCHEMA_COLOR="1">
            <WIDGET_POSITION X="120" Y="5" Z="0" />
            <WIDGET_SIZE X="100" Y="20" Z="1" />
        </WIDGET>
    </WIDGET>
</VYR_GUI_PROJECT>
)";

struct eventLog {
    void onEvent(const IN::inputEvent* e) { types.push_back(e->type); }
    std::vector<int> types;
};

class GuiDisplay : public guiDisplayFixture {
protected:
    GuiDisplay() : guiDisplayFixture("GUI_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NE(gui->getPanel("panel"), nullptr);
        ASSERT_NE(gui->getLabel("label"), nullptr);
        ASSERT_NE(gui->getSeparator("separator"), nullptr);
    }

    bool panelShown()
    {
        const pt::Capture c = screen();
        return !c.pixels.empty() && c.rgb(120, 41) != cleared;
    }
};

TEST_F(GuiDisplay, thePanelShowsItsSkinCellModulatedByThePanelColour)
{
    ASSERT_TRUE(pumpUntil([&] { return panelShown(); })) << "the panel never showed";
    const pt::Capture shown = screen();
    pt::writeArtifact(shown, "engine_gui", "panelLabelSeparator");

    panel* p = gui->getPanel("panel");
    EXPECT_EQ(p->getSkinCell().x, 16);
    EXPECT_EQ(p->getSkinCell().y, 0);
    EXPECT_EQ(gui->getColor(WCC_PANEL, 0), VYR::CORE::color(0xD2, 0xD2, 0xD2, 0xFF));
    EXPECT_EQ(gui->getSkinTextureId(), "GUI_XP_SKIN");

    // The built-in skin as the painter loaded it.
    VYR::CORE::textureStorage skins(nullptr);
    ASSERT_TRUE(skins.loadDefaultTexture());
    VYR::TEXTURE::texture* skin = skins.getEntry("GUI_XP_SKIN")->getSharedResource().get();
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->getWidth(), 256);

    // The panel's bottom frame keeps the skin's pixels one to one: screen
    // pixel (40 + i, 40 + j) shows texel (16 + i, j) of the cell for the
    // 4 x 4 corner, and the vertex colour there is exactly D2D2D2FF.
    int checked = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            const auto expected = drawnOver(skinTexel(*skin, 16 + i, j), 0xD2);
            EXPECT_PRED2(near, shown.rgb(40 + i, 40 + j), expected) << "corner pixel " << i << ", " << j;
            ++checked;
        }
    // Along the bottom edge the cell's middle columns stretch over the width.
    for (int j = 0; j < 4; ++j) {
        const auto expected = drawnOver(skinTexel(*skin, 16 + 8, j), 0xD2);
        EXPECT_PRED2(near, shown.rgb(120, 40 + j), expected) << "bottom edge row " << j;
    }
    // Read as the picture's rows from the top, the same cell would hold
    // other pixels: the check above tells the two conventions apart.
    int differ = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            differ += skinTexel(*skin, 16 + i, j) != skinTexel(*skin, 16 + i, 255 - j);
    EXPECT_GT(differ, 0);
    // The overhanging child is cut at its parent's edge.
    EXPECT_NE(shown.rgb(190, 55), cleared);
    EXPECT_NE(shown.rgb(199, 55), cleared);
    for (int x = 200; x < 262; x += 3)
        EXPECT_EQ(shown.rgb(x, 55), cleared) << x;
    // Outside the panel the scene shows.
    EXPECT_EQ(shown.rgb(39, 39), cleared);
    EXPECT_EQ(shown.rgb(200, 140), cleared);
    EXPECT_EQ(checked, 16);
}

TEST_F(GuiDisplay, clicksReachThePanelsDelegates)
{
    ASSERT_TRUE(pumpUntil([&] { return panelShown(); }));
    panel* p = gui->getPanel("panel");
    eventLog log;
    for (int code : {IN::MOUSE_LEFT_DOWN, IN::MOUSE_LEFT_UP, IN::MOUSE_LEFT_CLICK, IN::MOUSE_LEFT_DOUBLE_CLICK}) {
        auto d = IN::inputEventDelegate::fromMethod<&eventLog::onEvent>(&log);
        p->registerInputEventCallBack(static_cast<IN::EVENT_TYPE>(code), d);
    }
    // GUI (150, 50) is client (150, 189): inside the panel, off the label
    // and the separator.
    ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", "150", "189"}), 0);
    // One press and release is a click; a second press at once is the
    // double click, whose release is no event of the panel's. Both clicks
    // go in one XTest run, so the double-click time cannot pass between.
    ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "40", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return log.types.size() >= 4; })) << log.types.size();
    pumpFor(100);
    EXPECT_EQ(log.types, (std::vector<int>{15, 16, 17, 18}));
}

TEST_F(GuiDisplay, aPanelFocusedByAPressGetsTheKeysWithTheMouseElsewhere)
{
    ASSERT_TRUE(pumpUntil([&] { return panelShown(); }));
    panel* p = gui->getPanel("panel");
    p->setOnFocusOnClick();
    eventLog log;
    for (int code : {IN::MOUSE_LEFT_DOWN, IN::FOCUS_ENTER, IN::KEY_DOWN, IN::KEY_CHAR, IN::KEY_UP}) {
        auto d = IN::inputEventDelegate::fromMethod<&eventLog::onEvent>(&log);
        p->registerInputEventCallBack(static_cast<IN::EVENT_TYPE>(code), d);
    }
    ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", "150", "189"}), 0);
    ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return log.types.size() >= 2; })) << log.types.size();
    ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
    EXPECT_NE(std::find(log.types.begin(), log.types.end(), int(IN::FOCUS_ENTER)), log.types.end());
    EXPECT_EQ(gui->getFocusWidget(), p);

    // The mouse over the bare scene: the keys still go to the panel.
    ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", "300", "20"}), 0);
    pumpFor(50);
    log.types.clear();
    ASSERT_EQ(xdotool({"key", "--window", "a"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return log.types.size() >= 3; })) << log.types.size();
    EXPECT_EQ(log.types, (std::vector<int>{30, 31, 32}));
}

TEST_F(GuiDisplay, theLabelDrawsItsCaptionInTheLabelTextColour)
{
    ASSERT_TRUE(pumpUntil([&] { return panelShown(); }));
    // The label's box: (48, 100) to (148, 120) in the window.
    const auto textPixels = [&] {
        const pt::Capture c = screen();
        int n = 0;
        for (int y = 100; y < 120; ++y)
            for (int x = 48; x < 148; ++x)
                n += c.rgb(x, y) == std::array<int, 3>{6, 6, 6};
        return n;
    };
    int drawn = 0;
    EXPECT_TRUE(pumpUntil([&] { return (drawn = textPixels()) > 20; })) << drawn << " text pixels";
    const pt::Capture shown = screen();
    pt::writeArtifact(shown, "engine_gui", "labelText");
    // Nothing of the text leaves the box, and no pixel between is the text's.
    for (int y = 0; y < clientHeight; ++y)
        for (int x = 0; x < clientWidth; ++x)
            if (x < 48 || x >= 148 || y < 100 || y >= 120) {
                ASSERT_NE(shown.rgb(x, y), (std::array<int, 3>{6, 6, 6})) << x << ", " << y;
            }
}

} // namespace
