/*
 * Implements the pickable handle shapes: ring, arrow, cube, line, sphere and plane. Drawing starts
 * with the visible flag and, for the shapes that use state colours, goes through drawInColour();
 * picking, except for the line, starts with enabled, clears the old pick state and adds at most
 * one hit. Ring, sphere and plane also move, and they keep a main and an auxiliary mesh in step
 * with their stored centre, radii or corners. Code that changes positions must renew the derived
 * mesh data afterwards, mostly through refreshHandleMesh().
 */
#include "engine/manipulators/handleShapes.h"

#include "engine/math/matrix3.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cmath>

namespace VYR::MESH::EDITING::MANIPULATOR {

using point3f = MATH::point3<float>;

namespace {

constexpr unsigned TREE_LEAF = 40;

// Compares signed values, not magnitudes: (1, 2, 0.5) gives 2 and (-3, -2, -1) gives -1. The scale
// methods apply the result to all three axes, which keeps rings and spheres round; shrinking one
// axis alone, as in (0.5, 1, 1), therefore changes nothing.
float largest(const point3f& s) { return std::max(s.x, std::max(s.y, s.z)); }

// Draws node with a copy of material whose diffuse is the state colour.
void drawInColour(RENDERING::renderingContext* ctx, editMeshNode& node,
    const RENDERING::RENDERSTATE::materialstate& material, const CORE::color& c, bool backToo)
{
    // The state colour goes into a copy, so it does not stay behind in the widget's material when
    // the state changes.
    RENDERING::RENDERSTATE::materialstate copy;
    material.clone(&copy);
    copy.frontDiffuse = c;
    if (backToo)
        copy.backDiffuse = c;
    node.setMaterial(copy);
    node.render(ctx);
}

// Clears the pick state of an enabled shape before it is tested.
void clearPickState(manipulatorWidget& w)
{
    // Cleared before the test, so a miss also ends an earlier highlight or drag state.
    w.highlighted.V() = false;
    w.active.V() = false;
}

void recomputeNormals(editMesh& m)
{
    m.computeFaceNormals();
    m.computeVertexNormals();
}

// Both windings of the triangle, and only in front of the ray origin.
bool hitTriangle(const MATH::ray3<float>& ray, const point3f& a, const point3f& b, const point3f& c, point3f& hit)
{
    point3f p;
    if (!MATH::intersection<float>::ray3Triangle(ray, a, b, c, p)
        && !MATH::intersection<float>::ray3Triangle(ray, c, b, a, p))
        return false;
    // A negative dot product means the point lies behind the origin. From z = 5 looking along (0,
    // 0, -1), a point at z = 7 gives 2 · -1 = -2 and is refused; a point exactly at the origin
    // gives 0 and counts. The output hit is written only on success.
    if ((p - ray.origin).dot(ray.direction) < 0.0f)
        return false;
    hit = p;
    return true;
}

// A mesh without polygons is a plain miss and is never handed to the ray test.
bool hitMesh(const editMesh& m, const MATH::ray3<float>& ray, point3f& hit)
{
    std::uint32_t face = 0;
    return m.polygonCount() > 0 && m.intersectRay(ray, hit, face);
}

} // namespace

// Call this after the last position write: the vertex tree is built from the positions of that
// moment, and later moves leave it out of date.
void refreshHandleMesh(editMesh& m)
{
    m.invalidateRenderCaches(false);
    m.rebuildVertexTree(TREE_LEAF);
}

// Shifts by the difference of the centres: from (1, 0, 0) to a target of (4, 0, 0) the mesh moves
// by (3, 0, 0). An empty mesh has no centre and is left alone. The caches and the tree are not
// renewed here; that is up to the caller.
void centreHandleMesh(editMesh& m, const point3f& c)
{
    if (m.vertexCount() == 0)
        return;
    m.translate(c - m.getCenter());
}

// --- arc -----------------------------------------------------------------------------------

void manipulatorArc::bindMeshes()
{
    // These pointers are shortcuts into the arc's own nodes, so each constructor has to set them
    // before it touches a mesh through them.
    ringMesh = ringNode.getEditMesh();
    auxBoxMesh = auxNodes[0].getEditMesh();
    auxRingMesh = auxNodes[1].getEditMesh();
    for (editMeshNode* n : {&ringNode, &auxNodes[0], &auxNodes[1]})
        n->setDisplayMode(n->getDisplayMode());
}

manipulatorArc::manipulatorArc(const point3f& c, const point3f& u, const point3f& v, const point3f& n, float ring,
    float tube, const CORE::color& col, const CORE::color& aux)
{
    bindMeshes();
    color.V() = col;
    auxColor = aux;
    normal = n;
    center = c;
    ringRadius = ring;
    tubeRadius = tube;
    ringMesh->makeTorus(u, v, n, ring, tube);
    // The torus is built around the origin; place it around its centre.
    ringMesh->translate(c);
    box = MATH::orientedBox3<float>(c, point3f(ring, ring, ring), u, v, n);
    ringMesh->setVertexColor(col);
    // The geometry is copied once the ring stands in its final place, and the auxiliary colour is
    // set after the copy so that it has the last word.
    auxRingMesh->assignGeometry(*ringMesh);
    auxRingMesh->setVertexColor(aux);
    refreshHandleMesh(*ringMesh);
    refreshHandleMesh(*auxRingMesh);
}

// The index does not follow x, y, z: 0 is the ring about Z, 1 about X and 2 about Y, with
// operations 12, 10 and 11. Values outside are clamped, so -1 acts as 0 and 7 as 2. Each form also
// has a small box lying on the ring, 3 from the centre and longest along the ring's tangent there:
// for Z it sits at (3, 0, 0) and its long side, 0.5, runs along Y.
manipulatorArc::manipulatorArc(int axis)
{
    bindMeshes();
    struct axisForm {
        CORE::color colour;
        bool x, y, z;
        int operation;
        point3f centre, extents;
    } static const forms[3] = {
        {{0, 0, 255, 255}, false, false, true, 12, {3, 0, 0}, {0.1f, 0.5f, 0.1f}},
        {{255, 0, 0, 255}, true, false, false, 10, {0, 3, 0}, {0.1f, 0.1f, 0.5f}},
        {{0, 255, 0, 255}, false, true, false, 11, {0, 0, 3}, {0.5f, 0.1f, 0.1f}},
    };
    const axisForm& f = forms[std::clamp(axis, 0, 2)];
    color.V() = f.colour;
    operation = f.operation;
    box = MATH::orientedBox3<float>(f.centre, f.extents, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    // The ring is built around the widget origin, which is its pivot.
    center = point3f(0, 0, 0);
    normal = f.z ? point3f(0, 0, 1) : f.x ? point3f(1, 0, 0) : point3f(0, 1, 0);
    // These two must agree with the mesh made below: 0.5 · 6 = 3 and 0.01 · 6 = 0.06. Change the
    // ring's size in both places.
    ringRadius = 3.0f;
    tubeRadius = 0.06f;

    mesh->makeCube();
    mesh->scale(f.extents);
    mesh->translate(f.centre);
    mesh->setVertexColor(f.colour);
    ringMesh->makeAxisRing(f.x, f.y, f.z, 0.5f, 0.01f);
    ringMesh->scale(6.0f);
    ringMesh->setVertexColor(f.colour);
    auxBoxMesh->assignGeometry(*mesh);
    auxBoxMesh->setVertexColor(auxColor);
    auxRingMesh->assignGeometry(*ringMesh);
    auxRingMesh->setVertexColor(auxColor);
    for (editMesh* m : {mesh, ringMesh, auxBoxMesh, auxRingMesh})
        refreshHandleMesh(*m);
}

manipulatorArc::manipulatorArc(const manipulatorArc& other)
    : manipulatorWidget(other)
    , mode(other.mode)
    , auxNodes(other.auxNodes)
    , ringNode(other.ringNode)
    , ownerData(other.ownerData)
    , normal(other.normal)
    , ringRadius(other.ringRadius)
    , tubeRadius(other.tubeRadius)
{
    // Set anew from the copied nodes; taking over other's pointers would make edits to this arc
    // land in other's meshes.
    ringMesh = ringNode.getEditMesh();
    auxBoxMesh = auxNodes[0].getEditMesh();
    auxRingMesh = auxNodes[1].getEditMesh();
}

void manipulatorArc::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    drawInColour(ctx, ringNode, material, stateColor(), true);
}

// The box is tested first and the ring only if the box is missed, so the reported point belongs to
// the first mesh that answers, not necessarily to the nearer one.
void manipulatorArc::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    if (!enabled.cV())
        return;
    clearPickState(*this);
    point3f p;
    if (hitMesh(*mesh, ray, p) || hitMesh(*ringMesh, ray, p))
        hits.emplace_back(this, operation, p, 0);
}

