#include <gtest/gtest.h>

#include <cmath>
#include <eigen3/Eigen/Dense>
#include <eigen3/Eigen/Geometry>
#include <memory>
#include <random>

#include "engine/registration/globalReg.h"
#include "platform/time/clock.h"
#include "tests/engine/registration/registrationTestSupport.h"

namespace {

struct twoScans {
    RigidScan a, b, c;
    std::vector<regPoint> pointsA, pointsB, normals;
    regMatrix truth;

    explicit twoScans(std::size_t n = 200)
    {
        a.index = 0;
        b.index = 1;
        c.index = 2;
        std::mt19937 gen(3);
        std::uniform_real_distribution<float> u(-5.0f, 5.0f);
        truth = regMatrix::getRotateDeg(10.0f, regPoint(1, 2, 3).normalize()) * regMatrix::getTranslate(0.5f, -1, 2);
        for (std::size_t k = 0; k < n; ++k) {
            pointsA.push_back({u(gen), u(gen), u(gen)});
            pointsB.push_back(pointsA.back() * truth);
            normals.push_back({0, 0, 1});
        }
    }
};

float maxDifference(const regMatrix& x, const regMatrix& y)
{
    float d = 0.0f;
    for (int k = 0; k < 16; ++k)
        d = std::max(d, std::fabs(x.m[k] - y.m[k]));
    return d;
}

TEST(globalReg, secondLinkBetweenTheSameScansReplacesTheFirst)
{
    twoScans s;
    GlobalReg g;
    g.addLink(&s.a, &s.b, s.pointsA, s.normals, s.pointsB, s.normals, 0, s.truth);
    g.addLink(&s.b, &s.a, s.pointsB, s.normals, s.pointsA, s.normals, 0, rigidInverse(s.truth));
    ASSERT_EQ(g.links.size(), 2u);
    EXPECT_EQ(g.links.begin()->second->scanA, &s.b);
    EXPECT_EQ(g.linkedScans.size(), 2u);
    g.removeLink(&s.a, &s.b);
    EXPECT_TRUE(g.links.empty());
    EXPECT_TRUE(g.linkedScans.empty());
}

TEST(globalReg, subsetKeepsMaxPairsButErrorsCoverEveryPair)
{
    twoScans s(1000);
    // Spread the pair distances so that any subset would change the RMS.
    std::vector<regPoint> moved = s.pointsB;
    double sum = 0.0;
    for (std::size_t k = 0; k < moved.size(); ++k) {
        moved[k].x += 0.001f * float(k);
        const regPoint d = s.pointsA[k] * s.truth - moved[k];
        sum += d.squaredLength();
    }
    const plat::time::FakeClock clock(0, 1234000000000LL);
    const plat::time::ScopedClock scoped(clock);
    for (int maxPairs : {256, 0}) {
        GlobalReg g;
        g.addLink(&s.a, &s.b, s.pointsA, s.normals, moved, s.normals, maxPairs, s.truth);
        const GlobalReg::mapEntry& link = *g.links.begin()->second;
        EXPECT_EQ(link.pointsA.size(), maxPairs ? 256u : 1000u);
        EXPECT_EQ(link.pointsB.size(), link.pointsA.size());
        EXPECT_NEAR(link.rmsPointToPoint, std::sqrt(sum / 1000.0), 1e-3);
        EXPECT_EQ(link.created, 1234);
        // The kept pairs are still pairs.
        for (std::size_t k = 0; k < link.pointsA.size(); ++k) {
            const regPoint d = link.pointsA[k] * s.truth - link.pointsB[k];
            EXPECT_LT(std::fabs(d.y) + std::fabs(d.z), 1e-3f);
        }
    }
}

// How far each link point lies from where the link puts it under the current
// poses (B the identity), worked out by hand:
// - A's pose turned a quarter about z from what the link says: a point r
//   from the axis is r * sqrt(2) away, in both scans' points; with r = 1 and
//   2 on either side, d^2 = 2, 8, 2, 8.
// - The link says the same quarter turn: all zero.
// - A's pose turned a quarter about z and then shifted 1 along x, the link
//   the identity: A's points at (1, 0, 0) and on the axis move by 1; B's
//   point (1, 0, 0) maps back to A's origin and B's point on the axis maps
//   back 1 from it.
TEST(globalReg, agreementOfALinkMeasuresEveryPointOnBothSides)
{
    const regMatrix quarter = regMatrix::getRotateDeg(90.0f, 0, 0, 1);
    const struct {
        const char* name;
        std::vector<regPoint> pointsA, pointsB;
        regMatrix poseA, xform;
        float maxDist2, meanDist, rmsDist;
    } cases[] = {
        {"turned", {{1, 0, 0}, {0, 2, 5}}, {{0, 1, -3}, {2, 0, 0}}, quarter, regMatrix(), 8.0f, 1.5f * std::sqrt(2.0f),
            std::sqrt(5.0f)},
        {"as the link says", {{1, 0, 0}, {0, 2, 5}}, {{0, 1, -3}, {2, 0, 0}}, quarter, quarter, 0.0f, 0.0f, 0.0f},
        {"turned and shifted", {{1, 0, 0}, {0, 0, 2}}, {{1, 0, 0}, {0, 0, 5}},
            quarter * regMatrix::getTranslate(1, 0, 0), regMatrix(), 1.0f, 1.0f, 1.0f},
    };
    for (const auto& c : cases) {
        RigidScan a, b;
        GlobalReg::mapEntry link;
        link.scanA = &a;
        link.scanB = &b;
        link.pointsA = c.pointsA;
        link.pointsB = c.pointsB;
        link.xform = c.xform;
        a.xform = c.poseA;
        GlobalReg::measureAgreement(link);
        EXPECT_NEAR(link.maxDist2, c.maxDist2, c.maxDist2 == 0.0f ? 1e-10f : 1e-5f) << c.name;
        EXPECT_NEAR(link.meanDist, c.meanDist, 1e-5f) << c.name;
        EXPECT_NEAR(link.rmsDist, c.rmsDist, 1e-5f) << c.name;
    }
}

TEST(globalReg, passBringsTwoScansOntoTheirLinkAndASecondPassChangesNothing)
{
    twoScans s;
    GlobalReg g;
    g.addLink(&s.a, &s.b, s.pointsA, s.normals, s.pointsB, s.normals, 256, s.truth);
    // Current poses disagree with the link by a small motion.
    s.a.xform = regMatrix::getRotateDeg(2.0f, 0, 0, 1) * regMatrix::getTranslate(0.1f, 0, 0);
    s.b.xform = regMatrix();
    g.globalPass(0.0001f);
    const regMatrix rel = s.a.xform * rigidInverse(s.b.xform);
    EXPECT_LT(maxDifference(rel, s.truth), 1e-4f);
    EXPECT_LT(g.links.begin()->second->rmsDist, 1e-3f);
    EXPECT_TRUE(g.changedScans.empty());
    const regMatrix a1 = s.a.xform, b1 = s.b.xform;
    g.globalPass(0.0001f);
    EXPECT_LT(maxDifference(s.a.xform, a1), 1e-5f);
    EXPECT_LT(maxDifference(s.b.xform, b1), 1e-5f);
}

// Row vector times matrix in double precision: the pose applied to a point.
Eigen::Vector3d placed(const regPoint& p, const regMatrix& m)
{
    const double x = p.x, y = p.y, z = p.z;
    return {x * m.m[0] + y * m.m[4] + z * m.m[8] + m.m[12], x * m.m[1] + y * m.m[5] + z * m.m[9] + m.m[13],
        x * m.m[2] + y * m.m[6] + z * m.m[10] + m.m[14]};
}

// Re-anchoring moves the whole component rigidly so that every 20th link
// point, as the scans now lie, comes as close as it can to where it lay at
// the start. The reference fit is Eigen's closed form in double precision
// over those points, mapping the current places onto the start places.
TEST(globalReg, reanchoringMovesTheComponentBackOntoItsStartPoints)
{
    twoScans s(61); // points 0, 20, 40 and 60 of each side
    GlobalReg g;
    g.addLink(&s.a, &s.b, s.pointsA, s.normals, s.pointsB, s.normals, 0, s.truth);
    const regMatrix startA = regMatrix::getRotateDeg(20.0f, 0, 1, 0) * regMatrix::getTranslate(1, 2, -1);
    const regMatrix startB = regMatrix::getTranslate(-0.5f, 0, 3);
    const std::vector<regMatrix> starts{startA, startB};
    const GlobalReg::scanList scans{&s.a, &s.b};

    // Both scans moved by one rigid motion: each goes back to its start.
    const regMatrix common
        = regMatrix::getRotateDeg(6.0f, regPoint(1, -2, 0.5f).normalize()) * regMatrix::getTranslate(0.4f, -0.3f, 0.2f);
    s.a.xform = startA * common;
    s.b.xform = startB * common;
    g.reanchorComponent(scans, starts);
    EXPECT_LT(maxDifference(s.a.xform, startA), 1e-4f);
    EXPECT_LT(maxDifference(s.b.xform, startB), 1e-4f);

    // Moved apart, unequally: the best compromise of the reference fit.
    s.a.xform = startA * regMatrix::getRotateDeg(5.0f, regPoint(1, 2, 3).normalize())
        * regMatrix::getTranslate(0.3f, -0.2f, 0.1f);
    s.b.xform = startB * regMatrix::getRotateDeg(-4.0f, regPoint(0, 1, 1).normalize())
        * regMatrix::getTranslate(-0.1f, 0.2f, 0.25f);
    std::vector<Eigen::Vector3d> now, then;
    for (std::size_t k = 0; k < 61; k += 20) {
        now.push_back(placed(s.pointsA[k], s.a.xform));
        then.push_back(placed(s.pointsA[k], startA));
        now.push_back(placed(s.pointsB[k], s.b.xform));
        then.push_back(placed(s.pointsB[k], startB));
    }
    Eigen::Matrix3Xd from(3, now.size()), to(3, then.size());
    for (std::size_t k = 0; k < now.size(); ++k) {
        from.col(Eigen::Index(k)) = now[k];
        to.col(Eigen::Index(k)) = then[k];
    }
    const Eigen::Matrix4d fit = Eigen::umeyama(from, to, false);
    const auto refit = [&](const Eigen::Vector3d& p) -> Eigen::Vector3d {
        return fit.topLeftCorner<3, 3>() * p + fit.topRightCorner<3, 1>();
    };
    const regMatrix beforeA = s.a.xform, beforeB = s.b.xform;
    g.reanchorComponent(scans, starts);
    // Every point of both scans lands where the reference puts it.
    for (std::size_t k = 0; k < 61; ++k) {
        const Eigen::Vector3d a = refit(placed(s.pointsA[k], beforeA)), b = refit(placed(s.pointsB[k], beforeB));
        EXPECT_LT((placed(s.pointsA[k], s.a.xform) - a).norm(), 1e-4) << k;
        EXPECT_LT((placed(s.pointsB[k], s.b.xform) - b).norm(), 1e-4) << k;
    }
}

TEST(globalReg, chainOfThreeIsOneComponent)
{
    twoScans s;
    GlobalReg g;
    std::vector<regPoint> pointsC;
    const regMatrix second = regMatrix::getRotateDeg(-5.0f, 1, 0, 0) * regMatrix::getTranslate(0, 1, 0);
    for (const regPoint& p : s.pointsB)
        pointsC.push_back(p * second);
    g.addLink(&s.b, &s.a, s.pointsB, s.normals, s.pointsA, s.normals, 0, rigidInverse(s.truth));
    g.addLink(&s.c, &s.b, pointsC, s.normals, s.pointsB, s.normals, 0, rigidInverse(second));
    s.a.xform = regMatrix();
    s.b.xform = regMatrix::getTranslate(0.2f, 0, 0);
    s.c.xform = regMatrix::getRotateDeg(3.0f, 0, 1, 0);
    g.globalPass(0.0001f);
    EXPECT_LT(maxDifference(s.b.xform * rigidInverse(s.a.xform), rigidInverse(s.truth)), 1e-3f);
    EXPECT_LT(maxDifference(s.c.xform * rigidInverse(s.b.xform), rigidInverse(second)), 1e-3f);
    // Both links' agreement is measured again under the poses the pass left
    // (when added, the poses disagreed with them by the whole motion).
    ASSERT_EQ(g.links.size(), 4u);
    for (const auto& [scan, link] : g.links) {
        EXPECT_LT(link->rmsDist, 1e-4f) << link->scanA->index << " " << link->scanB->index;
        EXPECT_LT(link->maxDist2, 1e-8f) << link->scanA->index << " " << link->scanB->index;
    }
}

// A loop of three links that cannot all hold: a to b turned 10 degrees about
// z, b to c shifted 1 along x, c to a the identity. With a tolerance no
// improvement beats, the relaxation stops after each scan's first step: the
// anchor is the first scan in alignment order (all have two links), the
// next one placed is b (one link to the anchor, the first of the tie) and
// fits a exactly, and c, placed last, takes a compromise between its two
// links (about half of their disagreement off each). Moving the component
// back onto its start keeps these relations.
TEST(globalReg, loopPlacesScansInAlignmentOrder)
{
    RigidScan a, b, c;
    a.index = 0;
    b.index = 1;
    c.index = 2;
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> u(-5.0f, 5.0f);
    std::vector<regPoint> points, normals(60, regPoint(0, 0, 1));
    for (int k = 0; k < 60; ++k)
        points.push_back({u(gen), u(gen), u(gen)});
    const auto moved = [&](const regMatrix& m) {
        std::vector<regPoint> out;
        for (const regPoint& p : points)
            out.push_back(p * m);
        return out;
    };
    const regMatrix ab = regMatrix::getRotateDeg(10.0f, 0, 0, 1), bc = regMatrix::getTranslate(1, 0, 0), ca;
    GlobalReg g;
    g.addLink(&a, &b, points, normals, moved(ab), normals, 0, ab);
    g.addLink(&b, &c, points, normals, moved(bc), normals, 0, bc);
    g.addLink(&c, &a, points, normals, moved(ca), normals, 0, ca);
    g.globalPass(1e6f);
    EXPECT_LT(maxDifference(a.xform * rigidInverse(b.xform), ab), 1e-4f);
    EXPECT_GT(maxDifference(b.xform * rigidInverse(c.xform), bc), 0.1f);
    EXPECT_GT(maxDifference(c.xform * rigidInverse(a.xform), ca), 0.1f);
}

// Lists of unequal length pair up only as far as the shorter goes, for the
// kept points and for the errors: with the identity, the two pairs are 1
// and 3 apart along the normals, so both errors are sqrt((1 + 9) / 2).
TEST(globalReg, unevenListsPairOnlyAsFarAsTheShorterGoes)
{
    RigidScan a, b;
    a.index = 0;
    b.index = 1;
    const std::vector<regPoint> pointsA{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::vector<regPoint> normalsA(3, regPoint(0, 0, 1));
    // B's storage holds a far point past its end.
    std::vector<regPoint> pointsB{{0, 0, 1}, {1, 0, 3}, {100, 100, 100}};
    pointsB.pop_back();
    std::vector<regPoint> normalsB{{0, 0, 1}, {0, 0, 1}, {1, 0, 0}};
    normalsB.pop_back();
    GlobalReg g;
    g.addLink(&a, &b, pointsA, normalsA, pointsB, normalsB, 0, regMatrix());
    const GlobalReg::mapEntry& link = *g.links.begin()->second;
    EXPECT_EQ(link.pointsA, std::vector<regPoint>(pointsA.begin(), pointsA.begin() + 2));
    EXPECT_EQ(link.pointsB, pointsB);
    EXPECT_NEAR(link.rmsPointToPoint, std::sqrt(5.0f), 1e-5f);
    EXPECT_NEAR(link.rmsPointToPlane, std::sqrt(5.0f), 1e-5f);
    // The sum of squared distances too, whichever list is the shorter: 1 + 9.
    EXPECT_EQ(GlobalReg::sumSquaredDistances(pointsB, pointsA), 10.0f);
    EXPECT_EQ(GlobalReg::sumSquaredDistances(pointsA, pointsB), 10.0f);
}

// Parents point to smaller labels; flattening sets each label to its
// parent's label from the second on and gives the largest label.
TEST(globalReg, flatteningLabelsGivesEveryScanItsRootAndTheLargestLabel)
{
    const struct {
        std::vector<int> labels, flat;
        int largest;
    } cases[] = {
        {{0, 0, 1, 2, 3}, {0, 0, 0, 0, 0}, 0},
        {{0, 1, 0, 1, 2}, {0, 1, 0, 1, 0}, 1},
        {{0, 1, 2, 2, 1}, {0, 1, 2, 2, 1}, 2},
        {{}, {}, -1},
    };
    for (const auto& c : cases) {
        std::vector<int> labels = c.labels;
        EXPECT_EQ(GlobalReg::flattenLabels(labels), c.largest) << ::testing::PrintToString(c.labels);
        EXPECT_EQ(labels, c.flat);
    }
    // One scan alone: its own label, whatever the list's storage holds past it.
    std::vector<int> one{0, 7};
    one.pop_back();
    EXPECT_EQ(GlobalReg::flattenLabels(one), 0);
    EXPECT_EQ(one, std::vector<int>{0});
}

// Poses that disagree with both links by a shift only: every point of a
// link is off by the shift, 1 for the link to b, 3 for the link to c. The
// scan's error weighs each link by its pairs: sqrt((3 * 1 + 9 * 9) / 12).
TEST(globalReg, evaluateWeighsEachLinkByItsPairs)
{
    RigidScan a, b, c;
    a.index = 0;
    b.index = 1;
    c.index = 2;
    const auto points = [](std::size_t n) {
        std::vector<regPoint> v;
        for (std::size_t k = 0; k < n; ++k)
            v.push_back({float(k), float(k * k) - 2, 0.5f * float(k) + 1});
        return v;
    };
    GlobalReg g;
    g.addLink(&a, &b, points(3), {}, points(3), {}, 0, regMatrix());
    g.addLink(&a, &c, points(9), {}, points(9), {}, 0, regMatrix());
    a.xform = regMatrix::getTranslate(1, 0, 0);
    c.xform = regMatrix::getTranslate(-2, 0, 0);
    EXPECT_NEAR(g.evaluate(&a), std::sqrt(7.0f), 1e-5f);
    // Each of the other two has one link.
    EXPECT_NEAR(g.evaluate(&b), 1.0f, 1e-5f);
    EXPECT_NEAR(g.evaluate(&c), 3.0f, 1e-5f);
}

TEST(globalReg, evaluateWithoutLinksComplainsAndGivesZero)
{
    regtest::errorCapture err;
    RigidScan lonely;
    GlobalReg g;
    EXPECT_EQ(g.evaluate(&lonely), 0.0f);
    EXPECT_EQ(err.text, "GlobalReg::evaluate() didn't have entries to evaluate\n");
}

TEST(globalReg, hornCorrectionNeedsThreePairs)
{
    regtest::errorCapture err;
    const regMatrix m = GlobalReg::hornCorrection({{0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(m, regMatrix());
    EXPECT_NE(err.text.find("while at least 3 are required"), std::string::npos);
}

} // namespace
