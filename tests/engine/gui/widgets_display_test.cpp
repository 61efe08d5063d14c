// Widgets in a real engine window under Xvfb: a compiled-in descriptor with
// a check box, a slider and a combo box, drawn through the OpenGL renderer
// with the built-in skin; XTest clicks check the box, move the slider and
// drop the combo box's list, and the screen shows the checked indicator
// cell, the cursor at 75 % and the list over the slider. Buttons under the
// pointer and the captions of a tab's heads, on a descriptor of their own.
#include "engine/rendering/textureStorage.h"
#include "engine/gui/canvas.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/combobox.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/slider.h"
#include "engine/gui/widgets/tab.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "tests/engine/gui/guiDisplaySupport.h"

using namespace VYR::GUI;
using namespace gui_display;

namespace {

// GUI coordinates, origin at the lower left: the check box at (20, 180)
// 120 x 20, its indicator at (20, 182); the slider at (20, 120) 200 x 16,
// its track from x 28 to 212; the combo box at (190, 150) 100 x 20, its
// arrow button from x 272 to 288; the button at (20, 30) 90 x 26.
const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="0" WIDGET_ID="toggle">
        <WIDGET_POSITION X="20" Y="30" Z="0" />
        <WIDGET_SIZE X="90" Y="26" Z="1" />
        <FONT_ISTANCE APPEND="..." CAPTION="Toggle" CUT_TYPE="1" FONT_BOLD="0" FONT_ITALIC="0" FONT_NAME="Arial" FONT_SIZE="8" HORIZONTAL_ALIGNMENT="0" RESOURCE_ID="ID_FONT1" VERTICAL_ALIGNMENT="0">
            <COLOR Alpha="255" Blue="6" Green="6" Red="6" />
        </FONT_ISTANCE>
    </WIDGET>
    <WIDGET WIDGET_CLASS="1" WIDGET_ID="check">
        <WIDGET_POSITION X="20" Y="180" Z="0" />
        <WIDGET_SIZE X="120" Y="20" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="10" WIDGET_ID="slider" WIDGET_VALUE="0" WIDGET_VALUE_MIN="0" WIDGET_VALUE_MAX="100">
        <WIDGET_POSITION X="20" Y="120" Z="0" />
        <WIDGET_SIZE X="200" Y="16" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="12" WIDGET_ID="combo">
        <WIDGET_POSITION X="190" Y="150" Z="0" />
        <WIDGET_SIZE X="100" Y="20" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

class WidgetsDisplay : public guiDisplayFixture {
protected:
    WidgetsDisplay() : guiDisplayFixture("WIDGETS_DISPLAY_TEST", descriptor) { }
    // A click at GUI (x, y).
    void clickAt(int x, int y)
    {
        ASSERT_EQ(
            xdotool({"mousemove", "--window", "--sync", std::to_string(x), std::to_string(clientHeight - 1 - y)}), 0);
        ASSERT_EQ(xdotool({"click", "1"}), 0);
    }
    // The pointer away from every widget, and time for the 250 ms fades.
    void pointerAwayAndSettle()
    {
        ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", "300", "230"}), 0);
        pumpFor(400);
        ASSERT_TRUE(settle()) << "the window never came to rest";
    }
};

// The indicator's 16 x 16 pixels against the skin cell (u, 16), which the
// white CHECK_RADIO colour leaves as it is.
int indicatorMismatches(const pt::Capture& c, VYR::TEXTURE::texture& skin, int u)
{
    int bad = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            bad += !near(c.rgb(20 + i, 182 + j), drawnOver(skinTexel(skin, u + i, 16 + j), 0xFF));
    return bad;
}

TEST_F(WidgetsDisplay, clicksCheckTheBoxAndMoveTheSliderCursor)
{
    checkbox* check = gui->getCheckbox("check");
    slider* s = gui->getSlider("slider");
    ASSERT_NE(check, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(25, 190) != cleared; })) << "the check box never showed";
    pointerAwayAndSettle();
    const pt::Capture before = screen();
    pt::writeArtifact(before, "engine_gui_widgets", "before");

    VYR::CORE::textureStorage skins(nullptr);
    ASSERT_TRUE(skins.loadDefaultTexture());
    VYR::TEXTURE::texture* skin = skins.getEntry(gui->getSkinTextureId())->getSharedResource().get();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(indicatorMismatches(before, *skin, 0), 0) << "unchecked cell (0, 16)";

    clickAt(28, 190);
    ASSERT_TRUE(pumpUntil([&] { return check->checked.cV(); }));
    // 75 % of the track: x 28 + 0.75 x 184 = 166.
    clickAt(166, 128);
    ASSERT_TRUE(pumpUntil([&] { return s->value.cV() > 0; }));
    pointerAwayAndSettle();
    const pt::Capture after = screen();
    pt::writeArtifact(after, "engine_gui_widgets", "after");

    EXPECT_NEAR(s->value.cV(), 75, 0.01);
    EXPECT_EQ(indicatorMismatches(after, *skin, 32), 0) << "checked cell (32, 16)";
    // The cursor left the track's start for x 158..173: the old place now
    // shows the track, the new one what the old one showed.
    const int oldX = 20, newX = 20 + 138;
    EXPECT_FLOAT_EQ(s->getCursor()->getAbsolutePos().x, static_cast<float>(newX));
    int moved = 0, same = 0;
    for (int dx = 0; dx < 16; ++dx)
        for (int y = 121; y < 135; ++y) {
            moved += before.rgb(newX + dx, y) != after.rgb(newX + dx, y);
            same += near(after.rgb(newX + dx, y), before.rgb(oldX + dx, y));
        }
    EXPECT_GT(moved, 16 * 14 / 2);
    EXPECT_GT(same, 16 * 14 * 8 / 10);
}

