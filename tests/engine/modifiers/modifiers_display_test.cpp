// The polyline and sculpt modifiers on the sample lower arch in a real
// engine window under Xvfb: real pointer input through XTest (xdotool)
// reaches the modifiers through the window's input events, and the screen
// is checked by its pixels and the modifiers' state.
#include "engine/editing/editMeshNode.h"
#include "engine/modifiers/polylineControlPointPositionModifier.h"
#include "engine/modifiers/sculptModifier.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

using VYR::MESH::EDITING::editMeshNode;
using VYR::MESH::EDITING::MODIFIER::polylineControlPointPositionModifier;
using VYR::MESH::EDITING::MODIFIER::polylineDescriptor;
using VYR::MESH::EDITING::MODIFIER::sculptDescriptor;
using VYR::MESH::EDITING::MODIFIER::sculptModifier;
using namespace gui_display;
using P = VYR::MATH::point3<float>;
using M = VYR::MATH::matrix4<float>;
using RS = VYR::RENDERING::RENDERSTATE::renderstate;
namespace fs = std::filesystem;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

constexpr std::array<int, 3> grey{100, 100, 100};
constexpr std::array<int, 3> lineGreen{0, 255, 0};
constexpr std::array<int, 3> closing{128, 128, 255};

struct pixel {
    int x, y; // GUI coordinates: from the bottom left, y up
};

