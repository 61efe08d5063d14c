// The manipulators on a real engine window under Xvfb: a trackball camera,
// the sample upper arch behind the handles and one manipulator registered
// with the window for the left button. xdotool presses, moves and releases
// the mouse; the results are checked on the manipulator's state and by
// pixels of what the screen shows.
#include "engine/editing/editMeshNode.h"
#include "engine/gui/panel.h"
#include "engine/manipulators/arrowManipulator.h"
#include "engine/manipulators/globalManipulator.h"
#include "engine/manipulators/planeManipulator.h"
#include "engine/manipulators/standardManipulator.h"
#include "engine/manipulators/trsManipulator.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/scene/cameras/trackballNode.h"
#include "engine/system/console.h"
#include "engine/system/inputContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <cmath>
#include <filesystem>
#include <memory>

using namespace gui_display;
using namespace VYR::MESH::EDITING::MANIPULATOR;
namespace IN = VYR::SYSTEM::INPUT;
namespace RS = VYR::RENDERING::RENDERSTATE;
using p3 = VYR::MATH::point3<float>;
using m4 = VYR::MATH::matrix4<float>;
using rgb = std::array<int, 3>;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

// The eye 4 units in front of the handles, looking along +z: one unit at the
// handles' depth is 240 / (2 · 4 · tan 22.5°) ≈ 72.4 pixels, +x to the right
// and +y up on the screen.
constexpr float eyeDistance = 4;
const float pixelsPerUnit = clientHeight / (2 * eyeDistance * std::tan(22.5f * 3.14159265f / 180));

bool reddish(const rgb& c) { return c[0] > 90 && c[0] > c[1] + 50 && c[0] > c[2] + 50; }
bool yellowish(const rgb& c) { return c[0] > 90 && c[1] > 90 && c[2] < std::min(c[0], c[1]) / 2; }
bool greenish(const rgb& c) { return c[1] > 90 && c[1] > c[0] + 50 && c[1] > c[2] + 50; }
bool blueish(const rgb& c) { return c[2] > 90 && c[2] > c[0] + 50 && c[2] > c[1] + 50; }
bool cyanish(const rgb& c) { return c[1] > 90 && c[2] > 90 && c[0] < std::min(c[1], c[2]) / 2; }
// The colours of a moved arrow: normal, hovered or still marked as dragged.
bool arrowish(const rgb& c) { return reddish(c) || yellowish(c) || cyanish(c); }

// Counts the events of one type the window delivers, as the manipulator sees them.
struct eventCounter {
    int count = 0;
    void seen(const IN::inputEvent*) { ++count; }
};

class ManipulatorDisplay : public guiDisplayFixture {
protected:
    ManipulatorDisplay() : guiDisplayFixture("MANIPULATOR_DISPLAY_TEST", descriptor) { }

