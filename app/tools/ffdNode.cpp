/*
 * Deforms meshes through a lattice of control points that are shown and dragged as spheres. A draw
 * captures the transform, camera and viewport, and lays out the lattice when rebuild is set;
 * picking and dragging between draws rely on those captured states. A drag moves one control
 * point, then recomputes the mesh vertices from the rest positions taken at layout. A draw with
 * meshes therefore has to precede a drag, and vertex changes made elsewhere after layout are
 * overwritten by the next deformation unless rebuild is set first.
 */
#include "app/tools/ffdNode.h"

#include "engine/editing/editMeshNode.h"
#include "engine/math/matrix4.h"
#include "engine/math/point4.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

using VYR::MATH::matrix4;
using VYR::MATH::point4;

namespace {

// Built at compile time. Lattice degrees stop at 5, so the entries the deformation uses, up to 5!
// = 120, are exact in float.
constexpr std::array<float, 16> factorials = [] {
    std::array<float, 16> f{};
    f[0] = 1.0f;
    for (int n = 1; n < 16; ++n)
        f[n] = f[n - 1] * float(n);
    return f;
}();

int clampDegree(int d) { return std::clamp(d, 1, ffdNode::MAX_DEGREE); }

// x^e with 0^0 = 1.
float power(float x, int e)
{
    float r = 1.0f;
    for (int k = 0; k < e; ++k)
        r *= x;
    return r;
}

// (x - x0) / dx on one axis; 0 on an axis of length 0 (a flat box: every
// point lies at coordinate 0 on it).
float coordinate(float offset, float length) { return length != 0.0f ? offset / length : 0.0f; }

} // namespace

// Has to be defined here, where editMeshNode is a complete type; the header only forward-declares
// it, and deleting an incomplete type is undefined.
ffdNode::controlPointHandle::~controlPointHandle() { delete sphere; }

ffdNode::ffdNode(int degreeS, int degreeT, int degreeU) { setDegrees(degreeS, degreeT, degreeU); }

ffdNode::~ffdNode() = default;

void ffdNode::setDegrees(int s, int t, int u) { degrees = {clampDegree(s), clampDegree(t), clampDegree(u)}; }

float ffdNode::factorial(int n) { return factorials[std::clamp(n, 0, 15)]; }

float ffdNode::bernstein(int i, int n, float x)
{
    // For i = 1, n = 3 the factor is 6 / (1 * 2) = 3, so x = 0.5 gives 3 * 0.5 * 0.25 = 0.375.
    const float binom = factorial(n) / (factorial(i) * factorial(n - i));
    return binom * power(x, i) * power(1.0f - x, n - i);
}

void ffdNode::update(VYR::RENDERING::renderingContext* ctx, VYR::SYSTEM::updateContext* uctx)
{
    VYR::SG::node::update(ctx, uctx);
}

void ffdNode::render(VYR::RENDERING::renderingContext* ctx)
{
    VYR::RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (r && !meshes.empty() && isVisible()) {
        // Kept as members because mouse drags arrive between draws and convert window coordinates
        // with these states.
        placement = r->getCurrentTransformState();
        camera = r->getCurrentCameraState();
        viewport = r->getCurrentViewportState();
        if (rebuild)
            layOut();
        for (int i = 0; i <= degrees[0]; ++i)
            for (int j = 0; j <= degrees[1]; ++j)
                for (int k = 0; k <= degrees[2]; ++k)
                    if (editMeshNode* sphere = handles[handleIndex(i, j, k)].sphere)
                        sphere->render(ctx);
    }
    VYR::SG::node::render(ctx);
}

void ffdNode::layOut()
{
    // Rest positions are read from the meshes as they are now. A new layout after a deformation
    // therefore makes the deformed shape the new rest shape and puts the control points back on a
    // regular grid.
    rest.assign(meshes.size(), {});
    point3f lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (std::size_t m = 0; m < meshes.size(); ++m) {
        const editMeshNode* mesh = meshes[m];
        std::vector<point3f>& positions = rest[m];
        positions.resize(mesh->vn());
        for (unsigned v = 0; v < mesh->vn(); ++v) {
            const point3f& p = mesh->vPos(v);
            positions[v] = p;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[a]);
                hi[a] = std::max(hi[a], p[a]);
            }
        }
    }
    // Cleared before the empty check, so meshes without vertices don't repeat the layout at each
    // draw; once they have vertices, rebuild has to be set again.
    rebuild = false;
    if (lo.x > hi.x) // no vertex at all: nothing to lay a lattice around
        return;
    origin = lo;
    extent = hi - lo;
    axisS = point3f(extent.x, 0, 0);
    axisT = point3f(0, extent.y, 0);
    axisU = point3f(0, 0, extent.z);
    // A box of 40 x 20 x 10 gets spheres of radius 2.
    layOutControlPoints(std::max({extent.x, extent.y, extent.z}) / 20.0f);
}

