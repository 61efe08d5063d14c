#include "guiTestSupport.h"

#include "tests/engine/rendering/recordingRenderer.h"
#include "tests/support/pinnedFonts.h"

namespace gui_testing {
namespace {

class fontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        font::setFaceLoader(&loadFixedFace);
        faceAdvance() = 10;
        ASSERT_TRUE(f.createFont("Arial", 12, false, false));
    }
    void TearDown() override
    {
        font::setFaceLoader(nullptr);
        faceAdvance() = 7;
    }
    font f{nullptr};
};

TEST_F(fontTest, PixelHeightsAt96Dpi)
{
    EXPECT_EQ(font::pointsToPixels(12), 16);
    EXPECT_EQ(font::pointsToPixels(8), 11);
    EXPECT_EQ(font::pointsToPixels(9), 12);
    EXPECT_EQ(f.getPixelHeight(), 16);
}

TEST_F(fontTest, CutsAtTheEndAndTheStartByCharacterAndByWord)
{
    // "Hello world" is 110 px; "Hello w..." is 100 px.
    struct row {
        font::TEXT_CUT_TYPE cut;
        int width;
        const char* expected;
        const char* text = "Hello world";
    } rows[] = {
        {font::CUT_END, 100, "Hello w..."},
        {font::CUT_END_WORD, 100, "Hello ..."},
        {font::CUT_START, 100, "...o world"},
        {font::CUT_START_WORD, 100, "... world"},
        {font::CUT_START, 70, "...orld"},
        {font::CUT_START_WORD, 70, "...orld"},
        {font::CUT_END, 200, "Hello world"},
        // The characters kept end a word: the word stays whole.
        {font::CUT_END_WORD, 110, "Hello my...", "Hello my world"},
    };
    for (const row& r : rows) {
        std::string text = r.text;
        EXPECT_TRUE(f.computeWidth(text, r.width, r.cut, "...")) << r.expected;
        EXPECT_EQ(text, r.expected);
    }
}

TEST_F(fontTest, TextThatCannotFitAndZeroWidths)
{
    // Every try keeps at least two characters: nothing shorter is shown,
    // even where one character and the append string would fit.
    struct row {
        const char* text;
        int width;
        const char* append;
    } rows[] = {{"ab", 5, "..."}, {"abcde", 40, "..."}, {"ab", 15, ""}};
    for (const row& r : rows) {
        std::string text = r.text;
        EXPECT_TRUE(f.computeWidth(text, r.width, font::CUT_END, r.append));
        EXPECT_EQ(text, "") << r.text << " in " << r.width;
    }
    int width = 0, ox = 0, oy = 0;
    EXPECT_EQ(
        f.computeText("ab", width, 0, 0, ox, oy, 5, 20, font::ALIGN_LEFT, font::ALIGN_TOP, font::CUT_END, "..."), "");
    std::string text = "Hello";
    EXPECT_FALSE(f.computeWidth(text, 0, font::CUT_END, "..."));
    EXPECT_EQ(text, "Hello");
    // A box lower than the pixel height shows nothing.
    EXPECT_EQ(
        f.computeText("Hello", width, 0, 0, ox, oy, 100, 15, font::ALIGN_LEFT, font::ALIGN_TOP, font::CUT_END, "..."),
        "");
}