    void SetUp() override
    {
        // No shader cache: its worker threads, still winding down at exit,
        // upset the leak checker's stop of the threads.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VYR::RENDERING::renderingContext* rc = window->getRenderingContext();
        cam = std::make_unique<VYR::CAM::trackballNode>(window.get(), window->getInputContext(), rc);
        cam->initProjectionMatrix(true, 45.0f, float(clientWidth) / clientHeight, 0.5f, 50.0f);
        cam->initViewMatrix(m4::getLookAtLH({0, 0, -eyeDistance}, {0, 0, 0}, {0, 1, 0}));
        // The left button is the manipulator's: the camera turns with the right.
        cam->rotateWith(VYR::CAM::trackballNode::RIGHT);
        cam->panWith(VYR::CAM::trackballNode::RIGHT_SHIFT);

        const std::filesystem::path scan = std::filesystem::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/upper.stl";
        ASSERT_TRUE(arch.readStlFromFile(scan.string(), true, nullptr));
        arch.setVertexColor(VYR::CORE::color(110, 110, 110, 255));
        placeArchBehindTheHandles();
        arch.connect(cam.get(), true);

        window->scene = [this] {
            VYR::RENDERING::renderingContext* c = window->getRenderingContext();
            RS::zbufferstate depth;
            depth.enabled = true;
            RS::lightingstate lighting(true, false);
            RS::lightstate light;
            const m4 identity = m4::IDENTITY();
            light.set(0, RS::lightstate::DIRECTIONAL, true, {60, 60, 60, 255}, {200, 200, 200, 255}, {0, 0, 0, 255},
                {0, 0, -1}, {0, 0, 0}, 0, 180, 1, 0, 0, identity, identity, false);
            RS::renderStateStack* states = c->getRenderStateStack();
            states->pushState(RS::renderstate::RS_ZBUFFER, &depth, true);
            states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true);
            states->pushState(RS::renderstate::RS_LIGHT0, &light, true);
            cam->update(c, window->getUpdateContext());
            cam->render(c);
            states->popState(RS::renderstate::RS_LIGHT0, true);
            states->popState(RS::renderstate::RS_LIGHTING, true);
            states->popState(RS::renderstate::RS_ZBUFFER, true);
            ++drawn;
        };
    }
    void TearDown() override
    {
        if (window)
            window->scene = nullptr;
        hosted.reset();
        cam.reset();
        // The handles' GPU buffers go back while the window still draws.
        if (window && window->getHWnd())
            pumpFor(50);
        guiDisplayFixture::TearDown();
    }

    // The arch, 3 units wide, 2 units behind the handles.
    void placeArchBehindTheHandles()
    {
        const auto& box = arch.computedBoundingBoxVert(true);
        const p3 centre = (box.minimum + box.maximum) * 0.5f, size = box.maximum - box.minimum;
        const float s = 3.0f / std::max({size.x, size.y, size.z});
        arch.setTransformMatrix(m4::getTranslate(-centre) * m4::getScale(s, s, s) * m4::getTranslate(0, 0, 2));
    }

    // Makes m the window's manipulator: under the camera, input on, and,
    // unless the host drives it itself, registered for the left button.
    template <class M> M& host(std::unique_ptr<M> m, bool registerEvents = true)
    {
        M& ref = *m;
        ref.connect(cam.get(), true);
        if (registerEvents) {
            ref.registerCallbacks(window.get());
            ref.clearManipWith();
            ref.manipWith(manipulator::LEFT);
        }
        ref.inputEnabled = true;
        ref.onManipulationChange = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&ManipulatorDisplay::changed>(this));
        ref.onManipulationEnd = VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(
            VYR::SYSTEM::delegate::fromMethod<&ManipulatorDisplay::ended>(this));
        hosted = std::move(m);
        settle();
        return ref;
    }
    void changed() { ++changes; }
    void ended() { ++ends; }

    // Two more frames.
    void settle()
    {
        const int target = drawn + 2;
        EXPECT_TRUE(pumpUntil([&] { return drawn >= target; }));
    }
    // Two more frames, then what the screen shows.
    pt::Capture frame()
    {
        settle();
        last = screen();
        return last;
    }
    // xdotool counts y down from the top; the GUI up from the bottom. The
    // first move into the window is an enter, not a move: the pointer goes
    // one pixel aside first.
    void moveTo(int x, int y)
    {
        if (!pointerInside) {
            pointerInside = true;
            moveTo(x - 1, y);
        }
        ASSERT_EQ(xdotool({"mousemove", "--window", std::to_string(x), std::to_string(clientHeight - y)}), 0);
        settle();
    }
    // A left drag through the given GUI points: the pointer goes to the
    // first, then one pixel on so that the drag starts on what is under it.
    void drag(const std::vector<std::array<int, 2>>& path)
    {
        moveTo(path[0][0], path[0][1]);
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        settle();
        moveTo(path[0][0] + 1, path[0][1]);
        for (std::size_t i = 1; i < path.size(); ++i)
            moveTo(path[i][0], path[i][1]);
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        frame();
    }
    // Whether a pixel within radius of (x, y) passes the test.
    bool anyNear(int x, int y, int radius, bool (*test)(const rgb&)) const
    {
        for (int dy = -radius; dy <= radius; ++dy)
            for (int dx = -radius; dx <= radius; ++dx) {
                const int qx = x + dx, qy = y + dy;
                if (qx >= 0 && qy >= 0 && qx < clientWidth && qy < clientHeight && test(last.rgb(qx, qy)))
                    return true;
            }
        return false;
    }

    std::unique_ptr<VYR::CAM::trackballNode> cam;
    VYR::MESH::EDITING::editMeshNode arch;
    std::unique_ptr<manipulator> hosted;
    bool pointerInside = false;
    int drawn = 0;
    int changes = 0;
    int ends = 0;
    pt::Capture last;
};

} // namespace

