#include "engine/spatial/intersection.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/capsule3.h"
#include "engine/math/line3.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/plane3.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"
#include "engine/spatial/distance.h"

using namespace VYR::MATH;

namespace {

template <class T> class intersectionTest : public ::testing::Test {
};
using realTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(intersectionTest, realTypes);

template <class T> point3<T> P(double x, double y, double z) { return point3<T>(T(x), T(y), T(z)); }

template <class T> point3<T> unit(double x, double y, double z)
{
    point3<double> d(x, y, z);
    d.normalize();
    return point3<T>(T(d.x), T(d.y), T(d.z));
}

template <class T> segment3<T> segmentFromEnds(const point3<T>& a, const point3<T>& b)
{
    segment3<T> s;
    s.origin = (a + b) * T(0.5);
    s.direction = b - a;
    s.extent = s.direction.length() * T(0.5);
    s.direction.normalize();
    return s;
}

template <class T> T tolerance() { return std::is_same_v<T, float> ? T(2e-5) : T(1e-12); }

template <class T>::testing::AssertionResult pointNear(const point3<T>& a, const point3<T>& b, double tol)
{
    if (std::fabs(double(a.x) - double(b.x)) <= tol && std::fabs(double(a.y) - double(b.y)) <= tol
        && std::fabs(double(a.z) - double(b.z)) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not within " << tol
                                         << " of (" << b.x << ", " << b.y << ", " << b.z << ")";
}
#define EXPECT_POINT_NEAR(a, b, tol) EXPECT_TRUE(pointNear((a), (b), double(tol)))

// --------------------------------------------------------- tolerances

TEST(intersectionTolerance, fixedToleranceIsTheNearestValueOfT)
{
    EXPECT_EQ(intersection<float>::fixedTolerance(), 9.99999994e-9f);
    EXPECT_EQ(intersection<double>::fixedTolerance(), 1e-8);
    EXPECT_EQ(intersection<int>::fixedTolerance(), 0);
}

// --------------------------------------------------------- ray and triangle

TYPED_TEST(intersectionTest, rayTriangleWindingAndWholeLine)
{
    using T = TypeParam;
    using I = intersection<T>;
    const point3<T> v0 = P<T>(0, 0, 0), v1 = P<T>(1, 0, 0), v2 = P<T>(0, 1, 0); // n = +z
    const point3<T> middle = P<T>(0.25, 0.25, 0);
    T u, v;
    struct Case {
        double oz, dz;
        bool frontWinding, backWinding;
    };
    // Along −n hits (v0, v1, v2) only; along +n hits (v0, v2, v1) only; the
    // origin's side of the plane does not matter.
    const Case cases[] = {{5, -1, true, false}, {-5, -1, true, false}, {5, 1, false, true}, {-5, 1, false, true}};
    for (const auto& c : cases) {
        const ray3<T> ray(P<T>(0.25, 0.25, c.oz), P<T>(0, 0, c.dz));
        EXPECT_EQ(I::ray3Triangle(ray, v0, v1, v2, u, v), c.frontWinding) << c.oz << " " << c.dz;
        EXPECT_EQ(I::ray3Triangle(ray, v0, v2, v1, u, v), c.backWinding) << c.oz << " " << c.dz;
    }
    // A triangle behind the origin: the same u, v as in front.
    const ray3<T> front(P<T>(0.25, 0.5, 5), P<T>(0, 0, -1));
    const ray3<T> behind(P<T>(0.25, 0.5, -5), P<T>(0, 0, -1));
    T u1, v1w, u2, v2w;
    ASSERT_TRUE(I::ray3Triangle(front, v0, v1, v2, u1, v1w));
    ASSERT_TRUE(I::ray3Triangle(behind, v0, v1, v2, u2, v2w));
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(v1w, v2w);
    EXPECT_EQ(u1, T(0.25));
    EXPECT_EQ(v1w, T(0.5));
    point3<T> hit;
    ASSERT_TRUE(I::ray3Triangle(ray3<T>(P<T>(0.25, 0.25, 3), P<T>(0, 0, -2)), v0, v1, v2, hit));
    EXPECT_POINT_NEAR(hit, middle, tolerance<T>());
    // Through each vertex.
    const point3<T> vertices[3] = {v0, v1, v2};
    const T expected[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(I::ray3Triangle(ray3<T>(vertices[k] + P<T>(0, 0, 1), P<T>(0, 0, -1)), v0, v1, v2, u, v)) << k;
        EXPECT_EQ(u, expected[k][0]);
        EXPECT_EQ(v, expected[k][1]);
    }
    // Parallel to the plane.
    EXPECT_FALSE(I::ray3Triangle(ray3<T>(P<T>(-1, 0.25, 0), P<T>(1, 0, 0)), v0, v1, v2, u, v));
    // The direction need not be unit.
    ASSERT_TRUE(I::ray3Triangle(ray3<T>(P<T>(0.25, 0.5, 5), P<T>(0, 0, -7)), v0, v1, v2, u, v));
    EXPECT_NEAR(u, T(0.25), tolerance<T>());
    // A degenerate triangle misses.
    EXPECT_FALSE(I::ray3Triangle(front, v0, v1, v1, u, v));
}

TEST(intersectionTolerance, rayTriangleEdgeBandInDouble)
{
    using I = intersection<double>;
    const point3<double> v0(0, 0, 0), v1(1, 0, 0), v2(0, 1, 0);
    double u, v;
    // u = −0.5e-8 lies within the band of 1e-8, u = −2e-8 outside.
    EXPECT_TRUE(I::ray3Triangle(ray3<double>({-0.5e-8, 0.5, 1}, {0, 0, -1}), v0, v1, v2, u, v));
    EXPECT_NEAR(u, -0.5e-8, 1e-20);
    EXPECT_FALSE(I::ray3Triangle(ray3<double>({-2e-8, 0.5, 1}, {0, 0, -1}), v0, v1, v2, u, v));
    // The same band outside the edge v1 v2: u + v = 1 + 0.5e-8 hits, 1 + 2e-8 misses.
    EXPECT_TRUE(I::ray3Triangle(ray3<double>({0.5 + 0.25e-8, 0.5 + 0.25e-8, 1}, {0, 0, -1}), v0, v1, v2, u, v));
    EXPECT_FALSE(I::ray3Triangle(ray3<double>({0.5 + 1e-8, 0.5 + 1e-8, 1}, {0, 0, -1}), v0, v1, v2, u, v));
}

TEST(intersectionInt, rayTriangleAndPlanesNeverDivideByZero)
{
    using I = intersection<int>;
    const point3<int> a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    int u, v;
    // A degenerate triangle with a = b = 0 on the origin's line.
    EXPECT_FALSE(I::ray3Triangle(ray3<int>({0, 0, 1}, {0, 0, -1}), a, a, a, u, v));
    EXPECT_TRUE(I::ray3Triangle(ray3<int>({0, 0, 1}, {0, 0, -1}), a, b, c, u, v));
    point3<int> hit;
    const plane3<int> plane(point3<int>(0, 0, 1), 0);
    EXPECT_FALSE(I::plane3Segment3(plane, {0, 0, 1}, {5, 0, 1}, hit));
    EXPECT_FALSE(I::line3Plane3(plane, line3<int>({0, 0, 1}, {1, 0, 0}), hit));
    EXPECT_TRUE(I::plane3Segment3(plane, {0, 0, 0}, {0, 0, 5}, hit));
    EXPECT_EQ(hit, point3<int>(0, 0, 0));
    // Parallel and zero directions against boxes and spheres.
    const axisAlignedBox3<int> box(point3<int>(-2, -2, -2), point3<int>(2, 2, 2));
    int t;
    EXPECT_TRUE(I::ray3AxisAlignedBox3(ray3<int>({0, 0, 5}, {0, 0, -1}), box, t));
    EXPECT_FALSE(I::ray3AxisAlignedBox3(ray3<int>({5, 0, 5}, {0, 0, -1}), box, t));
    const orientedBox3<int> obox({0, 0, 0}, {2, 2, 2}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    int tNear, tFar;
    EXPECT_EQ(I::ray3OrientedBox3(ray3<int>({0, 0, 5}, {0, 0, -1}), obox, tNear, tFar), 2);
    EXPECT_EQ(I::ray3OrientedBox3(ray3<int>({5, 0, 5}, {0, 0, -1}), obox, tNear, tFar), 0);
    point3<int> p, q;
    EXPECT_FALSE(I::line3Sphere3(sphere3<int>({0, 0, 0}, 2), line3<int>({0, 0, 0}, {0, 0, 0}), p, q));
    EXPECT_TRUE(I::line3Sphere3(sphere3<int>({0, 0, 0}, 2), line3<int>({0, 0, 5}, {0, 0, 1}), p, q));
    EXPECT_EQ(p, point3<int>(0, 0, 2));
    EXPECT_EQ(q, point3<int>(0, 0, -2));
    // Integer triangles: coplanar and crossing, with zero interval divisors guarded.
    const int t0[3] = {0, 0, 0}, t1[3] = {4, 0, 0}, t2[3] = {0, 4, 0};
    const int s0[3] = {1, 1, -2}, s1[3] = {1, 1, 2}, s2[3] = {3, 3, 0};
    EXPECT_TRUE(I::triangleTriangle(t0, t1, t2, s0, s1, s2));
    EXPECT_TRUE(I::triangleTriangle(t0, t1, t2, t0, t1, t2));
    // Point triangles: every plane value and normal is 0.
    EXPECT_FALSE(I::triangleTriangle(t0, t0, t0, t0, t0, t0));
    // Distances through the int instance stay defined too.
    int d;
    point3<int> closest;
    I::triangle3Point3Distance(a, b, point3<int>(2, 0, 0), point3<int>(1, 3, 0), d, closest);
    EXPECT_EQ(closest, point3<int>(1, 0, 0));
    EXPECT_EQ(d, 3);
}

// --------------------------------------------------------- planes and lines

TYPED_TEST(intersectionTest, segmentsAndLinesAgainstPlanes)
{
    using T = TypeParam;
    using I = intersection<T>;
    const plane3<T> plane(P<T>(0, 0, 1), T(1)); // z = 1
    point3<T> hit;
    struct Case {
        point3<T> p, q;
        bool meets;
        point3<T> at;
    };
    const Case cases[] = {
        {P<T>(0, 0, 0), P<T>(0, 0, 4), true, P<T>(0, 0, 1)},
        {P<T>(2, 0, 1), P<T>(2, 0, 5), true, P<T>(2, 0, 1)}, // an end on the plane
        {P<T>(2, 0, 5), P<T>(2, 0, 1), true, P<T>(2, 0, 1)},
        {P<T>(0, 0, 1), P<T>(5, 0, 1), false, {}}, // inside the plane
        {P<T>(0, 0, 2), P<T>(0, 0, 5), false, {}}, // ends short of it
    };
    for (const auto& c : cases) {
        EXPECT_EQ(I::plane3Segment3(plane, c.p, c.q, hit), c.meets);
        if (c.meets) {
            EXPECT_POINT_NEAR(hit, c.at, tolerance<T>());
        }
    }
    // Behind the origin: a negative parameter still hits, for lines and rays.
    ASSERT_TRUE(I::line3Plane3(plane, line3<T>(P<T>(0, 0, 3), P<T>(0, 0, 1)), hit));
    EXPECT_POINT_NEAR(hit, P<T>(0, 0, 1), tolerance<T>());
    ASSERT_TRUE(I::ray3Plane3(plane, ray3<T>(P<T>(1, 0, 3), P<T>(0, 0, 1)), hit));
    EXPECT_POINT_NEAR(hit, P<T>(1, 0, 1), tolerance<T>());
    EXPECT_FALSE(I::line3Plane3(plane, line3<T>(P<T>(0, 0, 3), P<T>(1, 0, 0)), hit));
}

TYPED_TEST(intersectionTest, rayRayInProjections)
{
    using T = TypeParam;
    using I = intersection<T>;
    point3<T> hit;
    // (0, 0, 1) against (1, 0, 0): the xy determinant is 0, xz decides.
    ASSERT_TRUE(I::ray3Ray3(ray3<T>(P<T>(2, 5, -3), P<T>(0, 0, 1)), ray3<T>(P<T>(-4, 5, 1), P<T>(1, 0, 0)), hit));
    EXPECT_POINT_NEAR(hit, P<T>(2, 5, 1), tolerance<T>());
    // Skew rays where xz and yz both qualify: xz comes first and decides (yz
    // would give (0, 0, 1)).
    ASSERT_TRUE(I::ray3Ray3(ray3<T>(P<T>(0, 0, 0), P<T>(0, 0, 1)), ray3<T>(P<T>(1, 2, 3), P<T>(1, 1, 1)), hit));
    EXPECT_POINT_NEAR(hit, P<T>(0, 0, 2), tolerance<T>());
    // Crossing behind the origin is reported.
    ASSERT_TRUE(I::ray3Ray3(ray3<T>(P<T>(3, 0, 0), P<T>(1, 0, 0)), ray3<T>(P<T>(0, -2, 0), P<T>(0, 1, 0)), hit));
    EXPECT_POINT_NEAR(hit, P<T>(0, 0, 0), tolerance<T>());
    EXPECT_FALSE(I::ray3Ray3(ray3<T>(P<T>(0, 0, 0), P<T>(1, 0, 0)), ray3<T>(P<T>(0, 1, 0), P<T>(-1, 0, 0)), hit));
}

// --------------------------------------------------------- triangles

template <class T>
bool triTri(const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, const point3<T>& u0, const point3<T>& u1,
    const point3<T>& u2)
{
    return intersection<T>::triangleTriangle(v0, v1, v2, u0, u1, u2);
}

TYPED_TEST(intersectionTest, triangleTriangleCases)
{
    using T = TypeParam;
    const point3<T> a = P<T>(0, 0, 0), b = P<T>(4, 0, 0), c = P<T>(0, 4, 0);
    struct Case {
        const char* name;
        point3<T> u0, u1, u2;
        bool meets;
    };
    const Case cases[] = {
        {"parallel planes", P<T>(0, 0, 1), P<T>(4, 0, 1), P<T>(0, 4, 1), false},
        {"piercing", P<T>(1, 1, -1), P<T>(1, 1, 1), P<T>(3, -3, 0.5), true},
        {"shared edge, not coplanar", P<T>(0, 0, 0), P<T>(4, 0, 0), P<T>(0, 0, 4), true},
        {"one vertex on the interior", P<T>(1, 1, 0), P<T>(1, 1, 3), P<T>(2, 2, 3), true},
        // Meeting at one point: the intervals only touch.
        {"sharing one vertex, the rest above", P<T>(4, 0, 0), P<T>(5, 1, 2), P<T>(6, -1, 3), true},
        {"sharing one vertex, straddling", P<T>(4, 0, 0), P<T>(6, 1, 1), P<T>(6, -1, -1), true},
        {"crossing the plane outside", P<T>(5, 5, -1), P<T>(5, 5, 1), P<T>(6, 5, 0), false},
        {"coplanar, inside", P<T>(0.5, 0.5, 0), P<T>(1.5, 0.5, 0), P<T>(0.5, 1.5, 0), true},
        {"coplanar, sharing a vertex", P<T>(4, 0, 0), P<T>(6, 0, 0), P<T>(6, 2, 0), true},
        {"coplanar, apart", P<T>(5, 5, 0), P<T>(6, 5, 0), P<T>(5, 6, 0), false},
        {"coplanar, edges crossing", P<T>(1, -1, 0), P<T>(1, 5, 0), P<T>(-1, 1, 0), true},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(triTri(a, b, c, k.u0, k.u1, k.u2), k.meets) << k.name;
        EXPECT_EQ(triTri(k.u0, k.u1, k.u2, a, b, c), k.meets) << k.name << " (swapped)";
    }
    const T n[3] = {0, 0, 16};
    EXPECT_EQ(
        intersection<T>::coplanarTriangleTriangle(n, a, b, c, P<T>(0.5, 0.5, 0), P<T>(1.5, 0.5, 0), P<T>(0.5, 1.5, 0)),
        1);
    EXPECT_EQ(intersection<T>::coplanarTriangleTriangle(n, a, b, c, P<T>(5, 5, 0), P<T>(6, 5, 0), P<T>(5, 6, 0)), 0);

    // Coplanar, a thin triangle across the big one edge over edge, no corner
    // inside the other, in each coordinate plane; moved aside, apart.
    const double big[3][2] = {{0, 0}, {4, 0}, {0, 4}}, thin[3][2] = {{-1, 1}, {5, 1}, {-1, 2}};
    for (int plane = 0; plane < 3; ++plane)
        for (const double aside : {0.0, 6.0}) {
            auto corner = [&](const double(&q)[2], double shift) {
                double v[3];
                v[plane] = 2;
                v[(plane + 1) % 3] = q[0] + shift;
                v[(plane + 2) % 3] = q[1];
                return P<T>(v[0], v[1], v[2]);
            };
            EXPECT_EQ(triTri(corner(big[0], 0), corner(big[1], 0), corner(big[2], 0), corner(thin[0], aside),
                          corner(thin[1], aside), corner(thin[2], aside)),
                aside == 0)
                << "plane " << plane << ", aside " << aside;
        }
}

TEST(intersectionTolerance, triangleTriangleSnapAndIntervalEndsInDouble)
{
    // The first triangle's normal has length 1; the second triangle touches
    // its plane with one vertex and lies beside the first triangle in x.
    const point3<double> a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    auto meets = [&](double h) {
        // u0 hovers h above the first triangle's interior; the rest of the
        // second triangle stands clear above it. Snapped into the plane, u0
        // touches the first triangle, which counts.
        const point3<double> u0(0.25, 0.25, h), u1(0.25, 0.25, 1), u2(0.5, 0.25, 1);
        return intersection<double>::triangleTriangle(a, b, c, u0, u1, u2);
    };
    EXPECT_TRUE(meets(5e-9));
    EXPECT_FALSE(meets(2e-8));

    // Intervals on the planes' common line (the x axis) overlapping by 5e-10:
    // [0, 1 + 1e-9] and [1 + 0.5e-9, 2 + 0.5e-9] meet, in every vertex order
    // (an end rounded to float on the way came apart).
    const double d = 1e-9, s = 0.5 + d / 2;
    const point3<double> v[3] = {{1 + d, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    const point3<double> u0(s, 0, 1), u1(s + 1, 0, -1), u2(s + 2, 0, 1);
    int order[3] = {0, 1, 2};
    do {
        const point3<double>&p0 = v[order[0]], &p1 = v[order[1]], &p2 = v[order[2]];
        EXPECT_TRUE(intersection<double>::triangleTriangle(p0, p1, p2, u0, u1, u2));
        EXPECT_TRUE(intersection<double>::triangleTriangle(u0, u1, u2, p0, p1, p2));
    } while (std::next_permutation(order, order + 3));
}

TYPED_TEST(intersectionTest, planeTriangleSignTable)
{
    using T = TypeParam;
    const plane3<T> plane(P<T>(0, 0, 1), T(0));
    const point3<T> stale = P<T>(-7, -7, -7);
    // Vertex heights: +1 above, −1 below, 0 on the plane. Expected points:
    // vertex k as k, the crossing X_ij as 100 + 10·i + j.
    enum { X01 = 101, X02 = 102, X12 = 112 };
    struct Case {
        int h[3];
        int type;
        int numPoints;
        int points[3];
    };
    const Case cases[] = {
        {{1, 1, 1}, 0, 0, {}},
        {{-1, -1, -1}, 0, 0, {}},
        {{0, 0, 0}, 1, 3, {0, 1, 2}},
        {{1, 1, -1}, 2, 2, {X02, X12}},
        {{1, -1, 1}, 2, 2, {X01, X12}},
        {{-1, 1, 1}, 2, 2, {X01, X02}},
        {{1, -1, 0}, 2, 2, {X01, 2}},
        {{1, 0, -1}, 2, 2, {X02, 1}},
        {{0, 1, -1}, 2, 2, {X12, 0}},
        {{1, 0, 0}, 2, 2, {1, 2}},
        {{0, -1, 0}, 2, 2, {0, 2}},
        {{0, 0, 1}, 2, 2, {0, 1}},
        {{1, 1, 0}, 3, 1, {2}},
        {{-1, 0, -1}, 3, 1, {1}},
        {{0, 1, 1}, 3, 1, {0}},
    };
    for (const auto& c : cases) {
        const point3<T> v[3] = {P<T>(0, 0, c.h[0] * 2.0), P<T>(4, 0, c.h[1] * 1.0), P<T>(0, 4, c.h[2] * 3.0)};
        auto expectedPoint = [&](int code) {
            if (code < 100)
                return v[code];
            const int i = (code - 100) / 10, j = code % 10;
            const T f = v[i].z / (v[i].z - v[j].z);
            return v[i] + (v[j] - v[i]) * f;
        };
        planeTriangleIntersectionDescription<T> d;
        for (auto& p : d.points)
            p = stale;
        const bool meets = intersection<T>::planeTriangle(plane, v[0], v[1], v[2], d);
        EXPECT_EQ(meets, c.type != 0);
        EXPECT_EQ(d.type, c.type);
        EXPECT_EQ(d.numPoints, c.numPoints);
        // Points beyond numPoints keep what they held.
        for (int k = 0; k < 3; ++k)
            EXPECT_POINT_NEAR(d.points[k], k < c.numPoints ? expectedPoint(c.points[k]) : stale, tolerance<T>())
                << c.h[0] << c.h[1] << c.h[2] << " point " << k;
    }
}

TEST(intersectionTolerance, planeTriangleSnapsWithinEpsilonInFloat)
{
    const plane3<float> plane(point3<float>(0, 0, 1), 0);
    planeTriangleIntersectionDescription<float> d;
    // 1e-7 and 1.1920929e-7 count as on the plane, 1.3e-7 does not.
    EXPECT_TRUE(intersection<float>::planeTriangle(plane, {0, 0, 1e-7f}, {1, 0, 1}, {0, 1, 2}, d));
    EXPECT_EQ(d.type, 3);
    EXPECT_TRUE(intersection<float>::planeTriangle(plane, {0, 0, 1.1920929e-7f}, {1, 0, 1}, {0, 1, 2}, d));
    EXPECT_EQ(d.type, 3);
    EXPECT_FALSE(intersection<float>::planeTriangle(plane, {0, 0, 1.3e-7f}, {1, 0, 1}, {0, 1, 2}, d));
    EXPECT_EQ(d.type, 0);
}

// --------------------------------------------------------- boxes

TYPED_TEST(intersectionTest, slabTest)
{
    using T = TypeParam;
    using I = intersection<T>;
    const axisAlignedBox3<T> box(P<T>(-1, -1, -1), P<T>(1, 1, 1));
    struct Case {
        const char* name;
        point3<T> origin, direction;
        bool meets;
        T t;
    };
    const Case cases[] = {
        {"in front", P<T>(-5, 0, 0), P<T>(1, 0, 0), true, 4},
        // The z slab is entered last and sets the entry.
        {"in front along z", P<T>(0.2, 0.3, -5), P<T>(0, 0, 1), true, 4},
        {"slanted, z last", P<T>(0, 0, -5), unit<T>(0.1, 0.2, 1), true, T(4 * std::sqrt(1.05))},
        {"origin inside", P<T>(0.5, 0, 0), P<T>(1, 0, 0), true, 0},
        {"behind the origin", P<T>(5, 0, 0), P<T>(1, 0, 0), true, 0},
        {"grazing a face", P<T>(-5, 1, 0), P<T>(1, 0, 0), true, 4},
        {"grazing an edge", P<T>(-5, 1, 1), P<T>(1, 0, 0), true, 4},
        {"parallel outside", P<T>(-5, 1.5, 0), P<T>(1, 0, 0), false, 0},
        {"diagonal", P<T>(-3, -3, -3), unit<T>(1, 1, 1), true, T(2 * std::sqrt(3.0))},
        {"diagonal miss", P<T>(-3, -3, 3.5), unit<T>(1, 1, 0), false, 0},
        // The origin on a face of a slab its direction runs along.
        {"origin on a parallel face", P<T>(-5, 1, 0.5), P<T>(1, 0, 0), true, 4},
        {"origin on parallel faces, out", P<T>(-5, 1, 1), unit<T>(1, 0, 1), false, 0},
        {"zero direction inside", P<T>(0.5, 0.5, 0.5), P<T>(0, 0, 0), true, 0},
        {"zero direction outside", P<T>(0.5, 2, 0.5), P<T>(0, 0, 0), false, 0},
    };
    for (const auto& c : cases) {
        T t = -1;
        const ray3<T> ray(c.origin, c.direction);
        EXPECT_EQ(I::ray3AxisAlignedBox3(ray, box, t), c.meets) << c.name;
        if (c.meets) {
            EXPECT_NEAR(t, c.t, T(1e-5)) << c.name;
        }
        EXPECT_EQ(I::ray3AxisAlignedBox3(ray, box), c.meets) << c.name;
    }
    // The margin form grows the box on every side.
    T t;
    EXPECT_FALSE(I::ray3AxisAlignedBox3(ray3<T>(P<T>(-5, 1.3, 0), P<T>(1, 0, 0)), box, t));
    EXPECT_TRUE(I::ray3AxisAlignedBox3(ray3<T>(P<T>(-5, 1.3, 0), P<T>(1, 0, 0)), box, T(0.5), t));
    EXPECT_NEAR(t, T(3.5), T(1e-5));
    // The core with the caller's inverse and signs.
    const point3<T> dir = unit<T>(-1, 2, -0.5);
    const point3<T> inv(T(1) / dir.x, T(1) / dir.y, T(1) / dir.z);
    const unsigned char sign[3] = {1, 0, 1};
    EXPECT_TRUE(I::ray3AxisAlignedBox3(P<T>(0, 0, 0), P<T>(1, 1, 1), ray3<T>(P<T>(1, -3, 0.5), dir), inv, sign, t));
    EXPECT_FALSE(I::ray3AxisAlignedBox3(P<T>(0, 0, 0), P<T>(1, 1, 1), ray3<T>(P<T>(5, -3, 0.5), dir), inv, sign, t));
}

TYPED_TEST(intersectionTest, rayOrientedBox)
{
    using T = TypeParam;
    using I = intersection<T>;
    const double c = std::cos(0.3), s = std::sin(0.3);
    const orientedBox3<T> box(P<T>(1, 1, 1), P<T>(1, 2, 3), P<T>(c, s, 0), P<T>(-s, c, 0), P<T>(0, 0, 1));
    auto local = [&](double x, double y, double z) {
        return box.center + box.axes[0] * T(x) + box.axes[1] * T(y) + box.axes[2] * T(z);
    };
    T tNear, tFar;
    // Along the first axis, between the faces of the other two slabs.
    ray3<T> ray(local(-6, 1, -2), box.axes[0]);
    ASSERT_EQ(I::ray3OrientedBox3(ray, box, tNear, tFar), 2);
    EXPECT_NEAR(tNear, T(5), T(1e-5));
    EXPECT_NEAR(tFar, T(7), T(1e-5));
    EXPECT_TRUE(I::ray3OrientedBox3(ray, box));
    point3<T> nearPoint, farPoint;
    ASSERT_EQ(I::ray3OrientedBox3(ray, box, nearPoint, farPoint), 2);
    EXPECT_POINT_NEAR(nearPoint, local(-1, 1, -2), T(1e-4));
    EXPECT_POINT_NEAR(farPoint, local(1, 1, -2), T(1e-4));
    // Moved outside the faces of the second slab.
    ray = ray3<T>(local(-6, 2.5, -2), box.axes[0]);
    EXPECT_EQ(I::ray3OrientedBox3(ray, box, tNear, tFar), 0);
    EXPECT_FALSE(I::ray3OrientedBox3(ray, box));
    // The origin inside.
    ray = ray3<T>(local(0.5, 0, 0), box.axes[0]);
    ASSERT_EQ(I::ray3OrientedBox3(ray, box, tNear, tFar), 2);
    EXPECT_EQ(tNear, mathBase<T>::MIN_T());
    EXPECT_NEAR(tFar, T(0.5), T(1e-5));
    EXPECT_TRUE(I::ray3OrientedBox3(ray, box));
    // The box behind the origin.
    ray = ray3<T>(local(5, 0, 0), box.axes[0]);
    EXPECT_EQ(I::ray3OrientedBox3(ray, box, tNear, tFar), 0);
    EXPECT_FALSE(I::ray3OrientedBox3(ray, box));
    // An axis-aligned parallel slab with the origin exactly on its face.
    const orientedBox3<T> cube(P<T>(0, 0, 0), P<T>(1, 1, 1), P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 1));
    ASSERT_EQ(I::ray3OrientedBox3(ray3<T>(P<T>(-3, 1, 0), P<T>(1, 0, 0)), cube, tNear, tFar), 2);
    EXPECT_EQ(tNear, T(2));
    EXPECT_EQ(tFar, T(4));
}

// A ray along one of an oriented box's own axes, straight through it, was
// reported as missing by the test form: for that axis the cross-axis test
// compared two rounding-noise values. This box and ray come from such a miss.
// In the box's frame (computed exactly from these digits) the origin lies at
// (-0.10698, -0.75585, -1.38941), inside the faces of the first and third
// slabs, and the ray enters the second slab at 0.07281398119418599 and leaves
// it at 1.4388890209566605.
TEST(intersectionTolerance, rayAlongABoxAxisMeetsTheBoxInDouble)
{
    using I = intersection<double>;
    const point3<double> axis0(0.7065526823326733, -0.050380980451626, -0.7058647631786398);
    const point3<double> axis1(0.6971037815723748, 0.2211989295589893, 0.6819951255540262);
    const point3<double> axis2(0.12177694693988297, -0.9739264809885242, 0.1914094690011723);
    const orientedBox3<double> box(point3<double>(-2.854729318725581, -2.481941897152099, -1.394737089043414),
        point3<double>(1.8713391211495027, 0.6830375198812373, 1.5711835291341687), axis0, axis1, axis2);
    const ray3<double> ray(point3<double>(-3.626420825300495, -1.2905634287094072, -2.1006572012477656), axis1);
    EXPECT_TRUE(I::ray3OrientedBox3(ray, box));
    double tNear = 0, tFar = 0;
    ASSERT_EQ(I::ray3OrientedBox3(ray, box, tNear, tFar), 2);
    EXPECT_NEAR(tNear, 0.07281398119418599, 1e-12);
    EXPECT_NEAR(tFar, 1.4388890209566605, 1e-12);
}

namespace {

// Uniform in [lo, hi) from the generator's bits, the same on every library.
double uniform(std::mt19937_64& rng, double lo, double hi) { return lo + (hi - lo) * double(rng() >> 11) * 0x1.0p-53; }

// The ray o + t·d, t ≥ 0, against the box |x_k| ≤ h_k + grow, all in the
// box's own frame, by clipping the parameter interval slab by slab.
bool slabReference(const long double o[3], const long double d[3], const long double h[3], long double grow)
{
    long double t0 = 0, t1 = std::numeric_limits<long double>::max();
    for (int k = 0; k < 3; ++k) {
        const long double half = h[k] + grow;
        if (d[k] == 0) {
            if (std::fabs(o[k]) > half)
                return false;
            continue;
        }
        long double a = (-half - o[k]) / d[k], b = (half - o[k]) / d[k];
        if (a > b)
            std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        if (t1 < t0)
            return false;
    }
    return true;
}

} // namespace

// Random boxes, each with rays along its own axes (origins inside and
// outside the cross-section, before, inside and beyond the box) and rays in
// general directions. Each ray is made in the box's frame and judged there
// by the slab reference; a ray whose answer changes when the box shrinks or
// grows by the margin is too close to call and skipped. The test form and
// the distance form must both give the reference's answer.
TYPED_TEST(intersectionTest, rayOrientedBoxFormsAgreeWithASlabReference)
{
    using T = TypeParam;
    using I = intersection<T>;
    const long double margin = 1e-3L;
    std::mt19937_64 rng(101);
    int axisHits = 0, axisMisses = 0, otherHits = 0, otherMisses = 0;
    for (int b = 0; b < 500; ++b) {
        // A random rotation from a unit quaternion; its rows are the axes.
        double q[4], n = 0;
        for (double& v : q) {
            v = uniform(rng, -1, 1);
            n += v * v;
        }
        n = std::sqrt(n);
        const double w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
        const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)},
            {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)},
            {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
        long double h[3];
        for (long double& v : h)
            v = T(uniform(rng, 0.1, 2));
        const orientedBox3<T> box(P<T>(uniform(rng, -5, 5), uniform(rng, -5, 5), uniform(rng, -5, 5)),
            P<T>(double(h[0]), double(h[1]), double(h[2])), P<T>(r[0][0], r[0][1], r[0][2]),
            P<T>(r[1][0], r[1][1], r[1][2]), P<T>(r[2][0], r[2][1], r[2][2]));
        auto check = [&](const long double o[3], const long double d[3], const point3<T>& direction, bool alongAxis) {
            const bool surelyHits = slabReference(o, d, h, -margin);
            if (surelyHits != slabReference(o, d, h, margin))
                return;
            const ray3<T> ray(
                box.center + box.axes[0] * T(o[0]) + box.axes[1] * T(o[1]) + box.axes[2] * T(o[2]), direction);
            (surelyHits ? (alongAxis ? axisHits : otherHits) : (alongAxis ? axisMisses : otherMisses))++;
            EXPECT_EQ(I::ray3OrientedBox3(ray, box), surelyHits)
                << "box " << b << ", ray in the box's frame from (" << double(o[0]) << ", " << double(o[1]) << ", "
                << double(o[2]) << ") along (" << double(d[0]) << ", " << double(d[1]) << ", " << double(d[2]) << ")";
            T tNear, tFar;
            EXPECT_EQ(I::ray3OrientedBox3(ray, box, tNear, tFar), surelyHits ? 2 : 0) << "box " << b;
        };
        // Along each axis both ways; the direction is the box's axis itself.
        for (int k = 0; k < 3; ++k) {
            for (int sign : {1, -1}) {
                for (int i = 0; i < 2; ++i) {
                    long double o[3], d[3] = {0, 0, 0};
                    for (int j = 0; j < 3; ++j)
                        o[j] = uniform(rng, -1.6, 1.6) * double(h[j]);
                    o[k] = uniform(rng, -3, 3) * double(h[k]) - sign * 2;
                    d[k] = sign;
                    check(o, d, sign > 0 ? box.axes[k] : box.axes[k] * T(-1), true);
                }
            }
        }
        // General directions, half of them aimed near the box.
        for (int i = 0; i < 6; ++i) {
            long double o[3], d[3];
            double len = 0;
            for (int j = 0; j < 3; ++j) {
                o[j] = uniform(rng, -4, 4) * double(h[j]);
                d[j] = i % 2 ? uniform(rng, -1.5, 1.5) * double(h[j]) - o[j] : uniform(rng, -1, 1);
                len += double(d[j] * d[j]);
            }
            for (long double& v : d)
                v /= std::sqrt(len);
            check(o, d, box.axes[0] * T(d[0]) + box.axes[1] * T(d[1]) + box.axes[2] * T(d[2]), false);
        }
    }
    // The sample holds plenty of both answers of each kind.
    EXPECT_GT(axisHits, 500);
    EXPECT_GT(axisMisses, 500);
    EXPECT_GT(otherHits, 300);
    EXPECT_GT(otherMisses, 300);
}

// --------------------------------------------------------- spheres

TYPED_TEST(intersectionTest, spheres)
{
    using T = TypeParam;
    using I = intersection<T>;
    const sphere3<T> s(P<T>(0, 0, 0), T(2));
    point3<T> p, q;
    // Origin 5 before the centre: p at parameter 7 (far), q at 3 (near).
    const line3<T> line(P<T>(-5, 0, 0), P<T>(1, 0, 0));
    ASSERT_TRUE(I::line3Sphere3(s, line, p, q));
    EXPECT_POINT_NEAR(p, P<T>(2, 0, 0), tolerance<T>());
    EXPECT_POINT_NEAR(q, P<T>(-2, 0, 0), tolerance<T>());
    // The ray form reports the whole line's crossings.
    ASSERT_TRUE(I::ray3Sphere3(s, ray3<T>(P<T>(5, 0, 0), P<T>(1, 0, 0)), p, q));
    EXPECT_POINT_NEAR(p, P<T>(-2, 0, 0) * T(-1), tolerance<T>());
    EXPECT_POINT_NEAR(q, P<T>(-2, 0, 0), tolerance<T>());
    // Tangent: p = q; missing: outputs untouched.
    ASSERT_TRUE(I::line3Sphere3(s, line3<T>(P<T>(-5, 2, 0), P<T>(1, 0, 0)), p, q));
    EXPECT_POINT_NEAR(p, q, tolerance<T>());
    p = q = P<T>(9, 9, 9);
    EXPECT_FALSE(I::line3Sphere3(s, line3<T>(P<T>(-5, 3, 0), P<T>(1, 0, 0)), p, q));
    EXPECT_EQ(p, P<T>(9, 9, 9));
    // A zero direction has no crossings.
    EXPECT_FALSE(I::line3Sphere3(s, line3<T>(P<T>(0, 2, 0), P<T>(0, 0, 0)), p, q));

    // The test form.
    EXPECT_FALSE(I::ray3Sphere3(ray3<T>(P<T>(5, 0, 0), P<T>(1, 0, 0)), s));
    EXPECT_TRUE(I::ray3Sphere3(ray3<T>(P<T>(5, 0, 0), P<T>(-1, 0, 0)), s));
    EXPECT_TRUE(I::ray3Sphere3(ray3<T>(P<T>(2, 0, 0), P<T>(1, 0, 0)), s)); // on the sphere, pointing away
    // Heading past the sphere 0.1 outside, and 0.1 inside.
    EXPECT_FALSE(I::ray3Sphere3(ray3<T>(P<T>(5, 2.1, 0), P<T>(-1, 0, 0)), s));
    EXPECT_TRUE(I::ray3Sphere3(ray3<T>(P<T>(5, 1.9, 0), P<T>(-1, 0, 0)), s));

    // Segments meet the surface, not the ball.
    EXPECT_FALSE(I::segment3Sphere3(segmentFromEnds(P<T>(-1, 0, 0), P<T>(1, 0, 0)), s));
    EXPECT_TRUE(I::segment3Sphere3(segmentFromEnds(P<T>(0, 0, 0), P<T>(10, 0, 0)), s));
    EXPECT_TRUE(I::segment3Sphere3(segmentFromEnds(P<T>(-5, 0, 0), P<T>(5, 0, 0)), s));
    EXPECT_FALSE(I::segment3Sphere3(segmentFromEnds(P<T>(-5, 3, 0), P<T>(5, 3, 0)), s));
    EXPECT_FALSE(I::segment3Sphere3(segmentFromEnds(P<T>(3, 0, 0), P<T>(5, 0, 0)), s));
    EXPECT_FALSE(I::segment3Sphere3(segmentFromEnds(P<T>(2.5, 0, 0), P<T>(8, 0, 0)), s)); // ends short, long
    EXPECT_TRUE(I::segment3Sphere3(segmentFromEnds(P<T>(2, 0, 0), P<T>(5, 0, 0)), s));
}

// --------------------------------------------------------- circles

TYPED_TEST(intersectionTest, lineAndSegmentAgainstCircle)
{
    using T = TypeParam;
    using I = intersection<T>;
    const point2<T> c(0, 0);
    int count = -1;
    T t[2];
    ASSERT_TRUE(I::line2Circle2(point2<T>(-5, 0), point2<T>(1, 0), c, T(2), count, t));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(t[0], T(3));
    EXPECT_EQ(t[1], T(7));
    ASSERT_TRUE(I::line2Circle2(point2<T>(-5, 2), point2<T>(1, 0), c, T(2), count, t));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(t[0], T(5));
    EXPECT_FALSE(I::line2Circle2(point2<T>(-5, 3), point2<T>(1, 0), c, T(2), count, t));
    EXPECT_EQ(count, 0);

    struct Case {
        const char* name;
        point2<T> p0, p1;
        int count;
        point2<T> points[2];
    };
    const Case cases[] = {
        {"from the centre", {0, 0}, {10, 0}, 1, {{2, 0}, {}}},
        {"into the circle", {10, 0}, {0, 0}, 1, {{2, 0}, {}}},
        {"through", {-5, 0}, {5, 0}, 2, {{-2, 0}, {2, 0}}},
        {"through, reversed", {5, 0}, {-5, 0}, 2, {{2, 0}, {-2, 0}}},
        {"inside", {-1, 0}, {1, 0}, 0, {}},
        {"short of it", {3, 0}, {5, 0}, 0, {}},
        {"ending on it", {5, 0}, {2, 0}, 1, {{2, 0}, {}}},
        {"from inside, ending on it", {0, 0}, {2, 0}, 1, {{2, 0}, {}}},
        {"from on it, inwards", {-2, 0}, {0, 0}, 1, {{-2, 0}, {}}},
        {"from on it, through", {-2, 0}, {5, 0}, 2, {{-2, 0}, {2, 0}}},
        {"through, ending on it", {5, 0}, {-2, 0}, 2, {{2, 0}, {-2, 0}}},
        {"point inside", {1, 0}, {1, 0}, 0, {}},
        {"point on it", {0, 2}, {0, 2}, 1, {{0, 2}, {}}},
    };
    for (const auto& k : cases) {
        point2<T> points[2] = {{-9, -9}, {-9, -9}};
        EXPECT_EQ(I::segment2Circle2(k.p0, k.p1, c, T(2), count, points), k.count != 0) << k.name;
        EXPECT_EQ(count, k.count) << k.name;
        for (int i = 0; i < k.count; ++i) {
            EXPECT_NEAR(points[i].x, k.points[i].x, tolerance<T>()) << k.name;
            EXPECT_NEAR(points[i].y, k.points[i].y, tolerance<T>()) << k.name;
        }
    }
}

// --------------------------------------------------------- volumes

TYPED_TEST(intersectionTest, planeAgainstBox)
{
    using T = TypeParam;
    using I = intersection<T>;
    const axisAlignedBox3<T> box(P<T>(0, 0, 0), P<T>(1, 1, 1));
    const point3<T> n = unit<T>(1, 1, 1);
    EXPECT_TRUE(I::plane3axisAlignedBox3(plane3<T>(n, n.dot(P<T>(1, 1, 1))), box)); // one corner only
    EXPECT_TRUE(I::plane3axisAlignedBox3(plane3<T>(n, n.dot(P<T>(0.5, 0.5, 0.5))), box));
    EXPECT_FALSE(I::plane3axisAlignedBox3(plane3<T>(P<T>(1, 0, 0), T(1.001)), box));
    EXPECT_TRUE(I::plane3axisAlignedBox3(plane3<T>(P<T>(1, 0, 0), T(1)), box));
    // A box of zero size never meets a plane, even one it lies on.
    const axisAlignedBox3<T> point(P<T>(1, 0, 0), P<T>(1, 0, 0));
    EXPECT_FALSE(I::plane3axisAlignedBox3(plane3<T>(P<T>(1, 0, 0), T(1)), point));
}

template <class T> orientedBox3<T> cubeTurnedAboutZ(const point3<T>& center, double angle, double half)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return orientedBox3<T>(center, P<T>(half, half, half), P<T>(c, s, 0), P<T>(-s, c, 0), P<T>(0, 0, 1));
}

TYPED_TEST(intersectionTest, orientedBoxes)
{
    using T = TypeParam;
    using I = intersection<T>;
    const orientedBox3<T> a = cubeTurnedAboutZ(P<T>(0, 0, 0), 0, 0.5);
    EXPECT_TRUE(I::orientedBox3OrientedBox3(a, cubeTurnedAboutZ(P<T>(1.2, 0, 0), M_PI / 4, 0.5)));
    EXPECT_FALSE(I::orientedBox3OrientedBox3(a, cubeTurnedAboutZ(P<T>(1.25, 0, 0), M_PI / 4, 0.5)));
    // Face to face touches; 0.001 apart does not.
    EXPECT_TRUE(I::orientedBox3OrientedBox3(a, cubeTurnedAboutZ(P<T>(0, 0, 1), 0, 0.5)));
    EXPECT_FALSE(I::orientedBox3OrientedBox3(a, cubeTurnedAboutZ(P<T>(0, 0, 1.001), 0, 0.5)));

    // A sphere outside one face at exactly r.
    const orientedBox3<T> b = cubeTurnedAboutZ(P<T>(1, 1, 1), 0.4, 1);
    const point3<T> beside = b.center + b.axes[1] * T(3);
    EXPECT_TRUE(I::orientedBox3Sphere3(b, sphere3<T>(beside, T(2))));
    EXPECT_FALSE(I::orientedBox3Sphere3(b, sphere3<T>(beside, T(1.99))));
    EXPECT_TRUE(I::orientedBox3Sphere3(b, sphere3<T>(b.center, T(0.1))));
    const point3<T> corner = b.center + (b.axes[0] + b.axes[1] + b.axes[2]) * T(2);
    EXPECT_TRUE(I::orientedBox3Sphere3(b, sphere3<T>(corner, T(std::sqrt(3.0) + 1e-4))));
    EXPECT_FALSE(I::orientedBox3Sphere3(b, sphere3<T>(corner, T(std::sqrt(3.0) - 1e-4))));
}

TYPED_TEST(intersectionTest, axisAlignedBoxesAndSpheres)
{
    using T = TypeParam;
    using I = intersection<T>;
    const axisAlignedBox3<T> a(P<T>(0, 0, 0), P<T>(2, 2, 2));
    const axisAlignedBox3<T> touching(P<T>(2, 0.5, 0.5), P<T>(3, 1, 1));
    axisAlignedBox3<T> overlap;
    ASSERT_TRUE(I::axisAlignedBox3AxisAlignedBox3(a, touching, overlap));
    EXPECT_EQ(overlap.minimum, P<T>(2, 0.5, 0.5));
    EXPECT_EQ(overlap.maximum, P<T>(2, 1, 1));
    EXPECT_FALSE(I::axisAlignedBox3AxisAlignedBox3(a, touching));
    EXPECT_TRUE(I::axisAlignedBox3AxisAlignedBox3(a, axisAlignedBox3<T>(P<T>(1, 1, 1), P<T>(3, 3, 3))));
    const axisAlignedBox3<T> apart(P<T>(3, 0, 0), P<T>(4, 1, 1));
    EXPECT_FALSE(I::axisAlignedBox3AxisAlignedBox3(a, apart, overlap));
    EXPECT_TRUE(overlap.isNull());

    // A sphere touching a corner.
    const T r = T(std::sqrt(3.0));
    EXPECT_TRUE(I::axisAlignedBox3Sphere3(a, sphere3<T>(P<T>(3, 3, 3), r * T(1.0001))));
    EXPECT_FALSE(I::axisAlignedBox3Sphere3(a, sphere3<T>(P<T>(3, 3, 3), r * T(0.999))));
    EXPECT_TRUE(I::axisAlignedBox3Sphere3(a, sphere3<T>(P<T>(1, 1, 1), T(0.1))));

    sphere3<T> lens;
    const sphere3<T> one(P<T>(0, 0, 0), T(1));
    ASSERT_TRUE(I::sphere3Sphere3(one, sphere3<T>(P<T>(2, 0, 0), T(1)), lens));
    EXPECT_EQ(lens.radius, T(0));
    EXPECT_POINT_NEAR(lens.center, P<T>(1, 0, 0), tolerance<T>());
    EXPECT_TRUE(I::sphere3Sphere3(one, sphere3<T>(P<T>(2, 0, 0), T(1))));
    ASSERT_TRUE(I::sphere3Sphere3(one, sphere3<T>(P<T>(1, 0, 0), T(2)), lens));
    EXPECT_EQ(lens.radius, T(1));
    EXPECT_POINT_NEAR(lens.center, P<T>(0, 0, 0), tolerance<T>()); // the stretch from −1 to 1
    EXPECT_FALSE(I::sphere3Sphere3(one, sphere3<T>(P<T>(3, 0, 0), T(1)), lens));
    EXPECT_TRUE(lens.isNull());
    EXPECT_FALSE(I::sphere3Sphere3(one, sphere3<T>(P<T>(3, 0, 0), T(1))));
    // Concentric: the common centre, radius the radii's sum halved.
    ASSERT_TRUE(I::sphere3Sphere3(sphere3<T>(P<T>(1, 2, 3), T(1)), sphere3<T>(P<T>(1, 2, 3), T(2)), lens));
    EXPECT_EQ(lens.center, P<T>(1, 2, 3));
    EXPECT_EQ(lens.radius, T(1.5));
}

TYPED_TEST(intersectionTest, capsulesAndTrianglesAtExactlyTheRadius)
{
    using T = TypeParam;
    using I = intersection<T>;
    const axisAlignedBox3<T> box(P<T>(0, 0, 0), P<T>(1, 1, 1));
    const segment3<T> above = segmentFromEnds(P<T>(-5, 0.5, 3), P<T>(5, 0.5, 3));
    EXPECT_TRUE(I::capsule3AxisAlignedBox3(capsule3<T>(above, T(2)), box));
    EXPECT_FALSE(I::capsule3AxisAlignedBox3(capsule3<T>(above, T(1.99)), box));
    const point3<T> v0 = P<T>(0, 0, 0), v1 = P<T>(4, 0, 0), v2 = P<T>(0, 4, 0);
    EXPECT_TRUE(I::capsule3Triangle3(capsule3<T>(above, T(3)), v0, v1, v2));
    EXPECT_FALSE(I::capsule3Triangle3(capsule3<T>(above, T(2.99)), v0, v1, v2));
    EXPECT_TRUE(I::triangle3Sphere3(v0, v1, v2, sphere3<T>(P<T>(1, 1, 2), T(2))));
    EXPECT_FALSE(I::triangle3Sphere3(v0, v1, v2, sphere3<T>(P<T>(1, 1, 2), T(1.99))));
}

// --------------------------------------------------------- containment

TYPED_TEST(intersectionTest, containment)
{
    using T = TypeParam;
    using I = intersection<T>;
    const T tol = T(1e-4);
    const point3<T> a = P<T>(0, 0, 0), b = P<T>(1, 0, 0), c = P<T>(0.5, std::sqrt(3.0) / 2, 0);
    const point3<T> centroid = (a + b + c) * T(1.0 / 3);
    EXPECT_TRUE(I::point3Triangle(centroid, a, b, c, tol));
    EXPECT_TRUE(I::point3Triangle((a + b) * T(0.5), a, b, c, tol));
    EXPECT_FALSE(I::point3Triangle(centroid + P<T>(0, 0, 1), a, b, c, tol));
    EXPECT_FALSE(I::point3Triangle(P<T>(2, 2, 0), a, b, c, tol));

    const sphere3<T> s(P<T>(1, 1, 1), T(2));
    EXPECT_TRUE(I::isPoint3InSphere3(P<T>(1, 3, 1), s));
    EXPECT_FALSE(I::isPoint3InSphere3(P<T>(1, 3.01, 1), s));
    EXPECT_FALSE(I::isPoint3InSphere3(P<T>(0, 0, 0), sphere3<T>(P<T>(0, 0, 0), T(-1))));

    EXPECT_TRUE(I::isPoint3InCylinder3(a, a, P<T>(0, 0, 5), T(1)));
    EXPECT_TRUE(I::isPoint3InCylinder3(P<T>(1, 0, 5), a, P<T>(0, 0, 5), T(1)));
    EXPECT_FALSE(I::isPoint3InCylinder3(P<T>(0, 0, 5.01), a, P<T>(0, 0, 5), T(1)));
    EXPECT_FALSE(I::isPoint3InCylinder3(P<T>(0, 0, -0.01), a, P<T>(0, 0, 5), T(1)));
    EXPECT_FALSE(I::isPoint3InCylinder3(P<T>(1.01, 0, 2), a, P<T>(0, 0, 5), T(1)));

    const axisAlignedBox3<T> box(P<T>(0, 0, 0), P<T>(1, 1, 1));
    EXPECT_TRUE(I::isPoint3InAxisAlignedBox3(P<T>(1, 0.5, 0.5), box));
    EXPECT_FALSE(I::isExPoint3InAxisAlignedBox3(P<T>(1, 0.5, 0.5), box));
    EXPECT_TRUE(I::isPoint3InAxisAlignedBox3(P<T>(0, 0.5, 0.5), box));
    EXPECT_TRUE(I::isExPoint3InAxisAlignedBox3(P<T>(0, 0.5, 0.5), box));
}

TYPED_TEST(intersectionTest, closestPoints)
{
    using T = TypeParam;
    using I = intersection<T>;
    const point3<T> a = P<T>(0, 0, 0), b = P<T>(4, 0, 0);
    EXPECT_EQ(I::closestPoint3OnLine3(a, b, P<T>(7, 1, 0)), b);
    EXPECT_EQ(I::closestPoint3OnLine3(a, b, P<T>(-7, 1, 0)), a);
    EXPECT_POINT_NEAR(I::closestPoint3OnLine3(a, b, P<T>(1, 3, 0)), P<T>(1, 0, 0), tolerance<T>());
    EXPECT_EQ(I::closestPointOnSegment(a, b, P<T>(7, 1, 0)), b);
    EXPECT_EQ(I::closestPointOnSegment(a, b, P<T>(-7, 1, 0)), a);
    EXPECT_POINT_NEAR(I::closestPointOnSegment(a, b, P<T>(1, 3, 0)), P<T>(1, 0, 0), tolerance<T>());
    EXPECT_EQ(I::closestPoint3OnLine3(a, a, P<T>(1, 3, 0)), a);
    EXPECT_EQ(I::closestPointOnSegment(a, a, P<T>(1, 3, 0)), a);

    const point3<T> v0 = P<T>(0, 0, 0), v1 = P<T>(4, 0, 0), v2 = P<T>(0, 4, 0);
    // Above the face the boundary answers, not the foot.
    const point3<T> onBoundary = I::closestPoint3OnTriangle(P<T>(1, 1.5, 2), v0, v1, v2);
    EXPECT_POINT_NEAR(onBoundary, P<T>(0, 1.5, 0), tolerance<T>());
    // Two edges equally near (every value below is exact): the earlier edge
    // of v0 v1, v1 v2, v2 v0 answers; also off the origin.
    struct Tie {
        point3<T> a, b, c, p, closest;
    };
    const Tie ties[] = {
        // Edges 0 and 1, 0.5 from p, the third 0.71.
        {P<T>(0, 0, 0), P<T>(2, 0, 0), P<T>(2, 2, 0), P<T>(1.5, 0.5, 0), P<T>(1.5, 0, 0)},
        // Edges 0 and 2; p above the face.
        {P<T>(0, 0, 0), P<T>(2, 0, 0), P<T>(0, 2, 0), P<T>(0.5, 0.5, 2), P<T>(0.5, 0, 0)},
        // Edges 1 and 2.
        {P<T>(2, 0, 0), P<T>(0, 2, 0), P<T>(0, 0, 0), P<T>(0.5, 0.5, 0), P<T>(0, 0.5, 0)},
    };
    for (const point3<T>& shift : {P<T>(0, 0, 0), P<T>(64, -32, 16)})
        for (const Tie& t : ties)
            EXPECT_POINT_NEAR(
                I::closestPoint3OnTriangle(t.p + shift, t.a + shift, t.b + shift, t.c + shift), t.closest + shift, 0);

    T d;
    point3<T> closest;
    I::triangle3Point3Distance(v0, v1, v2, P<T>(1, 1, 2), d, closest);
    EXPECT_NEAR(d, T(2), tolerance<T>());
    EXPECT_POINT_NEAR(closest, P<T>(1, 1, 0), tolerance<T>());
    I::triangle3Point3Distance(v0, v1, v2, P<T>(6, -1, 0), d, closest);
    EXPECT_EQ(closest, v1);
    // Beside each edge in the plane: the foot on that edge. High above and
    // just outside (v0, v1) near v1, the float distances to that foot and to
    // the corner v1 of the next edge round to one value: the earlier edge
    // keeps its foot.
    struct Beside {
        point3<T> p, foot;
        double distance;
    };
    const Beside beside[] = {
        {P<T>(1, -2, 0), P<T>(1, 0, 0), 2},
        {P<T>(3, 3, 0), P<T>(2, 2, 0), std::sqrt(2.0)},
        {P<T>(-1, 3, 0), P<T>(0, 3, 0), 1},
        {P<T>(3.9, -0.5, 1000), P<T>(3.9, 0, 0), std::sqrt(1e6 + 0.25)},
    };
    for (const auto& k : beside) {
        I::triangle3Point3Distance(v0, v1, v2, k.p, d, closest);
        EXPECT_NEAR(d, T(k.distance), tolerance<T>());
        EXPECT_POINT_NEAR(closest, k.foot, tolerance<T>());
    }
    // Collinear vertices: the nearest edge, not the point itself at 0.
    I::triangle3Point3Distance(v0, v1, P<T>(2, 0, 0), P<T>(1, 3, 0), d, closest);
    EXPECT_NEAR(d, T(3), tolerance<T>());
    EXPECT_POINT_NEAR(closest, P<T>(1, 0, 0), tolerance<T>());
    I::triangle3Point3Distance(v0, v0, v0, P<T>(0, 3, 4), d, closest);
    EXPECT_NEAR(d, T(5), tolerance<T>());
    EXPECT_EQ(closest, v0);
}

} // namespace

