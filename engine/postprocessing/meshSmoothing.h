// Vertex smoothing over any meshInterface (Taubin and plain Laplacian, on a
// unique-edge list and per-vertex neighbour sums), and the plain records of
// smoothing and surface descriptors that callers may carry.
#pragma once

#include "engine/math/point3.h"

#include <functional>
#include <vector>

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

class meshSmoothing {
public:
    // Each iteration: a Laplacian step by lambda, then one by mu, every
    // vertex from its neighbours' positions before the step. A vertex on a
    // border edge averages itself with its border neighbours only. Skips
    // deleted vertices, vertices on no edge and, with selectedOnly,
    // unselected ones. Nothing happens for a null mesh or iterations <= 0;
    // otherwise boxes, normals and trees are dropped. progress is unused.
    static void vertexTaubinSmoothing(
        meshInterface* mesh, int iterations, float lambda, float mu, bool selectedOnly, SYSTEM::callBack* progress);
    // Each iteration moves a vertex to (sum + itself) / (count + 1).
    static void vertexLaplacianSmoothing(
        meshInterface* mesh, int iterations, bool selectedOnly, SYSTEM::callBack* progress);

    // The unique edges (smaller index first) and how many faces run along
    // each: 2 for an interior edge of a consistently oriented mesh, 1 for a
    // border edge; faces running the same way along an edge count once.
    struct evInfo {
        std::vector<unsigned short> edgeFaceCounts;
        std::vector<int> edgeVertices;
    };
    // Per vertex the sum of the positions it averages and their count.
    struct smInfo {
        std::vector<MATH::point3<float>> neighbourSums;
        std::vector<unsigned> neighbourCounts;
    };

private:
    static void computeEV(meshInterface* mesh, evInfo& edges);
    static void computeSmoothingData(meshInterface* mesh, const evInfo& edges, smInfo& sums);
    static void dropDerivedData(meshInterface* mesh);
    // New sums from the current positions, then move(position, sum, count)
    // for every vertex that may move.
    static void moveVertices(meshInterface* mesh, const evInfo& edges, smInfo& sums, bool selectedOnly,
        const std::function<void(MATH::point3<float>& p, const MATH::point3<float>& sum, unsigned count)>& move);
};

// Slot adapter for meshInterface::taubinSmoothing.
void taubinSmoothingSlot(
    meshInterface* mesh, unsigned iterations, float lambda, float mu, bool selectedOnly, SYSTEM::callBack* progress);

// Plain mlsProjection settings, with their defaults.
struct mlsProjection {
    float radiusFactor = 2.0f;
    int iterations = 15;
    float tolerance = 0.0001f;
    float weight = 1.0f;
    bool spherical = true;
    float lowerBound = -2.0f;
    float upperBound = 2.0f;
    float limit = 800.0f;
};

} // namespace VYR::MESH::POSTPROCESSING

namespace VYR::MESH::ALGO::SMOOTHING {

// Per-vertex neighbour sums and counts.
class laplacianDescriptor {
public:
    // New entries: point (0, 0, 0), count 1.
    void resize(unsigned n)
    {
        points.resize(n, MATH::point3<float>(0, 0, 0));
        counts.resize(n, 1u);
    }
    void clear()
    {
        std::vector<MATH::point3<float>>().swap(points);
        std::vector<unsigned>().swap(counts);
    }
    std::vector<MATH::point3<float>> points;
    std::vector<unsigned> counts;
};

} // namespace VYR::MESH::ALGO::SMOOTHING

namespace VYR::MESH::ALGO::SURFACE {

// Principal directions and values per vertex (a record nothing fills).
class curvatureDescriptor {
public:
    curvatureDescriptor() = default;
    curvatureDescriptor(const std::vector<MATH::point3<float>>& d1, const std::vector<MATH::point3<float>>& d2,
        const std::vector<float>& v1, const std::vector<float>& v2)
        : directions1(d1)
        , directions2(d2)
        , values1(v1)
        , values2(v2)
    {
    }
    // New values are 0; new directions are zero points too.
    void resize(unsigned n)
    {
        directions1.resize(n);
        directions2.resize(n);
        values1.resize(n, 0.0f);
        values2.resize(n, 0.0f);
    }
    void clear()
    {
        std::vector<MATH::point3<float>>().swap(directions1);
        std::vector<MATH::point3<float>>().swap(directions2);
        std::vector<float>().swap(values1);
        std::vector<float>().swap(values2);
    }
    std::vector<MATH::point3<float>> directions1, directions2;
    std::vector<float> values1, values2;
};

} // namespace VYR::MESH::ALGO::SURFACE
