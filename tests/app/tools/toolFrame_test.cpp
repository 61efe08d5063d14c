// The tools' shared frame on a headless GUI: the truth tables of the state,
// command, undo and redo engines as the widgets they drive read them, the
// activation of a container by its state, and the common Cancel question.
#include "app/frame/gwAppWindowInterface.h"
#include "app/tools/toolFrame.h"
#include "engine/gui/widgets/item.h"
#include "engine/system/undoRedoStack.h"
#include "platform/dialog/scriptedProvider.h"
#include "platform/win/messageBox.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/engine/gui/guiTestSupport.h"

using namespace VYR;

namespace {

// A record of nothing: only its count matters here.
struct emptyRecord : SYSTEM::undoRedoRecordBase {
    unsigned int getNumBytes() const override { return 1; }
    void undo() override { }
    void redo() override { }
};

class toolEnginesTest : public ::testing::Test {
protected:
    frame_testing::testApplication program;
    SYSTEM::field<bool> visible, command, undo, redo;
    SYSTEM::undoRedoStack stack;
    toolEngines engines;
    int activations = 0;

    void SetUp() override
    {
        engines.bindState(&program.app, visible, 9, [this] { ++activations; });
        engines.bindCommand(&program.app, command, 9);
        engines.bindUndo(&program.app, undo, 9, stack);
        engines.bindRedo(&program.app, redo, 9, stack);
    }
    void records(unsigned undoCount, unsigned redoCount)
    {
        stack.clear();
        for (unsigned i = 0; i < undoCount + redoCount; ++i)
            stack.push(new emptyRecord);
        for (unsigned i = 0; i < redoCount; ++i)
            stack.undo();
    }
};

TEST_F(toolEnginesTest, theWidgetsFollowStateBusyAndTheStackSizes)
{
    const struct {
        unsigned long state;
        bool busy;
        unsigned undoRecords, redoRecords;
        bool shown, commandOn, undoOn, redoOn;
    } cases[] = {
        {9, false, 0, 0, true, true, false, false},
        // The top record is the state shown: undo needs a second one.
        {9, false, 1, 0, true, true, false, false},
        {9, false, 2, 0, true, true, true, false},
        {9, false, 1, 1, true, true, false, true},
        {9, false, 3, 2, true, true, true, true},
        // A running worker disables every command, whatever the stack allows.
        {9, true, 3, 2, true, false, false, false},
        // Another state hides the tool and disables everything.
        {0, false, 3, 2, false, false, false, false},
        {8, false, 3, 2, false, false, false, false},
        {1000, true, 3, 2, false, false, false, false},
    };
    for (const auto& c : cases) {
        records(c.undoRecords, c.redoRecords);
        program.states.busy = c.busy;
        program.states.setState(c.state, 0);
        EXPECT_EQ(visible.cV(), c.shown) << c.state << " " << c.busy;
        EXPECT_EQ(command.cV(), c.commandOn) << c.state << " " << c.busy;
        EXPECT_EQ(undo.cV(), c.undoOn) << c.state << " " << c.busy << " " << c.undoRecords;
        EXPECT_EQ(redo.cV(), c.redoOn) << c.state << " " << c.busy << " " << c.redoRecords;
    }
    EXPECT_EQ(toolFrame::undoEnabled(9, false, 2, 9), true);
    EXPECT_EQ(toolFrame::redoEnabled(9, false, 0, 9), false);
}

TEST_F(toolEnginesTest, theStateEngineActivatesEachTimeItsStateIsSet)
{
    program.states.setState(8, 0);
    EXPECT_FALSE(visible.cV());
    EXPECT_EQ(activations, 0);
    program.states.setState(9, 0);
    EXPECT_TRUE(visible.cV());
    EXPECT_EQ(activations, 1);
    // Setting the same state again notifies, so the tool activates again.
    program.states.setState(9, 0);
    EXPECT_TRUE(visible.cV());
    EXPECT_EQ(activations, 2);
    // Busy is no input of the state engine.
    program.states.busy = true;
    EXPECT_TRUE(visible.cV());
    EXPECT_EQ(activations, 2);
}

TEST_F(toolEnginesTest, clearedEnginesReleaseTheirFields)
{
    program.states.setState(9, 0);
    EXPECT_TRUE(visible.cV());
    engines.clear();
    EXPECT_TRUE(engines.engines().empty());
    program.states.setState(0, 0);
    // The field reads its own value again and is notified no more.
    visible = true;
    EXPECT_TRUE(visible.cV());
}

// A tool container of state 1093 hosting one tool that counts resets.
struct countingTool : gwAppWindowInterface {
    explicit countingTool(SYSTEM::winBase* owner) : gwAppWindowInterface(nullptr, owner) { }
    void reset() override { ++resets; }
    void onWizardNext(const inputEvent*) override { ++nexts; }
    int resets = 0, nexts = 0;
};

struct testToolContainer : gwToolContainer {
    testToolContainer(SYSTEM::winBase* owner, applicationInterface* app)
        : gwToolContainer(owner, "gToolTest", nullptr, 1093)
    {
        application = app;
    }
    bool loadGui() override
    {
        tool = new countingTool(this);
        tools.push_back(tool);
        return loadToolFrame();
    }
    void activate() override
    {
        gwToolContainer::activate();
        ++activations;
    }
    countingTool* tool = nullptr;
    int activations = 0;
};

class toolContainerTest : public gui_testing::guiFixture {
protected:
    testToolContainer* make()
    {
        auto* frame = new testToolContainer(win.get(), &program.app);
        EXPECT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(frame), nullptr), nullptr);
        frame->setRect2D(0, 0, 800, 600);
        tick();
        return frame;
    }
    frame_testing::testApplication program;
};