namespace {

// Nothing calls the int instances, but every function runs under the
// sanitizers without a division by zero or an overflow, on zero directions,
// zero extents and coinciding points.
// The int instance keeps half the segment's length, truncated, about the
// midpoint; its direction, normalised by an integer reciprocal, is zero for
// every segment longer than 1, so the crossings are measured from p0.
TEST(intersectionInt, segmentAgainstCircleKeepsHalfItsTruncatedLength)
{
    const struct {
        point2<int> p1;
        int radius, count;
    } cases[] = {
        {{10, 0}, 2, 2}, // half length 5 holds the crossings at -2 and 2
        {{3, 0}, 1, 2},  // 1.5 truncated to 1 still holds -1 and 1
        {{3, 0}, 2, 0},  // but not -2 and 2
    };
    for (const auto& c : cases) {
        int count = -1;
        point2<int> points[2];
        EXPECT_EQ(
            intersection<int>::segment2Circle2(point2<int>(0, 0), c.p1, point2<int>(0, 0), c.radius, count, points),
            c.count != 0)
            << c.p1.x << " " << c.radius;
        EXPECT_EQ(count, c.count) << c.p1.x << " " << c.radius;
    }
}

TEST(intersectionInt, everyFunctionRunsOnDegenerateInput)
{
    using I = intersection<int>;
    using D = distance<int>;
    const point3<int> o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1), p(2, 3, 1);
    const line3<int> line(o, o), lineX(p, x);
    const ray3<int> ray(o, o), rayZ(p, z);
    segment3<int> seg;
    seg.origin = p;
    seg.direction = o;
    seg.extent = 0;
    segment3<int> segX = seg;
    segX.direction = x;
    segX.extent = 2;
    const plane3<int> plane(z, 1);
    const sphere3<int> sphere(o, 2), point(p, 0);
    const axisAlignedBox3<int> box(o, x + y + z), flat(o, o);
    const orientedBox3<int> obox(o, p, x, y, z), zeroBox(p, o, o, o, o);
    const capsule3<int> capsule(seg, 1);
    for (const auto& l : {line, lineX}) {
        D::squaredPoint3Line3(p, l);
        D::squaredLine3Line3(l, lineX);
        D::line3Segment3(l, seg);
        D::line3Triangle3(l, o, x, y);
        D::line3Triangle3(l, o, o, o);
        D::line3OrientedBox3(l, obox);
        D::line3OrientedBox3(l, zeroBox);
        point3<int> hit, q;
        I::line3Plane3(plane, l, hit);
        I::line3Sphere3(sphere, l, hit, q);
    }
    for (const auto& r : {ray, rayZ}) {
        D::point3Ray3(p, r);
        D::ray3Ray3(r, rayZ);
        D::line3Ray3(lineX, r);
        D::ray3Segment3(r, segX);
        D::ray3Triangle3(r, o, x, y);
        point3<int> hit, q;
        int u, v, t, t2;
        I::ray3Triangle(r, o, x, y, u, v);
        I::ray3Triangle(r, o, x, y, hit);
        I::ray3Plane3(plane, r, hit);
        I::ray3Ray3(r, rayZ, hit);
        I::ray3AxisAlignedBox3(r, box, t);
        I::ray3AxisAlignedBox3(r, flat, 1, t);
        I::ray3AxisAlignedBox3(r, box);
        I::ray3OrientedBox3(r, obox, t, t2);
        I::ray3OrientedBox3(r, zeroBox, hit, q);
        I::ray3OrientedBox3(r, obox);
        I::ray3Sphere3(sphere, r, hit, q);
        I::ray3Sphere3(r, point);
    }
    for (const auto& s : {seg, segX}) {
        D::point3Segment3(p, s);
        D::segment3Triangle3(s, o, x, y);
        D::segment3Triangle3(s, p, p, p);
        D::segment3OrientedBox3(s, obox);
        D::segment3AxisAlignedBox3(s, flat);
        I::segment3Sphere3(s, sphere);
        I::capsule3AxisAlignedBox3(capsule3<int>(s, 1), flat);
        I::capsule3Triangle3(capsule3<int>(s, 1), o, o, x);
    }
    D::point3Point3(o, p);
    D::signedPoint3Point3(p, z, o);
    D::point2Point2(point2<int>(0, 0), point2<int>(3, 4));
    D::plane3Point3(plane, p);
    D::sphere3Point3(point, o);
    D::sphere3Sphere3(point, sphere);
    D::point3Triangle3(p, o, o, o);
    D::point3OrientedBox3(p, zeroBox);

