/*
 * Reshapes the open end of a prism mesh to follow a border polyline, and prepares, moves and
 * projects the points of that polyline. The join edits a copy of the node's mesh: points are
 * grouped by side face, ring corners are moved, ring vertices are inserted, then new walls and a
 * back cap replace the old faces and the result is assigned back. It relies on the back cap being
 * the last face. The remaining functions flatten the ring, merge close loop entries, carry points
 * between two bases with matching face indices, and cast points onto a mesh.
 */
#include "engine/cad/baseBorderJoin.h"

#include "engine/editing/editMeshNode.h"
#include "engine/editing/polylineDescriptor.h"
#include "engine/math/plane3.h"
#include "engine/math/ray3.h"
#include "engine/spatial/intersection.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace VYR::ORTHOENGINE {

using VYR::MESH::editMesh;
using VYR::MESH::EDITING::editMeshNode;

namespace {

// Marks a missing face, edge or vertex. As the largest 32-bit value it also fails range tests such
// as f >= face.size(), which then need no separate check.
constexpr std::uint32_t noIndex = 0xffffffffu;

// k wraps around the face, so callers may pass k + 1 for the last corner: in a quad, k = 4 gives
// corner 0. The face must have at least one corner.
std::uint32_t cornerOf(const editMesh& m, std::uint32_t f, std::uint32_t k)
{
    const auto& p = m.face[f];
    return m.fv[p.firstCorner + k % p.cornerCount].vertex;
}

// The face's open-ring edge (fewer than two faces), noIndex when it has none.
std::uint32_t ringEdgeOf(editMesh& m, std::uint32_t f)
{
    const std::uint32_t n = m.face[f].cornerCount;
    // An edge with two faces is shared with a neighbour or the cap, so the edge left over on a
    // side face lies on the open ring. Edge data must be current, or the face counts mislead.
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t e = m.findEdge(cornerOf(m, f, k), cornerOf(m, f, k + 1));
        if (e != noIndex && e < m.edge.size() && m.edge[e].faceCount() < 2)
            return e;
    }
    return noIndex;
}

std::uint32_t firstFaceOfEdge(const editMesh& m, std::uint32_t e)
{
    if (e >= m.edge.size() || m.edge[e].faceCount() == 0)
        return noIndex;
    // The faces of an edge form a run in ef that begins at faceStart(); an edge without faces has
    // no entry to read, hence the test before.
    return editMesh::entryPolygon(m.ef[m.edge[e].faceStart()]);
}

} // namespace

float limitBorderHeight(float z, float backPlaneZ)
{
    // With the back plane at z = -35 the limit is 35 - 13 = 22: a z of 30 becomes 22, -30 becomes
    // -22 and 10 stays.
    const float limit = std::fabs(backPlaneZ) - borderBackPlaneMargin;
    if (z > limit)
        return limit;
    if (z < -limit)
        return -limit;
    return z;
}

void flattenBaseBorder(editMeshNode& node, float z, std::vector<point3f>& points, std::vector<std::uint32_t>& faces)
{
    editMesh& m = *node.getEditMesh();
    std::vector<std::uint32_t> loop;
    // With every face selected, the selection's boundary is the mesh's own open ring. A selection
    // the node had before is lost.
    node.selectAllFaces();
    m.getSelectionBoundaryLoops(loop);
    node.deselectAllFaces();
    // Only new entries receive z here, and faces are appended below, so both vectors should come
    // in empty for their indices to match the loop.
    points.resize(loop.size(), point3f(0, 0, z));
    faces.reserve(faces.size() + loop.size());
    m.ensureVertexEdgeAdjacency();
    for (std::size_t i = 0; i < loop.size(); ++i) {
        // p refers to the mesh's own vertex: x and y are copied out, and setting p.z flattens the
        // ring itself.
        point3f& p = m.getVertexPosition(loop[i]);
        points[i].x = p.x;
        points[i].y = p.y;
        p.z = z;
        const auto& v = m.vert[loop[i]];
        faces.push_back(v.edgeCount ? firstFaceOfEdge(m, m.ve[v.firstEdge]) : noIndex);
    }
}

