// The virtual-base editor in a test host: both sample arches as scanned (in
// occlusion) and a base under each, in a real engine window under Xvfb. The
// host puts the bases' frame under the arches and takes the editor's check
// points from the arches, so a shape that would no longer hold them snaps
// back. Driven by real pointer input: SDL mouse events pushed into the
// window's queue, and one drag through xdotool (XTest); checked by the
// bases' meshes and pixels.
#include "engine/cad/virtualBaseComputation.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/system/inputContext.h"
#include "tests/engine/gui/guiDisplaySupport.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

using namespace VYR::ORTHOENGINE;
using namespace gui_display;
using M = VYR::MATH::matrix4<float>;
using RS = VYR::RENDERING::RENDERSTATE::renderstate;
namespace fs = std::filesystem;

namespace {

const char* const descriptor = R"(<?xml version="1.0" ?>
<VYR_GUI_PROJECT>
</VYR_GUI_PROJECT>
)";

struct pixel {
    int x, y; // GUI coordinates: from the bottom left, y up
};

// Model units are millimetres; the projection shows 70 mm either side of
// the scene's centre and 200 mm in depth.
constexpr float viewScale = 1.0f / 70.0f;
constexpr float depthRange = 400.0f;
// The back edge of the bases stands this far behind the arches.
constexpr float backMargin = 4.0f;

class VirtualBaseDisplay : public guiDisplayFixture {
protected:
    VirtualBaseDisplay() : guiDisplayFixture("VIRTUAL_BASE_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        sdlWindow = plat::window::nativeWindowId(window->getHWnd());
        const fs::path scans = fs::path(PLENVUE_SOURCE_DIR) / "tests/data/scans";
        ASSERT_TRUE(upperArch.readStlFromFile((scans / "upper.stl").string(), true, nullptr));
        ASSERT_TRUE(lowerArch.readStlFromFile((scans / "lower.stl").string(), true, nullptr));
        upperArch.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
        lowerArch.setVertexColor(VYR::CORE::color(140, 140, 140, 255));
        hostEditor();

        // Seen from above and in front, the scene's centre in the middle.
        const point3f centre = (archesLow + archesHigh) * 0.5f;
        view = M::getTranslate(centre * -1.0f) * M::getRotateDeg(-25, 1, 0, 0);
        camera.initProjectionMatrix(M::getScale(viewScale, viewScale, 1.0f / depthRange) * M::getTranslate(0, 0, 0.5f));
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
            if (showArches) {
                upperArch.render(rc);
                lowerArch.render(rc);
            }
            upTarget.render(rc);
            downTarget.render(rc);
            editor.render(rc);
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
        if (window && window->getHWnd()) {
            sdlButton(lastAt, false);
            xdotool({"mouseup", "1"});
            pumpFor(50);
        }
        editor.unRegisterCallbacks(window.get());
        if (window)
            window->scene = nullptr;
        guiDisplayFixture::TearDown();
    }

    // The host: the base frame under the arches as scanned (base x across the
    // arch, base y from the back towards the front teeth along the scans' z,
    // base z along the scans' occlusal axis y, the bases' middle between the
    // arches), check points from both arches, and the editor started.
    void hostEditor()
    {
        const auto upperBox = upperArch.computedBoundingBoxVert(true);
        const auto lowerBox = lowerArch.computedBoundingBoxVert(true);
        archesLow = point3f(std::min(upperBox.minimum.x, lowerBox.minimum.x),
            std::min(upperBox.minimum.y, lowerBox.minimum.y), std::min(upperBox.minimum.z, lowerBox.minimum.z));
        archesHigh = point3f(std::max(upperBox.maximum.x, lowerBox.maximum.x),
            std::max(upperBox.maximum.y, lowerBox.maximum.y), std::max(upperBox.maximum.z, lowerBox.maximum.z));
        const point3f centre = (archesLow + archesHigh) * 0.5f;
        editor.baseFrame = M(-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, centre.x, centre.y, archesLow.z - backMargin, 1);
        editor.setCheckPoints(upperArch, lowerArch, 500);
        editor.upTargetMesh = &upTarget;
        editor.downTargetMesh = &downTarget;
        editor.upSolidMesh = &upTarget;
        editor.downSolidMesh = &downTarget;
        editor.upBorderPolyline = &upBorder;
        editor.downBorderPolyline = &downBorder;
        editor.manipWith(virtualBaseComputation::LEFT);
        editor.inputEnabled = true;
        editor.registerCallbacks(window.get());
        editor.start();
    }

