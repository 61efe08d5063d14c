/*
 * Checks how a scene graph controller owns its nodes by name and drives them, and how shell and
 * pick ray nodes behave inside such a graph. Nodes that write their visits and destruction to a
 * shared log make the order of updates, renders and releases comparable as a list of strings. A
 * fake window supplies the contexts and storages, delivers mouse events to the nodes registered
 * with it and records the view matrices set while rendering. The pick ray results are compared
 * with rays computed independently by glm.
 */
#include "engine/scene/sgController.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/rendering/cameraState.h"
#include "engine/rendering/simpleStates.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/renderingContext.h"
#include "engine/storages/meshStorage.h"
#include "engine/rendering/renderTargetStorage.h"
#include "engine/rendering/textureStorage.h"
#include "engine/scene/geometryInstance.h"
#include "engine/scene/particleSystemInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/freeCamNode.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/scene/shellNode.h"
#include "tests/engine/windows/sceneFixture.h"

using namespace VYR;
using sceneTesting::fakeWindow;
using SG::node;
using SG::sgController;
using p3 = MATH::point3<float>;
using m4 = MATH::matrix4<float>;

namespace {

// Logs its visits and its destruction.
struct loggingNode : node {
    // The log is held by reference, so it has to outlive the node. The tests declare it before the
    // controller or the nodes that use it.
    loggingNode(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) { }
    ~loggingNode() override { log.push_back("~" + name); }
    void update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx) override
    {
        // Written before the base call, which goes on to the children, so a parent stands before
        // its children in the log.
        log.push_back("u:" + name);
        node::update(ctx, uctx);
    }
    void render(RENDERING::renderingContext* ctx) override
    {
        log.push_back("r:" + name);
        node::render(ctx);
    }
    std::vector<std::string>& log;
    std::string name;
};

} // namespace

// Names share one space across all node classes, while the typed getters also look at the class of
// the node they find.
TEST(sgController, factoriesStoreByNameAndRefuseEmptyOrTakenNames)
{
    fakeWindow w;
    sgController sg(&w);
    RENDERING::transformState* t = sg.addTransformStateNode("T");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getId(), "T");
    // A transform already holds "T", so a camera cannot take it either. This refusal and the one
    // for the empty name leave the count at 1.
    EXPECT_EQ(sg.addCameraStateNode("T"), nullptr);
    EXPECT_EQ(sg.addShellNode(""), nullptr);
    EXPECT_EQ(sg.getTransformStateNode("T"), t);
    EXPECT_EQ(sg.getNode("T"), t);
    EXPECT_EQ(sg.getNodeCount(), 1);

    // Every factory builds its class.
    EXPECT_NE(sg.addShellNode("shell"), nullptr);
    EXPECT_NE(sg.addPickRayNode("PICK"), nullptr);
    EXPECT_NE(sg.addTrackballNode("cam"), nullptr);
    EXPECT_NE(sg.addFreeCamNode("free"), nullptr);
    EXPECT_NE(sg.addFirstPersonCamNode("fp"), nullptr);
    EXPECT_NE(sg.addAlphaStateNode("a"), nullptr);
    EXPECT_NE(sg.addBlendStateNode("b"), nullptr);
    EXPECT_NE(sg.addClipPlaneStateNode("c"), nullptr);
    EXPECT_NE(sg.addColorBufferStateNode("cb"), nullptr);
    EXPECT_NE(sg.addColorMaterialStateNode("cm"), nullptr);
    EXPECT_NE(sg.addCullStateNode("cu"), nullptr);
    EXPECT_NE(sg.addFogStateNode("f"), nullptr);
    EXPECT_NE(sg.addLightStateNode("l"), nullptr);
    EXPECT_NE(sg.addLightingStateNode("li"), nullptr);
    EXPECT_NE(sg.addMaterialStateNode("m"), nullptr);
    EXPECT_NE(sg.addPointSizeStateNode("p"), nullptr);
    EXPECT_NE(sg.addScissorStateNode("s"), nullptr);
    EXPECT_NE(sg.addViewportStateNode("v"), nullptr);
    EXPECT_NE(sg.addWireFrameStateNode("wf"), nullptr);
    EXPECT_NE(sg.addZbufferStateNode("z"), nullptr);
    EXPECT_NE(sg.addRenderTargetStateNode("rt"), nullptr);
    EXPECT_NE(sg.addGeometryNode("geo"), nullptr);
    EXPECT_NE(sg.getGeometryNode("geo"), nullptr);
    EXPECT_NE(sg.addParticleSystemNode("smoke"), nullptr);
    EXPECT_NE(sg.getParticleSystemNode("smoke"), nullptr);
    // The name exists but belongs to a geometry node, so the typed getter answers null, as it does
    // for an unknown name.
    EXPECT_EQ(sg.getParticleSystemNode("geo"), nullptr);
    EXPECT_NE(sg.addTextureStateNode("tex"), nullptr);
    EXPECT_NE(sg.getRenderTargetStateNode("rt"), nullptr);
    EXPECT_EQ(sg.getTextureStateNode("rt"), nullptr);
    EXPECT_NE(sg.getTrackballNode("cam"), nullptr);
    EXPECT_NE(sg.getFirstPersonCamNode("fp"), nullptr);
    EXPECT_NE(sg.getFreeCamNode("fp"), nullptr); // a first-person camera is a free camera
    // "cam" was added as a trackball and is found here as well, since a trackball is also a camera
    // state.
    EXPECT_NE(sg.getCameraStateNode("cam"), nullptr);

    // Typed getters test the class.
    EXPECT_EQ(sg.getTrackballNode("T"), nullptr);
    EXPECT_EQ(sg.getFreeCamNode("cam"), nullptr);
    EXPECT_EQ(sg.getShellNode("nothing"), nullptr);
    EXPECT_EQ(sg.getNode(""), nullptr);
}

