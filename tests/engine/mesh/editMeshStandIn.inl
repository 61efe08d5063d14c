// Test stand-in for the edit-mesh node's share of editMesh (adjacency,
// face deletion, builders, centre, translation, normal flips, ray test),
// written from what the mesh library relies on. Include it in exactly one
// source of each test, fuzz or benchmark program until the editing library
// defines these members.
#include "engine/mesh/editMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace VYR::MESH {

void editMesh::computeVertexEdgeAdjacency()
{
    if (vert.empty())
        return;
    fitFlagArrays();
    for (vertexRecord& v : vert) {
        v.firstEdge = 0;
        v.edgeCount = 0;
    }
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        ++vert[edge[e].v0].edgeCount;
        ++vert[edge[e].v1].edgeCount;
    }
    std::uint32_t sum = 0;
    for (vertexRecord& v : vert) {
        v.firstEdge = sum;
        sum += v.edgeCount;
    }
    ve.assign(sum, 0);
    std::vector<std::uint32_t> fill(vert.size(), 0);
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        for (std::uint32_t v : {edge[e].v0, edge[e].v1})
            ve[vert[v].firstEdge + fill[v]++] = static_cast<std::uint32_t>(e);
    }
    vertexEdgeAdjacencyDirty = false;
}

std::uint32_t editMesh::findEdge(std::uint32_t a, std::uint32_t b)
{
    if (vertexEdgeAdjacencyDirty)
        computeVertexEdgeAdjacency();
    if (a >= vert.size() || b >= vert.size())
        return invalidIndex;
    const vertexRecord& v = vert[a];
    for (std::uint32_t i = 0; i < v.edgeCount; ++i) {
        const std::uint32_t e = ve[v.firstEdge + i];
        if ((edge[e].v0 == a && edge[e].v1 == b) || (edge[e].v0 == b && edge[e].v1 == a))
            return e;
    }
    return invalidIndex;
}

void editMesh::selectFace(std::uint32_t f)
{
    fitFlagArrays();
    if (fflag[f] & FACE_SELECTED)
        return;
    fflag[f] |= FACE_SELECTED;
    ++selectedFaceCount;
    const polygonRecord& p = face[f];
    selectedCornerCount += p.cornerCount;
    maxSelectedCorners = std::max(maxSelectedCorners, p.cornerCount);
    for (std::uint32_t c = 0; c < p.cornerCount; ++c) {
        const std::uint32_t v = fv[p.firstCorner + c].vertex;
        if (vflag[v] & VERTEX_SELECTED)
            continue;
        vflag[v] |= VERTEX_SELECTED;
        ++selectedVertexCount;
        selectionPositionSum += vert[v].position;
        selectionNormalSum += vert[v].normal;
    }
}

void editMesh::deleteFace(std::uint32_t f)
{
    fitFlagArrays();
    if (fflag[f] & FACE_DELETED)
        return;
    deletedCornerCount += face[f].cornerCount;
    fflag[f] |= FACE_DELETED;
    ++deletedFaceCount;
    fflag[f] &= static_cast<unsigned char>(~FACE_SELECTED);
    for (std::size_t e = 0; e < edge.size(); ++e) {
        if (eflag[e] & EDGE_DELETED)
            continue;
        const std::uint32_t start = edge[e].faceStart();
        std::uint32_t count = edge[e].faceCount();
        for (std::uint32_t i = 0; i < count;) {
            if (entryPolygon(ef[start + i]) == f) {
                for (std::uint32_t j = i + 1; j < count; ++j)
                    ef[start + j - 1] = ef[start + j];
                --count;
            } else {
                ++i;
            }
        }
        edge[e].setFaces(start, count);
    }
}

void editMesh::getCenter(MATH::point3<float>& c) const
{
    if (vert.empty()) {
        const float m = std::numeric_limits<float>::max();
        c = {m, m, m};
        return;
    }
    MATH::point3<float> s{0, 0, 0};
    for (const vertexRecord& v : vert)
        s += v.position;
    c = s / static_cast<float>(vert.size());
}

void editMesh::translate(const MATH::point3<float>& t)
{
    if (t.x == 0 && t.y == 0 && t.z == 0)
        return;
    for (vertexRecord& v : vert)
        v.position += t;
    boundingBoxDirty = true;
}

void editMesh::buildFromTriangles(const std::vector<MATH::point3<float>>& points,
                                  const std::vector<std::uint32_t>& indices)
{
    vert.reserve(vert.size() + points.size());
    for (const auto& p : points)
        addVertex(p);
    face.reserve(face.size() + indices.size() / 3);
    fv.reserve(fv.size() + indices.size());
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3)
        addTriangle(indices[i], indices[i + 1], indices[i + 2], false);
}

void editMesh::buildFromColoredTriangles(const std::vector<MATH::point3<float>>& points,
                                         const std::vector<CORE::color>& colors,
                                         const std::vector<std::uint32_t>& indices)
{
    const std::size_t first = vert.size();
    buildFromTriangles(points, indices);
    for (std::size_t i = 0; i < colors.size() && first + i < vert.size(); ++i)
        vert[first + i].color = colors[i];
}

void editMesh::flipFaceNormals()
{
    fitFlagArrays();
    for (std::size_t p = 0; p < face.size(); ++p)
        if (!(fflag[p] & FACE_DELETED))
            face[p].normal = -face[p].normal;
}

void editMesh::flipVertexNormals()
{
    fitFlagArrays();
    for (std::size_t v = 0; v < vert.size(); ++v)
        if (!(vflag[v] & VERTEX_DELETED))
            vert[v].normal = -vert[v].normal;
}

bool editMesh::intersectRay(const MATH::ray3<float>& ray, MATH::point3<float>& hit, float& distance) const
{
    bool found = false;
    float best = std::numeric_limits<float>::max();
    for (std::size_t p = 0; p < face.size(); ++p) {
        if ((p < fflag.size() && (fflag[p] & FACE_DELETED)) || face[p].cornerCount < 3)
            continue;
        const cornerRecord* c = fv.data() + face[p].firstCorner;
        const auto& a = vert[c[0].vertex].position;
        const auto e1 = vert[c[1].vertex].position - a;
        const auto e2 = vert[c[2].vertex].position - a;
        const auto q = ray.direction.cross(e2);
        const float det = e1.dot(q);
        if (std::fabs(det) < 1e-12f)
            continue;
        const auto s = ray.origin - a;
        const float u = s.dot(q) / det;
        const auto r = s.cross(e1);
        const float v = ray.direction.dot(r) / det;
        const float t = e2.dot(r) / det;
        if (u < 0 || v < 0 || u + v > 1 || t < 0 || t >= best)
            continue;
        best = t;
        found = true;
    }
    if (found) {
        distance = best;
        hit = ray.origin + ray.direction * best;
    }
    return found;
}

} // namespace VYR::MESH
