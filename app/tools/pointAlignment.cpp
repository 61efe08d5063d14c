/*
 * Point picks become a rigid pose here, and that pose can then be refined on whole meshes.
 * pointEntries marks free entries with a sentinel position and keeps an index for replacing
 * entries once all are taken. Lists from setPoints() have the form computeMatch() takes, and the
 * matrix it yields can serve as the start of fineAlign().
 */
#include "app/tools/pointAlignment.h"

#include "engine/postprocessing/triMesh.h"
#include "engine/registration/align.h"

#include <cfloat>
#include <sstream>

namespace pointAlignment {

using VYR::MESH::POSTPROCESSING::align;
using VYR::MESH::POSTPROCESSING::alignParam;
using VYR::MESH::POSTPROCESSING::triMesh;

namespace {
const point3f UNSET(FLT_MAX, FLT_MAX, FLT_MAX);
}

// One coordinate that differs from the sentinel is enough to count as set. The index is not
// range-checked, so i must be below ENTRY_COUNT.
bool pointEntries::isSet(unsigned i) const
{
    const point3f& p = positions[i];
    return p.x != FLT_MAX || p.y != FLT_MAX || p.z != FLT_MAX;
}

// The overwrite index stays as it is; it restarts when a pick next fills a free entry.
void pointEntries::clear(unsigned i) { positions[i] = UNSET; }

void pointEntries::clearAll()
{
    positions.fill(UNSET);
    overwrite = 0;
}

pointEntries::PICK_RESULT pointEntries::pick(const point3f& hit, unsigned& entry)
{
    // ENTRY_COUNT stands for "none found" and remains when no entry is set.
    unsigned nearest = ENTRY_COUNT;
    float best = FLT_MAX;
    for (unsigned i = 0; i < ENTRY_COUNT; ++i) {
        if (!isSet(i))
            continue;
        const float d = (positions[i] - hit).length();
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // A distance of exactly CLEAR_DISTANCE still clears. With set points 0.4 and 0.9 away, only
    // the nearer one goes.
    if (nearest < ENTRY_COUNT && best <= CLEAR_DISTANCE) {
        clear(nearest);
        entry = nearest;
        return CLEARED;
    }
    for (unsigned i = 0; i < ENTRY_COUNT; ++i) {
        if (!isSet(i)) {
            positions[i] = hit;
            overwrite = 0;
            entry = i;
            return PLACED;
        }
    }
    // With all 16 set and the index at 0, two far picks replace entries 0 and 1. If entry 5 is
    // then cleared, the next far pick fills 5 and the index returns to 0.
    entry = overwrite;
    positions[overwrite] = hit;
    overwrite = (overwrite + 1) % ENTRY_COUNT;
    return PLACED;
}

// Gaps close up, so points pair by rank and not by entry number: with entries 0 and 2 set in one
// pane and 0 and 1 in the other, entry 2 is matched with entry 1.
std::vector<point3f> pointEntries::setPoints() const
{
    std::vector<point3f> out;
    for (unsigned i = 0; i < ENTRY_COUNT; ++i)
        if (isSet(i))
            out.push_back(positions[i]);
    return out;
}

unsigned pointEntries::setCount() const
{
    unsigned n = 0;
    for (unsigned i = 0; i < ENTRY_COUNT; ++i)
        n += isSet(i) ? 1 : 0;
    return n;
}

bool computeMatch(const std::vector<point3f>& fixed, const std::vector<point3f>& moving, matrix4f& match)
{
    if (fixed.size() != moving.size() || fixed.size() < 3)
        return false;
    // The solver works on copies and a local matrix, so the caller's lists stay untouched and
    // match changes only on success.
    std::vector<point3f> f = fixed, m = moving;
    matrix4f result;
    if (!matrix4f::computeRigidMatchMatrix(result, f, m))
        return false;
    match = result;
    return true;
}

bool fineAlign(triMesh& fixed, triMesh& moving, const matrix4f& start, const fineAlignSettings& settings,
    matrix4f& result, float& error)
{
    alignParam param;
    param.icpSampleCount = settings.sampleCount;
    param.icpIterations = settings.iterations;
    param.rejectPercent = settings.rejectPercent;
    param.errorBound = settings.errorBound;
    param.minOverlapPercent = settings.minOverlapPercent;
    param.globalPasses = 0;
    param.maxPairsPerLink = 0;
    param.meshes = {&fixed, &moving};
    // The poses travel through the meshes' world matrices: they are set before the run and read
    // back after it.
    fixed.world().V() = matrix4f();
    moving.world().V() = start;
    // Both outputs get their failure values first, so the early return below leaves them defined.
    error = FLT_MAX;
    std::vector<float> pairErrors;
    result = start;
    if (!align::doBestAlign(param, error, pairErrors, nullptr))
        return false;
    // The fixed mesh stays where it is without a global pass; should it
    // move, the match is the moving pose relative to it.
    result = moving.world().cV() * fixed.world().cV().getInverse();
    return true;
}

std::string fineAlignLine(int sampleCount, float errorBound, float error)
{
    std::ostringstream out;
    // For example, 20000, 1 and 0.25 give "20000   1      0.25".
    out << sampleCount << "   " << errorBound << "      " << error;
    return out.str();
}

} // namespace pointAlignment
