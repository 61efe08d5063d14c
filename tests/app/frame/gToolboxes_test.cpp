// The toolboxes and the case-information panel on a headless GUI: built
// from their compiled-in descriptors, shown by state, numbered by scheme.
#include "app/frame/gInfo.h"
#include "app/frame/gToolboxes.h"
#include "app/frame/toothNumbers.h"
#include "engine/gui/widgets/picturebox.h"
#include "engine/gui/widgets/richtextbox.h"
#include "engine/gui/widgets/textedit.h"
#include "engine/gui/widgets/toolbox.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "engine/gui/widgets/window.h"
#include "platform/time/clock.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/engine/gui/guiTestSupport.h"

#include <ctime>

using namespace VYR;

namespace {

class frameToolboxes : public gui_testing::guiFixture {
protected:
    frame_testing::testApplication program;
};

TEST(toothNumbers, bothSchemesRunFromThePatientsRightToLeft)
{
    const struct {
        int scheme, arch;
        int first, eighth, ninth, last;
    } rows[] = {
        {0, 0, 18, 11, 21, 28}, {0, 1, 48, 41, 31, 38}, {1, 0, 1, 8, 9, 16}, {1, 1, 32, 25, 24, 17},
        {7, 0, 18, 11, 21, 28}, // a scheme the settings cannot hold reads as FDI
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "scheme " << r.scheme << " arch " << r.arch);
        EXPECT_EQ(toothNumbers::number(r.scheme, r.arch, 0), r.first);
        EXPECT_EQ(toothNumbers::number(r.scheme, r.arch, 7), r.eighth);
        EXPECT_EQ(toothNumbers::number(r.scheme, r.arch, 8), r.ninth);
        EXPECT_EQ(toothNumbers::number(r.scheme, r.arch, 15), r.last);
    }
    EXPECT_EQ(toothNumbers::number(0, 0, 16), 0);
    EXPECT_EQ(toothNumbers::number(0, 2, 0), 0);
}

TEST_F(frameToolboxes, eachToolboxIsShownOnlyInTheStatesOfItsSet)
{
    gToolboxTeeth teeth;
    gToolboxHelp help;
    gToolboxWorkflow workflow;
    ASSERT_TRUE(help.loadGui(&program.app, gui));
    ASSERT_TRUE(teeth.loadGui(gui, &program.app));
    ASSERT_TRUE(workflow.loadGui(&program.app, gui));
    teeth.stateSet = {8};
    help.stateSet = {5, 8, 9, 1089};

    const struct {
        unsigned long state;
        bool teeth, help;
    } cases[] = {{1000, false, false}, {8, true, true}, {9, false, true}, {1089, false, true}, {0, false, false}};
    for (const auto& c : cases) {
        program.states.setState(c.state, 0);
        EXPECT_EQ(teeth.toolbox->isVisible(), c.teeth) << c.state;
        EXPECT_EQ(help.toolbox->isVisible(), c.help) << c.state;
        EXPECT_FALSE(workflow.toolbox->isVisible()) << c.state;
    }
}

