// Global registration: every accepted pairwise result is kept as a link
// (matched points in both scans' local frames and the relative matrix), and
// a pass moves the scans of each linked group so that all links agree as
// well as possible, by repeated closed-form absolute orientation.
#pragma once

#include "engine/registration/scans.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class GlobalReg {
public:
    struct mapEntry {
        virtual ~mapEntry() = default;
        RigidScan* scanA = nullptr;
        RigidScan* scanB = nullptr;
        std::vector<regPoint> pointsA;
        std::vector<regPoint> pointsB;
        regMatrix xform;
        float maxDist2 = 0.0f;
        float meanDist = 0.0f;
        float rmsDist = 0.0f;
        float rmsPointToPoint = 0.0f;
        float rmsPointToPlane = 0.0f;
        int64_t created = 0;
        RigidScan* other(const RigidScan* s) const { return s == scanA ? scanB : scanA; }
    };

    using scanList = std::vector<RigidScan*>;
    using linkMap = std::multimap<RigidScan*, mapEntry*, scanOrder>;

    GlobalReg() = default;
    virtual ~GlobalReg();
    GlobalReg(const GlobalReg&) = delete;
    GlobalReg& operator=(const GlobalReg&) = delete;

    // Records a pairwise result, replacing an earlier link between a and b.
    // Above maxPairs pairs (and maxPairs > 0) a random subset of maxPairs is
    // kept; the errors are measured over every pair given.
    void addLink(RigidScan* a, RigidScan* b, const std::vector<regPoint>& pointsA,
        const std::vector<regPoint>& normalsA, const std::vector<regPoint>& pointsB,
        const std::vector<regPoint>& normalsB, int maxPairs, const regMatrix& xform);
    void removeLink(RigidScan* a, RigidScan* b);
    // (rmsPointToPoint, rmsPointToPlane) of the pairs under xform.
    static std::pair<float, float> computeLinkErrors(const regMatrix& xform, const std::vector<regPoint>& pointsA,
        const std::vector<regPoint>& normalsA, const std::vector<regPoint>& pointsB,
        const std::vector<regPoint>& normalsB);
    static void measureAgreement(mapEntry& link);

    void globalPass(float tolerance, const ScanBounds* sceneBounds = nullptr);
    void solveComponent(const scanList& scans);
    void reanchorComponent(const scanList& scans, const std::vector<regMatrix>& starts);
    void reevaluateComponent(const scanList& scans);
    void gatherLinkPairs(
        RigidScan* f, const scanList& neighbours, std::vector<regPoint>& from, std::vector<regPoint>& to) const;
    void gatherAllLinkPairs(RigidScan* f, std::vector<regPoint>& from, std::vector<regPoint>& to) const;
    static regMatrix hornCorrection(const std::vector<regPoint>& from, const std::vector<regPoint>& to);
    // Pair-weighted RMS disagreement of the scan's links; 0 (and a line on
    // standard error) for a scan without links.
    float evaluate(RigidScan* scan);
    void alignScanToLinks(RigidScan* scan);

    static int findRoot(std::vector<int>& labels, int i);
    static int flattenLabels(std::vector<int>& labels);
    static float sumSquaredDistances(const std::vector<regPoint>& a, const std::vector<regPoint>& b);

    float tolerance = 0.0001f;
    linkMap links;
    std::set<RigidScan*, scanOrder> linkedScans;
    std::set<RigidScan*, scanOrder> changedScans;

private:
    std::size_t linkCount(RigidScan* s) const { return links.count(s); }
};