    point3<int> hit;
    I::plane3Segment3(plane, o, o, hit);
    const int a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, n[3] = {0, 0, 0};
    I::triangleTriangle(a, b, c, a, c, b);
    I::coplanarTriangleTriangle(n, a, b, c, a, a, a);
    planeTriangleIntersectionDescription<int> description;
    I::planeTriangle(plane, o, x, z, description);
    int count;
    int t[2];
    point2<int> points[2];
    I::line2Circle2(point2<int>(0, 0), point2<int>(0, 0), point2<int>(0, 0), 1, count, t);
    I::segment2Circle2(point2<int>(1, 1), point2<int>(1, 1), point2<int>(0, 0), 1, count, points);
    I::segment2Circle2(point2<int>(-5, 0), point2<int>(5, 0), point2<int>(0, 0), 2, count, points);
    I::plane3axisAlignedBox3(plane, flat);
    I::orientedBox3OrientedBox3(obox, zeroBox);
    I::orientedBox3Sphere3(zeroBox, sphere);
    axisAlignedBox3<int> overlap;
    I::axisAlignedBox3AxisAlignedBox3(box, flat, overlap);
    I::axisAlignedBox3AxisAlignedBox3(box, flat);
    I::axisAlignedBox3Sphere3(flat, sphere);
    sphere3<int> lens;
    // 0.5 is 0 in int: every pair of spheres overlaps, concentric ones too.
    EXPECT_TRUE(I::sphere3Sphere3(sphere, sphere, lens));
    EXPECT_TRUE(I::sphere3Sphere3(sphere, sphere3<int>(point3<int>(9, 0, 0), 1), lens));
    EXPECT_TRUE(I::sphere3Sphere3(sphere, point));
    I::triangle3Sphere3(o, o, o, sphere);
    I::point3Triangle(o, o, o, o, 0);
    I::isPoint3InSphere3(p, sphere);
    I::isPoint3InCylinder3(p, o, o, 1);
    I::isPoint3InAxisAlignedBox3(p, box);
    I::isExPoint3InAxisAlignedBox3(p, box);
    I::closestPoint3OnLine3(o, o, p);
    I::closestPointOnSegment(o, o, p);
    I::closestPoint3OnTriangle(p, o, o, o);
    int d;
    I::triangle3Point3Distance(o, o, o, p, d, hit);
}

} // namespace