void manipulatorArc::rotate(const MATH::quaternion<float>& q)
{
    MATH::matrix3<float> r;
    q.toRotationMatrix(r);
    const std::uint32_t n = ringMesh->vertexCount();
    for (std::uint32_t i = 0; i < n; ++i) {
        // Turning the offset from center keeps the pivot fixed: with center (1, 0, 0), a vertex at
        // (4, 0, 0) and a quarter turn about Z, the offset (3, 0, 0) becomes (0, 3, 0) and the
        // vertex lands at (1, 3, 0).
        const point3f p = center + r * (ringMesh->vert[i].position - center);
        ringMesh->vert[i].position = p;
        if (i < auxRingMesh->vertexCount())
            auxRingMesh->vert[i].position = p;
    }
    normal = r * normal;
    // Repeated small turns during a drag would otherwise let rounding errors change the length of
    // the axis.
    normal.normalize();
    for (editMesh* m : {ringMesh, auxRingMesh}) {
        // Needed because the loop above wrote vertex positions directly instead of going through a
        // method of the mesh.
        m->boundingBoxDirty = true;
        recomputeNormals(*m);
        refreshHandleMesh(*m);
    }
}

void manipulatorArc::translate(const point3f& t)
{
    for (editMesh* m : {ringMesh, auxRingMesh}) {
        m->translate(t);
        refreshHandleMesh(*m);
    }
    // center is the pivot of rotate() and scale(); if it stayed behind, the next turn would swing
    // the ring around its old place.
    center += t;
}

