// The axis gizmo of the work view in the running main window on the sample
// case: grey arrows lit by the settings' lights and the red, green and blue
// captions on their anchors in the bottom-right corner, each arrow pointing
// at its caption and along the model's axis; a rotation of the view turns
// them, a pan or a zoom does not.
#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/applicationSettings.h"
#include "app/frame/gAxis.h"
#include "app/main/gwWork.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/rendering/lightingStates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

using namespace toolTesting;
using namespace VYR;

namespace {

class AxisGizmo : public toolWindowFixture {
protected:
    gAxis* openGizmo()
    {
        openSampleCase();
        window->workWindow->setViewPreset(winInterface::VIEW_FRONT, false);
        pumpFor(200);
        return window->workWindow->axisGizmo;
    }
    pixel corner(gAxis* gizmo) const
    {
        const auto at = gizmo->getAbsolutePos();
        return {static_cast<int>(at.x), static_cast<int>(at.y)};
    }
    // Pixels of the gizmo's square that look like a caption of colour c:
    // that channel strong, the other two weak.
    int captionPixels(const pt::Capture& shot, gAxis* gizmo, int channel)
    {
        const pixel c = corner(gizmo);
        int n = 0;
        for (int y = c.y; y < c.y + gAxis::SIZE; ++y)
            for (int x = c.x; x < c.x + gAxis::SIZE; ++x) {
                const rgb p = shot.rgb(x, y);
                bool ok = p[channel] > 120;
                for (int k = 0; k < 3; ++k)
                    if (k != channel)
                        ok = ok && p[k] < 90;
                n += ok;
            }
        return n;
    }
    // The arrows: grey pixels (three close channels, darker than the
    // background's white) of the square, and their centre.
    int greyPixels(const pt::Capture& shot, gAxis* gizmo, float& cx, float& cy)
    {
        const pixel c = corner(gizmo);
        int n = 0;
        cx = cy = 0;
        for (int y = c.y; y < c.y + gAxis::SIZE; ++y)
            for (int x = c.x; x < c.x + gAxis::SIZE; ++x) {
                const rgb p = shot.rgb(x, y);
                if (std::abs(p[0] - p[1]) < 14 && std::abs(p[1] - p[2]) < 14 && p[0] > 40 && p[0] < 215) {
                    ++n;
                    cx += static_cast<float>(x);
                    cy += static_cast<float>(y);
                }
            }
        if (n) {
            cx /= static_cast<float>(n);
            cy /= static_cast<float>(n);
        }
        return n;
    }
    // Each caption's centre lies on its projected anchor, moved only as far
    // as keeps the caption whole inside the square.
    void expectCaptionsOnAnchors(gAxis* gizmo)
    {
        for (int i = 0; i < 3; ++i) {
            GUI::label* caption = gizmo->captions[i];
            ASSERT_NE(caption, nullptr);
            const auto at = caption->getAbsolutePos();
            const point3f anchor = gizmo->anchorPixel(i);
            const auto base = gizmo->getAbsolutePos();
            const float w = caption->getWidth(), h = caption->getHeight(), size = gAxis::SIZE;
            const float x = std::clamp(anchor.x - w / 2, 0.0f, size - w);
            const float y = std::clamp(anchor.y - h / 2, 0.0f, size - h);
            EXPECT_NEAR(at.x, base.x + x, 1.5f) << gAxis::CAPTIONS[i];
            EXPECT_NEAR(at.y, base.y + y, 1.5f) << gAxis::CAPTIONS[i];
            EXPECT_GE(at.x, base.x) << gAxis::CAPTIONS[i];
            EXPECT_LE(at.x + w, base.x + size) << gAxis::CAPTIONS[i];
        }
    }
    // Where arrow `axis` points on the screen (window pixels, y up): from
    // the gizmo's centre to the middle of the pixels that this arrow alone
    // changes, the other two hidden.
    std::array<float, 2> arrowDirection(gAxis* gizmo, int axis)
    {
        auto showOnly = [&](int shown) {
            for (int i = 0; i < 3; ++i)
                for (MESH::POSTPROCESSING::triMesh* part : gizmo->axes[i])
                    part->disabled = shown >= 0 && i != shown;
        };
        showOnly(3); // none
        const pt::Capture without = shot();
        showOnly(axis);
        const pt::Capture with = shot("axisGizmoArrow" + std::to_string(axis));
        showOnly(-1); // all again
        const pixel c = corner(gizmo);
        float sx = 0, sy = 0;
        int n = 0;
        for (int y = c.y; y < c.y + gAxis::SIZE; ++y)
            for (int x = c.x; x < c.x + gAxis::SIZE; ++x) {
                const rgb a = without.rgb(x, y), b = with.rgb(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60) {
                    sx += static_cast<float>(x);
                    sy += static_cast<float>(y);
                    ++n;
                }
            }
        EXPECT_GT(n, 20) << "arrow " << axis << " draws nothing";
        const float half = gAxis::SIZE / 2.0f;
        return n ? std::array<float, 2>{sx / n - (c.x + half), sy / n - (c.y + half)} : std::array<float, 2>{0, 0};
    }
    // Each arrow points from the gizmo's centre towards its own caption and
    // along the model's axis as the work view shows it.
    void expectArrowsAtTheirCaptionsAndAlongTheModel(gAxis* gizmo, std::initializer_list<int> axes)
    {
        const auto cosine = [](std::array<float, 2> a, std::array<float, 2> b) {
            const float la = std::hypot(a[0], a[1]), lb = std::hypot(b[0], b[1]);
            return la > 0 && lb > 0 ? (a[0] * b[0] + a[1] * b[1]) / (la * lb) : 0.0f;
        };
        const float half = gAxis::SIZE / 2.0f;
        const pixel origin = project(window->workWindow, point3f(0, 0, 0));
        for (int i : axes) {
            SCOPED_TRACE(gAxis::CAPTIONS[i]);
            const std::array<float, 2> arrow = arrowDirection(gizmo, i);
            const point3f anchor = gizmo->anchorPixel(i);
            point3f unit(0, 0, 0);
            unit[i] = 10;
            const pixel along = project(window->workWindow, unit);
            const std::array<float, 2> model{
                static_cast<float>(along.x - origin.x), static_cast<float>(along.y - origin.y)};
            EXPECT_GT(cosine(arrow, {anchor.x - half, anchor.y - half}), 0.9f)
                << "the arrow points at " << arrow[0] << ", " << arrow[1] << ", its caption lies at " << anchor.x
                << ", " << anchor.y;
            EXPECT_GT(cosine(arrow, model), 0.9f) << "the arrow points at " << arrow[0] << ", " << arrow[1]
                                                  << ", the model's axis at " << model[0] << ", " << model[1];
        }
    }
    // The columns the caption of colour channel shows in: first and last.
    std::pair<int, int> captionColumns(const pt::Capture& shot, gAxis* gizmo, int channel)
    {
        const pixel c = corner(gizmo);
        int first = 1 << 20, last = -1;
        for (int y = c.y; y < c.y + gAxis::SIZE; ++y)
            for (int x = c.x; x < std::min(c.x + gAxis::SIZE, shot.width); ++x) {
                const rgb p = shot.rgb(x, y);
                bool ok = p[channel] > 120;
                for (int k = 0; k < 3; ++k)
                    if (k != channel)
                        ok = ok && p[k] < 90;
                if (ok) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        return {first, last};
    }
};

TEST_F(AxisGizmo, theCornerShowsGreyArrowsAndTheColouredCaptionsOnTheirAnchors)
{
    gAxis* gizmo = openGizmo();
    ASSERT_NE(gizmo, nullptr);
    EXPECT_TRUE(gizmo->shown.cV());
    // The scene as built: six grey flat-shaded meshes with vertex colours,
    // the settings' light colours.
    for (auto& axis : gizmo->axes)
        for (MESH::POSTPROCESSING::triMesh* part : axis) {
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(part->surfaceDisplayMode.cV(), 0u);
            EXPECT_TRUE(part->renderFlags.cV().isFlagSet(1));
            EXPECT_TRUE(part->renderFlags.cV().isFlagSet(8));
            EXPECT_EQ(part->vCol(0), gAxis::ARROW_GREY);
        }
    auto* light = gizmo->sceneController.getNodeAs<RENDERING::RENDERSTATE::lightstate>("light0");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->ambient, app->settings->lightAmbient);
    EXPECT_EQ(light->diffuse, app->settings->lightDiffuse);
    EXPECT_EQ(light->specular, app->settings->lightSpecular);

