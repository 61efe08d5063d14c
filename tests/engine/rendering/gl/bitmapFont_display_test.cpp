// Bitmap-font display lists read back from GL under Xvfb with llvmpipe.
#include "engine/core/fontStorage.h"
#include "engine/rendering/font.h"
#include "engine/rendering/fontInstance.h"
#include "engine/rendering/gl/renderGL.h"
#include "platform/font/font.h"
#include "tests/engine/rendering/gl/renderGLFixture.h"
#include "tests/support/pinnedFonts.h"

#include <GL/glew.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace {

using VYR::RENDERING::renderGL;
using matrix4f = VYR::MATH::matrix4<float>;

// Each test starts from a real GL context with a Tahoma 12 face open and a projection in which one
// unit is one pixel. Raster positions, measured text widths and captured pixels can therefore be
// compared directly, without conversion.
class BitmapFont : public testing_support::renderGLFixture {
protected:
    static void SetUpTestSuite() { plat::testing::pinTestFonts(); }
    void SetUp() override
    {
        renderGLFixture::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be checked here. Without the check the calls below would run with no usable context.
        if (IsSkipped() || HasFatalFailure())
            return;
        face = plat::font::face::open("Tahoma", 12, false, false);
        ASSERT_TRUE(face);
        // A pixel projection: window x, y map to raster x, y.
        VYR::MATH::matrix4<float> ortho = matrix4f::IDENTITY();
        // Scaling by 2 / size and shifting by -1 takes 0 to -1 and the full client size to +1. A
        // point at x = clientWidth / 2 becomes 0, the middle of clip space. The viewport set below
        // covers the same area, so GL maps it back to the same pixel.
        ortho.m[0] = 2.0f / clientWidth;
        ortho.m[5] = 2.0f / clientHeight;
        ortho.m[12] = -1.0f;
        ortho.m[13] = -1.0f;
        gl.setCameraState(ortho, matrix4f::IDENTITY());
        VYR::RENDERING::RENDERSTATE::viewportstate window(
            0, 0, clientWidth, clientHeight, false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        gl.setViewportState(window);
        VYR::RENDERING::RENDERSTATE::scissorstate all(0, 0, clientWidth, clientHeight, false, false);
        gl.setScissorState(all);
    }
    // GL keeps the current raster position in window coordinates and moves it by a bitmap's
    // advance. Reading x before and after a list runs therefore gives the advance in pixels.
    float rasterX()
    {
        GLfloat position[4];
        glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
        return position[0];
    }

    // Pixels brighter than the black clear colour inside and outside the
    // box [x, x + width) x [bottom, bottom + height).
    static std::pair<int, int> litPixels(
        const plat::testing::Capture& capture, int x, int bottom, int width, int height)
    {
        // A pixel counts as lit when any channel is above zero, so coloured text and faint edges
        // count too. The box is half open: x = 40 with width 60 covers columns 40 to 99. A box of
        // zero size puts each lit pixel in the outside count.
        int inside = 0, outside = 0;
        for (int py = 0; py < clientHeight; ++py) {
            for (int px = 0; px < clientWidth; ++px) {
                const auto rgb = capture.rgb(px, py);
                if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0)
                    continue;
                const bool inBox = px >= x && px < x + width && py >= bottom && py < bottom + height;
                (inBox ? inside : outside) += 1;
            }
        }
        return {inside, outside};
    }

    std::unique_ptr<plat::font::face> face;
};

