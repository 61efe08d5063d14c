/*
 * Holds triangles whose corners index either a core or an out-of-core vertex list, cuts polygons
 * into such triangles, and copies the stored mesh out with one joint vertex numbering.
 * triangulatePolygon fans a polygon into a temporary edge-and-triangle structure, flips diagonals
 * while that lowers the total area, then appends the faces to the mesh. copyToTriMesh later reads
 * vertices and triangles back through cursors kept in the mesh object, so they must be rewound
 * before a full read.
 */
#include "engine/registration/poisson/coredMeshData.h"

#include "engine/mesh/meshInterface.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cmath>

using VYR::MATH::point3;

// The returned index counts within the out-of-core list alone; copyToTriMesh adds the number of
// core vertices to it.
int CoredVectorMeshData::appendOutOfCoreVertex(const point3<float>& p)
{
    outOfCoreVertices.push_back(p);
    return int(outOfCoreVertices.size()) - 1;
}

int CoredVectorMeshData::appendTriangle(const int index[3], int coreFlags)
{
    std::array<int, 3> t;
    // The sign records which list a corner belongs to, so indices must not be negative. The
    // complement also marks index 0, which a minus sign could not: indices 4, 0, 7 with flags 5
    // are stored as 4, -1, 7.
    for (int k = 0; k < 3; ++k)
        t[std::size_t(k)] = (coreFlags & (1 << k)) ? index[k] : ~index[k];
    triangles.push_back(t);
    return int(triangles.size()) - 1;
}

int CoredVectorMeshData::readOutOfCoreVertex(point3<float>& p)
{
    // At the end p keeps its old value and the cursor stays put.
    if (vertexCursor >= int(outOfCoreVertices.size()))
        return 0;
    p = outOfCoreVertices[std::size_t(vertexCursor++)];
    return 1;
}

// Undoes the encoding of appendTriangle and advances the cursor. At the end it returns 0 with the
// flags cleared and index untouched.
int CoredVectorMeshData::readTriangle(int index[3], int& coreFlags)
{
    coreFlags = 0;
    if (triangleCursor >= int(triangles.size()))
        return 0;
    const std::array<int, 3>& t = triangles[std::size_t(triangleCursor++)];
    for (int k = 0; k < 3; ++k) {
        if (t[std::size_t(k)] < 0) {
            index[k] = ~t[std::size_t(k)];
        } else {
            index[k] = t[std::size_t(k)];
            coreFlags |= 1 << k;
        }
    }
    return 1;
}

// Adds a triangle, sharing edges through edgeMap. An edge's slot 0 holds the triangle that runs
// from points[0] to points[1], slot 1 the one running the other way, so neighbours must be wound
// alike. With faces (0,1,2) and (0,2,3), the first creates edge 2 to 0 and takes slot 0; the
// second runs it from 0 to 2 and takes slot 1.
int PolygonTriangulation::insertFace(int a, int b, int c)
{
    triangles.push_back({});
    const int t = int(triangles.size()) - 1;
    const int corner[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const int u = corner[i], v = corner[(i + 1) % 3];
        const long long key = edgeKey(u, v);
        auto found = edgeMap.find(key);
        int e;
        if (found == edgeMap.end()) {
            TriangulationEdge edge;
            edge.points[0] = u;
            edge.points[1] = v;
            edge.triangles[0] = t;
            edges.push_back(edge);
            e = int(edges.size()) - 1;
            edgeMap[key] = e;
        } else {
            e = found->second;
            TriangulationEdge& edge = edges[std::size_t(e)];
            if (edge.points[0] == u) {
                if (edge.triangles[0] >= 0) {
                    VYR::SYSTEM::consoleLine("Edge Triangle in use 1");
                    return 0;
                }
                edge.triangles[0] = t;
            } else {
                if (edge.triangles[1] >= 0) {
                    VYR::SYSTEM::consoleLine("Edge Triangle in use 2");
                    return 0;
                }
                edge.triangles[1] = t;
            }
        }
        triangles[std::size_t(t)].edges[i] = e;
    }
    return t;
}

