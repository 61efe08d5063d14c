// Plain arrays handed to the peer libraries of the decimation and distance
// benchmarks; each peer lives in its own source so that its heavy headers
// compile once. Every peer runs on one thread.
#pragma once

#include <cstdint>
#include <vector>

namespace VYR::BENCH {

struct plainMesh {
    std::vector<float> xyz;             // three floats a vertex
    std::vector<std::uint32_t> indices; // three indices a face
    unsigned vertexCount() const { return unsigned(xyz.size() / 3); }
    unsigned faceCount() const { return unsigned(indices.size() / 3); }
};

// Decimation to about targetFaces faces; false when the peer failed.
bool openMeshDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out);
bool cgalDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out);
bool meshoptDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out);
bool open3dDecimate(const plainMesh& in, unsigned targetFaces, plainMesh& out);

// Loop subdivision (CGAL) of a manifold mesh, `levels` times.
bool loopSubdivide(plainMesh& mesh, unsigned levels);

// Open3D's RaycastingScene::ComputeDistance from every query point (three
// floats each) to the target surface, scene build included.
void open3dDistances(const plainMesh& target, const std::vector<float>& queries, std::vector<float>& out);

} // namespace VYR::BENCH