namespace {

// The window pixel (GUI coordinates) of a point of m's space, with the view
// it was last drawn in.
std::array<int, 2> screenOf(const manipulator& m, const p3& p)
{
    p3 s;
    VYR::RENDERING::renderer::project(
        m.getCurrentManipTransformState(), m.getCurrentManipCameraState(), m.getCurrentViewportState(), p, s);
    return {static_cast<int>(std::lround(s.x)), static_cast<int>(std::lround(s.y))};
}

// The pick ray through a window pixel in m's space.
VYR::MATH::ray3<float> rayThrough(const manipulator& m, int x, int y)
{
    VYR::MATH::ray3<float> r;
    VYR::RENDERING::renderer::pickRay(x, y, m.getCurrentViewportState(), m.getCurrentManipCameraState(),
        m.getCurrentManipTransformState(), r.origin, r.direction);
    return r;
}

// The x of the point of the x axis closest to the ray's line: with the
// axis (s, 0, 0) and the line o + t·d, setting both derivatives of the
// squared distance to zero gives s = o.x - d.x (o.y d.y + o.z d.z) / (d.y² + d.z²).
float closestOnXAxis(const VYR::MATH::ray3<float>& r)
{
    const double ox = r.origin.x, oy = r.origin.y, oz = r.origin.z;
    const double dx = r.direction.x, dy = r.direction.y, dz = r.direction.z;
    const double across = dy * dy + dz * dz;
    EXPECT_GT(across, 1e-12) << "a ray along the axis";
    return static_cast<float>(ox - dx * (oy * dy + oz * dz) / across);
}

void expectPureTranslationX(const m4& m, float x, float tolerance)
{
    EXPECT_NEAR(m.m[12], x, tolerance);
    for (int i : {13, 14})
        EXPECT_NEAR(m.m[i], 0, 1e-3f) << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(m.m[i], m4::IDENTITY().m[i], 1e-5f) << i;
}

// The path of a straight drag in n steps from a to b.
std::vector<std::array<int, 2>> straight(std::array<int, 2> a, std::array<int, 2> b, int n)
{
    std::vector<std::array<int, 2>> path;
    for (int i = 0; i <= n; ++i)
        path.push_back({a[0] + (b[0] - a[0]) * i / n, a[1] + (b[1] - a[1]) * i / n});
    return path;
}

} // namespace

