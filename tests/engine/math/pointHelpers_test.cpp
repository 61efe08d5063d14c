#include "engine/math/pointHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
// Boost.Geometry's rescale policy leaves a factor unset on a path GCC 12
// cannot rule out; the reference code is not ours to mend.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#pragma GCC diagnostic pop
#include <cmath>
#include <random>

#include "engine/math/point2.h"

using namespace VYR::MATH;

namespace {

using p2 = point2<float>;
using p3 = point3<float>;

TEST(barycentrics, triangleInThePlane)
{
    struct baryCase {
        p2 v0, v1, v2, p;
        float expected[3];
    };
    const float third = 0.333333343f;
    const baryCase cases[] = {
        {{0, 0}, {1, 0}, {0, 1}, {0.25f, 0.25f}, {0.5f, 0.25f, 0.25f}},
        // Collinear: the longest edge V0 - V2 decides.
        {{0, 0}, {0.1f, 0}, {0.9f, 0}, {0.5f, 0}, {0.4f * 0.9f / 0.81f, 0, 1 - 0.4f * 0.9f / 0.81f}},
        // Collinear: the longest edge V1 - V2 decides.
        {{0.75f, 0}, {0, 0}, {1, 0}, {0.25f, 0}, {0, 0.75f, 0.25f}},
        // Collinear with scaling: |d0|^2 ties with |V0 - V1|^2 and the earlier edge wins.
        {{0, 0}, {1, 0}, {2, 0}, {0.5f, 0}, {0.5f, 0.5f, 0}},
        {{3, 3}, {3, 3}, {3, 3}, {1, 2}, {third, third, third}},
        // Large coordinates are scaled and give the same weights.
        {{0, 0}, {1000, 0}, {0, 1000}, {250, 250}, {0.5f, 0.25f, 0.25f}},
    };
    for (const auto& c : cases) {
        float w[3];
        c.p.getBarycentrics(c.v0, c.v1, c.v2, w);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-6f) << i;
    }
    float w[3];
    p2(3, 3).getBarycentrics({3, 3}, {3, 3}, {3, 3}, w);
    EXPECT_EQ(w[0], third);
    int wi[3];
    point2<int>(1, 1).getBarycentrics({5, 5}, {5, 5}, {5, 5}, wi);
    EXPECT_EQ(wi[0], 0);
    // Integer weights divide by the determinant (-2 here): P on V0 is
    // (1, 0, 0), and the midpoint of V1 V2's double (2, -2) is (0, 2, -1).
    struct intCase {
        point2<int> p;
        int expected[3];
    };
    const intCase intCases[]
        = {{{1, 1}, {1, 0, 0}}, {{1, -1}, {0, 1, 0}}, {{0, 0}, {0, 0, 1}}, {{2, -2}, {0, 2, -1}}, {{2, 0}, {1, 1, -1}}};
    for (const auto& c : intCases) {
        c.p.getBarycentrics({1, 1}, {1, -1}, {0, 0}, wi);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(wi[i], c.expected[i]) << c.p.x << ", " << c.p.y << " weight " << i;
    }
}

TEST(barycentrics, triangleInSpaceProjectsOffPlanePoints)
{
    float u, v, w;
    p3::getBarycentrics({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.25f, 0.5f, 7}, u, v, w);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.25f);
    EXPECT_FLOAT_EQ(w, 0.5f);
    const point3<double> a(1, 2, 3), b(4, -1, 2), c(0, 5, -2);
    double uu, vv, ww;
    point3<double>::getBarycentrics(a, b, c, a * 0.2 + b * 0.3 + c * 0.5, uu, vv, ww);
    EXPECT_NEAR(uu, 0.2, 1e-12);
    EXPECT_NEAR(vv, 0.3, 1e-12);
    EXPECT_NEAR(ww, 0.5, 1e-12);
}

