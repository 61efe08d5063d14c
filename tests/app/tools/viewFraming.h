// How a tool view frames its models, read from the screen: the box of the
// pixels the models cover in the view, and the box a fit of one set of
// vertices alone fills, worked out from the vertices themselves (their
// bounding box moved to the origin and scaled to a diagonal of 0.5, seen
// through the view's camera).
#pragma once

#include "tests/app/tools/toolTestSupport.h"

#include "app/frame/gAxis.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ostream>
#include <vector>

namespace toolTesting {

// A box of window pixels (origin lower left), edges included.
struct pixelBox {
    int left = INT_MAX, bottom = INT_MAX, right = INT_MIN, top = INT_MIN;

    bool empty() const { return left > right || bottom > top; }
    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    int width() const { return right - left + 1; }
    int height() const { return top - bottom + 1; }
    double centreX() const { return (left + right) * 0.5; }
    double centreY() const { return (bottom + top) * 0.5; }
};

inline std::ostream& operator<<(std::ostream& out, const pixelBox& b)
{
    return out << "x " << b.left << ".." << b.right << ", y " << b.bottom << ".." << b.top;
}

// The view's drawing area in window pixels.
inline pixelBox drawingArea(gwAppWindowInterface* view)
{
    const VYR::RENDERING::renderingContext* c = view->getRenderingContext();
    pixelBox area;
    area.add(c->x.cV(), c->y.cV());
    area.add(c->x.cV() + static_cast<int>(c->width.cV()) - 1, c->y.cV() + static_cast<int>(c->height.cV()) - 1);
    return area;
}

// The pixels of the view's drawing area that stand apart from the
// background: more than tolerance in some channel from the background at
// both ends of their row (the background runs from the area's left to its
// right edge, the models lie well inside). The axis gizmo's square in the
// corner is left out.
inline pixelBox modelPixels(const pt::Capture& shot, gwAppWindowInterface* view, int tolerance = 24)
{
    const pixelBox area = drawingArea(view);
    pixelBox gizmo;
    if (VYR::GUI::widget* g = view->axisGizmo) {
        const auto at = g->getAbsolutePos();
        gizmo.add(static_cast<int>(at.x) - 2, static_cast<int>(at.y) - 2);
        gizmo.add(static_cast<int>(at.x + g->getWidth()) + 2, static_cast<int>(at.y + g->getHeight()) + 2);
    }
    pixelBox out;
    for (int y = area.bottom + 2; y <= area.top - 2; ++y) {
        const rgb left = shot.rgb(area.left + 2, y), right = shot.rgb(area.right - 2, y);
        for (int x = area.left + 2; x <= area.right - 2; ++x) {
            if (x >= gizmo.left && x <= gizmo.right && y >= gizmo.bottom && y <= gizmo.top)
                continue;
            const rgb p = shot.rgb(x, y);
            if (!near(p, left, tolerance) && !near(p, right, tolerance))
                out.add(x, y);
        }
    }
    return out;
}

// The box the corners of the vertices' bounding box fill in the view when
// fitted alone: the box's centre at the origin, its diagonal 0.5 (x
// mirrored, which leaves the centred box as it is), through the camera's
// view and projection onto the drawing area.
inline pixelBox fittedAlone(gwAppWindowInterface* view, const std::vector<point3f>& vertices)
{
    point3f lo = vertices.front(), hi = vertices.front();
    for (const point3f& v : vertices) {
        lo = point3f(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
        hi = point3f(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
    }
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const double k = 0.5 / std::sqrt(dx * dx + dy * dy + dz * dz);
    const pixelBox area = drawingArea(view);
    const VYR::RENDERING::cameraState& camera = view->camera->getTrackballCamera();
    VYR::RENDERING::RENDERSTATE::viewportstate viewport(
        0, 0, area.width(), area.height(), false, VYR::RENDERING::RENDERSTATE::viewportstate::VIEWPORT_FREE);
    pixelBox out;
    for (int corner = 0; corner < 8; ++corner) {
        const point3f p(static_cast<float>((corner & 1 ? 0.5 : -0.5) * dx * k),
            static_cast<float>((corner & 2 ? 0.5 : -0.5) * dy * k),
            static_cast<float>((corner & 4 ? 0.5 : -0.5) * dz * k));
        point3f at;
        VYR::RENDERING::renderer::project(matrix4f(), camera.view().cV(), camera.proj().cV(), viewport, p, at);
        out.add(area.left + static_cast<int>(std::lround(at.x)), area.bottom + static_cast<int>(std::lround(at.y)));
    }
    return out;
}

// The models' pixels lie inside the fitted box (slack pixels for the
// raster and the outline) and reach most of it across and up: what a fit of
// those vertices alone shows, centred in the view.
inline ::testing::AssertionResult framedAsAlone(const pixelBox& seen, const pixelBox& fitted, int slack = 3)
{
    if (seen.empty())
        return ::testing::AssertionFailure() << "no model in the view";
    if (seen.left < fitted.left - slack || seen.right > fitted.right + slack || seen.bottom < fitted.bottom - slack
        || seen.top > fitted.top + slack)
        return ::testing::AssertionFailure() << "models at " << seen << " leave the fitted box " << fitted;
    if (seen.width() < fitted.width() * 3 / 4 || seen.height() < fitted.height() * 3 / 4)
        return ::testing::AssertionFailure() << "models at " << seen << " fill little of the fitted box " << fitted;
    return ::testing::AssertionSuccess();
}

} // namespace toolTesting