TEST_F(toolContainerTest, theFrameTakesTheToolLimitsAndShowsInItsStateOnly)
{
    testToolContainer* frame = make();
    ASSERT_NE(frame->nextItem, nullptr);
    EXPECT_EQ(frame->minimumWidth, 296.0f);
    EXPECT_EQ(frame->maximumWidth, 400.0f);
    EXPECT_EQ(frame->getPanelWidth(), 296.0f);
    EXPECT_TRUE(frame->nextBar->visible.cV());
    EXPECT_TRUE(frame->nextItem->enabled.cV());
    EXPECT_TRUE(frame->cancelItem->enabled.cV());
    EXPECT_FALSE(frame->prevItem->enabled.cV());

    program.states.setState(0, 0);
    EXPECT_FALSE(frame->visible.cV());
    program.states.setState(1093, 0);
    EXPECT_TRUE(frame->visible.cV());
    EXPECT_EQ(frame->activations, 1);
    // Next goes to the visible tool; a hidden tool gets nothing.
    frame->onNextClick(nullptr);
    EXPECT_EQ(frame->tool->nexts, 1);
    frame->hideHostedTools();
    EXPECT_FALSE(frame->tool->visible.cV());
    frame->onNextClick(nullptr);
    EXPECT_EQ(frame->tool->nexts, 1);
    program.states.setState(6, 0);
    EXPECT_FALSE(frame->visible.cV());
}

TEST_F(toolContainerTest, cancelAsksTextEightAndYesReturnsToTheWorkViewWithTheTrackballShown)
{
    testToolContainer* frame = make();
    auto* boxes = plat::dialog::scriptedProvider();
    ASSERT_NE(boxes, nullptr);
    program.states.setState(1093, 0);
    program.settings.trackballVisible = false;
    const int resets = frame->tool->resets;

    boxes->expectMessageBox("t8", plat::win::IDNO);
    frame->onCancel(nullptr);
    EXPECT_EQ(program.states.currentState.cV(), 1093u);
    EXPECT_EQ(frame->tool->resets, resets);
    EXPECT_FALSE(program.settings.trackballVisible.cV());

    boxes->expectMessageBox("t8", plat::win::IDYES);
    frame->onCancel(nullptr);
    EXPECT_EQ(program.states.currentState.cV(), 0u);
    EXPECT_EQ(frame->tool->resets, resets + 1);
    EXPECT_TRUE(program.settings.trackballVisible.cV());
    const auto asked = boxes->requests().back();
    EXPECT_EQ(asked.text, "t8");
    EXPECT_EQ(asked.caption, "Plenvue");
    EXPECT_EQ(asked.flags, plat::win::MB_YESNO | plat::win::MB_ICONQUESTION | plat::win::MB_DEFBUTTON2);
}

} // namespace
