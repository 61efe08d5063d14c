/*
 * Aligns triangle meshes pairwise with ICP and can then spread the remaining error over all of
 * them in global passes. addMesh copies meshes into scans, each with a pose; bestIcp improves the
 * poses of two scans and records a link for the global passes; global runs these and hands the
 * poses back. The scan list and the scene are shared by these steps: init creates them, addMesh
 * calls it when needed, and clear releases them. doBestAlign runs the whole sequence on a local
 * object, matching each mesh with its predecessor in the list.
 */
#include "engine/registration/align.h"

#include "engine/registration/globalReg.h"
#include "engine/registration/icp.h"
#include "engine/registration/scans.h"
#include "engine/system/callBack.h"
#include "engine/system/console.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace VYR::MESH::POSTPROCESSING {

namespace {

void report(SYSTEM::callBack* progress, float value)
{
    if (progress)
        progress->setValue(value);
}

void printSamplingLine(int count, unsigned maxVn, float fraction)
{
    std::ostringstream line;
    line << "computeIcpSamplingDensityVertexNumberFromRangemap: " << count << "   maxVn: " << maxVn
         << "   IcpSamplingDensityPercentage: " << fraction;
    SYSTEM::consoleLine(line.str());
}

} // namespace

// Sets the sample count to a fraction of the largest mesh's vertex count, rounded down: 0.1 of
// 25005 vertices gives 2500. The fraction is a factor, not a percentage. A result of 0 makes
// bestIcp fall back to 10000 samples.
void alignParam::computeIcpSamplingDensityVertexNumberFromRangemap(float fraction)
{
    unsigned maxVn = 0;
    for (const triMesh* m : meshes)
        maxVn = std::max(maxVn, m->vn());
    icpSampleCount = int(fraction * float(maxVn));
    printSamplingLine(icpSampleCount, maxVn, fraction);
}

void alignParam::computeIcpSamplingDensityVertexNumberFromRangemap(float fraction, unsigned i, unsigned j)
{
    // An index out of range leaves the sample count as it was.
    if (i >= meshes.size() || j >= meshes.size())
        return;
    const unsigned maxVn = std::max(meshes[i]->vn(), meshes[j]->vn());
    icpSampleCount = int(fraction * float(maxVn));
    printSamplingLine(icpSampleCount, maxVn, fraction);
}

align::~align() { clear(); }

void align::init()
{
    // Releases what an earlier init created, so calling it again does not leak.
    clear();
    scans = new std::vector<GenericScan*>;
    scans->reserve(64);
    scene = new world;
}

// The list owns its scans. Resetting both pointers allows repeated calls, such as an explicit
// clear followed by the destructor.
void align::clear()
{
    if (scans) {
        for (GenericScan* s : *scans)
            delete s;
        delete scans;
        scans = nullptr;
    }
    delete scene;
    scene = nullptr;
}

unsigned align::scanCount() const { return scans ? unsigned(scans->size()) : 0u; }

// scanCount() is 0 before init, so the list is not dereferenced while it is null.
const GenericScan* align::getScan(unsigned i) const { return i < scanCount() ? (*scans)[i] : nullptr; }

// Copies the mesh data into a new scan that the caller must put into the list, which then owns it.
GenericScan* align::buildScan(triMesh& m, unsigned index, bool single) const
{
    auto* scan = new GenericScan;
    scan->name = "rm" + std::to_string(index);
    scan->index = index;
    auto* mesh = new Mesh;
    mesh->vertices = m.getVertexPositionVector();
    // The normals are computed in the source mesh itself, so m changes too; this must come before
    // they are copied.
    m.computeVertexFaceNormalizedNormals(false);
    mesh->normals = m.getVertexNormalVector();
    // Guarantees one normal per vertex, padding with zero vectors.
    mesh->normals.resize(mesh->vertices.size(), regPoint(0, 0, 0));
    mesh->triangleIndices = m.getFaceIndexVector();
    mesh->faceCount = int(m.fn());
    if (m.fn() > 0) {
        const box& b = m.computedBoundingBoxRef(false);
        mesh->bounds.add(b.minimum);
        mesh->bounds.add(b.maximum);
        mesh->center = (b.minimum + b.maximum) * 0.5f;
        // Half the box diagonal: a box of 3 x 4 x 12 gives 6.5.
        mesh->radius = (b.maximum - b.minimum).length() * 0.5f;
    }
    // Colours are copied only for meshes added one at a time.
    if (single && m.hasVC())
        for (const auto& c : m.getVertexColorVector())
            mesh->colors.push_back({c.r, c.g, c.b, c.a});
    scan->mesh = mesh;
    scan->updateBounds();
    if (!single || !mesh->vertices.empty())
        computeBorderFlags(*mesh);
    return scan;
}