TEST_F(fontTest, ShorteningMeasuresEachCharacterOnceAndNothingPastTheBox)
{
    // Glyph look-ups for texts of 10 000 and 100 000 characters ("abcd "
    // repeated, 10 pixels each): a box half as wide as the text measures
    // what it holds, each character once, so ten times the text costs ten
    // times the look-ups; a box of 200 pixels costs the same for both.
    const font::TEXT_CUT_TYPE cuts[] = {font::CUT_START, font::CUT_END, font::CUT_START_WORD, font::CUT_END_WORD};
    for (const font::TEXT_CUT_TYPE cut : cuts) {
        SCOPED_TRACE("cut type " + std::to_string(cut));
        std::size_t half[2] = {}, whole[2] = {}, fixed[2] = {};
        const std::size_t sizes[2] = {10000, 100000};
        for (int s = 0; s < 2; ++s) {
            const std::size_t n = sizes[s];
            std::string text;
            while (text.size() < n)
                text += "abcd ";
            auto lookups = [&](int box, std::string& shown) {
                shown = text;
                measuredCharacters() = 0;
                EXPECT_TRUE(f.computeWidth(shown, box, cut, "..."));
                return measuredCharacters();
            };
            std::string shown;
            half[s] = lookups(static_cast<int>(10 * n / 2), shown);
            // n / 2 - 3 characters and the append string fill the box.
            const std::size_t kept = n / 2 - 3;
            if (cut == font::CUT_END) {
                EXPECT_EQ(shown, text.substr(0, kept) + "...");
            } else if (cut == font::CUT_START) {
                EXPECT_EQ(shown, "..." + text.substr(n - kept));
            }
            EXPECT_LE(shown.size(), kept + 3);
            whole[s] = lookups(static_cast<int>(10 * n), shown);
            EXPECT_EQ(shown, text);
            fixed[s] = lookups(200, shown);
            // 17 characters and "..."; at a word, "abcd abcd abcd " and
            // " abcd abcd abcd " remain of them.
            const std::size_t shownSize[] = {20, 20, 19, 18};
            EXPECT_EQ(shown.size(), shownSize[cut]) << shown;
            // 21 characters until one does not fit, then the append string.
            EXPECT_LE(fixed[s], 21u + 3u);
        }
        EXPECT_NEAR(static_cast<double>(half[1]) / static_cast<double>(half[0]), 10.0, 0.5);
        EXPECT_NEAR(static_cast<double>(whole[1]) / static_cast<double>(whole[0]), 10.0, 0.5);
        EXPECT_EQ(fixed[1], fixed[0]);
    }
}

TEST_F(fontTest, PlacementUsesIntegerHalves)
{
    faceAdvance() = 7;
    font g(nullptr);
    ASSERT_TRUE(g.createFont("Arial", 12, false, false));
    int width = 0, ox = 0, oy = 0;
    EXPECT_EQ(
        g.computeText("x", width, 0, 0, ox, oy, 10, 16, font::ALIGN_HCENTER, font::ALIGN_BOTTOM, font::CUT_END, "..."),
        "x");
    EXPECT_EQ(width, 7);
    EXPECT_EQ(ox, 2);
    EXPECT_EQ(oy, 0);
    g.computeText("x", width, 5, 10, ox, oy, 20, 40, font::ALIGN_RIGHT, font::ALIGN_TOP, font::CUT_END, "...");
    EXPECT_EQ(ox, 13);
    EXPECT_EQ(oy, 24);
}

// Keeps the texts drawn, with their corner and colour; its fonts cache.
class textRecordingRenderer : public testing_support::recordingRenderer {
public:
    struct drawn {
        std::string text;
        int x, y, red, green, blue, alpha;
    };
    mutable std::vector<drawn> texts;
    bool createFont(font*) override { return true; }
    bool cacheFont(font*) override { return true; }
    void renderText(
        const font*, const std::string& text, int x, int y, int red, int green, int blue, int alpha) const override
    {
        texts.push_back({text, x, y, red, green, blue, alpha});
    }
};

