#include "engine/scene/cameras/freeCamNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "tests/engine/windows/sceneFixture.h"

using namespace VYR;
using CAM::firstPersonCamNode;
using CAM::freeCamNode;
using sceneTesting::fakeWindow;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

// A first-person camera reading and placing a simulated cursor.
struct mouseCam : firstPersonCamNode {
    using firstPersonCamNode::firstPersonCamNode;
    float cursorX = 0, cursorY = 0;
    int placed = 0;
    bool readCursor(float& x, float& y) const override
    {
        x = cursorX;
        y = cursorY;
        return true;
    }
    void placeCursor(int x, int y) override
    {
        cursorX = static_cast<float>(x);
        cursorY = static_cast<float>(y);
        ++placed;
    }
    float screenHeight() const override { return 1000; }
};

void tick(freeCamNode& cam, fakeWindow& w, unsigned ms)
{
    w.setElapsed(ms);
    cam.update(w.getRenderingContext(), w.getUpdateContext());
}

} // namespace

TEST(freeCamNode, fortyMillisecondsForwardThenARunOutWithin250Milliseconds)
{
    fakeWindow w;
    freeCamNode cam(&w);
    EXPECT_EQ(cam.getPosition(), p3(0, 0, -3));
    EXPECT_EQ(cam.getDir(), p3(0, 0, 1));
    cam.moveForward = true;
    tick(cam, w, 40);
    EXPECT_NEAR(cam.getPosition().z, -3 + 0.04f, 1e-6f);
    EXPECT_NEAR(cam.getVelocity().z, 0.84f, 1e-6f);
    cam.moveForward = false;
    float z = cam.getPosition().z;
    int ticks = 0;
    while (cam.getVelocity().z > 0 && ticks < 20) {
        const float speed = cam.getVelocity().z;
        tick(cam, w, 40);
        EXPECT_NEAR(cam.getPosition().z - z, speed * 0.04f, 1e-6f);
        z = cam.getPosition().z;
        ++ticks;
    }
    EXPECT_EQ(ticks, 6); // 0.84 falls by 0.16 per tick: gone by 250 ms after the last push
    EXPECT_EQ(cam.getVelocity().z, 0.0f);
    tick(cam, w, 40);
    EXPECT_EQ(cam.getPosition().z, z);

    // Backward mirrors it: -0.84 after 40 ms, rising by 0.16 a tick to rest
    // within 250 ms of the release.
    cam.moveBackward = true;
    tick(cam, w, 40);
    EXPECT_NEAR(cam.getVelocity().z, -0.84f, 1e-6f);
    cam.moveBackward = false;
    ticks = 0;
    while (cam.getVelocity().z < 0 && ticks < 20) {
        tick(cam, w, 40);
        ++ticks;
    }
    EXPECT_EQ(ticks, 6);
    EXPECT_EQ(cam.getVelocity().z, 0.0f);

    // Both inputs of an axis on: the second one (right) wins.
    cam.moveLeft = true;
    cam.moveRight = true;
    const float x = cam.getPosition().x;
    tick(cam, w, 100);
    EXPECT_GT(cam.getPosition().x, x); // side points left: moving right is +x here
}