TEST_F(BitmapFont, listsForCodes0To254AndAnEmptyList255)
{
    std::uint32_t base = 0;
    // The call returns the name of the first of 256 consecutive lists in base, and a character's
    // list is base plus its code. 'W' is 87, so its list is base + 87.
    ASSERT_TRUE(gl.cacheGlyphLists(*face, base));
    ASSERT_NE(base, 0u);
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_TRUE(glIsList(base + i)) << i;

    glRasterPos2i(10, 10);
    glCallList(base + 'W');
    EXPECT_FLOAT_EQ(rasterX(), 10.0f + static_cast<float>(face->getGlyph('W').advance));
    glRasterPos2i(10, 10);
    glCallList(base + 255); // draws nothing, moves nothing
    EXPECT_FLOAT_EQ(rasterX(), 10.0f);
    // The measured width of a text equals the advance its lists draw.
    const std::string text = "Plenvue \xE0 3D";
    glRasterPos2i(10, 10);
    // glCallLists adds the list base to each byte of the text, so 'P' (80) calls base + 80. The
    // bytes must go as GL_UNSIGNED_BYTE: 0xE0 is then 224, where a signed byte would give -32 and
    // a list outside the block.
    glListBase(base);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    EXPECT_FLOAT_EQ(rasterX(), 10.0f + static_cast<float>(face->textWidth(text)));
    // The list base is context state, so it goes back to its default of 0 before anything else
    // calls lists.
    glListBase(0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint alignment = 0;
    // Four is GL's default unpack alignment. A different value left behind by glyph caching would
    // change how later uploads step from row to row.
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    EXPECT_EQ(alignment, 4);
    gl.addGlyphListsToDiscardList(base);
    gl.emptyDiscardList();
}

TEST_F(BitmapFont, textLandsInsideItsMeasuredBoxAndLeavesTheEnablesAlone)
{
    std::uint32_t base = 0;
    ASSERT_TRUE(gl.cacheGlyphLists(*face, base));
    gl.clearFrame(0, 0, 0);
    // These three switches are set to known values before drawing, so the checks afterwards show
    // whether the text call put back whatever it changed.
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    const std::string text = "Plenvue 3D";
    const int x = 40, y = 100;
    gl.renderGlyphLists(base, text, x, y, 255, 255, 255, 255);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "bitmapText");
    const int width = face->textWidth(text);
    const int descent = 4; // below the baseline, within the pixel height
    int inside = 0, outside = 0;
    for (int py = 0; py < clientHeight; ++py) {
        for (int px = 0; px < clientWidth; ++px) {
            // The text is white, so one channel is enough. Unlike litPixels, this count ignores
            // pixels darker than half brightness.
            if (capture.rgb(px, py)[0] < 128)
                continue;
            // The box starts four pixels below the baseline: with y = 100 and a pixel height of 16
            // it covers rows 96 to 111.
            const bool inBox
                = px >= x && px < x + width && py >= y - descent && py < y - descent + face->getPixelHeight();
            (inBox ? inside : outside) += 1;
        }
    }
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    gl.addGlyphListsToDiscardList(base);
    gl.emptyDiscardList();
}

