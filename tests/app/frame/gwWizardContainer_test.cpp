// The wizard frame on a headless GUI: its layout, the command column, the
// forwarding to hosted tools and the Cancel question.
#include "app/frame/gwAppWindowInterface.h"
#include "app/frame/gwWizardContainer.h"
#include "engine/gui/panel.h"
#include "engine/gui/widgets/item.h"
#include "engine/gui/widgets/widgetgroup.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/win/messageBox.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/engine/gui/guiTestSupport.h"

#include <functional>

using namespace VYR;

namespace {

// A tool that counts what the frame forwards to it.
struct countingTool : gwAppWindowInterface {
    // Only the owner goes to the base; the application is left for the frame to supply, which the
    // layout test checks.
    explicit countingTool(SYSTEM::winBase* owner) : gwAppWindowInterface(nullptr, owner) { }
    void reset() override { ++resets; }
    void applyLanguage() override { ++languages; }
    void magnify(float amount) override { magnified += amount; }
    void onWizardNext(const inputEvent*) override { ++nexts; }
    int resets = 0, languages = 0, nexts = 0;
    float magnified = 0;
};

// A frame that hosts `count` counting tools.
struct testContainer : gwWizardContainer {
    // The application is set in the constructor because addWidget already runs loadGui, so it has
    // to be there before the frame joins the GUI.
    testContainer(SYSTEM::winBase* owner, applicationInterface* app, int count)
        : gwWizardContainer(owner, "gTest", nullptr)
        , count(count)
    {
        application = app;
    }
    // The tools have to be in the list before the base loadGui runs, since that call places the
    // tools it finds there. One appended later keeps a null parent, as the empty-frame test shows.
    // The hosted list repeats the same pointers with their concrete type, so tests can read the
    // counters.
    bool loadGui() override
    {
        for (int i = 0; i < count; ++i) {
            auto* tool = new countingTool(this);
            hosted.push_back(tool);
            tools.push_back(tool);
        }
        return gwWizardContainer::loadGui();
    }
    int count;
    std::vector<countingTool*> hosted;
};

// Fixture for the frame tests: make puts a frame into the headless GUI, and settle has to run
// after a size change before the widths and heights are read.
class wizardContainer : public gui_testing::guiFixture {
protected:
    // The GUI takes the frame over through the unique_ptr, so the returned pointer is only
    // borrowed and must not be deleted. EXPECT is used rather than ASSERT because a fatal
    // assertion cannot be used in a function that returns a value.
    testContainer* make(int tools)
    {
        auto* frame = new testContainer(win.get(), &program.app, tools);
        EXPECT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(frame), nullptr), nullptr);
        frame->setRect2D(0, 0, 800, 600);
        tick();
        return frame;
    }
    // Widths after a layout pass.
    void settle()
    {
        tick();
        gui->render();
        tick();
    }
    frame_testing::testApplication program;
};

