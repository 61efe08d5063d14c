/*
 * Aligns a moving scan to a fixed one by repeated closest-point pairing. Both scans first get
 * cached samples spread over surface orientations; each round then pairs the samples of either
 * scan with the other scan, drops the farthest pairs and solves for a motion of scan A. The pair
 * arrays in icpState, held in world coordinates, carry the data between steps: pairPoints refills
 * them, rejectWorstPairs shortens them and solveIcpStep moves the A points along with xformA. Scan
 * A's own transform is written once, after the rounds.
 */
#include "engine/registration/icp.h"

#include "platform/crt/rand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

// Needs at least one value, and reorders them. Ten values at quantile 0.9 give 9.5 * 0.9 = 8.55,
// so index 8, the ninth smallest.
double quantileSelector::select()
{
    selectedIndex = int((double(count()) - 0.5) * quantile);
    selectedIndex = std::max(0, std::min(selectedIndex, count() - 1));
    std::nth_element(values.begin(), values.begin() + selectedIndex, values.end());
    return values[std::size_t(selectedIndex)];
}

// The dominant axis picks a group of 16, z winning ties, and the other two components pick a cell
// of -1, 0 or 1 each. (0.6, 0, 0.8) has d = 2 and u = 0.6; 2.8284 * 0.6 is clamped to 1, so the
// bucket is 32 + 10 + 4 = 46.
int normalBucket(const regPoint& normal)
{
    regPoint n = normal;
    n.normalize();
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int d;
    if (az >= std::max(ax, ay))
        d = 2;
    else if (ay >= ax)
        d = 1;
    else
        d = 0;
    // Multiplying by the dominant sign puts opposite normals into the same bucket.
    const float s = n[d] > 0.0f ? 1.0f : -1.0f;
    float u, v;
    if (d == 0) {
        u = s * n.y;
        v = s * n.z;
    } else if (d == 1) {
        u = s * n.z;
        v = s * n.x;
    } else {
        u = s * n.x;
        v = s * n.y;
    }
    // Clamped before truncation; a NaN component lands in the middle cell.
    auto cell = [](float t) { return int(std::max(-1.0f, std::min(1.0f, 2.8284f * t))); };
    return 16 * d + 10 + 4 * cell(u) + cell(v);
}

void bucketByNormal(const std::vector<regPoint>& normals, std::vector<std::vector<int>>& buckets)
{
    buckets.assign(48, {});
    for (std::size_t i = 0; i < normals.size(); ++i)
        buckets[std::size_t(normalBucket(normals[i]))].push_back(int(i));
    for (auto& b : buckets)
        if (b.size() >= 2)
            plat::crt::shuffle(b.begin(), b.end());
}

// One candidate per bucket and round gives rare orientations the same share as common ones until
// they run out. A scan that already has samples keeps them, whatever count is asked for.
void sampleScan(RigidScan& scan, unsigned samples, unsigned candidates)
{
    if (!scan.icpPoints.empty() || scan.pointCount() == 0)
        return;
    std::vector<regPoint> points, normals;
    scan.randomSubset(points, normals, candidates);
    std::vector<std::vector<int>> buckets;
    bucketByNormal(normals, buckets);
    const std::size_t target = std::min<std::size_t>(samples, points.size());
    scan.icpPoints.clear();
    scan.icpNormals.clear();
    // Given one normal per point, target cannot exceed the candidates, so the loop does not spin
    // on empty buckets. Rounds are finished, so 27 well-filled buckets and a target of 100 give 4
    // * 27 = 108 samples.
    while (scan.icpPoints.size() < target) {
        for (auto& b : buckets) {
            if (b.empty())
                continue;
            const int i = b.back();
            b.pop_back();
            scan.icpPoints.push_back(points[std::size_t(i)]);
            scan.icpNormals.push_back(normals[std::size_t(i)]);
        }
    }
}