TEST_F(ManipulatorDisplay, standardArrowDragTranslatesAlongXAndHoverTurnsTheArrowYellow)
{
    auto& m = host(std::make_unique<standardManipulator>());
    m.setGuiController(gui, nullptr);
    frame();
    pt::writeArtifact(last, "engine_manipulators", "standard");

    // The labels sit centred on the projections of the arrow tips × 1.05.
    p3 tips[3];
    m.getTranslationXYZArrowHeadPositions(tips);
    bool (*colours[3])(const rgb&) = {reddish, greenish, blueish};
    ASSERT_EQ(m.axisLabels.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        auto* l = m.axisLabels[k].widget;
        ASSERT_NE(l, nullptr);
        const auto at = screenOf(m, tips[k] * 1.05f);
        EXPECT_NEAR(l->getPositionX() + l->getWidth() / 2, at[0], 1.0f) << k;
        EXPECT_NEAR(l->getPositionY() + l->getHeight() / 2, at[1], 1.0f) << k;
        EXPECT_TRUE(anyNear(at[0], at[1], static_cast<int>(l->getWidth() / 2), colours[k])) << k;
    }
    EXPECT_EQ(m.axisLabels[0].widget->getTextColorNormal(), VYR::CORE::color(255, 0, 0, 255));
    EXPECT_EQ(m.axisLabels[1].widget->getTextColorNormal(), VYR::CORE::color(0, 198, 0, 255));
    EXPECT_EQ(m.axisLabels[2].widget->getTextColorNormal(), VYR::CORE::color(0, 0, 255, 255));

    // Hover over the +X arrow's head.
    const auto head = screenOf(m, p3(1.15f, 0, 0));
    EXPECT_TRUE(anyNear(head[0], head[1], 2, reddish));
    moveTo(head[0], head[1]);
    frame();
    pt::writeArtifact(last, "engine_manipulators", "standard_hover");
    EXPECT_TRUE(m.translationControlArrows[0]->highlighted.cV());
    EXPECT_TRUE(anyNear(head[0], head[1], 2, yellowish));

    // Drag it 36 pixels to the right in six steps.
    eventCounter steps;
    auto counting = IN::inputEventDelegate::fromMethod<&eventCounter::seen>(&steps);
    window->registerInputEventCallBack(IN::MOUSE_LEFT_DRAG, counting);
    const float grabbed = closestOnXAxis(rayThrough(m, head[0], head[1]));
    drag(straight(head, {head[0] + 36, head[1]}, 6));
    window->unRegisterInputEventCallBack(IN::MOUSE_LEFT_DRAG, counting);
    pt::writeArtifact(last, "engine_manipulators", "standard_dragged");
    const float released = closestOnXAxis(rayThrough(m, head[0] + 36, head[1]));
    expectPureTranslationX(m.manipMatrix.cV(), released - grabbed, 1.5f / pixelsPerUnit);
    EXPECT_GT(steps.count, 0);
    EXPECT_EQ(changes, steps.count);
    EXPECT_EQ(ends, 1);
    frame();
    EXPECT_TRUE(anyNear(head[0] + 36, head[1], 3, arrowish));

    // The labels read "X-Axis", "Y-Axis" and "Z-Axis" until each setter
    // renames its own.
    struct row {
        void (standardManipulator::*set)(const std::string&);
        const char* before;
        const char* after;
    } const rows[] = {{&standardManipulator::setXAxisCaption, "X-Axis", "Mesial"},
        {&standardManipulator::setYAxisCaption, "Y-Axis", "Occlusal"},
        {&standardManipulator::setZAxisCaption, "Z-Axis", "Buccal"}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(m.axisLabels[k].widget->getCaption(), rows[k].before);
        (m.*rows[k].set)(rows[k].after);
        for (std::size_t j = 0; j < 3; ++j)
            EXPECT_EQ(m.axisLabels[j].widget->getCaption(), j <= k ? rows[j].after : rows[j].before) << k << j;
    }
}

TEST_F(ManipulatorDisplay, aQuarterTurnOfTheZCircleTurnsTheXArrowAndItsLabelUp)
{
    auto& m = host(std::make_unique<standardManipulator>());
    m.setGuiController(gui, nullptr);
    // Circles thick enough to hit with a pointer that may land a row off.
    m.circleTubeRadius = 0.05f;
    m.reset();
    frame();
    const float R = std::sqrt(3.0f) / 2;
    std::vector<std::array<int, 2>> path;
    for (int degrees = 10; degrees <= 100; degrees += 5) {
        const float a = degrees * 3.14159265f / 180;
        path.push_back(screenOf(m, p3(R * std::cos(a), R * std::sin(a), 0)));
    }
    drag(path);
    pt::writeArtifact(last, "engine_manipulators", "standard_turned");
    EXPECT_TRUE(m.circlePicked);
    EXPECT_EQ(m.pickedCircle, 2u);
    const m4 expected = m4::getRotateDeg(90, p3(0, 0, 1));
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m.manipMatrix.cV().m[i], expected.m[i], 0.05f) << i;
    EXPECT_NEAR((m.translationControlArrows[0]->direction.cV() - p3(0, 1, 0)).length(), 0, 0.06f);
    p3 tips[3];
    m.getTranslationXYZArrowHeadPositions(tips);
    const auto label = screenOf(m, tips[0] * 1.05f);
    EXPECT_NEAR(label[0], clientWidth / 2, 8);
    EXPECT_TRUE(anyNear(label[0], label[1], 16, reddish));
    EXPECT_EQ(ends, 1);
}