void ffdNode::layOutControlPoints(float radius)
{
    const int l = degrees[0], m = degrees[1], n = degrees[2];
    for (int i = 0; i <= l; ++i)
        for (int j = 0; j <= m; ++j)
            for (int k = 0; k <= n; ++k) {
                controlPointHandle& h = handles[handleIndex(i, j, k)];
                // Degrees are at least 1, so the divisions are defined; degree 3 puts points at 0,
                // 1/3, 2/3 and 1 of the extent. With this even spacing the Bernstein sum
                // reproduces its input, so an untouched lattice leaves the vertices in place,
                // apart from rounding.
                const point3f p(origin.x + float(i) / float(l) * extent.x, origin.y + float(j) / float(m) * extent.y,
                    origin.z + float(k) / float(n) * extent.z);
                if (!h.sphere)
                    h.sphere = new editMeshNode();
                h.sphere->makeSphere(16, 16);
                // Vectors multiply from the left, so the scale applies first and doesn't stretch
                // the translation.
                h.sphere->transform(matrix4<float>::getScale(radius, radius, radius) * matrix4<float>::getTranslate(p));
                h.sphere->setVertexColor(h.color);
                h.position = p;
            }
}

void ffdNode::placeSphere(controlPointHandle& h, const point3f& p)
{
    if (!h.sphere)
        return;
    // The position is baked into the sphere's vertices, so the move first takes the current centre
    // back to the origin and then goes to p.
    const point3f centre = h.sphere->getEditMesh()->getCenter();
    h.sphere->transform(matrix4<float>::getTranslate(-centre) * matrix4<float>::getTranslate(p));
}

bool ffdNode::pickControlPoint(const ray& r)
{
    // Reset first, so that a miss leaves picked false and moveControlPoint does nothing.
    pickedI = pickedJ = pickedK = -1;
    for (int i = 0; i <= degrees[0]; ++i)
        for (int j = 0; j <= degrees[1]; ++j)
            for (int k = 0; k <= degrees[2]; ++k) {
                const controlPointHandle& h = handles[handleIndex(i, j, k)];
                if (!h.sphere)
                    continue;
                point3f hit;
                std::uint32_t face = 0;
                if (h.sphere->getEditMesh()->intersectRay(r, hit, face)) {
                    pickedI = i;
                    pickedJ = j;
                    pickedK = k;
                    break; // the first hit of this row; later rows may replace it
                }
            }
    picked = pickedI >= 0 && pickedJ >= 0 && pickedK >= 0;
    return picked;
}

ffdNode::point3f ffdNode::windowToNode(float x, float y, float z) const
{
    const float w = float(viewport.computedWidth.cV()), h = float(viewport.computedHeight.cV());
    // Maps pixels and depth to -1 .. 1: in a viewport 800 wide, x = 400 becomes 0 and x = 800
    // becomes 1.
    const point4<float> ndc(2.0f * x / w - 1.0f, 2.0f * y / h - 1.0f, 2.0f * z - 1.0f, 1.0f);
    // Inverts world * view * projection, hence the reversed order of the factors.
    const matrix4<float> inverse
        = camera.proj().cV().getInverse() * camera.view().cV().getInverse() * placement.world().cV().getInverse();
    const point4<float> q = ndc * inverse;
    if (q.w != 0.0f)
        return point3f(q.x / q.w, q.y / q.w, q.z / q.w);
    return point3f(q.x, q.y, q.z);
}

ffdNode::point3f ffdNode::nodeToWindow(const point3f& p) const
{
    const float w = float(viewport.computedWidth.cV()), h = float(viewport.computedHeight.cV());
    point4<float> q
        = point4<float>(p.x, p.y, p.z, 1.0f) * (placement.world().cV() * camera.view().cV() * camera.proj().cV());
    if (q.w != 0.0f)
        q = point4<float>(q.x / q.w, q.y / q.w, q.z / q.w, 1.0f);
    return point3f(w * (q.x + 1.0f) * 0.5f, h * (q.y + 1.0f) * 0.5f, (q.z + 1.0f) * 0.5f);
}