namespace {

// Ten bits of each coordinate, interleaved: the Morton code of a cell.
std::uint32_t spreadBits(std::uint32_t v)
{
    // Spreads the bits until two free places follow each: 3 becomes 9, leaving room for the other
    // two axes.
    v &= 0x3ff;
    v = (v | v << 16) & 0x030000ff;
    v = (v | v << 8) & 0x0300f00f;
    v = (v | v << 4) & 0x030c30c3;
    v = (v | v << 2) & 0x09249249;
    return v;
}

// Fills the scan's visit order when it does not cover its samples.
void updateVisitOrder(RigidScan& scan)
{
    const std::size_t n = scan.icpPoints.size();
    if (scan.icpVisitOrder.size() == n)
        return;
    ScanBounds box;
    for (const regPoint& p : scan.icpPoints)
        box.add(p);
    std::vector<std::pair<std::uint32_t, unsigned>> keyed(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t key = 0;
        for (int a = 0; a < 3; ++a) {
            const float extent = box.maxCorner[a] - box.minCorner[a];
            const float t = extent > 0.0f ? (scan.icpPoints[i][a] - box.minCorner[a]) / extent : 0.0f;
            // NaN and out-of-range values land in the first cell.
            const std::uint32_t cell = t > 0.0f ? std::uint32_t(std::min(t, 1.0f) * 1023.0f) : 0u;
            key |= spreadBits(cell) << a;
        }
        keyed[i] = {key, unsigned(i)};
    }
    std::sort(keyed.begin(), keyed.end());
    scan.icpVisitOrder.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        scan.icpVisitOrder[i] = keyed[i].second;
}

struct sampleMatch {
    regPoint position, normal; // the sample in the world
    regPoint point, normal2;   // its match, local to the other scan
    bool found;
};

// Matches every sample of `from` in `to`, visiting them in from's visit order.
void matchSamples(RigidScan& from, RigidScan& to, const regMatrix& xformFrom, const regMatrix& invTo, float r,
    bool allowBorder, std::vector<sampleMatch>& out)
{
    updateVisitOrder(from);
    const std::size_t n = from.icpPoints.size();
    // Hints belong to one target scan, so a new target or sample count discards them.
    if (from.icpHintTarget != &to || from.icpHints.size() != n) {
        from.icpHints.assign(n, -1);
        from.icpHintTarget = &to;
    }
    out.resize(n);
    const unsigned* order = from.icpVisitOrder.data();
    // The visit order jumps about the sample lists: ask for what a later
    // lookup reads while this one runs, its sample, then where its hint
    // starts in the other tree, then what that start leads to.
    constexpr std::size_t ahead = 12;
    // While lookup k runs, sample k + 12 is requested and the hints of k + 8 and k + 4 are
    // followed. After the first rounds, the hint read for k + 8 was itself requested four rounds
    // before.
    for (std::size_t k = 0; k < n; ++k) {
        if (k + ahead < n) {
            const unsigned later = order[k + ahead];
            __builtin_prefetch(&from.icpPoints[later]);
            __builtin_prefetch(&from.icpNormals[later]);
            __builtin_prefetch(&from.icpHints[later]);
            __builtin_prefetch(&out[later], 1);
        }
        if (k + 2 * ahead / 3 < n)
            to.prefetchClosestPoint(from.icpHints[order[k + 2 * ahead / 3]], false);
        if (k + ahead / 3 < n)
            to.prefetchClosestPoint(from.icpHints[order[k + ahead / 3]], true);
        const unsigned i = order[k];
        // Results are stored by sample index, so the visit order does not affect the order of the
        // pairs.
        sampleMatch& m = out[i];
        m.position = transformPoint(xformFrom, from.icpPoints[i]);
        m.normal = rotateVector(xformFrom, from.icpNormals[i]);
        m.found = to.findClosestPoint(transformPoint(invTo, m.position), rotateVector(invTo, m.normal), m.point,
            m.normal2, r, allowBorder, &from.icpHints[i]);
    }
}

} // namespace