// Nodes made by the factories already know the storage of the controller's window, so a resource
// id is enough to bind them.
TEST(sgController, textureNodesBindInTheWindowsTextureStorage)
{
    fakeWindow w;
    sgController sg(&w);
    CORE::textureStorage* textures = w.getRenderingContext()->getTextureStorage();
    ASSERT_TRUE(textures->loadEmptyTexture(2, 2, 24, "skin", TEXTURE::FILTER_NEAREST, 1.0f, CORE::SRS_KEEP_CACHED));
    RENDERING::INSTANCING::textureInstance* t = sg.addTextureStateNode("tex");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getResourceStorage(), textures);
    using TI = RENDERING::INSTANCING::textureInstance;
    // Setting the id "skin" binds at once: no separate connect call stands between this and the
    // pointer comparison below. The texture has to be loaded first.
    t->set(true, 0, "skin", TI::MODULATE, TI::REPEAT, TI::REPEAT, CORE::color(0, 0, 0, 0), TI::CF_REPLACE,
        TI::CF_REPLACE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE, TI::SRC_TEXTURE,
        TI::SRC_TEXTURE, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR, TI::OP_SRC_COLOR,
        TI::OP_SRC_COLOR, TI::SCALE_1, TI::SCALE_1);
    EXPECT_EQ(t->getTexture(), textures->getEntry("skin")->getSharedResource().get());

    // Render-target and geometry nodes bind in the window's storages.
    RENDERING::INSTANCING::renderTargetInstance* rt = sg.addRenderTargetStateNode("rt");
    ASSERT_NE(rt, nullptr);
    // These values hold straight after the factory call, before any set on the node.
    EXPECT_EQ(rt->getTarget(), 0);
    EXPECT_EQ(static_cast<int>(rt->width), 320);
    EXPECT_EQ(rt->getResourceStorage(), w.getRenderingContext()->getRenderTargetStorage());
    RENDERING::INSTANCING::geometryInstance* geometry = sg.addGeometryNode("geo");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getResourceStorage(), w.getRenderingContext()->getMeshStorage());
    ASSERT_TRUE(w.getRenderingContext()->getMeshStorage()->loadBox3(
        RENDERING::vertexDeclaration::VC_POS3F, "box", {0, 0, 0}, {1, 1, 1}, CORE::color(1, 2, 3, 4)));
    // Binding looks the id up in the mesh storage, so the box is loaded before this call.
    EXPECT_TRUE(geometry->connectToResourceStorage("box"));
    EXPECT_NE(geometry->getMesh(), nullptr);
    RENDERING::INSTANCING::particleSystemInstance* smoke = sg.addParticleSystemNode("smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(smoke->getResourceStorage(), w.getRenderingContext()->getParticleSystemStorage());
}

