/*
 * Implements the common part of a handle: its colours, the closest-point calculation used in
 * dragging, and the walks over its children. Picking passes the ray down the tree and sorts the
 * collected hits on the way back up, so a caller finds the nearest hit first. Update and render
 * wrap the node traversal in a push and a pop of the local transform, and the two calls must carry
 * the same apply flag.
 */
#include "engine/manipulators/manipulatorWidget.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderingContext.h"

#include <algorithm>
#include <cmath>

namespace VYR::MESH::EDITING::MANIPULATOR {

namespace {

// Re-applies a node's display mode so that its mesh switches follow it.
void reapplyDisplayMode(editMeshNode& node) { node.setDisplayMode(node.getDisplayMode()); }

} // namespace

// mesh and auxMesh are read out of the two nodes, which works because the header declares the
// nodes before these pointers; members are initialised in declaration order, so moving the
// pointers up would read nodes not yet constructed.
manipulatorWidget::manipulatorWidget() : mesh(meshNode.getEditMesh()), auxMesh(auxMeshNode.getEditMesh())
{
    active.V() = false;
    highlighted.V() = false;
    enabled.V() = true;
    activeColor.V() = CORE::color(0, 0, 0, 0);
    highlightColor.V() = CORE::color(0, 0, 0, 0);
    disabledColor.V() = CORE::color(0, 0, 0, 0);
    reapplyDisplayMode(meshNode);
    reapplyDisplayMode(auxMeshNode);
    color.V() = CORE::color(127, 127, 127, 255);
}

// The mesh pointers come from the newly copied nodes. Copying other.mesh instead would make edits
// to the copy change the original's shape.
manipulatorWidget::manipulatorWidget(const manipulatorWidget& other)
    : editableObject(other)
    , index(other.index)
    , localTransform(other.localTransform)
    , box(other.box)
    , points(other.points)
    , operation(other.operation)
    , tag(other.tag)
    , meshNode(other.meshNode)
    , auxMeshNode(other.auxMeshNode)
    , auxColor(other.auxColor)
    , worldTransform(other.worldTransform)
    , mesh(meshNode.getEditMesh())
    , auxMesh(auxMeshNode.getEditMesh())
    , center(other.center)
    , material(other.material)
    , label(other.label)
{
    highlighted.V() = other.highlighted.cV();
    enabled.V() = other.enabled.cV();
    color.V() = other.color.cV();
    activeColor.V() = other.activeColor.cV();
    highlightColor.V() = other.highlightColor.cV();
    disabledColor.V() = other.disabledColor.cV();
}

manipulatorWidget::~manipulatorWidget() = default;

void manipulatorWidget::setColor(const CORE::color& c)
{
    color = c;
    meshNode.setVertexColor(c);
}

void manipulatorWidget::setAuxColor(const CORE::color& c)
{
    auxColor = c;
    auxMeshNode.setVertexColor(c);
}

std::vector<manipulatorWidget*> manipulatorWidget::childWidgets() const
{
    std::vector<manipulatorWidget*> out;
    // Slaves of other types fail the cast and are skipped. The list is built anew on each call, so
    // it does not follow later changes to the links.
    for (SYSTEM::linker* l : getSlaves())
        if (auto* w = dynamic_cast<manipulatorWidget*>(l))
            out.push_back(w);
    return out;
}

void manipulatorWidget::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    for (manipulatorWidget* w : childWidgets()) {
        // intersectRay takes its ray by non-const reference, so each child gets a fresh copy and
        // cannot alter what its siblings or the sort below see.
        MATH::ray3<float> copy = ray;
        w->intersectRay(copy, hits);
    }
    sortHitPoints(ray, hits);
}

void manipulatorWidget::sortHitPoints(const MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    const point3f origin = ray.origin;
    // The sort is stable, so hits at equal distance keep the order in which they were added.
    std::stable_sort(hits.begin(), hits.end(), [&origin](const hitPoint& a, const hitPoint& b) {
        return (a.point - origin).squaredLength() < (b.point - origin).squaredLength();
    });
}