void manipulatorArc::scale(const point3f& s)
{
    const float k = largest(s);
    for (editMesh* m : {ringMesh, auxRingMesh}) {
        m->scaleAbout(center, point3f(k, k, k));
        recomputeNormals(*m);
        refreshHandleMesh(*m);
    }
    // The stored radii follow the mesh: a scale of (1, 2, 0.5) takes ring radius 3 to 6 and tube
    // radius 0.06 to 0.12.
    ringRadius *= k;
    tubeRadius *= k;
}

void manipulatorArc::transform(const matrix4f& m)
{
    for (editMesh* e : {ringMesh, auxRingMesh}) {
        e->transform(m);
        refreshHandleMesh(*e);
    }
    center = center * m;
    // The axis is a direction: only the linear part applies.
    const point3f n = point3f(normal).normalize();
    // Points are row vectors here, so each result component takes a column of m, such as m[0],
    // m[4], m[8] for x. The fourth row, the translation, is left out; a pure shift moves center
    // and leaves the axis as it was.
    normal = point3f(n.x * m.m[0] + n.y * m.m[4] + n.z * m.m[8], n.x * m.m[1] + n.y * m.m[5] + n.z * m.m[9],
        n.x * m.m[2] + n.y * m.m[6] + n.z * m.m[10]);
    normal.normalize();
}

// Resizes the ring by rewriting positions and keeps the faces, so repeated calls need no new mesh.
// u, v and n should be perpendicular unit vectors, or the ring comes out stretched or skewed.
void manipulatorArc::rebuildRing(
    const point3f& u, const point3f& v, const point3f& n, const point3f& centre, float ring, float tube)
{
    ringRadius = ring;
    tubeRadius = tube;
    center = centre;
    normal = n;
    constexpr int RING_STEPS = 32, TUBE_STEPS = 8;
    // The loops below address 32 · 8 = 256 vertices. A ring with another count, which the axis
    // constructor may have made, is replaced first, and the auxiliary mesh is then brought to the
    // same count.
    if (ringMesh->vertexCount() != RING_STEPS * TUBE_STEPS)
        ringMesh->makeTorus(u, v, n, ring, tube);
    if (auxRingMesh->vertexCount() != ringMesh->vertexCount())
        auxRingMesh->assignGeometry(*ringMesh);
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int i = 0; i < RING_STEPS; ++i) {
        const double theta = i * twoPi / RING_STEPS;
        for (int j = 0; j < TUBE_STEPS; ++j) {
            const double phi = -j * twoPi / TUBE_STEPS;
            // With ring 3, tube 0.06, centre 0 and u, v, n along X, Y, Z, vertex 0 is (3.06, 0,
            // 0). Vertex 2 has phi = -90 degrees, so rho is 3 and it lies at (3, 0, -0.06), on the
            // side away from n. Vertex 64 (i = 8, theta = 90 degrees) is (0, 3.06, 0). This
            // numbering must match the faces that makeTorus() lays out.
            const float rho = static_cast<float>(ring + tube * std::cos(phi));
            const point3f p = centre + u * (rho * static_cast<float>(std::cos(theta)))
                + v * (rho * static_cast<float>(std::sin(theta))) + n * (tube * static_cast<float>(std::sin(phi)));
            ringMesh->vert[TUBE_STEPS * i + j].position = p;
            auxRingMesh->vert[TUBE_STEPS * i + j].position = p;
        }
    }
    for (editMesh* m : {ringMesh, auxRingMesh}) {
        recomputeNormals(*m);
        m->boundingBoxDirty = true;
        m->updateBoundingBox();
        refreshHandleMesh(*m);
    }
}

