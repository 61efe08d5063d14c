// Small meshes for the geodesic tests, built in place.
#pragma once

#include "engine/postprocessing/geodesic/geodesicMesh.h"

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/system/console.h"

namespace geodesicTest {

struct meshData {
    std::vector<double> coordinates;
    std::vector<unsigned> triangles;
    unsigned addVertex(double x, double y, double z = 0)
    {
        // One at a time: GCC 12 takes an insert into an empty vector for an overflow.
        coordinates.push_back(x);
        coordinates.push_back(y);
        coordinates.push_back(z);
        return static_cast<unsigned>(coordinates.size() / 3 - 1);
    }
    void addTriangle(unsigned a, unsigned b, unsigned c) { triangles.insert(triangles.end(), {a, b, c}); }
};

// Vertex 0 (0, 0), 1 (1, 0), 2 (1, 1), 3 (0, 1); with the diagonal 0-2 as an
// edge or with the diagonal 1-3.
inline meshData unitSquare(bool diagonal02)
{
    meshData m;
    m.addVertex(0, 0);
    m.addVertex(1, 0);
    m.addVertex(1, 1);
    m.addVertex(0, 1);
    if (diagonal02) {
        m.addTriangle(0, 1, 2);
        m.addTriangle(0, 2, 3);
    } else {
        m.addTriangle(0, 1, 3);
        m.addTriangle(1, 2, 3);
    }
    return m;
}

// A flat grid of nx x ny squares of the given size, each cut into two
// triangles along alternating diagonals; vertex (i, j) has index j (nx + 1) + i.
inline meshData flatGrid(unsigned nx, unsigned ny, double size, bool alternate = true)
{
    meshData m;
    for (unsigned j = 0; j <= ny; ++j)
        for (unsigned i = 0; i <= nx; ++i)
            m.addVertex(i * size, j * size);
    const auto id = [nx](unsigned i, unsigned j) { return j * (nx + 1) + i; };
    for (unsigned j = 0; j < ny; ++j)
        for (unsigned i = 0; i < nx; ++i) {
            const unsigned a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            if (alternate && (i + j) % 2) {
                m.addTriangle(a, b, c);
                m.addTriangle(a, c, d);
            } else {
                m.addTriangle(a, b, d);
                m.addTriangle(b, c, d);
            }
        }
    return m;
}

// The surface of the unit cube [0, 1]^3, two triangles a side, outward.
inline meshData unitCube()
{
    meshData m;
    for (unsigned k = 0; k < 8; ++k)
        m.addVertex(k & 1, (k >> 1) & 1, (k >> 2) & 1);
    const unsigned quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
        m.addTriangle(q[0], q[1], q[2]);
        m.addTriangle(q[0], q[2], q[3]);
    }
    return m;
}

// A closed tetrahedron.
inline meshData tetrahedron()
{
    meshData m;
    m.addVertex(0, 0, 0);
    m.addVertex(1, 0, 0);
    m.addVertex(0, 1, 0);
    m.addVertex(0, 0, 1);
    m.addTriangle(0, 2, 1);
    m.addTriangle(0, 1, 3);
    m.addTriangle(0, 3, 2);
    m.addTriangle(1, 2, 3);
    return m;
}

// Vertex 0 surrounded by a ring of six (a closed fan): heights 0 give a flat
// vertex, the centre raised a convex one, alternating ring heights a saddle.
inline meshData hexagonFan(double centreHeight, double ringWave)
{
    meshData m;
    m.addVertex(0, 0, centreHeight);
    for (unsigned k = 0; k < 6; ++k) {
        const double a = k * 3.14159265358979323846 / 3;
        m.addVertex(std::cos(a), std::sin(a), (k % 2 ? ringWave : -ringWave));
    }
    for (unsigned k = 0; k < 6; ++k)
        m.addTriangle(0, 1 + k, 1 + (k + 1) % 6);
    return m;
}

// Collects console lines for the life of the object.
struct consoleCapture {
    consoleCapture()
    {
        previous = VYR::SYSTEM::setConsoleSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~consoleCapture() { VYR::SYSTEM::setConsoleSink(previous); }
    std::vector<std::string> lines;
    VYR::SYSTEM::consoleSink previous;
};

// Sum of the segment lengths of a path.
template <class Points> double pathLength(const Points& path)
{
    double sum = 0;
    for (std::size_t i = 1; i < path.size(); ++i)
        sum += path[i].distance(path[i - 1]);
    return sum;
}

} // namespace geodesicTest
