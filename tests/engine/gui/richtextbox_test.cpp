/*
 * Checks how a rich text box stores appended runs in lines and lays them out as rows of positioned
 * render runs. Appending fills the lines; layoutNow then wraps them to the width inside the
 * margins and produces the runs that getRenderRuns returns, so tests call it before they read
 * positions. With 7 pixels a character and rows 11 high plus 4 between them, the expected numbers
 * can be worked out by hand. The last test goes through a whole GUI render and reads what the
 * painter recorded.
 */
#include "engine/gui/widgets/richtextbox.h"

#include "guiTestSupport.h"

#include <limits>
#include <tuple>

namespace gui_testing {
namespace {

// 7 pixels a character, "ID_FONT1" 11 pixels high; the box is 100 pixels
// wide (14 characters) and 24 high, without margins.
class richtextboxTest : public guiFixture {
protected:
    void SetUp() override
    {
        guiFixture::SetUp();
        box = gui->addRichtextbox("rt", nullptr);
        ASSERT_NE(box, nullptr);
        // The box sized itself to its caption when it was made.
        box->setSize(100, 24);
    }
    // Reads the result of the last layout, so a test must call layoutNow after a change before
    // comparing these texts.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const auto& r : box->getRenderRuns())
            out.push_back(r.text);
        return out;
    }
    const VYR::CORE::color red{255, 0, 0, 255};
    richtextbox* box = nullptr;
};

// A line's widths and offsets as its runs' last layout left them.
TEST_F(richtextboxTest, lineMeasuresTheLaidOutRuns)
{
    EXPECT_EQ(richtextLine().getWidth(), 0);
    // The largest float is the neutral start for a minimum: the first run's offset always replaces
    // it.
    EXPECT_EQ(richtextLine().getMinYOffset(), std::numeric_limits<float>::max());
    richtextLine line;
    for (const auto& [text, width, valign] :
        {std::tuple{"abc", 100, font::ALIGN_TOP}, std::tuple{"abcdefgh", 30, font::ALIGN_VCENTER}}) {
        captionInstance run(&gui->getFonts());
        ASSERT_TRUE(run.setCaption(text, "ID_FONT1"));
        run.setTextRect(0, 0, width, 40);
        run.setHorizontalAlign(font::ALIGN_LEFT);
        run.setVerticalAlign(valign);
        // Rendering is what lays the run out. The line stores a copy, so it has to be added after
        // this step to carry the measured widths and offsets.
        run.render(gui->getPainter(), 0, 0);
        line.runs.push_back(run);
    }
    const captionInstance& whole = line.runs.front();
    const captionInstance& cut = line.runs.back();
    EXPECT_EQ(whole.getTextWidth(), 21);
    ASSERT_LT(cut.getTextWidth(), 56); // cut to its 30-pixel box
    EXPECT_EQ(line.getWidth(), 21 + cut.getTextWidth());
    // The full width ignores the cut: 3 characters give 21 and 8 give 56, although the second
    // run's box is just 30 wide.
    EXPECT_EQ(line.getMaxWidth(), 21 + 56);
    // The top and centred alignments must give different offsets, or the minimum below would prove
    // nothing.
    ASSERT_NE(whole.getOffsetY(), cut.getOffsetY());
    EXPECT_EQ(line.getMinYOffset(), static_cast<float>(std::min(whole.getOffsetY(), cut.getOffsetY())));
}

TEST_F(richtextboxTest, oldestLineGoesWhenTheBoxIsFull)
{
    for (int i = 0; i < 256; ++i) {
        ASSERT_TRUE(box->appendLine(font::ALIGN_LEFT));
        ASSERT_TRUE(box->append("line " + std::to_string(i), red, "ID_FONT1"));
    }
    EXPECT_EQ(box->getLines().size(), 256u);
    box->appendLine(font::ALIGN_LEFT);
    box->append("new", red, "ID_FONT1");
    ASSERT_EQ(box->getLines().size(), 256u);
    EXPECT_EQ(box->getLines().front().runs.front().getCaption(), "line 1");
    EXPECT_EQ(box->getLines().back().runs.front().getCaption(), "new");
    // Lowering the limit trims the stored lines at once, without an append or a layout.
    box->maxLines = 10;
    EXPECT_EQ(box->getLines().size(), 10u);
}

TEST_F(richtextboxTest, centredLineHoldsBothRunsInOneRow)
{
    box->appendLine(font::ALIGN_HCENTER);
    box->append("ab", red, "ID_FONT1");
    box->append("cd", red, "ID_FONT1");
    box->layoutNow();
    const auto& runs = box->getRenderRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].row, runs[1].row);
    // Both runs are centred as one block: 4 characters are 28 pixels, so the first starts at 36
    // and the second 14 further on, at 50.
    EXPECT_EQ(runs[0].x, (100 - 28) / 2);
    EXPECT_EQ(runs[1].x, (100 - 28) / 2 + 14);
    EXPECT_EQ(runs[0].y, 24 - 11);

    box->clearCaption();
    box->appendLine(font::ALIGN_RIGHT);
    box->append("ab", red, "ID_FONT1");
    box->layoutNow();
    EXPECT_EQ(box->getRenderRuns().at(0).x, 100 - 14);
}

