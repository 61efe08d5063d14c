/*
 * Tests how a manipulator turns window input into its own mouse handlers. Events fired on a fake
 * window pass through the input switch, the activation mask with the modifier keys, and the rule
 * that one button drags at a time; what gets through is logged by a probe that overrides the
 * handlers. The pick ray given to a handler is built from the camera, viewport and world states
 * captured by the last render, so a test that checks the ray renders before it fires. Drag steps
 * and finished manipulations are also reported through two delegates, which are counted separately
 * from the handlers.
 */
#include "engine/manipulators/manipulator.h"

#include <gtest/gtest.h>

#include "engine/rendering/renderStacks.h"
#include "engine/system/inputContext.h"
#include "tests/engine/windows/sceneFixture.h"

#include <string>
#include <vector>

using namespace VYR;
using namespace VYR::MESH::EDITING::MANIPULATOR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;
namespace IN = SYSTEM::INPUT;

namespace {

// Records which (x, y, ray) handlers ran, with their arguments, and counts
// the two notification delegates.
struct probeManipulator : manipulator {
    void onMouseDragEnter(int x, int y, ray& r) override { log("enter", x, y, r); }
    void onMouseDrag(int x, int y, ray& r) override { log("drag", x, y, r); }
    void onMouseDragLeave(int x, int y, ray& r) override { log("leave", x, y, r); }
    void onMouseMove(int x, int y, ray& r) override { log("move", x, y, r); }
    void onMouseClick(int x, int y, ray& r) override { log("click", x, y, r); }
    void onMouseDoubleClick(int x, int y, ray& r) override { log("double", x, y, r); }
    void changed() { ++changes; }
    void ended() { ++ends; }
    // The delegates are unset until this is called, so only tests that count changes and ends need
    // it. They hold a pointer to this probe and must not be used after it is gone.
    void watch()
    {
        onManipulationChange
            = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&probeManipulator::changed>(this));
        onManipulationEnd
            = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&probeManipulator::ended>(this));
    }
    void log(const char* what, int x, int y, const ray& r)
    {
        calls.push_back(what);
        lastX = x;
        lastY = y;
        // The ray is copied because the handler receives just a reference, and tests read it after
        // the event is over.
        lastRay = r;
    }
    using manipulator::projectPoint;
    using manipulator::unProjectPoint;
    std::vector<std::string> calls;
    int lastX = 0, lastY = 0, changes = 0, ends = 0;
    ray lastRay;
};

// A window double that also records the order of the registrations.
struct orderWindow : sceneTesting::fakeWindow {
    void registerInputEventCallBack(IN::EVENT_TYPE t, IN::inputEventDelegate& d) override
    {
        // The type is noted first and the call is then passed on, so counting and firing in the
        // base window keep working.
        order.push_back(t);
        fakeWindow::registerInputEventCallBack(t, d);
    }
    std::vector<int> order;
};

// Each call sets all three keys, so nothing pressed by an earlier call is left over.
void setKeys(sceneTesting::fakeWindow& w, bool shift, bool ctrl, bool alt)
{
    w.getInputContext()->keys[0x10] = shift;
    w.getInputContext()->keys[0x11] = ctrl;
    w.getInputContext()->keys[0x12] = alt;
}

} // namespace

TEST(manipulator, constructionState)
{
    manipulator m;
    // A new manipulator reacts to the right button, which is mask bit 4.
    EXPECT_EQ(m.activationMask.cV().getMask(), 4);
    EXPECT_FALSE(m.inputEnabled.cV());
    EXPECT_EQ(m.manipMatrix.cV(), m4::IDENTITY());
    EXPECT_EQ(m.getManipType(), "MANIPULATOR_BASE_CLASS");
    EXPECT_FALSE(m.onManipulationEnd);
    EXPECT_FALSE(m.shiftKey.cV() || m.ctrlKey.cV() || m.altKey.cV());
    // A copy takes the motion recorded so far.
    m.manipMatrix = m4::getTranslate(1, 2, 3);
    manipulator copy(m);
    EXPECT_EQ(copy.manipMatrix.cV(), m4::getTranslate(1, 2, 3));
    m.manipWith(manipulator::LEFT);
    m.manipWith(0x40);
    // Each manipWith call adds bits to the mask and removes none: 4, then 1 for the left button,
    // then 0x40 make 0x45.
    EXPECT_EQ(m.activationMask.cV().getMask(), 0x45);
    m.clearManipWith();
    EXPECT_EQ(m.activationMask.cV().getMask(), 0);
}

