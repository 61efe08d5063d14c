// The virtual-base editor in a test host: both sample arches and a base
// under each in a real engine window under Xvfb, driven by real pointer
// input (xdotool through XTest) and checked by the bases' meshes and pixels.
#include "engine/cad/virtualBaseComputation.h"
#include "engine/rendering/lightingStates.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "tests/engine/gui/guiDisplaySupport.h"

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

// Model units are millimetres; the projection shows 80 mm either side.
constexpr float viewScale = 1.0f / 80.0f;

class VirtualBaseDisplay : public guiDisplayFixture {
protected:
    VirtualBaseDisplay() : guiDisplayFixture("VIRTUAL_BASE_DISPLAY_TEST", descriptor) { }
    void SetUp() override
    {
        guiDisplayFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const fs::path scans = fs::path(PLENVUE_SOURCE_DIR) / "tests/data/scans";
        ASSERT_TRUE(upperArch.readStlFromFile((scans / "upper.stl").string(), true, nullptr));
        ASSERT_TRUE(lowerArch.readStlFromFile((scans / "lower.stl").string(), true, nullptr));
        placeArches();
        // Bases tilted towards the viewer so that the height axis shows on screen.
        editor.baseFrame = M::getRotateDeg(-60, 1, 0, 0) * M::getTranslate(0, -40, 0);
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

        camera.initProjectionMatrix(M::getScale(viewScale, viewScale, viewScale));
        camera.initViewMatrix(M());
        window->scene = [this] {
            VYR::RENDERING::renderingContext* rc = window->getRenderingContext();
            VYR::RENDERING::RENDERSTATE::lightingstate unlit(false, false);
            VYR::RENDERING::RENDERSTATE::zbufferstate depth(
                true, VYR::RENDERING::RENDERSTATE::zbufferstate::LEQUAL, true, false);
            rc->getCameraStack()->pushCameraState(&camera, true);
            auto* states = rc->getRenderStateStack();
            const bool lit = states->pushState(RS::RS_LIGHTING, &unlit, true);
            const bool z = states->pushState(RS::RS_ZBUFFER, &depth, true);
            upperArch.render(rc);
            lowerArch.render(rc);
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
            xdotool({"mouseup", "1"});
            pumpFor(50);
        }
        editor.unRegisterCallbacks(window.get());
        if (window)
            window->scene = nullptr;
        guiDisplayFixture::TearDown();
    }
    // Both arches moved together so that their box is centred on the origin,
    // kept in occlusion as scanned.
    void placeArches()
    {
        auto box = upperArch.computedBoundingBoxVert(true);
        const auto lowerBox = lowerArch.computedBoundingBoxVert(true);
        const point3f lo(std::min(box.minimum.x, lowerBox.minimum.x), std::min(box.minimum.y, lowerBox.minimum.y),
            std::min(box.minimum.z, lowerBox.minimum.z));
        const point3f hi(std::max(box.maximum.x, lowerBox.maximum.x), std::max(box.maximum.y, lowerBox.maximum.y),
            std::max(box.maximum.z, lowerBox.maximum.z));
        const M centre = M::getTranslate((lo + hi) * -0.5f);
        upperArch.transform(centre);
        lowerArch.transform(centre);
        upperArch.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
        lowerArch.setVertexColor(VYR::CORE::color(100, 100, 100, 255));
    }
    pt::Capture frame()
    {
        const int target = drawn + 2;
        EXPECT_TRUE(pumpUntil([&] { return drawn >= target; }));
        return screen();
    }
    static pixel at(const point3f& model)
    {
        const point3f p = model * viewScale;
        return {static_cast<int>(std::lround((p.x + 1) * 0.5f * clientWidth)),
            static_cast<int>(std::lround((p.y + 1) * 0.5f * clientHeight))};
    }
    std::string sx(const pixel& p) { return std::to_string(p.x); }
    std::string sy(const pixel& p) { return std::to_string(clientHeight - p.y); }
    void moveTo(const pixel& p)
    {
        ASSERT_EQ(xdotool({"mousemove", "--window", sx(p), sy(p)}), 0);
        frame();
    }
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
    // The path of a drag from a to b in steps, starting a pixel off a.
    static std::vector<pixel> pathTo(const pixel& a, const pixel& b, int steps = 6)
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
    static int differing(const pt::Capture& a, const pt::Capture& b)
    {
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                n += a.rgb(x, y) != b.rgb(x, y);
        return n;
    }

    VYR::RENDERING::cameraState camera;
    editMeshNode upperArch, lowerArch, upTarget, downTarget;
    polylineDescriptor upBorder, downBorder;
    virtualBaseComputation editor;
    int drawn = 0;
};

} // namespace

TEST_F(VirtualBaseDisplay, outlineDragReshapesBothBasesAndABrokenShapeSnapsBack)
{
    pt::Capture before = frame();
    pt::writeArtifact(before, "engine_cad", "virtual_bases");
    const auto upBefore = positions(upTarget);
    // The upper base's right back corner, dragged 10 mm outwards.
    const auto& corner = editor.upShapeModifier->outlinePolyline.controlPoints[3].position;
    const pixel from = at(corner);
    drag(pathTo(from, at(editor.toModel({60, 0, 20}))));
    EXPECT_NE(editor.activeChildIndex, 666);
    EXPECT_GT(editor.upParameters.backWidth.cV(), 105.0f);
    EXPECT_EQ(editor.downParameters.backWidth.cV(), editor.upParameters.backWidth.cV());
    EXPECT_NE(positions(upTarget), upBefore);
    pt::Capture reshaped = frame();
    pt::writeArtifact(reshaped, "engine_cad", "virtual_bases_reshaped");
    EXPECT_GT(differing(before, reshaped), 20);

    // Far out past the widest back edge: the steps beyond it fail, the base
    // keeps the last accepted outline and the corner snaps back onto it.
    const pixel again = at(editor.upShapeModifier->outlinePolyline.controlPoints[3].position);
    drag(pathTo(again, at(editor.toModel({150, 0, 20}))));
    EXPECT_LE(editor.upParameters.backWidth.cV(), editor.maxBackWidth);
    EXPECT_GT(editor.upParameters.backWidth.cV(), 106.0f);
    EXPECT_EQ(editor.upDescriptor.outline, editor.upSavedOutline);
    const point3f snapped = editor.toBase(editor.upShapeModifier->outlinePolyline.controlPoints[3].position);
    EXPECT_NEAR(snapped.x, editor.upDescriptor.outline[3].x, 1e-3f);
}

TEST_F(VirtualBaseDisplay, heightHandleDragChangesTheBaseDistanceWithinItsLimits)
{
    const float before = editor.baseDistance.cV();
    const point3f origin = editor.upHeightHandle->getOrigin();
    const point3f along = editor.upHeightHandle->getNormalizedDirection();
    const pixel grab = at(origin + along * 5.0f); // on the arrow's body
    drag(pathTo(grab, at(origin + along * 25.0f)));
    EXPECT_EQ(editor.activeChildIndex, 2);
    EXPECT_GT(editor.baseDistance.cV(), before);
    EXPECT_LE(editor.baseDistance.cV(), editor.maxBaseDistance);
    EXPECT_GE(editor.baseDistance.cV(), editor.minBaseDistance);
    // The handles snapped to half the new distance.
    EXPECT_NEAR((editor.toBase(editor.upHeightHandle->getOrigin())).z, editor.baseDistance.cV() / 2, 1e-3f);
}