TEST_F(richtextboxTest, breakLineStartsANewLineAndAddsOneBlankRow)
{
    // No line was started beforehand; the first append makes its own. The break then adds a blank
    // line and a new one for "two", which gives the three lines.
    box->append("one", red, "ID_FONT1");
    ASSERT_TRUE(box->appendBreakLine("ID_FONT1"));
    box->append("two", red, "ID_FONT1");
    ASSERT_EQ(box->getLines().size(), 3u);
    box->layoutNow();
    const auto& runs = box->getRenderRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].y, 13);
    EXPECT_EQ(runs[1].text, "");
    // y grows upwards from the bottom of the box, so each row lies 15 lower than the one before:
    // 13, -2, -17. Rows below the box still get a position.
    EXPECT_EQ(runs[1].y, 13 - 15);
    EXPECT_EQ(runs[2].y, 13 - 30);
    float w = 0, h = 0;
    box->getVirtualSize(w, h);
    EXPECT_FLOAT_EQ(h, 3 * (11 + 4));
    EXPECT_FLOAT_EQ(w, 21);
}

TEST_F(richtextboxTest, longRunWrapsOnWordsAndKeepsEveryCharacter)
{
    const std::string text = "the quick brown fox jumps over the lazy dog";
    box->append(text, red, "ID_FONT1");
    box->layoutNow();
    std::string joined;
    int lastRow = -1;
    for (const auto& r : box->getRenderRuns()) {
        EXPECT_LE(r.width, 100 + 7) << r.text; // a trailing blank may overhang
        // One appended run yields one piece per row, so the row number has to rise with each
        // piece.
        EXPECT_GT(r.row, lastRow);
        lastRow = r.row;
        joined += r.text;
    }
    EXPECT_EQ(joined, text);
    // "jumps over the" fills the 14 characters exactly: the blank after it
    // stays on its row instead of "the" moving down.
    EXPECT_EQ(texts(), (std::vector<std::string>{"the quick ", "brown fox ", "jumps over the ", "lazy dog"}));
    float w = 0, h = 0;
    box->getVirtualSize(w, h);
    EXPECT_FLOAT_EQ(w, 7.0f * text.size()); // wrapping is ignored
    EXPECT_FLOAT_EQ(h, 15);
    // The wrapped rows, each 11 high with its interline of 4, need more
    // than the box's 24 pixels.
    ASSERT_GE(lastRow, 2);
    // The 43 characters wrap into four rows, so the height is 4 x 15 = 60. At a width of 400 the
    // 301 pixels fit in one row, and the height follows the new width without a call to layoutNow.
    EXPECT_EQ(box->getTextHeight(), (lastRow + 1) * 15);
    box->setWidth(400);
    EXPECT_EQ(box->getTextHeight(), 15);
    box->clearCaption();
    EXPECT_EQ(box->getTextHeight(), 0);
}

