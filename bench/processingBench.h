// What the processing benchmarks share: a generated arch as a triMesh.
#pragma once

#include "bench/archMesh.h"
#include "engine/postprocessing/triMesh.h"

namespace VYR::BENCH {

// Mesh sizes are divided by this in a sanitizer build, where the
// benchmarks only run once to show that they work.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned sizeDivisor = 20;
#else
constexpr unsigned sizeDivisor = 1;
#endif

inline MESH::POSTPROCESSING::triMesh toTriMesh(const archMesh& a)
{
    MESH::POSTPROCESSING::triMesh m;
    m.vertexReserve(unsigned(a.positions.size()));
    for (const auto& p : a.positions)
        m.addVertex(p);
    m.facesReserve(a.faceCount());
    for (unsigned f = 0; f < a.faceCount(); ++f)
        m.addTriFace(a.triangles[3 * f], a.triangles[3 * f + 1], a.triangles[3 * f + 2]);
    return m;
}

} // namespace VYR::BENCH