TEST_F(ManipulatorDisplay, theCrossingPlanesBlendBackToFront)
{
    arch.setVisible(false);
    cam->initViewMatrix(m4::getLookAtLH({2.5f, 2.0f, -3.0f}, {0, 0, 0}, {0, 1, 0}));
    auto& m = host(std::make_unique<standardManipulator>());
    frame();
    pt::writeArtifact(last, "engine_manipulators", "standard_planes");
    // For each pixel, the planes its ray crosses, front first; a pixel near
    // a plane's rim counts as ambiguous (a plane numbered −1).
    auto planesUnder = [&](int x, int y) {
        const VYR::MATH::ray3<float> r = rayThrough(m, x, y);
        std::vector<std::pair<float, int>> crossed;
        for (int k = 0; k < 3; ++k) {
            const int axis = k == 0 ? 2 : k == 1 ? 1 : 0; // XY, XZ, YZ: the fixed coordinate
            if (std::fabs(r.direction[axis]) < 1e-6f)
                continue;
            const float t = -r.origin[axis] / r.direction[axis];
            const p3 p = r.origin + r.direction * t;
            const float reach = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            if (t <= 0 || reach > 1.1f)
                continue;
            crossed.push_back({t, reach < 0.9f ? k : -1});
        }
        std::sort(crossed.begin(), crossed.end());
        return crossed;
    };
    // Clear of the handles: not within a circle's reach of an axis.
    std::vector<std::array<int, 2>> handles;
    auto clear = [&](int x, int y) {
        std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint> hits;
        VYR::MATH::ray3<float> r = rayThrough(m, x, y);
        m.manipulatorWidget::intersectRay(r, hits);
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                std::vector<VYR::MESH::EDITING::MANIPULATOR::hitPoint> near;
                VYR::MATH::ray3<float> q = rayThrough(m, x + dx, y + dy);
                m.manipulatorWidget::intersectRay(q, near);
                if (!near.empty())
                    return false;
            }
        const p3 c = r.origin + r.direction * (-r.origin.dot(r.direction));
        return hits.empty() && c.length() > 0.25f;
    };
    int tested = 0;
    for (int y = 10; y < clientHeight - 10 && tested < 5; y += 7)
        for (int x = 10; x < clientWidth - 10 && tested < 5; x += 7) {
            const auto two = planesUnder(x, y);
            if (two.size() != 2 || two[0].second < 0 || two[1].second < 0 || !clear(x, y))
                continue;
            // A pixel under the same front plane alone.
            for (int d = 4; d < 60; d += 2) {
                bool found = false;
                for (auto [ox, oy] : {std::pair{d, 0}, std::pair{-d, 0}, std::pair{0, d}, std::pair{0, -d}}) {
                    const auto one = planesUnder(x + ox, y + oy);
                    if (one.size() != 1 || one[0].second != two[0].second || !clear(x + ox, y + oy))
                        continue;
                    const rgb a = last.rgb(x, y), b = last.rgb(x + ox, y + oy);
                    // Drawn back to front, the pixel under two planes is the
                    // front plane blended over the back one, not the front
                    // one alone.
                    const int difference = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
                    EXPECT_GT(difference, 6)
                        << x << "," << y << " against " << x + ox << "," << y + oy << " planes " << two[0].second << "@"
                        << two[0].first << " " << two[1].second << "@" << two[1].first << " rgb " << a[0] << " " << a[1]
                        << " " << a[2] << " / " << b[0] << " " << b[1] << " " << b[2];
                    ++tested;
                    found = true;
                    break;
                }
                if (found)
                    break;
            }
        }
    EXPECT_GT(tested, 0);
}

