// One step of polygon subdivision into quads: the midpoint scheme, and
// Catmull-Clark after E. Catmull and J. Clark, "Recursively generated
// B-spline surfaces on arbitrary topological meshes", Computer-Aided Design
// 10(6), 1978, with the usual crease and corner rules for border and hard
// edges.
#include "engine/mesh/editMesh.h"

#include <algorithm>

namespace VYR::MESH {

namespace {

using point3f = MATH::point3<float>;

// What one step needs of the mesh before it changes.
struct oldMesh {
    std::vector<editMesh::edgeRecord> edges;
    std::vector<editMesh::polygonRecord> polygons;
    std::vector<editMesh::cornerRecord> corners;
    std::vector<unsigned char> polygonFlags, vertexFlags, edgeFlags;
    std::vector<std::uint32_t> edgeFaces; // ef
    std::uint32_t vertexCount = 0;

    bool subdivided(std::uint32_t p) const
    {
        return !(polygonFlags[p] & editMesh::FACE_DELETED) && polygons[p].cornerCount >= 2;
    }
    std::uint32_t cornerVertex(std::uint32_t p, std::uint32_t c) const
    {
        return corners[polygons[p].firstCorner + c].vertex;
    }
};

point3f centroid(const editMesh& m, const oldMesh& old, std::uint32_t p)
{
    const std::uint32_t n = old.polygons[p].cornerCount;
    point3f sum(0, 0, 0);
    for (std::uint32_t c = 0; c < n; ++c)
        sum += m.vert[old.cornerVertex(p, c)].position;
    return n ? sum * (1.0f / float(n)) : sum;
}

void appendVertex(editMesh& m, const point3f& position)
{
    editMesh::vertexRecord v;
    v.position = position;
    v.color = CORE::color(0, 0, 0, 0);
    m.vert.push_back(v);
}

// The Catmull-Clark positions of the old vertices, computed from the old
// mesh before any vertex moves; edge vertices are appended here too.
struct catmullClark {
    std::vector<point3f> facePoint, faceSum, borderSum, midpointSum;
    std::vector<std::uint32_t> faceCount, edgeCount, borderEdgeCount;

    void prepare(const editMesh& m, const oldMesh& old)
    {
        const std::uint32_t V = old.vertexCount;
        facePoint.assign(old.polygons.size(), point3f(0, 0, 0));
        faceSum.assign(V, point3f(0, 0, 0));
        borderSum.assign(V, point3f(0, 0, 0));
        midpointSum.assign(V, point3f(0, 0, 0));
        faceCount.assign(V, 0);
        edgeCount.assign(V, 0);
        borderEdgeCount.assign(V, 0);
        // Face points of live polygons only: a deleted polygon pulls nothing.
        for (std::uint32_t p = 0; p < old.polygons.size(); ++p) {
            if (old.polygonFlags[p] & editMesh::FACE_DELETED)
                continue;
            facePoint[p] = centroid(m, old, p);
            for (std::uint32_t c = 0; c < old.polygons[p].cornerCount; ++c) {
                const std::uint32_t v = old.cornerVertex(p, c);
                faceSum[v] += facePoint[p];
                ++faceCount[v];
            }
        }
    }

    bool isBorder(const oldMesh& old, std::uint32_t e) const
    {
        return old.edges[e].faceCount() < 2 || (old.edgeFlags[e] & editMesh::EDGE_HARD);
    }

    point3f edgePoint(const editMesh& m, const oldMesh& old, std::uint32_t e)
    {
        const std::uint32_t a = old.edges[e].v0, b = old.edges[e].v1;
        const point3f& pa = m.vert[a].position;
        const point3f& pb = m.vert[b].position;
        const point3f half = (pa + pb) * 0.5f;
        const bool border = isBorder(old, e);
        // A deleted edge is gone from the surface: it shapes no vertex.
        if (!(old.edgeFlags[e] & editMesh::EDGE_DELETED)) {
            midpointSum[a] += half;
            midpointSum[b] += half;
            ++edgeCount[a];
            ++edgeCount[b];
            if (border) {
                borderSum[b] += pa * 0.125f;
                borderSum[a] += pb * 0.125f;
                ++borderEdgeCount[a];
                ++borderEdgeCount[b];
            }
        }
        if (border)
            return half;
        const std::uint32_t start = old.edges[e].faceStart();
        const std::uint32_t f1 = editMesh::entryPolygon(old.edgeFaces[start]);
        const std::uint32_t f2 = editMesh::entryPolygon(old.edgeFaces[start + 1]);
        return (pa + pb + facePoint[f1] + facePoint[f2]) * 0.25f;
    }