bool PolygonTriangulation::faceVertices(int t, int v[3]) const
{
    const TriangulationTriangle& tri = triangles[std::size_t(t)];
    for (int k = 0; k < 3; ++k) {
        if (tri.edges[k] < 0)
            return false;
        const TriangulationEdge& e = edges[std::size_t(tri.edges[k])];
        // Corner k is where edge k starts in this triangle's own winding, which the slot it
        // occupies tells.
        v[k] = e.triangles[0] == t ? e.points[0] : e.points[1];
    }
    return true;
}

float PolygonTriangulation::faceArea(const point3<float>& p, const point3<float>& q, const point3<float>& r)
{
    const float ax = r.x - q.x, ay = r.y - q.y, az = r.z - q.z;
    const float bx = p.x - q.x, by = p.y - q.y, bz = p.z - q.z;
    const float cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    // The length of the cross product is twice the triangle's area; the factor does not matter
    // when sums of it are compared.
    return std::sqrt(cx * cx + cy * cy + cz * cz);
}

int PolygonTriangulation::flipEdge(int e)
{
    TriangulationEdge& edge = edges[std::size_t(e)];
    if (edge.triangles[0] < 0 || edge.triangles[1] < 0)
        return 0;
    const int t0 = edge.triangles[0], t1 = edge.triangles[1];
    int A[3], B[3];
    if (!faceVertices(t0, A) || !faceVertices(t1, B))
        return 0;
    const float before = faceArea(A) + faceArea(B);
    auto in = [](const int* set, int v) { return set[0] == v || set[1] == v || set[2] == v; };
    // Finds in each triangle the corner the other lacks, the two ends of the new diagonal. Two
    // triangles over the same three corners have none and are left alone.
    int k = -1, l = -1;
    for (int i = 0; i < 3 && k < 0; ++i)
        if (!in(B, A[i]))
            k = i;
    for (int i = 0; i < 3 && l < 0; ++i)
        if (!in(A, B[i]))
            l = i;
    if (k < 0 || l < 0)
        return 0;
    // For A = (0,1,2) and B = (0,2,3), a0 is 1, a1 is 2, a2 is 0 and b is 3: diagonal 0-2 gives
    // way to 1-3, and the new triangles (3,0,1) and (1,2,3) keep the winding.
    const int a0 = A[k], a1 = A[(k + 1) % 3], a2 = A[(k + 2) % 3], b = B[l];
    const float after = faceArea(points[std::size_t(a2)], points[std::size_t(b)], points[std::size_t(a0)])
        + faceArea(points[std::size_t(a1)], points[std::size_t(a0)], points[std::size_t(b)]);
    // Sums equal up to rounding count as equal: a planar quadrilateral has
    // the same area on either diagonal, and slivers carry rounding errors
    // larger than their areas; flipping on that noise would flip back and
    // forth for ever. The tolerance is relative to the polygon's size.
    if (after >= before - areaTolerance)
        return 0;
    // The map must know the new diagonal before relink runs, as relink finds edges by their end
    // points.
    edgeMap.erase(edgeKey(edge.points[0], edge.points[1]));
    edge.points[0] = a0;
    edge.points[1] = b;
    edgeMap[edgeKey(a0, b)] = e;
    // First triangle (b, a2, a0), second (a0, a1, b).
    const int first[3] = {b, a2, a0};
    const int second[3] = {a0, a1, b};
    // Gives triangle t its new edges. An outer edge that came over from the other triangle has
    // that entry replaced in the same slot, so its direction still holds.
    auto relink = [&](int t, const int* v, int other) {
        for (int i = 0; i < 3; ++i) {
            const int ei = edgeMap[edgeKey(v[i], v[(i + 1) % 3])];
            triangles[std::size_t(t)].edges[i] = ei;
            TriangulationEdge& te = edges[std::size_t(ei)];
            if (ei == e)
                continue;
            for (int s = 0; s < 2; ++s)
                if (te.triangles[s] == other)
                    te.triangles[s] = t;
        }
    };
    relink(t0, first, t1);
    relink(t1, second, t0);
    // The first triangle runs the diagonal from a0 to b, the order of its points, and so owns slot
    // 0; the second runs it backwards.
    edge.triangles[0] = t0;
    edge.triangles[1] = t1;
    return 1;
}