TEST_F(ManipulatorDisplay, globalArrowDragTranslatesTheBox)
{
    auto& m = host(std::make_unique<globalManipulator>());
    m.translationArrowScaleFactor = 2.0f;
    frame();
    pt::writeArtifact(last, "engine_manipulators", "global");
    const auto head = screenOf(m, p3(1.25f, 0, 0));
    EXPECT_TRUE(anyNear(head[0], head[1], 2, reddish));
    const float grabbed = closestOnXAxis(rayThrough(m, head[0], head[1]));
    drag(straight(head, {head[0] + 36, head[1]}, 6));
    pt::writeArtifact(last, "engine_manipulators", "global_dragged");
    const float released = closestOnXAxis(rayThrough(m, head[0] + 36, head[1]));
    expectPureTranslationX(m.manipMatrix.cV(), released - grabbed, 1.5f / pixelsPerUnit);
    EXPECT_NEAR(m.shape->mesh->getCenter().x, released - grabbed, 1.5f / pixelsPerUnit);
    EXPECT_EQ(ends, 1);
    frame();
    EXPECT_TRUE(anyNear(head[0] + 36, head[1], 3, arrowish));
}

TEST_F(ManipulatorDisplay, planeArrowDragTranslatesOverTheGrid)
{
    // From a little above, so that the circles' rims do not cover the arrows.
    cam->initViewMatrix(m4::getLookAtLH({0, 1.5f, -eyeDistance}, {0, 0, 0}, {0, 1, 0}));
    auto& m = host(std::make_unique<planeManipulator>());
    frame();
    pt::writeArtifact(last, "engine_manipulators", "plane");
    // The grid: dark unit lines, stopping at the origin where the coloured
    // axes run on.
    auto exactly = [this](std::array<int, 2> at, rgb colour) {
        EXPECT_TRUE(at[0] > 0 && at[1] > 0 && at[0] < clientWidth - 1 && at[1] < clientHeight - 1)
            << at[0] << "," << at[1];
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = std::clamp(at[0] + dx, 0, clientWidth - 1),
                          y = std::clamp(at[1] + dy, 0, clientHeight - 1);
                const rgb c = last.rgb(x, y);
                if (std::abs(c[0] - colour[0]) <= 12 && std::abs(c[1] - colour[1]) <= 12
                    && std::abs(c[2] - colour[2]) <= 12)
                    return true;
            }
        return false;
    };
    EXPECT_TRUE(exactly(screenOf(m, p3(-1.7f, 0, 0)), {76, 76, 76}));
    EXPECT_TRUE(exactly(screenOf(m, p3(1.7f, 0, 0)), {255, 0, 0}));
    EXPECT_TRUE(exactly(screenOf(m, p3(0, 1.3f, 0)), {0, 255, 0}));
    EXPECT_TRUE(exactly(screenOf(m, p3(0, -1.3f, 0)), {76, 76, 76}));
    EXPECT_TRUE(exactly(screenOf(m, p3(-1.4f, -1.3f, 0)), {153, 153, 153}));

    const auto head = screenOf(m, p3(0.6f, 0, 0));
    const float grabbed = closestOnXAxis(rayThrough(m, head[0], head[1]));
    drag(straight(head, {head[0] + 30, head[1]}, 5));
    pt::writeArtifact(last, "engine_manipulators", "plane_dragged");
    const float released = closestOnXAxis(rayThrough(m, head[0] + 30, head[1]));
    expectPureTranslationX(m.manipMatrix.cV(), released - grabbed, 2.0f / pixelsPerUnit);
    // No hover and no marking: the arrow keeps its colour state.
    EXPECT_FALSE(m.translationControlArrows[0]->highlighted.cV());
    EXPECT_EQ(ends, 1);
    // The grid moved with the matrix: its red axis now starts at the new centre.
    frame();
    EXPECT_TRUE(exactly(screenOf(m, p3(released - grabbed + 1.7f, 0, 0)), {255, 0, 0}));
}

TEST_F(ManipulatorDisplay, arrowManipulatorMovesAlongItsArrowOnly)
{
    auto& m = host(std::make_unique<arrowManipulator>(p3(0, 0, 0), p3(1.6f, 0, 0)));
    frame();
    pt::writeArtifact(last, "engine_manipulators", "arrow");
    const auto head = screenOf(m, p3(0.8f, 0, 0));
    EXPECT_TRUE(anyNear(head[0], head[1], 2, reddish));
    const float grabbed = closestOnXAxis(rayThrough(m, head[0], head[1]));
    // 36 pixels along, 20 across.
    drag(straight(head, {head[0] + 36, head[1] + 20}, 6));
    pt::writeArtifact(last, "engine_manipulators", "arrow_dragged");
    const float released = closestOnXAxis(rayThrough(m, head[0] + 36, head[1] + 20));
    EXPECT_NEAR(m.getOrigin().x, released - grabbed, 1.5f / pixelsPerUnit);
    EXPECT_NEAR(m.getOrigin().y, 0, 1e-5f);
    EXPECT_NEAR(m.translationStep.cV().y, 0, 1e-5f);
    expectPureTranslationX(m.manipMatrix.cV(), released - grabbed, 1.5f / pixelsPerUnit);
    frame();
    EXPECT_TRUE(anyNear(head[0] + 36, head[1], 3, arrowish));
}