TEST(manipulator, registersSixteenHandlersInOrderAndWithdrawsThem)
{
    // The window is declared outside the inner block because the manipulator's destructor calls
    // back into it.
    orderWindow win;
    {
        probeManipulator m;
        m.registerCallbacks(&win);
        const std::vector<int> expected = {1, 6, 8, 7, 17, 18, 9, 11, 10, 25, 26, 12, 14, 13, 21, 22, 15, 23, 19};
        EXPECT_EQ(win.order, expected);
        EXPECT_EQ(win.registrations(), 19u);
        m.unRegisterCallbacks(&win);
        EXPECT_EQ(win.registrations(), 0u);
        // Registering again after a withdrawal must work, and it leaves the destructor something
        // to withdraw.
        m.registerCallbacks(&win);
    }
    // The destructor withdrew them.
    EXPECT_EQ(win.registrations(), 0u);
}

TEST(manipulator, ignoresEverythingUntilInputIsEnabled)
{
    sceneTesting::fakeWindow win;
    probeManipulator m;
    m.registerCallbacks(&win);
    win.fire(IN::MOUSE_MOVE, 10, 10);
    win.fire(IN::MOUSE_RIGHT_DRAG_ENTER, 10, 10);
    win.fire(IN::MOUSE_RIGHT_CLICK, 10, 10);
    // The refused drag enter must leave no trace in the drag state either, as the later events are
    // judged afresh.
    EXPECT_TRUE(m.calls.empty());
    m.inputEnabled = true;
    // The default mask: the right button only.
    win.fire(IN::MOUSE_LEFT_DRAG_ENTER, 10, 10);
    win.fire(IN::MOUSE_LEFT_CLICK, 10, 10);
    win.fire(IN::MOUSE_MOVE, 10.9f, 20.2f);
    win.fire(IN::MOUSE_RIGHT_CLICK, 10, 10);
    // The move has no button and passes regardless of the mask, the right click matches the
    // default mask, and the two left button events are dropped.
    EXPECT_EQ(m.calls, (std::vector<std::string>{"move", "click"}));
}

TEST(manipulator, activationTable)
{
    struct row {
        // In these rows the bits form groups of three, for left, middle and right: 0x1 to 0x4 for
        // the button alone, 0x8 to 0x20 with alt, 0x40 to 0x100 with shift and 0x200 to 0x800 with
        // ctrl.
        int mask;
        IN::EVENT_TYPE type;
        bool shift, ctrl, alt;
        bool accepted;
    } const rows[] = {
        // A button alone needs no modifier released ...
        {0x1, IN::MOUSE_LEFT_DRAG_ENTER, false, false, false, true},
        {0x1, IN::MOUSE_LEFT_DRAG_ENTER, true, true, true, true},
        {0x1, IN::MOUSE_LEFT_CLICK, true, false, false, true},
        {0x2, IN::MOUSE_MIDDLE_DOUBLE_CLICK, false, true, false, true},
        {0x4, IN::MOUSE_RIGHT_DRAG_ENTER, true, false, false, true},
        // ... except the right click and double click.
        {0x4, IN::MOUSE_RIGHT_CLICK, true, false, false, false},
        {0x4, IN::MOUSE_RIGHT_CLICK, false, true, false, false},
        {0x4, IN::MOUSE_RIGHT_DOUBLE_CLICK, false, false, true, false},
        {0x4, IN::MOUSE_RIGHT_CLICK, false, false, false, true},
        // A modifier column needs its modifier and ignores the others.
        {0x40, IN::MOUSE_LEFT_DRAG_ENTER, false, false, false, false},
        {0x40, IN::MOUSE_LEFT_DRAG_ENTER, true, true, false, true},
        {0x200, IN::MOUSE_LEFT_CLICK, false, true, false, true},
        {0x8, IN::MOUSE_LEFT_DOUBLE_CLICK, false, false, true, true},
        {0x8, IN::MOUSE_LEFT_DOUBLE_CLICK, true, false, false, false},
        {0x80, IN::MOUSE_MIDDLE_DRAG_ENTER, true, false, false, true},
        {0x400, IN::MOUSE_MIDDLE_CLICK, false, true, false, true},
        {0x10, IN::MOUSE_MIDDLE_DRAG_ENTER, false, false, true, true},
        {0x100, IN::MOUSE_RIGHT_CLICK, true, false, false, true},
        {0x800, IN::MOUSE_RIGHT_DRAG_ENTER, false, true, false, true},
        {0x20, IN::MOUSE_RIGHT_CLICK, false, false, true, true},
        {0x20, IN::MOUSE_RIGHT_CLICK, false, false, false, false},
        // A bit of another button does not let this one pass.
        {0x1, IN::MOUSE_MIDDLE_DRAG_ENTER, false, false, false, false},
        {0x1, IN::MOUSE_MIDDLE_DRAG_ENTER, false, false, true, false},
        {0x4, IN::MOUSE_LEFT_CLICK, false, false, false, false},
    };
    for (const row& r : rows) {
        // A new window and manipulator for each row, since an accepted drag enter would otherwise
        // block the buttons of the rows after it.
        sceneTesting::fakeWindow win;
        probeManipulator m;
        m.registerCallbacks(&win);
        m.inputEnabled = true;
        // The default bit for the right button has to go first. Left in place, it would accept the
        // right click in the 0x20 row that expects a refusal without alt.
        m.clearManipWith();
        m.manipWith(r.mask);
        // The keys are set before the event because the modifiers are judged when it arrives.
        setKeys(win, r.shift, r.ctrl, r.alt);
        win.fire(r.type, 5, 5);
        EXPECT_EQ(m.calls.size(), r.accepted ? 1u : 0u) << "mask " << r.mask << " event " << r.type << " shift "
                                                        << r.shift << " ctrl " << r.ctrl << " alt " << r.alt;
    }
}