void ffdNode::moveControlPoint(int x, int y)
{
    if (!picked)
        return;
    controlPointHandle& h = handles[handleIndex(pickedI, pickedJ, pickedK)];
    const point3f p = h.position;
    // The point's own window depth is reused for the new position, because the mouse supplies only
    // x and y. The control point itself goes to the cursor, without keeping the offset at which
    // the sphere was grabbed.
    const point3f s = nodeToWindow(p);
    const point3f moved = windowToNode(float(x), float(y), s.z);
    placeSphere(h, moved);
    h.position = moved;
    std::ostringstream line;
    line << "control point: " << moved.x << ", " << moved.y << ", " << moved.z;
    VYR::SYSTEM::consoleLine(line.str());
    std::ostringstream diff;
    diff << "diff vec len: " << (moved - p).length();
    VYR::SYSTEM::consoleLine(diff.str());
    deform();
}

void ffdNode::setControlPoint(int i, int j, int k, const point3f& p)
{
    if (i < 0 || j < 0 || k < 0 || i > degrees[0] || j > degrees[1] || k > degrees[2])
        return;
    controlPointHandle& h = handles[handleIndex(i, j, k)];
    placeSphere(h, p);
    h.position = p;
    deform();
}

ffdNode::point3f ffdNode::latticeCoordinates(const point3f& X) const
{
    // The lattice is axis-aligned (S, T, U along x, y, z), where the
    // cross-product form of Sederberg and Parry reduces to one division per
    // axis; it would also make every coordinate 0/0 once one axis is flat.
    const point3f d = X - origin;
    // With origin.x = 10 and axisS.x = 40, a vertex at x = 20 gets s = 0.25.
    return point3f(coordinate(d.x, axisS.x), coordinate(d.y, axisT.y), coordinate(d.z, axisU.z));
}

ffdNode::point3f ffdNode::deformedPosition(const point3f& X) const
{
    const point3f c = latticeCoordinates(X);
    const int l = degrees[0], m = degrees[1], n = degrees[2];
    // The weights depend on one axis each, so computing them up front takes 12 evaluations per
    // vertex at degree 3 instead of some for each of the 64 control points.
    float bs[MAX_POINTS], bt[MAX_POINTS], bu[MAX_POINTS];
    for (int i = 0; i <= l; ++i)
        bs[i] = bernstein(i, l, c.x);
    for (int j = 0; j <= m; ++j)
        bt[j] = bernstein(j, m, c.y);
    for (int k = 0; k <= n; ++k)
        bu[k] = bernstein(k, n, c.z);
    point3f result(0, 0, 0);
    for (int i = 0; i <= l; ++i) {
        point3f sumJ(0, 0, 0);
        for (int j = 0; j <= m; ++j) {
            point3f sumK(0, 0, 0);
            for (int k = 0; k <= n; ++k)
                sumK += handles[handleIndex(i, j, k)].position * bu[k];
            sumJ += sumK * bt[j];
        }
        result += sumJ * bs[i];
    }
    return result;
}

void ffdNode::deform()
{
    for (std::size_t m = 0; m < meshes.size() && m < rest.size(); ++m) {
        editMeshNode* mesh = meshes[m];
        const std::vector<point3f>& positions = rest[m];
        {
            editMeshNode::editLock guard(*mesh);
            // Guards against a vertex count that changed since layout: vertices without a rest
            // position stay where they are.
            const unsigned count = std::min<unsigned>(mesh->vn(), unsigned(positions.size()));
            for (unsigned v = 0; v < count; ++v)
                mesh->vPos(v) = deformedPosition(positions[v]);
        }
        // The identity transform recomputes face and vertex normals, boxes
        // and trees and hands the stale GPU copy back.
        mesh->transform(matrix4<float>());
    }
}

void ffdNode::onRightMouseButtonDragEnter(int x, int y, ray& r)
{
    // Remembers whether the drag began on a sphere; the later drag events carry no ray and are
    // ignored if it did not.
    dragging = pickControlPoint(r);
    if (dragging)
        moveControlPoint(x, y);
}

void ffdNode::onRightMouseButtonDrag(int x, int y)
{
    if (dragging)
        moveControlPoint(x, y);
}

void ffdNode::onRightMouseButtonDragLeave(int, int) { dragging = false; }