    // A vertex on exactly two border or hard edges follows that curve
    // (3/4 of itself, 1/8 of each neighbour along it); one where more meet
    // is a corner and stays; any other is smooth: (Q + 2R + (n - 3) P) / n,
    // Q the mean face point, R the mean midpoint of the edges at the vertex.
    // Every rule's weights sum to one, so the result moves with the mesh.
    void moveVertices(editMesh& m, const oldMesh& old) const
    {
        for (std::uint32_t v = 0; v < old.vertexCount; ++v) {
            point3f& p = m.vert[v].position;
            if (borderEdgeCount[v] == 2) {
                p = p * 0.75f + borderSum[v];
            } else if (borderEdgeCount[v] < 2 && faceCount[v] > 0 && edgeCount[v] > 0) {
                const float n = float(faceCount[v]);
                const point3f Q = faceSum[v] * (1.0f / n);
                const point3f R = midpointSum[v] * (1.0f / float(edgeCount[v]));
                p = (Q + R * 2.0f + p * (n - 3.0f)) * (1.0f / n);
            }
        }
    }
};

void subdivide(editMesh& m, bool smooth)
{
    m.fitFlagArrays();
    oldMesh old;
    old.edges = m.edge;
    old.polygons = m.face;
    old.corners = m.fv;
    old.polygonFlags = m.fflag;
    old.vertexFlags = m.vflag;
    old.edgeFlags = m.eflag;
    old.edgeFaces = m.ef;
    old.vertexCount = m.vertexCount();
    const std::uint32_t V = old.vertexCount, E = std::uint32_t(old.edges.size());
    if (V == 0)
        return;
    m.computeVertexEdgeAdjacency(); // findEdge walks the old edges

    m.face.clear();
    m.fv.clear();
    m.vert.reserve(std::size_t(V) * 4);
    m.face.reserve(old.polygons.size() * 4);
    m.fv.reserve(old.corners.size() * 4);

    catmullClark cc;
    if (smooth)
        cc.prepare(m, old);
    std::vector<std::uint32_t> edgeVertex(E);
    for (std::uint32_t e = 0; e < E; ++e) {
        const point3f& pa = m.vert[old.edges[e].v0].position;
        const point3f& pb = m.vert[old.edges[e].v1].position;
        const point3f p = smooth ? cc.edgePoint(m, old, e) : (pa + pb) * 0.5f;
        edgeVertex[e] = m.vertexCount();
        appendVertex(m, p);
    }

    // The new quads of each old polygon, for the selection.
    std::vector<std::uint32_t> firstQuad(old.polygons.size() + 1, 0);
    for (std::uint32_t p = 0; p < old.polygons.size(); ++p) {
        firstQuad[p] = m.polygonCount();
        if (!old.subdivided(p))
            continue;
        const std::uint32_t n = old.polygons[p].cornerCount;
        const std::uint32_t F = m.vertexCount();
        appendVertex(m, centroid(m, old, p));
        auto c = [&](std::uint32_t k) { return old.cornerVertex(p, k % n); };
        auto quad = [&](std::uint32_t a, std::uint32_t corner, std::uint32_t b) {
            // a-corner and corner-b are the two old edges around the corner.
            const std::uint32_t e1 = m.findEdge(a, corner), e2 = m.findEdge(corner, b);
            if (e1 == m.invalidIndex || e2 == m.invalidIndex || e1 >= E || e2 >= E)
                return;
            m.face.emplace_back();
            m.addQuadCorners(m.polygonCount() - 1, edgeVertex[e1], corner, edgeVertex[e2], F, false);
        };
        for (std::uint32_t k = 0; k + 2 < n; ++k)
            quad(c(k), c(k + 1), c(k + 2));
        quad(c(n - 1), c(0), c(1));
        quad(c(n - 2), c(n - 1), c(0));
    }
    firstQuad.back() = m.polygonCount();

    if (smooth)
        cc.moveVertices(m, old);

    std::vector<std::uint32_t> deletedPairs;
    for (std::uint32_t e = 0; e < E; ++e)
        if (old.edgeFlags[e] & editMesh::EDGE_DELETED) {
            deletedPairs.push_back(old.edges[e].v0);
            deletedPairs.push_back(old.edges[e].v1);
        }

    m.rebuildEdges(true);
    m.computeVertexEdgeAdjacency();
    m.fflag.assign(m.face.size(), 0);
    m.vflag.assign(m.vert.size(), 0);
    m.eflag.assign(m.edge.size(), 0);
    m.deletedEdgeCount = 0;
    m.deletedFaceCount = 0;
    m.deletedCornerCount = 0;
    for (std::size_t i = 0; i < deletedPairs.size(); i += 2) {
        const std::uint32_t e = m.findEdge(deletedPairs[i], deletedPairs[i + 1]);
        if (e != m.invalidIndex)
            m.deleteEdge(e);
    }
    for (std::uint32_t v = 0; v < V; ++v)
        if (v < old.vertexFlags.size() && (old.vertexFlags[v] & editMesh::VERTEX_DELETED))
            m.vflag[v] |= editMesh::VERTEX_DELETED;

    m.selectedFaceCount = m.selectedEdgeCount = m.selectedVertexCount = m.selectedCornerCount = 0;
    m.selectionPositionSum = point3f(0, 0, 0);
    m.selectionNormalSum = point3f(0, 0, 0);
    // Exactly the quads each selected polygon became, whatever was left out.
    for (std::uint32_t p = 0; p < old.polygons.size(); ++p)
        if (old.subdivided(p) && (old.polygonFlags[p] & editMesh::FACE_SELECTED))
            for (std::uint32_t q = firstQuad[p]; q < firstQuad[p + 1]; ++q)
                if (!(m.fflag[q] & editMesh::FACE_DELETED))
                    m.selectFace(q);

    if (!m.keepRenderCaches.cV())
        for (auto cache :
            {editMesh::CACHE_POINTS, editMesh::CACHE_EDGES, editMesh::CACHE_SURFACE_SELECTION, editMesh::CACHE_SURFACE})
            m.renderCacheValid[cache] = false;
    m.fitFlagArrays();
    m.boundingBoxDirty = true;
    m.faceTreeDirty = m.vertexTreeDirty = true;
    m.faceAdjacencyDirty = true;
    m.computeFaceNormals();
    m.computeVertexNormals();
}

} // namespace

void editMesh::midpointSubdivide() { subdivide(*this, false); }

void editMesh::catmullClarkSubdivide() { subdivide(*this, true); }

} // namespace VYR::MESH
