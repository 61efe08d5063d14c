// What the processing benchmarks share: a generated arch or plain arrays as
// a triMesh, an arch as plain arrays, and a scan read from a file.
#pragma once

#include "bench/archMesh.h"
#include "bench/meshProcessingPeers.h"
#include "engine/postprocessing/triMesh.h"

namespace VYR::BENCH {

// Mesh sizes are divided by this in a sanitizer build, where the
// benchmarks only run once to show that they work.
#if defined(__SANITIZE_ADDRESS__) || defined(PLENVUE_SANITIZED_LIBRARIES)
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

inline MESH::POSTPROCESSING::triMesh toTriMesh(const plainMesh& p)
{
    MESH::POSTPROCESSING::triMesh m;
    m.vertexReserve(p.vertexCount());
    for (unsigned i = 0; i < p.vertexCount(); ++i)
        m.addVertex(p.xyz[3 * i], p.xyz[3 * i + 1], p.xyz[3 * i + 2]);
    m.facesReserve(p.faceCount());
    for (unsigned f = 0; f < p.faceCount(); ++f)
        m.addTriFace(p.indices[3 * f], p.indices[3 * f + 1], p.indices[3 * f + 2]);
    return m;
}

inline plainMesh fromArch(const archMesh& a)
{
    plainMesh m;
    for (const auto& p : a.positions)
        m.xyz.insert(m.xyz.end(), {p.x, p.y, p.z});
    m.indices = a.triangles;
    return m;
}

// A scan read from an STL file as plain arrays (false when it cannot be read).
inline bool readScan(const char* path, plainMesh& out)
{
    MESH::POSTPROCESSING::triMesh scan;
    if (!scan.readStlFromFile(path, true, nullptr))
        return false;
    for (const auto& p : scan.getVertexPositionVector())
        out.xyz.insert(out.xyz.end(), {p.x, p.y, p.z});
    out.indices.assign(scan.getFaceIndexVector().begin(), scan.getFaceIndexVector().end());
    return true;
}

} // namespace VYR::BENCH