// --- arrow, cube, line ------------------------------------------------------------------------

void manipulatorArrow::render(RENDERING::renderingContext* ctx)
{
    // The highlight is a second ready-made mesh and not a state colour, so an active or disabled
    // arrow looks like a normal one unless it is also highlighted.
    if (!visible.cV())
        return;
    (highlighted.cV() ? auxMeshNode : meshNode).render(ctx);
}

void manipulatorArrow::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    if (!enabled.cV())
        return;
    clearPickState(*this);
    point3f p;
    if (hitMesh(*mesh, ray, p))
        hits.emplace_back(this, operation, p, 0);
}

void manipulatorCube::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    drawInColour(ctx, meshNode, material, stateColor(false), false);
}

// Passes cubeIndex along with the hit, where the other shapes pass 0, so cubes that share an
// operation can be told apart by the receiver.
void manipulatorCube::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    if (!enabled.cV())
        return;
    clearPickState(*this);
    point3f p;
    if (hitMesh(*mesh, ray, p))
        hits.emplace_back(this, operation, p, cubeIndex);
}

void manipulatorLine::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    meshNode.render(ctx);
    manipulatorWidget::render(ctx);
}

// Sets the highlight straight from the ray test, on a hit as on a miss, without looking at
// enabled, and adds no hit itself; that is left to the base class.
void manipulatorLine::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    point3f p;
    highlighted = hitMesh(*mesh, ray, p);
    manipulatorWidget::intersectRay(ray, hits);
}

// --- sphere ------------------------------------------------------------------------------------------

manipulatorSphere::manipulatorSphere(const point3f& c, float r, const CORE::color& col, const CORE::color& aux)
    : radius(r)
{
    // The mesh is scaled while still at the origin and moved afterwards. In the other order the
    // scaling would shift the centre too: with r = 0.5, a sphere meant for (2, 0, 0) would end at
    // (1, 0, 0).
    center = c;
    box = MATH::orientedBox3<float>(c, point3f(r, r, r), {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    for (editMeshNode* node : {&meshNode, &auxMeshNode}) {
        editMesh& m = *node->getEditMesh();
        m.makeSphere(16, 16);
        m.setVertexColor(node == &meshNode ? col : aux);
        m.scale(point3f(r, r, r));
        m.translate(c);
        node->enableFlatSurfaceDisplay();
        node->renderFlags.V().clearFlag(meshInterface::RENDER_EDGES);
        refreshHandleMesh(m);
    }
}

void manipulatorSphere::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    drawInColour(ctx, meshNode, material, stateColor(), false);
}

void manipulatorSphere::translate(const point3f& t)
{
    for (editMesh* m : {mesh, auxMesh}) {
        m->translate(t);
        refreshHandleMesh(*m);
    }
    center += t;
}

void manipulatorSphere::scale(const point3f& s)
{
    // Grows about center, so the sphere stays in place: radius 0.5 scaled by (1, 3, 2) becomes
    // 1.5.
    const float k = largest(s);
    for (editMesh* m : {mesh, auxMesh}) {
        m->scaleAbout(center, point3f(k, k, k));
        recomputeNormals(*m);
        refreshHandleMesh(*m);
    }
    radius *= k;
}

void manipulatorSphere::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    if (!enabled.cV())
        return;
    clearPickState(*this);
    point3f p;
    if (hitMesh(*mesh, ray, p))
        hits.emplace_back(this, operation, p, 0);
}

// --- plane ---------------------------------------------------------------------------------------------

manipulatorPlane::manipulatorPlane(const std::vector<point3f>& corners, const CORE::color& c, const CORE::color& aux)
{
    points.resize(corners.size());
    // Gives the plane defined values before the fit, whatever the fit makes of too few corners.
    plane.normal = point3f(0, 0, 1);
    plane.d = 0;
    MATH::plane3<float>::fittingPlaneFromPoints(corners, plane);
    for (std::size_t i = 0; i < corners.size(); ++i)
        points[i] = {corners[i], plane.normal};
    color.V() = c;
    auxColor = aux;
    point3f sum(0, 0, 0);
    for (const point3f& p : corners)
        sum += p;
    // The mean of the corners: (0,0,0), (2,0,0), (2,2,0), (0,2,0) sum to (4, 4, 0) and give (1, 1,
    // 0). An empty list keeps the zero sum and avoids dividing by 0.
    center = corners.empty() ? sum : sum / static_cast<float>(corners.size());
    for (editMesh* m : {mesh, auxMesh}) {
        // The square has room for four corners. Further ones live only in points, where they still
        // count towards the centre and the fitted plane.
        m->makeUnitSquare();
        for (std::size_t i = 0; i < corners.size() && i < 4; ++i)
            m->vert[i].position = corners[i];
        m->setVertexColor(c);
        m->computeNormals();
        m->boundingBoxDirty = true;
        refreshHandleMesh(*m);
    }
}

