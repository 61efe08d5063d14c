// The Poisson reconstruction on an adaptive octree (after Kazhdan, Bolitho
// and Hoppe, "Poisson Surface Reconstruction", SGP 2006): oriented points
// are splatted into the tree as a normal field, the Laplacian system of
// B-spline coefficients is solved depth by depth from coarse to fine, and
// the level set of the implicit function at the iso value is extracted as
// polygons over the leaves, triangulated into the mesh data.
//
// One Octree<Degree> lives for one reconstruction on one thread. Inner
// failures (a block file that cannot be written, an impossible size) throw
// poissonFailure or std::bad_alloc, which the driver turns into a false
// result.
#pragma once

#include "engine/registration/poisson/coredMeshData.h"
#include "engine/registration/poisson/functionData.h"
#include "engine/registration/poisson/octNode.h"
#include "engine/registration/poisson/outOfCore.h"
#include "engine/registration/poisson/sparseMatrix.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace VYR::MESH {
class meshInterface;
}

template <int Degree> class Octree {
public:
    using point = VYR::MATH::point3<float>;

    Octree() = default;
    ~Octree();
    Octree(const Octree&) = delete;
    Octree& operator=(const Octree&) = delete;

    // --- splatting ----------------------------------------------------------
    void initFunctionData(
        const PiecewisePolynomial<Degree>& function, int maxDepth, int normalization, float normalSmooth);
    int buildFromMeshes(const std::vector<VYR::MESH::meshInterface*>& meshes, bool clearInput, int maxDepth,
        int kernelDepth, float samplesPerNode, float scaleFactor, point& corner, float& scale, bool adaptive,
        bool useConfidence);
    void NonLinearSplatOrientedPoint(
        const point& position, const point& normal, int splatDepth, float samplesPerNode, int minDepth, int maxDepth);
    void addDensity(OctNode* node, const point& position, float weight);
    float sampleWeight(OctNode* node, const point& position);
    void chooseSplatDepth(OctNode* node, const point& position, float samplesPerNode, float& depth, float& alpha);
    void splatNormalAtNode(OctNode* node, const point& position, const point& normal);
    void pruneEmptyBranches();
    void refineAroundNormals(int refine);
    void refineAroundValues(int refine);
    // Samples splatted into the tree (without the skipped ones).
    long long splattedSamples() const { return samples; }
    // Vertices left out because their position or normal is not finite.
    long long nonFiniteSampleCount() const { return nonFiniteSamples; }

    // --- the Laplacian system ----------------------------------------------
    void computeDivergence();
    int solveLaplacian(int solverDivide);
    int solveLaplacianOutOfCore(int solverDivide, const std::string& folder, const std::string& prefix, int blockSize,
        int residentBlocks, int rowEntries);
    int solveDepth(int depth, DepthSortedNodes& sorted);
    int solveDepthOutOfCore(int depth, DepthSortedNodes& sorted, const std::string& folder, const std::string& prefix,
        int blockSize, int residentBlocks, int rowEntries);
    int solveDepthDivided(int depth, int solverDivide, DepthSortedNodes& sorted);
    void buildDepthRows(int depth, const DepthSortedNodes& sorted, SparseRowMatrix& rows);
    int buildRowsOutOfCore(const DepthSortedNodes& sorted, int depth, PagedSparseRowMatrix& rows);
    // The Laplacian entry of two nodes (their B-splines' gradient product).
    float laplacian(const OctNode* m, const OctNode* n) const;
    // Row capacity the Degree needs: 14, 63, 172 entries.
    static int rowCapacity();

    // --- evaluation ---------------------------------------------------------
    float valueAtCenter(OctNode* node);
    float valueAtPoint(const int s[3]);
    void valueAndGradientAtPoint(const int s[3], float& value, float gradient[3]);
    // The weighted mean of the function at the weighted nodes' centres;
    // false when no node carries weight.
    bool computeIsoValue(float& isoValue);

    // --- extraction ---------------------------------------------------------
    void extractIsoSurface(float isoValue, CoredVectorMeshData& mesh, bool nonLinearFit);
    void extractIsoSurfaceDivided(float isoValue, int divideDepth, CoredVectorMeshData& mesh, bool nonLinearFit);

    NeighbourCache neighbourCache;
    NeighbourCache evaluationCache;
    float radius = 0;
    int width = 0;
    std::unique_ptr<std::vector<point>> normals;
    float postNormalSmooth = 0;
    OctNode root;
    FunctionData<Degree, float> functionData;

    // Public for the extraction's helpers and the tests.
    struct EdgeCrossing {
        OctNode* leaf = nullptr;
        int edge = 0;
        long long key = 0;
    };
    void computeCubeIndices(float isoValue, int s);
    bool findEdgeCrossing(OctNode* node, int edge, EdgeCrossing& crossing);
    bool findCrossingPair(const EdgeCrossing& crossing, EdgeCrossing& pair);
    int countEdgeCrossings(OctNode* node, int edge);
    int countFaceCrossings(OctNode* node, int face);
    float cornerValue(OctNode* node, int corner);
    void cornerValueAndGradient(OctNode* node, int corner, float& value, float gradient[3]);

private:
    struct gradientSample {
        float value;
        float gradient[3];
    };
    using cornerCache = std::unordered_map<long long, float>;
    using gradientCache = std::unordered_map<long long, gradientSample>;
    using crossingMap = std::unordered_map<long long, int>;
    struct segment {
        long long first, second;
    };

    long long cornerKey(const OctNode* node, int corner) const;
    void cornerGrid(const OctNode* node, int corner, int s[3]) const;
    void centreGrid(const OctNode* node, int s[3]) const;
    void setLeafIndex(OctNode* leaf, float isoValue, cornerCache* cache);
    void propagateIndex(OctNode* leaf);
    void preValidateLeaves(float isoValue, int s);
    void preValidate(OctNode* node, float isoValue, int s);
    void splitLeaf(OctNode* node, float isoValue);
    bool crossingPosition(
        const EdgeCrossing& crossing, float isoValue, gradientCache& cache, bool nonLinearFit, point& position);
    int createLeafVertices(OctNode* leaf, int s, crossingMap& boundary, crossingMap* interior,
        gradientCache& boundaryGradients, gradientCache* interiorGradients, std::vector<point>* interiorPositions,
        CoredVectorMeshData& mesh, bool nonLinearFit, float isoValue);
    void createBoundaryVertices(int s, crossingMap& boundary, gradientCache& gradients, CoredVectorMeshData& mesh,
        bool nonLinearFit, float isoValue);
    struct balanceEntry {
        EdgeCrossing crossing;
        int count = 0;
    };
    void addCaseSegments(OctNode* leaf, int face, bool reversed, std::vector<segment>& edges,
        std::unordered_map<long long, balanceEntry>& balance);
    void collectFinerFaceSegments(
        OctNode* node, int face, std::vector<segment>& edges, std::unordered_map<long long, balanceEntry>& balance);
    std::vector<segment> collectLeafSegments(OctNode* leaf, int s);
    int triangulateLeaf(OctNode* leaf, int s, CoredVectorMeshData& mesh, const crossingMap& boundary,
        const crossingMap* interior, const std::vector<point>* interiorPositions, int offset);

    long long samples = 0;
    long long nonFiniteSamples = 0;
};

// Chains directed segments into closed loops.
std::vector<std::vector<std::pair<long long, long long>>> chainSegments(
    std::vector<std::pair<long long, long long>> edges);
