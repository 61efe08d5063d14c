// A tooth-crown patch of the shared sample scan (upper.stl) for the geodesic
// cross-checks and benchmarks: the scan's triangles with coinciding corners
// welded, one tooth's closed shell, and the faces whose centroids lie
// nearest to one of its vertices.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "engine/mesh/ioStl.h"

namespace geodesicTest {

// The sample scan of the repository's test data.
inline std::filesystem::path sampleScan(const std::string& sourceDir, const std::string& name)
{
    return std::filesystem::path(sourceDir + "/tests/data/scans/" + name);
}

struct indexedMesh {
    std::vector<double> coordinates; // x, y, z a vertex
    std::vector<unsigned> triangles; // three vertex indices a face
    unsigned vertexCount() const { return unsigned(coordinates.size() / 3); }
    unsigned faceCount() const { return unsigned(triangles.size() / 3); }
};

// The STL's facets with coinciding corners welded; facets with a repeated
// corner dropped. False when the file cannot be read.
inline bool readWelded(const std::filesystem::path& path, indexedMesh& out)
{
    std::vector<float> corners, normals;
    if (!VYR::IO::STL::ioStl::readStlFromFile(path.string(), corners, normals, nullptr))
        return false;
    std::map<std::tuple<float, float, float>, unsigned> ids;
    std::vector<unsigned> index(corners.size() / 3);
    for (std::size_t c = 0; c < index.size(); ++c) {
        const auto key = std::make_tuple(corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]);
        const auto [it, added] = ids.emplace(key, unsigned(ids.size()));
        if (added)
            out.coordinates.insert(out.coordinates.end(), {corners[3 * c], corners[3 * c + 1], corners[3 * c + 2]});
        index[c] = it->second;
    }
    for (std::size_t f = 0; f + 2 < index.size(); f += 3) {
        const unsigned a = index[f], b = index[f + 1], c = index[f + 2];
        if (a != b && b != c && a != c)
            out.triangles.insert(out.triangles.end(), {a, b, c});
    }
    return true;
}

// Faces sharing a vertex with the seed face, transitively, within `faces`.
inline std::vector<unsigned> connectedFaces(const indexedMesh& m, const std::vector<unsigned>& faces, unsigned seedFace)
{
    std::vector<std::vector<unsigned>> vertexFaces(m.vertexCount());
    for (unsigned f : faces)
        for (unsigned j = 0; j < 3; ++j)
            vertexFaces[m.triangles[3 * f + j]].push_back(f);
    std::vector<char> seen(m.faceCount(), 0);
    std::vector<unsigned> result{seedFace}, stack{seedFace};
    seen[seedFace] = 1;
    while (!stack.empty()) {
        const unsigned f = stack.back();
        stack.pop_back();
        for (unsigned j = 0; j < 3; ++j)
            for (unsigned g : vertexFaces[m.triangles[3 * f + j]])
                if (!seen[g]) {
                    seen[g] = 1;
                    result.push_back(g);
                    stack.push_back(g);
                }
    }
    std::sort(result.begin(), result.end());
    return result;
}

// The given faces as a mesh of their own (unused vertices dropped).
inline indexedMesh subMesh(const indexedMesh& m, const std::vector<unsigned>& faces)
{
    indexedMesh out;
    std::vector<unsigned> map(m.vertexCount(), ~0u);
    for (unsigned f : faces)
        for (unsigned j = 0; j < 3; ++j) {
            unsigned& id = map[m.triangles[3 * f + j]];
            if (id == ~0u) {
                id = out.vertexCount();
                const std::size_t v = m.triangles[3 * f + j];
                out.coordinates.insert(
                    out.coordinates.end(), {m.coordinates[3 * v], m.coordinates[3 * v + 1], m.coordinates[3 * v + 2]});
            }
            out.triangles.push_back(id);
        }
    return out;
}

// About `faceCount` faces of the first tooth around its highest vertex.
inline indexedMesh crownPatch(const indexedMesh& scan, unsigned faceCount)
{
    std::vector<unsigned> all(scan.faceCount());
    std::iota(all.begin(), all.end(), 0u);
    const indexedMesh tooth = subMesh(scan, connectedFaces(scan, all, 0));
    unsigned top = 0;
    for (unsigned v = 1; v < tooth.vertexCount(); ++v)
        if (tooth.coordinates[3 * v + 2] > tooth.coordinates[3 * top + 2])
            top = v;
    std::vector<std::pair<double, unsigned>> byDistance;
    for (unsigned f = 0; f < tooth.faceCount(); ++f) {
        double d = 0;
        for (unsigned k = 0; k < 3; ++k) {
            double c = 0;
            for (unsigned j = 0; j < 3; ++j)
                c += tooth.coordinates[3 * tooth.triangles[3 * f + j] + k] / 3;
            d += (c - tooth.coordinates[3 * top + k]) * (c - tooth.coordinates[3 * top + k]);
        }
        byDistance.emplace_back(d, f);
    }
    std::sort(byDistance.begin(), byDistance.end());
    byDistance.resize(std::min<std::size_t>(byDistance.size(), faceCount));
    std::vector<unsigned> nearest;
    for (const auto& entry : byDistance)
        nearest.push_back(entry.second);
    return subMesh(tooth, connectedFaces(tooth, nearest, byDistance.front().second));
}

} // namespace geodesicTest
