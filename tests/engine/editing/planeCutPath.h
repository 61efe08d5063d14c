// A closed cut path on a triangle mesh for the polyline-cut tests and
// benchmark, made from one loop of a plane section: polyline points inside
// the loop's faces, and the loop's edge crossings as the path between them
// (what the geodesic path between the points gives the tool). runPlaneCut
// carries out the whole cut as the tool does.
#pragma once

#include "engine/mesh/editMesh.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace planeCutPath {

using VYR::MESH::editMesh;
using P = VYR::MATH::point3<float>;

struct planeLoop {
    P normal{0, 0, 1};
    float offset = 0;
    // Loop order: faces[i] lies between the crossed edges crossed[i] and
    // crossed[i + 1] (the last between the last edge and the first).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> crossed;
    std::vector<std::uint32_t> faces;

    float side(const editMesh& m, std::uint32_t v) const { return normal.dot(m.vert[v].position) - offset; }
    bool above(const editMesh& m, std::uint32_t v) const { return side(m, v) > 0; }
    P crossing(const editMesh& m, std::uint32_t a, std::uint32_t b) const
    {
        const float sa = side(m, a), sb = side(m, b);
        const float t = sa / (sa - sb);
        return m.vert[a].position + (m.vert[b].position - m.vert[a].position) * t;
    }
};

// The two edges of triangle f that the plane crosses (none when it misses).
inline int crossedEdges(
    const editMesh& m, const planeLoop& loop, std::uint32_t f, std::pair<std::uint32_t, std::uint32_t> out[2])
{
    int n = 0;
    const auto& poly = m.face[f];
    for (std::uint32_t k = 0; k < poly.cornerCount; ++k) {
        const std::uint32_t a = m.fv[poly.firstCorner + k].vertex;
        const std::uint32_t b = m.fv[poly.firstCorner + (k + 1) % poly.cornerCount].vertex;
        if (loop.above(m, a) != loop.above(m, b) && n < 2)
            out[n++] = {a, b};
    }
    return n;
}

inline bool samePair(std::pair<std::uint32_t, std::uint32_t> a, std::pair<std::uint32_t, std::uint32_t> b)
{
    return (a.first == b.first && a.second == b.second) || (a.first == b.second && a.second == b.first);
}

// The plane normal . p = top - depth below the highest vertex along normal,
// nudged off every vertex, and the section loop through the crossed face
// nearest that vertex. False when that loop is open or not manifold.
inline bool traceLoop(editMesh& m, const P& normal, float depth, planeLoop& loop, std::uint32_t& top)
{
    loop = planeLoop{};
    loop.normal = normal;
    top = 0;
    for (std::uint32_t v = 1; v < m.vertexCount(); ++v)
        if (normal.dot(m.vert[v].position) > normal.dot(m.vert[top].position))
            top = v;
    loop.offset = normal.dot(m.vert[top].position) - depth;
    for (int tries = 0; tries < 100; ++tries) {
        bool clear = true;
        for (std::uint32_t v = 0; v < m.vertexCount() && clear; ++v)
            clear = std::fabs(loop.side(m, v)) > 1e-4f;
        if (clear)
            break;
        loop.offset += 3.7e-4f;
    }
    std::uint32_t start = m.invalidIndex;
    float best = 0;
    std::pair<std::uint32_t, std::uint32_t> edges[2];
    for (std::uint32_t f = 0; f < m.polygonCount(); ++f) {
        if (!m.isFaceLive(f) || m.face[f].cornerCount != 3 || crossedEdges(m, loop, f, edges) != 2)
            continue;
        const float d = (m.getFaceCenter(f) - m.vert[top].position).length();
        if (start == m.invalidIndex || d < best) {
            start = f;
            best = d;
        }
    }
    if (start == m.invalidIndex)
        return false;
    m.ensureVertexEdgeAdjacency();
    crossedEdges(m, loop, start, edges);
    auto entry = edges[0];
    std::uint32_t cur = start;
    for (std::uint32_t guard = 0; guard < m.polygonCount(); ++guard) {
        std::pair<std::uint32_t, std::uint32_t> here[2];
        if (crossedEdges(m, loop, cur, here) != 2 || m.face[cur].cornerCount != 3)
            return false;
        const auto exit = samePair(here[0], entry) ? here[1] : here[0];
        loop.crossed.push_back(entry);
        loop.faces.push_back(cur);
        const std::uint32_t e = m.findEdge(exit.first, exit.second);
        if (e >= m.edgeCount() || m.edge[e].faceCount() != 2)
            return false;
        const std::uint32_t f0 = editMesh::entryPolygon(m.ef[m.edge[e].faceStart()]);
        const std::uint32_t f1 = editMesh::entryPolygon(m.ef[m.edge[e].faceStart() + 1]);
        cur = f0 == cur ? f1 : f0;
        entry = exit;
        if (cur == start)
            return samePair(entry, loop.crossed.front());
    }
    return false;
}

