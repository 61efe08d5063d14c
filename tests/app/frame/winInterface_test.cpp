/*
 * Checks how a window drives its trackball camera: view presets, reset, magnifying and projection,
 * called directly or through toolbar clicks that carry their choice in the widget's value. The
 * fixture joins a fake host, a camera and a window that only records the projections asked of it,
 * so expected matrices are compared with the camera's own. Other cases build a window without a
 * camera, count the passes that reach the scene's root, and change the drawing area's size before
 * projecting again.
 */
#include "app/frame/winInterface.h"

#include "engine/gui/widget.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/system/inputEvent.h"
#include "tests/engine/windows/sceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace VYR;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

// A window with a scene: records projections and which scene nodes ran.
class recordingWindow : public winInterface {
public:
    using winInterface::winInterface;
    // Recording replaces the projection itself, so the camera's matrix stays as a test set it.
    void setProjection(bool perspective) override { projections.push_back(perspective); }
    std::vector<bool> projections;
};

// Counts the passes that reach the node, then hands on to the base class so that the normal
// traversal still runs.
struct countingNode : SG::node {
    int updates = 0;
    int renders = 0;
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* u) override
    {
        ++updates;
        SG::node::update(ctx, u);
    }
    void render(RENDERING::renderingContext* ctx) override
    {
        ++renders;
        SG::node::render(ctx);
    }
};

struct presetCase {
    int view;
    p3 eye;
    p3 up;
};

// Seen along the y axis, an up vector of y would be parallel to the line of sight and give no
// valid view matrix, so the first two rows use z.
const presetCase presetCases[] = {
    {0, {0, 3, 0}, {0, 0, -1}},
    {1, {0, -3, 0}, {0, 0, 1}},
    {2, {3, 0, 0}, {0, 1, 0}},
    {3, {-3, 0, 0}, {0, 1, 0}},
    {4, {0, 0, 3}, {0, 1, 0}},
    {5, {0, 0, -3}, {0, 1, 0}},
};

class winInterfaceTest : public ::testing::Test {
protected:
    sceneTesting::fakeWindow host;
    // Members are built in this order and destroyed in reverse: the camera needs the host, and the
    // window needs both.
    CAM::trackballNode camera{&host, host.getInputContext(), host.getRenderingContext()};
    recordingWindow window{&host, &camera};

    // Moves scale and translation off their preset values, so that a later check cannot pass
    // merely because nothing changed.
    void disturbCamera()
    {
        camera.setScaleFactor(0.5f);
        camera.getTrackball()->translation = p3(1, 2, 3);
    }
};

TEST_F(winInterfaceTest, presetsLookAtTheOriginFromEachAxis)
{
    for (const presetCase& c : presetCases) {
        // Free comes before constrained, so from the second view on the free preset must also undo
        // the axis rotation left by the previous pass.
        for (bool constrained : {false, true}) {
            SCOPED_TRACE(testing::Message() << "view " << c.view << (constrained ? " constrained" : ""));
            disturbCamera();
            window.setViewPreset(c.view, constrained);
            EXPECT_EQ(camera.view().cV(), m4::getLookAtLH(c.eye, p3(0, 0, 0), c.up));
            EXPECT_EQ(camera.getScaleFactor(), p3(5, 5, 5));
            EXPECT_EQ(camera.getTrackball()->translation, p3(0, 0, 0));
            if (constrained) {
                EXPECT_EQ(camera.getRotationType(), CAM::trackballNode::ROTATION_AXIS);
                // The rotation axis is the eye's direction at unit length: an eye at (0, -3, 0)
                // gives (0, -1, 0).
                p3 axis = c.eye;
                EXPECT_EQ(camera.getRotationAxis(), axis.normalize());
            } else
                EXPECT_EQ(camera.getRotationType(), CAM::trackballNode::ROTATION_FREE);
        }
    }
}

TEST_F(winInterfaceTest, resetViewKeepsTheRotationMode)
{
    window.setViewPreset(winInterface::VIEW_RIGHT, true);
    disturbCamera();
    window.resetView();
    EXPECT_EQ(camera.getRotationType(), CAM::trackballNode::ROTATION_AXIS);
    EXPECT_EQ(camera.getRotationAxis(), p3(1, 0, 0));
    EXPECT_EQ(camera.getScaleFactor(), p3(5, 5, 5));
    EXPECT_EQ(camera.getTrackball()->translation, p3(0, 0, 0));

    // The same check from a free preset: the reset must not bring back the earlier axis mode.
    window.setViewPreset(winInterface::VIEW_TOP, false);
    window.resetView();
    EXPECT_EQ(camera.getRotationType(), CAM::trackballNode::ROTATION_FREE);
}

