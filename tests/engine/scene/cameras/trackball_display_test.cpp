// The trackball on a real engine window under Xvfb: the application's loop,
// the GUI's dispatch and the trackball node's handlers receive real pointer
// input sent through XTest (xdotool); the frames are read back before the
// swap and checked by their pixels.
#include "engine/gui/guiController.h"
#include "engine/rendering/gl/renderGL.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/scene/particleSystemInstance.h"
#include "engine/rendering/textureInstance.h"
#include "engine/rendering/transformState.h"
#include "engine/rendering/vertexBuffer.h"
#include "engine/rendering/cameraState.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/viewportStates.h"
#include "engine/scene/cameras/freeCamNode.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/scene/effects/particleSystem.h"
#include "engine/scene/shellNode.h"
#include "engine/scene/sgController.h"
#include "engine/windows/application.h"
#include "engine/system/updateContext.h"
#include "engine/windows/winMain.h"
#include "platform/gl/context.h"
#include "platform/window/window.h"
#include "tests/support/displayFixture.h"
#include "tests/support/engineLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

using namespace VYR;
using VD = RENDERING::vertexDeclaration;
using matrix4f = MATH::matrix4<float>;
namespace pw = plat::window;
namespace pt = plat::testing;

constexpr int clientWidth = 320;
constexpr int clientHeight = 240;
constexpr int screenLeft = 100;
constexpr int screenTop = 100;
// A drag of 14 steps of 6 pixels from the centre turns the cube by about
// 100 degrees with the application's trackball radius.
constexpr int dragSteps = 14;
constexpr int dragStep = 6;

using rgb = std::array<int, 3>;
const rgb front{255, 0, 0};    // -z, towards the eye
const rgb right{0, 255, 0};    // +x
const rgb left{0, 0, 255};     // -x
const rgb back{255, 255, 0};   // +z
const rgb top{0, 255, 255};    // +y
const rgb bottom{255, 0, 255}; // -y
const rgb background{32, 32, 32};

// A cube of half-size 0.5 whose faces have one colour each, unlit.
struct colouredCube : SG::node {
    void render(RENDERING::renderingContext* ctx) override
    {
        struct face {
            float c[4][3];
            rgb colour;
        };
        const face faces[6] = {
            {{{-.5f, -.5f, -.5f}, {.5f, -.5f, -.5f}, {.5f, .5f, -.5f}, {-.5f, .5f, -.5f}}, front},
            {{{.5f, -.5f, .5f}, {-.5f, -.5f, .5f}, {-.5f, .5f, .5f}, {.5f, .5f, .5f}}, back},
            {{{.5f, -.5f, -.5f}, {.5f, -.5f, .5f}, {.5f, .5f, .5f}, {.5f, .5f, -.5f}}, right},
            {{{-.5f, -.5f, .5f}, {-.5f, -.5f, -.5f}, {-.5f, .5f, -.5f}, {-.5f, .5f, .5f}}, left},
            {{{-.5f, .5f, -.5f}, {.5f, .5f, -.5f}, {.5f, .5f, .5f}, {-.5f, .5f, .5f}}, top},
            {{{-.5f, -.5f, .5f}, {.5f, -.5f, .5f}, {.5f, -.5f, -.5f}, {-.5f, -.5f, -.5f}}, bottom},
        };
        std::vector<float> positions;
        std::vector<unsigned char> colours;
        for (const face& f : faces) {
            for (int i : {0, 1, 2, 0, 2, 3}) {
                positions.insert(positions.end(), {f.c[i][0], f.c[i][1], f.c[i][2]});
                colours.insert(colours.end(),
                    {static_cast<unsigned char>(f.colour[0]), static_cast<unsigned char>(f.colour[1]),
                        static_cast<unsigned char>(f.colour[2]), 255});
            }
        }
        auto* r = ctx->getRenderer();
        r->cacheVertexBufferElement(&vb, VD::VC_POS3F, positions.data(), 36);
        r->cacheVertexBufferElement(&vb, VD::VC_COL4B, colours.data(), 36);
        r->renderGeometry(&decl, &vb, RENDERING::renderer::DRAW_TRIANGLES, 0, 36);
        node::render(ctx);
    }
    VD decl{VD::VC_POS3F | VD::VC_COL4B};
    RENDERING::vertexBuffer vb{VD::VC_POS3F | VD::VC_COL4B};
};

