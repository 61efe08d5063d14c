#include <gtest/gtest.h>

#include <cmath>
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

// A's pose turned a quarter about z from what the link says: a point r
// from the axis is r * sqrt(2) away from where the link puts it, in both
// scans' points. With r = 1 and 2 on either side: d^2 = 2, 8, 2, 8.
TEST(globalReg, agreementOfALinkMeasuresEveryPointOnBothSides)
{
    RigidScan a, b;
    GlobalReg::mapEntry link;
    link.scanA = &a;
    link.scanB = &b;
    link.pointsA = {{1, 0, 0}, {0, 2, 5}};
    link.pointsB = {{0, 1, -3}, {2, 0, 0}};
    a.xform = regMatrix::getRotateDeg(90.0f, 0, 0, 1);
    GlobalReg::measureAgreement(link);
    EXPECT_NEAR(link.maxDist2, 8.0f, 1e-5f);
    EXPECT_NEAR(link.meanDist, 1.5f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(link.rmsDist, std::sqrt(5.0f), 1e-5f);
    // A link that says the same quarter turn: all zero.
    link.xform = a.xform;
    GlobalReg::measureAgreement(link);
    EXPECT_NEAR(link.maxDist2, 0.0f, 1e-10f);
    EXPECT_NEAR(link.rmsDist, 0.0f, 1e-5f);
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