    // Bottom-right corner of the work view.
    const auto view = window->workWindow->getAbsolutePos();
    const pixel c = corner(gizmo);
    EXPECT_NEAR(c.x + gAxis::SIZE, view.x + window->workWindow->getWidth(), 2.0f);
    EXPECT_NEAR(c.y, view.y, 2.0f);

    const pt::Capture front = shot("axisGizmoFront");
    expectCaptionsOnAnchors(gizmo);
    // From the front x lies across the screen (mirrored: the X caption on
    // the right of the centre), y up, z towards the viewer.
    const point3f x = gizmo->anchorPixel(0), y = gizmo->anchorPixel(1), z = gizmo->anchorPixel(2);
    EXPECT_NEAR(y.x, 64, 2);
    EXPECT_GT(y.y, 100);
    EXPECT_NEAR(z.x, 64, 2);
    EXPECT_NEAR(z.y, 64, 2);
    EXPECT_NEAR(x.y, 64, 2);
    EXPECT_TRUE(x.x < 20 || x.x > 108) << x.x;
    EXPECT_GT(captionPixels(front, gizmo, 0), 15) << "red X-Axis";
    // "X-Axis" stands whole at the window's right edge: its letters span
    // nearly the caption's width and stop short of the last column.
    const auto [first, last] = captionColumns(front, gizmo, 0);
    EXPECT_LT(last, width() - 1);
    EXPECT_GE(last - first + 1, static_cast<int>(gizmo->captions[0]->getWidth()) - 6);
    EXPECT_GT(captionPixels(front, gizmo, 1), 15) << "green Y-Axis";
    EXPECT_GT(captionPixels(front, gizmo, 2), 15) << "blue Z-Axis";
    float gx = 0, gy = 0;
    EXPECT_GT(greyPixels(front, gizmo, gx, gy), 200) << "grey arrows";
    // Z points at the viewer: only X and Y have a direction on the screen.
    expectArrowsAtTheirCaptionsAndAlongTheModel(gizmo, {0, 1});
}

TEST_F(AxisGizmo, rotatingTheViewTurnsTheArrowsAndPanningOrZoomingDoesNot)
{
    gAxis* gizmo = openGizmo();
    ASSERT_NE(gizmo, nullptr);
    const pixel centre = centreOf(window->workWindow);
    auto captionAt = [&](int i) {
        const auto p = gizmo->captions[i]->getAbsolutePos();
        return std::make_pair(p.x, p.y);
    };
    const auto x0 = captionAt(0), y0 = captionAt(1), z0 = captionAt(2);
    float gx0 = 0, gy0 = 0;
    const int grey0 = greyPixels(shot(), gizmo, gx0, gy0);

    // A small pan (right drag) and a zoom out (wheel) move the models only.
    rightDrag({centre.x, centre.y}, {centre.x + 25, centre.y + 15});
    wheel({centre.x, centre.y}, -1);
    const pt::Capture panned = shot("axisGizmoPanned");
    EXPECT_EQ(captionAt(0), x0);
    EXPECT_EQ(captionAt(1), y0);
    EXPECT_EQ(captionAt(2), z0);
    float gx1 = 0, gy1 = 0;
    const int grey1 = greyPixels(panned, gizmo, gx1, gy1);
    EXPECT_NEAR(grey1, grey0, grey0 / 20 + 5);
    EXPECT_NEAR(gx1, gx0, 1.0f);
    EXPECT_NEAR(gy1, gy0, 1.0f);

    // A left drag across the view turns the trackball: the captions follow
    // the turned anchors and the arrows change.
    drag({centre.x - 150, centre.y - 40}, {centre.x + 150, centre.y + 60}, SDL_BUTTON_LEFT, 10);
    const pt::Capture turned = shot("axisGizmoTurned");
    expectCaptionsOnAnchors(gizmo);
    EXPECT_NE(captionAt(0), x0);
    EXPECT_NE(captionAt(2), z0);
    float gx2 = 0, gy2 = 0;
    greyPixels(turned, gizmo, gx2, gy2);
    EXPECT_GT(std::abs(gx2 - gx0) + std::abs(gy2 - gy0), 2.0f);
    expectArrowsAtTheirCaptionsAndAlongTheModel(gizmo, {0, 1, 2});
}

} // namespace
