/*
 * Turns pointer rays into moves and turns of a set of handles that follow a hidden reference cube.
 * A pick selects one circle or one arrow and stores a grab point; a drag step compares the new ray
 * with that point, changes the cube, appends the same change to manipMatrix and then brings the
 * other handles into line. The cube's vertex mean is the shared centre, so buildShapeAndSphere has
 * to run before anything that calls centre or placeSphere.
 */
#include "engine/manipulators/axisManipulatorBase.h"

#include "engine/math/matrix3.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cstring>

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;
using matrix4f = MATH::matrix4<float>;

// Each row is a right-handed frame whose third vector is the circle's axis: in the first row (0,
// 0, -1) × (0, 1, 0) = (1, 0, 0).
const point3f axisManipulatorBase::CIRCLE_FRAMES[3][3] = {
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
};
const point3f axisManipulatorBase::ARROW_DIRECTIONS[6]
    = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

namespace {

// Corner offsets from the centre, listed around the outline of a square with side 2. resetPlanes
// uses the same row index as buildPlanes, so the row order must match transparentPlanes.
const point3f PLANE_SQUARES[3][4] = {
    {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
    {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}},
    {{0, -1, -1}, {0, 1, -1}, {0, 1, 1}, {0, -1, 1}},
};

// A normalised vector that came out zero: there was no direction to take.
bool isZero(const MATH::point3<float>& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f; }

bool isIdentity(const MATH::quaternion<float>& q)
{
    const MATH::quaternion<float>& i = MATH::quaternion<float>::IDENTITY();
    // Compares bits, without a tolerance: the smallest turn still counts as one, and a component
    // of -0 differs from 0.
    return std::memcmp(&q, &i, sizeof(q)) == 0;
}

} // namespace

axisManipulatorBase::axisManipulatorBase() : manipulator(false) { }

axisManipulatorBase::~axisManipulatorBase()
{
    for (manipulatorArc* w : rotationControlCircles)
        delete w;
    for (globalManipulatorArrow* w : translationControlArrows)
        delete w;
    for (manipulatorPlane* w : transparentPlanes)
        delete w;
    // Both pointers start out null, and deleting null does nothing, so this also holds if
    // buildShapeAndSphere never ran.
    delete centerSphere;
    delete shape;
}

point3f axisManipulatorBase::centre() const { return shape->mesh->getCenter(); }

float axisManipulatorBase::handleSize()
{
    editMesh& m = *shape->mesh;
    // Forces a fresh box, since code that writes vertex positions directly does not update the
    // stored one.
    m.boundingBoxDirty = true;
    m.updateBoundingBox();
    return m.boundingBox.getRadius();
}

void axisManipulatorBase::plainTransparency(editMeshNode& node)
{
    node.activateCulling(false);
    node.alphaState.set(false, RENDERING::RENDERSTATE::alphastate::GEQUAL, 0.2f);
    node.blendState.set(true, RENDERING::RENDERSTATE::blendstate::SRC_SRC_ALPHA,
        RENDERING::RENDERSTATE::blendstate::DST_ONE_MINUS_SRC_ALPHA);
}

void axisManipulatorBase::buildShapeAndSphere(const std::string& shapeLabel, point3f& c, float& r)
{
    shape = new manipulatorCube;
    centerSphere = new manipulatorSphere;
    shape->visible = false;
    shape->enabled = false;
    shape->label = shapeLabel;
    for (editMesh* m : {shape->mesh, shape->auxMesh}) {
        m->makeCube();
        m->setVertexColor(CORE::color(127, 127, 127, 30));
    }
    shape->meshNode.renderFlags.V().setFlag(meshInterface::RENDER_EDGES);
    shape->mesh->computeNormals();
    adopt(shape);

    adopt(centerSphere);
    centerSphere->visible = true;
    centerSphere->enabled = false;
    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh}) {
        m->makeSphere(16, 16);
        m->setVertexColor(CORE::color(127, 127, 127, 127));
    }
    // Both values come from the cube, so they can be read only after it has been made above.
    c = centre();
    r = handleSize();
    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh}) {
        centreHandleMesh(*m, c);
        // The mesh is centred on c first and then scaled about c, so the sphere keeps its centre.
        // A cube radius r of 2 gives a factor of 0.6.
        m->scaleAbout(c, point3f(0.3f * r, 0.3f * r, 0.3f * r));
        refreshHandleMesh(*m);
    }
    centerSphere->center = c;
}

