#include "app/frame/gWinInterface.h"

#include "app/frame/gAxis.h"
#include "app/frame/gwAppWindowInterface.h"
#include "engine/gui/panel.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/renderStacks.h"
#include "tests/app/frame/frameTestSupport.h"
#include "tests/engine/gui/guiTestSupport.h"
#include "tests/engine/windows/sceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// A work window shows only its picture, with the axis gizmo in its corner:
// each axis an arrow of a head 0.12 and a shaft 0.025 across, round about
// its own axis, from the origin to at most 0.95 along it; the captions
// "X-Axis", "Y-Axis" and "Z-Axis" in red, green and blue.
TEST_F(borrowedCamera, aWorkWindowShowsOnlyItsPictureAndTheAxisGizmo)
{
    gwAppWindowInterface* window = add(nullptr);
    EXPECT_TRUE(window->isOnlyClientArea());
    gAxis* gizmo = window->axisGizmo;
    ASSERT_NE(gizmo, nullptr);
    const char* const texts[3] = {"X-Axis", "Y-Axis", "Z-Axis"};
    const CORE::color colours[3] = {{255, 0, 0, 255}, {0, 198, 0, 255}, {0, 0, 255, 255}};
    const float radii[2] = {0.06f, 0.0125f}; // head, shaft
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(texts[i]);
        ASSERT_NE(gizmo->captions[i], nullptr);
        EXPECT_EQ(gizmo->captions[i]->getCaption(), texts[i]);
        EXPECT_EQ(gizmo->captions[i]->getTextColorNormal(), colours[i]);
        for (int part = 0; part < 2; ++part) {
            MESH::POSTPROCESSING::triMesh* mesh = gizmo->axes[i][part];
            ASSERT_NE(mesh, nullptr);
            ASSERT_GT(mesh->vn(), 0u);
            float widest = 0, lowest = 1e9f, highest = -1e9f;
            double across0 = 0, across1 = 0;
            for (unsigned v = 0; v < mesh->vn(); ++v) {
                const auto p = mesh->vPos(v);
                const float a = p[(i + 1) % 3], b = p[(i + 2) % 3];
                widest = std::max(widest, std::hypot(a, b));
                across0 += a;
                across1 += b;
                lowest = std::min(lowest, p[i]);
                highest = std::max(highest, p[i]);
            }
            EXPECT_NEAR(widest, radii[part], 1e-4f) << part;
            EXPECT_NEAR(across0 / mesh->vn(), 0.0, 1e-4) << part;
            EXPECT_NEAR(across1 / mesh->vn(), 0.0, 1e-4) << part;
            EXPECT_GE(lowest, -1e-4f) << part;
            EXPECT_LE(highest, 0.95f + 1e-4f) << part;
        }
    }
}

} // namespace
