#include "platform/font/font.h"

#include "tests/support/pinnedFonts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using plat::font::face;

// Pins fontconfig to the program's font files, whatever the machine has.
class fontFace : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::testing::pinTestFonts(); }
};

TEST_F(fontFace, pixelHeightIsMulDivOfThePointSize)
{
    struct row {
        int points, pixels;
    };
    // 96 / 72 = 4 / 3 pixels a point: 72 points are an inch, 96 pixels.
    for (const row r :
        {row{8, 11}, row{9, 12}, row{10, 13}, row{12, 16}, row{-8, -11}, row{2, 3}, row{72, 96}, row{-72, -96}})
        EXPECT_EQ(face::pixelHeightOf(r.points), r.pixels) << r.points;
}

TEST_F(fontFace, windows1252BytesMapToUnicodeAndUnusedCodesToNothing)
{
    EXPECT_EQ(face::toUnicode('A'), 0x41u);
    EXPECT_EQ(face::toUnicode(0x80), 0x20ACu); // euro
    EXPECT_EQ(face::toUnicode(0xE0), 0xE0u);   // a grave
    for (unsigned char unused : {0x81, 0x8D, 0x8F, 0x90, 0x9D, 0x0A, 0x00})
        EXPECT_EQ(face::toUnicode(unused), 0u) << int(unused);
}

TEST_F(fontFace, glyphsAreMonoBitmapsWithWholePixelAdvances)
{
    auto f = face::open("Tahoma", 8, false, false);
    ASSERT_TRUE(f);
    EXPECT_NE(f->getFile().find("DejaVuSans"), std::string::npos) << f->getFile();
    EXPECT_EQ(f->getPixelHeight(), 11);
    const auto& h = f->getGlyph('H');
    EXPECT_GT(h.width, 0);
    EXPECT_GT(h.height, 0);
    EXPECT_GT(h.advance, 0);
    EXPECT_EQ(h.bits.size(), static_cast<std::size_t>(h.bytesPerRow() * h.height));
    EXPECT_EQ(h.originY, 0.0f); // 'H' sits on the baseline
    // The bottom row of 'H' has ink at both stems.
    int ink = 0;
    for (int x = 0; x < h.width; ++x)
        ink += (h.bits[static_cast<std::size_t>(x / 8)] >> (7 - x % 8)) & 1;
    EXPECT_GE(ink, 2);
    // A code without a glyph draws nothing: a 0 x 0 bitmap that moves the
    // pen by nothing.
    EXPECT_EQ(f->getGlyph(0x81).advance, 0);
    EXPECT_EQ(f->getGlyph(0x81).width, 0);
    EXPECT_EQ(f->getGlyph(0x81).height, 0);
    EXPECT_TRUE(f->getGlyph('\n').bits.empty());
    EXPECT_EQ(f->textWidth("HH"), 2 * h.advance);

    auto bold = face::open("Tahoma", 8, true, true);
    ASSERT_TRUE(bold);
    EXPECT_GE(bold->getGlyph('H').advance, h.advance);
    EXPECT_FALSE(face::open("Tahoma", 0, false, false));
}

TEST_F(fontFace, arialIsLiberationSansAndEveryOtherFaceDejaVuSans)
{
    struct row {
        const char* name;
        bool bold, italic;
        const char* file;
    };
    for (const row r : {row{"Arial", false, false, "/LiberationSans-Regular.ttf"},
             row{"Arial", true, false, "/LiberationSans-Bold.ttf"},
             row{"Arial", false, true, "/LiberationSans-Italic.ttf"},
             row{"Arial", true, true, "/LiberationSans-BoldItalic.ttf"}, row{"Tahoma", false, false, "/DejaVuSans.ttf"},
             row{"Comic Sans MS", true, false, "/DejaVuSans-Bold.ttf"},
             row{"Verdana", false, true, "/DejaVuSans-Oblique.ttf"}}) {
        auto f = face::open(r.name, 8, r.bold, r.italic);
        ASSERT_TRUE(f) << r.name;
        const std::string file = f->getFile();
        EXPECT_TRUE(file.size() > std::string(r.file).size() && file.ends_with(r.file))
            << r.name << (r.bold ? " bold" : "") << (r.italic ? " italic" : "") << ": " << file;
    }
}

// How far the stem of 'l' leans: the shift of its leftmost ink from the
// bottom row to the top row, over its height.
double leanOfL(const face& f)
{
    const auto& g = f.getGlyph('l');
    auto leftmost = [&g](int row) {
        for (int x = 0; x < g.width; ++x)
            if ((g.bits[static_cast<std::size_t>(row * g.bytesPerRow() + x / 8)] >> (7 - x % 8)) & 1)
                return x;
        return -1;
    };
    return double(leftmost(g.height - 1) - leftmost(0)) / g.height;
}

// An italic file is drawn as designed (about 11 degrees): a slant is only
// added to a file without one, never on top of the file's own.
TEST_F(fontFace, italicLeansOnceAndRomanStandsUpright)
{
    for (const char* name : {"Arial", "Verdana"}) {
        auto roman = face::open(name, 40, false, false);
        auto italic = face::open(name, 40, false, true);
        ASSERT_TRUE(roman && italic) << name;
        EXPECT_NEAR(leanOfL(*roman), 0.0, 0.03) << name;
        EXPECT_NEAR(leanOfL(*italic), 0.19, 0.05) << name;
    }
}

} // namespace