void pairPoints(icpState& s, float r)
{
    s.pointsA.clear();
    s.pointsB.clear();
    s.normalsA.clear();
    s.normalsB.clear();
    const std::size_t room = s.scanA->icpPoints.size() + s.scanB->icpPoints.size();
    s.pointsA.reserve(room);
    s.pointsB.reserve(room);
    s.normalsA.reserve(room);
    s.normalsB.reserve(room);
    const regMatrix invA = rigidInverse(s.xformA), invB = rigidInverse(s.xformB);
    // The lookups run in each scan's visit order; the pairs are appended in
    // sample order, A's samples first.
    std::vector<sampleMatch> matches;
    // Samples come back in the world, matches in the other scan's own coordinates, so only the
    // matches still need that scan's transform.
    matchSamples(*s.scanA, *s.scanB, s.xformA, invB, r, s.allowBorderMatches, matches);
    for (const sampleMatch& m : matches) {
        if (!m.found)
            continue;
        s.pointsA.push_back(m.position);
        s.pointsB.push_back(transformPoint(s.xformB, m.point));
        s.normalsA.push_back(m.normal);
        s.normalsB.push_back(rotateVector(s.xformB, m.normal2));
    }
    matchSamples(*s.scanB, *s.scanA, s.xformB, invA, r, s.allowBorderMatches, matches);
    for (const sampleMatch& m : matches) {
        if (!m.found)
            continue;
        s.pointsA.push_back(transformPoint(s.xformA, m.point));
        s.pointsB.push_back(m.position);
        s.normalsA.push_back(rotateVector(s.xformA, m.normal2));
        s.normalsB.push_back(m.normal);
    }
}

// Keeps the pairs no farther apart than the chosen quantile and returns that distance. With 10
// pairs and percent 10, index 8 sets the limit and only the farthest pair goes; ties with the
// limit stay. A percent of 0 keeps everything and returns a huge limit.
float rejectWorstPairs(icpState& s, int percent)
{
    if (percent == 0)
        return 1e33f;
    s.selector.quantile = double(float(100 - percent) / 100.0f);
    s.selector.clear();
    const std::size_t n = s.pointsA.size();
    if (n == 0)
        return 0.0f;
    std::vector<float> d2(n);
    for (std::size_t i = 0; i < n; ++i) {
        d2[i] = (s.pointsA[i] - s.pointsB[i]).squaredLength();
        s.selector.add(d2[i]);
    }
    const double t = s.selector.select();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (double(d2[i]) > t)
            continue;
        s.pointsA[kept] = s.pointsA[i];
        s.pointsB[kept] = s.pointsB[i];
        s.normalsA[kept] = s.normalsA[i];
        s.normalsB[kept] = s.normalsB[i];
        ++kept;
    }
    s.pointsA.resize(kept);
    s.pointsB.resize(kept);
    s.normalsA.resize(kept);
    s.normalsB.resize(kept);
    return float(std::sqrt(t));
}