int triangulatePolygon(
    int offset, CoredMeshData& mesh, const std::vector<PolygonVertex>& polygon, const std::vector<point3<float>>& extra)
{
    const int n = int(polygon.size());
    if (n >= 4) {
        PolygonTriangulation t;
        t.points.reserve(std::size_t(n));
        // Inside the triangulation a vertex is its position in the polygon, whichever list it came
        // from. Out-of-core indices start at offset in extra.
        for (const PolygonVertex& v : polygon)
            t.points.push_back(
                v.isCore ? mesh.coreVertices[std::size_t(v.index)] : extra[std::size_t(v.index - offset)]);
        // Five corners give (0,1,2), (0,2,3) and (0,3,4), so each inner diagonal is run once in
        // either direction.
        for (int i = 2; i < n; ++i)
            t.insertFace(0, i - 1, i);
        float extent = 0;
        for (const auto& p : t.points)
            extent = std::max({extent, std::fabs(p.x - t.points[0].x), std::fabs(p.y - t.points[0].y),
                std::fabs(p.z - t.points[0].z)});
        // The extent is squared because the tolerance is compared with areas: an extent of 2 gives
        // 4e-5.
        t.areaTolerance = 1e-5f * extent * extent;
        // Every flip lowers the area sum by more than the tolerance, so the
        // loop ends; the cap only guards against what rounding might still do.
        long long flips = 0;
        const long long maxFlips = 16LL * n * n;
        for (int e = 0; e < int(t.edges.size()) && flips < maxFlips;) {
            if (t.flipEdge(e)) {
                // A flip changes the quadrilaterals around neighbouring edges, so edges already
                // passed may now be worth flipping.
                e = 0;
                ++flips;
            } else {
                ++e;
            }
        }
        for (int i = 0; i < int(t.triangles.size()); ++i) {
            int v[3];
            if (!t.faceVertices(i, v))
                continue;
            int index[3], flags = 0;
            for (int k = 0; k < 3; ++k) {
                // Turns polygon positions back into the mesh's own indices and core flags.
                index[k] = polygon[std::size_t(v[k])].index;
                if (polygon[std::size_t(v[k])].isCore)
                    flags |= 1 << k;
            }
            mesh.appendTriangle(index, flags);
        }
    } else if (n == 3) {
        int index[3], flags = 0;
        for (int k = 0; k < 3; ++k) {
            index[k] = polygon[std::size_t(k)].index;
            if (polygon[std::size_t(k)].isCore)
                flags |= 1 << k;
        }
        mesh.appendTriangle(index, flags);
    }
    // Below three corners nothing is appended and the result is zero or negative.
    return n - 2;
}

bool copyToTriMesh(
    float scale, CoredVectorMeshData& mesh, VYR::MESH::meshInterface& output, const point3<float>& corner)
{
    const int c = int(mesh.coreVertices.size());
    const int vertexCount = c + mesh.outOfCoreVertexCount();
    const int triangleCount = mesh.storedTriangleCount();
    // The loops below take their lengths from the stored counts and ignore the readers' results,
    // so both cursors must stand at the start.
    mesh.restartReading();
    output.clear();
    output.vertexReserve(unsigned(vertexCount));
    output.facesReserve(unsigned(triangleCount));
    auto add = [&](const point3<float>& p) {
        output.addVertex(scale * p.x + corner.x, scale * p.y + corner.y, scale * p.z + corner.z);
    };
    for (const point3<float>& p : mesh.coreVertices)
        add(p);
    for (int j = 0; j < mesh.outOfCoreVertexCount(); ++j) {
        point3<float> p;
        mesh.readOutOfCoreVertex(p);
        add(p);
    }
    for (int i = 0; i < triangleCount; ++i) {
        int index[3], flags;
        mesh.readTriangle(index, flags);
        // Out-of-core vertices were added after the c core ones: with c = 10, out-of-core index 3
        // becomes 13.
        for (int k = 0; k < 3; ++k)
            if (!(flags & (1 << k)))
                index[k] += c;
        output.addTriFace(unsigned(index[0]), unsigned(index[1]), unsigned(index[2]));
    }
    return true;
}