void joinBaseToBorder(editMeshNode& node, const std::vector<point3f>& points, const std::vector<std::uint32_t>& faces,
    float dx, float dy, float dz, std::vector<point3f>& loopPoints, std::vector<std::uint32_t>& loopFaces,
    const std::string& /*tag*/, std::vector<std::uint32_t>& loopVertices, std::vector<std::int32_t>& vertexOfPoint)
{
    const std::size_t n = points.size();
    if (n == 0)
        return;
    editMesh& mesh = *node.getEditMesh();
    if (mesh.face.empty() || faces.size() != n)
        return;
    vertexOfPoint.assign(n, -1);
    // The cap's normal and height are saved now because its face is deleted and rebuilt below.
    const std::uint32_t F0 = mesh.polygonCount();
    const point3f capNormal = mesh.face[F0 - 1].normal;
    const float z0 = mesh.getVertexPosition(cornerOf(mesh, F0 - 1, 0)).z;
    const point3f d(dx, dy, dz);

    // All edits go to a copy, so the early return further down leaves the node's mesh as it was.
    editMesh work(mesh);
    work.computeEdges();
    work.computeVertexEdgeAdjacency();

    // Points grouped by side face, ordered along the face's ring edge from
    // its end vertex back towards its start (so that splitting the edge
    // again and again always splits the part that holds the next point).
    std::map<std::uint32_t, std::vector<std::size_t>> byFace;
    std::map<std::uint32_t, std::uint32_t> ringEdge;
    // The test leaves out points on the cap and points with noIndex; they keep -1 in
    // vertexOfPoint.
    for (std::size_t i = 0; i < n; ++i)
        if (faces[i] < F0 - 1)
            byFace[faces[i]].push_back(i);
    for (auto it = byFace.begin(); it != byFace.end();) {
        const std::uint32_t e = ringEdgeOf(work, it->first);
        if (e == noIndex) {
            it = byFace.erase(it);
            continue;
        }
        ringEdge[it->first] = e;
        const point3f a = work.getVertexPosition(work.edge[e].v0);
        point3f u = work.getVertexPosition(work.edge[e].v1) - a;
        u.normalize();
        // For points at 2 and 7 along an edge of length 10, sorting and reversing gives 7, 2: the
        // first split adds the vertex for 7, the second divides the part between v0 and that
        // vertex.
        std::stable_sort(it->second.begin(), it->second.end(),
            [&](std::size_t l, std::size_t r) { return (points[l] - a).dot(u) < (points[r] - a).dot(u); });
        std::reverse(it->second.begin(), it->second.end());
        ++it;
    }

    // Corner pass: where the border crosses from one side face to the next,
    // the shared ring vertex moves to where the border line meets the
    // vertex's extrusion line. Each corner is taken once, with the plane of
    // the face met first: with two neighbouring faces the wrap-around pair
    // is the same corner again.
    if (F0 > 1 && !byFace.empty()) {
        std::vector<std::uint32_t> holding;
        for (const auto& [f, list] : byFace)
            holding.push_back(f);
        const std::size_t h = holding.size();
        std::vector<std::uint32_t> visited;
        // Pairs follow ascending face index, with the last face paired to the first. Two faces
        // without a common ring vertex, as when a face between them holds no points, give no
        // corner.
        for (std::size_t k = 0; k < h && h > 1; ++k) {
            const std::uint32_t fa = holding[k];
            const std::uint32_t fb = holding[(k + 1) % h];
            // These references stay valid because no edge is added or split during the corner
            // pass.
            const auto& ea = work.edge[ringEdge[fa]];
            const auto& eb = work.edge[ringEdge[fb]];
            std::uint32_t shared = noIndex;
            for (std::uint32_t va : {ea.v0, ea.v1})
                if (va == eb.v0 || va == eb.v1)
                    shared = va;
            if (shared == noIndex || std::find(visited.begin(), visited.end(), shared) != visited.end())
                continue;
            visited.push_back(shared);
            // The point of each face nearest the shared vertex: the ordered
            // list runs from the edge's v1 end towards its v0 end.
            const auto& la = byFace[fa];
            const auto& lb = byFace[fb];
            const point3f pa = points[shared == ea.v0 ? la.back() : la.front()];
            const point3f pb = points[shared == eb.v0 ? lb.back() : lb.front()];
            std::vector<point3f> corners;
            for (std::uint32_t c = 0; c < work.face[fa].cornerCount; ++c)
                corners.push_back(work.getVertexPosition(cornerOf(work, fa, c)));
            VYR::MATH::plane3<float> plane;
            if (!VYR::MATH::plane3<float>::fittingPlaneFromPoints(corners, plane))
                continue;
            // Both points are projected onto the plane of fa, so that the line between them can
            // meet the extrusion line through the shared vertex. Taken from two different faces,
            // the unprojected line could pass beside it.
            const point3f qa = pa - plane.normal * plane.distanceTo(pa);
            const point3f qb = pb - plane.normal * plane.distanceTo(pb);
            point3f hit;
            point3f& v = work.getVertexPosition(shared);
            const VYR::MATH::ray3<float> border(qa, qb - qa), edge(v, d);
            if (VYR::MATH::intersection<float>::ray3Ray3(border, edge, hit)) {
                hit.z = limitBorderHeight(hit.z, z0);
                v = hit;
            }
        }
    }

    // Insertion pass: one ring vertex per border point.
    for (const auto& [f, list] : byFace) {
        const std::uint32_t e = ringEdge[f];
        for (std::size_t i : list) {
            // The split only supplies a new ring vertex, which is the last in the list; its
            // position is then overwritten by the height-limited border point.
            work.splitEdge(e);
            const std::uint32_t v = work.vertexCount() - 1;
            point3f p = points[i];
            p.z = limitBorderHeight(p.z, z0);
            work.getVertexPosition(v) = p;
            vertexOfPoint[i] = static_cast<std::int32_t>(v);
        }
    }
    // Edges and adjacency are rebuilt after the splits, since the loop search, findEdge and the
    // face lookup below read them.
    work.computeEdges();
    work.computeVertexEdgeAdjacency();

    // The reshaped open ring.
    std::vector<std::uint32_t> loop;
    work.markAllFacesSelected();
    work.getSelectionBoundaryLoops(loop);
    work.clearFaceSelection();
    loopVertices = loop;
    loopPoints.clear();
    loopFaces.clear();
    for (std::size_t i = 0; i < loop.size(); ++i) {
        loopPoints.push_back(work.getVertexPosition(loop[i]));
        const std::uint32_t e = work.findEdge(loop[i], loop[(i + 1) % loop.size()]);
        // Entry i is the face on the edge from loop vertex i to the next, numbered as before the
        // walls are replaced.
        loopFaces.push_back(firstFaceOfEdge(work, e));
    }
    if (loop.size() < 3)
        return;

    // Walls from the loop straight down to the back plane.
    work.addPolygon(loop, false);
    // The lid just added over the open ring is face F0, as the splits add no faces. Extruding it
    // creates the walls, and its corners become their far ends.
    work.selectFace(F0);
    work.extrudeSelectedFaces();
    std::vector<std::uint32_t> ring;
    for (std::uint32_t c = 0; c < work.face[F0].cornerCount; ++c) {
        const std::uint32_t v = cornerOf(work, F0, c);
        // Only z changes, so each wall runs parallel to the z axis down to the old cap's height.
        work.getVertexPosition(v).z = z0;
        ring.push_back(v);
    }
    work.fitFlagArrays();
    // Removes the old prism and the lid, F0 + 1 faces in all. The corners in ring were collected
    // first because F0 goes too.
    for (std::uint32_t f = 0; f <= F0; ++f)
        work.deleteFace(f);
    // Added last, the new cap is again the final face, on which face.back() below and a later join
    // of this node depend.
    work.addPolygon(ring, false);
    work.reverseFaceCorners();
    mesh.assignGeometry(work);
    node.deselectAllFaces();
    mesh.computeEdges();
    mesh.computeVertexEdgeAdjacency();
    mesh.computeNormals();
    // Must follow computeNormals, which would overwrite the saved normal.
    mesh.face.back().normal = capNormal;
    mesh.fitFlagArrays();
}