class ModifiersDisplay : public guiDisplayFixture {
protected:
    ModifiersDisplay() : guiDisplayFixture("MODIFIERS_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path scan = fs::path(PLENVUE_SOURCE_DIR) / "tests/data/scans/lower.stl";
        ASSERT_TRUE(arch.readStlFromFile(scan.string(), true, nullptr));
        arch.setVertexColor(VYR::CORE::color(grey[0], grey[1], grey[2], 255));
        fitIntoView();
        // The identity camera looks along +z; what lies nearer z = -1 is in front.
        camera.initProjectionMatrix(M());
        camera.initViewMatrix(view);
        window->scene = [this] {
            VYR::RENDERING::renderingContext* rc = window->getRenderingContext();
            VYR::RENDERING::RENDERSTATE::lightingstate unlit(false, false);
            VYR::RENDERING::RENDERSTATE::zbufferstate depth(
                true, VYR::RENDERING::RENDERSTATE::zbufferstate::LEQUAL, true, false);
            rc->getCameraStack()->pushCameraState(&camera, true);
            auto* states = rc->getRenderStateStack();
            const bool lit = states->pushState(RS::RS_LIGHTING, &unlit, true);
            const bool z = states->pushState(RS::RS_ZBUFFER, &depth, true);
            arch.render(rc);
            if (extra)
                extra->render(rc);
            for (VYR::MESH::EDITING::MANIPULATOR::manipulator* m : modifiers)
                m->render(rc);
            if (z)
                states->popState(RS::RS_ZBUFFER, true);
            if (lit)
                states->popState(RS::RS_LIGHTING, true);
            rc->getCameraStack()->popCameraState(true);
            ++drawn;
        };
        frame();
    }
    void TearDown() override
    {
        // Nothing stays pressed for the next test.
        if (window && window->getHWnd()) {
            xdotool({"mouseup", "1"});
            pumpFor(50);
        }
        for (auto* m : modifiers)
            m->unRegisterCallbacks(window.get());
        if (window)
            window->scene = nullptr;
        guiDisplayFixture::TearDown();
    }
    // The arch scaled into the view, longest extent along x, thinnest along
    // z, between depths -0.45 and 0.45 (the mesh itself is transformed, so
    // the modifiers and the mesh share one space).
    void fitIntoView()
    {
        const auto& box = arch.computedBoundingBoxVert(true);
        const P centre = (box.minimum + box.maximum) * 0.5f;
        const P size = box.maximum - box.minimum;
        const float s = 1.6f / std::max({size.x, size.y, size.z});
        const float extent[3] = {size.x, size.y, size.z};
        const float middle[3] = {centre.x, centre.y, centre.z};
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int l, int r) { return extent[l] > extent[r]; });
        M fit(true);
        for (int target = 0; target < 3; ++target) {
            fit.m[order[target] * 4 + target] = s;
            fit.m[12 + target] = -middle[order[target]] * s;
        }
        fit.m[15] = 1;
        arch.transform(fit);
    }
    pt::Capture frame()
    {
        const int target = drawn + 2;
        EXPECT_TRUE(pumpUntil([&] { return drawn >= target; }));
        return screen();
    }
    // X counts y downwards from the top of the client area.
    std::string sx(const pixel& p) { return std::to_string(p.x); }
    std::string sy(const pixel& p) { return std::to_string(clientHeight - p.y); }
    void moveTo(const pixel& p)
    {
        ASSERT_EQ(xdotool({"mousemove", "--window", sx(p), sy(p)}), 0);
        frame();
    }
    void doubleClick(const pixel& p)
    {
        moveTo(p);
        ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "60", "1"}), 0);
        frame();
    }
    // A left drag through the pixels, a frame after each step.
    void drag(const std::vector<pixel>& path)
    {
        moveTo(path.front());
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        frame();
        for (std::size_t k = 1; k < path.size(); ++k)
            moveTo(path[k]);
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        frame();
    }
    // The pixel of a model point with the identity camera.
    static pixel at(const P& p)
    {
        return {static_cast<int>(std::lround((p.x + 1) * 0.5f * clientWidth)),
            static_cast<int>(std::lround((p.y + 1) * 0.5f * clientHeight))};
    }
    // Arch pixels along row y, from the left.
    std::vector<int> archColumns(const pt::Capture& c, int y)
    {
        std::vector<int> xs;
        for (int x = 0; x < c.width; ++x)
            if (c.rgb(x, y) == grey)
                xs.push_back(x);
        return xs;
    }
    // The middle of the first run of at least 8 arch pixels on row y, from
    // the left or from the right.
    pixel onArch(const pt::Capture& c, int y, bool left)
    {
        std::vector<int> xs = archColumns(c, y);
        if (!left)
            std::reverse(xs.begin(), xs.end());
        for (std::size_t start = 0; start < xs.size();) {
            std::size_t end = start;
            while (end + 1 < xs.size() && std::abs(xs[end + 1] - xs[end]) == 1)
                ++end;
            if (end - start + 1 >= 8)
                return {(xs[start] + xs[end]) / 2, y};
            start = end + 1;
        }
        ADD_FAILURE() << "no arch on row " << y;
        return {0, y};
    }
    // A red surface, lit: red well above green and blue.
    static bool reddish(const std::array<int, 3>& c) { return c[0] >= 40 && c[1] * 3 <= c[0] && c[2] * 3 <= c[0]; }
    // Whether a pixel within r of p passes the test.
    static bool anyNear(const pt::Capture& c, const pixel& p, int r, bool (*test)(const std::array<int, 3>&))
    {
        for (int y = std::max(0, p.y - r); y <= std::min(c.height - 1, p.y + r); ++y)
            for (int x = std::max(0, p.x - r); x <= std::min(c.width - 1, p.x + r); ++x)
                if (test(c.rgb(x, y)))
                    return true;
        return false;
    }
    static int countWhere(const pt::Capture& c, const std::function<bool(const std::array<int, 3>&)>& test)
    {
        int n = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                n += test(c.rgb(x, y));
        return n;
    }
    static int countOf(const pt::Capture& c, const std::array<int, 3>& rgb)
    {
        return countWhere(c, [&](const std::array<int, 3>& v) { return v == rgb; });
    }

    VYR::RENDERING::cameraState camera;
    M view;
    editMeshNode arch;
    editMeshNode* extra = nullptr;
    std::vector<VYR::MESH::EDITING::MANIPULATOR::manipulator*> modifiers;
    int drawn = 0;
    // Outlive the window's last frames in TearDown.
    editMeshNode side;
    polylineDescriptor line;
    polylineControlPointPositionModifier poly{true};
    sculptDescriptor sculptRows;
    sculptModifier sculpt;
};

struct stateLog {
    VYR::SYSTEM::field<int>* f = nullptr;
    std::vector<int> values;
    void hit() { values.push_back(f->cV()); }
};

} // namespace