struct rendererHolder {
    RENDERING::renderGL renderer;
};

// An engine window whose frame is the scene controller's root; each frame
// is read back before its swap.
class sceneWindow : public rendererHolder, public SYSTEM::winMain {
public:
    sceneWindow() : winMain(&renderer, nullptr, false, false, "")
    {
        setCaption("trackball");
        const plat::win::POINT screen = pw::screenSize();
        setRect2D(screenLeft, static_cast<float>(screen.y - screenTop - clientHeight), clientWidth, clientHeight);
    }
    bool update() override
    {
        winMain::update();
        if (scene)
            scene->update();
        return true;
    }
    void draw() override
    {
        if (scene)
            scene->render();
        pt::captureBackBuffer(0, 0, clientWidth, clientHeight, frame);
        ++frames;
    }

    SG::sgController* scene = nullptr;
    pt::Capture frame;
    int frames = 0;
};

class TrackballDisplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        pw::useHeadlessVideo(false);
        if (!pw::startVideo())
            GTEST_SKIP() << "no display";
        plat::gl::setMaxSamples(0);
        GUI::guiController::install();
        window = std::make_unique<sceneWindow>();
        app.addWin(window.get());
        ASSERT_TRUE(pumpUntil([&] { return window->frames > 0; })) << "no first frame";
        xid = std::to_string(pw::x11WindowId(window->getHWnd()));

        scene = std::make_unique<SG::sgController>(window.get());
        auto* target = scene->addRenderTargetStateNode("target");
        target->set(0, "", 0, clientWidth, 0, clientHeight, CORE::color(32, 32, 32, 255), 1.0f, 0, true, true, false,
            true, true);
        unlit = scene->addLightingStateNode("unlit");
        unlit->set(false, false);
        depth = scene->addZbufferStateNode("depth");
        depth->set(true, RENDERING::RENDERSTATE::zbufferstate::LEQUAL, true, false);
        cam = scene->addTrackballNode("cam");
        ASSERT_NE(cam, nullptr);
        cam->initProjectionMatrix(true, 60.0f, static_cast<float>(clientWidth) / clientHeight, 0.5f, 20.0f);
        cam->initViewMatrix(matrix4f::getLookAtLH({0, 0, -4}, {0, 0, 0}, {0, 1, 0}));
        place = scene->addTransformStateNode("place");
        auto cube = std::make_unique<colouredCube>();
        SG::node* cubeNode = scene->addNode(std::move(cube), "cube");
        unlit->connect(target, true);
        depth->connect(unlit, true);
        cam->connect(depth, true);
        place->connect(cam, true);
        cubeNode->connect(place, true);
        scene->setRoot(target);
        window->scene = scene.get();
        nextFrame();
    }
    void TearDown() override
    {
        if (window) {
            // Whatever a failed step left pressed.
            xdotool({"mouseup", "1"});
            xdotool({"keyup", "shift"});
            window->scene = nullptr;
            scene.reset();
            if (window->getHWnd()) {
                window->closeWindow();
                app.runPass();
            }
        }
    }

    bool pumpUntil(const std::function<bool()>& done) { return pt::runPassesUntil(app, done); }
    // Waits for two more frames, so the last one shows what came before.
    void nextFrame()
    {
        const int target = window->frames + 2;
        ASSERT_TRUE(pumpUntil([&] {
            window->refresh();
            return window->frames >= target;
        }));
    }
    int xdotool(std::vector<std::string> args)
    {
        args.insert(args.begin(), "xdotool");
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--window")
                args.insert(args.begin() + static_cast<long>(i) + 1, xid);
        return pt::runProgram(args);
    }
    // A left drag from the window's centre in steps of (dx, dy) pixels, y
    // downwards as X counts it, with a key held when one is named. The
    // pointer jumps to the centre first.
    void drag(int dx, int dy, int steps, const std::string& key = "")
    {
        const int x = clientWidth / 2, y = clientHeight / 2;
        ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(x), std::to_string(y)}), 0);
        nextFrame();
        if (!key.empty()) {
            ASSERT_EQ(xdotool({"keydown", "--window", key}), 0);
        }
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        nextFrame();
        for (int step = 1; step <= steps; ++step) {
            ASSERT_EQ(
                xdotool({"mousemove", "--window", std::to_string(x + step * dx), std::to_string(y + step * dy)}), 0);
            nextFrame();
        }
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        if (!key.empty()) {
            ASSERT_EQ(xdotool({"keyup", "--window", key}), 0);
        }
        nextFrame();
    }
    rgb centre() const { return window->frame.rgb(clientWidth / 2, clientHeight / 2); }
    // Width in pixels of the non-background run through the centre row.
    // Mean x of the pixels of one colour; -1 when there are none.
    double meanX(const rgb& colour) const { return mean(colour, true); }
    double meanY(const rgb& colour) const { return mean(colour, false); }
    double mean(const rgb& colour, bool alongX) const
    {
        double sum = 0;
        int n = 0;
        for (int y = 0; y < clientHeight; ++y)
            for (int x = 0; x < clientWidth; ++x)
                if (window->frame.rgb(x, y) == colour) {
                    sum += alongX ? x : y;
                    ++n;
                }
        return n ? sum / n : -1;
    }
    int cubeWidth() const
    {
        int n = 0;
        for (int x = 0; x < clientWidth; ++x)
            if (window->frame.rgb(x, clientHeight / 2) != background)
                ++n;
        return n;
    }

    SYSTEM::application app;
    std::unique_ptr<sceneWindow> window;
    std::unique_ptr<SG::sgController> scene;
    CAM::trackballNode* cam = nullptr;
    RENDERING::transformState* place = nullptr;
    RENDERING::RENDERSTATE::lightingstate* unlit = nullptr;
    RENDERING::RENDERSTATE::zbufferstate* depth = nullptr;
    std::string xid;
};