TEST(sgController, refusedAdoptedNodeIsDestroyedOnceAndTheStoredOneStays)
{
    std::vector<std::string> log;
    // Adopting and erasing nodes needs no window, so null is enough here.
    sgController sg(nullptr);
    node* first = sg.addNode(std::make_unique<loggingNode>(log, "first"), "N");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getId(), "N");
    // The unique_ptr hands over ownership even when the name is refused. The second node is
    // therefore destroyed within the call, and the log shows exactly one "~second".
    EXPECT_EQ(sg.addNode(std::make_unique<loggingNode>(log, "second"), "N"), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"~second"}));
    EXPECT_EQ(sg.getNode("N"), first);
    // A null node is refused without reserving its name.
    EXPECT_EQ(sg.addNode(nullptr, "M"), nullptr);
    EXPECT_FALSE(sg.isValid("M"));
}

// A tick starts at the root and reaches other nodes through their connections, not through the
// list of stored names.
TEST(sgController, ticksRunOnTheRootUnlessItIsMissingOrDisabled)
{
    std::vector<std::string> log;
    fakeWindow w;
    sgController sg(&w);
    // No root is set yet, so both calls have to return without touching a node.
    sg.update();
    sg.render();
    node* root = sg.addNode(std::make_unique<loggingNode>(log, "root"), "root");
    node* child = sg.addNode(std::make_unique<loggingNode>(log, "child"), "child");
    child->connect(root, true);
    // Storing and connecting nodes does not choose a root; a failed look-up leaves it null.
    EXPECT_FALSE(sg.setRoot("missing"));
    EXPECT_EQ(sg.getRoot(), nullptr);
    ASSERT_TRUE(sg.setRoot("root"));
    sg.update();
    sg.render();
    EXPECT_EQ(log, (std::vector<std::string>{"u:root", "u:child", "r:root", "r:child"}));
    log.clear();
    // Disabling the root silences the whole tree: the child is still enabled, yet it is not
    // visited either.
    root->disabled = true;
    sg.update();
    sg.render();
    EXPECT_TRUE(log.empty());
    // A failed look-up clears a root set before.
    EXPECT_FALSE(sg.setRoot("missing"));
    EXPECT_EQ(sg.getRoot(), nullptr);
    // The cast selects the overload that takes a node, as opposed to the one that takes a name.
    EXPECT_FALSE(sg.setRoot(static_cast<node*>(nullptr)));
}

// Connections do not own: erasing a node in the middle of a chain leaves its parent and its child
// alive and stored.
TEST(sgController, eraseReleasesTheNodeUnlinksItAndClearsTheRootOnlyForTheRoot)
{
    std::vector<std::string> log;
    sgController sg(nullptr);
    node* root = sg.addNode(std::make_unique<loggingNode>(log, "root"), "root");
    node* mid = sg.addNode(std::make_unique<loggingNode>(log, "mid"), "mid");
    node* leaf = sg.addNode(std::make_unique<loggingNode>(log, "leaf"), "leaf");
    mid->connect(root, true);
    leaf->connect(mid, true);
    sg.setRoot(root);

    EXPECT_TRUE(sg.erase("mid"));
    // The log holds "~mid" alone, so the leaf below it was not released with it.
    EXPECT_EQ(log, (std::vector<std::string>{"~mid"}));
    EXPECT_EQ(sg.getRoot(), root);
    // The link is undone on both sides. A pointer left in the root's child list or in the leaf
    // would refer to a destroyed node.
    EXPECT_EQ(root->getSlavesCount(), 0);
    EXPECT_FALSE(leaf->isConnected());
    // The leaf can no longer be reached from the root, but the controller still owns it and finds
    // it by name.
    EXPECT_EQ(sg.getNode("leaf"), leaf);
    EXPECT_FALSE(sg.erase("mid"));
    EXPECT_FALSE(sg.erase(""));

    // The controller keeps the root as a separate pointer, which has to be cleared together with
    // the node it points to.
    EXPECT_TRUE(sg.erase("root"));
    EXPECT_EQ(sg.getRoot(), nullptr);
}