TEST_F(winInterfaceTest, toolbarValuesSelectPresetProjectionAndDirection)
{
    GUI::widget item(&host);
    SYSTEM::INPUT::inputEvent click(SYSTEM::INPUT::MOUSE_LEFT_CLICK, &item, nullptr);
    // The value is truncated, not rounded: 4.9 selects view 4 with the eye at z = 3, where 5 would
    // put it at z = -3.
    item.value = 4.9f;
    window.onViewPresetClick(&click);
    EXPECT_EQ(camera.view().cV(), m4::getLookAtLH(p3(0, 0, 3), p3(0, 0, 0), p3(0, 1, 0)));
    EXPECT_EQ(camera.getRotationType(), CAM::trackballNode::ROTATION_FREE);
    item.value = 2.0f;
    window.onViewPresetConstrainedClick(&click);
    EXPECT_EQ(camera.getRotationType(), CAM::trackballNode::ROTATION_AXIS);
    EXPECT_EQ(camera.getRotationAxis(), p3(1, 0, 0));

    // The item still holds 2 from the preset click, and any value but 0 would do for perspective;
    // 0 then asks for the parallel projection.
    window.onProjectionClick(&click);
    item.value = 0.0f;
    window.onProjectionClick(&click);
    EXPECT_EQ(window.projections, (std::vector<bool>{true, false}));

    // Magnifying is one wheel step: value 0 a step of -1 (the scale grows
    // by 1.2), value 1 a step of +1 (it shrinks by 1.2).
    window.resetView();
    // The item's value is still 0 from the projection click, so this is the step that enlarges.
    window.onMagnifyClick(&click);
    EXPECT_FLOAT_EQ(camera.getScaleFactor().x, 5.0f * 1.2f);
    item.value = 1.0f;
    window.onMagnifyClick(&click);
    window.onMagnifyClick(&click);
    EXPECT_FLOAT_EQ(camera.getScaleFactor().x, 5.0f / 1.2f);
    // From 5 / 1.2 two enlarging steps multiply by 1.44, which gives 6, or 5 x 1.2.
    window.magnify(-2.0f);
    EXPECT_NEAR(camera.getScaleFactor().x, 5.0f * 1.2f, 1e-5f);
}

TEST(winInterface, withoutACameraTheViewOperationsDoNothing)
{
    sceneTesting::fakeWindow host;
    recordingWindow window(&host, nullptr);
    window.setViewPreset(0, true);
    window.resetView();
    window.magnify(1.0f);
    window.magnifyStep(false);
    EXPECT_FALSE(window.isPerspective());
    EXPECT_EQ(window.application, nullptr);
    EXPECT_EQ(window.modelTransform, nullptr);
    EXPECT_TRUE(window.childList.empty());
    EXPECT_TRUE(window.isReady());
    EXPECT_TRUE(window.initScene());
    EXPECT_TRUE(window.loadGui());
}

TEST_F(winInterfaceTest, aDisabledRootIsNeitherUpdatedNorDrawn)
{
    // The controller takes ownership of the node; the pointer kept here only serves to read the
    // counters and set the switch.
    auto* root = static_cast<countingNode*>(window.sceneController.addNode(std::make_unique<countingNode>(), "root"));
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(window.sceneController.setRoot(root));
    // Set on the camera directly, because this window's setProjection would leave the matrix
    // untouched.
    camera.initProjectionMatrix(true, 45, 1, 0.1f, 100);
    EXPECT_TRUE(window.isPerspective());
    EXPECT_TRUE(window.update());
    window.render();
    EXPECT_EQ(root->updates, 1);
    EXPECT_EQ(root->renders, 1);

    root->disabled = true;
    EXPECT_TRUE(window.update());
    window.render();
    EXPECT_EQ(root->updates, 1);
    EXPECT_EQ(root->renders, 1);
    // One projection request per update and render pair, both perspective as the camera is: the
    // second came while the root was disabled, so the projection is renewed even when no node
    // runs.
    EXPECT_EQ(window.projections, (std::vector<bool>{true, true}));
}

// The projection body the direct subclasses share.
class projectingWindow : public winInterface {
public:
    using winInterface::winInterface;
    void setProjection(bool perspective) override { setCameraProjection(perspective); }
};

TEST(winInterface, theProjectionFollowsTheDrawingArea)
{
    sceneTesting::fakeWindow host(320, 240);
    CAM::trackballNode camera(&host, host.getInputContext(), host.getRenderingContext());
    projectingWindow window(&host, &camera);
    window.setProjection(true);
    EXPECT_TRUE(window.isPerspective());
    EXPECT_EQ(camera.proj().cV(), m4::getProjectionMatrix(true, 45.0f, 320.0f / 240.0f, 0.01f, 20.0f));
    window.setProjection(false);
    EXPECT_FALSE(window.isPerspective());
    EXPECT_EQ(camera.proj().cV(), m4::getProjectionMatrix(false, 45.0f, 320.0f / 240.0f, 0.01f, 20.0f));

    // A collapsed drawing area used to give a non-finite projection.
    host.getRenderingContext()->height = 0;
    // The new height counts only once the projection is set again; with a height of 0 the aspect
    // ratio falls back to 1 instead of dividing by zero.
    window.setProjection(true);
    EXPECT_EQ(camera.proj().cV(), m4::getProjectionMatrix(true, 45.0f, 1.0f, 0.01f, 20.0f));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(camera.proj().cV().m[i])) << i;
}

TEST_F(winInterfaceTest, callActivateIgnoresItsArguments)
{
    // Overriding activate shows that the six-argument call ends in exactly one plain activation,
    // here even without a camera.
    struct activating : recordingWindow {
        using recordingWindow::recordingWindow;
        int activations = 0;
        void activate() override { ++activations; }
    } w(&host, nullptr);
    w.callActivate(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(w.activations, 1);
}

} // namespace
