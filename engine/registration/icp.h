// The steps of one ICP run between a moving and a fixed scan.
#pragma once

#include "engine/registration/scans.h"

#include <vector>

// Selects the value of a given rank among added values.
struct quantileSelector {
    double quantile = 0.5;
    std::vector<double> values;
    int selectedIndex = 0;

    quantileSelector() { values.reserve(256); }
    void add(double v) { values.push_back(v); }
    void clear() { values.clear(); }
    int count() const { return int(values.size()); }
    // Sets selectedIndex = trunc((count - 0.5) * quantile) and returns the
    // value of that rank in ascending order.
    double select();
};

struct icpState {
    bool allowBorderMatches = false;
    RigidScan* scanA = nullptr;
    RigidScan* scanB = nullptr;
    regMatrix xformA;
    regMatrix xformB;
    std::vector<regPoint> pointsA, pointsB;
    std::vector<regPoint> normalsA, normalsB;
    quantileSelector selector;
};

// The orientation bucket (0..47) of a normal; longer normals are normalised
// first and a zero normal falls in bucket 42.
int normalBucket(const regPoint& normal);
// Indices of normals per bucket, each bucket shuffled with the runtime generator.
void bucketByNormal(const std::vector<regPoint>& normals, std::vector<std::vector<int>>& buckets);
// Fills the scan's cached samples, round-robin over the buckets, when empty.
void sampleScan(RigidScan& scan, unsigned samples, unsigned candidates);

float runIcp(icpState& s, unsigned samples, int iterations, int rejectPercent, float maxDistance);
void pairPoints(icpState& s, float maxDistance);
float rejectWorstPairs(icpState& s, int percent);
float solveIcpStep(icpState& s);
quatPose solvePointToPlane(const std::vector<regPoint>& normalsB, const std::vector<regPoint>& pointsA,
    const std::vector<regPoint>& pointsB, int n);
float rmsPairDistance(const icpState& s);
void copyLinkPoints(const icpState& s, std::vector<regPoint>& pointsA, std::vector<regPoint>& normalsA,
    std::vector<regPoint>& pointsB, std::vector<regPoint>& normalsB);
