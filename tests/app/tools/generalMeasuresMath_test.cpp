#include "app/tools/generalMeasuresMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace generalMeasures;
using point3f = VYR::MATH::point3<float>;
using flags = std::vector<unsigned char>;

TEST(generalMeasuresSegments, followTheToolsGrouping)
{
    // Points counted from 0: segment i joins point i and point i + 1.
    const struct {
        unsigned points;
        int tool;
        flags drawn;
        unsigned measures;
    } cases[] = {
        {0, DISTANCE, {}, 0},
        {1, DISTANCE, {}, 0},
        {2, DISTANCE, {1}, 1},
        // Two distances (points 1-2 and 3-4 counting from 1); the fifth alone.
        {5, DISTANCE, {1, 0, 1, 0}, 2},
        {1, ANGLE, {}, 0},
        // Two points of a triple: no value, but their segment shows.
        {2, ANGLE, {1}, 0},
        {3, ANGLE, {1, 1}, 1},
        // Angles at points 2 and 5: segments 1-2, 2-3, 4-5, 5-6 drawn, 3-4
        // and 6-7 not.
        {7, ANGLE, {1, 1, 0, 1, 1, 0}, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(segmentFlags(c.points, c.tool), c.drawn) << c.points << " points, tool " << c.tool;
        EXPECT_EQ(measureCount(c.points, c.tool), c.measures) << c.points << " points, tool " << c.tool;
    }
    // The most points give the most labels: 128 distances, 85 angles.
    EXPECT_EQ(measureCount(MAX_POINTS, DISTANCE), MAX_LABELS);
    EXPECT_EQ(measureCount(MAX_POINTS, ANGLE), 85u);
}

TEST(generalMeasuresLabels, readTheValueInSixDigitsAndTheUnitText)
{
    // A text table whose entry n reads "Tn".
    auto text = [](int n) { return std::string("T").append(std::to_string(n)); };
    const point3f a(0, 0, 0), b(0, 25.4f, 0), c(3, 0, 0);
    EXPECT_EQ(labelText(distanceValue(a, b, false), text(TEXT_MM)), "25.4 T283");
    // 25.4 * 0.03937008 prints as 1 with six significant digits.
    EXPECT_EQ(labelText(distanceValue(a, b, true), text(TEXT_INCHES)), "1 T284");
    float value = 0;
    ASSERT_TRUE(angleValue(b, a, c, false, value));
    EXPECT_EQ(labelText(value, text(TEXT_DEGREES)), "90 T285");
    ASSERT_TRUE(angleValue(b, a, c, true, value));
    EXPECT_EQ(labelText(value, text(TEXT_RADIANS)), "1.5708 T286");
}

TEST(generalMeasuresLabels, anglesStayInsideTheArcCosineAndNeedTwoArms)
{
    float value = -1;
    // Collinear arms whose normalised dot product rounds past 1 or -1.
    const point3f apex(0.1f, 0.2f, 0.3f);
    ASSERT_TRUE(
        angleValue(apex + point3f(1e-3f, 2e-3f, 3e-3f), apex, apex + point3f(7.0f, 14.0f, 21.0f), false, value));
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(value, 0.0f, 0.05f);
    ASSERT_TRUE(
        angleValue(apex + point3f(1e-3f, 2e-3f, 3e-3f), apex, apex - point3f(7.0f, 14.0f, 21.0f), false, value));
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_NEAR(value, 180.0f, 0.05f);
    // A point placed twice: the arm has no direction and no value shows.
    value = -1;
    EXPECT_FALSE(angleValue(apex, apex, point3f(1, 0, 0), false, value));
    EXPECT_FALSE(angleValue(point3f(1, 0, 0), apex, apex, true, value));
    EXPECT_EQ(value, -1);
}

} // namespace
