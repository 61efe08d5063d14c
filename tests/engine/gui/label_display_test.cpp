// Labels on the screen under Xvfb: a caption that fits its label shows all
// of its glyphs where its font instance places them, even when the label
// covers a whole panel, whose children are clipped to its inner rectangle.
#include "engine/gui/panel.h"
#include "platform/font/font.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

using namespace VYR::GUI;
using namespace gui_display;

namespace {

const char* const emptyDescriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

class LabelDisplay : public guiDisplayFixture {
protected:
    LabelDisplay() : guiDisplayFixture("LABEL_DISPLAY_TEST", emptyDescriptor) { }
};

// The smallest rectangle of pixels in one colour within (x0, y0) to (x1, y1).
struct inkBox {
    int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;
    bool empty() const { return right < 0; }
};

inkBox findInk(const pt::Capture& c, const std::array<int, 3>& colour, int x0, int y0, int x1, int y1)
{
    inkBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (c.rgb(x, y) == colour) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.bottom = std::min(box.bottom, y);
                box.top = std::max(box.top, y);
            }
    return box;
}

// A labelled panel as the GUI benchmark builds them: the label covers the
// whole 100 x 40 panel and its caption fits it.
TEST_F(LabelDisplay, aCaptionThatFitsALabelCoveringAPanelShowsItsFirstGlyphAndTheTopsOfTallLetters)
{
    const std::string caption = "Panel 595";
    panel* p = gui->addPanel("panel", nullptr);
    ASSERT_NE(p, nullptr);
    p->setRect2D(40, 100, 100, 40);
    label* l = gui->addLabel("label", nullptr);
    ASSERT_NE(l, nullptr);
    l->connect(p, true);
    l->setRect2D(0, 0, 100, 40);
    l->setCaption(caption, false);

    const VYR::CORE::color c = l->getCaptionText().textColor.cV();
    const std::array<int, 3> ink{c.r, c.g, c.b};
    inkBox shown;
    ASSERT_TRUE(pumpUntil([&] { return !(shown = findInk(screen(), ink, 40, 100, 140, 140)).empty(); }))
        << "no caption drawn";
    pumpFor(100);
    const pt::Capture capture = screenAtRest();
    pt::writeArtifact(capture, "engine_gui", "labelInPanel");
    shown = findInk(capture, ink, 0, 0, clientWidth, clientHeight);

    // Where the font instance puts the text: the pen starts at x on the
    // baseline y; the ink reaches from the first glyph's left edge to the
    // top of the tallest glyph.
    const captionInstance& text = l->getCaptionText();
    ASSERT_EQ(text.getShownText(), caption);
    EXPECT_TRUE(text.getCutCaption().empty());
    const font* f = text.getFont();
    ASSERT_NE(f, nullptr);
    std::unique_ptr<plat::font::face> opened;
    const plat::font::face* glyphs = f->getGlyphFace();
    if (!glyphs) {
        opened = plat::font::face::open(f->getFontName(), f->getFontSize(), f->isBold(), f->isItalic());
        glyphs = opened.get();
    }
    ASSERT_NE(glyphs, nullptr);
    const int x = text.getTextRect().x + text.getOffsetX();
    const int baseline = text.getTextRect().y + text.getOffsetY();
    const plat::font::glyph& first = glyphs->getGlyph(static_cast<unsigned char>(caption[0]));
    int tallest = 0;
    for (const char ch : caption) {
        const plat::font::glyph& g = glyphs->getGlyph(static_cast<unsigned char>(ch));
        if (g.height > 0)
            tallest = std::max(tallest, g.height - static_cast<int>(g.originY));
    }
    ASSERT_GT(tallest, 0);
    EXPECT_EQ(shown.left, x - static_cast<int>(first.originX)) << "the first glyph's left edge is not shown";
    EXPECT_EQ(shown.top, baseline + tallest - 1) << "the tops of the tall letters are not shown";
    // All of it lies inside the panel's inner rectangle.
    EXPECT_GE(shown.left, 45);
    EXPECT_LT(shown.right, 135);
    EXPECT_GE(shown.bottom, 105);
    EXPECT_LT(shown.top, 135);
}

} // namespace