TEST(freeCamNode, everyInputMovesOrTurnsItsOwnWayAndEveryAxisRunsOut)
{
    // From the start frame (dir +z, up +y, side = dir x up = -x), 40 ms each.
    struct row {
        SYSTEM::field<bool> freeCamNode::*input;
        const char* name;
        p3 moved;  // eye movement of the tick
        int axis;  // the velocity axis it drives, -1 for a turn
        p3 turned; // signs of the direction's change for a turn
    };
    const row rows[] = {
        {&freeCamNode::moveLeft, "left", p3(-0.04f, 0, 0), 0, p3()},
        {&freeCamNode::moveRight, "right", p3(0.04f, 0, 0), 0, p3()},
        {&freeCamNode::moveUp, "up", p3(0, 0.04f, 0), 1, p3()},
        {&freeCamNode::moveDown, "down", p3(0, -0.04f, 0), 1, p3()},
        {&freeCamNode::moveForward, "forward", p3(0, 0, 0.04f), 2, p3()},
        {&freeCamNode::moveBackward, "backward", p3(0, 0, -0.04f), 2, p3()},
        {&freeCamNode::lookUp, "lookUp", p3(), -1, p3(0, 1, 0)},
        {&freeCamNode::lookDown, "lookDown", p3(), -1, p3(0, -1, 0)},
        {&freeCamNode::turnRight, "turnRight", p3(), -1, p3(1, 0, 0)},
        {&freeCamNode::turnLeft, "turnLeft", p3(), -1, p3(-1, 0, 0)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        fakeWindow w;
        freeCamNode cam(&w);
        cam.setRotationSensitivity(1);
        const p3 start = cam.getPosition();
        cam.*r.input = true;
        tick(cam, w, 40);
        const p3 moved = cam.getPosition() - start;
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(moved[k], r.moved[k], 1e-6f) << k;
        const p3 dir = cam.getDir();
        for (int k = 0; k < 3; ++k) {
            const float change = dir[k] - (k == 2 ? 1.0f : 0.0f);
            if (r.turned[k] > 0) {
                EXPECT_NEAR(change, std::sin(0.04f), 1e-4f) << k;
            } else if (r.turned[k] < 0) {
                EXPECT_NEAR(change, -std::sin(0.04f), 1e-4f) << k;
            } else if (k != 2) {
                EXPECT_EQ(change, 0.0f) << k;
            }
        }
        cam.*r.input = false;
        if (r.axis < 0)
            continue;
        // Released: the speed falls from 0.84 by 0.16 per 40 ms tick to rest.
        EXPECT_NEAR(std::fabs(cam.getVelocity()[r.axis]), 0.84f, 1e-6f);
        int ticks = 0;
        while (cam.getVelocity()[r.axis] != 0 && ticks < 20) {
            tick(cam, w, 40);
            ++ticks;
        }
        EXPECT_EQ(ticks, 6);
    }
}

TEST(freeCamNode, pitchStopsBeforeTheViewTurnsOver)
{
    fakeWindow w;
    freeCamNode cam(&w);
    cam.setRotationSensitivity(3);
    cam.lookUp = true;
    for (int i = 0; i < 50; ++i)
        tick(cam, w, 100);
    EXPECT_LE(cam.getDir().y, 0.98f + 1e-6f);
    EXPECT_GT(cam.getDir().y, 0.9f);
    EXPECT_GT(cam.getUp().y, 0.0f); // still upright
    cam.lookUp = false;
    cam.turnRight = true;
    const p3 before = cam.getDir();
    tick(cam, w, 100);
    // Positive yaw turns towards the right (+x from +z).
    EXPECT_GT(cam.getDir().x, before.x);
}

TEST(freeCamNode, pitchKeepsTheHeadingWhateverTheYaw)
{
    fakeWindow w;
    freeCamNode cam(&w);
    cam.rotate(0, 0.7f); // a heading off the axes, so side has both components
    const p3 start = cam.getDir();
    for (int i = 0; i < 4; ++i) {
        cam.rotate(0.2f, 0); // pitch alone, from an already pitched view after the first
        const p3 d = cam.getDir();
        EXPECT_NEAR(std::atan2(d.x, d.z), std::atan2(start.x, start.z), 1e-5f) << i;
    }
    EXPECT_GT(std::fabs(cam.getDir().y), 0.5f);
}

TEST(freeCamNode, viewMatrixIsTheLeftHandedLookAtAndSettingItMovesTheEye)
{
    fakeWindow w;
    freeCamNode cam(&w);
    cam.rotate(0.3f, -0.7f);
    cam.translate(0.5f, 1, 2);
    float m[16];
    cam.GetMatrix(m);
    const p3 p = cam.getPosition(), d = cam.getDir(), u = cam.getUp();
    const glm::mat4 expected
        = glm::lookAtLH(glm::vec3(p.x, p.y, p.z), glm::vec3(p.x + d.x, p.y + d.y, p.z + d.z), glm::vec3(u.x, u.y, u.z));
    const float* e = glm::value_ptr(expected);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], e[i], 1e-5f) << i;

    // An outside view change moves eye and frame to the matrix's.
    const glm::mat4 outside = glm::lookAtLH(glm::vec3(3, 4, -2), glm::vec3(0, 1, 1), glm::vec3(0, 1, 0));
    cam.view() = m4(glm::value_ptr(outside));
    EXPECT_NEAR(cam.getPosition().x, 3, 1e-5f);
    EXPECT_NEAR(cam.getPosition().y, 4, 1e-5f);
    EXPECT_NEAR(cam.getPosition().z, -2, 1e-5f);
    const glm::vec3 dir = glm::normalize(glm::vec3(-3, -3, 3));
    EXPECT_NEAR(cam.getDir().x, dir.x, 1e-5f);
    // With no input the next update rewrites the same view.
    tick(cam, w, 40);
    const float* o = glm::value_ptr(outside);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(cam.view().cV().m[i], o[i], 1e-5f) << i;

    // A copy looks the same way: one step forward goes along that direction.
    freeCamNode copy(cam);
    EXPECT_NEAR(copy.getDir().z, dir.z, 1e-5f);
    copy.translate(0, 0, 1);
    EXPECT_NEAR(copy.getPosition().x, 3 + dir.x, 1e-5f);
    EXPECT_NEAR(copy.getPosition().y, 4 + dir.y, 1e-5f);
    EXPECT_NEAR(copy.getPosition().z, -2 + dir.z, 1e-5f);
}

