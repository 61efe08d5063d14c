/*
 * Searches for the rigid placement of mesh a on mesh b by running ICP from many start poses and
 * keeping the pose with the smallest error. The overloads funnel into the one that takes a list of
 * starts; the others first build that list from the two bounding boxes. Both meshes are loaded
 * once into a single align object, whose scan 0 is put back to a start pose before each run.
 * Reaching maxError ends the search early.
 */
#include "engine/registration/align.h"

#include "engine/math/mathBase.h"
#include "engine/system/callBack.h"

#include <algorithm>
#include <limits>

namespace VYR::MESH::POSTPROCESSING {

namespace {

void report(SYSTEM::callBack* progress, float value)
{
    if (progress)
        progress->setValue(value);
}

} // namespace

// The list holds offsets * (1 + axes * (angleSteps - 1)) + 1 poses. Six axes, four steps and
// offsets give 7 * 19 + 1 = 134, each costing a full ICP search.
void align::generateStartPoses(std::vector<matrix>& out, const box& fixedBox, const box& movingBox,
    const std::vector<point>& axes, unsigned angleSteps, bool withOffsets)
{
    out.clear();
    if (angleSteps == 0)
        angleSteps = 1;
    const float step = 360.0f / float(angleSteps);
    const point cA = (movingBox.minimum + movingBox.maximum) * 0.5f;
    const point cB = (fixedBox.minimum + fixedBox.maximum) * 0.5f;
    std::vector<matrix> rotations{matrix()};
    for (point axis : axes) {
        axis.normalize();
        // Starts at 1 because angle 0 would repeat the unrotated pose for each axis; four steps
        // add 90, 180 and 270 degrees.
        for (unsigned k = 1; k < angleSteps; ++k) {
            const float angle = float(k) * step * (MATH::mathBase<float>::PI() / 180.0f);
            // Points are row vectors, so the leftmost factor acts first. Turning about cA leaves
            // the moving box's centre in place, so the later shift by cB - cA still puts it on cB.
            rotations.push_back(
                matrix::getTranslate(-cA) * matrix::getRotateRad(angle, axis) * matrix::getTranslate(cA));
        }
    }
    const point d = movingBox.maximum - movingBox.minimum;
    // The centred poses come first, which matters because bestFit stops at the first start within
    // maxError and prefers the earlier one on a tie.
    std::vector<point> offsets{{0, 0, 0}};
    if (withOffsets) {
        offsets.push_back({d.x / 2, 0, 0});
        offsets.push_back({-d.x / 2, 0, 0});
        offsets.push_back({0, -d.y / 2, 0});
        offsets.push_back({0, d.y / 2, 0});
        offsets.push_back({0, 0, d.z / 2});
        offsets.push_back({0, 0, -d.z / 2});
    }
    for (const point& offset : offsets) {
        const matrix translation = matrix::getTranslate(cB - cA + offset);
        for (const matrix& r : rotations)
            out.push_back(r * translation);
    }
    // The identity is also tried, so the list is never empty.
    out.push_back(matrix());
}

void align::generateDefaultStartPoses(
    std::vector<matrix>& out, const box& fixedBox, const box& movingBox, unsigned angleSteps, bool withOffsets)
{
    const std::vector<point> axes{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
    generateStartPoses(out, fixedBox, movingBox, axes, angleSteps, withOffsets);
}

// An empty list leaves result untouched. If every start fails, result becomes the first start, as
// all errors are then equal.
float align::bestFit(triMesh& a, triMesh& b, matrix& result, float maxError, const std::vector<matrix>& starts,
    float samplingFraction, int iterations, int minOverlapPercent, int rejectPercent, SYSTEM::callBack* progress)
{
    constexpr float failed = std::numeric_limits<float>::max();
    report(progress, 0.0f);
    if (starts.empty()) {
        report(progress, 100.0f);
        return failed;
    }
    alignParam param;
    param.icpIterations = iterations;
    param.minOverlapPercent = minOverlapPercent;
    param.rejectPercent = rejectPercent;
    param.maxPairsPerLink = 0;
    param.globalPasses = 0;
    // The order sets the scan indices: a is scan 0, which moves, and b is scan 1. It must be set
    // before the sampling density, which depends on these meshes.
    param.meshes = {&a, &b};
    param.computeIcpSamplingDensityVertexNumberFromRangemap(samplingFraction);
    align al;
    al.init();
    al.addMesh(param);
    const box boxA = a.computedBoundingBoxRef(false);
    const box boxB = b.computedBoundingBoxRef(false);
    std::vector<matrix> reached;
    std::vector<float> errors;
    const std::size_t n = starts.size();
    for (std::size_t k = 0; k < n; ++k) {
        report(progress, 100.0f * float(k) / float(n));
        const point c0 = boxA.minimum * starts[k];
        const point c1 = boxA.maximum * starts[k];
        point lo = c0, hi = c1;
        for (int axis = 0; axis < 3; ++axis) {
            lo[axis] = std::min(lo[axis], boxB.minimum[axis]);
            hi[axis] = std::max(hi[axis], boxB.maximum[axis]);
        }
        // The radius is chosen per start. Unrotated boxes spanning 0 to 1 and 2 to 4 on each axis
        // give lo 0, hi 4 and a bound of about 6.93.
        param.errorBound = (hi - lo).length();
        // Without this reset, a run would begin where the previous one left scan 0.
        al.setMeshMatrix(0, starts[k]);
        float error = 0.0f;
        if (al.bestIcp(param, 0, 1, error)) {
            const matrix m = al.getMeshMatrix(0);
            if (error <= maxError) {
                al.clear();
                report(progress, 100.0f);
                result = m;
                return error;
            }
            reached.push_back(m);
            errors.push_back(error);
        } else {
            // A failed start still gets an entry, so that one index serves both lists.
            reached.push_back(starts[k]);
            errors.push_back(failed);
        }
    }
    al.clear();
    const std::size_t best = std::size_t(std::min_element(errors.begin(), errors.end()) - errors.begin());
    result = reached[best];
    report(progress, 100.0f);
    return errors[best];
}

float align::bestFit(triMesh& a, triMesh& b, matrix& result, float samplingFraction, int iterations,
    int minOverlapPercent, int rejectPercent, unsigned angleSteps, bool withOffsets, SYSTEM::callBack* progress)
{
    std::vector<matrix> starts;
    generateDefaultStartPoses(
        starts, b.computedBoundingBoxRef(false), a.computedBoundingBoxRef(false), angleSteps, withOffsets);
    // With a maxError of 0, only an error of exactly zero cuts the search short.
    return bestFit(
        a, b, result, 0.0f, starts, samplingFraction, iterations, minOverlapPercent, rejectPercent, progress);
}

float align::bestFit(triMesh& a, triMesh& b, matrix& result, float maxError, const std::vector<point>& axes,
    float samplingFraction, int iterations, int minOverlapPercent, int rejectPercent, unsigned angleSteps,
    bool withOffsets, SYSTEM::callBack* progress)
{
    std::vector<matrix> starts;
    generateStartPoses(
        starts, b.computedBoundingBoxRef(false), a.computedBoundingBoxRef(false), axes, angleSteps, withOffsets);
    return bestFit(
        a, b, result, maxError, starts, samplingFraction, iterations, minOverlapPercent, rejectPercent, progress);
}

float align::bestFit(triMesh& a, triMesh& b, float samplingFraction, int iterations, int minOverlapPercent,
    int rejectPercent, unsigned angleSteps, bool withOffsets, SYSTEM::callBack* progress)
{
    matrix result = a.world().cV();
    const float error = bestFit(a, b, result, samplingFraction, iterations, minOverlapPercent, rejectPercent,
        angleSteps, withOffsets, progress);
    // The matrix of a is replaced even after total failure; only the returned error tells.
    a.world().V() = result;
    return error;
}

} // namespace VYR::MESH::POSTPROCESSING
