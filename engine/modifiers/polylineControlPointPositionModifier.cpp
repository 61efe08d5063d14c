/*
 * Lets the user place, pick, drag, insert and remove the points of a polyline lying on meshes.
 * Each point in the descriptor is paired by index with a sphere in handles, and edits have to
 * change both lists at the same place. Mouse events pick a handle through startPicking or
 * pickHandle, then move, add or remove a point, and updatePolyline passes the result to the draw
 * node. The render call stores the camera, transform and viewport states and updates which handles
 * are hidden before it draws. The descriptor is borrowed, while the handles and draw nodes are
 * deleted here.
 */
#include "engine/modifiers/polylineControlPointPositionModifier.h"

#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderer.h"
#include "engine/rendering/renderingContext.h"
#include "engine/rendering/simpleStates.h"
#include "engine/editing/editMeshNode.h"
#include "engine/manipulators/manipulatorLighting.h"
#include "engine/spatial/aabbtreeElemWrap.h"
#include "engine/math/segment3.h"
#include "engine/spatial/distance.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VYR::MESH::EDITING::MODIFIER {

using MANIPULATOR::hitPoint;
using point3f = MATH::point3<float>;
using RS = RENDERING::RENDERSTATE::renderstate;

namespace {

// Whether the window segment a-b crosses the circle of the radius about
// (x, y). A segment lying wholly inside the circle does not: it is shorter
// on screen than the circle is wide, and its handles are what lies there.
bool crossesCircle(float x, float y, float radius, float ax, float ay, float bx, float by)
{
    // The intersection points are required by the call but dropped; the yes or no is all that is
    // used.
    int count = 0;
    MATH::point2<float> points[2];
    return MATH::intersection<float>::segment2Circle2({ax, ay}, {bx, by}, {x, y}, radius, count, points);
}

void setFlag(SYSTEM::field<bool>& f, bool v)
{
    if (f.cV() != v)
        f = v;
}

// The first surface point of mesh along the ray (unit direction). On an
// edit-mesh node the face tree is walked nearest box first and stops at the
// first hit no farther box can beat, instead of testing every face the
// whole line passes.
bool firstHit(meshInterface* mesh, const MATH::ray3<float>& r, point3f& hit)
{
    // Other kinds of mesh use their own ray test.
    auto* node = dynamic_cast<editMeshNode*>(mesh);
    if (!node)
        return mesh->getRayIntersect(r, hit);
    if (node->vn() == 0)
        return false;
    // Held until the function returns, so it covers building the tree as well as walking it.
    editMeshNode::editLock lock(*node);
    editMesh& m = *node->getEditMesh();
    m.fitFlagArrays();
    if (!node->hasFaceSpatial())
        node->computeFABBTree(editMeshNode::DEFAULT_FACE_TREE_LEAF_SIZE);
    const auto& tree = m.faceTree->tree;
    // The callback lowers this value as it finds hits, and the tree walk uses it as its limit.
    float bestT = std::numeric_limits<float>::max();
    std::vector<std::uint32_t> run;
    tree.nearestOnLine(r.origin, r.direction, bestT, [&](unsigned, unsigned first, unsigned count) {
        run.assign(tree.indices.begin() + first, tree.indices.begin() + first + count);
        point3f p;
        std::uint32_t face = 0;
        if (!m.intersectRayWithFaces(r, run, p, face))
            return;
        // This is a distance because the direction has unit length, which callers must ensure.
        const float t = (p - r.origin).dot(r.direction);
        if (t < bestT) {
            bestT = t;
            hit = p;
        }
    });
    // The limit is still at its start value when nothing was hit, and hit is then unchanged.
    return bestT < std::numeric_limits<float>::max();
}

// A handle in front is shown and pickable, one behind is neither; whether
// its front flag changed.
bool showHandle(MANIPULATOR::manipulatorWidget& h, bool front)
{
    // Has to be read before the flags are written, or the change would go unseen.
    const bool changed = h.enabled.cV() != front;
    setFlag(h.enabled, front);
    setFlag(h.visible, front);
    return changed;
}

} // namespace

// --- construction -----------------------------------------------------------------------------------------------