TEST_F(frameToolboxes, teethFollowTheShowModeAndTheNumberingScheme)
{
    gToolboxTeeth teeth;
    ASSERT_TRUE(teeth.loadGui(gui, &program.app));
    EXPECT_EQ(teeth.showMode.cV(), 2u);
    EXPECT_EQ(teeth.upperNumbers[0]->getCaption(), "18");
    EXPECT_EQ(teeth.lowerNumbers[15]->getCaption(), "38");
    EXPECT_TRUE(teeth.upperNumbers[3]->visible.cV());

    program.settings.crownNumeration = 1;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(teeth.upperNumbers[i]->getCaption(), std::to_string(i + 1));
        EXPECT_EQ(teeth.lowerNumbers[i]->getCaption(), std::to_string(32 - i));
    }

    const struct {
        unsigned long mode;
        bool upper, lower;
    } modes[] = {{1, false, true}, {3, false, true}, {0, true, false}, {2, true, true}};
    for (const auto& m : modes) {
        teeth.showMode = m.mode;
        EXPECT_EQ(teeth.upperArch->visible.cV(), m.upper) << m.mode;
        EXPECT_EQ(teeth.lowerArch->visible.cV(), m.lower) << m.mode;
    }

    const CORE::color red(255, 0, 0, 255);
    // Arch 0 colours the upper tooth only, 1 the lower only, 2 both.
    teeth.setToothColour(0, 9, red);
    teeth.setToothColour(1, 10, red);
    EXPECT_EQ(teeth.upperTeeth[9]->getColorNormal(), red);
    EXPECT_NE(teeth.lowerTeeth[9]->getColorNormal(), red);
    EXPECT_EQ(teeth.lowerTeeth[10]->getColorNormal(), red);
    EXPECT_NE(teeth.upperTeeth[10]->getColorNormal(), red);
    teeth.setToothColour(2, 4, red);
    teeth.setToothColour(5, 5, red);
    teeth.upperTeeth[6]->setToolTip("measured");
    teeth.upperLine0->setCaption("sum", true);
    teeth.refreshFlag = false;
    teeth.showMode = 0;
    EXPECT_FALSE(teeth.upperNumbers[0]->visible.cV());
    EXPECT_EQ(teeth.upperTeeth[4]->getColorNormal(), red);
    EXPECT_EQ(teeth.lowerTeeth[4]->getColorNormal(), red);
    EXPECT_NE(teeth.upperTeeth[5]->getColorNormal(), red);
    teeth.clear();
    EXPECT_EQ(teeth.showMode.cV(), 2u);
    EXPECT_EQ(teeth.upperTeeth[4]->getColorNormal(), CORE::color(255, 255, 255, 255));
    EXPECT_EQ(teeth.upperTeeth[6]->getToolTip(), "");
    EXPECT_EQ(teeth.upperLine0->getCaption(), "");
    EXPECT_TRUE(teeth.upperNumbers[0]->visible.cV());
}

TEST_F(frameToolboxes, helpAndWorkflowStartEmpty)
{
    gToolboxHelp help;
    gToolboxWorkflow workflow;
    ASSERT_TRUE(help.loadGui(&program.app, gui));
    ASSERT_TRUE(workflow.loadGui(&program.app, gui));
    EXPECT_EQ(help.textBox->getHeight(), 64.0f);
    ASSERT_NE(help.text, nullptr);
    EXPECT_EQ(help.text->getParent(), help.textBox);
    EXPECT_EQ(help.text->getLines().size(), 1u);
    help.setSamplePanelVisible(false);
    EXPECT_FALSE(help.samplePanel->visible.cV());
    // The separator under the pictures stays only while a picture panel and
    // the text show: a help without text hides it beside a shown picture.
    help.setSamplePanelVisible(true);
    help.separator->visible = true;
    help.showHelp(64, "Help", "text", false);
    EXPECT_FALSE(help.textBox->visible.cV());
    EXPECT_FALSE(help.separator->visible.cV());
    help.setSamplePanelVisible(false);

    EXPECT_EQ(workflow.toolbox->getCaption(), "");
    for (GUI::picturebox* step : workflow.steps) {
        ASSERT_NE(step, nullptr);
        EXPECT_FALSE(step->visible.cV());
        EXPECT_EQ(step->getPictureId(), "");
    }
    EXPECT_FALSE(workflow.current->visible.cV());
}