TEST_F(richtextboxTest, runThatNoLongerFitsItsRowStartsTheNextOne)
{
    box->append("hello wide ", red, "ID_FONT1"); // 77 pixels
    box->append("world", red, "ID_FONT1");       // 35 more do not fit
    box->layoutNow();
    ASSERT_EQ(texts(), (std::vector<std::string>{"hello wide ", "world"}));
    EXPECT_EQ(box->getRenderRuns()[1].row, box->getRenderRuns()[0].row + 1);
    EXPECT_EQ(box->getRenderRuns()[1].x, 0);
}

TEST_F(richtextboxTest, wordWiderThanTheBoxIsCutByCharacters)
{
    box->append(std::string(20, 'x'), red, "ID_FONT1");
    box->layoutNow();
    EXPECT_EQ(texts(), (std::vector<std::string>{std::string(14, 'x'), std::string(6, 'x')}));
    // Inside margins of 10 on the left and 18 on the right the rows are 72
    // pixels wide: 10 characters.
    box->getMargin() = widget::point4f(10, 18, 0, 0);
    box->layoutNow();
    EXPECT_EQ(texts(), (std::vector<std::string>{std::string(10, 'x'), std::string(10, 'x')}));
    box->getMargin() = widget::point4f(0, 0, 0, 0);
    // A box narrower than one character shows the run empty, and ends.
    box->getMinSize() = widget::point3f(1, 1, 0);
    box->setWidth(5);
    box->layoutNow();
    // No character fits into 5 pixels, so cutting could never make progress; a single empty run
    // ends the layout instead.
    EXPECT_EQ(texts(), std::vector<std::string>{""});
}

TEST_F(richtextboxTest, refusedAppendsChangeNothing)
{
    EXPECT_FALSE(box->append("", red, "ID_FONT1"));
    EXPECT_FALSE(box->append("x", red, "NO_SUCH_FONT"));
    EXPECT_FALSE(box->appendBreakLine("NO_SUCH_FONT"));
    // A refused append must not leave behind the line it would have started.
    EXPECT_TRUE(box->getLines().empty());
    // Starting from 1 shows that the call writes both sizes even for an empty box.
    float w = 1, h = 1;
    box->getVirtualSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    // This overload takes a font description as well, and registers it under the new identifier
    // instead of refusing it.
    EXPECT_TRUE(box->append("x", red, "ID_BIG", "Arial", 12, true, false));
    EXPECT_TRUE(gui->getFonts().isValid("ID_BIG"));
}

TEST_F(richtextboxTest, rendersRunsInTheirColoursAndClearEmptiesTheBox)
{
    box->setPosition(10, 20);
    box->append("hi", red, "ID_FONT1");
    box->append(" there", VYR::CORE::color(0, 0, 255, 255), "ID_FONT1");
    gui->render();
    ASSERT_EQ(painter->texts.size(), 2u);
    EXPECT_EQ(painter->texts[0].text, "hi");
    EXPECT_EQ(painter->texts[0].x, 10);
    EXPECT_EQ(painter->texts[0].y, 20 + 13);
    EXPECT_EQ(painter->texts[1].x, 10 + 14);
    EXPECT_EQ(painter->texts[1].c.b, 255);

    box->clearCaption();
    // The painter's record has to be emptied by hand, or the texts of the earlier frame would
    // still be in it.
    painter->texts.clear();
    gui->render();
    EXPECT_TRUE(painter->texts.empty());
    EXPECT_TRUE(box->getLines().empty());
    EXPECT_EQ(box->getCaption(), "");
}

} // namespace
} // namespace gui_testing