TEST(manipulator, oneDragAtATimeAndTheDelegatesCountStepsAndEnds)
{
    sceneTesting::fakeWindow win;
    probeManipulator m;
    m.registerCallbacks(&win);
    m.inputEnabled = true;
    // The right button stays enabled by default, so its drag enter below is refused because of the
    // running drag and not because of the mask.
    m.manipWith(manipulator::LEFT);
    m.watch();

    win.fire(IN::MOUSE_LEFT_DRAG_ENTER, 1, 1);
    win.fire(IN::MOUSE_RIGHT_DRAG_ENTER, 1, 1); // refused: the left button drags
    win.fire(IN::MOUSE_LEFT_DRAG, 2, 2);
    win.fire(IN::MOUSE_RIGHT_DRAG, 2, 2);
    win.fire(IN::MOUSE_LEFT_DRAG, 3, 3);
    win.fire(IN::MOUSE_RIGHT_DRAG_LEAVE, 3, 3);
    // The two steps of the left button count; the right button's step does not, and its leave does
    // not end the left button's drag.
    EXPECT_EQ(m.changes, 2);
    EXPECT_EQ(m.ends, 0);
    win.fire(IN::MOUSE_LEFT_DRAG_LEAVE, 4, 4);
    EXPECT_EQ(m.ends, 1);
    EXPECT_EQ(m.leftDragging, 0);
    EXPECT_EQ(m.rightDragging, 0);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"enter", "drag", "drag", "leave"}));

    // The window follows the release with a click of the same press: it
    // belongs to the drag and ends nothing more.
    win.fire(IN::MOUSE_LEFT_UP, 4, 4);
    win.fire(IN::MOUSE_LEFT_CLICK, 4, 4);
    // The click that follows a drag must not report a second end, or a listener would handle one
    // drag as two manipulations.
    EXPECT_EQ(m.ends, 1);
    EXPECT_EQ(m.calls.size(), 4u);

    // Clicks and double clicks of presses of their own end a manipulation
    // too, without touching the drag state.
    win.fire(IN::MOUSE_LEFT_DOWN, 4, 4);
    win.fire(IN::MOUSE_LEFT_CLICK, 4, 4);
    win.fire(IN::MOUSE_LEFT_DOUBLE_CLICK, 4, 4);
    EXPECT_EQ(m.ends, 3);
    // A click of a press after a drag of another button still counts.
    win.fire(IN::MOUSE_RIGHT_DRAG_ENTER, 1, 1);
    win.fire(IN::MOUSE_LEFT_CLICK, 4, 4);
    // The suppression of a click belongs to the button that dragged, so a right button drag does
    // not swallow a left click.
    EXPECT_EQ(m.ends, 4);
    EXPECT_EQ(m.changes, 2);
    // A drag step without a drag enter is not ours.
    win.fire(IN::MOUSE_LEFT_DRAG, 5, 5);
    EXPECT_EQ(m.changes, 2);
}

