// Oriented points for the reconstruction tests: samples of a sphere, and
// a check that a triangle mesh is closed (every edge has exactly two faces).
#pragma once

#include "engine/postprocessing/triMesh.h"

#include <cmath>
#include <map>
#include <utility>

namespace VYR::TEST {

// n x 2n samples of the sphere of radius r about centre, outward normals.
inline void sphereSamples(MESH::POSTPROCESSING::triMesh& mesh, float r, int n, MATH::point3<float> centre = {0, 0, 0})
{
    mesh.clear();
    auto& positions = mesh.getVertexPositionVector();
    auto& normals = mesh.getVertexNormalVector();
    for (int i = 0; i < n; ++i) {
        const double theta = M_PI * (i + 0.5) / n;
        for (int j = 0; j < 2 * n; ++j) {
            const double phi = M_PI * j / n;
            const MATH::point3<float> u(
                float(std::sin(theta) * std::cos(phi)), float(std::sin(theta) * std::sin(phi)), float(std::cos(theta)));
            positions.push_back(MATH::point3<float>(centre.x + r * u.x, centre.y + r * u.y, centre.z + r * u.z));
            normals.push_back(u);
        }
    }
}

// Every undirected edge used by exactly two faces, in opposite directions.
inline bool isClosedManifold(const MESH::POSTPROCESSING::triMesh& mesh)
{
    std::map<std::pair<unsigned, unsigned>, int> directed;
    for (unsigned f = 0; f < mesh.fn(); ++f)
        for (int k = 0; k < 3; ++k) {
            const unsigned a = mesh.getFaceIndexVector()[3 * f + k], b = mesh.getFaceIndexVector()[3 * f + (k + 1) % 3];
            if (a == b)
                return false;
            if (++directed[{a, b}] > 1)
                return false;
        }
    for (const auto& [edge, count] : directed)
        if (!directed.count({edge.second, edge.first}))
            return false;
    return mesh.fn() > 0;
}

} // namespace VYR::TEST
