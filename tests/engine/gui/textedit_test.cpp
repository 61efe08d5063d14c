#include "engine/gui/widgets/textedit.h"

#include "guiTestSupport.h"
#include "platform/time/clock.h"

#include <array>
#include <vector>

namespace gui_testing {
namespace {

constexpr int BACK = 8, TAB = 9, RETURN = 13, SHIFT = 16, ESCAPE = 27, END = 35, HOME = 36, LEFT = 37, RIGHT = 39,
              DEL = 46;

class texteditTest : public guiFixture {
protected:
    textedit* make(const std::string& id, const std::string& caption)
    {
        textedit* t = gui->addTextedit(id, nullptr);
        EXPECT_NE(t, nullptr);
        t->setCaption(caption, false);
        return t;
    }
    // A click on the box gives it the focus and starts editing; the next
    // update scrolls to the end and puts the caret there.
    void focus(textedit* t)
    {
        queue(IN::MOUSE_LEFT_CLICK, t);
        tick();
    }
    void type(textedit* t, const std::string& bytes)
    {
        for (unsigned char c : bytes)
            input->eventQueue.emplace_back(IN::KEY_CHAR,
                widget::eventPointer(new IN::inputEvent(IN::KEY_CHAR, t, nullptr, 0, static_cast<int>(c))));
    }
    void down(textedit* t, int vk) { queueKey(IN::KEY_DOWN, t, vk); }
    void up(textedit* t, int vk) { queueKey(IN::KEY_UP, t, vk); }
    void press(textedit* t, int vk)
    {
        down(t, vk);
        up(t, vk);
    }
};

// One step of a typing script: a key pressed, characters typed, or a
// double click; each step is followed by an update.
struct step {
    int key = 0;
    std::string chars;
    bool shiftHeld = false;
    bool doubleClick = false;
};
struct typingCase {
    const char* name;
    std::string caption;
    unsigned maxLength;
    bool onlyNumbers;
    std::vector<step> steps;
    std::string expected;
};

TEST_F(texteditTest, typingScriptsGiveTheExpectedCaption)
{
    const step dbl{0, "", false, true};
    // 40 characters, more than the box shows: 30 steps left from the end
    // scroll the hidden start back in, last hidden character first.
    const std::string forty = "abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
    std::vector<step> thirtyLeftThenX(30, step{LEFT, {}, false, false});
    thirtyLeftThenX.push_back({0, "X"});
    const std::vector<typingCase> cases = {
        {"appendsAtTheEnd", "abc", 100, false, {{0, "de"}}, "abcde"},
        {"fullBoxRefusesMore", "abc", 3, false, {{0, "d"}}, "abc"},
        {"twoCharsInOneUpdateCountTogether", "abc", 4, false, {{0, "de"}}, "abcd"},
        {"numbersOnly", "", 100, true, {{0, "a-1,5x+.9"}}, "-1,5+.9"},
        {"percentAndApostropheAreTyped", "", 100, false, {{0, "O'Brien 5%"}}, "O'Brien 5%"},
        {"windows1252BytesAreTyped", "", 100, false, {{0, "\xE9\x80"}}, "\xE9\x80"},
        {"controlCharactersAreDropped", "a", 100, false, {{0, std::string("\x01\x7F", 2)}}, "a"},
        {"backspaceAtTheEnd", "abc", 100, false, {{BACK, ""}}, "ab"},
        {"backspaceAtTheStartDoesNothing", "abc", 100, false, {{HOME, ""}, {BACK, ""}}, "abc"},
        {"homeThenDelete", "abc", 100, false, {{HOME, ""}, {DEL, ""}}, "bc"},
        {"deleteAtTheEndDoesNothing", "abc", 100, false, {{DEL, ""}}, "abc"},
        {"homeRightBackspace", "abc", 100, false, {{HOME, ""}, {RIGHT, ""}, {BACK, ""}}, "bc"},
        {"leftThenType", "abc", 100, false, {{LEFT, ""}, {0, "X"}}, "abXc"},
        {"shiftHomeSelectsToTheCaret", "abc", 100, false, {{LEFT, ""}, {HOME, "", true}, {0, "Z"}}, "Zc"},
        {"shiftHomeLeavesTheCaretWhereItWas", "abc", 100, false, {{LEFT, ""}, {HOME, "", true}, {RIGHT, ""}, {0, "Z"}},
            "abZc"},
        {"shiftEndSelectsToTheEnd", "abc", 100, false, {{HOME, ""}, {RIGHT, ""}, {END, "", true}, {0, "Z"}}, "aZ"},
        {"leftWithSelectionGoesToItsStart", "abc", 100, false, {dbl, {LEFT, ""}, {0, "X"}}, "Xabc"},
        {"rightWithSelectionOnlyHidesIt", "abc", 100, false, {dbl, {RIGHT, ""}, {0, "X"}}, "abcX"},
        {"typingReplacesSelectionInAFullBox", "abc", 3, false, {dbl, {0, "Z"}}, "Z"},
        {"backspaceDeletesSelection", "abc", 100, false, {dbl, {BACK, ""}}, ""},
        {"deleteDeletesSelection", "abc", 100, false, {dbl, {DEL, ""}, {0, "q"}}, "q"},
        {"leftPastTheVisibleStartKeepsTheOrder", forty, 100, false, thirtyLeftThenX,
            "abcdefghijXklmnopqrstuvwxyzabcdefghijklmn"},
    };
    for (const typingCase& c : cases) {
        SCOPED_TRACE(c.name);
        textedit* t = make(c.name, c.caption);
        t->maxLength = c.maxLength;
        t->acceptOnlyNumber = c.onlyNumbers;
        focus(t);
        ASSERT_TRUE(t->isInEditMode());
        for (const step& s : c.steps) {
            if (s.doubleClick)
                queue(IN::MOUSE_LEFT_DOUBLE_CLICK, t);
            if (s.shiftHeld)
                down(t, SHIFT);
            if (s.key)
                press(t, s.key);
            if (s.shiftHeld) {
                // The work of a key is done at the next update: Shift is
                // still held then.
                tick();
                up(t, SHIFT);
            }
            type(t, s.chars);
            tick();
        }
        press(t, RETURN);
        tick();
        EXPECT_FALSE(t->isInEditMode());
        EXPECT_EQ(t->getCaption(), c.expected);
    }
}

TEST_F(texteditTest, escapeRestoresTheCaptionAndStillRaisesTheEvent)
{
    textedit* t = make("t", "old");
    eventLog log;
    log.listen(t, {IN::CAPTION_CHANGE});
    focus(t);
    type(t, "er");
    tick();
    EXPECT_EQ(t->getEditText(), "older");
    press(t, ESCAPE);
    tick();
    EXPECT_EQ(t->getCaption(), "old");
    EXPECT_FALSE(t->isInEditMode());
    EXPECT_EQ(log.types, std::vector<int>{IN::CAPTION_CHANGE});
    EXPECT_EQ(gui->getFocusWidget(), nullptr);
}

TEST_F(texteditTest, longTextScrollsToKeepTheCaretInView)
{
    // 190-pixel text rectangle at 7 pixels a character: 27 fit.
    std::string caption;
    for (int i = 0; i < 40; ++i)
        caption += static_cast<char>('a' + i % 26);
    textedit* t = make("t", caption);
    focus(t);
    EXPECT_EQ(t->getTextBefore() + t->getTextVisible() + t->getTextAfter(), caption);
    EXPECT_EQ(t->getTextVisible().size(), 27u);
    EXPECT_TRUE(t->getTextAfter().empty());
    EXPECT_EQ(t->getCursorPos(), 27);
    EXPECT_EQ(t->getCursorAbsPos(), 40);
    // The caret's 16-pixel cell is centred on the gap after the last one.
    EXPECT_FLOAT_EQ(t->getCaret()->getPositionX(), 27 * 7 + 5 - 8);

    press(t, HOME);
    tick();
    EXPECT_TRUE(t->getTextBefore().empty());
    EXPECT_EQ(t->getTextVisible(), caption.substr(0, 27));
    EXPECT_EQ(t->getCursorPos(), 0);

    // Stepping left from the start scrolls nothing; stepping right past the
    // visible end brings one more character in.
    for (int i = 0; i < 28; ++i) {
        press(t, RIGHT);
        tick();
    }
    EXPECT_EQ(t->getCursorAbsPos(), 28);
    EXPECT_EQ(t->getTextVisible().size(), 27u);
    EXPECT_EQ(t->getTextBefore(), caption.substr(0, 1));

    // Typing in the middle keeps the text whole.
    type(t, "XY");
    tick();
    const std::string typed = caption.substr(0, 28) + "XY" + caption.substr(28);
    EXPECT_EQ(t->getEditText(), typed);

    // Delete at the start takes the first character away and fills the box
    // again from the text beyond its right edge.
    press(t, HOME);
    tick();
    press(t, DEL);
    tick();
    EXPECT_TRUE(t->getTextBefore().empty());
    EXPECT_EQ(t->getTextVisible(), typed.substr(1, 27));
    EXPECT_EQ(t->getTextAfter(), typed.substr(28));
    press(t, RETURN);
    tick();
    EXPECT_EQ(t->getCaption(), typed.substr(1));
}

TEST_F(texteditTest, aHugeCaptionIsEditedMeasuringWhatTheBoxHolds)
{
    // 27 characters fit. Starting to edit goes to the end, Backspace cuts
    // one there, Home goes back to the start, and a selection of it all is
    // typed over: each measures the characters about the caret, not the
    // whole caption again for each character it scrolls past.
    const std::size_t sizes[2] = {20000, 200000};
    std::size_t lookups[2] = {};
    for (int s = 0; s < 2; ++s) {
        std::string caption;
        for (std::size_t i = 0; i < sizes[s]; ++i)
            caption += static_cast<char>('a' + i % 26);
        textedit* t = make("t" + std::to_string(s), caption);
        measuredCharacters() = 0;
        focus(t);
        EXPECT_EQ(t->getTextVisible(), caption.substr(caption.size() - 27));
        EXPECT_EQ(t->getCursorPos(), 27);
        press(t, BACK);
        tick();
        EXPECT_EQ(t->getTextVisible(), caption.substr(caption.size() - 28, 27));
        EXPECT_EQ(t->getTextBefore().size(), caption.size() - 28);
        EXPECT_EQ(t->getCursorPos(), 27);
        press(t, HOME);
        tick();
        EXPECT_EQ(t->getTextVisible(), caption.substr(0, 27));
        EXPECT_EQ(t->getTextAfter(), caption.substr(27, caption.size() - 28));
        lookups[s] = measuredCharacters();
        queue(IN::MOUSE_LEFT_DOUBLE_CLICK, t);
        tick();
        type(t, "Z");
        tick();
        press(t, RETURN);
        tick();
        EXPECT_EQ(t->getCaption(), "Z");
    }
    EXPECT_LE(static_cast<double>(lookups[1]) / static_cast<double>(lookups[0]), 10.5);
}

TEST_F(texteditTest, clickPlacesTheCaretAtTheFirstWideEnoughPrefix)
{
    textedit* t = make("t", "abcdef");
    focus(t);
    const float x0 = t->getAbsolutePos().x + 5;
    queue(IN::MOUSE_LEFT_CLICK, t, x0 + 15, 0);
    tick();
    EXPECT_EQ(t->getCursorPos(), 3); // 21 >= 15 first at three characters
    type(t, "X");
    tick();
    EXPECT_EQ(t->getEditText(), "abcXdef");
    queue(IN::MOUSE_LEFT_CLICK, t, x0 - 3, 0);
    tick();
    EXPECT_EQ(t->getCursorPos(), 0);
    queue(IN::MOUSE_LEFT_CLICK, t, x0 + 500, 0);
    tick();
    EXPECT_EQ(t->getCursorAbsPos(), 7);

    // The caret's bar lies over the text and takes the pointer while it
    // shows: a click on its left edge (14 pixels into the text, the caret
    // standing at 21) places the caret as one on the text does.
    queue(IN::MOUSE_LEFT_CLICK, t, x0 + 15, 0);
    tick();
    ASSERT_EQ(t->getCursorPos(), 3);
    for (int i = 0; i < 10 && !t->getCaret()->visible.cV(); ++i)
        tick(100);
    ASSERT_TRUE(t->getCaret()->visible.cV());
    gui->render();
    const float onCaret = t->getCaret()->getAbsolutePos().x + 1;
    const float middle = t->getAbsolutePos().y + t->getSizeMember().y / 2;
    ASSERT_FLOAT_EQ(onCaret, x0 + 14);
    ASSERT_EQ(gui->getWidgetBelowMouse(onCaret, middle), t->getCaret());
    queue(IN::MOUSE_LEFT_CLICK, t->getCaret(), onCaret, middle);
    tick();
    EXPECT_EQ(t->getCursorPos(), 2);
    EXPECT_TRUE(t->isInEditMode());
}

TEST_F(texteditTest, caretIsShownInTheSecondHalfOfEachSecond)
{
    textedit* t = make("t", "abc");
    focus(t);
    const struct {
        unsigned total;
        bool shown;
    } cases[] = {{499, false}, {500, true}, {999, true}, {1000, false}, {1499, false}, {1500, true}};
    for (const auto& c : cases) {
        tick(c.total - clock->totalTime.cV());
        EXPECT_EQ(t->getCaret()->visible.cV(), c.shown) << c.total;
    }
    press(t, RETURN);
    tick(500);
    EXPECT_FALSE(t->getCaret()->visible.cV());
}

// An open box at rest asked for the whole window to be drawn again at
// every update and measured its text for the caret each time: 0.11-0.26 s
// of CPU a second, idle or not. At rest it now wakes the window only when
// its caret blinks, twice a second, measures nothing then, and asks for
// its own rectangle alone to be drawn.
TEST_F(texteditTest, anIdleBoxWakesTheWindowOnlyToBlinkItsCaretInItsOwnRectangle)
{
    plat::time::FakeClock fake(plat::time::clock().monotonicNs(), plat::time::clock().realtimeNs());
    plat::time::ScopedClock installed(fake);
    textedit* t = make("t", "abcdef");
    t->setPosition(30, 40);
    // The window comes to rest first (the full-screen title bar's slide and
    // the fades end), then the box takes the focus and its fade ends.
    for (int i = 0; i < 10; ++i) {
        win->dirtyRender = false;
        tick(1000);
        if (!win->dirtyRender)
            break;
    }
    ASSERT_EQ(clock->totalTime.cV() % 1000, 0u);
    focus(t);
    tick(300);
    gui->render();
    // The loop clears what it takes before each update: what an update
    // leaves asked for is what the box asks at rest.
    win->dirtyUpdate = false;
    win->updateDueNs = 0;
    tick();
    // The engine window's loop, at rest: an update only when something
    // asks for one (dirtyUpdate) or one asked for in a while is due, a
    // render only when asked; the clocks move 10 ms a step.
    struct counts {
        int updates = 0, areas = 0, wholes = 0;
        std::vector<std::array<int, 4>> rects;
    };
    auto run = [&](int ms) {
        counts n;
        unsigned sinceUpdate = 0;
        for (int step = 0; step < ms / 10; ++step) {
            fake.advanceMs(10);
            sinceUpdate += 10;
            if (!win->updateDue() && !win->dirtyUpdate)
                continue;
            win->dirtyUpdate = false;
            win->updateDueNs = 0;
            win->dirtyRender = false;
            tick(sinceUpdate);
            sinceUpdate = 0;
            ++n.updates;
            std::array<int, 4> r{};
            if (win->dirtyRender) {
                if (win->takeRenderArea(r[0], r[1], r[2], r[3])) {
                    ++n.areas;
                    n.rects.push_back(r);
                } else {
                    ++n.wholes;
                }
            }
        }
        return n;
    };
    win->dirtyRender = false;
    win->wholeFrame = false;
    const std::size_t measured = measuredCharacters();
    // From 300 to 2300 ms past the second: the caret shows at 500 and 1500
    // and hides at 1000 and 2000; each time the box's 200 x 22 alone.
    counts rest = run(2000);
    EXPECT_EQ(rest.updates, 4);
    EXPECT_EQ(rest.areas, 4);
    EXPECT_EQ(rest.wholes, 0);
    EXPECT_EQ(rest.rects, (std::vector<std::array<int, 4>>(4, {30, 40, 200, 22})));
    EXPECT_EQ(measuredCharacters(), measured);
    EXPECT_FALSE(t->getCaret()->visible.cV());

    // A character typed (the window procedure wakes the update) is placed
    // in that update and shown in the box's rectangle.
    const float x = t->getCaret()->getPositionX();
    win->wholeFrame = false;
    type(t, "g");
    win->dirtyUpdate = true;
    rest = run(10);
    EXPECT_EQ(rest.updates, 1);
    EXPECT_EQ(rest.areas, 1);
    EXPECT_FLOAT_EQ(t->getCaret()->getPositionX(), x + 7);
    // Closed by a key (its update, and the one the new caption's refresh
    // asks for), the box asks for nothing more.
    press(t, RETURN);
    win->dirtyUpdate = true;
    run(20);
    EXPECT_EQ(t->getCaption(), "abcdefg");
    EXPECT_EQ(run(2000).updates, 0);
}

TEST_F(texteditTest, tabEndsEditingAndStartsTheNextBox)
{
    textedit* a = make("a", "one");
    textedit* b = make("b", "two");
    a->setTabNext(b);
    focus(a);
    type(a, "!");
    tick();
    press(a, TAB);
    tick();
    tick();
    EXPECT_EQ(a->getCaption(), "one!");
    EXPECT_FALSE(a->isInEditMode());
    EXPECT_TRUE(b->isInEditMode());
    EXPECT_EQ(gui->getFocusWidget(), b);
}

TEST_F(texteditTest, notEditableBoxIgnoresKeysAndCharacters)
{
    textedit* t = make("t", "abc");
    t->editable = false;
    focus(t);
    type(t, "x");
    press(t, BACK);
    tick();
    press(t, RETURN);
    tick();
    EXPECT_EQ(t->getCaption(), "abc");
}

TEST_F(texteditTest, trimSpacesTable)
{
    textedit* t = make("t", "");
    const std::pair<std::string, std::string> cases[]
        = {{"  word  ", "word"}, {"   ", ""}, {"a b", "a b"}, {"", ""}, {" x", "x"}};
    for (const auto& [in, out] : cases) {
        t->setCaption(in, false);
        t->trimSpaces(false);
        EXPECT_EQ(t->getCaption(), out) << '"' << in << '"';
    }
}

TEST_F(texteditTest, drawsTheVisibleTextWhileEditingAndTheCaptionOtherwise)
{
    textedit* t = make("t", "hello");
    gui->render();
    EXPECT_NE(std::find(painter->log.begin(), painter->log.end(), "text hello"), painter->log.end());
    focus(t);
    type(t, "!");
    tick();
    painter->log.clear();
    painter->texts.clear();
    gui->render();
    ASSERT_FALSE(painter->texts.empty());
    EXPECT_EQ(painter->texts.back().text, "hello!");
    EXPECT_EQ(painter->texts.back().x, static_cast<int>(t->getAbsolutePos().x) + 5);
}

TEST_F(texteditTest, focusLeaveWritesBackAndDescriptorKeepsNumbersOnly)
{
    textedit* t = make("t", "12");
    t->acceptOnlyNumber = true;
    focus(t);
    type(t, "3");
    tick();
    // A click elsewhere moves the focus away.
    panel* other = gui->addPanel("other", nullptr);
    queue(IN::MOUSE_LEFT_CLICK, other);
    tick();
    EXPECT_EQ(t->getCaption(), "123");
    EXPECT_FALSE(t->isInEditMode());
}

} // namespace
} // namespace gui_testing