// Once a drag has begun, its end must arrive even if input is switched off in between. Otherwise
// the manipulator would stay in the dragging state and listeners would wait for an end.
TEST(manipulator, dragLeaveIsAcceptedWithInputOff)
{
    sceneTesting::fakeWindow win;
    probeManipulator m;
    m.registerCallbacks(&win);
    m.inputEnabled = true;
    m.watch();
    win.fire(IN::MOUSE_RIGHT_DRAG_ENTER, 1, 1);
    m.inputEnabled = false;
    win.fire(IN::MOUSE_RIGHT_DRAG, 2, 2);
    // The step, unlike the leave, is subject to the input switch and is dropped.
    EXPECT_EQ(m.changes, 0);
    win.fire(IN::MOUSE_RIGHT_DRAG_LEAVE, 3, 3);
    EXPECT_EQ(m.ends, 1);
    EXPECT_EQ(m.rightDragging, 0);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"enter", "leave"}));
}

TEST(manipulator, keyFieldsFollowTheWindowKeys)
{
    sceneTesting::fakeWindow win;
    manipulator m;
    m.registerCallbacks(&win);
    setKeys(win, true, false, true);
    // No event is fired between setting the keys and reading the fields, so the values come from
    // the window at the time of reading and not from a stored copy.
    EXPECT_TRUE(m.shiftKey.cV());
    EXPECT_FALSE(m.ctrlKey.cV());
    EXPECT_TRUE(m.altKey.cV());
}

TEST(manipulator, pickRayAtTheWindowCentreIsTheViewDirectionInManipulatorSpace)
{
    sceneTesting::fakeWindow win(400, 300);
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    const m4 view = m4::getLookAtLH(0, 0, -10, 0, 0, 0, 0, 1, 0);
    // The aspect ratio is taken from the window size; the pixel (200, 150) is then its exact
    // middle and looks straight along the view axis.
    const m4 proj = m4::getPerspectiveLHDeg(45, 400.0f / 300.0f, 0.1f, 100);
    win.render.setCameraState(proj, view);

    probeManipulator m;
    m.registerCallbacks(&win);
    m.inputEnabled = true;

    // Identity world: the ray is in world space, from the eye along +z.
    m.render(ctx);
    win.fire(IN::MOUSE_MOVE, 200, 150);
    ASSERT_EQ(m.calls.size(), 1u);
    EXPECT_EQ(m.lastX, 200);
    EXPECT_EQ(m.lastY, 150);
    EXPECT_NEAR((m.lastRay.direction - p3(0, 0, 1)).length(), 0, 1e-6f);
    // Only x and y are checked: the ray must lie on the view axis, and where along it the ray
    // starts is left open.
    EXPECT_NEAR(m.lastRay.origin.x, 0, 1e-5f);
    EXPECT_NEAR(m.lastRay.origin.y, 0, 1e-5f);

    // The manipulator moved by +5 in x and turned a quarter about y: the
    // same pick is expressed in its own frame.
    m.localTransform.world() = m4::getRotateDeg(90, p3(0, 1, 0)) * m4::getTranslate(5, 0, 0);
    // Without this second render the pick would still use the world state captured before the
    // move.
    m.render(ctx);
    win.fire(IN::MOUSE_MOVE, 200, 150);
    const m4 world = m.getCurrentManipTransformState().world().cV();
    EXPECT_EQ(world, m.localTransform.world().cV());
    // Two points on the ray are taken to world space and subtracted. The translation by 5 cancels
    // out, which leaves the direction alone to compare with +z.
    const p3 worldDir = (m.lastRay.origin + m.lastRay.direction) * world - m.lastRay.origin * world;
    EXPECT_NEAR((worldDir - p3(0, 0, 1)).length(), 0, 1e-5f);

    // projectPoint and unProjectPoint invert each other with the captured states.
    p3 screen, back;
    m.projectPoint(p3(1, 2, 3), screen);
    m.unProjectPoint(screen, back);
    // The tolerance is wider than in the checks above because the point passes through the
    // projection and its inverse in single precision.
    EXPECT_NEAR((back - p3(1, 2, 3)).length(), 0, 1e-3f);
}

