#include "engine/spatial/distance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
#include "engine/spatial/intersection.h"

using namespace VYR::MATH;

namespace {

template <class T> class distanceTest : public ::testing::Test {
};
using realTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(distanceTest, realTypes);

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

} // namespace

// The detailed forms, private to the queries, reached through the tests' hook.
namespace VYR::MATH {
template <class T> struct distanceDetail {
    using D = distance<T>;
    static T pointTriangle(
        const point3<T>& p, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, point3<T>& w, point3<T>& c1)
    {
        point3<T> c0;
        const T sq = D::squaredPoint3Triangle3(p, v0, v1, v2, w, c0, c1);
        EXPECT_EQ(c0, p);
        return sq;
    }
    static T lineTriangle(const line3<T>& l, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        point3<T>& w, point3<T>& onLine, point3<T>& onTriangle, T& t)
    {
        return D::squaredLine3Triangle3(l, v0, v1, v2, w, onLine, onTriangle, t);
    }
    static T rayTriangle(const ray3<T>& r, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2, point3<T>& w,
        point3<T>& onRay, point3<T>& onTriangle, T& t)
    {
        return D::squaredRay3Triangle3(r, v0, v1, v2, w, onRay, onTriangle, t);
    }
    static T segmentTriangle(const segment3<T>& s, const point3<T>& v0, const point3<T>& v1, const point3<T>& v2,
        point3<T>& w, point3<T>& onSegment, point3<T>& onTriangle, T& t)
    {
        return D::squaredSegment3Triangle3(s, v0, v1, v2, w, onSegment, onTriangle, t);
    }
    static T lineSegment(const line3<T>& l, const segment3<T>& s, point3<T>& c0, point3<T>& c1, T& s0, T& s1)
    {
        return D::squaredLine3Segment3(l, s, c0, c1, s0, s1);
    }
    static T raySegment(const ray3<T>& r, const segment3<T>& s, point3<T>& c0, point3<T>& c1, T& s0, T& s1)
    {
        return D::squaredRay3Segment3(r, s, c0, c1, s0, s1);
    }
    static T pointBox(const point3<T>& p, const orientedBox3<T>& b, point3<T>& c1)
    {
        point3<T> c0;
        return D::squaredPoint3OrientedBox3(p, b, c0, c1);
    }
    static T lineBox(const line3<T>& l, const orientedBox3<T>& b, point3<T>& c0, point3<T>& c1, T& t)
    {
        return D::squaredLine3OrientedBox3(l, b, c0, c1, t);
    }
    static T segmentBox(const segment3<T>& s, const orientedBox3<T>& b, point3<T>& c0, point3<T>& c1)
    {
        return D::squaredSegment3OrientedBox3(s, b, c0, c1);
    }
};
} // namespace VYR::MATH