// A tool's help replaces the previous one whole: the toolbox takes the
// tool's title and the box only the new text, in black. The separator under
// the picture panels is only ever hidden here: it stays where it was only
// while a panel and the text both show.
TEST_F(frameToolboxes, showHelpTitlesTheToolboxReplacesTheTextAndOnlyHidesTheSeparator)
{
    gToolboxHelp help;
    ASSERT_TRUE(help.loadGui(&program.app, gui));
    const struct {
        bool keyPanel, samplePanel, showText, separatorBefore, separatorAfter;
    } cases[] = {
        {true, false, true, true, true},
        {false, true, true, true, true},
        {false, true, true, false, false},
        {true, true, false, true, false},
        {false, false, true, true, false},
        {false, false, false, true, false},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(round);
        help.setKeyPanelVisible(c.keyPanel);
        help.setSamplePanelVisible(c.samplePanel);
        help.separator->visible = c.separatorBefore;
        const std::string title = "Tool " + std::to_string(round);
        const std::string text = "Help text " + std::to_string(round);
        help.showHelp(64, title, text, c.showText);
        EXPECT_EQ(help.toolbox->getCaption(), title);
        EXPECT_EQ(help.textBox->visible.cV(), c.showText);
        EXPECT_EQ(help.separator->visible.cV(), c.separatorAfter);
        help.text->layoutNow();
        std::string shown;
        for (const auto& run : help.text->getRenderRuns()) {
            shown += run.text;
            if (!run.text.empty()) {
                EXPECT_EQ(run.color, CORE::color(0, 0, 0, 255));
                EXPECT_EQ(run.fontId, "ID_FONT1");
            }
        }
        EXPECT_EQ(shown, text);
        ++round;
    }
}