// Least squares on the distances along B's normals, linearised in three angles and a shift, so
// sliding along a plane costs nothing. When the surfaces leave a direction free the solve fails,
// and the identity returned moves nothing.
quatPose solvePointToPlane(const std::vector<regPoint>& normalsB, const std::vector<regPoint>& pointsA,
    const std::vector<regPoint>& pointsB, int n)
{
    quatPose identity;
    if (n <= 0)
        return identity;
    regPoint c(0, 0, 0);
    for (int i = 0; i < n; ++i)
        c += pointsA[std::size_t(i)];
    c *= 1.0f / float(n);
    double A[36] = {};
    double b[6] = {};
    for (int i = 0; i < n; ++i) {
        const regPoint& nb = normalsB[std::size_t(i)];
        // For an offset of (1, 0, 0) from c and a normal of (0, 0, 1), r is (0, -1, 0) and J is
        // (0, -1, 0, 0, 0, 1); a partner 2 higher along z gives f = 2.
        const regPoint r = (pointsA[std::size_t(i)] - c).cross(nb);
        const double J[6] = {r.x, r.y, r.z, nb.x, nb.y, nb.z};
        const double f = double((pointsB[std::size_t(i)] - pointsA[std::size_t(i)]).dot(nb));
        for (int p = 0; p < 6; ++p) {
            for (int q = p; q < 6; ++q)
                A[6 * p + q] += J[p] * J[q];
            b[p] += J[p] * f;
        }
    }
    double x[6];
    if (!choleskySolve6(A, b, x))
        return identity;
    const rotation3 R = eulerXYZToMatrix(x[0], x[1], x[2]);
    const double cx = c.x, cy = c.y, cz = c.z;
    double m[16] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[4 * i + j] = R[3 * j + i];
    // The rotation turns about c, so the translation is c - R c plus the solved shift.
    for (int r = 0; r < 3; ++r) {
        const double rc = R[3 * r] * cx + R[3 * r + 1] * cy + R[3 * r + 2] * cz;
        m[12 + r] = (r == 0 ? cx : r == 1 ? cy : cz) - rc + x[3 + r];
    }
    m[15] = 1.0;
    return matrixToQuatPose(m);
}

// Measures whole point distances, not the distances along normals that the solve minimises. A
// result of 0 may also mean no pairs.
float rmsPairDistance(const icpState& s)
{
    const std::size_t n = s.pointsA.size();
    if (n == 0)
        return 0.0f;
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sum += (s.pointsA[i] - s.pointsB[i]).squaredLength();
    return std::sqrt(sum / float(n));
}

// The second solve starts from the points the first one moved and so reduces its linearisation
// error. xformA and pointsA must move together, or the pairs no longer fit the transform.
float solveIcpStep(icpState& s)
{
    for (int k = 0; k < 2; ++k) {
        const quatPose x = solvePointToPlane(s.normalsB, s.pointsA, s.pointsB, int(s.pointsA.size()));
        applyQuatPose(x, s.xformA);
        transformPoints(quatPoseToMatrix(x), s.pointsA);
    }
    return rmsPairDistance(s);
}

float runIcp(icpState& s, unsigned samples, int iterations, int rejectPercent, float maxDistance)
{
    const unsigned c = std::max(s.scanA->pointCount(), s.scanB->pointCount());
    sampleScan(*s.scanA, samples, c);
    sampleScan(*s.scanB, samples, c);
    // The pairs are still left in s, but no transform changes and scanA's stored one is not
    // written.
    if (iterations <= 0) {
        pairPoints(s, maxDistance);
        rejectWorstPairs(s, rejectPercent);
        return 0.0f;
    }
    float e = 0.0f;
    for (int k = 0; k < iterations; ++k) {
        pairPoints(s, maxDistance);
        rejectWorstPairs(s, rejectPercent);
        // Running out of pairs ends the run with the error of the last solved round, or 0 if there
        // was none.
        if (s.pointsA.empty())
            break;
        e = solveIcpStep(s);
    }
    s.scanA->xform = s.xformA;
    return e;
}

// Appends to the outputs without clearing them. The inverses take world points back to each scan's
// own coordinates, so s must still hold the transforms that its points follow.
void copyLinkPoints(const icpState& s, std::vector<regPoint>& pointsA, std::vector<regPoint>& normalsA,
    std::vector<regPoint>& pointsB, std::vector<regPoint>& normalsB)
{
    const regMatrix invA = rigidInverse(s.xformA), invB = rigidInverse(s.xformB);
    for (std::size_t i = 0; i < s.pointsA.size(); ++i) {
        pointsA.push_back(s.pointsA[i] * invA);
        normalsA.push_back(rotateVector(invA, s.normalsA[i]));
        pointsB.push_back(s.pointsB[i] * invB);
        normalsB.push_back(rotateVector(invB, s.normalsB[i]));
    }
}