TEST_F(WidgetsDisplay, theComboListDropsOverItsSiblingsAndAClickChoosesAnEntry)
{
    combobox* combo = gui->getCombobox("combo");
    slider* s = gui->getSlider("slider");
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(s, nullptr);
    for (const char* caption : {"Upper", "Lower", "Both"})
        combo->addItem(caption);
    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(25, 190) != cleared; })) << "the widgets never showed";
    pointerAwayAndSettle();
    const pt::Capture closed = screen();

    clickAt(280, 160);
    widgetgroup* list = combo->getDropList();
    ASSERT_TRUE(pumpUntil([&] { return list->visible.cV(); })) << "the list never opened";
    pointerAwayAndSettle();
    const pt::Capture open = screen();
    pt::writeArtifact(open, "engine_gui_widgets", "combo_open");
    EXPECT_EQ(gui->getDesktop()->getChildren().back(), list);
    // The list hangs below the box, over the right end of the slider.
    const int x0 = 195, x1 = 215, y0 = 122, y1 = 134;
    const auto at = list->getAbsolutePos();
    ASSERT_LE(at.x, x0);
    ASSERT_LE(at.y, y0);
    ASSERT_GE(at.y + list->getHeight(), y1 + 1);
    ASSERT_FLOAT_EQ(at.y + list->getHeight(), 150);

    // Over the slider the screen shows the list: it changed when the list
    // opened, and hiding the slider below it changes nothing.
    s->visible = false;
    pumpFor(150);
    const pt::Capture withoutSlider = screenAtRest();
    s->visible = true;
    int changed = 0, hidden = 0, n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            ++n;
            changed += !near(closed.rgb(x, y), open.rgb(x, y));
            hidden += near(open.rgb(x, y), withoutSlider.rgb(x, y));
        }
    EXPECT_GT(changed, n / 2);
    EXPECT_EQ(hidden, n);

    // A click on the second entry chooses it and folds the list away.
    widget* second = combo->getWidget(1);
    ASSERT_NE(second, nullptr);
    const auto e = second->getAbsolutePos();
    clickAt(static_cast<int>(e.x) + 10, static_cast<int>(e.y + second->getHeight() / 2));
    ASSERT_TRUE(pumpUntil([&] { return combo->getItemSelect() == 1; }));
    EXPECT_FALSE(list->visible.cV());
    EXPECT_EQ(combo->getItemCaptionSelect(), "Lower");
}

