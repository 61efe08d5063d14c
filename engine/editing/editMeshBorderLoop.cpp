// The border of the selected face region as one ordered loop of vertices.
#include "engine/editing/editMeshBorderLoop.h"

#include "engine/editing/editMeshNode.h"

#include <algorithm>

namespace VYR::MESH {

bool editMesh::getSelectionBoundaryLoops(std::vector<std::uint32_t>& loop)
{
    fitFlagArrays();
    auto inRegion = [this](std::uint32_t p) {
        return p < face.size() && (fflag[p] & FACE_SELECTED) && !(fflag[p] & FACE_DELETED);
    };

    // Border edges: on the mesh border, or between the region and the rest
    // (read from the edge's first two faces).
    std::vector<unsigned char> border(edge.size(), 0);
    for (std::uint32_t p = 0; p < face.size(); ++p) {
        if (!inRegion(p))
            continue;
        const std::uint32_t n = face[p].cornerCount;
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t a = fv[face[p].firstCorner + k].vertex;
            const std::uint32_t b = fv[face[p].firstCorner + (k + 1 == n ? 0 : k + 1)].vertex;
            const std::uint32_t e = findEdge(a, b);
            if (e >= edge.size()) {
                computeVertexEdgeAdjacency();
                continue;
            }
            const std::uint32_t count = edge[e].faceCount();
            const std::uint32_t start = edge[e].faceStart();
            if (count <= 1)
                border[e] = 1;
            else if (inRegion(entryPolygon(ef[start])) != inRegion(entryPolygon(ef[start + 1])))
                border[e] = 1;
        }
    }
    if (vertexEdgeAdjacencyDirty)
        computeVertexEdgeAdjacency();

    std::vector<std::uint32_t> ends;
    for (std::uint32_t e = 0; e < edge.size(); ++e)
        if (border[e]) {
            ends.push_back(edge[e].v0);
            ends.push_back(edge[e].v1);
        }
    std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    if (ends.empty())
        return false;

    // 0 off the border, 1 on it and not yet walked, 2 walked.
    std::vector<unsigned char> state(vert.size(), 0);
    for (std::uint32_t v : ends)
        state[v] = 1;
    // The first border edge at v leading to a vertex not yet walked.
    auto nextAlongBorder = [&](std::uint32_t v, std::uint32_t& via) -> std::uint32_t {
        const vertexRecord& r = vert[v];
        for (std::uint32_t i = 0; i < r.edgeCount; ++i) {
            const std::uint32_t e = ve[r.firstEdge + i];
            if (!border[e])
                continue;
            const std::uint32_t h = getOtherEdgeVertex(e, v);
            if (h < vert.size() && state[h] == 1) {
                via = e;
                return h;
            }
        }
        return invalidIndex;
    };

    const std::size_t first = loop.size();
    loop.reserve(first + ends.size());
    const std::uint32_t s = ends.front();
    state[s] = 2;
    std::uint32_t e = invalidIndex;
    const std::uint32_t w = nextAlongBorder(s, e);
    if (w == invalidIndex) {
        loop.push_back(s);
    } else {
        // The loop runs against the first region face along the first edge
        // when that face runs from the edge's vertex 0 to its vertex 1.
        bool against = false;
        const std::uint32_t start = edge[e].faceStart();
        for (std::uint32_t j = 0; j < edge[e].faceCount(); ++j) {
            const std::uint32_t p = entryPolygon(ef[start + j]);
            if (!inRegion(p))
                continue;
            const std::uint32_t n = face[p].cornerCount;
            for (std::uint32_t k = 0; k < n && !against; ++k)
                against = fv[face[p].firstCorner + k].vertex == edge[e].v0
                    && fv[face[p].firstCorner + (k + 1 == n ? 0 : k + 1)].vertex == edge[e].v1;
            break;
        }
        if (against) {
            loop.push_back(w);
            loop.push_back(s);
        } else {
            loop.push_back(s);
            loop.push_back(w);
        }
        state[w] = 2;
        for (;;) {
            std::uint32_t via;
            const std::uint32_t h = nextAlongBorder(loop.back(), via);
            if (h == invalidIndex)
                break;
            state[h] = 2;
            loop.push_back(h);
        }
        // The loop keeps its direction and starts at the smallest vertex.
        if (against)
            std::rotate(loop.begin() + static_cast<std::ptrdiff_t>(first),
                loop.begin() + static_cast<std::ptrdiff_t>(first) + 1, loop.end());
    }
    return loop.size() - first == ends.size();
}

} // namespace VYR::MESH

namespace VYR::MESH::EDITING {

bool getNodeSelectionBoundaryLoops(const SYSTEM::sharedPointer<editMeshNode>& node, std::vector<std::uint32_t>& loop)
{
    if (!node)
        return false;
    editMeshNode::editLock guard(*node);
    return node->getEditMesh()->getSelectionBoundaryLoops(loop);
}

} // namespace VYR::MESH::EDITING