polylineControlPointPositionModifier::polylineControlPointPositionModifier(bool isActive)
    : manipulator(false)
    , curveNode(new bSplineCurveNode)
    , polylineDrawNode(new polylineNode)
{
    inputEnabled = isActive;
    setName("polylineControlPointPositionModifier");
    color = CORE::color(255, 255, 0, 255);
    activeColor = CORE::color(0, 255, 0, 255);
    highlightColor = CORE::color(0, 255, 255, 255);
    polylineDrawNode->displayFlags.setFlag(polylineNode::DISPLAY_LINE);
    dragState = 0;
}

// The descriptor's points hold pointers into the handles, so these are set to null once the
// handles are gone. A descriptor that is still set must therefore be alive at this moment.
polylineControlPointPositionModifier::~polylineControlPointPositionModifier()
{
    delete curveNode;
    delete polylineDrawNode;
    polylineDrawNode = nullptr;
    for (MANIPULATOR::manipulatorSphere* h : handles)
        dropHandle(h);
    handles.clear();
    if (polyline)
        for (auto& p : polyline->controlPoints)
            p.handleMesh = nullptr;
}

// Creates and registers a handle but does not put it in handles; the caller does that. Its colours
// are connected to the modifier's own fields, so a later colour change reaches it.
MANIPULATOR::manipulatorSphere* polylineControlPointPositionModifier::makeHandle(const point3f& at, unsigned index)
{
    auto* h = new MANIPULATOR::manipulatorSphere(at, handleRadius.cV(), color.cV(), highlightColor.cV());
    h->index = static_cast<int>(index);
    addManipulatorWidget(h);
    h->color.connect(&color, true);
    h->activeColor.connect(&activeColor, true);
    h->highlightColor.connect(&highlightColor, true);
    return h;
}

// Frees the handle without touching the handles list. The caller has to erase or null the entry,
// or a dead pointer stays behind.
void polylineControlPointPositionModifier::dropHandle(MANIPULATOR::manipulatorSphere* h)
{
    if (!h)
        return;
    h->disconnect(this);
    delete h;
}

// Removes the handles and the drawn line. The descriptor and its points stay, apart from their
// handle pointers.
void polylineControlPointPositionModifier::clear()
{
    for (MANIPULATOR::manipulatorSphere* h : handles)
        dropHandle(h);
    handles.clear();
    if (polyline)
        for (auto& p : polyline->controlPoints)
            p.handleMesh = nullptr;
    if (polylineDrawNode)
        polylineDrawNode->init({}, {}, {}, true);
    currentHandle = NONE;
}

void polylineControlPointPositionModifier::set(polylineDescriptor* descriptor)
{
    // Runs before the pointer is replaced, because it resets the handle pointers of the old
    // descriptor. That one must still exist here.
    clear();
    polyline = descriptor;
    if (!polyline)
        return;
    for (unsigned i = 0; i < polyline->controlPoints.size(); ++i) {
        // Past maxControlPoints no handle is made, and back() would be an older handle or none at
        // all; comparing the sizes tells the cases apart.
        const std::size_t before = handles.size();
        addControlPoint(i, polyline->controlPoints[i]);
        if (handles.size() > before)
            handles.back()->active = false;
    }
    const unsigned c = polyline->currentControlPoint.cV();
    if (c < polyline->controlPoints.size() && c < handles.size()) {
        currentHandle = c;
        handles[c]->active = true;
    }
    adjustFirstControlPointColor();
    updatePolyline(true);
}

// Makes a handle for a point that is already in the descriptor, so controlPoints is not changed.
// The new handle becomes the current one. At the maxControlPoints limit nothing happens.
void polylineControlPointPositionModifier::addControlPoint(
    unsigned index, polylineDescriptor::polylineControlPoint& point)
{
    if (handles.size() >= maxControlPoints.cV())
        return;
    MANIPULATOR::manipulatorSphere* h = makeHandle(point.position, index);
    handles.push_back(h);
    point.handleMesh = &h->meshNode;
    currentHandle = static_cast<unsigned>(handles.size() - 1);
    h->active = true;
    if (polyline)
        polyline->currentControlPoint = currentHandle;
    adjustFirstControlPointColor();
}

