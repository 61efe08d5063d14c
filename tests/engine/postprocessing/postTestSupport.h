// Small meshes, files and recorders shared by the processing tests.
#pragma once

#include "engine/postprocessing/holeFilling.h"
#include "engine/postprocessing/meshCleanUp.h"
#include "engine/postprocessing/processingMesh.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/system/callBack.h"
#include "tests/engine/mesh/meshTestSupport.h"

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace posttest {

namespace fs = std::filesystem;
using VYR::MESH::POSTPROCESSING::triMesh;
using point = VYR::MATH::point3<float>;

using meshtest::progressRecorder;
using meshtest::slurp;
using meshtest::spit;

// A file name in a folder of this process, removed when the process ends.
inline fs::path tempFile(const std::string& name)
{
    struct folder {
        fs::path dir = fs::temp_directory_path() / ("postprocessing-" + std::to_string(::getpid()));
        ~folder()
        {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    };
    static const folder f;
    fs::create_directories(f.dir);
    return f.dir / name;
}

inline triMesh makeMesh(const std::vector<point>& vertices, const std::vector<std::vector<unsigned>>& faces)
{
    triMesh m;
    for (const point& p : vertices)
        m.addVertex(p);
    for (const auto& f : faces)
        m.addTriFace(f[0], f[1], f[2]);
    return m;
}

// A closed tetrahedron with outward faces.
inline triMesh tetrahedron()
{
    return makeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}});
}

// An n x n grid of unit squares in z = 0, two faces per square, facing +z.
inline triMesh grid(unsigned n, float z = 0.0f)
{
    triMesh m;
    for (unsigned y = 0; y <= n; ++y)
        for (unsigned x = 0; x <= n; ++x)
            m.addVertex(float(x), float(y), z);
    for (unsigned y = 0; y < n; ++y)
        for (unsigned x = 0; x < n; ++x) {
            const unsigned a = y * (n + 1) + x;
            m.addQuadFace(a, a + 1, a + n + 2, a + n + 1);
        }
    return m;
}

// A closed, consistently oriented surface: a UV sphere of radius r.
inline triMesh sphere(unsigned slices, unsigned stacks, float r = 1.0f)
{
    triMesh m;
    m.addVertex(0, 0, r);
    for (unsigned i = 1; i < stacks; ++i) {
        const float t = 3.14159265f * float(i) / float(stacks);
        for (unsigned j = 0; j < slices; ++j) {
            const float p = 2 * 3.14159265f * float(j) / float(slices);
            m.addVertex(r * std::sin(t) * std::cos(p), r * std::sin(t) * std::sin(p), r * std::cos(t));
        }
    }
    const unsigned south = m.addVertex(0, 0, -r);
    auto ring = [&](unsigned i, unsigned j) { return 1 + (i - 1) * slices + (j % slices); };
    for (unsigned j = 0; j < slices; ++j)
        m.addTriFace(0, ring(1, j), ring(1, j + 1));
    for (unsigned i = 1; i + 1 < stacks; ++i)
        for (unsigned j = 0; j < slices; ++j)
            m.addQuadFace(ring(i, j), ring(i + 1, j), ring(i + 1, j + 1), ring(i, j + 1));
    for (unsigned j = 0; j < slices; ++j)
        m.addTriFace(south, ring(stacks - 1, j + 1), ring(stacks - 1, j));
    return m;
}

// Faces as index triples, for comparisons.
inline std::vector<std::vector<unsigned>> faces(const VYR::MESH::meshInterface& m)
{
    std::vector<std::vector<unsigned>> out;
    for (unsigned f = 0; f < m.fn(); ++f)
        out.push_back({m.fV(f, 0), m.fV(f, 1), m.fV(f, 2)});
    return out;
}

// Directed edges used once without their reverse: the border of a mesh.
inline unsigned borderEdges(const VYR::MESH::meshInterface& m)
{
    std::multiset<std::pair<unsigned, unsigned>> edges;
    for (unsigned f = 0; f < m.fn(); ++f)
        for (unsigned j = 0; j < 3; ++j)
            edges.insert({m.fV(f, j), m.fV(f, (j + 1) % 3)});
    unsigned border = 0;
    for (const auto& e : edges)
        if (!edges.count({e.second, e.first}))
            ++border;
    return border;
}

// Removes the faces whose centres lie within radius i of centre i: holes in
// a closed shell.
template <class Mesh> void punch(Mesh& m, const std::vector<point>& centres, const std::vector<float>& radii)
{
    std::vector<bool> mask(m.fn(), false);
    for (unsigned f = 0; f < m.fn(); ++f) {
        const point c = (m.vPos(f, 0) + m.vPos(f, 1) + m.vPos(f, 2)) * (1.0f / 3.0f);
        for (std::size_t i = 0; i < centres.size(); ++i)
            if ((c - centres[i]).length() < radii[i])
                mask[f] = true;
    }
    m.removeFace(mask, 0);
}

// The loader's work on a freshly read scan: clean-up, holes punched into
// the crowns, clean-up again, then the hole rule with the generators
// seeded. Returns the hole sizes before the rule; passes, when given, gets
// the number of passes the rule ran.
template <class Mesh> std::vector<unsigned> cleanPunchAndFill(Mesh& m, unsigned* passes = nullptr)
{
    using namespace VYR::MESH::POSTPROCESSING;
    runCleanUpSequence(&m);
    std::vector<point> centres;
    for (unsigned k = 0; k < 6; ++k)
        centres.push_back(m.vPos(k * (m.vn() / 6)));
    punch(m, centres, {0.6f, 0.6f, 1.2f, 1.4f, 1.6f, 3.0f});
    runCleanUpSequence(&m);
    seedHoleFillingStates(1, 2);
    std::vector<unsigned> before;
    getHoleSizes(&m, before);
    const unsigned ran = runLoadTimeHoleRule(&m);
    if (passes)
        *passes = ran;
    return before;
}

inline bool allFinite(const VYR::MESH::meshInterface& m)
{
    for (unsigned v = 0; v < m.vn(); ++v)
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(m.vPos(v)[k]))
                return false;
    return true;
}

// A mesh that reports some faces deleted, as an edit-mesh node does.
class flaggedMesh : public triMesh {
public:
    std::set<unsigned> deleted;
    bool hasFaceFlags() const override { return true; }
    bool isFaceDeleted(unsigned f) const override { return deleted.count(f) != 0; }
};

} // namespace posttest
