// Captions far longer than any box (a patient's name of 200 000 characters
// in a case file is legal): each widget measures a character a bounded
// number of times, so ten times the text costs at most about ten times the
// glyph look-ups, and a box of fixed size shows the same cut.
#include "engine/gui/panel.h"
#include "engine/gui/widgets/richtextbox.h"

#include "guiTestSupport.h"

namespace gui_testing {
namespace {

class longTextTest : public guiFixture { };

// "abcd " repeated to n characters.
std::string words(std::size_t n)
{
    std::string text;
    while (text.size() < n)
        text += "abcd ";
    text.resize(n);
    return text;
}

TEST_F(longTextTest, aLabelShowsTheStartOfAHugeCaptionForTheCharactersItHolds)
{
    // 7 pixels a character: a 100-pixel label holds 14, and the shown text
    // is the first 11 and "...".
    label* l = gui->addLabel("name", nullptr);
    ASSERT_NE(l, nullptr);
    const std::size_t sizes[2] = {20000, 200000};
    std::size_t lookups[2] = {};
    for (int s = 0; s < 2; ++s) {
        const std::string text = words(sizes[s]);
        l->setCaption(text, true);
        l->setSize(100, 20);
        measuredCharacters() = 0;
        painter->texts.clear();
        gui->render();
        lookups[s] = measuredCharacters();
        ASSERT_EQ(painter->texts.size(), 1u);
        EXPECT_EQ(painter->texts[0].text, text.substr(0, 11) + "...");
    }
    // What the label holds, the append string and the text shown: far
    // below one pass over the caption.
    EXPECT_LE(lookups[1], 100u);
    EXPECT_EQ(lookups[1], lookups[0]);
}

TEST_F(longTextTest, aRichTextBoxWrapsAHugeRunMeasuringEachCharacterAFewTimes)
{
    // 70 pixels, 10 characters: "abcd abcd " on each row.
    richtextbox* box = gui->addRichtextbox("rt", nullptr);
    ASSERT_NE(box, nullptr);
    box->getMinSize() = widget::point3f(1, 1, 0);
    box->setSize(70, 24);
    const std::size_t sizes[2] = {20000, 200000};
    std::size_t lookups[2] = {};
    for (int s = 0; s < 2; ++s) {
        const std::string text = words(sizes[s]);
        box->clearCaption();
        ASSERT_TRUE(box->append(text, VYR::CORE::color(0, 0, 0, 255), "ID_FONT1"));
        measuredCharacters() = 0;
        box->layoutNow();
        lookups[s] = measuredCharacters();
        const auto& runs = box->getRenderRuns();
        ASSERT_EQ(runs.size(), sizes[s] / 10);
        std::string joined;
        for (const auto& r : runs) {
            EXPECT_EQ(r.text, "abcd abcd ");
            joined += r.text;
        }
        EXPECT_EQ(joined, text);
    }
    EXPECT_NEAR(static_cast<double>(lookups[1]) / static_cast<double>(lookups[0]), 10.0, 0.5);
    EXPECT_LE(lookups[1], 4 * sizes[1]);
}

} // namespace
} // namespace gui_testing
