// The trackball follows Bell's virtual trackball (a sphere near the centre
// joined to a hyperbolic sheet), as popularised with the SGI trackball
// example of the early 1990s.

#include "engine/manipulators/trsManipulator.h"

#include "engine/manipulators/manipulatorLighting.h"
#include "engine/math/matrix3.h"
#include "engine/rendering/renderStacks.h"
#include "engine/rendering/renderStateStack.h"
#include "engine/rendering/renderingContext.h"
#include "engine/spatial/intersection.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using matrix4f = MATH::matrix4<float>;
namespace RS = RENDERING::RENDERSTATE;

namespace {

const CORE::color RED(255, 0, 0, 255), GREEN(0, 255, 0, 255), BLUE(0, 0, 255, 255), YELLOW(255, 255, 0, 255),
    BLACK(0, 0, 0, 255);
// Indexed by axis number, 0 to 2 for X to Z, in the building loops and in calcQuat().
const point3f UNIT[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

void hitLine(const char* what, const point3f& p)
{
    // snprintf cuts the text at the buffer's size, so a long name shortens the line but cannot
    // overrun it.
    char text[128];
    std::snprintf(text, sizeof text, "HIT: Line hit %s in %6.4f %6.4f %6.4f", what, p.x, p.y, p.z);
    SYSTEM::consoleLine(text);
}

// Scale per axis by f (1 along, across elsewhere), then move to c.
point3f axisScale(int k, float along, float across)
{
    // For k = 0, along = 2 and across = 0.03 this gives (2, 0.03, 0.03).
    point3f f(across, across, across);
    f[k] = along;
    return f;
}

void placeMesh(editMesh& m, const point3f& f, const point3f& c)
{
    // Scaling comes before moving, so that the offset c itself is not scaled.
    m.scale(f);
    m.translate(c);
}

// Reflects a widget when f has one component of -1. A reflection turns the winding of the faces
// around, so the corners are reversed and the normals computed again before the caches are
// refreshed. The second mesh follows only when both is set; the box follows in either case.
void mirror(manipulatorWidget& w, const point3f& f, bool both)
{
    for (editMesh* m : {w.mesh, w.auxMesh}) {
        if (m == w.auxMesh && !both)
            break;
        m->scale(f);
        m->reverseFaceCorners();
        m->computeFaceNormals();
        m->computeVertexNormals();
        refreshHandleMesh(*m);
    }
    w.box.transform(matrix4f::getScale(f));
}

MATH::orientedBox3<float> axisBox(const point3f& c, const point3f& e)
{
    return MATH::orientedBox3<float>(c, e, UNIT[0], UNIT[1], UNIT[2]);
}

} // namespace

// No widgets are made here; init() builds them. The stored ray gets a non-zero direction from the
// start.
trsManipulator::trsManipulator() : manipulator(true)
{
    rotationMoved.V() = false;
    storedRay.origin = point3f(0, 0, 0);
    storedRay.direction = point3f(0, 0, 1);
}

// make() in init() appends each widget after its parent, so walking the list backwards reaches the
// children first.
trsManipulator::~trsManipulator()
{
    // Children first, so that no widget outlives the one it hangs from.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
        it->reset();
}

// The operation number is the index, so the names have to stay in the order of the enumeration.
// There are 21 names: 20 gives ACTIVATE_SUBSURF, while 21 or a negative number gives
// UNDEFINED_TYPE.
std::string trsManipulator::operationName(int operation)
{
    static const char* const names[] = {"NULL_OPERATION", "TRANSL_X", "TRANSL_Y", "TRANSL_Z", "TRANSL_XY", "TRANSL_XZ",
        "TRANSL_YZ", "SCALE_X", "SCALE_Y", "SCALE_Z", "ROT_Y", "ROT_Z", "ROT_X", "SCALE_GLOBAL", "TRANSLATE_GLOBAL",
        "ROTATE_GLOBAL", "EXTRUDE", "SELECT", "TRANSL_N", "SCALE_N", "ACTIVATE_SUBSURF"};
    if (operation < 0 || operation >= static_cast<int>(std::size(names)))
        return "UNDEFINED_TYPE";
    return names[operation];
}

// --- building --------------------------------------------------------------------------------

void trsManipulator::init()
{
    // The widgets are built once. A second pass would add another set of them and register the
    // position delegate again.
    if (built)
        return;
    built = true;
    // Ownership goes into the owned list before the widget is connected to its parent. The raw
    // pointers kept elsewhere refer to widgets held there.
    auto make = [this](auto* w, manipulatorWidget* parent) {
        owned.emplace_back(w);
        w->connect(parent, true);
        return w;
    };
    // The flags are set to match the handles about to be built. setFamily() does nothing when its
    // flag already has the wanted value, so a wrong start value would swallow the first call.
    scaleEnabled = translationEnabled = rotationEnabled = true;
    mesh->makeCube();
    const CORE::color colours[3] = {RED, GREEN, BLUE};

    auto buildLine = [&](int k, manipulatorWidget* parent) {
        manipulatorLine* line = make(new manipulatorLine, parent);
        line->mesh->makeCube();
        placeMesh(*line->mesh, axisScale(k, 2, 0.03f), UNIT[k] * 2);
        // The box is much thicker across the axis (0.5) than the drawn bar (0.03).
        line->box = axisBox(UNIT[k] * 2, axisScale(k, 1, 0.5f));
        line->points = {{UNIT[k], point3f(0, 0, 0)}, {UNIT[k] * 2, point3f(0, 0, 0)}};
        line->color = BLACK;
        line->mesh->setVertexColor(BLACK);
        refreshHandleMesh(*line->mesh);
        return line;
    };
    auto buildCube = [&](int k, manipulatorLine* line, int cubeIndex) {
        manipulatorCube* cube = make(new manipulatorCube, line);
        // Adding k relies on the X, Y and Z operations having consecutive numbers, as the name
        // table shows; the arrows do the same with TRANSL_X.
        cube->operation = SCALE_X + k;
        cube->color = colours[k];
        cube->cubeIndex = cubeIndex;
        // Both meshes get the same shape and place and differ only in colour: the axis colour for
        // the first, the auxiliary colour for the second.
        for (editMeshNode* node : {&cube->meshNode, &cube->auxMeshNode}) {
            editMesh& m = *node->getEditMesh();
            m.makeCube();
            placeMesh(m, point3f(0.2f, 0.2f, 0.2f), UNIT[k] * 2.5f);
            m.setVertexColor(node == &cube->meshNode ? colours[k] : cube->auxColor);
            node->enableFlatSurfaceDisplay();
            refreshHandleMesh(m);
        }
        cube->box = axisBox(UNIT[k] * 2.5f, point3f(0.2f, 0.2f, 0.2f));
        return cube;
    };
    // Arrows and rings keep pointers to these members, so the normal and the mirrored handle of an
    // axis share one line, and the pointers hold only while this object stays in place.
    MATH::line3<float>* lines[3] = {&axisLineX, &axisLineY, &axisLineZ};
    auto buildArrow = [&](int k, manipulatorLine* line) {
        manipulatorArrow* arrow = make(new manipulatorArrow, line);
        arrow->operation = TRANSL_X + k;
        arrow->color = colours[k];
        for (editMeshNode* node : {&arrow->meshNode, &arrow->auxMeshNode}) {
            editMesh& m = *node->getEditMesh();
            m.makeAxisArrow(k == 0, k == 1, k == 2);
            placeMesh(m, axisScale(k, 1, 0.2f), UNIT[k] * 1.5f);
            m.setVertexColor(node == &arrow->meshNode ? colours[k] : arrow->auxColor);
            refreshHandleMesh(m);
        }
        arrow->box = axisBox(UNIT[k] * 1.5f, point3f(0.5f, 0.5f, 0.5f));
        arrow->axisLine = lines[k];
        return arrow;
    };
    auto buildRing = [&](int k, manipulatorLine* line) {
        manipulatorArc* ring = make(new manipulatorArc(k), line);
        ring->ownerData = lines[k];
        return ring;
    };

    // The cube, arrow and ring of an axis hang from its bar, and the bar hangs from the gizmo.
    for (int k = 0; k < 3; ++k) {
        manipulatorLine* line = buildLine(k, this);
        axisLines[k] = line;
        scaleCubes[k] = buildCube(k, line, 1);
        translateArrows[k] = buildArrow(k, line);
        rotateRings[k] = buildRing(k, line);
    }
    // The second set is built on the positive side like the first and then reflected. For k = 0
    // the factor is (-1, 1, 1), so the cube made at x = 2.5 ends up at x = -2.5. Slots 3 to 5 of
    // axisLines hold the mirrored bars, which makes the index modulo 3 the axis.
    for (int k = 0; k < 3; ++k) {
        manipulatorWidget* group = make(new manipulatorWidget, this);
        group->localTransform.world() = matrix4f::IDENTITY();
        manipulatorLine* line = buildLine(k, group);
        axisLines[3 + k] = line;
        mirrorScaleCubes[k] = buildCube(k, line, -1);
        mirrorTranslateArrows[k] = buildArrow(k, line);
        mirrorRotateRings[k] = buildRing(k, line);
        point3f f(1, 1, 1);
        f[k] = -1;
        mirror(*line, f, false);
        mirror(*mirrorScaleCubes[k], f, true);
        mirror(*mirrorTranslateArrows[k], f, true);
        mirror(*mirrorRotateRings[k], f, true);
    }
    // Shows the bars, cubes, arrows and rings made so far; plain group widgets match none of the
    // casts. The loop runs before the normal group exists, so it cannot show that group's hidden
    // bar.
    for (const auto& w : owned)
        if (dynamic_cast<manipulatorLine*>(w.get()) || dynamic_cast<manipulatorCube*>(w.get())
            || dynamic_cast<manipulatorArrow*>(w.get()) || dynamic_cast<manipulatorArc*>(w.get()))
            w->visible = true;

    // The normal group: a hidden bar along (1, 1, 1) and the normal arrow.
    manipulatorWidget* normalGroup = make(new manipulatorWidget, this);
    normalGroup->localTransform.world() = matrix4f::IDENTITY();
    manipulatorLine* normalBar = make(new manipulatorLine, normalGroup);
    normalBar->visible = false;
    editMesh& bar = *normalBar->mesh;
    bar.makeCube();
    for (int k = 0; k < 3; ++k)
        bar.rotate(45.0f, UNIT[k]);
    bar.translate(point3f(1, 1, 1));
    normalBar->box = axisBox(point3f(1, 1, 1), point3f(1, 1, 1));
    normalBar->points = {{point3f(0, 0, 0), point3f(0, 0, 0)}, {point3f(1, 1, 1), point3f(0, 0, 0)}};
    normalBar->color = BLACK;
    mirror(*normalBar, point3f(1, 1, 1), false);
    normalArrow = make(new manipulatorArrow, normalGroup);
    normalArrow->operation = TRANSL_N;
    normalArrow->color = YELLOW;
    for (editMeshNode* node : {&normalArrow->meshNode, &normalArrow->auxMeshNode}) {
        editMesh& m = *node->getEditMesh();
        m.makeAxisArrow(0, 0, 1);
        placeMesh(m, point3f(0.2f, 0.2f, 1), point3f(0, 0, 2.5f));
        m.setVertexColor(node == &normalArrow->meshNode ? YELLOW : normalArrow->auxColor);
        refreshHandleMesh(m);
    }
    normalArrow->box = axisBox(point3f(0, 0, 2.5f), point3f(0.5f, 0.5f, 0.5f));
    normalArrow->axisLine = &normalLine;
    normalArrow->visible = true;
    normalArrow->mesh->scale(2.0f);
    mirror(*normalArrow, point3f(1, 1, 1), false);

    box = axisBox(point3f(0, 0, 0), point3f(4, 4, 4));
    highlighted = false;
    const point3f p = position.cV();
    axisLineX = MATH::line3<float>(p, UNIT[0]);
    axisLineY = MATH::line3<float>(p, UNIT[1]);
    axisLineZ = MATH::line3<float>(p, UNIT[2]);
    normalLine = MATH::line3<float>(p, point3f(0.33f, 0.33f, 0.33f));
    arcballSphere = MATH::sphere3<float>(p, 6.0f);
    // Until the first render places it, the view sphere is the trackball
    // sphere seen through the gizmo's own transform.
    updateTransformMatrix();
    // The translation cancels in the difference, so only the scale reaches the radius: a uniform
    // scale of 2 turns 6 into 12.
    viewSphere = MATH::sphere3<float>(
        p * transformMatrix, ((p + point3f(6.0f, 0, 0)) * transformMatrix - p * transformMatrix).length());
    position.registerEventOnChangeValue(SYSTEM::sharedPointer<SYSTEM::delegate>(
        SYSTEM::delegate::fromMethod<&trsManipulator::onPositionValueChange>(this)));
    updateTransformMatrix();
}

// --- transform and size ----------------------------------------------------------------------------

void trsManipulator::updateTransformMatrix()
{
    // With row vectors the scale applies first and the position is added unscaled. For a scale of
    // 2 and the position (1, 0, 0), the gizmo point (1, 0, 0) lands on (3, 0, 0).
    transformMatrix = matrix4f::getScale(scaleFactors) * matrix4f::getTranslate(position.cV());
}

// Keeps the gizmo at a steady size on screen. The position is projected, shifted sideways by
// SCREEN_UNIT_PIXELS and taken back at the same depth; the distance between the two points is the
// length that many pixels cover there and becomes the scale. If they cover 0.5 units, the scale is
// 0.5.
void trsManipulator::computeOptimalManipSize(RENDERING::renderingContext* ctx)
{
    const RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    if (!r)
        return;
    const point3f p = position.cV();
    point3f screen, back;
    r->project(p, screen);
    screen.x += static_cast<float>(ctx->x.cV()) + SCREEN_UNIT_PIXELS;
    screen.y += static_cast<float>(ctx->y.cV());
    r->unproject(screen, back);
    const float s = (back - p).length();
    // A zero or non-finite length keeps the previous factors, since a scale of zero could not be
    // inverted for picking. The matrix is still refreshed, because the position may have changed.
    if (s > 0 && std::isfinite(s))
        scaleFactors = point3f(s, s, s);
    updateTransformMatrix();
}

// Takes a ray into the gizmo's own space. Multiplying a column by the transposed inverse equals
// multiplying a row vector by the inverse. The fourth component is 1 for the origin and 0 for the
// direction, so the translation moves only the origin.
trsManipulator::ray trsManipulator::getManipSpaceRay(const ray& r)
{
    const matrix4f n = transformMatrix.getInverse().getTranspose();
    const MATH::point4<float> o = n * MATH::point4<float>(r.origin.x, r.origin.y, r.origin.z, 1);
    const MATH::point4<float> d = n * MATH::point4<float>(r.direction.x, r.direction.y, r.direction.z, 0);
    ray out;
    out.origin = point3f(o.x, o.y, o.z);
    out.direction = point3f(d.x, d.y, d.z).normalize();
    return out;
}

// --- picking and the drag protocol --------------------------------------------------------------------

void trsManipulator::intersectRay(ray& r, std::vector<hitPoint>& hits)
{
    // The base class tests the children with the ray in gizmo space, and the first hit then
    // decides the current operation and index. With input disabled both keep their old values. The
    // first entry is taken as this gizmo's own, so the list should be empty on entry, as it is in
    // mouseDown() and mouseMove().
    if (!inputEnabled.cV())
        return;
    ray local = getManipSpaceRay(r);
    manipulatorWidget::intersectRay(local, hits);
    if (hits.empty()) {
        currentOperation = NULL_OPERATION;
        return;
    }
    currentOperation = hits.front().operation;
    index = hits.front().index;
}

// Null means that the operation is not tied to a line, and mouseDown() and mouseDrag() use that to
// tell line drags from rotations.
MATH::line3<float>* trsManipulator::lineOf(int operation)
{
    switch (operation) {
    case TRANSL_X:
    case SCALE_X:
        return &axisLineX;
    case TRANSL_Y:
    case SCALE_Y:
        return &axisLineY;
    case TRANSL_Z:
    case SCALE_Z:
        return &axisLineZ;
    case TRANSL_N:
    case SCALE_N:
        return &normalLine;
    default:
        return nullptr;
    }
}

// Index i modulo 3 is the axis, so except = 0 leaves bars 0 and 3 alone, while -1 matches none and
// switches all six. Bars that are not built yet are passed over.
void trsManipulator::setLinesVisible(bool on, int except)
{
    for (int i = 0; i < 6; ++i)
        if (axisLines[i] && i % 3 != except)
            axisLines[i]->visible = on;
    if (normalArrow)
        normalArrow->visible = on;
}

// Starts a drag: picks, resets the rotation state, and records where the handle was grabbed. A
// miss leaves compositeFlag unset, so that following drags do nothing.
void trsManipulator::mouseDown(ray& r)
{
    std::vector<hitPoint> hits;
    intersectRay(r, hits);
    accumulatedQuat = rotationQuat = deltaQuat = MATH::quaternion<float>(1, 0, 0, 0);
    rotationMatrix = previousRotationMatrix = matrix4f::IDENTITY();
    arcballSphere.center = position.cV();
    SYSTEM::consoleLine("manip down " + getManipType());
    if (hits.empty()) {
        // Replaces the old hit with an empty one, so that mouseUp() and clearHighlight() do not
        // reach for the widget of an earlier drag.
        currentHit = hitPoint(nullptr, 0, point3f(0, 0, 0), 0);
        return;
    }
    // The nearest hit, the one currentOperation came from.
    currentHit = hits.front();
    // The ray may have passed through several handles; only the nearest one keeps its highlight.
    for (std::size_t i = 1; i < hits.size(); ++i)
        if (auto* w = dynamic_cast<manipulatorWidget*>(hits[i].node))
            w->highlighted = false;
    compositeFlag = 1;
    const int op = currentHit.operation;
    if (MATH::line3<float>* line = lineOf(op)) {
        float t = 0;
        if (closestPointToRay(*line, r, t)) {
            // The grab point becomes the line's origin, and the offset back to the gizmo's
            // position is kept so that nothing jumps when the drag begins. With the gizmo at the
            // origin and a grab at (1.5, 0, 0) the offset is (-1.5, 0, 0); dragging to (2, 0, 0)
            // puts the gizmo at (0.5, 0, 0).
            const point3f q = line->origin + line->direction * t;
            grabOffset = position.cV() - q;
            line->origin = q;
        }
        // Along a principal axis, the bars of the other two axes and the normal arrow are hidden
        // until mouseUp(). SCALE_Y minus SCALE_X gives 1, the Y axis; the comparison works because
        // the translation numbers lie below the scale numbers.
        const bool axisDrag = op != TRANSL_N && op != SCALE_N;
        const bool allBuilt = normalArrow && std::all_of(axisLines.begin(), axisLines.end(), [](auto* l) { return l; });
        if (axisDrag && allBuilt)
            setLinesVisible(false, op >= SCALE_X ? op - SCALE_X : op - TRANSL_X);
    } else if (op == ROT_X || op == ROT_Y || op == ROT_Z) {
        const ray local = getManipSpaceRay(r);
        // The first drag step turns from this point, so it has to be found with the same mapping
        // that calcRotation() uses.
        previousTrackballPoint = calcHitPoint(local, eyePoint);
        // The rotation operations 10 to 12 become 1 to 3, the range in which calcQuat() constrains
        // the axis.
        tag = op - 9;
    }
}

void trsManipulator::mouseDrag(ray& r)
{
    if (!compositeFlag)
        return;
    // Follows the operation left by the last intersectRay(), so no other pick should come between
    // the press and the drag.
    const int op = currentOperation;
    if (MATH::line3<float>* line = lineOf(op)) {
        float t = 0;
        // When no closest point is found, the position stays as it is for this step.
        if (closestPointToRay(*line, r, t)) {
            position = line->origin + line->direction * t + grabOffset;
            updateTransformMatrix();
        }
    } else if (op == ROT_X || op == ROT_Y || op == ROT_Z) {
        const ray local = getManipSpaceRay(r);
        // Saved before the step, so that the matrix from before it remains available afterwards.
        previousRotationMatrix = rotationMatrix;
        calcRotation(local, tag);
    }
}

// The hits are dropped; the pick is made for its effect on currentOperation and index.
void trsManipulator::mouseMove(ray& r)
{
    std::vector<hitPoint> hits;
    intersectRay(r, hits);
}

void trsManipulator::mouseUp()
{
    compositeFlag = 0;
    currentOperation = NULL_OPERATION;
    if (auto* w = dynamic_cast<manipulatorWidget*>(currentHit.node))
        w->highlighted = false;
    if (normalArrow && std::all_of(axisLines.begin(), axisLines.end(), [](auto* l) { return l; }))
        setLinesVisible(true, -1);
}

void trsManipulator::setStoredPickRay(const ray& r)
{
    storedRay = r;
    hasStoredRay = true;
}

// Drives press and drag from the stored ray instead of from mouse events. While compositeFlag is
// unset an update tries a press, again and again until something is hit; after that the updates
// drag. Disabling the input in the middle of a drag ends it.
void trsManipulator::update(RENDERING::renderingContext*, SYSTEM::updateContext*)
{
    if (!hasStoredRay)
        return;
    if (!compositeFlag) {
        if (inputEnabled.cV())
            mouseDown(storedRay);
        return;
    }
    if (inputEnabled.cV())
        mouseDrag(storedRay);
    else
        compositeFlag = 0;
}

void trsManipulator::clearHighlight()
{
    if (auto* w = dynamic_cast<manipulatorWidget*>(currentHit.node))
        w->highlighted = false;
}

// --- trackball ------------------------------------------------------------------------------------------

point3f trsManipulator::calcHitPoint(const ray& r, const point3f& eye)
{
    // Maps a pointer ray to a trackball point. Near the centre the point lies on the view sphere;
    // further out it lies on a sheet that flattens with the distance, so that turning goes on
    // smoothly when the pointer leaves the ball.
    const point3f K = viewSphere.center;
    const float R = viewSphere.radius;
    // Before the first render there is no eye point: the ray's origin
    // stands in for it.
    point3f V = (eye - K).squaredLength() > 0 ? eye - K : r.origin - K;
    V.normalize();
    // The view plane passes through the sphere's centre and faces the eye.
    viewPlane.normal = V;
    viewPlane.d = V.dot(K);
    // A view straight along y leaves the first side vector undefined.
    point3f W = V.cross(point3f(0, 1, 0));
    if (W.squaredLength() < 1e-12f)
        W = V.cross(point3f(1, 0, 0));
    W.normalize();
    // A lies on the sphere, 45 degrees between the side vector and the view direction: W + V has
    // length √2, so the scaled sum has length R. Seen from the eye, A marks the seam between
    // sphere and sheet.
    const point3f A = K + (W + V) * (R / std::sqrt(2.0f));
    point3f toEye = eye - A;
    toEye.normalize();
    point3f& h1 = planeHits[0];
    point3f& h2 = planeHits[1];
    MATH::intersection<float>::line3Plane3(viewPlane, MATH::line3<float>(A, toEye), h1);
    // r1 is the seam's distance from the centre in the view plane, r2 the gap between that plane
    // and A, and r3 the pointer's distance from the centre.
    const float r1 = (h1 - K).length(), r2 = (h1 - A).length();
    MATH::intersection<float>::line3Plane3(viewPlane, MATH::line3<float>(r.origin, r.direction), h2);
    const float r3 = (h2 - K).length();
    if (r1 > r3) {
        // The near intersection is the side facing the viewer. If the ray misses the sphere after
        // all, A serves as a point that is on it.
        point3f far, near;
        if (!MATH::intersection<float>::line3Sphere3(
                MATH::sphere3<float>(K, R), MATH::line3<float>(r.origin, r.direction), far, near))
            return A;
        hitLine("sphere", near);
        return near;
    }
    point3f d = r.direction;
    d.normalize();
    // The plane point is pulled back towards the viewer by r2 * r1 / r3. At the seam r3 equals r1
    // and the pull is r2, which meets the sphere; at twice that distance it is half as much. r3 is
    // at least r1 here, so the centre of the ball does not lead to a division by zero.
    const point3f p = h2 - d * (r2 * r1 / r3);
    hitLine("hyperb", p);
    return p;
}

// The turn from p1 to p2 about the sphere's centre as a unit quaternion. An axis of 1 to 3
// restricts it to that axis as already turned by m; other values leave it free.
MATH::quaternion<float> trsManipulator::calcQuat(
    const MATH::sphere3<float>& sphere, const point3f& p1, const point3f& p2, int axis, const matrix4f& m) const
{
    // Equal points span no rotation axis, so they return the identity before a zero cross product
    // can arise.
    if (std::memcmp(&p1, &p2, sizeof p1) == 0)
        return MATH::quaternion<float>(1, 0, 0, 0);
    point3f v1 = p1 - sphere.center, v2 = p2 - sphere.center;
    v1.normalize();
    v2.normalize();
    if (axis >= 1 && axis <= 3) {
        point3f a = UNIT[axis - 1] * m; // the constrained axis, as a point through m
        a.normalize();
        // Removing the part along a leaves both vectors in the plane across it, so their cross
        // product points along a.
        v1 = v1 - a * v1.dot(a);
        v2 = v2 - a * v2.dot(a);
    }
    // The order of the factors sets the sense of the turn; swapping them would turn the handle
    // against the pointer.
    point3f n = v2.cross(v1);
    // The distance is read as a chord of the sphere, which equals 2R sin(angle / 2). For R = 6 and
    // points 6 apart, t is 0.5, the angle 60 degrees, s 0.5 and w about 0.866. Points on the outer
    // sheet can be more than 2R apart, so the clamp keeps asin within its domain.
    const float t = std::clamp((p1 - p2).length() / (2 * sphere.radius), -1.0f, 1.0f);
    const float angle = 2 * std::asin(t);
    n.normalize();
    const float s = std::sin(angle / 2);
    MATH::quaternion<float> q(s, n.x * s, n.y * s, n.z * s);
    q.w = std::cos(angle / 2);
    const float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (len > 0)
        q = q * (1 / len);
    return q;
}

// One step of a rotation drag: turns from the previous trackball point to p, adds the step to the
// total and makes p the start of the next one.
void trsManipulator::rotateToTrackballPoint(const point3f& p, int axis)
{
    trackballPoint = p;
    deltaQuat = MATH::quaternion<float>(1, 0, 0, 0);
    // Any change of the point turns, also one along a single coordinate.
    if (std::memcmp(&p, &previousTrackballPoint, sizeof p) != 0)
        deltaQuat = calcQuat(arcballSphere, previousTrackballPoint, p, axis, rotationMatrix);
    // Compared before the previous point is overwritten. A step of 3 on the trackball radius of 6
    // is a turn of about 29 degrees.
    rotationMoved = (p - previousTrackballPoint).length() >= 3.0f;
    previousTrackballPoint = p;
    // The new step turns after the steps so far (the matrix acts on row
    // vectors), so the grabbed point keeps following the pointer.
    accumulatedQuat = accumulatedQuat * deltaQuat;
    // The matrix is derived from the accumulated quaternion each time, and the next step passes it
    // to calcQuat() to turn its constrained axis.
    MATH::matrix3<float> r3;
    accumulatedQuat.toRotationMatrix(r3);
    rotationMatrix = r3.toMatrix4();
}

void trsManipulator::calcRotation(const ray& r, int axis) { rotateToTrackballPoint(calcHitPoint(r, eyePoint), axis); }

// Turns between two given points and leaves the stored trackball points alone. It adds up in
// rotationQuat, apart from the accumulatedQuat of pointer drags, but both paths write
// rotationMatrix, so the later call decides its value. The result is true in all cases.
bool trsManipulator::calcRotation(int axis, const point3f& p1, const point3f& p2)
{
    deltaQuat = calcQuat(arcballSphere, p1, p2, axis, rotationMatrix);
    rotationQuat = rotationQuat * deltaQuat;
    MATH::matrix3<float> r3;
    rotationQuat.toRotationMatrix(r3);
    rotationMatrix = r3.toMatrix4();
    char text[128];
    std::snprintf(text, sizeof text, "( %g %g %g %g )", rotationQuat.w, rotationQuat.x, rotationQuat.y, rotationQuat.z);
    SYSTEM::consoleLine(text);
    std::string line = "matrix:";
    for (float v : rotationMatrix.m) {
        line += ' ';
        line += std::to_string(v);
    }
    SYSTEM::consoleLine(line);
    return true;
}

// --- families ------------------------------------------------------------------------------------------------

template <class W>
void trsManipulator::setFamily(bool& flag, const std::array<W*, 3>& first, const std::array<W*, 3>& mirrored, bool on)
{
    // An unchanged flag returns early and leaves the widgets as they are. Before init() only the
    // flag changes, and init() sets it to true again.
    if (flag == on)
        return;
    flag = on;
    // The normal and mirrored sets are handled separately, and a set with a missing widget is
    // skipped as a whole.
    for (const auto* family : {&first, &mirrored})
        if (std::all_of(family->begin(), family->end(), [](W* w) { return w; }))
            for (W* w : *family) {
                w->enabled = on;
                w->visible = on;
            }
}

void trsManipulator::enableScale(bool on) { setFamily(scaleEnabled, scaleCubes, mirrorScaleCubes, on); }
void trsManipulator::enableTranslation(bool on)
{
    setFamily(translationEnabled, translateArrows, mirrorTranslateArrows, on);
}
void trsManipulator::enableRotation(bool on) { setFamily(rotationEnabled, rotateRings, mirrorRotateRings, on); }

void trsManipulator::enableMoveAlongNormal(bool on)
{
    // Only the visibility changes, not the enabled flag as with the other families. Before init()
    // the call has no effect and is not remembered.
    if (normalArrow)
        normalArrow->visible = on;
}

void trsManipulator::setNormalDirection(const point3f& d)
{
    if (!normalArrow)
        return;
    // The direction is kept as given, without normalizing, and serves as the line for drags along
    // the normal.
    normalLine.direction = d;
    normalArrow->color = YELLOW;
    normalArrow->box = axisBox(point3f(0, 0, 0), point3f(0.5f, 0.5f, 0.5f));
    normalArrow->operation = TRANSL_N;
    // Both meshes are replaced by a cone along d. The caches and the vertex tree come last, since
    // they have to match the final geometry and colour.
    for (editMeshNode* node : {&normalArrow->meshNode, &normalArrow->auxMeshNode}) {
        editMesh& m = *node->getEditMesh();
        m.makeCone(16, d);
        m.scale(0.5f);
        m.setVertexColor(node == &normalArrow->meshNode ? YELLOW : normalArrow->auxColor);
        m.invalidateRenderCaches(false);
        m.rebuildVertexTree(40);
    }
}

// --- drawing ---------------------------------------------------------------------------------------------------

void trsManipulator::render(RENDERING::renderingContext* ctx)
{
    RENDERING::renderer* r = ctx ? ctx->getRenderer() : nullptr;
    RS::renderStateStack* states = ctx ? ctx->getRenderStateStack() : nullptr;
    // All requirements are checked before anything is pushed, so an early return leaves the stacks
    // balanced.
    if (!visible.cV() || !r || !states || !ctx->getTransformStack())
        return;
    captureRenderStates(ctx);
    RS::zbufferstate depth;
    RS::materialstate material;
    manipulatorLighting::setMaterial(
        material, {0, 0, 0, 255}, {150, 150, 150, 255}, {150, 150, 150, 255}, {0, 0, 0, 255});
    RS::lightingstate lighting(true, false);
    RS::lightstate light;
    const matrix4f identity = matrix4f::IDENTITY();
    light.set(0, RS::lightstate::DIRECTIONAL, true, {100, 100, 100, 255}, {120, 120, 120, 255}, {20, 20, 20, 0},
        {0, 0, 1}, {0, 1, 0}, 0, 180, 1, 0, 0, identity, identity, false);
    light.viewFlag = true;
    RS::colorMaterialstate colourMaterial(
        RS::colorMaterialstate::AMBIENT_AND_DIFFUSE, RS::colorMaterialstate::FRONT_AND_BACK);

    depth.enabled = false;
    // The size comes first because the matrix pushed below is built from it. This and the eye
    // point are also worked out before the push, while the caller's transform is still the current
    // one.
    computeOptimalManipSize(ctx);
    r->unproject(point3f(0, 0, 0), eyePoint);
    matrix4f current;
    ctx->getTransformStack()->getCurrentTransformState(current);
    RENDERING::transformState gizmo;
    // Gizmo points go through the gizmo's own matrix first and then through the surrounding
    // transform.
    gizmo.initWorldMatrix(transformMatrix * current);
    ctx->getTransformStack()->pushTransformState(gizmo, true);
    const matrix4f world = transformMatrix * current;
    // calcHitPoint() works with this sphere, so it is refreshed on each draw. With an identity
    // surrounding transform and a gizmo scale of 0.5, the radius of 6 becomes 3.
    viewSphere.center = arcballSphere.center * world;
    viewSphere.radius
        = ((arcballSphere.center + point3f(arcballSphere.radius, 0, 0)) * world - viewSphere.center).length();

    states->pushState(RS::renderstate::RS_COLOR_MATERIAL, &colourMaterial, true);
    states->pushState(RS::renderstate::RS_MATERIAL, &material, true);
    states->pushState(RS::renderstate::RS_LIGHTING, &lighting, true);
    states->pushState(RS::renderstate::RS_ZBUFFER, &depth, true);
    // The gizmo is drawn twice: first without the depth test, so that handles behind a model still
    // show, then with depth and light 0 on. The qualified call runs the base class's drawing; a
    // plain render() would call this method again.
    SG::node::render(ctx);
    // The state was pushed by address, so it is popped before depth is changed and then pushed
    // again.
    states->popState(RS::renderstate::RS_ZBUFFER, true);
    depth.enabled = true;
    states->pushState(RS::renderstate::RS_LIGHT0, &light, true);
    states->pushState(RS::renderstate::RS_ZBUFFER, &depth, true);
    SG::node::render(ctx);
    // Popped in the reverse order of the pushes. The states are locals of this method, so none may
    // stay on a stack after it returns.
    states->popState(RS::renderstate::RS_ZBUFFER, true);
    states->popState(RS::renderstate::RS_LIGHT0, true);
    states->popState(RS::renderstate::RS_LIGHTING, true);
    states->popState(RS::renderstate::RS_MATERIAL, true);
    states->popState(RS::renderstate::RS_COLOR_MATERIAL, true);
    ctx->getTransformStack()->popTransformState(true);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
