/*
 * Runs one surface reconstruction from start to end: checks the parameters, gathers the non-null
 * meshes, builds and refines an octree from their points, solves the Laplacian system and extracts
 * the iso-surface. One tree goes through these steps, and later ones work on what earlier ones
 * left in it, so the order matters. The corner and scale handed to the building step return at the
 * end, to map the extracted mesh back to input coordinates. Solves with block files take turns
 * within a Degree through a shared mutex; in-memory solves run without it.
 */
#include "engine/registration/poisson/merge.h"

#include "engine/mesh/meshInterface.h"
#include "engine/postprocessing/triMesh.h"
#include "engine/registration/poisson/octree.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"
#include "platform/fs/files.h"

#include <cmath>
#include <mutex>
#include <new>

namespace VYR::MESH::POSTPROCESSING {

namespace {

void report(SYSTEM::callBack* progress, float value)
{
    if (progress)
        progress->setValue(value);
}

template <int Degree> std::mutex& solveMutex()
{
    static std::mutex m;
    return m;
}

// The counter has no protection of its own: touch it only while holding solveMutex of the same
// Degree.
template <int Degree> unsigned& runCounter()
{
    static unsigned counter = 0;
    return counter;
}

// Checks what the octree and the store rely on before any work.
bool validParameters(const mergeParam& p, int rowEntries)
{
    if (p.depth < 0 || p.depth > 13 || p.kernelDepth > p.depth)
        return false;
    // The block limits matter only when block files are in use. With 64 row entries the smallest
    // block size accepted is 512.
    if (p.outOfCore) {
        if (p.outOfCoreResidentBlocks < 1 || p.outOfCoreBlockSize < rowEntries * 8)
            return false;
    }
    return true;
}

} // namespace

template <int Degree> bool merge<Degree>::doMerge(const mergeParam& param, triMesh& output, SYSTEM::callBack* progress)
{
    report(progress, 0);
    // This case ends with progress at 100 and no console line, unlike the checks after it.
    if (param.kernelDepth > param.depth) {
        report(progress, 100);
        return false;
    }
    // Raised before the check, so that the block size is measured against the row length really
    // used.
    const int rowEntries = std::max(param.outOfCoreRowEntries, Octree<Degree>::rowCapacity());
    if (!validParameters(param, rowEntries)) {
        SYSTEM::consoleLine("surface reconstruction: parameters outside their ranges");
        return false;
    }
    unsigned long long vertices = 0;
    for (meshInterface* m : param.meshes)
        if (m)
            vertices += m->vn();
    if (!vertices) {
        SYSTEM::consoleLine("surface reconstruction: no input vertex");
        return false;
    }
    std::vector<meshInterface*> meshes;
    for (meshInterface* m : param.meshes)
        if (m)
            meshes.push_back(m);

    try {
        auto tree = std::make_unique<Octree<Degree>>();
        tree->initFunctionData(bSplineBase<Degree>(), param.depth, 0, 1.0f / float(1 << param.depth));
        report(progress, 10);
        MATH::point3<float> corner(0, 0, 0);
        float scale = 1.0f;
        tree->buildFromMeshes(meshes, param.clearInput, param.depth, param.kernelDepth, param.samplesPerNode,
            param.scaleFactor, corner, scale, true, false);
        if (tree->nonFiniteSampleCount() > 0)
            SYSTEM::consoleLine("surface reconstruction: " + std::to_string(tree->nonFiniteSampleCount())
                + " oriented points skipped: position or normal not finite");
        if (!std::isfinite(scale) || !(scale > 0) || tree->splattedSamples() == 0) {
            SYSTEM::consoleLine("surface reconstruction: no oriented point to reconstruct from");
            return false;
        }
        tree->pruneEmptyBranches();
        report(progress, 20);
        tree->refineAroundNormals(param.refine);
        report(progress, 30);
        // The right-hand side must exist before refineAroundValues can refine around it.
        tree->computeDivergence();
        report(progress, 40);
        tree->refineAroundValues(param.refine);
        report(progress, 50);

        if (param.outOfCore) {
            // Block files live in a private folder that goes with the run.
            plat::fs::TempDir folder;
            if (folder.path().empty()) {
                SYSTEM::consoleLine("surface reconstruction: no private folder for the block files");
                return false;
            }
            // Held for the whole solve and released before folder is destroyed, as locals die in
            // reverse order. The folder ends with this branch, so no later step may need the block
            // files.
            std::lock_guard<std::mutex> lock(solveMutex<Degree>());
            const std::string prefix = "oc" + std::to_string(runCounter<Degree>()++) + "_";
            tree->solveLaplacianOutOfCore(param.solverDivide, folder.path() + "/", prefix, param.outOfCoreBlockSize,
                param.outOfCoreResidentBlocks, rowEntries);
        } else {
            tree->solveLaplacian(param.solverDivide);
        }

        // The surface goes into a local mesh first, so a failure before the final copy leaves
        // output untouched.
        CoredVectorMeshData mesh;
        float isoValue = 0;
        if (!tree->computeIsoValue(isoValue)) {
            SYSTEM::consoleLine("surface reconstruction: no weighted node for the iso value");
            return false;
        }
        report(progress, 90);
        if (param.isoDivide != 0)
            tree->extractIsoSurfaceDivided(isoValue, param.isoDivide, mesh, true);
        else
            tree->extractIsoSurface(isoValue, mesh, true);
        report(progress, 100);
        return copyToTriMesh(scale, mesh, output, corner);
    } catch (const std::exception& e) {
        SYSTEM::consoleLine(std::string("surface reconstruction failed: ") + e.what());
        return false;
    }
}

// doMerge is defined in this source file, so a further Degree needs a line here and its extern
// twin in the header.
template class merge<1>;
template class merge<2>;
template class merge<3>;

} // namespace VYR::MESH::POSTPROCESSING