bool manipulatorWidget::closestPointToRay(MATH::line3<float>& line, MATH::ray3<float>& ray, float& s)
{
    // Solves [[-u·u, u·v], [u·v, -v·v]] (s, t) = ((P-Q)·u, (Q-P)·v) for the
    // parameters of the closest points of the line P + s·u and the ray's line
    // Q + t·v, in double precision.
    using point3d = MATH::point3<double>;
    const point3d P(line.origin.x, line.origin.y, line.origin.z);
    const point3d u(line.direction.x, line.direction.y, line.direction.z);
    const point3d Q(ray.origin.x, ray.origin.y, ray.origin.z);
    const point3d v(ray.direction.x, ray.direction.y, ray.direction.z);
    const double uu = u.dot(u), vv = v.dot(v), uv = u.dot(v);
    // The determinant is uu·vv·sin² of the angle between the directions, so the cutoff scaled by
    // uu·vv does not depend on their lengths and rejects angles below about 3.2e-5 radians. A zero
    // direction gives 0 <= 0 and is rejected too.
    MATH::matrix2<double> m(-uu, uv, uv, -vv);
    // Nearly parallel directions leave only rounding noise in the
    // determinant: treat them as parallel.
    if (std::fabs(m.determinant()) <= 1e-9 * uu * vv || !m.invert())
        return false;
    const point3d pq = P - Q;
    // Example: the line through (0,0,0) along (1,0,0) and a ray from (3,1,5) along (0,0,-1) give
    // pq = (-3,-1,-5), rhs = (-3,-5) and the matrix -1 times the identity, hence s = 3 and t = 5.
    MATH::point2<double> rhs(pq.dot(u), -pq.dot(v)), st;
    m.transformVec(rhs, st);
    // A negative t still counts as success; the point overload then yields the line's origin.
    s = st.y < 0.0 ? 0.0f : static_cast<float>(st.x);
    return true;
}

bool manipulatorWidget::closestPointToRay(MATH::line3<float>& line, MATH::ray3<float>& ray, point3f& p)
{
    float s = 0;
    if (!closestPointToRay(line, ray, s))
        return false;
    p = line.origin + line.direction * s;
    return true;
}

CORE::color manipulatorWidget::stateColor(bool useDisabled) const
{
    // The order of the tests is the priority: a widget that is both highlighted and disabled shows
    // highlightColor.
    if (highlighted.cV())
        return highlightColor.cV();
    if (active.cV())
        return activeColor.cV();
    if (enabled.cV() || !useDisabled)
        return color.cV();
    return disabledColor.cV();
}

void manipulatorWidget::pushLocal(RENDERING::renderingContext* ctx, bool apply)
{
    matrix4f current;
    ctx->getTransformStack()->getCurrentTransformState(current);
    RENDERING::transformState combined;
    // The local matrix stands on the left, so it acts on a point first and the parent's transform
    // follows.
    combined.initWorldMatrix(localTransform.world().cV() * current);
    ctx->getTransformStack()->pushTransformState(combined, apply);
}

void manipulatorWidget::update(RENDERING::renderingContext* ctx, SYSTEM::updateContext* uctx)
{
    if (!ctx || !ctx->getTransformStack()) {
        SG::node::update(ctx, uctx);
        return;
    }
    pushLocal(ctx, false);
    SG::node::update(ctx, uctx);
    ctx->getTransformStack()->popTransformState(false);
}

void manipulatorWidget::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV() || !ctx || !ctx->getTransformStack())
        return;
    pushLocal(ctx, true);
    // Must be read after the push and before the children render, while the renderer's current
    // transform is this widget's own. A hidden widget returned earlier and keeps its previous
    // value.
    if (ctx->getRenderer())
        worldTransform = ctx->getRenderer()->getCurrentTransformState();
    SG::node::render(ctx);
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
