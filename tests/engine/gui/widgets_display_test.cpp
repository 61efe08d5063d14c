// Widgets in a real engine window under Xvfb: a compiled-in descriptor with
// a check box and a slider, drawn through the OpenGL renderer with the
// built-in skin; XTest clicks check the box and move the slider, and the
// screen shows the checked indicator cell and the cursor at 75 %.
#include "engine/core/texture.h"
#include "engine/core/textureStorage.h"
#include "engine/gui/guiController.h"
#include "engine/gui/widgets/button.h"
#include "engine/gui/widgets/checkbox.h"
#include "engine/gui/widgets/slider.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/system/application.h"
#include "engine/system/winMain.h"
#include "platform/gl/context.h"
#include "platform/res/res.h"
#include "platform/window/window.h"
#include "tests/support/displayFixture.h"
#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace VYR::GUI;
namespace pw = plat::window;
namespace pt = plat::testing;

namespace {

constexpr int clientWidth = 320;
constexpr int clientHeight = 240;
constexpr int screenLeft = 100;
constexpr int screenTop = 100;
constexpr std::array<int, 3> cleared{51, 102, 204};

// GUI coordinates, origin at the lower left: the check box at (20, 180)
// 120 x 20, its indicator at (20, 182); the slider at (20, 120) 200 x 16,
// its track from x 28 to 212.
const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="1" WIDGET_ID="check">
        <WIDGET_POSITION X="20" Y="180" Z="0" />
        <WIDGET_SIZE X="120" Y="20" Z="1" />
    </WIDGET>
    <WIDGET WIDGET_CLASS="10" WIDGET_ID="slider" WIDGET_VALUE="0" WIDGET_VALUE_MIN="0" WIDGET_VALUE_MAX="100">
        <WIDGET_POSITION X="20" Y="120" Z="0" />
        <WIDGET_SIZE X="200" Y="16" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

struct rendererHolder {
    VYR::RENDERING::renderGL renderer;
};

class widgetWindow : public rendererHolder, public VYR::SYSTEM::winMain {
public:
    widgetWindow()
        : winMain(&renderer, nullptr, false, false, "")
    {
        setCaption("widgets");
        const plat::win::POINT screen = pw::screenSize();
        setRect2D(screenLeft, static_cast<float>(screen.y - screenTop - clientHeight), clientWidth, clientHeight);
    }
    void draw() override
    {
        renderer.clearFrame(0.2f, 0.4f, 0.8f);
        ++frames;
    }
    int frames = 0;
};

class WidgetsDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
        pt::pinTestFonts();
        guiController::install();
        window = std::make_unique<widgetWindow>();
        gui = dynamic_cast<guiController*>(window->getGuiController());
        ASSERT_NE(gui, nullptr);
        app.addWin(window.get());
        ASSERT_TRUE(pumpUntil([&] { return window->frames > 0; })) << "no first frame";
        xid = std::to_string(pw::x11WindowId(window->getHWnd()));
        ASSERT_TRUE(gui->openFromResource("WIDGETS_DISPLAY_TEST", "AUI", nullptr, "", true));
        ASSERT_NE(gui->getCheckbox("check"), nullptr);
        ASSERT_NE(gui->getSlider("slider"), nullptr);
    }
    void TearDown() override
    {
        if (window && window->getHWnd()) {
            window->closeWindow();
            app.runPass();
        }
    }
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            window->refresh();
            app.runPass();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Long enough for the 250 ms colour fades to end.
    void settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < end) {
            window->refresh();
            app.runPass();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    pt::Capture screen()
    {
        pt::Capture c;
        EXPECT_TRUE(pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c));
        return c;
    }
    // A click at GUI (x, y), then the pointer away from every widget.
    void clickAt(int x, int y)
    {
        const std::string cx = std::to_string(x), cy = std::to_string(clientHeight - 1 - y);
        ASSERT_EQ(pt::runProgram({"xdotool", "mousemove", "--window", xid, "--sync", cx, cy}), 0);
        ASSERT_EQ(pt::runProgram({"xdotool", "click", "1"}), 0);
    }
    void pointerAway()
    {
        ASSERT_EQ(pt::runProgram({"xdotool", "mousemove", "--window", xid, "--sync", "300", "230"}), 0);
    }

    const std::string text = descriptor;
    plat::res::overlay compiledIn{"WIDGETS_DISPLAY_TEST", "AUI", text.data(), static_cast<std::uint32_t>(text.size())};
    VYR::SYSTEM::application app;
    std::unique_ptr<widgetWindow> window;
    guiController* gui = nullptr;
    std::string xid;
};

std::array<int, 3> skinOver(VYR::TEXTURE::texture& skin, int s, int t)
{
    const std::uint8_t* p = skin.getPixelMemStart(s, t);
    const double a = p[3] / 255.0;
    std::array<int, 3> out{};
    const int rgb[3] = {p[2], p[1], p[0]};
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(std::lround(rgb[i] * a + cleared[i] * (1 - a)));
    return out;
}

bool near(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3)
            return false;
    return true;
}

// The indicator's 16 x 16 pixels against the skin cell (u, 16), which the
// white CHECK_RADIO colour leaves as it is.
int indicatorMismatches(const pt::Capture& c, VYR::TEXTURE::texture& skin, int u)
{
    int bad = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i)
            bad += !near(c.rgb(20 + i, 182 + j), skinOver(skin, u + i, 16 + j));
    return bad;
}

TEST_F(WidgetsDisplay, clicksCheckTheBoxAndMoveTheSliderCursor)
{
    checkbox* check = gui->getCheckbox("check");
    slider* s = gui->getSlider("slider");
    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(25, 190) != cleared; })) << "the check box never showed";
    pointerAway();
    settle();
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
    pointerAway();
    settle();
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

} // namespace