TEST(sgController, discardReleasesInInsertionOrder)
{
    std::vector<std::string> log;
    auto sg = std::make_unique<sgController>(nullptr);
    // The names are out of alphabetical order on purpose: a release sorted by name would log a, b,
    // c instead of c, a, b.
    for (const char* name : {"c", "a", "b"})
        sg->addNode(std::make_unique<loggingNode>(log, name), name);
    // A root is set so that discard has one to clear.
    sg->setRoot("a");
    sg->discard();
    EXPECT_EQ(log, (std::vector<std::string>{"~c", "~a", "~b"}));
    EXPECT_EQ(sg->getRoot(), nullptr);
    EXPECT_EQ(sg->getNode("a"), nullptr);
    EXPECT_EQ(sg->getNodeCount(), 0);

    // Destruction discards; a copy shares the nodes until both are gone.
    log.clear();
    sg->addNode(std::make_unique<loggingNode>(log, "x"), "x");
    {
        sgController copy(*sg);
        // The original goes first while the copy still holds the node, so nothing may be logged
        // yet. The end of the copy's scope then releases "x", once.
        sg.reset();
        EXPECT_TRUE(log.empty());
        EXPECT_NE(copy.getNode("x"), nullptr);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~x"}));
}

// Rendering a shell with an internal node applies that node's state but visits the shell's
// children in place of the internal node's own.
TEST(shellNode, shellWalksItsChildrenUnderTheInternalNode)
{
    std::vector<std::string> log;
    fakeWindow w;
    RENDERING::renderingContext* ctx = w.getRenderingContext();

    // The camera lives in another graph with children of its own.
    RENDERING::cameraState camera;
    // The offset 7 makes this view matrix easy to tell from an identity one in the recorded list.
    camera.initViewMatrix(m4::getTranslate(0, 0, 7));
    loggingNode cameraChild(log, "cameraChild");
    cameraChild.connect(&camera, true);

    SG::shellNode shell;
    loggingNode toolChild(log, "toolChild");
    toolChild.connect(&shell, true);

    // Without internal node: a plain node.
    shell.render(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"r:toolChild"}));

    shell.internalNode = &camera;
    log.clear();
    // Cleared so that the first recorded view below comes from this render.
    w.render.views.clear();
    shell.render(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"r:toolChild"}));
    ASSERT_FALSE(w.render.views.empty());
    EXPECT_EQ(w.render.views.front(), m4::getTranslate(0, 0, 7)); // drawn under the camera
    // The camera's link to the shell must not outlast the call. If it did, the camera's own render
    // below would visit toolChild instead of cameraChild.
    EXPECT_EQ(camera.shell, nullptr);

    log.clear();
    camera.render(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"r:cameraChild"}));

    // The internal node stays set but is bypassed: the children are still visited, and no view
    // matrix is recorded.
    shell.passThrough = true;
    log.clear();
    w.render.views.clear();
    shell.update(ctx, w.getUpdateContext());
    shell.render(ctx);
    EXPECT_EQ(log, (std::vector<std::string>{"u:toolChild", "r:toolChild"}));
    EXPECT_TRUE(w.render.views.empty());
}

// The shell either lets the internal node stand in for it or, with passThrough, acts as a plain
// node with its own delegate. The two never run in the same tick here.
TEST(shellNode, updateRunsTheInternalNodeOverTheShellsChildrenWithoutTheShellsDelegate)
{
    std::vector<std::string> log;
    struct delegateLog {
        std::vector<std::string>* log;
        void hit() { log->push_back("d:shell"); }
    } shellDelegate{&log};

    loggingNode inner(log, "inner");
    loggingNode innerChild(log, "innerChild");
    innerChild.connect(&inner, true);

    SG::shellNode shell;
    // The delegate keeps the address of shellDelegate, which is declared before the shell and so
    // outlives it.
    shell.updateDelegate
        = SYSTEM::sharedPointer<SYSTEM::delegate>(SYSTEM::delegate::fromMethod<&delegateLog::hit>(&shellDelegate));
    loggingNode first(log, "first"), second(log, "second");
    first.connect(&shell, true);
    second.connect(&shell, true);
    shell.internalNode = &inner;

    // Null contexts are enough, since these nodes just hand them on.
    shell.update(nullptr, nullptr);
    // Missing from the list are "d:shell", because the internal node replaces the shell's own
    // update, and "u:innerChild", because the walk goes over the shell's children.
    EXPECT_EQ(log, (std::vector<std::string>{"u:inner", "u:first", "u:second"}));
    EXPECT_EQ(inner.shell, nullptr);

    shell.passThrough = true;
    log.clear();
    shell.update(nullptr, nullptr);
    // Now the delegate runs and "u:inner" is missing, while the two children follow in the same
    // order as before.
    EXPECT_EQ(log, (std::vector<std::string>{"d:shell", "u:first", "u:second"}));

    // Back to false: the internal node takes over again on the next tick.
    shell.passThrough = false;
    log.clear();
    shell.update(nullptr, nullptr);
    shell.render(nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"u:inner", "u:first", "u:second", "r:inner", "r:first", "r:second"}));

    // The internal node's own graph is its own again.
    log.clear();
    inner.update(nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"u:inner", "u:innerChild"}));
}