bool align::addMesh(const alignParam& param, const std::vector<matrix>& matrices)
{
    const std::size_t n = param.meshes.size();
    // Refused before existing scans are touched. Surplus matrices are ignored.
    if (n < 2 || matrices.size() < n)
        return false;
    if (!scans)
        init();
    // This overload replaces the scans of earlier calls, while the single-mesh one appends.
    for (GenericScan* s : *scans)
        delete s;
    scans->clear();
    for (std::size_t i = 0; i < n; ++i) {
        GenericScan* scan = buildScan(*param.meshes[i], unsigned(i), false);
        scan->xform = matrices[i];
        scans->push_back(scan);
        scene->addDisplayableMesh(scan->name.c_str(), scan);
    }
    return true;
}

bool align::addMesh(const alignParam& param)
{
    std::vector<matrix> matrices;
    for (const triMesh* m : param.meshes)
        matrices.push_back(m->world().cV());
    return addMesh(param, matrices);
}

bool align::addMesh(triMesh* mesh, const matrix& m)
{
    if (!scans)
        init();
    GenericScan* scan = buildScan(*mesh, unsigned(scans->size()), true);
    scan->xform = m;
    scans->push_back(scan);
    scene->addDisplayableMesh(scan->name.c_str(), scan);
    return true;
}

void align::getMesh(triMesh& out, unsigned i, bool release)
{
    if (i >= scanCount())
        return;
    GenericScan& scan = *(*scans)[i];
    if (!scan.mesh)
        return;
    const Mesh& m = *scan.mesh;
    std::vector<unsigned char> colors;
    // Flattened to four bytes per colour, while the count passed to importFrom is in colours, not
    // bytes.
    for (const auto& c : m.colors)
        colors.insert(colors.end(), c.begin(), c.end());
    // The address of the first x is taken as the start of the coordinates; an empty vector has no
    // element 0, so null is passed instead.
    out.importFrom(m.vertices.empty() ? nullptr : &m.vertices[0].x, unsigned(m.vertices.size()),
        m.triangleIndices.data(), unsigned(m.triangleIndices.size()), colors.empty() ? nullptr : colors.data(),
        unsigned(m.colors.size()));
    // Only after the import, because m refers to the mesh inside this scan.
    if (release)
        releaseScanData(scan);
}

align::matrix align::getMeshMatrix(unsigned i) const
{
    if (i >= scanCount())
        return matrix();
    return (*scans)[i]->xform;
}

void align::setMeshMatrix(unsigned i, const matrix& m)
{
    if (i < scanCount())
        (*scans)[i]->xform = m;
}

// Decides both whether bestIcp records links and whether global runs its passes, so the two stay
// in step.
bool align::needGlobal(const alignParam& param) const { return scene && param.globalPasses > 0; }

// Repeats ICP from the last accepted poses until a run no longer improves. With a bound of 0.5 and
// runs of 0.2, 0.12 and 0.13, it returns 0.12 and the poses of the second run. If no run is
// accepted, the starting poses come back, error stays at the bound and the result is false.
bool align::bestIcp(const alignParam& param, unsigned moving, unsigned fixed, float& error)
{
    error = param.errorBound;
    if (moving >= scanCount() || fixed >= scanCount())
        return false;
    RigidScan* A = (*scans)[moving];
    RigidScan* B = (*scans)[fixed];
    const matrix startA = A->xform, startB = B->xform;
    matrix bestA = startA, bestB = startB;
    bool improved = false;
    std::vector<regPoint> linkPointsA, linkNormalsA, linkPointsB, linkNormalsB;
    // Zero stands for the default of 10000 samples; a negative count becomes 0.
    const unsigned samples = param.icpSampleCount == 0 ? 10000u : unsigned(std::max(0, param.icpSampleCount));
    for (;;) {
        icpState state;
        state.scanA = A;
        state.scanB = B;
        state.xformA = A->xform;
        state.xformB = B->xform;
        const float e = runIcp(state, samples, param.icpIterations, param.rejectPercent, error);
        const unsigned denominator = unsigned(A->icpPoints.size() + B->icpPoints.size());
        // Scans without samples cannot overlap.
        const unsigned overlap = denominator ? unsigned(state.pointsA.size() * 100u) / denominator : 0u;
        // The overlap is a whole percentage: 300 pairs from 500 + 500 samples give 30. The error
        // must be strictly below the last accepted one, so equal results end the loop.
        if (!(denominator > 0 && int(overlap) >= param.minOverlapPercent && e < error)) {
            if (improved) {
                // The rejected run may have moved the scans, so the best poses are put back. The
                // link is added once, here, with the pose of A relative to B.
                A->xform = bestA;
                B->xform = bestB;
                if (needGlobal(param))
                    scene->globalReg->addLink(A, B, linkPointsA, linkNormalsA, linkPointsB, linkNormalsB,
                        param.maxPairsPerLink, bestA * rigidInverse(bestB));
            } else {
                A->xform = startA;
                B->xform = startB;
            }
            break;
        }
        error = e;
        bestA = A->xform;
        bestB = B->xform;
        improved = true;
        // Emptied first, so that the link carries points of the latest accepted run only.
        linkPointsA.clear();
        linkNormalsA.clear();
        linkPointsB.clear();
        linkNormalsB.clear();
        if (needGlobal(param))
            copyLinkPoints(state, linkPointsA, linkNormalsA, linkPointsB, linkNormalsB);
    }
    return improved;
}