struct cutResult {
    std::vector<std::uint32_t> pathVertices;
    std::vector<VYR::MESH::polylineCutPathVertex> records;
    std::vector<std::uint32_t> pointVertices;
};

// Inserts up to `points` polyline points (one in every few loop faces),
// triangulates, splits the crossed edges, cuts along the path, rebuilds the
// edges and selects the path's edges. With rebuildPerPoint the vertex-edge
// lists are rebuilt before every point.
inline cutResult runPlaneCut(editMesh& m, const planeLoop& loop, unsigned points, bool rebuildPerPoint = false)
{
    cutResult r;
    const std::size_t count = loop.faces.size();
    std::vector<std::uint32_t> pointAt(count, m.invalidIndex);
    const std::size_t want = std::min<std::size_t>(points, count);
    std::vector<std::uint32_t> out;
    for (std::size_t k = 0; k < want; ++k) {
        const std::size_t i = k * count / want;
        const std::uint32_t f = loop.faces[i];
        const auto& a = loop.crossed[i];
        const auto& b = loop.crossed[(i + 1) % count];
        const P p = (loop.crossing(m, a.first, a.second) + loop.crossing(m, b.first, b.second)) * 0.5f;
        if (rebuildPerPoint)
            m.computeVertexEdgeAdjacency();
        out.clear();
        pointAt[i] = m.insertPointOnFace(p, f, out, 1e-13f);
        r.pointVertices.push_back(pointAt[i]);
    }
    m.triangulate();
    std::vector<std::uint32_t> crossingAt(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto& c = loop.crossed[i];
        const P x = loop.crossing(m, c.first, c.second);
        m.splitEdge(m.findEdge(c.first, c.second));
        crossingAt[i] = m.vertexCount() - 1;
        m.vert[crossingAt[i]].position = x;
    }
    auto add = [&](std::uint32_t v, std::int32_t kind) {
        VYR::MESH::polylineCutPathVertex record;
        record.kind = kind;
        record.index = static_cast<std::int32_t>(v);
        record.x = m.vert[v].position.x;
        record.y = m.vert[v].position.y;
        record.z = m.vert[v].position.z;
        r.records.push_back(record);
        r.pathVertices.push_back(v);
    };
    for (std::size_t i = 0; i < count; ++i) {
        add(crossingAt[i], 2);
        if (pointAt[i] != m.invalidIndex)
            add(pointAt[i], 0);
    }
    add(crossingAt[0], 2);
    std::map<std::uint32_t, std::vector<std::uint32_t>> facesAtVertex;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> done;
    m.cutAlongVertexPath(r.records, facesAtVertex, done, r.pathVertices);
    m.fitFlagArrays();
    m.computeEdges();
    m.computeVertexEdgeAdjacency();
    for (std::size_t i = 0; i + 1 < r.pathVertices.size(); ++i) {
        const std::uint32_t e = m.findEdge(r.pathVertices[i], r.pathVertices[i + 1]);
        if (e < m.edgeCount())
            m.selectEdge(e);
    }
    return r;
}

} // namespace planeCutPath