TEST(barycentrics, tetrahedronAndItsDegenerateForms)
{
    const point3<double> v0(0, 0, 0), v1(4, 0, 0), v2(0, 4, 0), v3(0, 0, 4);
    double w[4];
    const point3<double> p = v0 * 0.1 + v1 * 0.2 + v2 * 0.3 + v3 * 0.4;
    p.getBarycentrics(v0, v1, v2, v3, w);
    EXPECT_NEAR(w[0], 0.1, 1e-12);
    EXPECT_NEAR(w[1], 0.2, 1e-12);
    EXPECT_NEAR(w[2], 0.3, 1e-12);
    EXPECT_NEAR(w[3], 0.4, 1e-12);

    // Flat: all four in z = 0; the largest face V0 V1 V2 carries the point.
    const point3<double> f3(1, 1, 0);
    point3<double>(1, 1, 0).getBarycentrics(v0, v1, v2, f3, w);
    const point3<double> back = v0 * w[0] + v1 * w[1] + v2 * w[2] + f3 * w[3];
    EXPECT_NEAR((back - point3<double>(1, 1, 0)).length(), 0.0, 1e-12);
    EXPECT_EQ(w[3], 0.0);

    // Collinear: the longest edge decides; the others get 0, whatever the
    // output held.
    std::fill(w, w + 4, 9.0);
    point3<double>(1, 0, 0).getBarycentrics({0, 0, 0}, {4, 0, 0}, {1, 0, 0}, {2, 0, 0}, w);
    const double along = 0 * w[0] + 4 * w[1] + 1 * w[2] + 2 * w[3];
    EXPECT_NEAR(along, 1.0, 1e-12);
    EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0, 1e-12);

    // Each face and each edge taking its turn to decide. Flat forms in a
    // slanted plane: the corners (0, 0), (4, 0), (0, 4) and an inner point
    // (1, 1) mapped by (x, y) -> ((1, -1, 3) + x (2, 1, 0) + y (0, 1, 2)) / 8,
    // the point from (0.5, 2); collinear forms at ((1, -1, 3) + s (1, 2, 2)) / 8
    // with the point at s = 3. The differences stay within 1, so that nothing
    // is scaled before the faces or edges are compared. Weights solved in
    // fractions by hand.
    struct degenerateCase {
        const char* what;
        point3<double> v[4], p;
        double expected[4];
    };
    const point3<double> onPlane(0.25, 0.1875, 0.875), onLine(0.5, 0.625, 1.125);
    const degenerateCase cases[] = {
        {"face V0 V1 V3", {{0.125, -0.125, 0.375}, {1.125, 0.375, 0.375}, {0.375, 0.125, 0.625}, {0.125, 0.375, 1.375}},
            onPlane, {0.375, 0.125, 0, 0.5}},
        {"face V1 V2 V3", {{0.375, 0.125, 0.625}, {0.125, -0.125, 0.375}, {1.125, 0.375, 0.375}, {0.125, 0.375, 1.375}},
            onPlane, {0, 0.375, 0.125, 0.5}},
        {"face V2 V0 V3", {{0.125, -0.125, 0.375}, {0.375, 0.125, 0.625}, {1.125, 0.375, 0.375}, {0.125, 0.375, 1.375}},
            onPlane, {0.375, 0, 0.125, 0.5}},
        {"edge V0 V3", {{0.125, -0.125, 0.375}, {0.25, 0.125, 0.625}, {0.375, 0.375, 0.875}, {0.625, 0.875, 1.375}},
            onLine, {0.25, 0, 0, 0.75}},
        {"edge V1 V3", {{0.25, 0.125, 0.625}, {0.125, -0.125, 0.375}, {0.375, 0.375, 0.875}, {0.625, 0.875, 1.375}},
            onLine, {0, 0.25, 0, 0.75}},
        {"edge V2 V3", {{0.25, 0.125, 0.625}, {0.375, 0.375, 0.875}, {0.125, -0.125, 0.375}, {0.625, 0.875, 1.375}},
            onLine, {0, 0, 0.25, 0.75}},
        {"edge V0 V2", {{0.125, -0.125, 0.375}, {0.25, 0.125, 0.625}, {0.625, 0.875, 1.375}, {0.375, 0.375, 0.875}},
            onLine, {0.25, 0, 0.75, 0}},
        {"edge V1 V2", {{0.25, 0.125, 0.625}, {0.125, -0.125, 0.375}, {0.625, 0.875, 1.375}, {0.375, 0.375, 0.875}},
            onLine, {0, 0.25, 0.75, 0}},
        {"edge V0 V1", {{0.125, -0.125, 0.375}, {0.625, 0.875, 1.375}, {0.25, 0.125, 0.625}, {0.375, 0.375, 0.875}},
            onLine, {0.25, 0.75, 0, 0}},
    };
    for (const auto& c : cases) {
        std::fill(w, w + 4, 9.0);
        c.p.getBarycentrics(c.v[0], c.v[1], c.v[2], c.v[3], w);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(w[i], c.expected[i], 1e-12) << c.what << " weight " << i;
    }

    float wf[4];
    p3(5, 5, 5).getBarycentrics({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, wf);
    for (float x : wf)
        EXPECT_EQ(x, 0.25f);
}

