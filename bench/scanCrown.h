// The sample scan as the geodesic and polyline-cut benchmarks use it: read
// welded, optionally Loop-subdivided by CGAL, with the vertices of its first
// tooth (the component of the vertex nearest that tooth's centroid) and a
// closed loop of control points round that crown. Conversions between the
// indexed mesh and CGAL's Surface_mesh keep vertex and face indices, so both
// sides of a comparison work on the same faces.
#pragma once

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/subdivision_method_3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/postprocessing/geodesic/crownPatch.h"

namespace VYR::BENCH::scanCrown {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using surfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using geodesicTest::indexedMesh;

constexpr double PI = 3.14159265358979323846;

// Faces CGAL refuses (non-manifold) are counted in `refused` and left out;
// the accepted faces keep their order, so face k of the result is the k-th
// accepted face.
inline surfaceMesh toSurfaceMesh(const indexedMesh& m, unsigned& refused)
{
    surfaceMesh sm;
    std::vector<surfaceMesh::Vertex_index> v;
    for (unsigned i = 0; i < m.vertexCount(); ++i)
        v.push_back(
            sm.add_vertex(K::Point_3(m.coordinates[3 * i], m.coordinates[3 * i + 1], m.coordinates[3 * i + 2])));
    refused = 0;
    for (unsigned f = 0; f < m.faceCount(); ++f)
        if (sm.add_face(v[m.triangles[3 * f]], v[m.triangles[3 * f + 1]], v[m.triangles[3 * f + 2]])
            == surfaceMesh::null_face())
            ++refused;
    return sm;
}

// The faces CGAL accepted, as an indexed mesh (vertex indices kept).
inline indexedMesh fromSurfaceMesh(const surfaceMesh& sm)
{
    indexedMesh m;
    for (auto v : sm.vertices()) {
        const K::Point_3& p = sm.point(v);
        m.coordinates.insert(m.coordinates.end(), {p.x(), p.y(), p.z()});
    }
    for (auto f : sm.faces())
        for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm))
            m.triangles.push_back(unsigned(v));
    return m;
}

// A closed loop of n vertices round a crown: for each direction in the plane
// across `axis`, the candidate vertex farthest that way within `band` of the
// height h0.
inline std::vector<unsigned> crownLoop(const indexedMesh& m, const std::vector<unsigned>& candidates,
    const double centre[3], unsigned axis, double h0, double band, unsigned n)
{
    const unsigned p = (axis + 1) % 3, q = (axis + 2) % 3;
    std::vector<unsigned> loop;
    for (unsigned i = 0; i < n; ++i) {
        const double a = 2 * PI * i / n;
        double best = -1e300;
        unsigned pick = candidates.front();
        for (unsigned v : candidates) {
            const double* c = &m.coordinates[3 * std::size_t(v)];
            if (std::fabs(c[axis] - h0) > band)
                continue;
            const double s = (c[p] - centre[p]) * std::cos(a) + (c[q] - centre[q]) * std::sin(a);
            if (s > best) {
                best = s;
                pick = v;
            }
        }
        loop.push_back(pick);
    }
    return loop;
}

// The scan, its first tooth's vertices and that tooth's centroid (the crown
// axis is y).
struct scanTooth {
    indexedMesh mesh;
    std::vector<unsigned> candidates;
    double centre[3] = {0, 0, 0};
};

// False when the scan cannot be read.
inline bool loadScanTooth(const std::string& sourceDir, unsigned subdivisions, scanTooth& out)
{
    const auto path = geodesicTest::sampleScan(sourceDir, "upper.stl");
    indexedMesh scan;
    if (path.empty() || !geodesicTest::readWelded(path, scan))
        return false;
    if (subdivisions == 0) {
        out.mesh = scan;
    } else {
        unsigned refused = 0;
        surfaceMesh sm = toSurfaceMesh(scan, refused);
        CGAL::Subdivision_method_3::Loop_subdivision(sm, CGAL::parameters::number_of_iterations(subdivisions));
        out.mesh = fromSurfaceMesh(sm);
    }
    // The tooth of face 0 of the scan, found again in the subdivided mesh by
    // the vertices nearest to its centroid.
    std::vector<unsigned> faces(scan.faceCount());
    for (unsigned f = 0; f < faces.size(); ++f)
        faces[f] = f;
    const indexedMesh tooth = geodesicTest::subMesh(scan, geodesicTest::connectedFaces(scan, faces, 0));
    double* centre = out.centre;
    for (unsigned v = 0; v < tooth.vertexCount(); ++v)
        for (unsigned k = 0; k < 3; ++k)
            centre[k] += tooth.coordinates[3 * v + k] / tooth.vertexCount();
    const indexedMesh& m = out.mesh;
    unsigned nearest = 0;
    double nearestDistance = 1e300;
    for (unsigned v = 0; v < m.vertexCount(); ++v) {
        const double* c = &m.coordinates[3 * std::size_t(v)];
        const double d = std::hypot(c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]);
        if (d < nearestDistance) {
            nearestDistance = d;
            nearest = v;
        }
    }
    // The component of the vertex nearest to the centroid.
    std::vector<unsigned> all(m.faceCount());
    unsigned seed = 0;
    for (unsigned f = 0; f < all.size(); ++f) {
        all[f] = f;
        for (unsigned j = 0; j < 3; ++j)
            if (m.triangles[3 * f + j] == nearest)
                seed = f;
    }
    std::vector<char> inTooth(m.vertexCount(), 0);
    for (unsigned f : geodesicTest::connectedFaces(m, all, seed))
        for (unsigned j = 0; j < 3; ++j)
            inTooth[m.triangles[3 * f + j]] = 1;
    out.candidates.clear();
    for (unsigned v = 0; v < inTooth.size(); ++v)
        if (inTooth[v])
            out.candidates.push_back(v);
    return true;
}

} // namespace VYR::BENCH::scanCrown