// Inserts at the same place in both lists, which keeps handle i and point i together. The position
// may equal the size, which appends. The descriptor's currentControlPoint is left for the caller
// to set.
void polylineControlPointPositionModifier::insertPoint(
    unsigned at, MANIPULATOR::manipulatorSphere* h, const polylineDescriptor::polylineControlPoint& point)
{
    handles.insert(handles.begin() + at, h);
    polyline->controlPoints.insert(polyline->controlPoints.begin() + at, point);
    // Handles after the new one have moved up by one, so the stored numbers are written again.
    for (unsigned k = 0; k < handles.size(); ++k)
        handles[k]->index = static_cast<int>(k);
    currentHandle = at;
}

void polylineControlPointPositionModifier::addControlPoint(unsigned x, unsigned y, ray& r)
{
    // Points past the handles (a descriptor longer than maxControlPoints)
    // would be shifted by an insertion: nothing is added while they exist.
    if (!polyline || polyline->meshes.empty() || handles.size() >= maxControlPoints.cV()
        || handles.size() < polyline->controlPoints.size()) {
        updatePolyline(true);
        return;
    }
    // The hit nearest to the ray's origin wins over all meshes, so a point lands on the front one
    // where several overlap.
    float best = std::numeric_limits<float>::max();
    point3f hit;
    unsigned face = NONE, mesh = NONE;
    for (unsigned m = 0; m < polyline->meshes.size(); ++m) {
        meshInterface* candidate = polyline->meshes[m];
        point3f p;
        unsigned f = NONE;
        if (!candidate || !candidate->getRayIntersect(r, p, f))
            continue;
        const float d = (p - r.origin).length();
        if (d < best) {
            best = d;
            hit = p;
            face = f;
            mesh = m;
        }
    }
    if (mesh == NONE) {
        updatePolyline(true);
        return;
    }
    // Spacing is measured from the current point, not from the nearest one. With no current point
    // any distance will do.
    if (currentHandle < handles.size() && currentHandle < polyline->controlPoints.size()) {
        const float d = (hit - polyline->controlPoints[currentHandle].position).length();
        if (d < minPointDistance.cV() || d > maxPointDistance.cV()) {
            updatePolyline(true);
            return;
        }
    }
    // Where the point goes is decided before a handle exists.
    unsigned i0 = 0, i1 = 0;
    // A single point gives a segment from 0 to 0, which the last test rejects.
    const bool into = insertBetween(hit, i0, i1) && insertEnabled.cV() && i0 != i1;
    const unsigned n = static_cast<unsigned>(handles.size());
    unsigned at = NONE;
    // With 4 handles, a hit on segment 1-2 is placed at 2. A hit on the closing segment 3-0 goes
    // to the end, at 4. A hit away from every segment is appended as well, unless insertOnly is
    // set; then it is refused.
    if (!insertOnly.cV() && (!into || i1 < i0))
        at = n;
    else if (into && i0 < i1)
        at = i0 + 1;
    else if (into && i1 == 0 && i0 + 1 == n)
        at = n;
    if (at == NONE) {
        updatePolyline(true);
        return;
    }
    MANIPULATOR::manipulatorSphere* h = makeHandle(hit, at);
    h->active = true;
    polylineDescriptor::polylineControlPoint point(hit, face, mesh);
    point.handleMesh = &h->meshNode;
    insertPoint(at, h, point);
    polyline->currentControlPoint = currentHandle;
    adjustFirstControlPointColor();
    updatePolyline(true);
}

