// Rigid alignment of triangle meshes: each mesh of a list is aligned onto
// the one before it by iterative closest point (point-to-plane steps over
// normal-compatible closest points), optionally relaxed by a global
// registration over the pairwise results, and a best-fit search tries many
// start poses. Only the meshes' matrices change; vertices stay put.
//
// One alignment runs at a time: the sampling reseeds the calling thread's
// runtime generator from the clock.
#pragma once

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/matrix4.h"
#include "engine/math/point3.h"
#include "engine/postprocessing/triMesh.h"

#include <vector>

class GenericScan;
class world;

namespace VYR::SYSTEM {
class callBack;
}

namespace VYR::MESH::POSTPROCESSING {

class alignParam {
public:
    alignParam() = default;
    alignParam(const alignParam&) = default;
    alignParam& operator=(const alignParam&) = default;
    virtual ~alignParam() = default;

    // icpSampleCount = fraction * (the largest vertex count of the meshes),
    // with a line on standard output.
    void computeIcpSamplingDensityVertexNumberFromRangemap(float fraction);
    // The same over meshes i and j only; nothing for an index beyond the list.
    void computeIcpSamplingDensityVertexNumberFromRangemap(float fraction, unsigned i, unsigned j);

    int icpSampleCount = 20000;   // ICP samples per scan; 0 means 10000
    int icpIterations = 8;        // pair-and-solve iterations of one run
    int rejectPercent = 3;        // worst pairs dropped per iteration
    float errorBound = 0.15f;     // first pairing radius and error to beat
    int minOverlapPercent = 10;   // pairs * 100 / samples of both scans
    int globalPasses = 8;         // global registration passes; > 0 records links
    int maxPairsPerLink = 256;    // pairs kept per recorded link; 0 keeps all
    std::vector<triMesh*> meshes; // not owned
};

class align {
public:
    using matrix = MATH::matrix4<float>;
    using point = MATH::point3<float>;
    using box = MATH::axisAlignedBox3<float>;

    align() = default;
    virtual ~align();
    align(const align&) = delete;
    align& operator=(const align&) = delete;

    void init();
    void clear();
    // One scan per mesh of param with matrix i; false for fewer than two meshes.
    bool addMesh(const alignParam& param, const std::vector<matrix>& matrices);
    bool addMesh(const alignParam& param);
    // Appends one scan (with the mesh's colours); always true.
    bool addMesh(triMesh* mesh, const matrix& m);
    // Scan i's local vertices, faces and colours; release frees the scan's data.
    void getMesh(triMesh& out, unsigned i, bool release);
    matrix getMeshMatrix(unsigned i) const;
    void setMeshMatrix(unsigned i, const matrix& m);
    unsigned scanCount() const;
    // Scan i, or null beyond the list.
    const GenericScan* getScan(unsigned i) const;

    // Moves scan moving onto scan fixed by repeated ICP runs while the error
    // falls; true when a run was accepted, error the last accepted error.
    bool bestIcp(const alignParam& param, unsigned moving, unsigned fixed, float& error);

    // Each mesh onto the one before it, then the global passes.
    static bool doBestAlign(const alignParam& param, std::vector<matrix>& matrices, float& meanError,
        std::vector<float>& errors, SYSTEM::callBack* progress);
    static bool doBestAlign(
        const alignParam& param, float& meanError, std::vector<float>& errors, SYSTEM::callBack* progress);
    static bool doBestAlign(const alignParam& param, float& meanError, SYSTEM::callBack* progress);
    static bool doBestAlign(const alignParam& param, SYSTEM::callBack* progress);

    void global(const alignParam& param, std::vector<matrix>& out);
    void global(const alignParam& param);

    // Best fit of a (moving) onto b (fixed) over start poses; returns the
    // best error (the largest float when every start failed).
    static float bestFit(triMesh& a, triMesh& b, matrix& result, float maxError, const std::vector<matrix>& starts,
        float samplingFraction, int iterations, int minOverlapPercent, int rejectPercent, SYSTEM::callBack* progress);
    static float bestFit(triMesh& a, triMesh& b, matrix& result, float samplingFraction, int iterations,
        int minOverlapPercent, int rejectPercent, unsigned angleSteps, bool withOffsets, SYSTEM::callBack* progress);
    static float bestFit(triMesh& a, triMesh& b, matrix& result, float maxError, const std::vector<point>& axes,
        float samplingFraction, int iterations, int minOverlapPercent, int rejectPercent, unsigned angleSteps,
        bool withOffsets, SYSTEM::callBack* progress);
    static float bestFit(triMesh& a, triMesh& b, float samplingFraction, int iterations, int minOverlapPercent,
        int rejectPercent, unsigned angleSteps, bool withOffsets, SYSTEM::callBack* progress);
    static void generateStartPoses(std::vector<matrix>& out, const box& fixedBox, const box& movingBox,
        const std::vector<point>& axes, unsigned angleSteps, bool withOffsets);
    static void generateDefaultStartPoses(
        std::vector<matrix>& out, const box& fixedBox, const box& movingBox, unsigned angleSteps, bool withOffsets);

private:
    bool needGlobal(const alignParam& param) const;
    GenericScan* buildScan(triMesh& mesh, unsigned index, bool single) const;

    std::vector<GenericScan*>* scans = nullptr;
    world* scene = nullptr;
};

} // namespace VYR::MESH::POSTPROCESSING