// The help box is as high as the tool asks, or higher where the text's
// rows need it, so that the last row shows too; a shorter text takes it
// back to the tool's height.
TEST_F(frameToolboxes, theHelpBoxGrowsUntilEveryRowOfTheTextShows)
{
    gToolboxHelp help;
    ASSERT_TRUE(help.loadGui(&program.app, gui));
    auto rowsInside = [&] {
        help.text->layoutNow();
        if (help.text->getRenderRuns().empty())
            return false;
        for (const auto& run : help.text->getRenderRuns())
            if (run.y < 0 || run.y + 11 > static_cast<int>(help.text->getHeight()))
                return false;
        return true;
    };
    const std::string word = "mesial ";
    std::string longText;
    for (int i = 0; i < 40; ++i)
        longText += word;
    const struct {
        float asked;
        std::string text;
        float height; // 0: higher than asked
    } cases[] = {{64, "Shift and double-click.", 64}, {64, longText, 0}, {120, longText, 0}, {64, word, 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        help.showHelp(c.asked, "Help", c.text, true);
        EXPECT_TRUE(rowsInside());
        if (c.height > 0)
            EXPECT_EQ(help.textBox->getHeight(), c.height);
        else
            EXPECT_GT(help.textBox->getHeight(), c.asked);
    }
}

TEST_F(frameToolboxes, theInformationPanelCaptionsRowsAndStartsEmpty)
{
    GUI::window* host = gui->addWindow(nullptr);
    host->setSize(700, 500);
    // As the work view: no title bar or border, the client area is the window.
    host->showOnlyClientArea(true);
    gInfo info;
    info.application = &program.app;
    ASSERT_TRUE(info.loadGui(host));
    const char* captions[gInfo::ROW_COUNT]
        = {"t199:", "t200:", "t236:", "t201:", "t238:", "t201 t229:", "t201 t214:", "t201 t215:", "t202  ID:", "t85:"};
    for (int r = 0; r < gInfo::ROW_COUNT; ++r) {
        EXPECT_EQ(info.rows[r].caption->getCaption(), captions[r]);
        EXPECT_EQ(info.rows[r].value->getCaption(), "");
    }

    // At the host's bottom left, 128 pixels narrower than its inside, at
    // every size the host takes, wider or narrower than the descriptor's
    // 543-pixel rows.
    const struct {
        float width, height;
    } hosts[] = {{700, 500}, {1200, 700}, {520, 400}};
    for (const auto& h : hosts) {
        SCOPED_TRACE(testing::Message() << h.width << " x " << h.height);
        host->setSize(h.width, h.height);
        info.fit();
        const auto& inside = host->getMargin();
        const auto hostAt = host->getAbsolutePos();
        EXPECT_FLOAT_EQ(info.group->getWidth(), h.width - inside.x - inside.y - 128);
        EXPECT_FLOAT_EQ(info.group->getAbsolutePos().x, hostAt.x + inside.x);
        EXPECT_FLOAT_EQ(info.group->getAbsolutePos().y, hostAt.y + inside.w);
    }

    plat::time::FakeClock clock(0, 0);
    std::tm noon{};
    noon.tm_year = 2010 - 1900;
    noon.tm_mon = 1;
    noon.tm_mday = 28;
    noon.tm_hour = 12;
    clock.setRealtimeNs(static_cast<int64_t>(std::mktime(&noon)) * 1000000000);
    plat::time::ScopedClock scoped(clock);
    caseInformation c;
    c.surgery = "North";
    c.doctor = "Dr Lee";
    c.chartNumber = "K7";
    c.patient = "Ann";
    c.patientSex = "F";
    c.patientCity = "Pisa";
    c.patientCountry = "Italy";
    c.caseId = "C-00012";
    c.birthDate = "2000-02-29";
    c.day = 7;
    c.month = 3;
    c.year = 2010;
    info.showCase(c);
    // Every row shows its own field.
    const char* values[gInfo::ROW_COUNT]
        = {"North", "Dr Lee", "K7", "Ann", "9", "F", "Pisa", "Italy", "C-00012", "07/03/2010"};
    for (int r = 0; r < gInfo::ROW_COUNT; ++r)
        EXPECT_EQ(info.rows[r].value->getCaption(), values[r]) << r;
    info.clear();
    for (int r = 0; r < gInfo::ROW_COUNT; ++r)
        EXPECT_EQ(info.rows[r].value->getCaption(), "") << r;
}

TEST(gInfoAge, countsCalendarYearsAndShowsNothingForBadOrFutureDates)
{
    const struct {
        int year, month, day; // today
        const char* birth;
        const char* age;
    } cases[] = {
        {2010, 2, 27, "2000-03-01", "9"},
        {2010, 2, 28, "2000-02-29", "9"},
        {2010, 3, 1, "2000-03-01", "10"},
        {2010, 3, 1, "2000/03/01", "10"},
        // Read as the database forms read a birth date: a part padded with
        // a blank is still its number.
        {2010, 3, 1, "2000- 3- 1", "10"},
        {2010, 3, 1, "2010-03-01", "0"},
        {2010, 3, 1, "2010-03-02", ""},
        {2010, 3, 1, "2011-01-01", ""},
        {2010, 3, 1, "2000-3-1", ""},
        {2010, 3, 1, "20x0-03-01", ""},
        {2010, 3, 1, "2000-13-01", ""},
        {2010, 3, 1, "", ""},
    };
    for (const auto& c : cases) {
        std::tm noon{};
        noon.tm_year = c.year - 1900;
        noon.tm_mon = c.month - 1;
        noon.tm_mday = c.day;
        noon.tm_hour = 12;
        plat::time::FakeClock clock(0, static_cast<int64_t>(std::mktime(&noon)) * 1000000000);
        plat::time::ScopedClock scoped(clock);
        EXPECT_EQ(gInfo::age(c.birth), c.age) << c.birth << " on " << c.year << "-" << c.month << "-" << c.day;
    }
    EXPECT_EQ(gInfo::dateText(5, 3, 2010), "05/03/2010");
    EXPECT_EQ(gInfo::dateText(0, 3, 2010), "");
    // A date outside the calendar shows as an empty field, as a bad birth
    // date does.
    EXPECT_EQ(gInfo::dateText(40, 13, 4464), "");
    EXPECT_EQ(gInfo::dateText(29, 2, 2023), "");
}

} // namespace