TEST_F(ModifiersDisplay, pointsAreAddedMovedHiddenAndRemovedWithRealPointerInput)
{
    // A second mesh beside the arch, which points may not jump onto.
    side.getEditMesh()->buildFromTriangles(
        {{0.85f, -0.9f, 0.0f}, {0.98f, -0.9f, 0.0f}, {0.98f, -0.6f, 0.0f}, {0.85f, -0.6f, 0.0f}}, {0, 1, 2, 0, 2, 3});
    side.setVertexColor(VYR::CORE::color(20, 20, 20, 255));
    extra = &side;

    polylineDescriptor& line = this->line;
    polylineControlPointPositionModifier& m = poly;
    line.meshes = {&arch, &side};
    m.manipWith(polylineControlPointPositionModifier::LEFT);
    m.handleRadius = 0.05f;
    m.registerCallbacks(window.get());
    m.set(&line);
    modifiers = {&m};
    stateLog log;
    log.f = &m.dragState;
    m.dragState.registerEventOnChangeValue(
        VYR::SYSTEM::sharedPointer<VYR::SYSTEM::delegate>(VYR::SYSTEM::delegate::fromMethod<&stateLog::hit>(&log)));

    pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "modifier_arch");
    const int row = clientHeight / 2;
    const pixel first = onArch(c, row, true);

    // A double click on a tooth adds point 0 with its red handle.
    doubleClick(first);
    ASSERT_EQ(line.controlPoints.size(), 1u);
    EXPECT_EQ(line.currentControlPoint.cV(), 0u);
    EXPECT_EQ(line.controlPoints[0].meshIndex, 0u);
    EXPECT_LT(line.controlPoints[0].faceIndex, arch.fn());
    c = frame();
    pt::writeArtifact(c, "engine_editing", "modifier_first_point");
    EXPECT_EQ(m.getHandles()[0]->color.cV(), VYR::CORE::color(255, 0, 0, 255));
    // Selected, it shows the first handle's second colour (purple).
    EXPECT_TRUE(anyNear(c, first, 2, [](const std::array<int, 3>& v) { return v[0] > v[1] + 30 && v[2] > v[1] + 30; }));

    // A drag across the arch lays down points at least minPointDistance apart.
    m.minPointDistance = 0.08f;
    std::vector<pixel> path;
    for (int y = row + 30; y >= row - 50; y -= 5)
        path.push_back(onArch(c, y, true));
    drag(path);
    const std::size_t laid = line.controlPoints.size();
    EXPECT_GE(laid, 3u);
    for (std::size_t k = 2; k < laid; ++k)
        EXPECT_GE((line.controlPoints[k].position - line.controlPoints[k - 1].position).length(), 0.08f - 1e-4f);
    EXPECT_EQ(m.dragState.cV(), 0);
    for (const auto& cp : line.controlPoints)
        EXPECT_EQ(cp.meshIndex, 0u);

    // The line is drawn over the model, the closing segment in its colour;
    // the first handle, no longer selected, is red.
    c = frame();
    pt::writeArtifact(c, "engine_editing", "modifier_line");
    EXPECT_TRUE(anyNear(c, first, 2, reddish));
    EXPECT_GT(countOf(c, lineGreen), 20);
    EXPECT_GT(countOf(c, closing), 10);
    // Each display flag alone: the points without their line (as the
    // arch-measures tool shows them), then the line without its points.
    m.displayFlags.setMask(polylineControlPointPositionModifier::DISPLAY_HANDLES);
    c = frame();
    EXPECT_EQ(countOf(c, closing), 0);
    EXPECT_TRUE(anyNear(c, first, 2, reddish));
    m.displayFlags.setMask(polylineControlPointPositionModifier::DISPLAY_LINE);
    c = frame();
    EXPECT_GT(countOf(c, closing), 10);
    EXPECT_EQ(countWhere(c, reddish), 0);
    m.displayFlags.setMask(
        polylineControlPointPositionModifier::DISPLAY_LINE | polylineControlPointPositionModifier::DISPLAY_HANDLES);

    // A drag on the last handle slides its point over the arch; over the
    // other mesh or the background it stays; dragState counts the steps.
    log.values.clear();
    const unsigned last = static_cast<unsigned>(laid - 1);
    const pixel handle = at(line.controlPoints[last].position);
    const pixel target = onArch(c, row, false);
    const pixel onSide = at({0.9f, -0.75f, 0.0f});
    // The drag begins with the first move, a pixel away, still on the handle.
    drag({handle, {handle.x + 1, handle.y}, {(handle.x + target.x) / 2, (handle.y + target.y) / 2}, target, onSide});
    EXPECT_EQ(line.controlPoints.size(), laid);
    EXPECT_EQ(line.currentControlPoint.cV(), last);
    EXPECT_EQ(line.controlPoints[last].meshIndex, 0u);
    const pixel moved = at(line.controlPoints[last].position);
    EXPECT_LE(std::abs(moved.x - target.x) + std::abs(moved.y - target.y), 3)
        << moved.x << "," << moved.y << " handle " << handle.x << "," << handle.y << " target " << target.x << ","
        << target.y << " states " << log.values.size() << " last " << last;
    ASSERT_GE(log.values.size(), 4u);
    EXPECT_EQ(log.values[0], 1);
    EXPECT_EQ(log.values[1], 2);
    EXPECT_EQ(log.values[2], 3);
    EXPECT_EQ(log.values.back(), 0);

    // A double click on a handle removes its point.
    doubleClick(moved);
    EXPECT_EQ(line.controlPoints.size(), laid - 1);
    EXPECT_EQ(line.currentControlPoint.cV(), last - 1);

    // Seen from below, the points on the occlusal side lie behind the arch:
    // hidden, with their handles and segments.
    view = M::getRotateDeg(180, P(0, 1, 0));
    camera.initViewMatrix(view);
    c = frame();
    c = frame();
    pt::writeArtifact(c, "engine_editing", "modifier_from_below");
    unsigned hidden = 0;
    for (const auto* h : m.getHandles())
        hidden += !h->enabled.cV();
    EXPECT_GT(hidden, 0u);
    EXPECT_EQ(countWhere(c, reddish), 0);
}