// A checked button draws all of itself, face, caption and all, moved by its
// press offset: checked with the offset (2, -1), the screen shows what it
// shows checked with no offset, two pixels to the right and one down.
TEST_F(WidgetsDisplay, aCheckedButtonMovesItsFaceWithItsCaption)
{
    button* b = gui->getButton("toggle");
    ASSERT_NE(b, nullptr);
    b->setCheckable(true);
    b->setPressOffset(0, 0);
    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(60, 43) != cleared; })) << "the button never showed";
    const auto clickTo = [&](bool checked) {
        clickAt(65, 36);
        ASSERT_TRUE(pumpUntil([&] { return b->checked.cV() == checked; })) << "not checked " << checked;
        pointerAwayAndSettle();
    };
    clickTo(true);
    const pt::Capture still = screen();
    clickTo(false);
    b->setPressOffset(2, -1);
    clickTo(true);
    const pt::Capture moved = screen();
    pt::writeArtifact(still, "engine_gui_widgets", "checked_still");
    pt::writeArtifact(moved, "engine_gui_widgets", "checked_moved");

    // Around the button, with a margin for the move: the caption's ink is
    // there, and every pixel is its unmoved twin.
    int ink = 0, same = 0, changed = 0, n = 0;
    for (int y = 30 - 4; y < 30 + 26 + 4; ++y)
        for (int x = 20 - 4; x < 20 + 90 + 4; ++x) {
            ++n;
            const std::array<int, 3> p = still.rgb(x, y);
            ink += p[0] < 70 && p[1] < 70 && p[2] < 70;
            same += near(moved.rgb(x + 2, y - 1), still.rgb(x, y));
            changed += !near(moved.rgb(x, y), still.rgb(x, y));
        }
    EXPECT_GT(ink, 20);
    EXPECT_GT(changed, 2 * 26);
    EXPECT_EQ(same, n);
}

// Three buttons side by side, 90 x 24 at (10, 180), (115, 180) and
// (220, 180): a plain one, a checkable one and a checkable one checked.
const char* const buttonsDescriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="0" WIDGET_ID="plain" BUTTON_CHECKABLE="0">
        <WIDGET_POSITION X="10" Y="180" Z="0" />
        <WIDGET_SIZE X="90" Y="24" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="0" WIDGET_ID="checkable" BUTTON_CHECKABLE="1">
        <WIDGET_POSITION X="115" Y="180" Z="0" />
        <WIDGET_SIZE X="90" Y="24" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="0" WIDGET_ID="checked" BUTTON_CHECKABLE="1">
        <WIDGET_POSITION X="220" Y="180" Z="0" />
        <WIDGET_SIZE X="90" Y="24" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

class ButtonsDisplay : public guiDisplayFixture {
protected:
    ButtonsDisplay() : guiDisplayFixture("BUTTONS_DISPLAY_TEST", buttonsDescriptor) { }
    void TearDown() override
    {
        // The pointer goes where no later test finds a widget under it.
        if (window && window->getHWnd())
            xdotool({"mousemove", "--window", "--sync", "300", "5"});
        guiDisplayFixture::TearDown();
    }
    // The pointer onto GUI (x, y).
    void pointTo(int x, int y)
    {
        ASSERT_EQ(
            xdotool({"mousemove", "--window", "--sync", std::to_string(x), std::to_string(clientHeight - 1 - y)}), 0);
    }
    // The pixels of w's rectangle that differ between two pictures.
    static int differing(const pt::Capture& a, const pt::Capture& b, widget* w)
    {
        const auto at = w->getAbsolutePos();
        int n = 0;
        for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + w->getHeight()); ++y)
            for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + w->getWidth()); ++x)
                n += !near(a.rgb(x, y), b.rgb(x, y));
        return n;
    }
};