void manipulatorPlane::render(RENDERING::renderingContext* ctx)
{
    if (!visible.cV())
        return;
    drawInColour(ctx, meshNode, material, stateColor(false), false);
}

// Works on the stored corners, not on the mesh. The triangles 0-1-2 and 3-0-2 share the diagonal
// from 0 to 2 and together fill the quad, provided the corners run around its outline in order.
// With fewer than four corners nothing can be hit.
void manipulatorPlane::intersectRay(MATH::ray3<float>& ray, std::vector<hitPoint>& hits)
{
    if (!enabled.cV())
        return;
    clearPickState(*this);
    if (points.size() < 4)
        return;
    point3f p;
    if (hitTriangle(ray, points[0].first, points[1].first, points[2].first, p)
        || hitTriangle(ray, points[3].first, points[0].first, points[2].first, p))
        hits.emplace_back(this, operation, p, 0);
}

// Ignores an index out of range. Only the position and the bounds flag change, so that several
// corners can be set in a row; the caller then renews normals, caches and plane once, as rotate()
// and transform() do.
void manipulatorPlane::setCorner(int i, const point3f& p)
{
    if (i < 0 || i >= static_cast<int>(points.size()))
        return;
    points[i].first = p;
    for (editMesh* m : {mesh, auxMesh})
        if (static_cast<std::uint32_t>(i) < m->vertexCount()) {
            m->vert[i].position = p;
            m->boundingBoxDirty = true;
        }
}

// setNormals also hands the fitted normal to every corner. translate() passes false, since a shift
// changes the plane's distance but not its direction.
void manipulatorPlane::refitPlane(bool setNormals)
{
    std::vector<point3f> corners;
    for (const auto& pn : points)
        corners.push_back(pn.first);
    MATH::plane3<float>::fittingPlaneFromPoints(corners, plane);
    if (setNormals)
        for (auto& pn : points)
            pn.second = plane.normal;
}

void manipulatorPlane::translate(const point3f& t)
{
    for (auto& pn : points)
        pn.first += t;
    for (editMesh* m : {mesh, auxMesh}) {
        m->translate(t);
        m->invalidateRenderCaches(false);
    }
    center += t;
    refitPlane(false);
}

void manipulatorPlane::rotate(const MATH::quaternion<float>& q)
{
    MATH::matrix3<float> r;
    q.toRotationMatrix(r);
    for (std::size_t i = 0; i < points.size(); ++i)
        setCorner(static_cast<int>(i), center + r * (points[i].first - center));
    for (editMesh* m : {mesh, auxMesh}) {
        recomputeNormals(*m);
        refreshHandleMesh(*m);
    }
    refitPlane(true);
}

void manipulatorPlane::scale(const point3f& s)
{
    const float k = largest(s);
    for (editMesh* m : {mesh, auxMesh})
        m->scaleAbout(center, point3f(k, k, k));
    // The mesh is scaled first and the corners are read back from it, which keeps picking and
    // drawing on the same outline. Doubling a square centred at (1, 1, 0) takes its corner (0, 0,
    // 0) to (-1, -1, 0).
    for (std::size_t i = 0; i < points.size() && i < mesh->vertexCount(); ++i)
        points[i].first = mesh->vert[i].position;
    for (editMesh* m : {mesh, auxMesh}) {
        recomputeNormals(*m);
        refreshHandleMesh(*m);
    }
    refitPlane(true);
}

void manipulatorPlane::transform(const matrix4f& m)
{
    // An affine matrix maps the mean of the corners to the mean of the mapped corners, so the
    // centre can be transformed directly instead of being averaged again.
    center = center * m;
    for (std::size_t i = 0; i < points.size(); ++i)
        setCorner(static_cast<int>(i), points[i].first * m);
    for (editMesh* e : {mesh, auxMesh}) {
        recomputeNormals(*e);
        refreshHandleMesh(*e);
    }
    refitPlane(true);
}

} // namespace VYR::MESH::EDITING::MANIPULATOR