namespace {

// ------------------------------------------------------------------ points

TYPED_TEST(distanceTest, pointsPlanesAndSpheres)
{
    using T = TypeParam;
    using D = distance<T>;
    EXPECT_EQ(D::squaredPoint3Point3(P<T>(1, 2, 3), P<T>(4, 6, 3)), T(25));
    EXPECT_EQ(D::point3Point3(P<T>(1, 2, 3), P<T>(4, 6, 3)), T(5));
    EXPECT_EQ(D::squaredPoint2Point2(point2<T>(1, 2), point2<T>(4, 6)), T(25));
    EXPECT_EQ(D::point2Point2(point2<T>(1, 2), point2<T>(4, 6)), T(5));

    // Positive exactly when n·(p − q) < 0; coincident points give 0.
    const point3<T> n = P<T>(0, 0, 1);
    EXPECT_EQ(D::signedPoint3Point3(P<T>(0, 0, -2), n, P<T>(0, 0, 0)), T(2));
    EXPECT_EQ(D::signedPoint3Point3(P<T>(0, 0, 2), n, P<T>(0, 0, 0)), T(-2));
    EXPECT_EQ(D::signedPoint3Point3(P<T>(3, 0, 0), n, P<T>(0, 0, 0)), T(-3));
    EXPECT_EQ(D::signedPoint3Point3(P<T>(1, 1, 1), n, P<T>(1, 1, 1)), T(0));

    const plane3<T> plane(P<T>(0, 0, 1), T(2));
    EXPECT_EQ(D::plane3Point3(plane, P<T>(5, 5, 2)), T(0));
    EXPECT_EQ(D::plane3Point3(plane, P<T>(5, 5, 3)), T(1));
    EXPECT_EQ(D::plane3Point3(plane, P<T>(5, 5, -1)), T(-3));

    const sphere3<T> s(P<T>(0, 0, 0), T(2));
    EXPECT_EQ(D::sphere3Point3(s, P<T>(1, 0, 0)), T(0));
    EXPECT_EQ(D::sphere3Point3(s, P<T>(5, 0, 0)), T(3));
    EXPECT_EQ(D::sphere3Sphere3(s, sphere3<T>(P<T>(3, 0, 0), T(2))), T(0));
    EXPECT_EQ(D::sphere3Sphere3(s, sphere3<T>(P<T>(0, 10, 0), T(3))), T(5));
}

TYPED_TEST(distanceTest, pointToLinearComponents)
{
    using T = TypeParam;
    using D = distance<T>;
    const line3<T> line(P<T>(0, 0, 0), P<T>(1, 0, 0));
    const ray3<T> ray(P<T>(0, 0, 0), P<T>(1, 0, 0));
    segment3<T> seg;
    seg.origin = P<T>(0, 0, 0);
    seg.direction = P<T>(1, 0, 0);
    seg.extent = T(2);
    struct Case {
        point3<T> p;
        T line, ray, segment;
    };
    const Case cases[] = {
        {P<T>(5, 3, 4), 25, 25, 9 + 25},       // beyond the segment's positive end
        {P<T>(-5, 3, 4), 25, 25 + 25, 9 + 25}, // behind the ray's origin
        {P<T>(2, 0, 1), 1, 1, 1},              // projection exactly on the end
        {P<T>(-2, 1, 0), 1, 4 + 1, 1},         // on the negative end's foot
        {P<T>(0, 0, 0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(D::squaredPoint3Line3(c.p, line), c.line);
        EXPECT_EQ(D::squaredPoint3Ray3(c.p, ray), c.ray);
        EXPECT_EQ(D::squaredPoint3Segment3(c.p, seg), c.segment);
    }
    EXPECT_EQ(D::point3Segment3(P<T>(3, 4, 0), seg), T(std::sqrt(T(17))));

    // A segment of extent 0 is its centre point.
    seg.extent = 0;
    EXPECT_EQ(D::squaredPoint3Segment3(P<T>(3, 4, 0), seg), T(25));
}

TYPED_TEST(distanceTest, linePairsParallelCoincidentAndSkew)
{
    using T = TypeParam;
    using D = distance<T>;
    const line3<T> x(P<T>(0, 0, 0), P<T>(1, 0, 0));
    // Parallel at distance 3, either way round; the same line.
    EXPECT_NEAR(D::line3Line3(x, line3<T>(P<T>(7, 3, 0), P<T>(1, 0, 0))), T(3), tolerance<T>());
    EXPECT_NEAR(D::line3Line3(x, line3<T>(P<T>(-7, 0, 3), P<T>(-1, 0, 0))), T(3), tolerance<T>());
    EXPECT_EQ(D::squaredLine3Line3(x, line3<T>(P<T>(4, 0, 0), P<T>(-1, 0, 0))), T(0));
    // Normalised in T, so not quite unit: 1 apart and 50 along, either way
    // round, was 14.04 in float.
    point3<T> d = P<T>(1, 2, 3);
    d.normalize();
    const point3<T> apart = d.cross(P<T>(0, 0, 1)).normalize();
    const line3<T> l(P<T>(3, -2, 7), d);
    for (const T side : {T(1), T(-1)}) {
        EXPECT_NEAR(D::line3Line3(l, line3<T>(l.origin + d * T(50) + apart, d * side)), T(1), 4 * tolerance<T>());
        EXPECT_NEAR(D::line3Ray3(l, ray3<T>(l.origin + d * T(50) + apart, d * side)), T(1), 4 * tolerance<T>());
    }
    // Skew: the common perpendicular.
    EXPECT_NEAR(D::line3Line3(x, line3<T>(P<T>(5, -2, 4), P<T>(0, 1, 0))), T(4), tolerance<T>());
    EXPECT_NEAR(D::line3Line3(x, line3<T>(P<T>(1, 1, 2), unit<T>(1, 1, 0))), T(2), tolerance<T>());
    // A minute angle takes the general formula and still answers the gap.
    const T tiny = std::is_same_v<T, float> ? T(1e-3) : T(1e-7);
    const line3<T> almost(P<T>(0, 0, 1), unit<T>(1, tiny, 0));
    EXPECT_NEAR(D::line3Line3(x, almost), T(1), T(1e-3));
    // Nearly coincident lines never give a negative square.
    for (int k = 1; k < 200; ++k) {
        const line3<T> l(P<T>(k * 0.37, 1e-4 * k, 0), unit<T>(1, 1e-6 * k, 1e-7));
        EXPECT_GE(D::squaredLine3Line3(x, l), T(0));
        EXPECT_GE(D::squaredLine3Ray3(x, ray3<T>(l.origin, l.direction)), T(0));
        EXPECT_GE(D::squaredRay3Ray3(ray3<T>(x.origin, x.direction), ray3<T>(l.origin, l.direction)), T(0));
    }
}

// ------------------------------------------- the long-double reference

// Exact enough for both instances: 64-bit mantissas, and every step
// below is a projection, a cross product or a clamp, none of which cancels.
struct wide {
    using L = long double;
    L x, y, z;
    template <class T> static wide of(const point3<T>& p) { return {L(p.x), L(p.y), L(p.z)}; }
    wide operator+(const wide& b) const { return {x + b.x, y + b.y, z + b.z}; }
    wide operator-(const wide& b) const { return {x - b.x, y - b.y, z - b.z}; }
    wide operator*(L s) const { return {x * s, y * s, z * s}; }
    L dot(const wide& b) const { return x * b.x + y * b.y + z * b.z; }
    wide cross(const wide& b) const { return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x}; }
};
using wideReal = wide::L;
constexpr wideReal unbounded = std::numeric_limits<wideReal>::infinity();

// A line, ray or segment as the points o + t·d, lo <= t <= hi.
struct wideLinear {
    wide o, d;
    wideReal lo, hi;
    wide at(wideReal t) const { return o + d * t; }
};

wideReal wideSquared(const wide& p, const wideLinear& l)
{
    const wideReal dd = l.d.dot(l.d);
    const wideReal t = std::clamp(dd > 0 ? l.d.dot(p - l.o) / dd : 0, l.lo, l.hi);
    const wide v = p - l.at(t);
    return v.dot(v);
}

// The minimum lies at the lines' common perpendicular when its feet are
// inside both ranges, and otherwise at an end of one of them.
wideReal wideSquared(const wideLinear& a, const wideLinear& b)
{
    wideReal best = unbounded;
    for (wideReal t : {a.lo, a.hi})
        if (std::isfinite(t))
            best = std::min(best, wideSquared(a.at(t), b));
    for (wideReal t : {b.lo, b.hi})
        if (std::isfinite(t))
            best = std::min(best, wideSquared(b.at(t), a));
    const wide delta = a.o - b.o;
    const wide n = a.d.cross(b.d);
    const wideReal nn = n.dot(n);
    const wide across = delta - a.d * (delta.dot(a.d) / a.d.dot(a.d));
    if (nn > 0) {
        const wideReal ta = n.dot(b.d.cross(delta)) / nn, tb = n.dot(a.d.cross(delta)) / nn;
        if (ta >= a.lo && ta <= a.hi && tb >= b.lo && tb <= b.hi)
            best = std::min(best, across.dot(n) * across.dot(n) / nn);
    } else if (!std::isfinite(best)) {
        best = across.dot(across);
    }
    return best;
}

wideReal wideSquared(const wide& p, const wide& v0, const wide& v1, const wide& v2)
{
    wideReal best = std::min({wideSquared(p, {v0, v1 - v0, 0, 1}), wideSquared(p, {v1, v2 - v1, 0, 1}),
        wideSquared(p, {v2, v0 - v2, 0, 1})});
    const wide n = (v1 - v0).cross(v2 - v0);
    const wideReal nn = n.dot(n), h = n.dot(p - v0);
    const wide foot = p - n * (h / nn);
    if (nn > 0 && (v1 - foot).cross(v2 - foot).dot(n) >= 0 && (v2 - foot).cross(v0 - foot).dot(n) >= 0
        && (v0 - foot).cross(v1 - foot).dot(n) >= 0)
        best = std::min(best, h * h / nn);
    return best;
}

wideReal wideSquared(const wideLinear& l, const wide& v0, const wide& v1, const wide& v2)
{
    wideReal best = std::min({wideSquared(l, {v0, v1 - v0, 0, 1}), wideSquared(l, {v1, v2 - v1, 0, 1}),
        wideSquared(l, {v2, v0 - v2, 0, 1})});
    for (wideReal t : {l.lo, l.hi})
        if (std::isfinite(t))
            best = std::min(best, wideSquared(l.at(t), v0, v1, v2));
    const wide n = (v1 - v0).cross(v2 - v0);
    if (n.dot(l.d) != 0) {
        const wideReal t = n.dot(v0 - l.o) / n.dot(l.d);
        const wide x = l.at(t);
        const wideReal w0 = (v1 - x).cross(v2 - x).dot(n), w1 = (v2 - x).cross(v0 - x).dot(n),
                       w2 = (v0 - x).cross(v1 - x).dot(n);
        if (t >= l.lo && t <= l.hi && w0 >= 0 && w1 >= 0 && w2 >= 0)
            best = 0;
    }
    return best;
}

template <class T> point3<T> narrowed(const point3<double>& p) { return point3<T>(T(p.x), T(p.y), T(p.z)); }

template <class T> point3<T> normalisedIn(const point3<double>& p)
{
    point3<T> q = narrowed<T>(p);
    q.normalize();
    return q;
}

double logUniform(std::mt19937& g, double lo, double hi)
{
    return std::exp(std::uniform_real_distribution<double>(std::log(lo), std::log(hi))(g));
}

// A unit vector across d.
point3<double> across(std::mt19937& g, const point3<double>& d)
{
    std::uniform_real_distribution<double> u(-1, 1);
    point3<double> w(u(g), u(g), u(g));
    w = w - d * (w.dot(d) / d.dot(d));
    return w.normalize();
}

// Lines, rays and segments built parallel in T (both normalised in T, so
// neither is exactly unit, and the general formula's 1 − (d0·d1)² is a few
// ulps instead of 0), parallel to within rounding (the same direction
// scaled and normalised again), and nearly parallel (angles down to a few
// ulps), with random non-axis directions, shifted up to 60 along each other
// and 1e-3 to 10 apart. Against the long-double reference every pair kind
// is right to a few ulps of its size S: parallel ones (to rounding) are
// measured as parallel; at an angle θ two lines or rays are only defined to
// ulp·S/θ (an ulp of direction moves their common perpendicular that far),
// while a segment keeps the pair as well defined as any.
TYPED_TEST(distanceTest, parallelAndNearlyParallelPairsAgreeWithLongDouble)
{
    using T = TypeParam;
    using D = distance<T>;
    struct Kind {
        const char* name;
        bool ray0;  // the first is a ray (else a line)
        int second; // 0 line, 1 ray, 2 segment
        T (*measure)(const line3<T>&, const ray3<T>&, const line3<T>&, const ray3<T>&, const segment3<T>&);
    };
    const Kind kinds[] = {
        {"line-line", false, 0, [](auto& l0, auto&, auto& l1, auto&, auto&) { return D::line3Line3(l0, l1); }},
        {"ray-ray", true, 1, [](auto&, auto& r0, auto&, auto& r1, auto&) { return D::ray3Ray3(r0, r1); }},
        {"line-ray", false, 1, [](auto& l0, auto&, auto&, auto& r1, auto&) { return D::line3Ray3(l0, r1); }},
        {"line-segment", false, 2, [](auto& l0, auto&, auto&, auto&, auto& s) { return D::line3Segment3(l0, s); }},
        {"ray-segment", true, 2, [](auto&, auto& r0, auto&, auto&, auto& s) { return D::ray3Segment3(r0, s); }},
    };
    enum { parallel, parallelToRounding, nearlyParallel };
    const double eps = std::numeric_limits<T>::epsilon();
    std::mt19937 g(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int kind = parallel; kind <= nearlyParallel; ++kind) {
        double worst[5] = {};
        for (int k = 0; k < 600; ++k) {
            const point3<double> v(u(g), u(g), 0.3 + u(g) * u(g));
            const point3<T> d0 = normalisedIn<T>(v);
            const T side = k % 2 ? T(1) : T(-1);
            point3<T> d1 = d0 * side;
            double angle = 0;
            if (kind == parallelToRounding) {
                d1 = normalisedIn<T>(v * (0.3 + 3 * (u(g) + 1))) * side;
            } else if (kind == nearlyParallel) {
                const point3<double> wd0(d0.x, d0.y, d0.z);
                angle = logUniform(g, std::is_same_v<T, float> ? 1e-6 : 1e-14, 1e-2);
                d1 = normalisedIn<T>(wd0 + across(g, wd0) * angle) * side;
                const wide n = wide::of(d0).cross(wide::of(d1));
                angle = double(std::sqrt(n.dot(n)));
            }
            const point3<double> o0(100 * u(g), 100 * u(g), 100 * u(g));
            const point3<double> wd0(d0.x, d0.y, d0.z);
            const point3<T> origin0 = narrowed<T>(o0);
            const point3<T> origin1 = narrowed<T>(o0 + wd0 * (60 * u(g)) + across(g, wd0) * logUniform(g, 1e-3, 10));
            segment3<T> seg;
            seg.origin = origin1;
            seg.direction = d1;
            seg.extent = T(20.5 + 19.5 * u(g));
            const line3<T> l0(origin0, d0), l1(origin1, d1);
            const ray3<T> r0(origin0, d0), r1(origin1, d1);
            // Parallel to rounding counts as parallel: the reference takes the
            // second direction as ±d0.
            const wide wideD1 = kind == parallelToRounding ? wide::of(d0) * side : wide::of(d1);
            const wideReal e = seg.extent;
            const wideLinear second[3] = {{wide::of(origin1), wideD1, -unbounded, unbounded},
                {wide::of(origin1), wideD1, 0, unbounded}, {wide::of(origin1), wideD1, -e, e}};
            const wide delta = wide::of(origin0) - wide::of(origin1);
            const double size = double(std::sqrt(delta.dot(delta)) + e + 1);
            for (int j = 0; j < 5; ++j) {
                const Kind& c = kinds[j];
                const wideLinear first{wide::of(origin0), wide::of(d0), c.ray0 ? 0 : -unbounded, unbounded};
                const double reference = double(std::sqrt(wideSquared(first, second[c.second])));
                const double conditioning = angle > 0 && c.second != 2 ? 1 / angle : 1;
                const double error
                    = std::fabs(double(c.measure(l0, r0, l1, r1, seg)) - reference) / (eps * size * conditioning);
                worst[j] = std::max(worst[j], error);
            }
        }
        for (int j = 0; j < 5; ++j)
            EXPECT_LE(worst[j], 8) << kinds[j].name << (kind == parallel ? ", parallel" : "")
                                   << (kind == parallelToRounding ? ", parallel to rounding" : "")
                                   << (kind == nearlyParallel ? ", nearly parallel" : "") << ": worst error in ulps·S";
    }
}

// The same for triangles: lines, rays and segments in the triangle's plane
// or at angles down to 1e-9 from it, passing over or beside the triangle
// (the crossing of a line within rounding of the plane is noise, and landed
// inside triangles the line misses by whole units), and points near slivers
// whose third corner lies on the line of the other two or up to 1e-3 of the
// edge off it (whose region tests cancel in double as they do in float).
TYPED_TEST(distanceTest, trianglesAgreeWithLongDoubleNearParallelAndFlat)
{
    using T = TypeParam;
    using D = distance<T>;
    const double eps = std::numeric_limits<T>::epsilon();
    std::mt19937 g(3);
    std::uniform_real_distribution<double> u(-1, 1);
    auto random = [&] { return point3<double>(u(g), u(g), u(g)); };
    double worst[4] = {};
    const char* names[4] = {"line", "ray", "segment", "point near a sliver"};
    for (int k = 0; k < 2000; ++k) {
        const point3<double> c = random() * 100.0;
        const point3<T> v0 = narrowed<T>(c + random() * 10.0), v1 = narrowed<T>(c + random() * 10.0),
                        v2 = narrowed<T>(c + random() * 10.0);
        const point3<double> w0(v0.x, v0.y, v0.z), e0 = point3<double>(v1.x, v1.y, v1.z) - w0,
                                                   e1 = point3<double>(v2.x, v2.y, v2.z) - w0;
        const point3<double> n = e0.cross(e1).normalize();
        const double tilt = k % 3 == 0 ? 0.0 : logUniform(g, 1e-9, 1e-2);
        const point3<T> d = normalisedIn<T>(across(g, n) + n * tilt);
        const double height = k % 5 == 0 ? 0.0 : logUniform(g, 1e-4, 3) * (k % 2 ? 1 : -1);
        const point3<T> o = narrowed<T>(w0 + e0 * (0.65 + 0.65 * u(g)) + e1 * (0.65 + 0.65 * u(g)) + n * height
            - point3<double>(d.x, d.y, d.z) * (30 * u(g)));
        segment3<T> seg;
        seg.origin = o;
        seg.direction = d;
        seg.extent = T(20.5 + 19.5 * u(g));
        const wide a = wide::of(v0), b = wide::of(v1), cc = wide::of(v2);
        const wide delta = wide::of(o) - a;
        const double size = double(std::sqrt(delta.dot(delta))) + 10 + double(seg.extent);
        const double got[3] = {double(D::line3Triangle3(line3<T>(o, d), v0, v1, v2)),
            double(D::ray3Triangle3(ray3<T>(o, d), v0, v1, v2)), double(D::segment3Triangle3(seg, v0, v1, v2))};
        const wideReal e = seg.extent;
        const wideLinear lines[3] = {{wide::of(o), wide::of(d), -unbounded, unbounded},
            {wide::of(o), wide::of(d), 0, unbounded}, {wide::of(o), wide::of(d), -e, e}};
        for (int j = 0; j < 3; ++j) {
            const double reference = double(std::sqrt(wideSquared(lines[j], a, b, cc)));
            worst[j] = std::max(worst[j], std::fabs(got[j] - reference) / (eps * size));
        }
        // A sliver: V2 on the line V0 V1, or lifted off it.
        const double lift = k % 4 == 0 ? 0.0 : logUniform(g, 1e-14, 1e-3) * e0.length();
        const point3<T> s2 = narrowed<T>(w0 + e0 * (0.5 + u(g)) + n * lift);
        const point3<T> p = narrowed<T>(w0 + e0 * (0.5 + 0.7 * u(g)) + random() * 3.0);
        const double reference = double(std::sqrt(wideSquared(wide::of(p), a, b, wide::of(s2))));
        const wide fromV0 = wide::of(p) - a;
        worst[3] = std::max(worst[3],
            std::fabs(double(D::point3Triangle3(p, v0, v1, s2)) - reference)
                / (eps * (double(std::sqrt(fromV0.dot(fromV0))) + 10)));
    }
    for (int j = 0; j < 4; ++j)
        EXPECT_LE(worst[j], 16) << names[j] << " to a triangle: worst error in ulps·S";
}

TYPED_TEST(distanceTest, raysAndSegments)
{
    using T = TypeParam;
    using D = distance<T>;
    // Opposite rays on one line, pointing away from each other.
    const ray3<T> r0(P<T>(0, 0, 0), P<T>(-1, 0, 0));
    const ray3<T> r1(P<T>(3, 0, 0), P<T>(1, 0, 0));
    EXPECT_EQ(D::ray3Ray3(r0, r1), T(3));
    // Same direction, one ahead of the other: the lines' gap.
    EXPECT_EQ(D::squaredRay3Ray3(ray3<T>(P<T>(0, 0, 0), P<T>(1, 0, 0)), ray3<T>(P<T>(5, 2, 0), P<T>(1, 0, 0))), T(4));
    // Crossing rays and rays whose crossing lies behind an origin.
    EXPECT_NEAR(D::ray3Ray3(ray3<T>(P<T>(-1, 0, 0), P<T>(1, 0, 0)), ray3<T>(P<T>(0, -1, 1), P<T>(0, 1, 0))), T(1),
        tolerance<T>());
    EXPECT_NEAR(D::ray3Ray3(ray3<T>(P<T>(1, 0, 0), P<T>(1, 0, 0)), ray3<T>(P<T>(0, 1, 0), P<T>(0, 1, 0))),
        T(std::sqrt(2.0)), tolerance<T>());
    // A line against a ray heading away from it.
    EXPECT_NEAR(D::line3Ray3(line3<T>(P<T>(0, 0, 0), P<T>(1, 0, 0)), ray3<T>(P<T>(0, 0, 2), P<T>(0, 0, 1))), T(2),
        tolerance<T>());

    // A segment entirely behind the ray's origin: the segment point nearest the origin.
    const ray3<T> ray(P<T>(0, 0, 0), P<T>(1, 0, 0));
    const segment3<T> behind = segmentFromEnds(P<T>(-4, 1, 0), P<T>(-2, 1, 0));
    EXPECT_NEAR(D::squaredRay3Segment3(ray, behind), T(5), tolerance<T>());
    const segment3<T> across = segmentFromEnds(P<T>(2, -1, 1), P<T>(2, 1, 1));
    EXPECT_NEAR(D::squaredRay3Segment3(ray, across), T(1), tolerance<T>());
    EXPECT_NEAR(D::squaredLine3Segment3(line3<T>(P<T>(0, 0, 0), P<T>(1, 0, 0)), behind), T(1), tolerance<T>());
    // Parallel ray and segment.
    EXPECT_NEAR(D::squaredRay3Segment3(ray, segmentFromEnds(P<T>(-3, 2, 0), P<T>(-1, 2, 0))), T(5), tolerance<T>());
    EXPECT_NEAR(D::squaredRay3Segment3(ray, segmentFromEnds(P<T>(-1, 0, 2), P<T>(-3, 0, 2))), T(5), tolerance<T>());
}

// ---------------------------------------------------------------- triangles

template <class T> struct tri {
    point3<T> v0, v1, v2;
};

template <class T> tri<T> unitTriangle() { return {P<T>(0, 0, 0), P<T>(1, 0, 0), P<T>(0, 1, 0)}; }

TYPED_TEST(distanceTest, pointTriangleRegions)
{
    using T = TypeParam;
    const tri<T> t{P<T>(0, 0, 0), P<T>(4, 0, 0), P<T>(0, 4, 0)};
    struct Case {
        point3<T> p;
        T squared;
        point3<T> closest;
    };
    const Case cases[] = {
        {P<T>(1, 1, 3), 9, P<T>(1, 1, 0)},      // above the interior
        {P<T>(-2, -2, 1), 9, P<T>(0, 0, 0)},    // beyond V0
        {P<T>(7, -1, 0), 9 + 1, P<T>(4, 0, 0)}, // beyond V1
        {P<T>(-1, 6, 0), 1 + 4, P<T>(0, 4, 0)}, // beyond V2
        {P<T>(6, 0, 0), 4, P<T>(4, 0, 0)},      // on an edge line past its end
        {P<T>(2, -3, 0), 9, P<T>(2, 0, 0)},     // facing edge V0 V1
        {P<T>(-3, 2, 0), 9, P<T>(0, 2, 0)},     // facing edge V0 V2
        {P<T>(3, 3, 0), 2, P<T>(2, 2, 0)},      // facing edge V1 V2
        {P<T>(2, 2, 0), 0, P<T>(2, 2, 0)},      // on the hypotenuse
    };
    for (const auto& c : cases) {
        point3<T> w, c1;
        const T sq = distanceDetail<T>::pointTriangle(c.p, t.v0, t.v1, t.v2, w, c1);
        EXPECT_NEAR(sq, c.squared, tolerance<T>() * 10) << c.p.x << " " << c.p.y << " " << c.p.z;
        EXPECT_EQ(sq, distance<T>::squaredPoint3Triangle3(c.p, t.v0, t.v1, t.v2));
        EXPECT_POINT_NEAR(c1, c.closest, tolerance<T>() * 10);
        // The weights rebuild the closest point and sum to 1.
        EXPECT_NEAR(w.x + w.y + w.z, T(1), tolerance<T>());
        EXPECT_POINT_NEAR(t.v0 * w.x + t.v1 * w.y + t.v2 * w.z, c1, tolerance<T>() * 10);
        // The detailed form through the capsule and sphere tests: its point.
        EXPECT_TRUE(
            intersection<T>::triangle3Sphere3(t.v0, t.v1, t.v2, sphere3<T>(c.p, std::sqrt(c.squared) + T(1e-3))));
        EXPECT_FALSE(
            intersection<T>::triangle3Sphere3(t.v0, t.v1, t.v2, sphere3<T>(c.p, std::sqrt(c.squared) - T(1e-3))));
    }
}

TYPED_TEST(distanceTest, pointTriangleWeightsAtVertices)
{
    using T = TypeParam;
    const tri<T> t{P<T>(0, 0, 0), P<T>(4, 0, 0), P<T>(0, 4, 0)};
    point3<T> w, c1;
    distanceDetail<T>::pointTriangle(P<T>(-5, -5, 2), t.v0, t.v1, t.v2, w, c1);
    EXPECT_EQ(w, P<T>(1, 0, 0));
    distanceDetail<T>::pointTriangle(P<T>(9, -1, 2), t.v0, t.v1, t.v2, w, c1);
    EXPECT_EQ(w, P<T>(0, 1, 0));
    distanceDetail<T>::pointTriangle(P<T>(-1, 9, 2), t.v0, t.v1, t.v2, w, c1);
    EXPECT_EQ(w, P<T>(0, 0, 1));
    // Above the interior: all weights positive.
    distanceDetail<T>::pointTriangle(P<T>(1, 1, -7), t.v0, t.v1, t.v2, w, c1);
    EXPECT_GT(w.x, T(0));
    EXPECT_GT(w.y, T(0));
    EXPECT_GT(w.z, T(0));
}

// Faces with equal or collinear vertices are measured by their edges, with
// finite weights; a zero-length edge that wins weighs its ends 0.5 and 0.5.
TYPED_TEST(distanceTest, degenerateTrianglesGiveFiniteEdgeDistances)
{
    using T = TypeParam;
    struct Case {
        tri<T> t;
        point3<T> p;
        T squared;
        point3<T> closest;
        point3<T> weights;
    };
    const Case cases[] = {
        // V1 = V2: the segment V0 V1.
        {{P<T>(0, 0, 0), P<T>(4, 0, 0), P<T>(4, 0, 0)}, P<T>(1, 2, 0), 4, P<T>(1, 0, 0), P<T>(0.75, 0, 0.25)},
        // V0 = V1 and the point beyond V2.
        {{P<T>(0, 0, 0), P<T>(0, 0, 0), P<T>(0, 4, 0)}, P<T>(0, 7, 0), 9, P<T>(0, 4, 0), P<T>(0, 0, 1)},
        // Collinear, distinct: edges (V2, V0) and (V1, V2) tie, the earlier wins.
        {{P<T>(0, 0, 0), P<T>(1, 0, 0), P<T>(3, 0, 0)}, P<T>(2, 0, 5), 25, P<T>(2, 0, 0), P<T>(1.0 / 3, 0, 2.0 / 3)},
        // All three equal: the first edge (V2, V0) has zero length and wins.
        {{P<T>(1, 1, 1), P<T>(1, 1, 1), P<T>(1, 1, 1)}, P<T>(1, 1, 4), 9, P<T>(1, 1, 1), P<T>(0.5, 0, 0.5)},
    };
    for (const auto& c : cases) {
        point3<T> w, c1;
        const T sq = distanceDetail<T>::pointTriangle(c.p, c.t.v0, c.t.v1, c.t.v2, w, c1);
        EXPECT_NEAR(sq, c.squared, tolerance<T>() * 10);
        EXPECT_POINT_NEAR(c1, c.closest, tolerance<T>());
        EXPECT_POINT_NEAR(w, c.weights, tolerance<T>() * 10);
        // What the sphere, capsule and thick-ray tests see.
        EXPECT_TRUE(intersection<T>::triangle3Sphere3(c.t.v0, c.t.v1, c.t.v2, sphere3<T>(c.p, std::sqrt(sq) + 0.01f)));
        const segment3<T> s = segmentFromEnds(c.p, c.p + P<T>(0, 0, 1));
        EXPECT_TRUE(std::isfinite(distance<T>::squaredSegment3Triangle3(s, c.t.v0, c.t.v1, c.t.v2)));
    }
}

TYPED_TEST(distanceTest, lineTriangle)
{
    using T = TypeParam;
    const tri<T> t{P<T>(0, 0, 0), P<T>(4, 0, 0), P<T>(0, 4, 0)};
    point3<T> w, onLine, onTriangle;
    T param;
    // Piercing: 0 with the crossing's weights and parameter.
    T sq = distanceDetail<T>::lineTriangle(
        line3<T>(P<T>(1, 2, 5), P<T>(0, 0, -1)), t.v0, t.v1, t.v2, w, onLine, onTriangle, param);
    EXPECT_EQ(sq, T(0));
    EXPECT_NEAR(param, T(5), tolerance<T>());
    EXPECT_POINT_NEAR(w, P<T>(0.25, 0.25, 0.5), tolerance<T>());
    EXPECT_POINT_NEAR(onTriangle, P<T>(1, 2, 0), tolerance<T>());
    EXPECT_POINT_NEAR(onLine, P<T>(1, 2, 0), tolerance<T>());
    // Through a vertex (a weight exactly 0) still pierces.
    sq = distanceDetail<T>::lineTriangle(
        line3<T>(P<T>(4, 0, 3), P<T>(0, 0, 1)), t.v0, t.v1, t.v2, w, onLine, onTriangle, param);
    EXPECT_EQ(sq, T(0));
    EXPECT_POINT_NEAR(w, P<T>(0, 1, 0), tolerance<T>());
    // Parallel to the plane: the nearest edge.
    sq = distanceDetail<T>::lineTriangle(
        line3<T>(P<T>(0, -1, 1), P<T>(1, 0, 0)), t.v0, t.v1, t.v2, w, onLine, onTriangle, param);
    EXPECT_NEAR(sq, T(2), tolerance<T>());
    // Edges (V2, V0) and (V0, V1) tie at V0: the earlier, (V2, V0), wins and
    // puts all the weight on V0; (V0, V1) would have split it.
    EXPECT_POINT_NEAR(w, P<T>(1, 0, 0), tolerance<T>());
    EXPECT_POINT_NEAR(onTriangle, P<T>(0, 0, 0), tolerance<T>());
    // A minute angle still takes the crossing.
    const line3<T> grazing(P<T>(-100, 1, 1e-3), unit<T>(1, 0, -1e-5));
    sq = distanceDetail<T>::lineTriangle(grazing, t.v0, t.v1, t.v2, w, onLine, onTriangle, param);
    EXPECT_EQ(sq, T(0));
    EXPECT_POINT_NEAR(onLine, onTriangle, T(1e-2));
    // Missing the triangle: the distance to the nearest edge.
    EXPECT_NEAR(distance<T>::line3Triangle3(line3<T>(P<T>(3, 3, 5), P<T>(0, 0, 1)), t.v0, t.v1, t.v2),
        T(std::sqrt(2.0)), tolerance<T>());
}

TYPED_TEST(distanceTest, rayAndSegmentTriangleClampToTheirEnds)
{
    using T = TypeParam;
    const tri<T> t{P<T>(0, 0, 0), P<T>(4, 0, 0), P<T>(0, 4, 0)};
    point3<T> w, onRay, onTriangle;
    T param;
    // The ray's line crosses behind its origin.
    T sq = distanceDetail<T>::rayTriangle(
        ray3<T>(P<T>(1, 1, 3), P<T>(0, 0, 1)), t.v0, t.v1, t.v2, w, onRay, onTriangle, param);
    EXPECT_NEAR(sq, T(9), tolerance<T>());
    EXPECT_EQ(param, T(0));
    EXPECT_EQ(onRay, P<T>(1, 1, 3));
    EXPECT_POINT_NEAR(onTriangle, P<T>(1, 1, 0), tolerance<T>());
    // In front: 0.
    EXPECT_EQ(distance<T>::squaredRay3Triangle3(ray3<T>(P<T>(1, 1, 3), P<T>(0, 0, -1)), t.v0, t.v1, t.v2), T(0));

    // The segment's line crosses beyond its positive end.
    const segment3<T> seg = segmentFromEnds(P<T>(1, 1, 6), P<T>(1, 1, 2));
    sq = distanceDetail<T>::segmentTriangle(seg, t.v0, t.v1, t.v2, w, onRay, onTriangle, param);
    EXPECT_NEAR(sq, T(4), tolerance<T>());
    EXPECT_EQ(param, seg.extent);
    EXPECT_POINT_NEAR(onRay, P<T>(1, 1, 2), tolerance<T>());
    EXPECT_POINT_NEAR(onTriangle, P<T>(1, 1, 0), tolerance<T>());
    // ... and beyond its negative end.
    const segment3<T> back = segmentFromEnds(P<T>(1, 1, 2), P<T>(1, 1, 6));
    sq = distanceDetail<T>::segmentTriangle(back, t.v0, t.v1, t.v2, w, onRay, onTriangle, param);
    EXPECT_NEAR(sq, T(4), tolerance<T>());
    EXPECT_EQ(param, -back.extent);
    EXPECT_POINT_NEAR(onTriangle, P<T>(1, 1, 0), tolerance<T>());
    // Crossing within the segment.
    EXPECT_EQ(distance<T>::segment3Triangle3(segmentFromEnds(P<T>(1, 1, 1), P<T>(1, 1, -1)), t.v0, t.v1, t.v2), T(0));
}

TYPED_TEST(distanceTest, detailedLinearFormsReturnConsistentPoints)
{
    using T = TypeParam;
    const line3<T> line(P<T>(0, 0, 0), unit<T>(1, 2, 0));
    const segment3<T> seg = segmentFromEnds(P<T>(3, -1, 2), P<T>(-1, 4, 3));
    point3<T> c0, c1;
    T s0, s1;
    T sq = distanceDetail<T>::lineSegment(line, seg, c0, c1, s0, s1);
    EXPECT_NEAR(sq, distance<T>::squaredPoint3Point3(c0, c1), tolerance<T>() * 10);
    EXPECT_POINT_NEAR(c0, line.origin + line.direction * s0, tolerance<T>());
    EXPECT_POINT_NEAR(c1, seg.origin + seg.direction * s1, tolerance<T>());
    const ray3<T> ray(P<T>(0, 0, 0), unit<T>(-1, 2, 1));
    sq = distanceDetail<T>::raySegment(ray, seg, c0, c1, s0, s1);
    EXPECT_NEAR(sq, distance<T>::squaredPoint3Point3(c0, c1), tolerance<T>() * 10);
    EXPECT_GE(s0, T(0));
    EXPECT_LE(std::fabs(s1), seg.extent);
}

// -------------------------------------------------------------------- boxes

template <class T> orientedBox3<T> turnedBox()
{
    // Extents 1, 2, 3 about (1, 2, 3), turned about z by 30 degrees.
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    return orientedBox3<T>(P<T>(1, 2, 3), P<T>(1, 2, 3), P<T>(c, s, 0), P<T>(-s, c, 0), P<T>(0, 0, 1));
}

template <class T> point3<T> boxPoint(const orientedBox3<T>& b, double x, double y, double z)
{
    return b.center + b.axes[0] * T(x) + b.axes[1] * T(y) + b.axes[2] * T(z);
}

TYPED_TEST(distanceTest, pointBox)
{
    using T = TypeParam;
    const orientedBox3<T> b = turnedBox<T>();
    point3<T> c1;
    const point3<T> inside = boxPoint(b, 0.5, -1, 2);
    EXPECT_EQ(distanceDetail<T>::pointBox(inside, b, c1), T(0));
    EXPECT_POINT_NEAR(c1, inside, tolerance<T>() * 10);
    // Beyond a corner: the corner, with the three excesses summed.
    const T sq = distanceDetail<T>::pointBox(boxPoint(b, 2, -4, 5), b, c1);
    EXPECT_NEAR(sq, T(1 + 4 + 4), tolerance<T>() * 10);
    EXPECT_POINT_NEAR(c1, boxPoint(b, 1, -2, 3), tolerance<T>() * 10);
    EXPECT_NEAR(distance<T>::point3OrientedBox3(boxPoint(b, 0, 0, -5), b), T(2), tolerance<T>() * 10);
}

TYPED_TEST(distanceTest, lineBoxCases)
{
    using T = TypeParam;
    const orientedBox3<T> b = turnedBox<T>();
    struct Case {
        const char* name;
        point3<T> origin, direction; // in box coordinates
        T squared;
        T parameter; // NAN: not checked
    };
    const T any = std::numeric_limits<T>::quiet_NaN();
    const Case cases[] = {
        // Through the box: 0, leaving through the face x = 1.
        {"through", P<T>(-3, 0.5, 0.5), P<T>(1, 0, 0), 0, 4},
        {"through diagonally", P<T>(-1, -1, -1), unit<T>(1, 1, 1), 0, any},
        // Parallel to an axis (Case00), to a face (Case0), zero (Case000).
        {"axis", P<T>(0, 5, 7), P<T>(1, 0, 0), 9 + 16, 1},
        {"axis reflected", P<T>(0, 5, 7), P<T>(-1, 0, 0), 9 + 16, 1},
        {"face", P<T>(0, 5, 7), unit<T>(1, 1, 0), 16 + T(2.0), any},
        // Parallel to a face and across the box seen along z, 2 above it:
        // the parameter is where the line leaves through x = 1 (at y = 1,
        // t = sqrt(17)), or through y = 2 (at x = 0.2, t = 7·sqrt(1.01)).
        {"face crossed, leaving through x", P<T>(-3, 0, 5), unit<T>(1, 0.25, 0), 4, T(4.123105625617661)},
        {"face crossed, leaving through y", P<T>(-0.5, -5, 5), unit<T>(0.1, 1, 0), 4, T(7.034912934784622)},
        {"zero direction", P<T>(3, 0, 0), P<T>(0, 0, 0), 4, 0},
        // Three non-zero components passing a corner and an edge.
        // Nearest to the corner (1, 2, 3) from (2, 4, 4), at t = -sqrt(3),
        // found along an edge of the face; then a corner that neither edge
        // of the face reaches: (1, 2, -3) from (2, 3, -4), at t = sqrt(6).
        {"corner", P<T>(3, 3, 5), unit<T>(1, -1, 1), 1 + 4 + 1, T(-1.7320508075688772)},
        {"corner past both edges", P<T>(0, 4, -5), unit<T>(2, -1, 1), 1 + 1 + 1, T(2.449489742783178)},
        {"edge", P<T>(2, 3, 0), unit<T>(1, 1, 0.2), any, any},
    };
    for (const auto& c : cases) {
        const line3<T> l(boxPoint(b, c.origin.x, c.origin.y, c.origin.z),
            b.axes[0] * c.direction.x + b.axes[1] * c.direction.y + b.axes[2] * c.direction.z);
        point3<T> onLine, onBox;
        T t;
        const T sq = distanceDetail<T>::lineBox(l, b, onLine, onBox, t);
        if (!std::isnan(c.squared)) {
            EXPECT_NEAR(sq, c.squared, T(1e-4)) << c.name;
        }
        if (!std::isnan(c.parameter)) {
            EXPECT_NEAR(t, c.parameter, T(1e-4)) << c.name;
        }
        EXPECT_NEAR(sq, distance<T>::squaredPoint3Point3(onLine, onBox), T(1e-4)) << c.name;
        EXPECT_POINT_NEAR(onLine, l.origin + l.direction * t, T(1e-4));
        EXPECT_NEAR(distance<T>::squaredPoint3OrientedBox3(onBox, b), T(0), T(1e-4)) << c.name;
        // The reversed direction gives the same distance.
        EXPECT_NEAR(distance<T>::squaredLine3OrientedBox3(line3<T>(l.origin, -l.direction), b), sq, T(1e-4)) << c.name;
    }

    // A line from 12 away passing 0.02 outside the edge x = 1, y = 2 (in
    // the tangent plane there): the expanded sum of the edge step cancelled
    // to 0.0209 in float.
    const point3<T> d = unit<T>(1, -1, 0.3);
    const point3<T> local = P<T>(1, 2, 0) + unit<T>(1, 1, 0) * T(0.02) - d * T(12);
    const line3<T> grazing(boxPoint(b, local.x, local.y, local.z), b.axes[0] * d.x + b.axes[1] * d.y + b.axes[2] * d.z);
    EXPECT_NEAR(distance<T>::line3OrientedBox3(grazing, b), T(0.02), tolerance<T>() / 4);
    const segment3<T> part(grazing.origin + grazing.direction * T(11), grazing.direction, T(3));
    EXPECT_NEAR(distance<T>::segment3OrientedBox3(part, b), T(0.02), tolerance<T>() / 4);
}

TYPED_TEST(distanceTest, segmentBoxAndAxisAlignedBox)
{
    using T = TypeParam;
    const axisAlignedBox3<T> box(P<T>(-1, -2, -3), P<T>(1, 2, 3));
    const orientedBox3<T> same(P<T>(0, 0, 0), P<T>(1, 2, 3), P<T>(1, 0, 0), P<T>(0, 1, 0), P<T>(0, 0, 1));
    // The nearest line point lies beyond the positive end.
    const segment3<T> seg = segmentFromEnds(P<T>(10, 0, 0), P<T>(5, 0, 0));
    EXPECT_NEAR(distance<T>::squaredSegment3OrientedBox3(seg, same), T(16), tolerance<T>());
    EXPECT_NEAR(distance<T>::segment3AxisAlignedBox3(seg, box), T(4), tolerance<T>());
    const segment3<T> reversed = segmentFromEnds(P<T>(5, 0, 0), P<T>(10, 0, 0));
    EXPECT_NEAR(distance<T>::squaredSegment3AxisAlignedBox3(reversed, box), T(16), tolerance<T>());
    point3<T> onSegment, onBox;
    distanceDetail<T>::segmentBox(seg, same, onSegment, onBox);
    EXPECT_POINT_NEAR(onSegment, P<T>(5, 0, 0), tolerance<T>());
    EXPECT_POINT_NEAR(onBox, P<T>(1, 0, 0), tolerance<T>());

    // Axis-aligned and oriented with coordinate axes agree on any segment.
    std::srand(7);
    auto r = [] { return T(std::rand() % 2001 - 1000) / T(100); };
    for (int k = 0; k < 500; ++k) {
        const segment3<T> s = segmentFromEnds(P<T>(r(), r(), r()), P<T>(r(), r(), r()));
        EXPECT_EQ(
            distance<T>::squaredSegment3AxisAlignedBox3(s, box), distance<T>::squaredSegment3OrientedBox3(s, same));
    }

    // A flat box keeps its coordinate axis: the offset along it counts.
    const axisAlignedBox3<T> flat(P<T>(-1, -1, 0), P<T>(1, 1, 0));
    const segment3<T> above = segmentFromEnds(P<T>(-0.5, 0, 2), P<T>(0.5, 0, 2));
    EXPECT_NEAR(distance<T>::squaredSegment3AxisAlignedBox3(above, flat), T(4), tolerance<T>());
    EXPECT_FALSE(intersection<T>::capsule3AxisAlignedBox3(capsule3<T>(above, T(1.5)), flat));
    EXPECT_TRUE(intersection<T>::capsule3AxisAlignedBox3(capsule3<T>(above, T(2)), flat));
}

// ------------------------------------------------------------ int instance

// Nothing calls the int instance, but it runs without a division by zero on
// degenerate input (the sanitizers watch this test).
TEST(distanceInt, degenerateInputStaysDefined)
{
    using D = distance<int>;
    const point3<int> a(0, 0, 0), b(0, 0, 0), c(3, 0, 0);
    // Integer edge parameters truncate to the edge's start: the vertex a.
    EXPECT_EQ(D::squaredPoint3Triangle3(point3<int>(1, 2, 0), a, b, c), 5);
    EXPECT_EQ(D::squaredPoint3Triangle3(point3<int>(1, 2, 0), a, a, a), 5);
    EXPECT_GE(D::squaredLine3Triangle3(line3<int>(point3<int>(1, 1, 5), point3<int>(0, 0, 1)), a, b, c), 0);
    segment3<int> s;
    s.origin = point3<int>(1, 1, 1);
    s.direction = point3<int>(0, 0, 0);
    s.extent = 0;
    EXPECT_GE(D::squaredSegment3Triangle3(s, a, b, c), 0);
    EXPECT_GE(
        D::squaredSegment3AxisAlignedBox3(s, axisAlignedBox3<int>(point3<int>(0, 0, 0), point3<int>(0, 0, 0))), 0);
    // The int interior case with invDet = 0 is c.
    EXPECT_EQ(D::squaredLine3Line3(line3<int>(point3<int>(0, 0, 0), point3<int>(1, 0, 0)),
                  line3<int>(point3<int>(0, 0, 3), point3<int>(0, 1, 0))),
        9);
    EXPECT_EQ(D::point3Point3(point3<int>(0, 0, 0), point3<int>(1, 1, 1)), 1);
}

} // namespace
