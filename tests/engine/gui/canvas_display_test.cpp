// A transformed canvas in a real engine window under Xvfb: its widgets draw
// into the texture of its render target through a framebuffer object, not
// into the window, and a picture box on the desktop shows that texture.
#include "engine/rendering/renderTargetStorage.h"
#include "engine/gui/canvas.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/rendering/renderingContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

using namespace VYR::GUI;
using namespace gui_display;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
    <WIDGET WIDGET_CLASS="5" WIDGET_ID="screen">
        <WIDGET_POSITION X="150" Y="100" Z="0" />
        <WIDGET_SIZE X="64" Y="64" Z="1" />
    </WIDGET>
</VYR_GUI_PROJECT>
)";

constexpr std::array<int, 3> red{200, 40, 10};

class CanvasDisplay : public guiDisplayFixture {
protected:
    CanvasDisplay() : guiDisplayFixture("CANVAS_DISPLAY_TEST", descriptor) { }
    // A solid 4 x 4 texture made through the painter.
    void solidTexture(const std::string& id, const std::array<int, 3>& rgb)
    {
        guiPainter& p = gui->getPainter();
        ASSERT_TRUE(p.createTexture(id, 4, 4, 24));
        std::vector<std::uint8_t> pixels(4 * 12);
        for (std::size_t i = 0; i < pixels.size(); i += 3) {
            pixels[i] = static_cast<std::uint8_t>(rgb[2]);
            pixels[i + 1] = static_cast<std::uint8_t>(rgb[1]);
            pixels[i + 2] = static_cast<std::uint8_t>(rgb[0]);
        }
        ASSERT_TRUE(p.updateTexture(id, pixels.data()));
    }
    // A 64 x 64 canvas drawing into render target targetId, with a picture
    // box of textureId at (8, 8), 32 x 16, inside it.
    canvas* offscreenCanvas(const std::string& id, const std::string& targetId, const std::string& textureId)
    {
        canvas* c = gui->addCanvas(id, nullptr);
        EXPECT_NE(c, nullptr);
        c->setTarget(1, targetId);
        c->targetWidth = 64;
        c->targetHeight = 64;
        picturebox* inside = gui->addPicturebox(id + "_picture", nullptr);
        inside->connect(c, true);
        inside->setRect2D(8, 8, 32, 16);
        inside->showTexture(textureId);
        return c;
    }
};

TEST_F(CanvasDisplay, aTransformedCanvasDrawsIntoItsTargetTexture)
{
    VYR::RENDERING::renderingContext* rc = window->getRenderingContext();
    ASSERT_TRUE(rc->getRenderTargetStorage()->addRenderTargetOnTexture(
        "CANVAS_RT", 64, 64, "CANVAS_TEX", VYR::TEXTURE::FILTER_NEAREST, 1.0f));
    // The painter finds the target's texture where the window keeps it.
    ASSERT_TRUE(gui->getPainter().hasTexture("CANVAS_TEX"));
    solidTexture("RED", red);
    offscreenCanvas("offscreen", "CANVAS_RT", "RED");
    // A canvas whose target does not exist draws nothing anywhere.
    offscreenCanvas("nowhere", "NO_SUCH_TARGET", "RED");
    picturebox* after = gui->addPicturebox("after", nullptr);
    after->setRect2D(250, 20, 20, 20);
    after->showTexture("RED");
    picturebox* screenBox = gui->getPicturebox("screen");
    ASSERT_NE(screenBox, nullptr);
    screenBox->showTexture("CANVAS_TEX");

    ASSERT_TRUE(pumpUntil([&] { return screen().rgb(150 + 20, 100 + 12) != cleared; })) << "nothing shown";
    ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", "300", "230"}), 0);
    pumpFor(300);
    const pt::Capture c = screenAtRest();
    pt::writeArtifact(c, "engine_gui_canvas", "transformed");
    int bad = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Inside the canvas's picture box its texture; elsewhere the
            // target is transparent and the scene shows through.
            const bool inside = x >= 8 && x < 40 && y >= 8 && y < 24;
            bad += !near(c.rgb(150 + x, 100 + y), inside ? red : cleared);
        }
    EXPECT_EQ(bad, 0);
    // Nothing of either canvas reaches the window itself.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(c.rgb(x, y), cleared) << x << ',' << y;
    // A widget drawn after the canvases has the window's viewport,
    // projection and clip back: it sits exactly in its rectangle.
    bad = 0;
    for (int y = 18; y < 42; ++y)
        for (int x = 248; x < 272; ++x) {
            const bool inside = x >= 250 && x < 270 && y >= 20 && y < 40;
            bad += !near(c.rgb(x, y), inside ? red : cleared);
        }
    EXPECT_EQ(bad, 0);
}

} // namespace
