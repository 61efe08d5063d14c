// Surface reconstruction: merge<Degree>::doMerge turns the oriented vertices
// (positions with normals) of one or more meshes into one closed triangle
// mesh in the input's coordinates, by octree Poisson reconstruction with
// B-splines of Degree 1, 2 or 3, keeping the matrices in memory or in block
// files of a private temporary folder.
//
// Results are bool and nothing throws; diagnostics are console lines. Input
// the reconstruction cannot handle (no vertex, no usable normal, parameters
// outside their ranges, a failed block file) gives false and leaves the
// output as it was.
#pragma once

#include <vector>

namespace VYR::SYSTEM {
class callBack;
}
namespace VYR::MESH {
class meshInterface;
}

namespace VYR::MESH::POSTPROCESSING {

class triMesh;

class mergeParam {
public:
    mergeParam() = default;
    mergeParam(const mergeParam&) = default;
    mergeParam& operator=(const mergeParam&) = default;
    virtual ~mergeParam() = default;

    int depth = 7;        // finest octree depth, 0..13
    int solverDivide = 7; // > 0: deep levels solved in partitions
    int isoDivide = 7;    // 0: whole-tree extraction; else blocks at depth - isoDivide
    int refine = 3;       // refinement around samples and right-hand side
    int kernelDepth = 5;  // depth of the density estimate, <= depth
    float samplesPerNode = 1.0f;
    float scaleFactor = 1.25f; // cube side / largest side of the input box
    int outOfCoreBlockSize = 8388608;
    int outOfCoreResidentBlocks = 20;
    int outOfCoreRowEntries = 64; // raised to what the Degree's rows need
    int outOfCore = 0;
    bool clearInput = true;
    std::vector<meshInterface*> meshes; // not owned
};

// A second parameter record that no operation reads.
class mergeV2Param {
public:
    mergeV2Param() = default;
    mergeV2Param(const mergeV2Param&) = default;
    mergeV2Param& operator=(const mergeV2Param&) = default;
    virtual ~mergeV2Param() = default;

    int depth = 9;
    int maxSolveIterations = 1000;
    float pointWeight = 1089.0f;
    float tolerance = 0.0001f;
    float minimumDensity = 0.0f;
    float trimValue = 3.5f;
    bool linearFit = true;
    int fullDepth = 40;
    int cgDepth = 80;
    bool polygonMesh = true;
    int threads = 0;
    std::vector<meshInterface*> meshes;
};

template <int Degree> class merge {
public:
    merge() = default;
    merge(const merge&) = default;
    merge& operator=(const merge&) = default;
    virtual ~merge() = default;

    // Reports 0, 10, 20, 30, 40, 50, 90 and 100 through progress when given.
    static bool doMerge(const mergeParam& param, triMesh& output, SYSTEM::callBack* progress);
};

extern template class merge<1>;
extern template class merge<2>;
extern template class merge<3>;

} // namespace VYR::MESH::POSTPROCESSING
