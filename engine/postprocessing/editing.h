// The static mesh operations of the processing library: quadric decimation,
// per-vertex distances between meshes, face extraction, triangle
// intersection, mesh difference and clustering. Every operation runs on its
// caller's thread, starts none and throws nothing; long ones report
// progress 1 at the start and 100 at the end through an optional callback.
#pragma once

#include "engine/math/point3.h"

#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

class triMesh;

class editing {
public:
    // Quadric-error edge contraction of input to at most targetFaces faces
    // (true when reached or already met; on false output is untouched).
    // Borders are held in place; vertex colours are not carried.
    static bool decimate(const triMesh& input, unsigned targetFaces, triMesh& output, SYSTEM::callBack* progress);

    // For every reference vertex the distance to the nearest point of the
    // target's faces (or of a target vertex no face uses) strictly within
    // maxDistance; entries without one keep maxDistance. maxDistance 0
    // searches half the target's box diagonal and leaves 0; a negative value
    // searches its magnitude. Only reads the
    // meshes, so concurrent calls on the same meshes are safe. False, outputs
    // untouched, for a null mesh.
    static bool computeDistance(const meshInterface* reference, const meshInterface* target, float maxDistance,
        std::vector<float>& distances, SYSTEM::callBack* progress);
    // As computeDistance, signed by the side of the target's interpolated
    // vertex normals (computed on the target first when missing).
    static bool computeSignedDistance(const meshInterface* reference, meshInterface* target, float maxDistance,
        std::vector<float>& distances, SYSTEM::callBack* progress);
    // Also the closest point and its face (over the target's live faces).
    static bool computeSignedDistance(const meshInterface* reference, meshInterface* target, float maxDistance,
        std::vector<float>& distances, std::vector<MATH::point3<float>>& points, std::vector<unsigned>& faces,
        SYSTEM::callBack* progress);

    // Replaces destination by the listed faces of source and the vertices
    // they use (numbered by first use; positions only). An empty list leaves
    // destination as it is.
    static void extractFacesToMeshInterface(
        meshInterface* source, const std::vector<unsigned>& faceList, meshInterface* destination);

    // Appends the intersecting pairs of live faces (first mesh's face in
    // firstFaces, second's in secondFaces), once per grid cell the pair
    // shares; count is the number appended. False with count 0 for a null
    // mesh or a cell size that is not positive.
    static bool computeTriangleIntersect(meshInterface* first, meshInterface* second, unsigned& count,
        std::vector<unsigned>& firstFaces, std::vector<unsigned>& secondFaces, float cellSize,
        SYSTEM::callBack* progress);
    static bool computeTriangleIntersect(
        meshInterface* first, meshInterface* second, unsigned& count, float cellSize, SYSTEM::callBack* progress);

    // output = the faces of first whose centroid is not within distance of a
    // centroid of second in a shared grid cell. A cell size that is not
    // positive picks the cell counts automatically, as the second form does.
    static void difference(
        const triMesh& first, const triMesh& second, float distance, float cellSize, triMesh& output);
    static void difference(const triMesh& first, const triMesh& second, float distance, triMesh& output);

    // Splits the faces of the meshes into dense regions of a grid of cubic
    // cells (cellSize, 1 when not positive), merging regions that touch;
    // out[g] holds, per input mesh with faces in group g, a mesh of them.
    static void cluster(const std::vector<triMesh*>& meshes, float cellSize, std::vector<std::vector<triMesh>>& out);
};

// The closest point of triangle p0 p1 p2 to q: the projection onto its plane
// when that falls inside, else the nearest point of its edges [p0, p1],
// [p1, p2], [p2, p0] (a tie goes to the later edge); degenerate triangles
// take the edge rule.
MATH::point3<float> closestPointOnTriangle(const MATH::point3<float>& q, const MATH::point3<float>& p0,
    const MATH::point3<float>& p1, const MATH::point3<float>& p2);

// Installs this library's operations in the slots of the layers below it
// (Taubin smoothing of meshInterface, the edit-mesh node's decimator and face
// extraction). It
// runs by itself before main in every program that links the triangle mesh
// (meshOperationsInstalled); calling it again is harmless.
void installMeshOperations();
extern const bool meshOperationsInstalled;

} // namespace VYR::MESH::POSTPROCESSING