TEST_F(wizardContainer, laysOutTheColumnTheStepBarAndTheHostedTools)
{
    testContainer* frame = make(2);
    ASSERT_NE(frame->formPanel, nullptr);
    settle();
    EXPECT_TRUE(frame->commandGroup->visible.cV());
    EXPECT_FALSE(frame->commandPanel->visible.cV());
    EXPECT_EQ(frame->getPanelWidth(), 256.0f);
    // The form panel's inner size: its size less its margins.
    const auto margin = frame->formPanel->getMargin();
    // In a margin, x and y are the horizontal pair and w and z the vertical one, so each pair is
    // taken off its own dimension.
    const float form = frame->formPanel->getWidth() - (margin.x + margin.y);
    const float formHeight = frame->formPanel->getHeight() - (margin.w + margin.z);
    EXPECT_EQ(frame->nextBar->getHeight(), 48.0f);
    // 261 is the column's 256 plus a 5-pixel gap. The tools' height loses 53 in the same way: 48
    // for the step bar plus a gap of 5.
    EXPECT_EQ(frame->nextBar->getWidth(), form - 261.0f);
    for (countingTool* tool : frame->hosted) {
        EXPECT_EQ(tool->getParent(), frame->formPanel);
        EXPECT_EQ(tool->getWidth(), form - 261.0f);
        EXPECT_EQ(tool->getHeight(), formHeight - 53.0f);
        EXPECT_EQ(tool->application, &program.app);
    }
    // Both columns: shaded, black at alpha 150, as wide as the minimum.
    for (GUI::widgetgroup* column : {frame->commandGroup, frame->commandPanel}) {
        EXPECT_EQ(column->getColorNormal(), CORE::color(0, 0, 0, 150));
        EXPECT_EQ(column->getWidth(), 256.0f);
    }
    EXPECT_EQ(frame->cancelItem->getItemIcon(), "RES_DEL");
    EXPECT_EQ(frame->nextItem->getItemIcon(), "RES_OK");

    // Widths outside the limits change nothing; the limits themselves do.
    const struct {
        // The rows build on each other, as a refused width leaves the previous one in place. 400.5
        // follows 256 and has to stay at 256, so a width that is too large is ignored and not
        // clamped to 400. Both limits, 256 and 400, are themselves accepted.
        float width;
        float expected;
    } widths[] = {{255, 256}, {400.5f, 256}, {400, 400}, {256, 256}, {380, 380}};
    for (const auto& w : widths) {
        frame->setPanelWidth(w.width);
        settle();
        EXPECT_EQ(frame->getPanelWidth(), w.expected) << w.width;
        // The tools and the step bar below them keep the same 5-pixel gap
        // beside the column.
        EXPECT_EQ(frame->hosted[0]->getWidth(), form - (w.expected + 5)) << w.width;
        EXPECT_EQ(frame->nextBar->getWidth(), form - (w.expected + 5)) << w.width;
    }
    // Collapsing lays the tools out again with the minimum width.
    frame->setExpanded(false);
    settle();
    EXPECT_FALSE(frame->nextBar->visible.cV());
    // The last accepted width was 380, so 261 = 256 + 5 shows that collapsing went back to the
    // minimum. With the step bar hidden its 48 pixels go to the tools, and 53 - 48 = 5 remains.
    EXPECT_EQ(frame->hosted[0]->getWidth(), form - 261.0f);
    EXPECT_EQ(frame->hosted[0]->getHeight(), formHeight - 5.0f);
    // Widened while collapsed, the tools keep only the 5-pixel strip.
    frame->setPanelWidth(300);
    settle();
    EXPECT_EQ(frame->hosted[1]->getWidth(), form - 305.0f);
    EXPECT_EQ(frame->hosted[1]->getHeight(), formHeight - 5.0f);
    frame->setExpanded(true);
    frame->setPanelWidth(310);
    settle();
    EXPECT_EQ(frame->hosted[1]->getHeight(), formHeight - 53.0f);

    // The current width of 310 lies inside the new limits, yet 296 is expected: setting the limits
    // also puts the width back to the new minimum. The step bar then loses 296 + 5 = 301.
    frame->setPanelWidthLimits(296, 400);
    settle();
    EXPECT_EQ(frame->getPanelWidth(), 296.0f);
    EXPECT_EQ(frame->nextBar->getWidth(), form - 301.0f);

    // The form panel fills the frame whatever its size, taller or lower
    // than the descriptor's, and the tools and the step bar follow it.
    const struct {
        float width, height;
    } frames[] = {{800, 400}, {900, 560}, {640, 300}};
    for (const auto& f : frames) {
        SCOPED_TRACE(testing::Message() << f.width << " x " << f.height);
        frame->setRect2D(0, 0, f.width, f.height);
        settle();
        const auto outer = frame->getMargin();
        EXPECT_EQ(frame->formPanel->getWidth(), f.width - (outer.x + outer.y));
        EXPECT_EQ(frame->formPanel->getHeight(), f.height - (outer.z + outer.w));
        // The inner height is worked out again for each frame size, because formHeight belongs to
        // the 600-pixel frame of the start.
        const float inner = frame->formPanel->getHeight() - (margin.w + margin.z);
        EXPECT_EQ(frame->hosted[0]->getHeight(), inner - 53.0f);
        EXPECT_EQ(frame->nextBar->getHeight(), 48.0f);
    }
}

TEST_F(wizardContainer, anEmptyFrameLoadsAndForwardsNothing)
{
    // With no tools there is no visible window to step, so onNextClick has to cope with a null
    // result as well as a null event, and the other calls with an empty list.
    testContainer* frame = make(0);
    ASSERT_NE(frame->formPanel, nullptr);
    EXPECT_EQ(frame->findVisibleWindow(), nullptr);
    frame->reset();
    frame->magnify(1.0f);
    frame->onNextClick(nullptr);
    frame->rebuildCommandPanel();
    // A tool appended after the GUI was loaded is not placed.
    auto* late = new countingTool(frame);
    frame->tools.push_back(late);
    EXPECT_EQ(late->getParent(), nullptr);
    // The list is emptied first so that the frame keeps no pointer to the deleted tool. The tool
    // never got a parent, so the test has to delete it itself.
    frame->tools.clear();
    delete late;
}