// Adds a point at a position the caller has already found, between two neighbouring points given
// in either order. Pairs that are not neighbours are ignored.
void polylineControlPointPositionModifier::addControlPointBetween(
    const point3f& position, unsigned faceIndex, unsigned meshIndex, unsigned a, unsigned b)
{
    if (!polyline || a == b || handles.size() < polyline->controlPoints.size())
        return;
    if (a > b)
        std::swap(a, b);
    const unsigned last = static_cast<unsigned>(handles.size()) - 1;
    // The first and last points also count as neighbours. With 4 handles, 0 and 3 put the new
    // point at 4. With 2 handles, 0 and 1 are an ordinary pair and the point goes between them at
    // 1.
    const bool closing = a == 0 && b == last && handles.size() > 2;
    if (b != a + 1 && !closing)
        return;
    if (b > last)
        return;
    // The number 0 is temporary; insertPoint renumbers all the handles.
    MANIPULATOR::manipulatorSphere* h = makeHandle(position, 0);
    h->active = true;
    polylineDescriptor::polylineControlPoint point(position, faceIndex, meshIndex);
    point.handleMesh = &h->meshNode;
    insertPoint(closing ? last + 1 : b, h, point);
    polyline->currentControlPoint = currentHandle;
    adjustFirstControlPointColor();
    updatePolyline(true);
}

// --- selection and moves -----------------------------------------------------------------------------------------

void polylineControlPointPositionModifier::markCurrent()
{
    if (currentHandle < handles.size() && handles[currentHandle])
        handles[currentHandle]->active.V() = true;
}

// Moves the selection to handle i. It also sets handlePicked, without which the ray version of
// moveControlPoint does nothing. An index that is not valid leaves currentHandle as it was.
void polylineControlPointPositionModifier::selectControlPoint(unsigned i)
{
    if (currentHandle < handles.size() && handles[currentHandle])
        handles[currentHandle]->active = false;
    if (isControlPointValid(i)) {
        handlePicked = true;
        handles[i]->active = true;
        currentHandle = i;
        if (polyline)
            polyline->currentControlPoint = i;
    }
    updatePolyline(true);
}

// Has three outcomes: the index of the handle hit, NONE when nothing was hit, or NONE - 1 when
// another widget was hit. Double clicks need the difference, since a point is added on NONE alone.
unsigned polylineControlPointPositionModifier::pickHandle(ray& r)
{
    std::vector<hitPoint> hits;
    intersectRay(r, hits);
    if (hits.empty())
        return NONE;
    for (unsigned k = 0; k < handles.size(); ++k)
        if (handles[k] == hits.front().node)
            return k;
    return NONE - 1; // a widget that is not a handle
}

bool polylineControlPointPositionModifier::startPicking(int x, int y, ray& r)
{
    handlePicked = false;
    const unsigned k = pickHandle(r);
    // Both special results of pickHandle are large, so one comparison covers them. The current
    // handle is marked again because the pick may have unmarked it.
    if (k >= handles.size()) {
        markCurrent();
        return false;
    }
    handlePicked = true;
    handles[k]->active = true;
    currentHandle = k;
    if (polyline)
        polyline->currentControlPoint = k;
    return true;
}

void polylineControlPointPositionModifier::onMouseClick(int x, int y, ray& r) { startPicking(x, y, r); }

// Selects point i and puts it at the given place and face as they are, without looking for the
// surface. The point stays assigned to its mesh.
void polylineControlPointPositionModifier::updateControlPoint(unsigned i, const point3f& point, unsigned face)
{
    if (!polyline || !isControlPointValid(i) || i >= polyline->controlPoints.size())
        return;
    handlePicked = true;
    handles[i]->active = true;
    currentHandle = i;
    auto& cp = polyline->controlPoints[i];
    // The handle moves by a difference, so this must come before the old position is overwritten.
    handles[i]->translate(point - cp.position);
    cp.position = point;
    cp.faceIndex = face;
    polyline->currentControlPoint = i;
    // Passing false leaves out the hover highlight while a point is moving.
    updatePolyline(false);
}

// Drags the current point to where the ray meets its mesh. This needs an earlier successful pick
// or selection.
void polylineControlPointPositionModifier::moveControlPoint(int x, int y, const ray& r)
{
    if (!handlePicked || !polyline || polyline->meshes.empty() || !isControlPointValid(currentHandle))
        return;
    // The point's own mesh only: a point never jumps to another mesh.
    meshInterface* mesh = polyline->meshOf(currentHandle);
    if (!mesh)
        return;
    point3f hit;
    unsigned face = NONE;
    // When the ray misses the mesh, the point stays at its last place.
    if (!mesh->getRayIntersect(r, hit, face))
        return;
    auto& cp = polyline->controlPoints[currentHandle];
    handles[currentHandle]->translate(hit - cp.position);
    cp.position = hit;
    cp.faceIndex = face;
    updatePolyline(false);
}

