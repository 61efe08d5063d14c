/*
 * Edits a border polyline, treated as a closed loop, on the side walls of a base solid, one mouse
 * drag at a time. The press settles what the drag does, trying in order a visible arrow, an
 * existing control point and a new stroke on the wall. Later drag steps follow that choice through
 * selectedHandle, dragState and strokeArmed, and the release ends it. Every mesh face but the last
 * is a wall, so a face index also indexes the wall planes, and neighbouring walls have
 * neighbouring indices that wrap round.
 */
#include "engine/cad/virtualBaseBorderModifier.h"

#include "engine/editing/editMeshNode.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace VYR::ORTHOENGINE {

using VYR::MESH::EDITING::editMeshNode;

namespace {

// The wall mesh the border lies on: the polyline's first mesh.
editMeshNode* wallOf(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor* p)
{
    // Null also when the first mesh is not an editMeshNode, so callers need only one test.
    return p && !p->meshes.empty() ? dynamic_cast<editMeshNode*>(p->meshes.front()) : nullptr;
}

struct wallPlane {
    point3f normal;   // unit, from the face's first three corners
    float offset = 0; // normal . centroid
};

// The walls, faces 0 .. F - 2 of the mesh (the last face is the base's back
// face), as planes in the node's model coordinates.
std::vector<wallPlane> wallPlanes(const editMeshNode& node)
{
    const VYR::MESH::editMesh& m = *node.getEditMesh();
    const VYR::MATH::matrix4<float> toModel = node.getTransformMatrix();
    std::vector<wallPlane> walls;
    const std::uint32_t count = m.polygonCount();
    // Written as f + 1 < count because count is unsigned: count - 1 would wrap to a huge bound on
    // an empty mesh.
    for (std::uint32_t f = 0; f + 1 < count; ++f) {
        const auto& polygon = m.getPolygon(f);
        std::vector<point3f> corners;
        for (std::uint32_t k = 0; k < polygon.cornerCount; ++k)
            corners.push_back(m.getVertexPosition(m.fv[polygon.firstCorner + k].vertex) * toModel);
        wallPlane w;
        if (corners.size() >= 3) {
            w.normal = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
            w.normal.normalize();
            point3f centre(0, 0, 0);
            for (const auto& c : corners)
                centre += c;
            centre = centre * (1.0f / static_cast<float>(corners.size()));
            w.offset = w.normal.dot(centre);
        }
        // Pushed even for a face with fewer than three corners, so that walls[f] stays the plane
        // of face f.
        walls.push_back(w);
    }
    return walls;
}

// Distance of p from the line where wall i meets the next wall; FLT_MAX
// when the two walls are parallel.
float distanceFromCorner(const std::vector<wallPlane>& walls, std::size_t i, const point3f& p)
{
    const wallPlane& a = walls[i];
    const wallPlane& b = walls[(i + 1) % walls.size()];
    const point3f along = a.normal.cross(b.normal);
    const float det = along.squaredLength();
    // For unit normals det is the squared sine of the angle between the walls. The negated test
    // also rejects a NaN.
    if (!(det > 1e-12f))
        return FLT_MAX;
    // The point on both planes nearest the origin. Planes x = 3 and y = 4 give along (0, 0, 1),
    // det 1 and onBoth (3, 4, 0); p = (6, 8, 5) is then 5 from the line, its z playing no part.
    const point3f onBoth = (b.normal.cross(along) * a.offset + along.cross(a.normal) * b.offset) * (1.0f / det);
    return (p - onBoth).cross(along).length() / std::sqrt(det);
}

// A zero counts as neither side, so a point lying exactly on the cutting plane never forms a
// crossing.
bool opposite(float a, float b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

} // namespace

virtualBaseBorderModifier::virtualBaseBorderModifier(int handleCount)
{
    // The arrows start hidden and inactive at the origin, and use the default handleAxis because
    // an owner can change it only after construction.
    for (int i = 0; i < handleCount; ++i) {
        borderHandles.push_back(std::make_unique<arrowManipulator>(point3f(0, 0, 0), handleAxis * 10.0f, 10.0f));
        borderHandles.back()->visible = false;
        borderHandles.back()->active = false;
    }
    addWhileDragging.V() = false;
    active.V() = true;
}

virtualBaseBorderModifier::~virtualBaseBorderModifier() = default;

void virtualBaseBorderModifier::set(polylineDescriptor* descriptor)
{
    polylineControlPointPositionModifier::set(descriptor);
}

void virtualBaseBorderModifier::render(VYR::RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    polylineControlPointPositionModifier::render(ctx, std::vector<unsigned char>());
    if (showHandles.cV())
        for (auto& h : borderHandles)
            if (h->visible.cV())
                h->render(ctx);
    const polylineDescriptor* p = get();
    // The curve is refreshed on each visible render, but with three points or fewer it keeps its
    // previous shape.
    if (p && p->controlPoints.size() > 3) {
        std::vector<point3f> points;
        for (const auto& cp : p->controlPoints)
            points.push_back(cp.position);
        borderCurve.init(points, {}, {}, true);
        ++curveRebuilds;
    }
}

void virtualBaseBorderModifier::intersectRay(ray& r, std::vector<hitPoint>& hits)
{
    if (!active.cV())
        return;
    const std::size_t before = hits.size();
    if (showHandles.cV())
        for (auto& h : borderHandles) {
            if (!h->visible.cV())
                continue;
            h->intersectRay(r, hits);
            // An arrow that is hit hides the border from this ray: the first arrow to add a hit
            // ends the search, so arrows win over control points.
            if (hits.size() != before)
                return;
        }
    polylineControlPointPositionModifier::intersectRay(r, hits);
}

void virtualBaseBorderModifier::onMouseMove(int x, int y, ray& r)
{
    // Moves reach hidden arrows too, and unlike the drag handlers this one checks neither locked
    // nor active.
    for (auto& h : borderHandles)
        h->onMouseMove(x, y, r);
    polylineControlPointPositionModifier::onMouseMove(x, y, r);
}

void virtualBaseBorderModifier::onMouseDragEnter(int x, int y, ray& r)
{
    if (locked || !active.cV())
        return;
    // Cleared here, at the next press, because the release leaves handleDragActive as it was.
    handleDragActive = false;
    selectedHandle = -1;
    if (showHandles.cV())
        for (std::size_t i = 0; i < borderHandles.size(); ++i) {
            arrowManipulator& h = *borderHandles[i];
            if (!h.visible.cV())
                continue;
            h.onMouseDragEnter(x, y, r);
            if (h.isDragging()) {
                handleDragActive = true;
                selectedHandle = static_cast<int>(i);
                return;
            }
        }
    // A picked point sets dragState to 1 and ends the press below; with 0 the press may still
    // become a stroke.
    dragState = startPicking(x, y, r) ? 1 : 0;
    strokeArmed = false;
    polylineEditState = 0;
    if (dragState.cV() >= 1)
        return;
    polylineDescriptor* p = get();
    auto* wall = p && !p->meshes.empty() ? dynamic_cast<editMeshNode*>(p->meshes.front()) : nullptr;
    bool hit = false;
    if (wall) {
        point3f at;
        unsigned face = 0;
        hit = wall->getRayIntersect(r, at, face);
        if (hit) {
            strokeStart = at;
            strokeFace = face;
        }
    }
    // With handleAxis (0, 0, 1) and axisOrigin at zero, a hit at z = -5 gives -5 and arms the
    // stroke, while z = -0.5 is too close to the plane between the arches. An unarmed press leaves
    // the later drag steps without effect on the points.
    strokeArmed = hit && handleAxis.dot(strokeStart - axisOrigin) < -1.0f;
    VYR::SYSTEM::consoleLine(hit ? "1" : "0");
    VYR::SYSTEM::consoleLine(strokeArmed ? "1" : "0");
    if (strokeArmed)
        insertStrokePoint(strokeStart, strokeFace);
}

// Tries three cases in turn: border segments on wall f that pass h, then the wall's nearest border
// point, then a search over the other walls. Success is read from the growth of the point list, so
// a refused insertion counts as none.
bool virtualBaseBorderModifier::insertStrokePoint(const point3f& h, unsigned f)
{
    polylineDescriptor* p = get();
    const editMeshNode* wall = wallOf(p);
    const std::vector<wallPlane> walls = wall ? wallPlanes(*wall) : std::vector<wallPlane>();
    polylineEditState = 1;
    const auto N = static_cast<unsigned>(walls.size());
    // Also refuses the last face, which has no wall plane, and any face when there is no wall
    // mesh, since N is then 0.
    if (!p || f >= N)
        return false;
    auto& cps = p->controlPoints;
    // Inserts h between the neighbours a and b; whether it went in.
    auto between = [&](unsigned a, unsigned b) {
        const std::size_t before = cps.size();
        addControlPointBetween(h, f, 0, a, b);
        return cps.size() != before;
    };
    // The cutting plane through h across the wall, facing along the stroke.
    point3f n = walls[f].normal.cross(handleAxis);
    n.normalize();
    if ((h - strokeStart).dot(n) < 0)
        n = -n;
    // Signed distance of point k from h along the wall, height ignored. For wall normal (1, 0, 0)
    // and axis (0, 0, 1), n is (0, -1, 0); with h at y = 10, points at y = 14 and y = 6 give -4
    // and 4, so h belongs between them.
    auto s = [&](unsigned k) { return (cps[k].position - h).dot(n); };

    // Border points on the wall on either side of the plane take h between them.
    bool inserted = false;
    unsigned nearest = NONE;
    float best = FLT_MAX;
    for (unsigned i = 0; i < cps.size(); ++i) {
        if (cps[i].faceIndex != f)
            continue;
        // Size and neighbours are taken afresh on each pass, since an insertion in the previous
        // one lengthens the list.
        const auto m = static_cast<unsigned>(cps.size());
        const unsigned next = (i + 1) % m, prev = (i + m - 1) % m;
        const float si = s(i);
        if (std::fabs(si) < best) {
            best = std::fabs(si);
            nearest = i;
        }
        if (m < 2)
            continue;
        if (cps[next].faceIndex == f && opposite(si, s(next)))
            inserted = between(i, next) || inserted;
        else if (cps[prev].faceIndex == f && opposite(si, s(prev)))
            inserted = between(prev, i) || inserted;
    }
    if (inserted)
        return true;
    const auto m = static_cast<unsigned>(cps.size());
    if (m < 2)
        return false;

    // One border point on the wall: h goes towards the neighbouring wall on
    // its side of that point.
    if (nearest != NONE) {
        const unsigned c = nearest, prev = (c + m - 1) % m, next = (c + 1) % m;
        auto isBefore = [&](unsigned face) { return face == (f + N - 1) % N || face + 1 == f; };
        auto isAfter = [&](unsigned face) { return face == (f + 1) % N || face == f + 1; };
        // Measured from the corner with wall f + 1: if h is 30 away and the border point 12, h
        // lies towards wall f - 1 and goes next to a neighbour there. Two FLT_MAX distances
        // compare as not greater and take the other branch.
        if (distanceFromCorner(walls, f, h) > distanceFromCorner(walls, f, cps[c].position)) {
            if (isBefore(cps[prev].faceIndex))
                return between(prev, c);
            if (isBefore(cps[next].faceIndex))
                return between(c, next);
        } else {
            if (isAfter(cps[next].faceIndex))
                return between(c, next);
            if (isAfter(cps[prev].faceIndex))
                return between(prev, c);
        }
        return false;
    }

    // No border point on the wall: h goes into the first segment that
    // crosses it, searching the walls backwards from the previous one.
    const unsigned t = (f + 1) % N, u = (f + N - 1) % N;
    // Tells whether a face lies beyond wall f, seen from the walls before it. With N = 7 and f =
    // 3, t is 4 and u is 2, so faces 4 and up qualify and the search visits walls 2, 1, 0, 6, 5,
    // 4. With f = 6, t is 0 and only face 0 qualifies.
    auto across = [&](unsigned face) { return t >= u ? face >= t : face <= t; };
    for (unsigned w = u; w != f; w = (w + N - 1) % N)
        for (unsigned i = 0; i < cps.size(); ++i) {
            if (cps[i].faceIndex != w)
                continue;
            const auto count = static_cast<unsigned>(cps.size());
            const unsigned q = (i + count - 1) % count, r = (i + 1) % count;
            if (across(cps[q].faceIndex)) {
                if (between(q, i))
                    return true;
            } else if (across(cps[r].faceIndex) && between(i, r)) {
                return true;
            }
        }
    return false;
}

void virtualBaseBorderModifier::strokeTo(ray& r)
{
    polylineDescriptor* p = get();
    const unsigned c = p ? p->current() : NONE;
    editMeshNode* wall = wallOf(p);
    if (c == NONE || !wall)
        return;
    point3f hit;
    unsigned face = 0;
    if (!wall->getRayIntersect(r, hit, face))
        return;
    auto& cps = p->controlPoints;
    // Hits closer than minPointDistance to the current point add nothing, which keeps slow strokes
    // from crowding the border.
    if ((hit - cps[c].position).length() < minPointDistance.cV())
        return;
    // Tags that survive renumbering: the mesh index past the real meshes.
    const auto tag = static_cast<unsigned>(p->meshes.size()) + 1;
    const unsigned cut = tag + 1;
    auto find = [&](unsigned mark) {
        for (unsigned k = 0; k < cps.size(); ++k)
            if (cps[k].meshIndex == mark)
                return k;
        return NONE;
    };
    const unsigned oldMesh = cps[c].meshIndex;
    // The insertion may shift indices, so the old point is marked here and looked up again
    // afterwards.
    cps[c].meshIndex = tag;
    if (!insertStrokePoint(hit, face))
        return;
    const unsigned old = find(tag);
    const unsigned added = p->current();
    // The new point is taken to be the current one after the insertion; if the old point is still
    // current, there is nothing to join.
    if (old == NONE || added == NONE || added == old)
        return;
    cps[old].meshIndex = oldMesh;
    const unsigned addedMesh = cps[added].meshIndex;
    // The tag passes to the new point, which must be found again once the removals have renumbered
    // the list.
    cps[added].meshIndex = tag;

    // The points the stroke bypassed leave, the shorter way round.
    const unsigned a = std::min(old, added), b = std::max(old, added);
    const auto n = static_cast<unsigned>(cps.size());
    float forward = 0, total = 0;
    for (unsigned i = 0; i < n; ++i) {
        // Segment i runs from point i to the next, wrapping at the end. With n = 10, a = 2 and b =
        // 5, forward sums segments 2 to 4; if that is at most the rest, points 3 and 4 go,
        // otherwise points 6 to 9 and 0 to 1. The sums are of squared lengths.
        const float length = (cps[(i + 1) % n].position - cps[i].position).squaredLength();
        total += length;
        if (i >= a && i < b)
            forward += length;
    }
    if (b - a > 1) {
        if (forward <= total - forward) {
            for (unsigned k = a + 1; k < b; ++k)
                cps[k].meshIndex = cut;
        } else {
            for (unsigned k = b + 1; k < n; ++k)
                cps[k].meshIndex = cut;
            for (unsigned k = 0; k < a; ++k)
                cps[k].meshIndex = cut;
        }
        // One removal at a time with a fresh search, because each removal can shift the indices of
        // the points still marked.
        for (unsigned k = find(cut); k != NONE; k = find(cut))
            removeControlPoint(k);
    }
    const unsigned now = find(tag);
    if (now == NONE)
        return;
    cps[now].meshIndex = addedMesh;
    selectControlPoint(now);
    // The next stroke step measures and joins from this point.
    p->currentControlPoint = now;
}

void virtualBaseBorderModifier::movePickedPoint(ray& r)
{
    polylineDescriptor* p = get();
    const unsigned c = p ? p->current() : NONE;
    if (c == NONE)
        return;
    auto* mesh = dynamic_cast<editMeshNode*>(p->meshOf(c));
    point3f hit;
    unsigned face = 0;
    if (!mesh || !mesh->getRayIntersect(r, hit, face))
        return;
    const auto& cp = p->controlPoints[c];
    // A vertical-only point at (10, 2, 5) with a hit at (13, 7, 6) moves to (10, 7, 5) and keeps
    // its face, even if the ray met another wall.
    if (isVerticalOnly(c))
        updateControlPoint(c, point3f(cp.position.x, hit.y, cp.position.z), cp.faceIndex);
    else
        updateControlPoint(c, hit, face);
    updatePolyline(false);
    // Stays above 0, so the drag keeps moving this point, and takes a new value with each step.
    dragState = dragState.cV() + 1;
}

void virtualBaseBorderModifier::onMouseDrag(int x, int y, ray& r)
{
    if (locked || !active.cV())
        return;
    const int selected = selectedHandle.cV();
    if (selected >= 0 && static_cast<std::size_t>(selected) < borderHandles.size()) {
        borderHandles[static_cast<std::size_t>(selected)]->onMouseDrag(x, y, r);
        // The index does not change while its arrow moves, so the field is touched for its
        // watchers.
        selectedHandle.touch();
        return;
    }
    if (dragState.cV() > 0)
        movePickedPoint(r);
    else if (strokeArmed)
        strokeTo(r);
    // Border points belong to mesh 0. This also wipes the marks strokeTo leaves in meshIndex when
    // it returns early.
    if (polylineDescriptor* p = get())
        for (auto& cp : p->controlPoints)
            cp.meshIndex = 0;
}

void virtualBaseBorderModifier::onMouseDragLeave(int x, int y, ray& r)
{
    if (locked || !active.cV())
        return;
    const int selected = selectedHandle.cV();
    if (selected < 0) {
        dragState = 0;
        polylineEditState = -1;
        return;
    }
    if (static_cast<std::size_t>(selected) < borderHandles.size()) {
        borderHandles[static_cast<std::size_t>(selected)]->onMouseDragLeave(x, y, r);
        // Returns the arrow to the inactive state the constructor gave it.
        borderHandles[static_cast<std::size_t>(selected)]->active.V() = false;
    }
    selectedHandle = -1;
}

void virtualBaseBorderModifier::onMouseDoubleClick(int x, int y, ray& r)
{
    if (locked)
        return;
    doubleClickGuard = true;
    const polylineDescriptor* p = get();
    const std::size_t before = p ? p->controlPoints.size() : 0;
    polylineControlPointPositionModifier::onMouseDoubleClick(x, y, r);
    const std::size_t after = p ? p->controlPoints.size() : 0;
    // Carries the count before the click: going from 12 points to 13, or to 11, gives 12. It is
    // set while doubleClickGuard is still on.
    if (after != before)
        pointCountNotice = static_cast<int>(before);
    doubleClickGuard = false;
}

} // namespace VYR::ORTHOENGINE