TEST_F(BitmapFont, aSecondThreadHandsOverTheListsAndTheDrawingThreadDeletesThem)
{
    std::uint32_t base = 0;
    ASSERT_TRUE(gl.cacheGlyphLists(*face, base));
    // Handing the lists over sets base to 0, so the name is copied first for the checks on whether
    // the lists still exist.
    const std::uint32_t lists = base;
    // A GL context is current on one thread at a time, so the worker may only queue the name. The
    // lists survive until emptyDiscardList runs on the thread that holds the context, and the join
    // makes the queued entry and the zeroed base visible here.
    std::thread worker([&] { gl.addGlyphListsToDiscardList(base); });
    worker.join();
    EXPECT_EQ(base, 0u);
    EXPECT_TRUE(glIsList(lists));
    gl.emptyDiscardList();
    EXPECT_FALSE(glIsList(lists));
    EXPECT_FALSE(glIsList(lists + 255));
    std::uint32_t none = 0;
    gl.addGlyphListsToDiscardList(none); // nothing queued
    gl.emptyDiscardList();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BitmapFont, aGuiFontCachesThroughTheRendererAndDrawsInsideItsMeasuredBox)
{
    VYR::GUI::font::setFaceLoader(&VYR::GUI::font::platformFaceLoader);
    VYR::GUI::font f(&gl);
    ASSERT_TRUE(f.createFont("Tahoma", 12, false, false));
    EXPECT_EQ(f.getPixelHeight(), 16);
    // createFont on the renderer accepts the font but builds no lists; they appear only with
    // cache().
    EXPECT_TRUE(gl.createFont(&f));
    EXPECT_FALSE(gl.isCachedFont(&f));
    ASSERT_TRUE(f.cache());
    ASSERT_TRUE(gl.isCachedFont(&f));
    ASSERT_TRUE(f.isCached());
    const std::uint32_t lists = f.listBase;
    for (std::uint32_t i = 0; i < 256; ++i)
        ASSERT_TRUE(glIsList(lists + i)) << i;

    gl.clearFrame(0, 0, 0);
    const std::string text = "Plenvue 3D";
    const int x = 40, y = 100;
    f.fastRenderText(text, x, y, 255, 255, 255, 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "guiFontText");
    int width = 0, height = 0;
    ASSERT_TRUE(f.getTextWidthHeight(text, width, height));
    EXPECT_EQ(height, 16);
    // The raster position is the left end of the baseline; descenders (the
    // "p") reach below it, inside the pixel height.
    const int descent = 4;
    const auto [inside, outside] = litPixels(capture, x, y - descent, width, height);
    EXPECT_GT(inside, 80);
    EXPECT_EQ(outside, 0);
    // The rightmost lit column is within a glyph of the measured advance.
    int rightmost = -1;
    // The search starts at -1, so a blank frame fails the check. With a measured width of 60, for
    // example, the last lit column has to lie beyond 40 + 60 - 16 = 84, which catches text drawn
    // much narrower than it was measured.
    for (int py = 0; py < clientHeight; ++py)
        for (int px = 0; px < clientWidth; ++px)
            if (capture.rgb(px, py)[0] > 0)
                rightmost = std::max(rightmost, px);
    EXPECT_GT(rightmost, x + width - f.getPixelHeight());

    // Discarding hands the lists over; the drawing thread deletes them.
    EXPECT_TRUE(f.discard());
    EXPECT_FALSE(f.isCached());
    EXPECT_EQ(f.listBase, 0u);
    EXPECT_TRUE(glIsList(lists));
    gl.emptyDiscardList();
    EXPECT_FALSE(glIsList(lists));
    // Drawing an uncached font caches it again; clear deletes at once.
    gl.clearFrame(0, 0, 0);
    // fastRenderText builds missing lists on demand, whereas the renderer's own renderText draws
    // nothing for an uncached font.
    f.fastRenderText(text, x, y, 255, 255, 255, 255);
    ASSERT_TRUE(f.isCached());
    const std::uint32_t again = f.listBase;
    // clear needs no emptyDiscardList afterwards, so it belongs on the drawing thread. It also
    // drops the font's description, which is why creating and caching fail from here on.
    EXPECT_TRUE(f.clear());
    EXPECT_FALSE(glIsList(again));
    EXPECT_FALSE(f.isCached());
    EXPECT_TRUE(f.getFontName().empty());
    EXPECT_FALSE(gl.createFont(&f));
    EXPECT_FALSE(f.cache());
}