// Two handles overlapping on screen, the first (red) nearer the eye than the
// second (green, selected) that is drawn after it: the nearer covers the
// other where they overlap.
TEST_F(ModifiersDisplay, theNearerOfTwoOverlappingHandlesIsInFront)
{
    arch.setVisible(false);
    line.controlPoints = {{{-0.04f, 0, -0.5f}, 0, 0}, {{0.04f, 0, 0.5f}, 0, 0}};
    poly.handleRadius = 0.2f; // spheres 0.2 across, overlapping from -0.06 to 0.06
    poly.registerCallbacks(window.get());
    poly.set(&line);
    modifiers = {&poly};
    const pt::Capture c = frame();
    pt::writeArtifact(c, "engine_editing", "modifier_overlapping_handles");
    const auto greenish
        = [](const std::array<int, 3>& v) { return v[1] >= 40 && v[1] > v[0] + 30 && v[1] > v[2] + 30; };
    EXPECT_TRUE(anyNear(c, at({0, 0, 0}), 1, reddish));
    EXPECT_FALSE(anyNear(c, at({0, 0, 0}), 1, greenish));
    EXPECT_TRUE(anyNear(c, at({0.1f, 0, 0}), 1, greenish));
}

TEST_F(ModifiersDisplay, aSculptStrokeRaisesTheSurfaceAndOneUndoRestoresIt)
{
    sculptDescriptor& d = sculptRows;
    d.sculptNodes = {&arch};
    d.referenceNodes = {nullptr};
    d.mirrorNodes = {nullptr};
    sculptModifier& s = sculpt;
    s.manipWith(sculptModifier::LEFT);
    s.inputEnabled = true;
    s.brushRadius = 0.06f;
    s.strength = 0.004f;
    s.setSculptDescriptor(&d);
    s.registerCallbacks(window.get());
    modifiers = {&s};

    pt::Capture c = frame();
    std::vector<P> before;
    for (unsigned v = 0; v < arch.vn(); ++v)
        before.push_back(arch.vPos(v));
    const pixel start = onArch(c, clientHeight / 2, true);
    P hitBefore;
    unsigned face = 0;
    ASSERT_TRUE(arch.getRayIntersect(start.x, start.y, hitBefore, face));

    std::vector<pixel> path;
    for (int k = 0; k < 8; ++k)
        path.push_back({start.x, start.y + (k % 2)});
    drag(path);
    c = frame();
    pt::writeArtifact(c, "engine_editing", "sculpted_arch");
    EXPECT_EQ(d.undoStack.undoStack.size(), 2u);
    // The brush shows where the pointer rests: its pale blue laid
    // see-through over the grey arch.
    auto brushOverArch
        = [](const std::array<int, 3>& v) { return v[0] >= 105 && v[1] >= 105 && v[0] <= 150 && v[2] >= v[0] + 20; };
    EXPECT_TRUE(anyNear(c, start, 12, brushOverArch));
    EXPECT_GT(countWhere(c, brushOverArch), 20);

    // The surface under the brush rose along the brush direction (the
    // normal of the area under it): the view ray meets it that much
    // farther along that direction's depth.
    P hitAfter;
    ASSERT_TRUE(arch.getRayIntersect(start.x, start.y, hitAfter, face));
    const float dz = s.getBrushDirection().z;
    ASSERT_GT(std::fabs(dz), 0.3f);
    EXPECT_GT((hitAfter.z - hitBefore.z) * (dz > 0 ? 1 : -1), 0.002f) << hitBefore.z << " -> " << hitAfter.z;
    unsigned movedCount = 0;
    for (unsigned v = 0; v < arch.vn(); ++v)
        movedCount += !(arch.vPos(v) == before[v]);
    EXPECT_GT(movedCount, 0u);

    ASSERT_TRUE(d.undoStack.undo());
    for (unsigned v = 0; v < arch.vn(); ++v)
        ASSERT_EQ(arch.vPos(v), before[v]) << v;
    frame();
}
