#include "engine/registration/icp.h"

#include "platform/crt/rand.h"

#include <algorithm>
#include <cmath>

double quantileSelector::select()
{
    selectedIndex = int((double(count()) - 0.5) * quantile);
    selectedIndex = std::max(0, std::min(selectedIndex, count() - 1));
    std::nth_element(values.begin(), values.begin() + selectedIndex, values.end());
    return values[std::size_t(selectedIndex)];
}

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
    regPoint P, N;
    for (std::size_t i = 0; i < s.scanA->icpPoints.size(); ++i) {
        const regPoint pw = s.scanA->icpPoints[i] * s.xformA;
        const regPoint nw = rotateVector(s.xformA, s.scanA->icpNormals[i]);
        if (s.scanB->findClosestPoint(pw * invB, rotateVector(invB, nw), P, N, r, s.allowBorderMatches)) {
            s.pointsA.push_back(pw);
            s.pointsB.push_back(P * s.xformB);
            s.normalsA.push_back(nw);
            s.normalsB.push_back(rotateVector(s.xformB, N));
        }
    }
    for (std::size_t i = 0; i < s.scanB->icpPoints.size(); ++i) {
        const regPoint pw = s.scanB->icpPoints[i] * s.xformB;
        const regPoint nw = rotateVector(s.xformB, s.scanB->icpNormals[i]);
        if (s.scanA->findClosestPoint(pw * invA, rotateVector(invA, nw), P, N, r, s.allowBorderMatches)) {
            s.pointsA.push_back(P * s.xformA);
            s.pointsB.push_back(pw);
            s.normalsA.push_back(rotateVector(s.xformA, N));
            s.normalsB.push_back(nw);
        }
    }
}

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
    for (int r = 0; r < 3; ++r) {
        const double rc = R[3 * r] * cx + R[3 * r + 1] * cy + R[3 * r + 2] * cz;
        m[12 + r] = (r == 0 ? cx : r == 1 ? cy : cz) - rc + x[3 + r];
    }
    m[15] = 1.0;
    return matrixToQuatPose(m);
}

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
    if (iterations <= 0) {
        pairPoints(s, maxDistance);
        rejectWorstPairs(s, rejectPercent);
        return 0.0f;
    }
    float e = 0.0f;
    for (int k = 0; k < iterations; ++k) {
        pairPoints(s, maxDistance);
        rejectWorstPairs(s, rejectPercent);
        if (s.pointsA.empty())
            break;
        e = solveIcpStep(s);
    }
    s.scanA->xform = s.xformA;
    return e;
}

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