TEST_F(TrackballDisplay, aLeftDragTurnsTheCubeADisabledTransformHidesItAndTheWheelZooms)
{
    EXPECT_EQ(centre(), front);
    EXPECT_LT(meanX(left), 0.0); // the left face is edge-on
    const int before = cubeWidth();
    EXPECT_GT(before, 20);

    // The application's trackball radius. The pointer jumps onto the window
    // (the desktop only sees it enter) and drags to the right in steps: the
    // surface point under it follows, so the face that was on the left
    // turns to the front.
    cam->trackballRadius = 0.8f;
    drag(dragStep, 0, dragSteps);
    pt::writeArtifact(window->frame, "engine_scene", "trackballDragged");
    EXPECT_EQ(centre(), left);
    const double frontX = meanX(front);
    EXPECT_TRUE(frontX < 0 || frontX > clientWidth / 2) << "the front face went right or out of sight: " << frontX;
    const rgb turnedCentre = centre();

    // Disabling the transform hides the cube at the next frame.
    place->disabled = true;
    nextFrame();
    EXPECT_EQ(centre(), background);
    place->disabled = false;
    nextFrame();
    EXPECT_EQ(centre(), turnedCentre);

    // A notch away from the user (button 4, delta +1) scales by 1 / 1.2.
    const int turned = cubeWidth();
    ASSERT_EQ(xdotool({"click", "4"}), 0);
    nextFrame();
    nextFrame();
    const int zoomed = cubeWidth();
    pt::writeArtifact(window->frame, "engine_scene", "trackballZoomed");
    EXPECT_NEAR(static_cast<double>(turned) / zoomed, 1.2, 0.06) << turned << " " << zoomed;

    // Not while a key is held.
    ASSERT_EQ(xdotool({"keydown", "--window", "shift"}), 0);
    nextFrame();
    ASSERT_EQ(xdotool({"click", "5"}), 0);
    nextFrame();
    nextFrame();
    ASSERT_EQ(xdotool({"keyup", "--window", "shift"}), 0);
    nextFrame();
    EXPECT_EQ(cubeWidth(), zoomed);
}

