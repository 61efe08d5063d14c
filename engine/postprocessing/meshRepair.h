// Removal of non-manifold vertices (vertices whose faces do not form one
// fan, such as two pieces touching at a single vertex) from any
// meshInterface, through a temporary repair mesh with deletion flags and
// face-face adjacency, in up to five passes.
#pragma once

#include "engine/math/point3.h"

#include <cstdint>
#include <vector>

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

struct repairVertex {
    enum : std::uint32_t { DELETED = 1, VISITED = 0x10, SELECTED = 0x20, FIRST_USER_BIT = 0x400 };
    MATH::point3<float> position{0, 0, 0};
    MATH::point3<float> normal{0, 0, 0};
    std::uint32_t flags = 0;
};

struct repairFace {
    enum : std::uint32_t { DELETED = 1, SELECTED = 0x20 };
    unsigned v[3] = {0, 0, 0};
    std::uint32_t flags = 0;
};

// The repair mesh: elements are flagged deleted, never erased, until it is
// stored. User bits are handed out per mesh, from 0x400 upward.
class repairTriMesh {
public:
    std::vector<repairVertex> vertices;
    std::vector<repairFace> faces;
    // Per face and edge z (corner z to z + 1): the face across and the
    // edge's index there; a border edge names its own face.
    std::vector<unsigned> adjacentFace;
    std::vector<unsigned char> adjacentEdge;
    bool adjacencyEnabled = false;
    unsigned liveVertexCount = 0;
    unsigned liveFaceCount = 0;

    std::uint32_t takeUserBit();
    void releaseUserBit(std::uint32_t bit);

    void removeUnreferencedVertices();
    void computeFaceFaceAdjacency();
    unsigned removeNonManifoldVertices();

private:
    std::uint32_t lastUserBit = 0x200;
};

bool loadRepairMesh(const meshInterface* in, repairTriMesh* mesh);
bool storeRepairMesh(const repairTriMesh* mesh, meshInterface* out);

// Returns the number of non-manifold vertices removed over all passes. in
// and out may be the same; the output carries positions, normals (zero when
// the input has none) and faces.
int repairMesh(meshInterface* in, meshInterface* out);

} // namespace VYR::MESH::POSTPROCESSING
