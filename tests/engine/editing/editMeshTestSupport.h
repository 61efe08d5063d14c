// Small edit meshes and accessors shared by the edit-mesh algorithm tests.
#pragma once

#include "engine/mesh/editMesh.h"

#include <cstdint>
#include <vector>

namespace editMeshTest {

using VYR::MESH::editMesh;

// The vertices of polygon f in corner order.
inline std::vector<std::uint32_t> corners(const editMesh& m, std::uint32_t f)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t k = 0; k < m.face[f].cornerCount; ++k)
        out.push_back(m.fv[m.face[f].firstCorner + k].vertex);
    return out;
}

// n x n unit cells in z = 0, facing +z; vertex (i, j) is j * (n + 1) + i.
// Cell (i, j) is quad j * n + i, or with triangles the faces 2 (j * n + i)
// and the next one, split along the diagonal from (i, j) to (i + 1, j + 1).
inline void grid(editMesh& m, unsigned n, bool triangles)
{
    std::vector<VYR::MATH::point3<float>> points;
    std::vector<std::vector<std::uint32_t>> polygons;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i)
            points.push_back({float(i), float(j), 0});
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            const std::uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            if (triangles) {
                polygons.push_back({a, b, c});
                polygons.push_back({a, c, d});
            } else {
                polygons.push_back({a, b, c, d});
            }
        }
    m.buildFromPolygons(points, polygons);
}

} // namespace editMeshTest