TEST_F(TrackballDisplay, aDragUpBringsTheBottomFaceToTheFront)
{
    cam->trackballRadius = 0.8f;
    drag(0, -dragStep, dragSteps);
    pt::writeArtifact(window->frame, "engine_scene", "trackballDraggedUp");
    EXPECT_EQ(centre(), bottom);
    // A second drag turns the cube as it now lies on the screen: to the
    // right brings the face on the left to the front, not a spin of the
    // bottom face about the model's own vertical.
    drag(dragStep, 0, dragSteps);
    pt::writeArtifact(window->frame, "engine_scene", "trackballDraggedUpThenRight");
    EXPECT_EQ(centre(), left);
}

TEST_F(TrackballDisplay, zoomedInADragTurnsTheCubeAsFarAsAtFirst)
{
    // Three notches towards the user (button 5) zoom in by 1.2^3; the
    // trackball keeps its size on the screen, so the drag of the first test
    // again brings the left face to the front.
    cam->trackballRadius = 0.8f;
    const int before = cubeWidth();
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(clientWidth / 2), std::to_string(clientHeight / 2)}), 0);
    nextFrame();
    for (int notch = 0; notch < 3; ++notch)
        ASSERT_EQ(xdotool({"click", "5"}), 0);
    nextFrame();
    nextFrame();
    EXPECT_GT(cubeWidth(), before * 3 / 2);
    drag(dragStep, 0, dragSteps);
    pt::writeArtifact(window->frame, "engine_scene", "trackballZoomedInDragged");
    EXPECT_EQ(centre(), left);
}

TEST_F(TrackballDisplay, aShiftDragPansTheCubeWithThePointer)
{
    const double x0 = meanX(front), y0 = meanY(front);
    drag(10, 0, 6, "shift");
    // The drag starts at the first step; each later step pans by its own
    // move (50 pixels in all) on the plane through the pivot, and the front
    // face, 0.5 nearer the eye, moves by 4 / 3.5 of that.
    const double dx = meanX(front) - x0;
    EXPECT_NEAR(dx, 50 * 4 / 3.5, 3) << dx;
    EXPECT_NEAR(meanY(front), y0, 1);
    EXPECT_EQ(cam->getTrackball()->getRotation(), MATH::quaternion<float>(1, 0, 0, 0));
}

// Pixels whose green stands out: lit ring pixels (the gizmo's diffuse
// colour is green; its ambient is a dim grey).
bool isGreen(const rgb& c) { return c[1] > 80 && c[1] > 2 * c[0] + 20 && c[1] > 2 * c[2] + 20; }

