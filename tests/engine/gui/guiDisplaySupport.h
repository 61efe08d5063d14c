// Support for the widgets' display tests under Xvfb: a shown 320 x 240
// engine window whose scene is cleared to one colour every frame, drawing
// its widgets through the OpenGL renderer; a fixture that loads a
// compiled-in descriptor into it, runs the loop, reads the screen back and
// sends XTest input; and the expected look of skin texels over the scene.
#pragma once

#include "engine/rendering/texture.h"
#include "engine/gui/guiController.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/windows/application.h"
#include "engine/windows/winMain.h"
#include "platform/gl/context.h"
#include "platform/res/res.h"
#include "platform/window/window.h"
#include "tests/support/displayFixture.h"
#include "tests/support/engineLoop.h"
#include "tests/support/guiSettle.h"
#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui_display {

namespace pw = plat::window;
namespace pt = plat::testing;

constexpr int clientWidth = 320;
constexpr int clientHeight = 240;
constexpr int screenLeft = 100;
constexpr int screenTop = 100;
// The scene: every frame is cleared to 0.2, 0.4, 0.8.
constexpr std::array<int, 3> cleared{51, 102, 204};

struct rendererHolder {
    VYR::RENDERING::renderGL renderer;
};

class displayWindow : public rendererHolder, public VYR::SYSTEM::winMain {
public:
    // The client area at (screenLeft, screenTop) on the screen.
    explicit displayWindow(int width = clientWidth, int height = clientHeight)
        : winMain(&renderer, nullptr, false, false, "")
    {
        setCaption("gui window");
        const plat::win::POINT screen = pw::screenSize();
        setRect2D(screenLeft, static_cast<float>(screen.y - screenTop - height), static_cast<float>(width),
            static_cast<float>(height));
    }
    void draw() override
    {
        renderer.clearFrame(0.2f, 0.4f, 0.8f);
        if (scene)
            scene();
        ++frames;
    }
    int frames = 0;
    // Drawn after the clear, under the GUI, when set.
    std::function<void()> scene;
};

// The window shown and the descriptor `text` read from the compiled-in
// resource `name` of type "AUI" at SetUp.
class guiDisplayFixture : public ::testing::Test {
protected:
    guiDisplayFixture(const char* name, const char* text)
        : name(name)
        , text(text)
        , compiledIn{name, "AUI", this->text.data(), static_cast<std::uint32_t>(this->text.size())}
    {
    }
    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
        pt::pinTestFonts();
        VYR::GUI::guiController::install();
        window = std::make_unique<displayWindow>();
        gui = dynamic_cast<VYR::GUI::guiController*>(window->getGuiController());
        ASSERT_NE(gui, nullptr);
        app.addWin(window.get());
        ASSERT_TRUE(pumpUntil([&] { return window->frames > 0; })) << "no first frame";
        xid = std::to_string(pw::x11WindowId(window->getHWnd()));
        ASSERT_TRUE(gui->openFromResource(name, "AUI", nullptr, "", true));
    }
    void TearDown() override
    {
        if (window && window->getHWnd()) {
            window->closeWindow();
            app.runPass();
        }
    }

    // Passes of the loop, each frame drawn again.
    bool pumpUntil(const std::function<bool()>& done)
    {
        return pt::runPassesUntil(app, [&] {
            window->refresh();
            return done();
        });
    }
    // Passes for a while, each frame drawn again.
    void pumpFor(int milliseconds)
    {
        pt::runPassesUntil(
            app,
            [&] {
                window->refresh();
                return false;
            },
            milliseconds);
    }
    // What the screen shows of the client area; rgb(x, y) in GUI coordinates.
    pt::Capture screen()
    {
        pt::Capture c;
        EXPECT_TRUE(pt::captureScreen(screenLeft, screenTop, clientWidth, clientHeight, c));
        return c;
    }
    // Passes until no shown widget fades and the window at rest is on the
    // screen: before pixels are read after a widget changed state.
    bool settle() { return pt::runPassesUntilSettled(app, *window, *gui); }
    // The client area once the window is at rest (settle).
    pt::Capture screenAtRest()
    {
        EXPECT_TRUE(settle()) << "the window never came to rest";
        return screen();
    }
    int xdotool(std::vector<std::string> args) { return pt::xdotoolOn(xid, std::move(args)); }

    const char* name;
    const std::string text;
    plat::res::overlay compiledIn;
    VYR::SYSTEM::application app;
    std::unique_ptr<displayWindow> window;
    VYR::GUI::guiController* gui = nullptr;
    std::string xid;
};

// The skin's texel at (s, t) of the 256 x 256 picture, t counted from the
// picture's bottom row (the first row uploaded).
inline std::array<int, 4> skinTexel(VYR::TEXTURE::texture& skin, int s, int t)
{
    const std::uint8_t* p = skin.getPixelMemStart(s, t);
    return {p[2], p[1], p[0], p[3]};
}

// A texel modulated by a colour and blended over the cleared scene.
inline std::array<int, 3> drawnOver(const std::array<int, 4>& texel, int modulate)
{
    std::array<int, 3> out{};
    const double a = texel[3] / 255.0;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<int>(std::lround(texel[i] * modulate / 255.0 * a + cleared[i] * (1 - a)));
    return out;
}

inline bool near(const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3)
            return false;
    return true;
}

} // namespace gui_display