// Each step has its own coordinates, so a position taken from an event that should be ignored
// shows up at once. After the right drag to (41, 42), the three remaining steps have to leave the
// node at (41, 42).
TEST(pickRayNode, followsTheMouseThroughMovesAndEveryButtonsDragOnly)
{
    fakeWindow w;
    sgController sg(&w);
    SG::pickRayNode* pick = sg.addPickRayNode("PICK");
    struct step {
        SYSTEM::INPUT::EVENT_TYPE type;
        float x, y;
        bool followed;
    };
    const step steps[] = {
        {SYSTEM::INPUT::MOUSE_MOVE, 11, 12, true},
        {SYSTEM::INPUT::MOUSE_LEFT_DRAG, 21, 22, true},
        {SYSTEM::INPUT::MOUSE_MIDDLE_DRAG, 31, 32, true},
        {SYSTEM::INPUT::MOUSE_RIGHT_DRAG, 41, 42, true},
        {SYSTEM::INPUT::MOUSE_MIDDLE_DRAG_ENTER, 51, 52, false},
        {SYSTEM::INPUT::MOUSE_LEFT_DOWN, 61, 62, false},
        {SYSTEM::INPUT::MOUSE_RIGHT_DRAG_LEAVE, 71, 72, false},
    };
    // A new node starts at (0, 0), the position expected until the first followed event.
    float lastX = 0, lastY = 0;
    for (const step& s : steps) {
        SCOPED_TRACE(static_cast<int>(s.type));
        w.fireAbsolute(s.type, s.x, s.y);
        if (s.followed) {
            lastX = s.x;
            lastY = s.y;
        }
        EXPECT_EQ(static_cast<float>(pick->mouseX), lastX);
        EXPECT_EQ(static_cast<float>(pick->mouseY), lastY);
    }
}