    // Passes until every queued input event has reached the editor, then
    // until `frames` more frames were drawn. Input is delivered on update
    // ticks and frames come on render ticks, two clocks: a frame alone does
    // not say the input before it was handled. Each frame may rebuild both
    // bases and draws both arches: a busy machine gets time.
    void drawFrames(int frames)
    {
        const auto* input = window->getInputContext();
        EXPECT_TRUE(pt::runPassesUntil(
            app,
            [&] {
                window->refresh();
                return input->eventQueue.empty();
            },
            60000));
        const int target = drawn + frames;
        EXPECT_TRUE(pt::runPassesUntil(
            app,
            [&] {
                window->refresh();
                return drawn >= target;
            },
            60000));
    }
    // What the window shows once the last input has been drawn. The frames
    // drawn for input leave the arches out, which saves drawing them.
    pt::Capture frame()
    {
        showArches = true;
        drawFrames(2);
        pt::Capture shown = screen();
        showArches = false;
        return shown;
    }
    pixel at(const point3f& model) const
    {
        const point3f p = model * view * viewScale;
        return {static_cast<int>(std::lround((p.x + 1) * 0.5f * clientWidth)),
            static_cast<int>(std::lround((p.y + 1) * 0.5f * clientHeight))};
    }

    // --- SDL input --------------------------------------------------------------------
    void sdlMove(const pixel& p, bool held)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = sdlWindow;
        e.motion.x = p.x;
        e.motion.y = clientHeight - p.y;
        e.motion.state = held ? SDL_BUTTON_LMASK : 0;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        lastAt = p;
        drawFrames(1);
    }
    void sdlButton(const pixel& p, bool down)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = sdlWindow;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = p.x;
        e.button.y = clientHeight - p.y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        drawFrames(1);
    }
    // Press at the first pixel, move through the others, release at the last.
    void sdlDrag(const std::vector<pixel>& path)
    {
        sdlMove(path.front(), false);
        sdlButton(path.front(), true);
        for (std::size_t k = 1; k < path.size(); ++k)
            sdlMove(path[k], true);
        sdlButton(path.back(), false);
    }

    // --- xdotool input ------------------------------------------------------------------
    std::string sx(const pixel& p) { return std::to_string(p.x); }
    std::string sy(const pixel& p) { return std::to_string(clientHeight - p.y); }
    void xMoveTo(const pixel& p)
    {
        ASSERT_EQ(xdotool({"mousemove", "--window", "--sync", sx(p), sy(p)}), 0);
        frame();
    }
    void xDrag(const std::vector<pixel>& path)
    {
        xMoveTo(path.front());
        ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
        frame();
        for (std::size_t k = 1; k < path.size(); ++k)
            xMoveTo(path[k]);
        ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
        frame();
    }

    // The first move after the press (a pixel off) enters the drag there;
    // then steps from a to b.
    static std::vector<pixel> pathTo(const pixel& a, const pixel& b, int steps = 4)
    {
        std::vector<pixel> path{a, {a.x + 1, a.y}};
        for (int k = 1; k <= steps; ++k)
            path.push_back({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
        return path;
    }
    static std::vector<point3f> positions(const editMeshNode& n)
    {
        std::vector<point3f> out;
        for (const auto& v : n.getEditMesh()->vert)
            out.push_back(v.position);
        return out;
    }
    // The mesh as bytes: vertex positions, then each face's corner count and
    // corner vertices.
    static std::vector<unsigned char> meshBytes(const editMeshNode& n)
    {
        std::vector<unsigned char> out;
        auto add = [&](const void* p, std::size_t size) {
            const auto* b = static_cast<const unsigned char*>(p);
            out.insert(out.end(), b, b + size);
        };
        const auto* m = n.getEditMesh();
        for (const auto& v : m->vert)
            add(&v.position, sizeof v.position);
        for (const auto& f : m->face) {
            add(&f.cornerCount, sizeof f.cornerCount);
            for (std::uint32_t k = 0; k < f.cornerCount; ++k)
                add(&m->fv[f.firstCorner + k].vertex, sizeof m->fv[f.firstCorner + k].vertex);
        }
        return out;
    }
    // The window pixels the bases cover (model positions of both bases).
    void growRegion(int& x0, int& y0, int& x1, int& y1) const
    {
        for (const editMeshNode* n : {&upTarget, &downTarget}) {
            const M toModel = n->getTransformMatrix();
            for (const auto& v : n->getEditMesh()->vert) {
                const pixel p = at(v.position * toModel);
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
        }
    }
    static int differingIn(const pt::Capture& a, const pt::Capture& b, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        for (int y = std::max(0, y0); y <= std::min(a.height - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(a.width - 1, x1); ++x)
                n += a.rgb(x, y) != b.rgb(x, y);
        return n;
    }
    pixel outlinePoint(unsigned k) const
    {
        return at(editor.upShapeModifier->outlinePolyline.controlPoints[k].position);
    }

    VYR::RENDERING::cameraState camera;
    M view;
    point3f archesLow, archesHigh;
    editMeshNode upperArch, lowerArch, upTarget, downTarget;
    polylineDescriptor upBorder, downBorder;
    virtualBaseComputation editor;
    std::uint32_t sdlWindow = 0;
    pixel lastAt{0, 0};
    int drawn = 0;
    bool showArches = false;
};

} // namespace

TEST_F(VirtualBaseDisplay, hostTakesItsCheckPointsFromTheArchesInsideTheBases)
{
    ASSERT_FALSE(editor.upCheckPoints.empty());
    ASSERT_FALSE(editor.downCheckPoints.empty());
    EXPECT_LE(editor.upCheckPoints.size(), 500u);
    // Every check point lies over the base, behind the apex, in front of the
    // back edge by the margin.
    std::vector<point3f> all = editor.upCheckPoints;
    all.insert(all.end(), editor.downCheckPoints.begin(), editor.downCheckPoints.end());
    float lowest = 1e9f;
    for (const auto& p : all)
        lowest = std::min(lowest, p.y);
    EXPECT_NEAR(lowest, backMargin, 1.5f); // the thinned arch's back teeth
    EXPECT_TRUE(checkUpperOutline(editor.upDescriptor, editor, all));
    EXPECT_TRUE(checkLowerOutline(editor.downDescriptor, editor, all));
    pt::writeArtifact(frame(), "engine_cad", "virtual_bases");
}

TEST_F(VirtualBaseDisplay, outlineCornerAndProfileArrowDragsReshapeBothBasesOnScreen)
{
    const pt::Capture before = frame();
    const auto upBefore = positions(upTarget);
    int x0 = clientWidth, y0 = clientHeight, x1 = 0, y1 = 0;
    growRegion(x0, y0, x1, y1);
    // The upper base's right back corner, dragged 10 mm outwards.
    sdlDrag(pathTo(outlinePoint(3), at(editor.toModel({60, 0, 20}))));
    EXPECT_EQ(editor.activeChildIndex, 0);
    EXPECT_NEAR(editor.upParameters.backWidth.cV(), 120.0f, 5.0f); // to the pixel
    EXPECT_EQ(editor.downParameters.backWidth.cV(), editor.upParameters.backWidth.cV());
    EXPECT_NE(positions(upTarget), upBefore);
    growRegion(x0, y0, x1, y1);
    const pt::Capture reshaped = frame();
    pt::writeArtifact(reshaped, "engine_cad", "virtual_bases_reshaped");
    // In the window (y down) the region runs from the top of the bases.
    EXPECT_GT(differingIn(before, reshaped, x0, clientHeight - 1 - y1, x1, clientHeight - 1 - y0), 50);

    // Then the profile arrow on the left back corner, pointing outwards,
    // pushed in 10 mm: the back edge follows it on both sides.
    const float width = editor.upParameters.backWidth.cV();
    const auto& arrow = *editor.upShapeModifier->profileHandles[3];
    const point3f grab = arrow.getOrigin() + arrow.getNormalizedDirection() * 5.0f; // on its head
    sdlDrag(pathTo(at(grab), at(grab - arrow.getNormalizedDirection() * 10.0f)));
    EXPECT_EQ(editor.activeChildIndex, 0);
    EXPECT_EQ(editor.upShapeModifier->activeProfileHandle.cV(), -1);
    EXPECT_NEAR(editor.upParameters.backWidth.cV(), width - 20.0f, 3.0f); // to the pixel
    EXPECT_EQ(editor.downParameters.backWidth.cV(), editor.upParameters.backWidth.cV());
    const pt::Capture pulled = frame();
    EXPECT_GT(differingIn(reshaped, pulled, x0 - 30, clientHeight - 1 - y1, x1, clientHeight - 1 - y0), 50);
}

TEST_F(VirtualBaseDisplay, dragThatLeavesTheArchOutsideRestoresTheBaseByteForByte)
{
    // Grab the upper base's right back corner; the grab itself is a first
    // step, accepted.
    const pixel from = outlinePoint(3);
    sdlMove(from, false);
    sdlButton(from, true);
    sdlMove({from.x + 1, from.y}, true);
    ASSERT_EQ(editor.activeChildIndex, 0);
    ASSERT_EQ(editor.upShapeModifier->outlinePolyline.current(), 3u);
    const auto upBytes = meshBytes(upTarget);
    const auto downBytes = meshBytes(downTarget);
    const auto outline = editor.upDescriptor.outline;
    const float backOffset = editor.upParameters.backOffset.cV();
    const float downBackOffset = editor.downParameters.backOffset.cV();

    // Then the back edge pulled forward past the arch's back teeth: within
    // the shape limits, but the arch no longer fits.
    baseShapeParameters pulled(editor.upParameters);
    pulled.backOffset.V() = 12;
    upBaseDescriptor trial = editor.upDescriptor;
    fillUpperDescriptor(editor, trial, pulled);
    buildUpperBaseSolid(editor, trial, nullptr);
    ASSERT_TRUE(checkUpperOutline(trial, editor, {}));
    for (const point3f& to : {point3f(50, 12, 20), point3f(50, 15, 20)})
        sdlMove(at(editor.toModel(to)), true);
    EXPECT_EQ(editor.upParameters.backOffset.cV(), backOffset);
    EXPECT_EQ(editor.downParameters.backOffset.cV(), downBackOffset);
    EXPECT_EQ(editor.upDescriptor.outline, outline);
    EXPECT_TRUE(meshBytes(upTarget) == upBytes);
    EXPECT_TRUE(meshBytes(downTarget) == downBytes);

    // The release ends the drag (the borders reload); the shape stays.
    sdlButton(at(editor.toModel({50, 15, 20})), false);
    EXPECT_EQ(editor.upParameters.backOffset.cV(), backOffset);
    EXPECT_EQ(editor.upDescriptor.outline, outline);
    // The corner snapped back onto the accepted outline.
    const point3f snapped = editor.toBase(editor.upShapeModifier->outlinePolyline.controlPoints[3].position);
    EXPECT_NEAR(snapped.x, outline[3].x, 1e-3f);
    EXPECT_NEAR(snapped.y, outline[3].y, 1e-3f);
}

TEST_F(VirtualBaseDisplay, heightHandleDragThroughXTestChangesTheBaseDistanceWithinItsLimits)
{
    const float before = editor.baseDistance.cV();
    const point3f origin = editor.upHeightHandle->getOrigin();
    const point3f along = editor.upHeightHandle->getNormalizedDirection();
    const pixel grab = at(origin + along * 5.0f); // on the arrow's body
    xDrag(pathTo(grab, at(origin + along * 25.0f)));
    EXPECT_EQ(editor.activeChildIndex, 2);
    EXPECT_GT(editor.baseDistance.cV(), before);
    EXPECT_LE(editor.baseDistance.cV(), editor.maxBaseDistance);
    EXPECT_GE(editor.baseDistance.cV(), editor.minBaseDistance);
    // Both bases moved apart and the handles snapped to half the distance.
    EXPECT_NEAR(editor.toBase(editor.upHeightHandle->getOrigin()).z, editor.baseDistance.cV() / 2, 1e-3f);
    EXPECT_NEAR(editor.upDescriptor.heightOffset, editor.baseDistance.cV() / 2, 1e-3f);
    EXPECT_NEAR(editor.downDescriptor.heightOffset, -editor.baseDistance.cV() / 2, 1e-3f);
}

TEST_F(VirtualBaseDisplay, borderPointDragRaisesTheBorderAndReshapesTheBase)
{
    // Bases further apart leave room above the borders on the walls.
    editor.baseDistance = 60;
    frame();
    // The free border point of the upper base nearest the viewer.
    const auto& cps = upBorder.controlPoints;
    std::size_t chosen = cps.size();
    float nearest = 1e9f;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const float depth = (cps[i].position * view).z;
        if (!editor.upBorderModifier->isVerticalOnly(i) && depth < nearest) {
            nearest = depth;
            chosen = i;
        }
    }
    ASSERT_LT(chosen, cps.size());
    const point3f from = cps[chosen].position;
    const point3f up = editor.directionToModel({0, 0, 1});
    const point3f to = from + up * 6.0f;
    const auto before = positions(upTarget);
    const pt::Capture shown = frame();
    int x0 = clientWidth, y0 = clientHeight, x1 = 0, y1 = 0;
    growRegion(x0, y0, x1, y1);

    sdlDrag(pathTo(at(from), at(to)));
    EXPECT_EQ(editor.activeChildIndex, 666); // border points are not captured
    bool raised = false;
    for (const auto& cp : upBorder.controlPoints)
        raised = raised || (cp.position - to).length() < 1.5f;
    EXPECT_TRUE(raised);
    EXPECT_NE(positions(upTarget), before);
    const pt::Capture reshaped = frame();
    pt::writeArtifact(reshaped, "engine_cad", "virtual_bases_border_raised");
    EXPECT_GT(differingIn(shown, reshaped, x0, clientHeight - 1 - y1, x1, clientHeight - 1 - y0), 10);
}