TEST_F(BitmapFont, fontEntryPointsRefuseWhatTheyCannotDraw)
{
    EXPECT_FALSE(gl.createFont(nullptr));
    EXPECT_FALSE(gl.cacheFont(nullptr));
    EXPECT_FALSE(gl.isCachedFont(nullptr));
    EXPECT_FALSE(gl.discardFont(nullptr));
    gl.addFontToDiscardList(nullptr);
    gl.renderText(nullptr, "x", 0, 0, 255, 255, 255, 255);

    VYR::GUI::font::setFaceLoader(&VYR::GUI::font::platformFaceLoader);
    VYR::GUI::font sizeless(&gl);
    EXPECT_FALSE(sizeless.createFont("Tahoma", 0, false, false));
    EXPECT_FALSE(gl.createFont(&sizeless));
    EXPECT_FALSE(sizeless.cache());
    // An uncached font draws nothing and discards as a no-op.
    VYR::GUI::font f(&gl);
    ASSERT_TRUE(f.createFont("Tahoma", 12, true, false));
    gl.clearFrame(0, 0, 0);
    gl.renderText(&f, "Plenvue", 40, 100, 255, 255, 255, 255);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    // With an empty box the second count covers the whole window, so 0 means that nothing was
    // drawn.
    EXPECT_EQ(litPixels(capture, 0, 0, 0, 0).second, 0);
    // Discarding an uncached font counts as success, and queueing it must not lead to a GL error
    // when the list is emptied.
    EXPECT_TRUE(gl.discardFont(&f));
    gl.addFontToDiscardList(&f);
    gl.emptyDiscardList();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(BitmapFont, aFontDestroyedOnAnotherThreadLeavesItsListsToTheDrawingThread)
{
    VYR::GUI::font::setFaceLoader(&VYR::GUI::font::platformFaceLoader);
    auto f = std::make_unique<VYR::GUI::font>(&gl);
    ASSERT_TRUE(f->createFont("Tahoma", 12, false, true));
    ASSERT_TRUE(f->cache());
    const std::uint32_t lists = f->listBase;
    // Resetting the pointer runs the font's destructor on the worker, where no GL context is
    // current. The destructor therefore has to queue the lists, and the renderer has to outlive
    // the font.
    std::thread worker([&] { f.reset(); });
    worker.join();
    EXPECT_TRUE(glIsList(lists));
    gl.emptyDiscardList();
    EXPECT_FALSE(glIsList(lists));
    EXPECT_FALSE(glIsList(lists + 255));
}

TEST_F(BitmapFont, aFontInstanceDrawsItsFittedCaptionInsideItsRectangle)
{
    VYR::GUI::font::setFaceLoader(&VYR::GUI::font::platformFaceLoader);
    VYR::CORE::fontStorage fonts(&gl);
    VYR::RENDERING::INSTANCING::fontInstance caption(&fonts);
    ASSERT_TRUE(caption.setCaption("Plenvue draws its captions", "CAPTION", "Tahoma", 12, false, false));
    // Left, bottom: the baseline on the rectangle's bottom edge.
    const int x = 30, y = 120, width = 100, height = 20;
    caption.setTextRect(x, y, width, height);
    caption.setHorizontalAlign(VYR::GUI::font::ALIGN_LEFT);
    caption.setVerticalAlign(VYR::GUI::font::ALIGN_BOTTOM);
    caption.textColor = VYR::CORE::color(255, 255, 0, 255);
    gl.clearFrame(0, 0, 0);
    // Layout happens inside render, so the fitted caption, the cut remainder and the text width
    // are read only after this call.
    caption.render(nullptr);
    ASSERT_FALSE(caption.getRenderCaption().empty());
    EXPECT_NE(caption.getRenderCaption(), caption.getCaption());
    EXPECT_FALSE(caption.getCutCaption().empty());
    EXPECT_LE(caption.getTextWidth(), width);
    plat::testing::Capture capture;
    ASSERT_TRUE(plat::testing::captureBackBuffer(0, 0, clientWidth, clientHeight, capture));
    plat::testing::writeArtifact(capture, "engine_rendering_gl", "fontInstance");
    const int descent = 4;
    // The baseline sits on the bottom edge, so descenders fall below the rectangle. The checked
    // box is extended downwards by four: from 116, 24 pixels high, up to row 139.
    const auto [inside, outside] = litPixels(capture, x, y - descent, width, height + descent);
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
    // The storage is emptied before the discard list, so that lists its fonts hand over are
    // deleted while the context still exists.
    fonts.clear();
    gl.emptyDiscardList();
}

} // namespace