TEST(manipulator, statesAreCapturedWhileHiddenAndHiddenHandlesAreNotDrawn)
{
    sceneTesting::fakeWindow win;
    RENDERING::renderingContext* ctx = win.getRenderingContext();
    struct counted : manipulatorWidget {
        void render(RENDERING::renderingContext*) override { ++n; }
        int n = 0;
    } handle;
    manipulator m;
    m.addManipulatorWidget(&handle);
    m.addManipulatorWidget(nullptr);
    // The null widget is ignored, so one slave is counted.
    EXPECT_EQ(m.getSlavesCount(), 1);
    m.visible = false;
    m.localTransform.world() = m4::getTranslate(1, 2, 3);
    m.render(ctx);
    EXPECT_EQ(handle.n, 0);
    // The states are kept current while hidden, so a pick made before the next visible render
    // still has the right frame.
    EXPECT_EQ(m.getCurrentManipTransformState().world().cV(), m4::getTranslate(1, 2, 3));
    EXPECT_EQ(m.getCurrentViewportState().computedWidth.cV(), 320);
    m.visible = true;
    m.render(ctx);
    // A single call: the hidden render reached no handle, the visible one reached it once.
    EXPECT_EQ(handle.n, 1);
}

TEST(manipulator, intersectRayAddsNothingWhileInputIsOff)
{
    // This handle reports a hit for any ray, so an empty list can only come from the manipulator
    // itself.
    struct always : manipulatorWidget {
        void intersectRay(MATH::ray3<float>&, std::vector<hitPoint>& hits) override
        {
            hits.emplace_back(this, 1, p3(0, 0, 0), 0);
        }
    } handle;
    manipulator m;
    m.addManipulatorWidget(&handle);
    MATH::ray3<float> r;
    r.origin = {0, 0, 0};
    r.direction = {0, 0, 1};
    std::vector<hitPoint> hits;
    m.intersectRay(r, hits);
    EXPECT_TRUE(hits.empty());
    m.inputEnabled = true;
    m.intersectRay(r, hits);
    EXPECT_EQ(hits.size(), 1u);
}

TEST(manipulator, aDragOfAnyButtonRefusesTheOtherButtons)
{
    // The three arrays share their index: the same position means the same button in each.
    const IN::EVENT_TYPE enter[3]
        = {IN::MOUSE_LEFT_DRAG_ENTER, IN::MOUSE_MIDDLE_DRAG_ENTER, IN::MOUSE_RIGHT_DRAG_ENTER};
    const IN::EVENT_TYPE step[3] = {IN::MOUSE_LEFT_DRAG, IN::MOUSE_MIDDLE_DRAG, IN::MOUSE_RIGHT_DRAG};
    const IN::EVENT_TYPE leave[3]
        = {IN::MOUSE_LEFT_DRAG_LEAVE, IN::MOUSE_MIDDLE_DRAG_LEAVE, IN::MOUSE_RIGHT_DRAG_LEAVE};
    for (int first = 0; first < 3; ++first) {
        sceneTesting::fakeWindow win;
        probeManipulator m;
        m.registerCallbacks(&win);
        m.inputEnabled = true;
        // With left and middle added to the default right button, the mask accepts all three, so a
        // refusal below can only come from the running drag.
        m.manipWith(manipulator::LEFT);
        m.manipWith(manipulator::MIDDLE);
        m.watch();
        win.fire(enter[first], 1, 1);
        for (int other = 0; other < 3; ++other) {
            if (other == first)
                continue;
            // The other button plays a complete drag of enter, step and leave; none of it may
            // reach the handlers or release the first button.
            win.fire(enter[other], 2, 2);
            win.fire(step[other], 3, 3);
            win.fire(leave[other], 4, 4);
        }
        // The first button must still be able to end its own drag after the refused attempts.
        win.fire(leave[first], 5, 5);
        EXPECT_EQ(m.calls, (std::vector<std::string>{"enter", "leave"})) << first;
        // The first button makes no step, so any change counted here would have come from a
        // refused button.
        EXPECT_EQ(m.changes, 0) << first;
        EXPECT_EQ(m.ends, 1) << first;
        EXPECT_EQ(m.leftDragging + m.middleDragging + m.rightDragging, 0) << first;
    }
}