void joinUpperBaseToBorder(editMeshNode& node, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& faces, std::vector<point3f>& loopPoints, std::vector<std::uint32_t>& loopFaces,
    std::vector<std::uint32_t>& loopVertices, std::vector<std::int32_t>& vertexOfPoint)
{
    // The direction serves only the corner pass; the walls always end at the old cap's height.
    joinBaseToBorder(node, points, faces, 0, 0, -1, loopPoints, loopFaces, "up", loopVertices, vertexOfPoint);
}

void joinLowerBaseToBorder(editMeshNode& node, const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& faces, std::vector<point3f>& loopPoints, std::vector<std::uint32_t>& loopFaces,
    std::vector<std::uint32_t>& loopVertices, std::vector<std::int32_t>& vertexOfPoint)
{
    joinBaseToBorder(node, points, faces, 0, 0, 1, loopPoints, loopFaces, "down", loopVertices, vertexOfPoint);
}

std::vector<borderLoopEntry> mergeBorderLoop(const std::vector<point3f>& points,
    const std::vector<std::uint32_t>& flags, const std::vector<std::uint32_t>& faces, float minStroke,
    std::uint32_t tracked, std::uint32_t& current)
{
    std::vector<borderLoopEntry> entries(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        entries[i].point = points[i];
        entries[i].flagged = i < flags.size() && flags[i] != 0;
        entries[i].face = i < faces.size() ? faces[i] : noIndex;
        entries[i].start = static_cast<std::uint32_t>(i);
    }
    // Points on one spot always merge, whatever the stroke distance (a
    // modifier without one keeps 0).
    const float minStroke2 = std::max(minStroke * minStroke, borderCoincidentDistance * borderCoincidentDistance);
    for (bool changed = true; changed && !entries.empty();) {
        changed = false;
        std::vector<borderLoopEntry> out;
        const std::size_t m = entries.size();
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t next = (i + 1) % m;
            out.push_back(entries[i]);
            const float d2 = (entries[i].point - entries[next].point).squaredLength();
            // Both limits must hold: with minStroke 0.5, points 0.15 apart merge and points 0.3
            // apart do not; with minStroke 0.1, neither pair does.
            if (!(d2 < minStroke2 && std::sqrt(d2) <= borderMergeDistance))
                continue;
            changed = true;
            if (i == m - 1 || entries[next].flagged) {
                // A dropped entry hands the tracked index to the entry that replaces it. With x =
                // 0, 0.1, 5, minStroke 1, tracked 1 and no flags, the second point is dropped, the
                // first takes start 1, and current becomes 0.
                const bool carried = out.back().start == tracked;
                out.pop_back();
                if (carried) {
                    if (i == m - 1 && !out.empty())
                        out.front().start = tracked;
                    else if (i != m - 1)
                        entries[next].start = tracked;
                }
            } else {
                if (entries[next].start == tracked)
                    out.back().start = tracked;
                // Skips the dropped successor; the kept entry meets its new neighbour in the next
                // pass.
                ++i;
            }
        }
        entries = std::move(out);
    }
    current = tracked;
    for (std::size_t j = 0; j < entries.size(); ++j)
        if (entries[j].start == tracked) {
            current = static_cast<std::uint32_t>(j);
            break;
        }
    return entries;
}