void axisManipulatorBase::placeSphere(const point3f& c)
{
    for (editMesh* m : {centerSphere->mesh, centerSphere->auxMesh}) {
        centreHandleMesh(*m, c);
        refreshHandleMesh(*m);
    }
    centerSphere->center = c;
}

void axisManipulatorBase::buildPlanes(const point3f& c)
{
    const CORE::color white(255, 255, 255, 50);
    for (const auto& square : PLANE_SQUARES) {
        std::vector<point3f> corners;
        for (const point3f& p : square)
            corners.push_back(c + p);
        auto* plane = new manipulatorPlane(corners, white, white);
        plane->enabled.V() = false;
        plainTransparency(plane->meshNode);
        transparentPlanes.push_back(adopt(plane));
    }
}

void axisManipulatorBase::resetPlanes(const point3f& c)
{
    // The second bound protects PLANE_SQUARES, which has three rows.
    for (std::size_t k = 0; k < transparentPlanes.size() && k < 3; ++k) {
        manipulatorPlane* plane = transparentPlanes[k];
        for (int i = 0; i < 4; ++i)
            plane->setCorner(i, c + PLANE_SQUARES[k][i]);
        for (editMesh* m : {plane->mesh, plane->auxMesh}) {
            m->computeNormals();
            refreshHandleMesh(*m);
        }
        plane->center = c;
        plane->refitPlane(true);
    }
}

manipulatorWidget* axisManipulatorBase::nearestHit(const ray& r, point3f& where)
{
    ray copy = r;
    std::vector<hitPoint> hits;
    manipulatorWidget::intersectRay(copy, hits);
    if (hits.empty())
        return nullptr;
    where = hits.front().point;
    // A hit node that is not a widget becomes null here, which startPicking treats as a miss.
    return dynamic_cast<manipulatorWidget*>(hits.front().node);
}

bool axisManipulatorBase::startPicking(const ray& r)
{
    circlePicked = false;
    arrowPicked = false;
    point3f p;
    manipulatorWidget* w = nearestHit(r, p);
    if (!w)
        return false;
    // Marks the widget before its kind is known, so the flags change even if it turns out to be
    // neither circle nor arrow and the pick fails.
    if (markPickedHandle) {
        w->highlighted = false;
        w->active = true;
    }
    auto circle = std::find(rotationControlCircles.begin(), rotationControlCircles.end(), w);
    if (circle != rotationControlCircles.end()) {
        pickedCircle = static_cast<unsigned>(circle - rotationControlCircles.begin());
        circlePicked = true;
        const manipulatorArc& a = **circle;
        // The hit lies on the ring's surface, so it is dropped onto the ring's plane. With normal
        // (0, 0, 1), centre (0, 0, 0) and hit (1, 2, 0.1), the grab point is (1, 2, 0).
        circleGrabPoint = p - a.normal * (a.normal.dot(p) - a.normal.dot(a.center));
        return true;
    }
    auto arrow = std::find(translationControlArrows.begin(), translationControlArrows.end(), w);
    if (arrow != translationControlArrows.end()) {
        pickedArrow = static_cast<unsigned>(arrow - translationControlArrows.begin());
        arrowPicked = true;
        MATH::line3<float> line = (*arrow)->getDirectionLine();
        ray copy = r;
        float t = 0;
        if (closestPointToRay(line, copy, t))
            arrowGrabPoint = line.origin + line.direction * t;
        return true;
    }
    return false;
}

void axisManipulatorBase::onRightMouseButtonDragEnter(int, int, ray& r)
{
    picking = startPicking(r);
    if (picking) {
        // Both steps can be called without a test because startPicking sets at most one of the two
        // picked flags, and the other step returns at once.
        moveRotationControlCircle(r);
        moveTranslationControlArrow(r);
    }
}

void axisManipulatorBase::onRightMouseButtonDrag(int, int, ray& r)
{
    if (picking) {
        moveRotationControlCircle(r);
        moveTranslationControlArrow(r);
    }
}