TEST(pointInPolygon2D, squareAndTriangleTables)
{
    const std::vector<p3> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const std::vector<p3> triangle = {{0, 0, 0}, {4, 0, 0}, {2, 3, 0}};
    const std::vector<p3> pointingDown = {{0, 3, 0}, {4, 3, 0}, {2, 0, 0}};
    struct pipCase {
        const std::vector<p3>* polygon;
        float x, y;
        int inside;
    };
    const pipCase cases[] = {
        {&square, 2, 2, 1},
        {&square, 2, 0, 1},
        {&square, 0, 2, 1},
        {&square, 4, 4, 1},
        {&square, 4, 2, 1},
        {&square, 2, 4, 1},
        {&square, 5, 2, 0},
        {&square, -1, 0, 0},
        {&square, 5, 0, 0},
        {&square, 2, -1, 0},
        {&square, -1, 4, 0},
        {&triangle, 2, 3, 1},
        {&triangle, 1, 3, 0},
        {&triangle, -1, 3, 0},
        {&triangle, 2, 1, 1},
        {&triangle, 3.9f, 0.5f, 0},
        {&pointingDown, -1, 0, 0}, // the ray only touches the lowest vertex
        {&pointingDown, 2, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointInPolygon2D(*c.polygon, c.x, c.y), c.inside) << c.x << ", " << c.y;

    // No vertices: outside, and nothing is read.
    EXPECT_EQ(pointInPolygon2D(nullptr, 0, 1, 1), 0);
    EXPECT_EQ(pointInPolygon2D(square.data(), -3, 1, 1), 0);
    EXPECT_EQ(pointInPolygon2D(std::vector<p3>{}, 0, 0), 0);
}

TEST(pointInPolygon2D, agreesWithBoostGeometryOnRandomSimplePolygons)
{
    namespace bg = boost::geometry;
    using bpoint = bg::model::d2::point_xy<double>;
    using bpolygon = bg::model::polygon<bpoint, true, true>; // clockwise, closed
    std::mt19937 rng(1234);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int checked = 0;
    for (int shape = 0; shape < 60; ++shape) {
        // A star-shaped polygon around the origin: sorted angles, random radii.
        const int n = 3 + shape % 25;
        std::vector<double> angles(n);
        for (double& a : angles)
            a = unit(rng) * 2 * M_PI;
        std::sort(angles.begin(), angles.end());
        std::vector<p3> polygon;
        bpolygon bp;
        for (int i = 0; i < n; ++i) {
            const double r = 1 + 4 * unit(rng);
            polygon.emplace_back(float(r * std::cos(angles[i])), float(r * std::sin(angles[i])), 0.0f);
        }
        // Boost wants the ring clockwise and closed; ours takes either orientation.
        for (int i = n - 1; i >= 0; --i)
            bg::append(bp.outer(), bpoint(polygon[i].x, polygon[i].y));
        bg::append(bp.outer(), bpoint(polygon[n - 1].x, polygon[n - 1].y));
        if (!bg::is_valid(bp))
            continue;
        for (int q = 0; q < 200; ++q) {
            const float x = float(-6 + 12 * unit(rng)), y = float(-6 + 12 * unit(rng));
            const bpoint query(x, y);
            if (bg::distance(query, bp.outer()) < 1e-4)
                continue; // off the boundary only
            ++checked;
            ASSERT_EQ(pointInPolygon2D(polygon, x, y), bg::covered_by(query, bp) ? 1 : 0)
                << "shape " << shape << " query " << x << ", " << y;
        }
    }
    EXPECT_GT(checked, 5000);
}

// Whether (2·qx, 2·qy)/2 lies on the segment a-b, in exact integer
// arithmetic on doubled coordinates.
bool onSegment(long ax, long ay, long bx, long by, long qx2, long qy2)
{
    ax *= 2, ay *= 2, bx *= 2, by *= 2;
    if ((bx - ax) * (qy2 - ay) - (by - ay) * (qx2 - ax) != 0)
        return false;
    return std::min(ax, bx) <= qx2 && qx2 <= std::max(ax, bx) && std::min(ay, by) <= qy2 && qy2 <= std::max(ay, by);
}

// Winding number of the closed outline around q from the sum of the angles
// its edges subtend; the even-odd rule says inside when it is odd.
int windingNumber(const std::vector<p3>& polygon, double qx, double qy)
{
    double sum = 0;
    const size_t n = polygon.size();
    for (size_t i = 0; i < n; ++i) {
        const p3& a = polygon[i];
        const p3& b = polygon[(i + 1) % n];
        const double ux = a.x - qx, uy = a.y - qy, vx = b.x - qx, vy = b.y - qy;
        sum += std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    }
    return int(std::lround(sum / (2 * M_PI)));
}

TEST(pointInPolygon2D, levelEdgesAtTheQueryHeightCountNothing)
{
    // The left side comes down through y = 5 along the level edge from
    // (5, 5) to (3, 5), and meets y = 0 along the level edge from (2, 0) to
    // (0, 0): at those heights only the points from the level edge to the
    // right side are inside.
    const std::vector<p3> outline
        = {{0, -5, 0}, {10, -5, 0}, {10, 10, 0}, {6, 10, 0}, {5, 5, 0}, {3, 5, 0}, {2, 0, 0}, {0, 0, 0}};
    struct pipCase {
        float x, y;
        int inside;
    };
    const pipCase cases[] = {
        {-3, 5, 0},
        {1, 5, 0},
        {2.5f, 5, 0},
        {4, 5, 1},
        {5, 5, 1},
        {8, 5, 1},
        {11, 5, 0},
        {4, 6, 0},
        {4, 4, 1},
        {1, 0, 1},
        {-1, 0, 0},
        {1, -1, 1},
        {8, 10, 1},
        {5, 10, 0},
        {11, 10, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointInPolygon2D(outline, c.x, c.y), c.inside) << c.x << ", " << c.y;

    // Random integer outlines on a coarse grid: many level edges and many
    // vertices at the query heights, self-crossings allowed. Queries on
    // the outline are inside; the others follow the winding number's parity.
    std::mt19937 rng(105);
    std::uniform_int_distribution<int> coordX(0, 8), coordY(0, 4), count(3, 12);
    int level = 0, checked = 0;
    for (int shape = 0; shape < 300; ++shape) {
        std::vector<p3> polygon;
        const int n = count(rng);
        int y = coordY(rng);
        for (int i = 0; i < n; ++i) {
            // Every other edge is level half of the time.
            if (i % 2 == 0 || rng() % 2 == 0)
                y = coordY(rng);
            polygon.emplace_back(float(coordX(rng)), float(y), 0.0f);
        }
        for (int qx2 = -2; qx2 <= 18; ++qx2)
            for (int qy2 = -2; qy2 <= 10; ++qy2) {
                bool onOutline = false;
                bool besideLevel = false;
                for (int i = 0; i < n; ++i) {
                    const p3& a = polygon[i];
                    const p3& b = polygon[(i + 1) % n];
                    onOutline = onOutline || onSegment(long(a.x), long(a.y), long(b.x), long(b.y), qx2, qy2);
                    besideLevel = besideLevel || (a.y == b.y && 2 * a.y == qy2);
                }
                const float x = 0.5f * qx2, y2 = 0.5f * qy2;
                const int expected = onOutline ? 1 : (windingNumber(polygon, x, y2) % 2 != 0 ? 1 : 0);
                level += besideLevel && !onOutline;
                ++checked;
                ASSERT_EQ(pointInPolygon2D(polygon, x, y2), expected)
                    << "shape " << shape << " query " << x << ", " << y2;
            }
    }
    EXPECT_GT(level, 5000);
    EXPECT_GT(checked, 50000);
}

struct testMesh {
    std::vector<p3> corners; // three per face
    const p3& vPos(unsigned face, unsigned corner) const { return corners[3 * face + corner]; }
};

TEST(pointHelpers, smallVectorFunctions)
{
    const testMesh mesh{{{0, 0, 0}, {3, 0, 0}, {0, 3, 3}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}};
    EXPECT_EQ(faceCentroid(mesh, 0), p3(3, 3, 3) * 0.333333343f);
    EXPECT_EQ(faceCentroid(&mesh, 1), p3(3, 3, 3) * 0.333333343f);

    EXPECT_EQ(triangleAreaVector({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), p3(0, 0, -0.5f));
    EXPECT_EQ(pointSquaredDistance({1, 2, 3}, {4, 6, 3}), 25.0f);
    EXPECT_EQ(pointDistance({1, 2, 3}, {4, 6, 3}), 5.0f);
    EXPECT_EQ(vectorLength3({2, 3, 6}), 7.0f);
    EXPECT_EQ(subtractPoint3({2, 3, 6}, {1, 1, 1}), p3(1, 2, 5));

    p3 v(0, 0, 0), out;
    normalizeOrXAxis(v, out);
    EXPECT_EQ(v, p3(1, 0, 0));
    EXPECT_EQ(out, p3(1, 0, 0));
    v = p3(0, 3, 4);
    normalizeOrXAxis(v, out);
    EXPECT_NEAR((out - p3(0, 0.6f, 0.8f)).length(), 0.0f, 1e-7f);

    double x, y;
    rotateVector2ByDegrees(1, 0, 90, x, y);
    EXPECT_NEAR(x, 0.0, 1e-15);
    EXPECT_NEAR(y, 1.0, 1e-15);
    rotateVector2ByDegrees(2, 0, 180, x, y);
    EXPECT_NEAR(x, -2.0, 1e-15);
    EXPECT_NEAR(y, 0.0, 1e-15);
    rotateVector2ByDegrees(0, 0, 30, x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

} // namespace