TEST(freeCamNode, renderRefreshesTheFrustumUnderItsOwnCamera)
{
    fakeWindow w;
    freeCamNode cam(&w);
    cam.initProjectionMatrix(m4::getPerspectiveLHDeg(60, 1, 0.1f, 100));
    cam.moveForward = true;
    tick(cam, w, 40);
    cam.render(w.getRenderingContext());
    EXPECT_EQ(w.render.frustumUpdates, 1);
    // The point one unit ahead of the eye lies inside the near-far range.
    const p3 ahead = cam.getPosition() + cam.getDir();
    for (const CAM::frustumPlane& pl : w.render.planes)
        EXPECT_GE(pl.a * ahead.x + pl.b * ahead.y + pl.c * ahead.z + pl.d, 0.0f);
}

TEST(firstPersonCamNode, walkingKeepsTheHeightWhileTheFreeCameraDescends)
{
    fakeWindow w;
    firstPersonCamNode walker(&w);
    freeCamNode flyer(&w);
    walker.rotate(-0.5f, 0);
    flyer.rotate(-0.5f, 0);
    walker.moveForward = true;
    flyer.moveForward = true;
    tick(walker, w, 200);
    tick(flyer, w, 200);
    EXPECT_EQ(walker.getPosition().y, 0.0f);
    // Without a mouse movement the mouse look turns nothing.
    EXPECT_NEAR((walker.getDir() - flyer.getDir()).length(), 0.0f, 1e-6f);
    EXPECT_LT(flyer.getPosition().y, -0.01f);
    EXPECT_NEAR(walker.getPosition().z + 3, 0.2f, 1e-5f);
}

TEST(firstPersonCamNode, mouseLookTurnsAndARecentringMoveTurnsNothing)
{
    fakeWindow w;
    w.centre = MATH::point2<float>(400, 700); // y from the bottom of the screen
    mouseCam cam(&w);
    cam.cursorX = 400;
    cam.cursorY = 300;
    w.fire(SYSTEM::INPUT::MOUSE_MOVE, 0, 0); // sets the reference from the window centre
    EXPECT_EQ(cam.getMouseReference().x, 400.0f);
    EXPECT_EQ(cam.getMouseReference().y, 1000.0f - 700.0f);
    tick(cam, w, 40); // consumes whatever that first move turned

    // The re-centring move itself: no delta, no rotation.
    const int placedBefore = cam.placed;
    w.fire(SYSTEM::INPUT::MOUSE_MOVE, 0, 0);
    EXPECT_EQ(cam.placed, placedBefore);
    const p3 dir = cam.getDir();
    tick(cam, w, 40);
    EXPECT_NEAR((cam.getDir() - dir).length(), 0.0f, 1e-6f);

    // Right and up: the view turns right and rises; the cursor goes back.
    // The view is set to look along +z first.
    cam.view() = m4();
    ASSERT_EQ(cam.getDir(), p3(0, 0, 1));
    cam.cursorX = 420;
    cam.cursorY = 290;
    w.fire(SYSTEM::INPUT::MOUSE_MOVE, 0, 0);
    EXPECT_EQ(cam.cursorX, 400.0f);
    EXPECT_EQ(cam.cursorY, 300.0f);
    tick(cam, w, 40);
    // A pixel counts as a degree, times the sensitivity (1) and the 40 ms of
    // the update: a yaw y and a pitch p, the turn about the world vertical
    // first, then the rise about the unturned side (-1, 0, 0).
    const double y = 20 * M_PI / 180 * 0.04, p = 10 * M_PI / 180 * 0.04;
    EXPECT_NEAR(cam.getDir().x, std::sin(y), 1e-6);
    EXPECT_NEAR(cam.getDir().y, std::sin(p) * std::cos(y), 1e-6);
    EXPECT_NEAR(cam.getDir().z, std::cos(p) * std::cos(y), 1e-6);

    // Disabled: the mouse is ignored.
    cam.disabled = true;
    cam.cursorX = 500;
    const int placed = cam.placed;
    w.fire(SYSTEM::INPUT::MOUSE_MOVE, 0, 0);
    EXPECT_EQ(cam.placed, placed);
}

TEST(firstPersonCamNode, aCameraDestroyedBeforeItsWindowIsNeverCalledAgain)
{
    fakeWindow w;
    {
        mouseCam cam(&w);
        EXPECT_EQ(w.desktop[SYSTEM::INPUT::MOUSE_MOVE].size(), 1u);
    }
    EXPECT_EQ(w.registrations(), 0u);
    w.fire(SYSTEM::INPUT::MOUSE_MOVE, 10, 10); // under ASan: nothing reaches the dead camera
}
