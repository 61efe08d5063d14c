#include "app/frame/gWinInterface.h"

#include "app/frame/gAxis.h"
#include "app/frame/gwAppWindowInterface.h"
#include "engine/rendering/renderStacks.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/engine/gui/guiTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VYR;
using m4 = MATH::matrix4<float>;

namespace {

// Records its name and the world matrix it was drawn under.
struct modelNode : SG::node {
    modelNode(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) { }
    void render(RENDERING::renderingContext* ctx) override
    {
        log.push_back(name);
        m4 world;
        ctx->getTransformStack()->getCurrentTransformState(world);
        worlds.push_back(world);
    }
    std::vector<std::string>& log;
    std::string name;
    std::vector<m4> worlds;
};

TEST(gWinInterface, theSceneIsHostedByItsOwnGuiWindow)
{
    sceneTesting::fakeWindow owner;
    gWinInterface window(nullptr, &owner);
    EXPECT_EQ(window.sceneController.getRoot(), nullptr);
    window.setPositionX(12.0f);
    window.resize();
    EXPECT_EQ(window.getPositionX(), 12.0f);
    // Without a camera the projection is left alone.
    window.setProjection(true);
    EXPECT_FALSE(window.isPerspective());
}

TEST(gWinInterface, renderModelPairDrawsTheModelsOfTheMode)
{
    sceneTesting::fakeWindow host;
    RENDERING::renderingContext* ctx = host.getRenderingContext();
    std::vector<std::string> log;
    modelNode upper(log, "upper");
    modelNode lower(log, "lower");
    const m4 own1 = m4::getTranslate(1, 0, 0);
    const m4 own2 = m4::getTranslate(0, 2, 0);
    const m4 common = m4::getScale(2, 2, 2);

    const struct {
        int mode;
        std::vector<std::string> drawn;
    } modes[] = {{0, {"upper"}}, {1, {"lower"}}, {2, {"upper", "lower"}}, {3, {}}};
    for (const auto& c : modes) {
        log.clear();
        gWinInterface::renderModelPair(false, ctx, c.mode, &upper, &lower, own1, own2, common);
        EXPECT_EQ(log, c.drawn) << "mode " << c.mode;
    }

    // The overlays draw under the window's "TR", whose matrix is the common
    // one: each model's world is its own matrix times the common one, in
    // place of the enclosing world, not on top of it.
    upper.worlds.clear();
    lower.worlds.clear();
    RENDERING::transformStack* stack = ctx->getTransformStack();
    RENDERING::transformState tr;
    tr.world() = common;
    stack->pushTransformState(tr, true);
    const size_t depth = stack->size();
    gWinInterface::renderModelPair(true, ctx, 2, &upper, &lower, own1, own2, common);
    EXPECT_EQ(stack->size(), depth);
    ASSERT_EQ(upper.worlds.size(), 1u);
    ASSERT_EQ(lower.worlds.size(), 1u);
    EXPECT_EQ(upper.worlds[0], own1 * common);
    EXPECT_EQ(lower.worlds[0], own2 * common);
    stack->popTransformState(true);
}

// A work window that borrows the trackball of another: the owner's scene
// holds the camera, so whichever window the GUI erases first, the other never
// reads what went with it.
class borrowedCamera : public gui_testing::guiFixture {
protected:
    gwAppWindowInterface* add(CAM::trackballNode* camera)
    {
        auto* window = new gwAppWindowInterface(camera, win.get());
        window->application = &program.app;
        EXPECT_NE(gui->addWidget(std::unique_ptr<GUI::widget>(window), nullptr), nullptr);
        window->setRect2D(0, 0, 400, 300);
        tick();
        return window;
    }
    frame_testing::testApplication program;
};

TEST_F(borrowedCamera, whicheverWindowGoesFirstTheOtherNeverReadsWhatWentWithIt)
{
    for (const bool ownerFirst : {true, false}) {
        SCOPED_TRACE(ownerFirst ? "owner first" : "borrower first");
        gwAppWindowInterface* owner = add(nullptr);
        CAM::trackballNode* camera = owner->camera;
        ASSERT_NE(camera, nullptr);
        gwAppWindowInterface* borrower = add(camera);
        ASSERT_EQ(borrower->camera, camera);
        ASSERT_NE(borrower->axisGizmo, nullptr);
        borrower->activate();
        EXPECT_EQ(camera->getRenderingContext(), borrower->getRenderingContext());
        const std::string ownerId = owner->getId(), borrowerId = borrower->getId();
        if (ownerFirst) {
            ASSERT_TRUE(gui->erase(ownerId));
            // The borrower and its gizmo drop the camera, and still draw.
            EXPECT_EQ(borrower->camera, nullptr);
            EXPECT_EQ(borrower->axisGizmo->camera, nullptr);
            tick();
            gui->render();
            ASSERT_TRUE(gui->erase(borrowerId));
        } else {
            ASSERT_TRUE(gui->erase(borrowerId));
            // The camera lets go of the context that went with the borrower.
            EXPECT_EQ(camera->getRenderingContext(), nullptr);
            ASSERT_TRUE(gui->erase(ownerId));
        }
    }
}

} // namespace
