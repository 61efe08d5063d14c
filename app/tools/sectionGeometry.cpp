/*
 * Turns the models' box, a plane choice and the segments of a cut into meshes and measurements.
 * Line meshes go through fixed steps: the node is cleared and set to edges only, segments are
 * appended under an edit lock, and finishEdges renews the derived data after that lock's scope has
 * ended. The plane square starts from a quad instead, but its grid takes the same path. The
 * measuring functions only read the outlines, so those have to be filled first. No state is kept
 * between calls.
 */
#include "app/tools/sectionGeometry.h"

#include "app/frame/viewPresets.h"

#include "engine/mesh/editMesh.h"
#include "engine/spatial/intersection.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <sstream>

namespace sectionGeometry {

using VYR::MESH::editMesh;
using VYR::MESH::meshInterface;

// The distance d counts from the origin, not from the box's centre. A box from y = -20 to y = 40
// with offset 25 gives 60 / 100 x 25 = 15, the plane y = 15.
bool planeFor(unsigned index, const box& models, float offset, plane& result)
{
    point normal;
    float extent = 0;
    switch (index) {
    case PLANE_XZ:
        normal = point(0, 1, 0);
        extent = models.maximum.y - models.minimum.y;
        break;
    case PLANE_YZ:
        normal = point(1, 0, 0);
        extent = models.maximum.x - models.minimum.x;
        break;
    case PLANE_XY:
        normal = point(0, 0, 1);
        extent = models.maximum.z - models.minimum.z;
        break;
    default:
        return false;
    }
    result = plane(normal, extent / 100.0f * offset);
    return true;
}

namespace {

// Edges only, one colour, on a cleared node.
void prepareEdgeNode(node& mesh, VYR::RENDERING::renderer* renderer, const color& edge)
{
    mesh.clear();
    mesh.setRender(renderer);
    mesh.renderFlags.V().setMask(meshInterface::RENDER_EDGES);
    mesh.renderFlags.touch();
    mesh.edgeColor = edge;
}

// Two fresh vertices and the edge between them, edge flags cleared.
void appendSegment(editMesh& m, const point& a, const point& b)
{
    // The index is read before the vertices go in, so k names the first new one: with 4 vertices
    // present the edge joins 4 and 5. Segments share no vertices, even where their ends coincide.
    const auto k = static_cast<std::uint32_t>(m.vert.size());
    m.addVertex(a);
    m.addVertex(b);
    m.addEdge(k, k + 1);
}

// Runs once all edges are in, because the flags are sized by the edge count. It takes its own edit
// lock, so callers close theirs first.
void finishEdges(node& mesh)
{
    {
        node::editLock guard(mesh);
        editMesh& m = *mesh.getEditMesh();
        m.eflag.assign(m.edge.size(), 0);
        // Vertices were appended straight to the mesh, so trees built earlier no longer match it.
        m.vertexTreeDirty = m.faceTreeDirty = true;
        if (!m.vert.empty())
            m.computeVertexEdgeAdjacency();
    }
    mesh.clearAxisAlignedBoundingBoxRef();
    mesh.clearAxisAlignedBoundingBoxVert();
    mesh.invalidateRenderData();
}

} // namespace

void fillOutline(node& outline, VYR::RENDERING::renderer* renderer, const segmentList& segments, const color& edge)
{
    prepareEdgeNode(outline, renderer, edge);
    {
        node::editLock guard(outline);
        editMesh& m = *outline.getEditMesh();
        m.vert.reserve(2 * segments.size());
        m.edge.reserve(segments.size());
        for (const auto& [a, b] : segments)
            appendSegment(m, a, b);
    }
    finishEdges(outline);
}

// Dividing by the squared normal length makes the shift right for a normal of any length. Normal
// (0, 0, 2) with d = 8 and a centre at z = 1 gives 2 x (8 - 2) / 4 = 3, the point z = 4, where 2 x
// 4 = 8. A zero normal gives no shift and leaves the plain fit.
VYR::MATH::matrix4<float> planeFitTransform(const box& models, const plane& p)
{
    const point centre = (models.minimum + models.maximum) * 0.5f;
    const float nn = p.normal.dot(p.normal);
    const point shift = nn > 0.0f ? p.normal * ((p.d - p.normal.dot(centre)) / nn) : point(0, 0, 0);
    // Row vectors: the shift applies first, then the fit's centring and scale.
    return VYR::MATH::matrix4<float>::getTranslate(-shift) * fitTransform(models, 0.5f);
}

float planeHalfSize(const box& models) { return std::ceil(0.5f * (models.maximum - models.minimum).length()); }

// The cast drops the fraction, so no line passes the far border: half size 38 gives 76 / 5 = 15.2,
// hence 15 steps. The comparison also sends a negative or NaN size to 0, which could not be cast
// to unsigned.
unsigned gridSteps(float halfSize)
{
    const float steps = 2.0f * halfSize / GRID_STEP;
    return steps > 0.0f ? static_cast<unsigned>(steps) : 0u;
}

void planeAxes(const point& n, point& u, point& v)
{
    // The cross product with the z axis vanishes for this normal, so the axes are fixed by hand.
    // For (0, 1, 0) the general case gives u = (1, 0, 0) and v = (0, 0, -1).
    if (n.x == 0.0f && n.y == 0.0f && n.z == 1.0f) {
        u = point(1, 0, 0);
        v = point(0, 1, 0);
        return;
    }
    u = n.cross(point(0, 0, 1));
    u.normalize();
    v = n.cross(u);
    v.normalize();
}

void buildPlaneMesh(node& square, VYR::RENDERING::renderer* renderer, const plane& p, const box& models,
    const color& planeColour, bool darkGrid)
{
    square.clear();
    square.setRender(renderer);
    const float r = planeHalfSize(models);
    point n = p.normal;
    n.normalize();
    point u, v;
    planeAxes(n, u, v);
    // With n of unit length, n x d is the plane's point nearest the origin.
    const point c = n * p.d;
    const point a = u * r, b = v * r;
    // The corners run round the square: p0 to p1 along u, p1 to p2 along v.
    const point p0 = c - a - b, p1 = c + a - b, p2 = c + a + b, p3 = c - a + b;
    square.makeQuad(p0, p1, p2, p3);
    const unsigned steps = gridSteps(r);
    {
        node::editLock guard(square);
        editMesh& m = *square.getEditMesh();
        m.edgeColorMode = true;
        // Colours are matched to edges by index. The quad's four border edges come first, then two
        // lines per step, so both must be appended in the same order.
        m.edgeColors.assign(4, OUTLINE_BLACK);
        m.edgeColors.reserve(4 + 2 * steps);
        for (unsigned k = 1; k <= steps; ++k) {
            // The first family of lines is counted from p0 along v, the second from p1 back along
            // u. Step 5 lies 25 from its side and is the first dark one.
            const float s = GRID_STEP * static_cast<float>(k);
            appendSegment(m, p0 + v * s, p1 + v * s);
            appendSegment(m, p1 - u * s, p2 - u * s);
            const color& line = darkGrid && k % GRID_DARK_EVERY == 0 ? GRID_DARK : GRID_LIGHT;
            m.edgeColors.push_back(line);
            m.edgeColors.push_back(line);
        }
        m.edgeColorsChanged = true;
    }
    finishEdges(square);
    square.renderFlags.V().setFlag(0xB);
    square.renderFlags.touch();
    square.meshMaterial.frontAmbient = planeColour;
    square.meshMaterial.frontDiffuse = planeColour;
    square.meshMaterial.backAmbient = planeColour;
    square.meshMaterial.backDiffuse = planeColour;
    square.setVertexColor(planeColour);
    square.blendState.set(true, VYR::RENDERING::RENDERSTATE::blendstate::SRC_SRC_ALPHA,
        VYR::RENDERING::RENDERSTATE::blendstate::DST_ONE_MINUS_SRC_ALPHA);
    // The square is seen from both sides, which is why the back material gets the plane's colour
    // as well.
    square.cullState.set(false, VYR::RENDERING::RENDERSTATE::cullstate::CCW);
}

// Scans all edges of all outlines. The strict comparison keeps the first of equally near edges; on
// false, nearest is untouched and distance is FLT_MAX.
bool nearestOutlinePoint(const std::list<node>& outlines, const point& p, point& nearest, float& distance)
{
    bool found = false;
    distance = FLT_MAX;
    for (const node& outline : outlines) {
        const editMesh& m = *outline.getEditMesh();
        for (const editMesh::edgeRecord& e : m.edge) {
            if (e.v0 >= m.vert.size() || e.v1 >= m.vert.size())
                continue;
            const point q
                = VYR::MATH::intersection<float>::closestPoint3OnLine3(m.vert[e.v0].position, m.vert[e.v1].position, p);
            const float d = (q - p).length();
            if (d < distance) {
                distance = d;
                nearest = q;
                found = true;
            }
        }
    }
    return found;
}

namespace {

std::string coordinates(const point& p)
{
    std::ostringstream out;
    out << p.x << "   " << p.y << "   " << p.z;
    return out.str();
}

} // namespace

incisalConstruction computeIncisalConstruction(const node& upper, const node& lower)
{
    incisalConstruction result;
    const editMesh& up = *upper.getEditMesh();
    const editMesh& low = *lower.getEditMesh();
    // Without a vertex on either outline there is no incisal point to
    // measure from.
    if (up.vert.empty() || low.vert.empty())
        return result;
    // Starting at FLT_MAX lets the first lower vertex replace u. Among vertices of equal height
    // the first one stays.
    point u(0, FLT_MAX, 0);
    for (const editMesh::vertexRecord& vertex : up.vert)
        if (vertex.position.y < u.y)
            u = vertex.position;
    point w = low.vert.front().position;
    for (const editMesh::vertexRecord& vertex : low.vert)
        if (vertex.position.y > w.y)
            w = vertex.position;

    // The ray from the front at U's height, and each lower edge's line. The
    // ray starts 100000 in front: in single precision that origin alone
    // would cost the hit about 0.008 mm, so the lines meet in double.
    const point origin(u.x, u.y, 100000.0f);
    // The single precision origin and direction only feed the console lines; the crossing is
    // computed from o and r.
    const point direction(0, 0, -1);
    using vec = VYR::MATH::point3<double>;
    const vec o(u.x, u.y, 100000.0), r(0, 0, -1);
    point hit = u;
    double best = DBL_MAX;
    for (const editMesh::edgeRecord& e : low.edge) {
        if (e.v0 >= low.vert.size() || e.v1 >= low.vert.size())
            continue;
        const point& a = low.vert[e.v0].position;
        const point& b = low.vert[e.v1].position;
        const vec pa(a.x, a.y, a.z), pb(b.x, b.y, b.z);
        vec along = pb - pa;
        // Taken before normalizing, because t below is a length along the unit direction and is
        // compared with this one.
        const double edgeLength = along.length();
        along.normalize();
        const vec w0 = o - pa;
        const double rr = r.dot(r), re = r.dot(along), ee = along.dot(along);
        const double rw = r.dot(w0), ew = along.dot(w0);
        // For unit directions this is the squared sine of the angle between ray and edge, so
        // nearly parallel pairs are skipped before the division.
        const double denominator = rr * ee - re * re;
        if (denominator < 1.1920929e-7)
            continue;
        // s runs along the ray and t along the edge, at the point where the lines come nearest.
        // With U at y = 0 and an edge from (0, -2, 10) to (0, 2, 10), s is 99990 and t is 2 of 4,
        // so the hit lies at z = 10.
        const double s = (re * ew - ee * rw) / denominator;
        const double t = (rr * ew - re * rw) / denominator;
        // In front of the ray's origin and strictly inside the edge, seen
        // from both of its ends.
        if (!(s > 0.0 && t > 0.0 && edgeLength - t > 0.0))
            continue;
        ++result.hits;
        // The smallest s is the crossing furthest forward; hits counts the others too.
        if (s < best) {
            best = s;
            const vec h = o + r * s;
            hit = point(float(h.x), float(h.y), float(h.z));
            const point edgeDirection(float(along.x), float(along.y), float(along.z));
            VYR::SYSTEM::consoleLine("R ORIGIN  " + coordinates(origin));
            VYR::SYSTEM::consoleLine("R DIR     " + coordinates(direction));
            VYR::SYSTEM::consoleLine("R1 ORIGIN  " + coordinates(a));
            VYR::SYSTEM::consoleLine("R1 DIR     " + coordinates(edgeDirection));
            VYR::SYSTEM::consoleLine("R2 ORIGIN  " + coordinates(b));
            VYR::SYSTEM::consoleLine("R2 DIR     " + coordinates(edgeDirection * -1.0f));
            VYR::SYSTEM::consoleLine("dist: " + std::to_string(s));
            VYR::SYSTEM::consoleLine(coordinates(hit));
        }
    }
    VYR::SYSTEM::consoleLine("intersect: " + std::to_string(result.hits));

    // Both forward lines end at the same front, so the overbite segment is
    // the vertical distance of the incisal points whichever of them lies
    // further forward.
    const float front = std::max(u.z, w.z) + 5.0f;
    // overbite and overjet read segments 2 and 5 by index, so the order is fixed. With U = (0, 2,
    // 8), W = (0, 5, 6) and a hit at z = 6.5, the front is 13, the overbite 3 and the overjet 1.5.
    // Without a hit, the hit equals U and the overjet is 0.
    result.valid = true;
    result.upperIncisal = u;
    result.lowerIncisal = w;
    result.lowerFront = hit;
    result.segments[0] = {u, point(u.x, u.y, front)};
    result.segments[1] = {w, point(w.x, w.y, front)};
    result.segments[2] = {point(u.x, u.y, front), point(w.x, w.y, front)};
    result.segments[3] = {u, point(u.x, u.y - 5.0f, u.z)};
    result.segments[4] = {hit, point(hit.x, hit.y - 5.0f, hit.z)};
    result.segments[5] = {point(u.x, u.y - 5.0f, u.z), point(hit.x, hit.y - 5.0f, hit.z)};
    return result;
}

void fillSegment(node& mesh, VYR::RENDERING::renderer* renderer, const point& a, const point& b)
{
    prepareEdgeNode(mesh, renderer, OUTLINE_BLACK);
    {
        node::editLock guard(mesh);
        appendSegment(*mesh.getEditMesh(), a, b);
    }
    finishEdges(mesh);
}

std::string formatMillimetres(float value)
{
    std::ostringstream out;
    out << value << " mm";
    return out.str();
}

} // namespace sectionGeometry