// The node recomputes its ray while it is rendered, from the view, projection and viewport in
// force at that point and the last mouse position.
TEST(pickRayNode, rayIsTheUnprojectionOfTheLastMousePosition)
{
    // A view at the window's corner, and one whose viewport starts inside
    // the window (a work view beside a toolbox): the mouse is taken from the
    // viewport's own corner.
    for (const glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(40, 30)}) {
        SCOPED_TRACE(corner.x);
        // The window is larger than the viewport, so that the shifted one still fits: 40 + 400 =
        // 440 of 480 across and 30 + 300 = 330 of 360 up.
        fakeWindow w(480, 360);
        sgController sg(&w);
        RENDERING::RENDERSTATE::viewportstate* viewport = sg.addViewportStateNode("viewport");
        viewport->set(corner.x, corner.y, 400, 300, false, RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
        RENDERING::cameraState* camera = sg.addCameraStateNode("camera");
        SG::pickRayNode* pick = sg.addPickRayNode("PICK");
        // The pick node hangs below the camera and the camera below the viewport, so both states
        // are set by the time the traversal reaches the pick node.
        camera->connect(viewport, true);
        pick->connect(camera, true);
        sg.setRoot(viewport);

        const glm::vec3 eye(1, 2, -6), target(0, 0.5f, 0), up(0, 1, 0);
        const glm::mat4 view = glm::lookAtLH(eye, target, up);
        // Left-handed with depth from 0 to 1, which is why the expected points come from
        // unProjectZO.
        const glm::mat4 proj = glm::perspectiveLH_ZO(glm::radians(45.0f), 400.0f / 300.0f, 0.5f, 50.0f);
        camera->initViewMatrix(m4(glm::value_ptr(view)));
        camera->initProjectionMatrix(m4(glm::value_ptr(proj)));
        // Its corner is (0, 0) because expectRay has already subtracted the viewport's corner from
        // the mouse position.
        const glm::vec4 inView(0, 0, 400, 300);

        // (x, y) in window pixels.
        auto expectRay = [&](float x, float y) {
            // With the corner at (40, 30), the mouse at (123, 45) becomes (83, 15) in the
            // viewport; with the corner at (0, 0) it stays (123, 45).
            const glm::vec3 at(x - float(corner.x), y - float(corner.y), 0);
            const glm::vec3 o = glm::unProjectZO(at, view, proj, inView);
            // Depth 0 gives the point on the near plane and depth 1 the one on the far plane;
            // their difference is the direction of the ray.
            const glm::vec3 f = glm::unProjectZO(at + glm::vec3(0, 0, 1), view, proj, inView);
            const glm::vec3 d = glm::normalize(f - o);
            const p3 dir = pick->rayDirection.cV();
            EXPECT_NEAR(dir.x, d.x, 1e-5f);
            EXPECT_NEAR(dir.y, d.y, 1e-5f);
            EXPECT_NEAR(dir.z, d.z, 1e-5f);
            // The origin lies on the analytic ray through the eye.
            const p3 origin = pick->rayOrigin.cV();
            const glm::vec3 fromEye = glm::vec3(origin.x, origin.y, origin.z) - eye;
            // As d has length 1, the length of this cross product is the distance of the origin
            // from the line through the eye. The origin may therefore lie anywhere along that
            // line.
            EXPECT_LT(glm::length(glm::cross(fromEye, d)), 1e-4f);
        };

        // For the shifted viewport, pixel (0, 0) is (-40, -30) from its corner. It lies outside
        // the view and still has a well-defined ray.
        sg.render(); // before any mouse event: pixel (0, 0)
        expectRay(0, 0);

        w.fireAbsolute(SYSTEM::INPUT::MOUSE_MOVE, 123.7f, 45.2f);
        EXPECT_FLOAT_EQ(static_cast<float>(pick->mouseX), 123.7f);
        sg.render();
        // The node keeps the fraction in mouseX, but the ray goes through the whole pixel: 123.7
        // and 45.2 are expected as 123 and 45.
        expectRay(123, 45);
        w.fireAbsolute(SYSTEM::INPUT::MOUSE_RIGHT_DRAG, 300, 250);
        sg.render();
        expectRay(300, 250);

        // An inactive node keeps its last ray, so the drag to (10, 20) and another render leave it
        // at (300, 250).
        pick->active = false;
        w.fireAbsolute(SYSTEM::INPUT::MOUSE_LEFT_DRAG, 10, 20);
        sg.render();
        expectRay(300, 250);
    }
}

TEST(pickRayNode, nodeDestroyedBeforeItsWindowIsNeverCalledAgain)
{
    fakeWindow w;
    // The count is compared with this start value, so registrations that the window may already
    // have do not matter.
    const std::size_t before = w.registrations();
    {
        sgController sg(&w);
        sg.addPickRayNode("PICK");
        sg.addTrackballNode("cam");
        sg.addFirstPersonCamNode("fp");
        // Thirteen in all. The 4 matches the event types the pick ray node follows: the move and
        // the drags of three buttons.
        EXPECT_EQ(w.registrations(), before + 4 + 8 + 1);
    }
    // The controller has gone out of scope and destroyed its nodes, and each registration has to
    // go with its node while the window lives on.
    EXPECT_EQ(w.registrations(), before);
    // Under AddressSanitizer a delivery to a destroyed node would be reported.
    for (int t = 0; t < SYSTEM::INPUT::EVENT_TYPE_COUNT; ++t) {
        // Both ways of delivering are tried for each event type. The loop has no expectation of
        // its own; in a build without the sanitizer, the count above is the check.
        w.fire(static_cast<SYSTEM::INPUT::EVENT_TYPE>(t), 1, 1);
        w.fireAbsolute(static_cast<SYSTEM::INPUT::EVENT_TYPE>(t), 1, 1);
    }
}