// Puts point i on the spot of its own mesh closest to the given one, with no limit on the
// distance. It needs no pick and does not change the selection.
void polylineControlPointPositionModifier::moveControlPoint(unsigned i, const point3f& point)
{
    if (!polyline || !isControlPointValid(i))
        return;
    meshInterface* mesh = polyline->meshOf(i);
    if (!mesh)
        return;
    float distance = 0;
    point3f closest;
    unsigned face = NONE;
    if (!mesh->getClosestPoint(point, std::numeric_limits<float>::max(), distance, closest, face))
        return;
    auto& cp = polyline->controlPoints[i];
    handles[i]->translate(closest - cp.position);
    cp.position = closest;
    cp.faceIndex = face;
    updatePolyline(false);
}

void polylineControlPointPositionModifier::removeControlPoint(unsigned i)
{
    if (!polyline || handles.empty() || !isControlPointValid(i))
        return;
    const unsigned n = static_cast<unsigned>(handles.size());
    MANIPULATOR::manipulatorSphere* gone = handles[i];
    gone->active = false;
    dropHandle(gone);
    // An empty slot keeps the indices steady and makes the search below pass over the removed
    // handle.
    handles[i] = nullptr;
    currentHandle = NONE;
    unsigned next = NONE;
    // Looks backwards with wrap-around for the handle to select next. With 4 handles, removing 2
    // selects 1, while removing 0 wraps to 3.
    for (unsigned step = 1; n >= 2 && step < n; ++step) {
        const unsigned k = (i + n - step) % n;
        if (handles[k]) {
            next = k;
            handles[k]->active = true;
            break;
        }
    }
    // Only the removed point leaves: points without handles keep their
    // places after it.
    handles.erase(handles.begin() + i);
    // The descriptor can be shorter than the handle list, so the index is checked against it
    // separately.
    if (i < polyline->controlPoints.size())
        polyline->controlPoints.erase(polyline->controlPoints.begin() + i);
    for (unsigned k = 0; k < handles.size(); ++k)
        handles[k]->index = static_cast<int>(k);
    // Handles behind the removed one have moved down: the 3 chosen after removing 0 is now 2. When
    // no handle is left, currentHandle stays NONE.
    if (next != NONE)
        currentHandle = next > i ? next - 1 : next;
    polyline->currentControlPoint = currentHandle;
    adjustFirstControlPointColor();
    updatePolyline(true);
}

void polylineControlPointPositionModifier::removeControlPoint() { removeControlPoint(currentHandle); }

void polylineControlPointPositionModifier::adjustFirstControlPointColor()
{
    // Every handle is made with the common colours, and a handle changes
    // place only by a removal before it or an insertion (never before the
    // first): the handle now first, and the one after it that may have been
    // first, are the only ones that can be wired to the wrong colours. Looking
    // at those two alone keeps set, which runs this once per point, linear.
    const auto follow = [](SYSTEM::field<CORE::color>& f, SYSTEM::field<CORE::color>& master) {
        // A field already following the right colour is left alone, so repeated calls cost little.
        if (f.getMastersCount() == 1 && f.getFrontMaster() == &master)
            return;
        // The old master has to go first, or the field would follow two colours.
        f.disconnectFromAllMaster();
        f.connect(&master, true);
    };
    for (unsigned k = 0; k < handles.size() && k < 2; ++k) {
        MANIPULATOR::manipulatorSphere* h = handles[k];
        if (!h)
            continue;
        follow(h->color, k == 0 ? firstHandleColor : color);
        follow(h->activeColor, k == 0 ? firstHandleSecondColor : activeColor);
    }
}

// --- screen geometry -----------------------------------------------------------------------------------------------

bool polylineControlPointPositionModifier::project(const point3f& p, float& x, float& y) const
{
    point3f w;
    projectPoint(p, w);
    x = w.x;
    y = w.y;
    // A point can project to no usable window position; callers then skip its segments.
    return std::isfinite(x) && std::isfinite(y);
}

