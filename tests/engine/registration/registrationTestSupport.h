// Small meshes and recorders shared by the registration tests.
#pragma once

#include "engine/registration/scans.h"
#include "engine/system/console.h"

#include <string>
#include <vector>

namespace regtest {

// Collects what the error console receives while alive.
struct errorCapture {
    std::string text;
    VYR::SYSTEM::consoleSink previous;
    errorCapture()
    {
        previous = VYR::SYSTEM::setConsoleErrorSink([this](std::string_view s) { text += s; });
    }
    ~errorCapture() { VYR::SYSTEM::setConsoleErrorSink(previous); }
};

// A closed unit cube, outward-facing triangles.
inline void cube(std::vector<regPoint>& v, std::vector<unsigned>& f)
{
    v = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    f = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
}

inline GenericScan* makeScan(
    const std::vector<regPoint>& v, const std::vector<unsigned>& f, const std::vector<regPoint>& normals = {})
{
    auto* scan = new GenericScan;
    scan->mesh = new Mesh;
    scan->mesh->vertices = v;
    scan->mesh->normals = normals.empty() ? std::vector<regPoint>(v.size(), regPoint(0, 0, 1)) : normals;
    scan->mesh->triangleIndices = f;
    scan->mesh->faceCount = int(f.size() / 3);
    for (const regPoint& p : v)
        scan->mesh->bounds.add(p);
    scan->updateBounds();
    return scan;
}

} // namespace regtest

#include "engine/postprocessing/triMesh.h"
#include "tests/engine/mesh/meshTestSupport.h"

#include <cmath>

namespace regtest {

using VYR::MESH::POSTPROCESSING::triMesh;

// A bumpy height field of n x n vertices over [0, size]^2: curved in every
// direction, so a rigid fit is unique.
inline triMesh bumpySurface(int n = 40, float size = 6.0f)
{
    triMesh m;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const float x = size * float(i) / float(n - 1), y = size * float(j) / float(n - 1);
            m.addVertex(x, y, 0.6f * std::sin(1.3f * x) * std::cos(0.9f * y) + 0.05f * x * y);
        }
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const unsigned a = unsigned(j * n + i);
            m.addTriFace(a, a + 1, a + unsigned(n) + 1);
            m.addTriFace(a, a + unsigned(n) + 1, a + unsigned(n));
        }
    return m;
}

using meshtest::progressRecorder;

inline float maxDifference(const regMatrix& x, const regMatrix& y)
{
    float d = 0.0f;
    for (int k = 0; k < 16; ++k)
        d = std::max(d, std::fabs(x.m[k] - y.m[k]));
    return d;
}

} // namespace regtest