void transferPointsOnSideFaces(const editMeshNode& oldNode, const editMeshNode& newNode,
    const std::vector<point3f>& points, std::vector<point3f>& out, const std::vector<std::uint32_t>& faces)
{
    const editMesh& a = *oldNode.getEditMesh();
    const editMesh& b = *newNode.getEditMesh();
    out.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::uint32_t f = i < faces.size() ? faces[i] : noIndex;
        // A point without a usable face in both meshes is passed on unchanged, which keeps out
        // parallel to points.
        if (f >= a.face.size() || f >= b.face.size() || a.face[f].cornerCount < 4 || b.face[f].cornerCount < 2) {
            out.push_back(points[i]);
            continue;
        }
        const point3f c0 = a.getVertexPosition(cornerOf(a, f, 0));
        point3f u = a.getVertexPosition(cornerOf(a, f, 1)) - c0;
        point3f w = a.getVertexPosition(cornerOf(a, f, 3)) - c0;
        const float s = u.length();
        u.normalize();
        w.normalize();
        const float along = (points[i] - c0).dot(w);
        // Corners 0 to 1 are taken as the ring edge and 0 to 3 as the extrusion edge. A point 4
        // along an old edge of length 10 has fraction 0.4 and lands 8 along a new edge of length
        // 20, at an unchanged depth.
        const float fraction = s > 0 ? (points[i] - c0).dot(u) / s : 0.0f;
        const point3f n0 = b.getVertexPosition(cornerOf(b, f, 0));
        const point3f n1 = b.getVertexPosition(cornerOf(b, f, 1));
        out.push_back(n0 + w * along + (n1 - n0) * fraction);
    }
}

void carryBorderPoints(const VYR::MESH::EDITING::MODIFIER::polylineDescriptor& polyline, const editMeshNode& oldNode,
    const editMeshNode& newNode, std::vector<point3f>& out)
{
    std::vector<point3f> positions;
    std::vector<unsigned> faces;
    polyline.getControlPointPositions(positions, faces);
    transferPointsOnSideFaces(oldNode, newNode, positions, out, std::vector<std::uint32_t>(faces.begin(), faces.end()));
}

bool projectPointsOnMesh(const std::vector<point3f>& points, const std::vector<point3f>& directions,
    const editMesh& mesh, std::vector<point3f>& out, std::vector<std::uint32_t>& outFaces)
{
    out.resize(points.size(), point3f(FLT_MAX, FLT_MAX, FLT_MAX));
    outFaces.resize(points.size(), noIndex);
    bool all = true;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const point3f dir = i < directions.size() ? directions[i] : point3f(0, 0, 0);
        VYR::MATH::ray3<float> r(points[i], dir);
        point3f hit;
        std::uint32_t face = 0;
        // On a miss, an entry that existed before the call keeps its earlier value.
        if (mesh.intersectRay(r, hit, face)) {
            out[i] = hit;
            outFaces[i] = face;
        } else {
            all = false;
        }
    }
    return all;
}

} // namespace VYR::ORTHOENGINE