// Collects every segment passing within the radius of the cursor, as pairs of point indices. Pairs
// are appended, so the caller should hand in an empty list.
bool polylineControlPointPositionModifier::testLineIntersection(int x, int y, float radius, std::vector<pair>& pairs)
{
    if (!polyline || handles.empty())
        return false;
    const unsigned n = static_cast<unsigned>(std::min(handles.size(), polyline->controlPoints.size()));
    bool found = false;
    for (unsigned i = 0; i < n; ++i) {
        // The last point pairs with the first, so the closing segment is tested whatever
        // closedPolyline says.
        const unsigned j = (i + 1) % n;
        float ax, ay, bx, by;
        if (!project(getCPPos(i), ax, ay) || !project(getCPPos(j), bx, by))
            continue;
        if (crossesCircle(float(x), float(y), radius, ax, ay, bx, by)) {
            pairs.emplace_back(i, j);
            found = true;
        }
    }
    return found;
}

// Finds the segment a new point belongs to. The window test narrows the candidates to those close
// on screen, then distance in space decides, because a segment on the far side can look just as
// close. The two indices are written when the result is true and are otherwise untouched.
bool polylineControlPointPositionModifier::insertBetween(const point3f& point, unsigned& i0, unsigned& i1)
{
    if (!polyline || handles.empty())
        return false;
    float px, py;
    if (!project(point, px, py))
        return false;
    const unsigned n = static_cast<unsigned>(std::min(handles.size(), polyline->controlPoints.size()));
    const float tolerance = pickTolerance.cV();
    float best = std::numeric_limits<float>::max();
    bool found = false;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned j = (i + 1) % n;
        float ax, ay, bx, by;
        if (!project(getCPPos(i), ax, ay) || !project(getCPPos(j), bx, by))
            continue;
        if (!crossesCircle(px, py, tolerance, ax, ay, bx, by))
            continue;
        // A segment with both handles disabled is hidden behind the surface, so nothing is
        // inserted into it.
        if (!handles[i]->enabled.cV() && !handles[j]->enabled.cV())
            continue;
        const float d
            = MATH::distance<float>::squaredPoint3Segment3(point, MATH::segment3<float>(getCPPos(i), getCPPos(j)));
        if (d < best) {
            best = d;
            i0 = i;
            i1 = j;
            found = true;
        }
    }
    return found;
}

void polylineControlPointPositionModifier::updatePolyline(bool highlight)
{
    if (!polyline || !polylineDrawNode)
        return;
    const auto& cps = polyline->controlPoints;
    const std::size_t n = cps.size();
    // A single point has no line to draw.
    if (n < 2) {
        polylineDrawNode->setVisible(false);
        return;
    }
    polylineDrawNode->setVisible(true);
    std::vector<point3f> points;
    points.reserve(n);
    for (const auto& cp : cps)
        points.push_back(cp.position);
    std::vector<unsigned char> visibility, segments;
    // Both lists stay empty unless both options are on.
    if (showOcclusion.cV() && insertEnabled.cV()) {
        // Points beyond the handle list have no flag to read and count as visible.
        visibility.assign(n, 1);
        for (std::size_t k = 0; k < handles.size() && k < n; ++k)
            visibility[k] = handles[k] && handles[k]->enabled.cV() ? 1 : 0;
        segments.assign(n, 0);
        for (const pair& s : hoverSegments) {
            // The hover list dates from the last mouse move, and points may have been removed
            // since, so its indices are checked again.
            if (!highlight || s.first >= handles.size() || s.second >= handles.size() || s.first >= n)
                continue;
            const bool seen = visibility[s.first] || visibility[s.second];
            const bool overHandle = handles[s.first]->highlighted.cV() || handles[s.second]->highlighted.cV();
            // A segment is stored under its first point. It lights up if at least one end is
            // visible and neither end's handle is highlighted, since the handle is then the
            // target.
            if (seen && !overHandle)
                segments[s.first] = 1;
        }
    }
    polylineDrawNode->init(points, visibility, segments, closedPolyline.cV());
}