TEST_F(wizardContainer, forwardsToEveryToolAndStepsTheVisibleOne)
{
    testContainer* frame = make(2);
    frame->applyLanguage();
    frame->reset();
    frame->magnify(2.0f);
    for (countingTool* tool : frame->hosted) {
        // Lower bounds, because the counters run from construction and calls made while the frame
        // loads count too. The magnified sum is exact: one call with 2 per tool.
        EXPECT_GE(tool->languages, 1);
        EXPECT_GE(tool->resets, 1);
        EXPECT_EQ(tool->magnified, 2.0f);
    }
    EXPECT_EQ(frame->prevItem->getCaption(), "t0");
    EXPECT_EQ(frame->nextItem->getCaption(), "t1");
    EXPECT_EQ(frame->cancelItem->getCaption(), "t2");
    frame->hosted[0]->visible = false;
    // With the first tool hidden, the step has to pass over it and reach the second.
    frame->onNextClick(nullptr);
    EXPECT_EQ(frame->hosted[0]->nexts, 0);
    EXPECT_EQ(frame->hosted[1]->nexts, 1);
    frame->hosted[1]->visible = false;
    EXPECT_EQ(frame->findVisibleWindow(), nullptr);
}

TEST_F(wizardContainer, theCommandColumnShowsEachVisibleWidgetOnceAtItsFirstPlace)
{
    testContainer* frame = make(2);
    auto* own = gui->addPanel(nullptr);
    auto* shared = gui->addPanel(nullptr);
    auto* first = gui->addPanel(nullptr);
    auto* hidden = gui->addPanel(nullptr);
    auto* ofInvisible = gui->addPanel(nullptr);
    hidden->visible = false;
    // The frame's own list comes first, then those of the visible tools in order. Here own, shared
    // is followed by first, shared, hidden, first; the second shared, the hidden panel and the
    // repeated first drop out, leaving own, shared, first.
    frame->childList = {own, shared};
    frame->hosted[0]->childList = {first, shared, hidden, first};
    frame->hosted[1]->childList = {ofInvisible};
    frame->hosted[1]->visible = false;
    // Put into the column beforehand, so the test shows that a rebuild also takes out a widget
    // whose tool is not visible, and does not merely refrain from adding it.
    ofInvisible->connect(frame->commandGroup->getContentWidget(), true);
    frame->activate();
    tick();
    EXPECT_FALSE(frame->relayoutPending);
    const std::vector<GUI::widget*> shown = frame->commandGroup->getContentWidget()->getChildren();
    EXPECT_EQ(shown, (std::vector<GUI::widget*>{own, shared, first}));
    EXPECT_NE(ofInvisible->getParent(), frame->commandGroup->getContentWidget());
    EXPECT_NE(hidden->getParent(), frame->commandGroup->getContentWidget());
}

TEST_F(wizardContainer, theResizeEdgeIsTheColumnsRightTenPixelsExclusive)
{
    testContainer* frame = make(1);
    settle();
    GUI::widget* column = frame->commandGroup;
    const auto at = column->getAbsolutePos();
    const float right = at.x + column->getWidth(), middle = at.y + column->getHeight() / 2;
    const struct {
        float x, y;
        // Armed means strictly between right - 10 and right, and strictly between the column's top
        // and bottom. So right - 9.5 arms while right - 10 and right do not, and the top and
        // bottom edges themselves are outside. The third row follows an armed one, so a move off
        // the edge must also disarm.
        bool armed;
    } points[] = {{right - 9.5f, middle, true}, {right - 1, middle, true}, {right, middle, false},
        {right - 10, middle, false}, {right - 5, at.y, false}, {right - 5, at.y + column->getHeight(), false}};
    for (const auto& p : points) {
        SYSTEM::INPUT::inputEvent move(SYSTEM::INPUT::MOUSE_MOVE, column, nullptr, p.x, p.y, 0, 0, 0);
        frame->onPanelMouseMove(&move);
        EXPECT_EQ(frame->resizing, p.armed) << p.x - right << ", " << p.y - at.y;
    }
    frame->onPanelMouseLeave(nullptr);
    EXPECT_FALSE(frame->resizing);
}

TEST_F(wizardContainer, cancelAsksAndOnlyYesResetsToTheStartPage)
{
    testContainer* frame = make(1);
    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    program.states.setState(1093, 0);
    // Taken after the state change, so resets made during setup do not count and the later
    // comparisons see only what Cancel does.
    const int resets = frame->hosted[0]->resets;

    // The answer has to be queued before onCancel, because the question is asked and answered
    // inside that call. No must leave both the state and the tools as they were.
    boxes->expectMessageBox("t8", plat::win::IDNO);
    frame->onCancel(nullptr);
    EXPECT_EQ(program.states.currentState.cV(), 1093u);
    EXPECT_EQ(frame->hosted[0]->resets, resets);

    boxes->expectMessageBox("t8", plat::win::IDYES);
    frame->onCancel(nullptr);
    // Yes moves from 1093 to 1000, keeps 1093 as the previous state and resets the tool exactly
    // once.
    EXPECT_EQ(program.states.currentState.cV(), 1000u);
    EXPECT_EQ(program.states.previousState.cV(), 1093u);
    EXPECT_EQ(frame->hosted[0]->resets, resets + 1);
    const auto asked = boxes->requests().back();
    EXPECT_EQ(asked.caption, "Plenvue");
    // With MB_YESNO the second button is No, so MB_DEFBUTTON2 makes No the default and a stray
    // Enter does not throw the work away.
    EXPECT_EQ(asked.flags, plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2);
}