bool align::doBestAlign(const alignParam& param, std::vector<matrix>& matrices, float& meanError,
    std::vector<float>& errors, SYSTEM::callBack* progress)
{
    const std::size_t n = param.meshes.size();
    report(progress, 1.0f);
    // A single mesh has nothing to be aligned with: it succeeds and its matrix stays unchanged.
    if (n == 1) {
        report(progress, 100.0f);
        meanError = 0.0f;
        errors.clear();
        return true;
    }
    report(progress, 1.0f);
    align a;
    a.init();
    if (!a.addMesh(param, matrices)) {
        report(progress, 100.0f);
        a.clear();
        return false;
    }
    meanError = 0.0f;
    // Pairs that fail or are not reached keep -1.
    errors.assign(n - 1, -1.0f);
    float sum = 0.0f;
    unsigned count = 0;
    for (std::size_t k = 1; k < n; ++k) {
        // Runs up to 96 and leaves the rest for the global step: five meshes report 24, 48, 72 and
        // 96. n is at least 2 here, as addMesh refuses less.
        report(progress, float(unsigned(96u * k / (n - 1))));
        float e = 0.0f;
        // One failed pair ends the whole alignment, and matrices keeps its input values.
        // Neighbours in the list therefore have to overlap.
        if (!a.bestIcp(param, unsigned(k), unsigned(k - 1), e)) {
            meanError = -1.0f;
            a.clear();
            report(progress, 100.0f);
            return false;
        }
        errors[k - 1] = e;
        sum += e;
        ++count;
    }
    // Taken before the global passes, so it describes the pairwise results and not the final
    // poses.
    meanError = sum / float(count);
    report(progress, 98.0f);
    a.global(param, matrices);
    a.clear();
    report(progress, 100.0f);
    return true;
}

// Starts from the meshes' world matrices and writes them back only on success, so a failure leaves
// the poses alone.
bool align::doBestAlign(
    const alignParam& param, float& meanError, std::vector<float>& errors, SYSTEM::callBack* progress)
{
    std::vector<matrix> matrices;
    for (const triMesh* m : param.meshes)
        matrices.push_back(m->world().cV());
    if (!doBestAlign(param, matrices, meanError, errors, progress))
        return false;
    for (std::size_t i = 0; i < param.meshes.size() && i < matrices.size(); ++i)
        param.meshes[i]->world().V() = matrices[i];
    return true;
}

bool align::doBestAlign(const alignParam& param, float& meanError, SYSTEM::callBack* progress)
{
    std::vector<float> errors;
    return doBestAlign(param, meanError, errors, progress);
}

bool align::doBestAlign(const alignParam& param, SYSTEM::callBack* progress)
{
    float meanError = 0.0f;
    return doBestAlign(param, meanError, progress);
}

void align::global(const alignParam& param, std::vector<matrix>& out)
{
    if (needGlobal(param))
        for (int pass = 0; pass < param.globalPasses; ++pass)
            scene->globalReg->globalPass(0.0001f, &scene->bounds);
    // The poses are returned even when no global pass was run.
    out.clear();
    for (unsigned i = 0; i < scanCount(); ++i)
        out.push_back((*scans)[i]->xform);
}

// Relies on the scans being in the order of param.meshes. Each pose is applied through
// transform(), whereas doBestAlign assigns it as the world matrix.
void align::global(const alignParam& param)
{
    std::vector<matrix> out;
    global(param, out);
    for (std::size_t i = 0; i < param.meshes.size() && i < out.size(); ++i)
        param.meshes[i]->transform(out[i]);
}

} // namespace VYR::MESH::POSTPROCESSING