// Hides handles that the point's own mesh covers from the viewer; other meshes are not considered.
// It relies on the view states that render stores.
void polylineControlPointPositionModifier::testControlPointOcclusion()
{
    if (!polyline || polyline->meshes.empty())
        return;
    bool changed = false;
    for (unsigned k = 0; k < handles.size() && k < polyline->controlPoints.size(); ++k) {
        MANIPULATOR::manipulatorSphere* h = handles[k];
        meshInterface* mesh = polyline->meshOf(k);
        if (!h || !mesh)
            continue;
        const point3f p = polyline->controlPoints[k].position;
        point3f w, eye;
        projectPoint(p, w);
        // Going back from the same window position at depth 0 gives a start point in front of the
        // control point, on its line of sight.
        unProjectPoint(point3f(w.x, w.y, 0), eye);
        point3f dir = p - eye;
        dir.normalize();
        point3f hit;
        // Without a hit there is nothing to judge by, and the handle keeps its flags.
        if (!firstHit(mesh, MATH::ray3<float>(eye, dir), hit))
            continue;
        const float toPoint = (eye - p).dot(eye - p), toHit = (eye - hit).dot(eye - hit);
        // The point lies on the surface, so the ray often hits right beside it, and both
        // tolerances keep such a handle visible. For a point at distance 5, a hit at 4 gives 24.99
        // > 16 and a gap of 1, so it is hidden. A hit at 4.99 is only 0.01 away and does not hide
        // it. The call stands left of the || so that it runs for every handle.
        changed = showHandle(*h, !(toPoint - 0.01f > toHit && (p - hit).length() > 0.02f)) || changed;
    }
    if (changed)
        updatePolyline(true);
}

// Judges by the face a point lies on instead of casting a ray, so a handle disappears when its
// face points away. Points without a known face are skipped.
void polylineControlPointPositionModifier::testBackfacePoints()
{
    if (!polyline)
        return;
    bool changed = false;
    for (unsigned k = 0; k < handles.size() && k < polyline->controlPoints.size(); ++k) {
        MANIPULATOR::manipulatorSphere* h = handles[k];
        meshInterface* mesh = polyline->meshOf(k);
        const unsigned face = polyline->faceOf(k);
        if (!h || !mesh || face == NONE)
            continue;
        changed
            = showHandle(*h,
                  !mesh->isABackFace(face, currentViewportState, currentManipCameraState, currentManipTransformState))
            || changed;
    }
    if (changed)
        updatePolyline(true);
}

// --- input ---------------------------------------------------------------------------------------------------------

void polylineControlPointPositionModifier::onMouseMove(int x, int y, ray& r)
{
    std::vector<hitPoint> hits;
    intersectRay(r, hits);
    if (!hits.empty())
        for (MANIPULATOR::manipulatorSphere* h : handles)
            if (h == hits.front().node)
                h->highlighted = true;
    markCurrent();
    std::vector<pair> before;
    // Moves the old list away and leaves hoverSegments empty for the test, which appends.
    before.swap(hoverSegments);
    testLineIntersection(x, y, pickTolerance.cV(), hoverSegments);
    // The redraw is skipped when there was no hovered segment before and there is none now.
    // Leaving a segment still redraws once, which removes its highlight.
    if (!hoverSegments.empty() || hoverSegments != before)
        updatePolyline(true);
}

void polylineControlPointPositionModifier::mouseDown(int x, int y, ray& r)
{
    // A dragState of 0 means no handle is held. A pick sets it to 1, and each following move adds
    // one.
    dragState = startPicking(x, y, r) ? 1 : 0;
    if (dragState.cV() > 0) {
        // The press itself already moves the point to where the ray meets the surface.
        moveControlPoint(x, y, r);
        dragState = dragState.cV() + 1;
    }
}

void polylineControlPointPositionModifier::mouseMotion(int x, int y, ray& r)
{
    if (dragState.cV() > 0) {
        moveControlPoint(x, y, r);
        dragState = dragState.cV() + 1;
    } else if (addEnabled.cV() && addWhileDragging.cV()) {
        // Dragging without a handle can lay down a trail of points, spaced by the distance limits
        // in addControlPoint. Negative window positions become 0 before the cast, which would
        // otherwise make them huge.
        addControlPoint(static_cast<unsigned>(std::max(0, x)), static_cast<unsigned>(std::max(0, y)), r);
    }
}