// A tool that writes every operation the frame forwards to it into a log
// shared with the other tools, so the order over the tools shows.
struct loggingTool : gwAppWindowInterface {
    loggingTool(SYSTEM::winBase* owner, std::vector<std::string>* log, char id)
        : gwAppWindowInterface(nullptr, owner)
        , log(log)
        , id(id)
    {
    }
    // The id goes last, so a preset of 3 without the constraint in tool b is logged as
    // "preset3fb".
    void note(const std::string& what) { log->push_back(what + id); }
    void resize() override { note("resize"); }
    void magnifyStep(bool in) override { note(in ? "stepIn" : "stepOut"); }
    void resetView() override { note("resetView"); }
    void setViewPreset(int view, bool constrained) override
    {
        note("preset" + std::to_string(view) + (constrained ? "c" : "f"));
    }
    void onViewPresetClick(const inputEvent*) override { note("presetClick"); }
    void onProjectionClick(const inputEvent*) override { note("projectionClick"); }
    void onMagnifyClick(const inputEvent*) override { note("magnifyClick"); }
    void onResetViewClick(const inputEvent*) override { note("resetClick"); }
    void onWizardPrev(const inputEvent*) override { note("prev"); }
    std::vector<std::string>* log;
    char id;
};

TEST_F(wizardContainer, forwardsEachViewOperationToEveryToolInListOrder)
{
    std::vector<std::string> log;
    struct loggingFrame : gwWizardContainer {
        loggingFrame(SYSTEM::winBase* owner, std::vector<std::string>* log)
            : gwWizardContainer(owner, "gLog", nullptr)
            , log(log)
        {
        }
        bool loadGui() override
        {
            // The ids follow the list order, so the log shows the order of forwarding as well as
            // the number of calls.
            for (char id : {'a', 'b', 'c'})
                tools.push_back(new loggingTool(this, log, id));
            return gwWizardContainer::loadGui();
        }
        std::vector<std::string>* log;
    };
    auto* frame = new loggingFrame(win.get(), &log);
    frame->application = &program.app;
    ASSERT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(frame), nullptr), nullptr);
    // Checked straight after addWidget, with no tick between, so the tools must have been added
    // during that call.
    ASSERT_EQ(frame->tools.size(), 3u);
    const struct {
        const char* what;
        std::function<void()> run;
    } operations[] = {
        {"resize", [&] { frame->resize(); }},
        {"stepIn", [&] { frame->magnifyStep(true); }},
        {"stepOut", [&] { frame->magnifyStep(false); }},
        {"resetView", [&] { frame->resetView(); }},
        {"preset3f", [&] { frame->setToolsViewPreset(3); }},
        {"presetClick", [&] { frame->onViewPresetClick(nullptr); }},
        {"projectionClick", [&] { frame->onProjectionClick(nullptr); }},
        {"magnifyClick", [&] { frame->onMagnifyClick(nullptr); }},
        {"resetClick", [&] { frame->onResetViewClick(nullptr); }},
    };
    for (const auto& op : operations) {
        // Drops what loading or the previous operation logged. The comparison below covers the
        // whole log, so an extra, missing or reordered call fails.
        log.clear();
        op.run();
        const std::string w = op.what;
        EXPECT_EQ(log, (std::vector<std::string>{w + 'a', w + 'b', w + 'c'})) << op.what;
    }
    // Prev goes to the first visible tool only.
    auto it = frame->tools.begin();
    (*it)->visible = false;
    // Cleared after the first tool is hidden, so only the step itself is compared. Tool c is
    // visible too but must not be reached.
    log.clear();
    frame->onPrevClick(nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"prevb"});
}

TEST(winPlugin, clearDropsTheModelsAndKeepsTheSets)
{
    winPlugin plugin;
    plugin.editedModels.resize(2);
    // One set gets a model, so the check that every set is empty has something to prove.
    plugin.editedModels[0].resize(1);
    // Three entries, one more than clear leaves: the list comes back to two, while the two edited
    // sets stay in number and lose only their contents.
    plugin.contextModels.resize(3);
    plugin.clear();
    EXPECT_EQ(plugin.editedModels.size(), 2u);
    EXPECT_EQ(plugin.contextModels.size(), 2u);
    for (const auto& set : plugin.editedModels)
        EXPECT_TRUE(set.empty());
}

} // namespace