TEST_F(fontTest, RenderTextShortensPlacesAndDrawsInOneCall)
{
    // A 10-pixel advance and a 16-pixel height; the box is at (5, 10).
    struct row {
        const char* text;
        int w, h;
        font::TEXT_ALIGNMENT_HORIZONTAL horizontal;
        font::TEXT_ALIGNMENT_VERTICAL vertical;
        const char* shown; // nullptr: nothing drawn
        int x, y;
    } rows[] = {
        {"Hello", 100, 40, font::ALIGN_HCENTER, font::ALIGN_VCENTER, "Hello", 5 + 50 - 25, 10 + 20 - 8},
        {"Hello", 100, 40, font::ALIGN_RIGHT, font::ALIGN_TOP, "Hello", 5 + 100 - 50, 10 + 40 - 16},
        {"Hello world", 100, 16, font::ALIGN_LEFT, font::ALIGN_BOTTOM, "Hello w...", 5, 10},
        // A box lower than the pixel height shows nothing.
        {"Hello", 100, 15, font::ALIGN_LEFT, font::ALIGN_BOTTOM, nullptr, 0, 0},
        // A text that cannot be shortened is drawn whole.
        {"Hello", 0, 16, font::ALIGN_LEFT, font::ALIGN_BOTTOM, "Hello", 5, 10},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.text) + " in " + std::to_string(r.w) + " x " + std::to_string(r.h));
        textRecordingRenderer renderer;
        font g(&renderer);
        ASSERT_TRUE(g.createFont("Arial", 12, false, false));
        g.renderText(
            r.text, 5, 10, r.w, r.h, VYR::CORE::color(1, 2, 3, 4), r.horizontal, r.vertical, font::CUT_END, "...");
        if (!r.shown) {
            EXPECT_TRUE(renderer.texts.empty());
            continue;
        }
        ASSERT_EQ(renderer.texts.size(), 1u);
        const auto& d = renderer.texts[0];
        EXPECT_EQ(d.text, r.shown);
        EXPECT_EQ(d.x, r.x);
        EXPECT_EQ(d.y, r.y);
        EXPECT_EQ(std::vector<int>({d.red, d.green, d.blue, d.alpha}), std::vector<int>({1, 2, 3, 4}));
    }
}

TEST_F(fontTest, NoFaceMeansNoFont)
{
    font::setFaceLoader(nullptr);
    font g(nullptr);
    EXPECT_FALSE(g.createFont("Arial", 8, false, false));
    EXPECT_EQ(g.getPixelHeight(), 11);
    int w = 0;
    EXPECT_FALSE(g.getTextWidth("x", w));
    font::setFaceLoader(&loadFixedFace);
    EXPECT_FALSE(g.createFont("Arial", 0, false, false));
}

} // namespace
} // namespace gui_testing

namespace gui_testing {
namespace {

TEST(platformFontTest, PlatformFacesMeasureWholePixelAdvances)
{
    // fontconfig pinned to the program's font files, whatever the machine has.
    plat::testing::pinTestFonts();
    font::setFaceLoader(&font::platformFaceLoader);
    font f(nullptr);
    ASSERT_TRUE(f.createFont("Arial", 8, false, false));
    EXPECT_EQ(f.getPixelHeight(), 11);
    int w1 = 0, w2 = 0;
    ASSERT_TRUE(f.getTextWidth("Hello", w1));
    ASSERT_TRUE(f.getTextWidth("Hello world", w2));
    EXPECT_GT(w1, 10);
    EXPECT_GT(w2, w1);
    // The default face is missing everywhere and falls back, still measuring.
    font g(nullptr);
    EXPECT_TRUE(g.createFont("Comic Sans MS", 12, false, false));
    EXPECT_EQ(g.getPixelHeight(), 16);
    // A face renders all its glyphs when it loads, so a size from a
    // descriptor that no screen could show loads nothing (2000 points took
    // hundreds of megabytes, 20000 gigabytes); 768 points still loads.
    font huge(nullptr);
    EXPECT_FALSE(huge.createFont("Arial", 2000, false, false));
    font largest(nullptr);
    EXPECT_TRUE(largest.createFont("Arial", 768, false, false));
    ASSERT_TRUE(largest.getTextWidth("Hello", w1));
    EXPECT_GT(w1, 1000);
}

} // namespace
} // namespace gui_testing