void polylineControlPointPositionModifier::onMouseDragEnter(int x, int y, ray& r)
{
    if (dragEnabled.cV())
        mouseDown(x, y, r);
}

void polylineControlPointPositionModifier::onMouseDrag(int x, int y, ray& r)
{
    if (dragEnabled.cV())
        mouseMotion(x, y, r);
}

void polylineControlPointPositionModifier::onMouseDragLeave(int x, int y, ray& r)
{
    if (dragEnabled.cV())
        dragState = 0;
    // The release that ends a drag picks as a click there would: the window's
    // click after the release belongs to the drag and does not reach us.
    startPicking(x, y, r);
}

// On a handle this removes the point, and on empty space it adds one, each if its option is on.
// Another widget under the cursor prevents adding.
void polylineControlPointPositionModifier::onMouseDoubleClick(int x, int y, ray& r)
{
    if (!polyline)
        return;
    const unsigned k = pickHandle(r);
    if (k < handles.size()) {
        if (k < polyline->controlPoints.size() && removeEnabled.cV()) {
            currentHandle = k;
            removeControlPoint(k);
        } else {
            markCurrent();
        }
    } else if (k == NONE && addEnabled.cV()) {
        addControlPoint(static_cast<unsigned>(std::max(0, x)), static_cast<unsigned>(std::max(0, y)), r);
        // The pick let every handle go: a refused point leaves the current
        // one selected (an added one is current already).
        markCurrent();
    } else {
        markCurrent();
    }
}

// --- drawing ---------------------------------------------------------------------------------------------------------

void polylineControlPointPositionModifier::render(
    RENDERING::renderingContext* ctx, const std::vector<unsigned char>& segmentMask)
{
    if (!ctx || !ctx->getTransformStack())
        return;
    // Paired with the pop at the end of the function, so no return may be placed between the two.
    pushLocal(ctx, true);
    RENDERING::renderer* r = ctx->getRenderer();
    if (r) {
        // Read after the push, so the stored states include the local transform. Projection,
        // occlusion and back-face tests work from them until the next render.
        worldTransform = r->getCurrentTransformState();
        currentManipCameraState = r->getCurrentCameraState();
        currentManipTransformState.world() = r->getCurrentTransformState().world().cV();
        currentViewportState = r->getCurrentViewportState();
    }
    if (visible.cV()) {
        // Runs after the states are stored and before drawing, so the handles shown match the
        // current view.
        testControlPointOcclusion();
        using namespace RENDERING::RENDERSTATE;
        // Lit by one white directional light as every handle of the engine.
        const MANIPULATOR::manipulatorLighting lights(ctx, MANIPULATOR::manipulatorLighting::WHITE_LIGHT, false);
        zbufferstate noDepth(false, zbufferstate::LEQUAL, false, false);
        zbufferstate depth(true, zbufferstate::LEQUAL, true, false);
        auto* states = ctx->getRenderStateStack();
        if (displayFlags.isFlagSet(DISPLAY_LINE) && polylineDrawNode) {
            // The line is drawn first with the noDepth state, then the handles with depth. Each
            // state is popped only if its push succeeded, which keeps the stack balanced, also
            // when there is no stack.
            const bool pushed = states && states->pushState(RS::RS_ZBUFFER, &noDepth, true);
            polylineDrawNode->render(ctx, segmentMask);
            if (pushed)
                states->popState(RS::RS_ZBUFFER, true);
        }
        if (displayFlags.isFlagSet(DISPLAY_HANDLES)) {
            const bool pushed = states && states->pushState(RS::RS_ZBUFFER, &depth, true);
            for (MANIPULATOR::manipulatorSphere* h : handles)
                if (h)
                    h->render(ctx);
            if (pushed)
                states->popState(RS::RS_ZBUFFER, true);
        }
    }
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING::MODIFIER