TEST_F(TrackballDisplay, litGizmoRingsAreGreenAtTheTrackballRadiusWhateverTheZoom)
{
    // Rings only: the cube is hidden, lighting on with a directional light
    // shining up and to the right in eye space, above the trackball, so the
    // lower left of the ring facing the eye is lit.
    place->disabled = true;
    unlit->set(true, false);
    auto* light = scene->addLightStateNode("light");
    light->set(0, RENDERING::RENDERSTATE::lightstate::DIRECTIONAL, true, CORE::color(0, 0, 0, 255),
        CORE::color(255, 255, 255, 255), CORE::color(0, 0, 0, 255), {1, 1, -1}, {0, 0, 0}, 0, 180, 1, 0, 0,
        matrix4f::IDENTITY(), matrix4f::IDENTITY(), true);
    depth->disconnect(unlit);
    light->connect(unlit, true);
    depth->connect(light, true);
    cam->trackballRadius = 0.8f;
    cam->manipulatorVisible = true;
    nextFrame();
    pt::writeArtifact(window->frame, "engine_scene", "gizmo");

    // The ring facing the eye has radius 0.8 at distance 4: 0.8 / (4 tan 30°)
    // of half the height in pixels.
    const double radius = 0.8 / (4.0 * std::tan(30.0 * 3.14159265358979 / 180.0)) * clientHeight / 2;
    // Angles whose ray meets a green pixel in the ring's band, and green
    // pixels well inside or outside it (off the two rings seen edge-on,
    // which lie along the centre's row and column).
    auto ringAngles = [&] {
        int hits = 0;
        for (int k = 0; k < 36; ++k) {
            const double a = (k * 10 + 5) * 3.14159265358979 / 180.0;
            bool hit = false;
            for (double d = radius - 2.5; d <= radius + 2.5 && !hit; d += 0.5)
                hit = isGreen(window->frame.rgb(clientWidth / 2 + static_cast<int>(std::lround(d * std::cos(a))),
                    clientHeight / 2 + static_cast<int>(std::lround(d * std::sin(a)))));
            hits += hit;
        }
        return hits;
    };
    auto strayGreen = [&] {
        int stray = 0;
        for (int y = 0; y < clientHeight; ++y)
            for (int x = 0; x < clientWidth; ++x) {
                const double dx = x - clientWidth / 2, dy = y - clientHeight / 2;
                const double d = std::hypot(dx, dy);
                const bool onAxis = std::fabs(dx) < 3 || std::fabs(dy) < 3;
                if (!onAxis && std::fabs(d - radius) > 4 && isGreen(window->frame.rgb(x, y)))
                    ++stray;
            }
        return stray;
    };
    const int lit = ringAngles();
    EXPECT_GE(lit, 9) << "a quarter of the ring or more faces the light";
    EXPECT_EQ(strayGreen(), 0);

    // Zooming scales the scene, not the rings.
    ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(clientWidth / 2), std::to_string(clientHeight / 2)}), 0);
    ASSERT_EQ(xdotool({"click", "4"}), 0);
    nextFrame();
    nextFrame();
    pt::writeArtifact(window->frame, "engine_scene", "gizmoZoomed");
    EXPECT_FLOAT_EQ(cam->getScaleFactor().x, 1.0f / 1.2f);
    EXPECT_EQ(ringAngles(), lit);
    EXPECT_EQ(strayGreen(), 0);
}

// The controller's particle-system node, bound in this window's storage,
// records the window's running time at each shot.
TEST_F(TrackballDisplay, aParticleNodeRecordsItsWindowsTimeAtEachShot)
{
    CORE::particleSystemStorage* storage = window->getRenderingContext()->getParticleSystemStorage();
    ASSERT_TRUE(storage->addParticleSystem("sparks", 4, {0, 0, 0}, {0, 1, 0}, 100, 200, CORE::color(255, 255, 255, 255),
        CORE::color(255, 255, 255, 255), 0.1f, 0.1f));
    RENDERING::INSTANCING::particleSystemInstance* sparks = scene->addParticleSystemNode("sparks");
    ASSERT_NE(sparks, nullptr);
    ASSERT_TRUE(sparks->connectToResourceStorage("sparks"));
    const SYSTEM::updateContext* timing = window->getUpdateContext();
    sparks->shot();
    const unsigned first = sparks->getShotTime();
    EXPECT_EQ(first, static_cast<unsigned>(timing->totalTime));
    ASSERT_TRUE(pumpUntil([&] {
        window->refresh();
        return static_cast<unsigned>(timing->totalTime) > first + 20;
    }));
    sparks->shot();
    EXPECT_EQ(sparks->getShotTime(), static_cast<unsigned>(timing->totalTime));
    EXPECT_GT(sparks->getShotTime(), first);
}

} // namespace