// The gizmo takes no window events: the host hands it the pick rays of its own.
struct trsHost {
    trsManipulator* gizmo = nullptr;
    VYR::MATH::ray3<float> ray(const IN::inputEvent* e) const
    {
        return rayThrough(*gizmo, static_cast<int>(e->x), static_cast<int>(e->y));
    }
    void down(const IN::inputEvent* e)
    {
        auto r = ray(e);
        gizmo->mouseDown(r);
    }
    void drag(const IN::inputEvent* e)
    {
        auto r = ray(e);
        gizmo->mouseDrag(r);
    }
    void up(const IN::inputEvent*) { gizmo->mouseUp(); }
};

TEST_F(ManipulatorDisplay, transformGizmoDrivenByItsHostMovesAlongX)
{
    cam->initViewMatrix(m4::getLookAtLH({0, 1.5f, -eyeDistance}, {0, 0, 0}, {0, 1, 0}));
    auto gizmo = std::make_unique<trsManipulator>();
    gizmo->init();
    auto& m = host(std::move(gizmo), false);
    frame();
    pt::writeArtifact(last, "engine_manipulators", "trs");
    // 45 pixels per gizmo unit at the position.
    const float s = m.scaleFactors.x;
    const auto o = screenOf(m, p3(0, 0, 0)), x1 = screenOf(m, p3(s, 0, 0));
    EXPECT_NEAR(std::hypot(x1[0] - o[0], x1[1] - o[1]), 45, 1.5);

    trsHost driver{&m};
    auto down = IN::inputEventDelegate::fromMethod<&trsHost::down>(&driver);
    auto move = IN::inputEventDelegate::fromMethod<&trsHost::drag>(&driver);
    auto up = IN::inputEventDelegate::fromMethod<&trsHost::up>(&driver);
    window->registerInputEventCallBack(IN::MOUSE_LEFT_DRAG_ENTER, down);
    window->registerInputEventCallBack(IN::MOUSE_LEFT_DRAG, move);
    window->registerInputEventCallBack(IN::MOUSE_LEFT_DRAG_LEAVE, up);
    std::vector<std::string> lines;
    auto previous = VYR::SYSTEM::setConsoleSink([&](std::string_view l) { lines.emplace_back(l); });

    const auto head = screenOf(m, p3(1.5f * s, 0, 0));
    EXPECT_TRUE(anyNear(head[0], head[1], 2, reddish));
    const float grabbed = closestOnXAxis(rayThrough(m, head[0], head[1]));
    drag(straight(head, {head[0] + 30, head[1]}, 5));
    VYR::SYSTEM::setConsoleSink(previous);
    window->unRegisterInputEventCallBack(IN::MOUSE_LEFT_DRAG_ENTER, down);
    window->unRegisterInputEventCallBack(IN::MOUSE_LEFT_DRAG, move);
    window->unRegisterInputEventCallBack(IN::MOUSE_LEFT_DRAG_LEAVE, up);
    pt::writeArtifact(last, "engine_manipulators", "trs_dragged");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "manip down TRANSL_X\n");
    const float released = closestOnXAxis(rayThrough(m, head[0] + 30, head[1]));
    EXPECT_NEAR(m.position.cV().x, released - grabbed, 2.0f / pixelsPerUnit);
    EXPECT_NEAR(m.position.cV().y, 0, 1e-4f);
    EXPECT_NEAR(m.position.cV().z, 0, 1e-4f);
    EXPECT_EQ(m.currentOperation, 0);
}