// A checkable button has no hover look: under the pointer it keeps the
// skin cell it shows, checked or not, where a plain button lights up. The
// highlighted colours are set to the normal ones, so what the pixels show
// is the skin cell alone.
TEST_F(ButtonsDisplay, aCheckableButtonKeepsItsLookUnderThePointer)
{
    const struct {
        const char* id;
        bool changes;
    } buttons[] = {{"plain", true}, {"checkable", false}, {"checked", false}};
    for (const auto& b : buttons) {
        button* w = gui->getButton(b.id);
        ASSERT_NE(w, nullptr) << b.id;
        w->setColorHighlighted(w->getColorNormal());
        w->setTextColorHighlighted(w->getTextColorNormal());
        widget* caption = w->getCaptionLabel();
        caption->setColorHighlighted(caption->getColorNormal());
        caption->setTextColorHighlighted(caption->getTextColorNormal());
    }
    button* checked = gui->getButton("checked");
    checked->checked = true;
    ASSERT_TRUE(checked->getCheckable());
    ASSERT_FALSE(gui->getButton("plain")->getCheckable());
    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(50, 190) != cleared; })) << "the buttons never showed";
    pointTo(160, 20);
    const pt::Capture away = screenAtRest();
    pt::writeArtifact(away, "engine_gui_widgets", "buttons_away");
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        button* w = gui->getButton(b.id);
        const int x = static_cast<int>(w->getAbsolutePos().x + 45), y = 192;
        pointTo(x, y);
        ASSERT_TRUE(pumpUntil([&] { return w->isHovered(); })) << "the pointer never came onto it";
        const pt::Capture over = screenAtRest();
        pt::writeArtifact(over, "engine_gui_widgets", std::string("buttons_over_") + b.id);
        const int changed = differing(away, over, w);
        if (b.changes) {
            EXPECT_GT(changed, 50) << "the plain button shows no hover look";
        } else {
            EXPECT_EQ(changed, 0);
        }
        // The other buttons stay as they were.
        for (const auto& other : buttons) {
            if (other.id != b.id) {
                EXPECT_EQ(differing(away, over, gui->getButton(other.id)), 0) << other.id;
            }
        }
        pointTo(160, 20);
        ASSERT_TRUE(pumpUntil([&] { return !w->isHovered(); }));
    }
    EXPECT_TRUE(checked->checked.cV());
}

// A tab's heads take its text colours when they change after the tabs were
// added: once a head is chosen, the other head's caption shows the new
// normal colour and the chosen head's the new highlighted one.
TEST_F(ButtonsDisplay, aTabsHeadsTakeItsLaterTextColours)
{
    tab* t = gui->addTab("tabs", nullptr);
    ASSERT_NE(t, nullptr);
    t->setPosition(10, 20);
    t->setSize(300, 120);
    ASSERT_TRUE(t->addTab("Records", "", "", 16));
    ASSERT_TRUE(t->addTab("Models", "", "", 16));
    ASSERT_EQ(t->currentTab.cV(), 1);
    pointTo(300, 5);
    using rgb = std::array<int, 3>;
    const rgb red{220, 0, 0}, blue{0, 0, 230};
    // The pixels of head i's caption near a colour.
    const auto inCaption = [&](const pt::Capture& c, unsigned i, const rgb& colour) {
        widget* caption = t->getItemTab(i)->getCaptionLabel();
        const auto at = caption->getAbsolutePos();
        int n = 0;
        for (int y = static_cast<int>(at.y); y < static_cast<int>(at.y + caption->getHeight()); ++y)
            for (int x = static_cast<int>(at.x); x < static_cast<int>(at.x + caption->getWidth()); ++x) {
                const rgb p = c.rgb(x, y);
                n += std::abs(p[0] - colour[0]) < 40 && std::abs(p[1] - colour[1]) < 40
                    && std::abs(p[2] - colour[2]) < 40;
            }
        return n;
    };
    const pt::Capture before = screenAtRest();
    ASSERT_NE(t->getItemTab(0)->getCaptionLabel(), nullptr);
    ASSERT_GT(t->getItemTab(0)->getCaptionLabel()->getWidth(), 10.0f);
    EXPECT_EQ(inCaption(before, 0, red) + inCaption(before, 1, blue), 0);

    t->setTextColorNormal(VYR::CORE::color(red[0], red[1], red[2], 255));
    t->setTextColorHighlighted(VYR::CORE::color(blue[0], blue[1], blue[2], 255));
    // The first head chosen with a click, the pointer moved off it.
    const auto head = t->getHeadTab(0)->getAbsolutePos();
    pointTo(static_cast<int>(head.x) + 8, static_cast<int>(head.y) + 8);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    ASSERT_TRUE(pumpUntil([&] { return t->currentTab.cV() == 0; }));
    pointTo(300, 5);
    const pt::Capture after = screenAtRest();
    pt::writeArtifact(after, "engine_gui_widgets", "tab_colours");
    EXPECT_GT(inCaption(after, 0, blue), 10) << "the chosen head's caption";
    EXPECT_GT(inCaption(after, 1, red), 10) << "the other head's caption";
    EXPECT_EQ(inCaption(after, 0, red) + inCaption(after, 1, blue), 0);
}

} // namespace