void axisManipulatorBase::moveTranslationControlArrow(const ray& r)
{
    if (!arrowPicked || pickedArrow >= translationControlArrows.size())
        return;
    globalManipulatorArrow& arrow = *translationControlArrows[pickedArrow];
    point3f delta;
    if (!stepAlongLine(arrow.getDirectionLine(), r, arrowGrabPoint, delta))
        return;
    const point3f d = arrow.direction.cV();
    // Projects without dividing by the length of d, so the arrow directions must stay unit
    // vectors; the rotation step normalises them again for this reason.
    const point3f proj = d * delta.dot(d);
    if (delta.x == 0.0f && delta.y == 0.0f && delta.z == 0.0f)
        return;

    editMesh& m = *shape->mesh;
    m.translate(proj);
    m.computeFaceNormals();
    m.computeVertexNormals();
    refreshHandleMesh(m);
    const point3f c = centre();
    manipMatrix = manipMatrix.cV() * matrix4f::getTranslate(proj);
    placeSphere(c);
    // Circles and planes move by their distance to the new centre, which also removes any rounding
    // drift. Arrow origins lie away from the centre, so they take the step itself.
    for (manipulatorArc* a : rotationControlCircles)
        a->translate(c - a->center);
    for (manipulatorPlane* pl : transparentPlanes)
        pl->translate(c - pl->center);
    for (globalManipulatorArrow* a : translationControlArrows) {
        a->origin.V() = a->origin.cV() + proj;
        a->geometryDirty = true;
    }
}

void axisManipulatorBase::moveRotationControlCircle(const ray& r)
{
    if (!circlePicked || pickedCircle >= rotationControlCircles.size())
        return;
    manipulatorArc& circle = *rotationControlCircles[pickedCircle];
    MATH::plane3<float> plane;
    plane.normal = circle.normal;
    plane.d = circle.normal.dot(circle.center);
    point3f hit;
    if (!MATH::intersection<float>::line3Plane3(plane, MATH::line3<float>(r.origin, r.direction), hit))
        return;
    point3f a = circleGrabPoint - circle.center;
    point3f b = hit - circle.center;
    // Only the angle matters: after normalising, a ray that meets the plane far outside the ring
    // turns the handles no more than one on the ring.
    a.normalize();
    b.normalize();
    // A point on the ring's centre gives no direction: a ray through the
    // centre is no step, and a grab there waits for the next point.
    if (isZero(b))
        return;
    circleGrabPoint = hit;
    if (isZero(a))
        return;
    MATH::quaternion<float> q;
    q.align(a, b);
    if (isIdentity(q))
        return;

    const point3f c = centre();
    matrix4f rotation;
    q.ToMatrix(rotation);
    // Moves c to the origin, turns, and moves back. With c (1, 0, 0) and a quarter turn about Z,
    // the point (2, 0, 0) becomes (1, 0, 0), then (0, 1, 0), then (1, 1, 0).
    manipMatrix = manipMatrix.cV() * matrix4f::getTranslate(-c) * rotation * matrix4f::getTranslate(c);
    MATH::matrix3<float> r3;
    q.toRotationMatrix(r3);
    editMesh& m = *shape->mesh;
    for (auto& v : m.vert)
        v.position = r3 * (v.position - c) + c;
    m.boundingBoxDirty = true;
    m.clearFaceSelection();
    m.computeFaceNormals();
    m.computeVertexNormals();
    refreshHandleMesh(m);
    placeSphere(c);
    // The picked circle is left out because a turn about its own axis changes neither its centre
    // nor its normal.
    for (std::size_t i = 0; i < rotationControlCircles.size(); ++i)
        if (i != pickedCircle)
            rotationControlCircles[i]->rotate(q);
    for (manipulatorPlane* pl : transparentPlanes)
        pl->rotate(q);
    for (globalManipulatorArrow* arrow : translationControlArrows) {
        arrow->origin.V() = r3 * (arrow->origin.cV() - c) + c;
        point3f d = r3 * arrow->direction.cV();
        // Normalised after each turn, so rounding errors do not build up over a long drag.
        arrow->direction = d.normalize();
        arrow->geometryDirty = true;
    }
}

float axisManipulatorBase::scaleHandles(const point3f& s, point3f& c)
{
    // The largest component sets one uniform factor, so the handles keep their proportions: (1, 2,
    // 0.5) scales by 2.
    const float k = std::max(s.x, std::max(s.y, s.z));
    const point3f K(k, k, k);
    editMesh& m = *shape->mesh;
    m.scaleAbout(centre(), K);
    refreshHandleMesh(m);
    c = centre();
    placeSphere(c);
    for (manipulatorArc* a : rotationControlCircles) {
        a->translate(c - a->center);
        a->scale(K);
    }
    for (manipulatorPlane* pl : transparentPlanes) {
        pl->translate(c - pl->center);
        pl->scale(K);
    }
    return k;
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
