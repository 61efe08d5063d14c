// Random inputs over a few seeds, checked against independent references:
// CGAL's squared_distance and do_intersect (exact predicates for the
// intersection answers) and dense sampling. Cases whose answer flips under
// a tiny perturbation lie in a tolerance band and are skipped.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/intersections.h>
#include <CGAL/squared_distance_3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/line3.h"
#include "engine/math/orientedBox3.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"
#include "engine/spatial/distance.h"
#include "engine/spatial/intersection.h"
#include "engine/spatial/triangleKernels.h"

using namespace VYR::MATH;

namespace {

using K = CGAL::Simple_cartesian<double>;
using E = CGAL::Exact_predicates_inexact_constructions_kernel;
// The tests that loop over these build a fresh generator for each seed, so a failure can be
// replayed from its seed and case number alone. The minimum counts asserted at the end of some
// tests rest on there being three seeds: triangleTriangleMatchesCgal, for instance, draws 3 × 3000
// = 9000 pairs and wants more than 6000 compared.
constexpr unsigned seeds[] = {1, 2, 3};

// Empty fixture that carries the type parameter: each TYPED_TEST below runs once with float and
// once with double, and its tolerances are picked by type where the two differ in precision.
template <class T> class queryProperty : public ::testing::Test {
};
using realTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(queryProperty, realTypes);

// Source of the random inputs. All draws come from one engine, so their order is part of a test
// case: adding, removing or moving a draw changes the inputs that follow it under the same seed.
struct generator {
    std::mt19937 engine;
    explicit generator(unsigned seed) : engine(seed) { }
    // The distribution is rebuilt for each draw and keeps nothing between calls; the engine holds
    // the whole state.
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine); }
    // A point of T, with its coordinates exactly as the references see them.
    template <class T> point3<T> point(double lo = -1, double hi = 1)
    {
        return point3<T>(T(uniform(lo, hi)), T(uniform(lo, hi)), T(uniform(lo, hi)));
    }
    // Draws a unit vector by rejection. Points outside the unit ball are dropped, so the corners
    // of the cube are not favoured, and so are those shorter than 0.1, whose normalization would
    // magnify rounding. The result is normalized in double and then rounded, so a float direction
    // has unit length only to float precision.
    template <class T> point3<T> direction()
    {
        point3<double> d;
        do {
            d = point3<double>(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
        } while (d.squaredLength() < 0.01 || d.squaredLength() > 1);
        d.normalize();
        return point3<T>(T(d.x), T(d.y), T(d.z));
    }
};

// Widening float to double is exact, so the CGAL objects built by these helpers hold the same
// coordinates as the engine's objects, and a difference in the answers comes from the computation,
// not from the input.
template <class T> K::Point_3 kp(const point3<T>& p) { return K::Point_3(double(p.x), double(p.y), double(p.z)); }
template <class T> E::Point_3 ep(const point3<T>& p) { return E::Point_3(double(p.x), double(p.y), double(p.z)); }
template <class T> K::Vector_3 kv(const point3<T>& p) { return K::Vector_3(double(p.x), double(p.y), double(p.z)); }
// Reads the ends back from the stored segment instead of taking the points it was made from, so
// the rounding of the centre form is in both the tested value and the reference.
template <class T> K::Segment_3 ks(const segment3<T>& s) { return K::Segment_3(kp(s.getNegEnd()), kp(s.getPosEnd())); }
// Builds the centre form: midpoint, unit direction, half length. Ends (0,0,0) and (4,0,0) give
// origin (2,0,0), direction (1,0,0) and extent 2. The extent has to be taken before normalize(),
// after which the length would be 1. The two ends must differ, or there is no direction to
// normalize.
template <class T> segment3<T> segmentFromEnds(const point3<T>& a, const point3<T>& b)
{
    segment3<T> s;
    s.origin = (a + b) * T(0.5);
    s.direction = b - a;
    s.extent = s.direction.length() * T(0.5);
    s.direction.normalize();
    return s;
}

// Squared distances compared with a tolerance scaled to the coordinates (±4).
template <class T> void expectSquaredNear(T ours, double reference, const char* what)
{
    // The bound is absolute near zero and relative for large values: in float a reference of 0
    // allows 2e-4, and a reference of 9 allows 2e-4 × 10 = 2e-3.
    const double tolerance = std::is_same_v<T, float> ? 2e-4 : 1e-9;
    EXPECT_NEAR(double(ours), reference, tolerance * (1 + reference)) << what;
}

// Checks each pairing of point, line, ray and segment against CGAL on the same random objects. The
// labels passed along name the pairing that failed, since many checks share one loop.
TYPED_TEST(queryProperty, pointAndLinearDistancesMatchCgal)
{
    using T = TypeParam;
    using D = distance<T>;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 1500; ++k) {
            const point3<T> p = g.point<T>(-4, 4);
            const line3<T> l0(g.point<T>(), g.direction<T>());
            const line3<T> l1(g.point<T>(), g.direction<T>());
            const ray3<T> r0(g.point<T>(), g.direction<T>());
            const ray3<T> r1(g.point<T>(), g.direction<T>());
            const segment3<T> s = segmentFromEnds(g.point<T>(-2, 2), g.point<T>(-2, 2));
            const K::Line_3 kl0(kp(l0.origin), kv(l0.direction)), kl1(kp(l1.origin), kv(l1.direction));
            const K::Ray_3 kr0(kp(r0.origin), kv(r0.direction)), kr1(kp(r1.origin), kv(r1.direction));
            const K::Segment_3 kseg = ks(s);
            expectSquaredNear(D::squaredPoint3Point3(p, s.origin), CGAL::squared_distance(kp(p), kp(s.origin)), "pp");
            expectSquaredNear(D::squaredPoint3Line3(p, l0), CGAL::squared_distance(kp(p), kl0), "point-line");
            expectSquaredNear(D::squaredPoint3Ray3(p, r0), CGAL::squared_distance(kp(p), kr0), "point-ray");
            expectSquaredNear(D::squaredPoint3Segment3(p, s), CGAL::squared_distance(kp(p), kseg), "point-segment");
            expectSquaredNear(D::squaredLine3Line3(l0, l1), CGAL::squared_distance(kl0, kl1), "line-line");
            expectSquaredNear(D::squaredRay3Ray3(r0, r1), CGAL::squared_distance(kr0, kr1), "ray-ray");
            expectSquaredNear(D::squaredLine3Ray3(l0, r1), CGAL::squared_distance(kl0, kr1), "line-ray");
            expectSquaredNear(D::squaredLine3Segment3(l0, s), CGAL::squared_distance(kl0, kseg), "line-segment");
            expectSquaredNear(D::squaredRay3Segment3(r0, s), CGAL::squared_distance(kr0, kseg), "ray-segment");
        }
    }
}

// Checks two routines against one reference. triangle3Point3Distance yields a plain distance, so
// it is squared before the comparison, and its closest point is measured again from p, which
// catches a right distance returned with a wrong point.
TYPED_TEST(queryProperty, pointTriangleDistanceMatchesCgal)
{
    using T = TypeParam;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 3000; ++k) {
            const point3<T> p = g.point<T>(-3, 3);
            const point3<T> v0 = g.point<T>(), v1 = g.point<T>(), v2 = g.point<T>();
            const double reference = CGAL::squared_distance(kp(p), K::Triangle_3(kp(v0), kp(v1), kp(v2)));
            expectSquaredNear(distance<T>::squaredPoint3Triangle3(p, v0, v1, v2), reference, "point-triangle");
            T d;
            point3<T> closest;
            intersection<T>::triangle3Point3Distance(v0, v1, v2, p, d, closest);
            expectSquaredNear(d * d, reference, "triangle3Point3Distance");
            expectSquaredNear(distance<T>::squaredPoint3Point3(closest, p), reference, "its closest point");
        }
    }
}

// Float slivers as scans hold them: the third corner on the line of the
// other two (after rounding to float), or lifted off it by a tiny fraction
// of the edge length. The float distance agrees with the exact one (and so
// with the double instance) as closely as for a well-shaped triangle, and so
// do the tests built on it and the trees' own point-triangle routine.
TEST(queryPropertyFloat, nearDegenerateTrianglesMeasureLikeWellShapedOnes)
{
    using T = float;
    using SPATIAL::squaredDistanceToTriangle;
    // Heights of the third corner as fractions of the edge length, taken in turn by k % 4. With an
    // edge of length 2, the last one lifts the corner by 0.002, while 1e-7 is about the relative
    // precision of float and may vanish when the corner is rounded.
    const double heights[] = {0.0, 1e-7, 1e-5, 1e-3};
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 2000; ++k) {
            const point3<T> v0 = g.point<T>(-2, 2), v1 = g.point<T>(-2, 2);
            // Half of this range lies outside [0, 1], so the third corner falls beyond one end of
            // the first edge about as often as between the ends, and the longest edge is not the
            // same one in each case.
            const double along = g.uniform(-0.5, 1.5);
            const point3<double> w0(v0.x, v0.y, v0.z), w1(v1.x, v1.y, v1.z);
            point3<double> lift(g.uniform(-1, 1), g.uniform(-1, 1), g.uniform(-1, 1));
            // Removes the part of lift along the edge, so that h is the true height of the corner
            // above the edge's line. For an edge (2,0,0) and a lift (0.5,0.3,0) the factor is 1/4,
            // and (0,0.3,0) remains.
            lift = lift - (w1 - w0) * (lift.dot(w1 - w0) / (w1 - w0).squaredLength());
            lift.normalize();
            const double h = heights[k % 4] * (w1 - w0).length();
            const point3<double> w2 = w0 + (w1 - w0) * along + lift * h;
            // The sliver is laid out in double and rounded here. The reference is built from the
            // rounded corner, so it measures the very triangle that the float code receives.
            const point3<T> v2(T(w2.x), T(w2.y), T(w2.z));
            // Points near the sliver, where the region choice matters most.
            const point3<T> p
                = point3<T>(T(w0.x + (w1.x - w0.x) * g.uniform(-0.2, 1.2)),
                      T(w0.y + (w1.y - w0.y) * g.uniform(-0.2, 1.2)), T(w0.z + (w1.z - w0.z) * g.uniform(-0.2, 1.2)))
                + g.point<T>(-0.3, 0.3);
            const double reference = CGAL::squared_distance(kp(p), K::Triangle_3(kp(v0), kp(v1), kp(v2)));
            const double ours = double(distance<T>::squaredPoint3Triangle3(p, v0, v1, v2));
            // Compares distances rather than squares, so the tolerance reads as a length: at a
            // distance of 0.3 it is 4e-6 + 3e-6 = 7e-6.
            ASSERT_NEAR(std::sqrt(ours), std::sqrt(reference), 4e-6 + 1e-5 * std::sqrt(reference))
                << "height " << heights[k % 4];
            const point3<double> dp(p.x, p.y, p.z), d0(v0.x, v0.y, v0.z), d1(v1.x, v1.y, v1.z), d2(v2.x, v2.y, v2.z);
            // The double result is rounded to float before the comparison, which leaves the float
            // instance a relative error of 1e-6, only a few float steps. This is much tighter than
            // the check against CGAL above.
            EXPECT_NEAR(
                ours, double(float(distance<double>::squaredPoint3Triangle3(dp, d0, d1, d2))), 1e-12 + 1e-6 * ours);
            // A sphere 1% larger than the distance meets the triangle, one 1%
            // smaller does not.
            const T d = T(std::sqrt(reference));
            // Below this distance the 1% margin would sink into the rounding error: at 1e-3 it is
            // 1e-5, still above the 4e-6 allowed for the distance itself.
            if (d > T(1e-3)) {
                EXPECT_TRUE(intersection<T>::triangle3Sphere3(v0, v1, v2, sphere3<T>(p, d * T(1.01))));
                EXPECT_FALSE(intersection<T>::triangle3Sphere3(v0, v1, v2, sphere3<T>(p, d * T(0.99))));
            }
            point3<float> closest;
            const double fast = squaredDistanceToTriangle(p, v0, v1, v2, closest);
            ASSERT_NEAR(std::sqrt(fast), std::sqrt(reference), 4e-6 + 1e-5 * std::sqrt(reference));
            EXPECT_NEAR(std::sqrt(double(distance<float>::squaredPoint3Point3(closest, p))), std::sqrt(reference),
                4e-6 + 1e-5 * std::sqrt(reference));
        }
    }
}

// The nearest of n + 1 evenly spaced samples of a − b·t … a + b·t, t in [-1, 1].
template <class T, class F>
double sampledMinimum(const point3<T>& centre, const point3<T>& halfSpan, int n, F distanceOf)
{
    double best = INFINITY;
    for (int i = 0; i <= n; ++i) {
        // Samples run from t = -1 to t = 1 with both ends included. distanceOf has to return a
        // plain distance, not a square, because expectBracketed relies on it changing no faster
        // than the position along the segment.
        const double t = -1 + 2.0 * i / n;
        const point3<double> q(double(centre.x) + t * double(halfSpan.x), double(centre.y) + t * double(halfSpan.y),
            double(centre.z) + t * double(halfSpan.z));
        best = std::min(best, distanceOf(q));
    }
    return best;
}

// Ours must not exceed the sampled minimum, nor lie below it by more than
// half a sample step (the distance is 1-Lipschitz along the segment).
template <class T> void expectBracketed(T oursSquared, double sampled, double step, const char* what)
{
    // With an extent of 2 and 4000 samples the step is 2 × 2 / 4000 = 0.001, so the result may lie
    // up to 0.0005 below the sampled minimum. The slack on both sides covers rounding alone.
    const double ours = std::sqrt(double(oursSquared));
    const double slack = std::is_same_v<T, float> ? 1e-4 : 1e-9;
    EXPECT_LE(ours, sampled + slack) << what;
    EXPECT_GE(ours, sampled - step / 2 - slack) << what;
}

TYPED_TEST(queryProperty, segmentTriangleDistanceMatchesSampling)
{
    using T = TypeParam;
    constexpr int samples = 4000;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 150; ++k) {
            const point3<T> v0 = g.point<T>(), v1 = g.point<T>(), v2 = g.point<T>();
            const K::Triangle_3 triangle(kp(v0), kp(v1), kp(v2));
            const segment3<T> s = segmentFromEnds(g.point<T>(-2, 2), g.point<T>(-2, 2));
            const double sampled
                = sampledMinimum(s.origin, s.direction * s.extent, samples, [&](const point3<double>& q) {
                      return std::sqrt(CGAL::squared_distance(K::Point_3(q.x, q.y, q.z), triangle));
                  });
            expectBracketed(distance<T>::squaredSegment3Triangle3(s, v0, v1, v2), sampled,
                2.0 * double(s.extent) / samples, "segment-triangle");
        }
    }
}

// Independent point-box distance: local coordinates clamped, in double.
template <class T> double pointBoxDistance(const point3<double>& p, const orientedBox3<T>& b)
{
    // Adds up, axis by axis, how far the point sticks out of the box. With extents of 1 and local
    // coordinates (3, 0.5, -2) the excesses are 2, 0 and 1, which gives √5; a point inside gives
    // 0. The axes must be orthonormal for the sum to be a squared distance.
    double sq = 0;
    for (int i = 0; i < 3; ++i) {
        const point3<double> axis(b.axes[i].x, b.axes[i].y, b.axes[i].z);
        const double y = axis.dot(p - point3<double>(b.center.x, b.center.y, b.center.z));
        const double excess = std::max(0.0, std::fabs(y) - double(b.extents[i]));
        sq += excess * excess;
    }
    return std::sqrt(sq);
}

TYPED_TEST(queryProperty, boxDistancesMatchSampling)
{
    using T = TypeParam;
    constexpr int samples = 4000;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 150; ++k) {
            // A random frame from a random rotation of the coordinate axes.
            point3<T> w = g.direction<T>(), u, v;
            point3<T>::generateOrthonormalBasis(u, v, w, true);
            const orientedBox3<T> box(
                g.point<T>(), point3<T>(T(g.uniform(0.1, 1)), T(g.uniform(0, 1)), T(g.uniform(0.1, 1))), u, v, w);
            const segment3<T> s = segmentFromEnds(g.point<T>(-3, 3), g.point<T>(-3, 3));
            auto toBox = [&](const point3<double>& q) { return pointBoxDistance(q, box); };
            const double segmentSampled = sampledMinimum(s.origin, s.direction * s.extent, samples, toBox);
            expectBracketed(distance<T>::squaredSegment3OrientedBox3(s, box), segmentSampled,
                2.0 * double(s.extent) / samples, "segment-box");
            // The line through the segment: the box lies within 10 of its origin.
            const line3<T> l(s.origin, s.direction);
            // Ten units each way are enough: the segment's midpoint lies within ±3, the box centre
            // within ±1 and the extents are at most 1, so a box point is at most 5√3 ≈ 8.7 from
            // the origin, and so is its projection on the line. Five times the samples keep the
            // step at 20 / 20000 = 0.001.
            const double lineSampled = sampledMinimum(s.origin, s.direction * T(10), samples * 5, toBox);
            expectBracketed(
                distance<T>::squaredLine3OrientedBox3(l, box), lineSampled, 20.0 / (samples * 5), "line-box");
            // Axis-aligned boxes, flat ones included.
            const point3<T> lo = g.point<T>(),
                            extent(T(g.uniform(0, 1)), T(k % 3 == 0 ? 0 : g.uniform(0, 1)), T(g.uniform(0, 1)));
            const axisAlignedBox3<T> aab(lo, lo + extent);
            // The same box written as an oriented one with the coordinate axes, so that
            // pointBoxDistance can serve as the reference here too.
            const orientedBox3<T> asOriented(
                aab.getCenter(), extent * T(0.5), point3<T>(1, 0, 0), point3<T>(0, 1, 0), point3<T>(0, 0, 1));
            const double aabSampled = sampledMinimum(s.origin, s.direction * s.extent, samples,
                [&](const point3<double>& q) { return pointBoxDistance(q, asOriented); });
            expectBracketed(distance<T>::squaredSegment3AxisAlignedBox3(s, aab), aabSampled,
                2.0 * double(s.extent) / samples, "segment-aab");
        }
    }
}

// ------------------------------------------------------------ intersections

// CGAL's exact answer for the triangles, and whether it holds under small
// perturbations of every vertex (the case then lies outside any band).
template <class T> bool stableTriangleAnswer(generator& g, const point3<T> t[6], bool& answer)
{
    // Answers with exact predicates on the coordinates as given, so the reference has no tolerance
    // of its own.
    auto meets = [](const point3<double> q[6]) {
        auto e = [](const point3<double>& p) { return E::Point_3(p.x, p.y, p.z); };
        return CGAL::do_intersect(E::Triangle_3(e(q[0]), e(q[1]), e(q[2])), E::Triangle_3(e(q[3]), e(q[4]), e(q[5])));
    };
    point3<double> q[6];
    for (int i = 0; i < 6; ++i)
        q[i] = point3<double>(t[i].x, t[i].y, t[i].z);
    // The unperturbed answer is stored before the trials, so it is valid even when the function
    // returns false; the in-plane check of the caller depends on this.
    answer = meets(q);
    for (int trial = 0; trial < 4; ++trial) {
        point3<double> moved[6];
        for (int i = 0; i < 6; ++i)
            moved[i] = q[i] + point3<double>(g.uniform(-1e-4, 1e-4), g.uniform(-1e-4, 1e-4), g.uniform(-1e-4, 1e-4));
        if (meets(moved) != answer)
            return false;
    }
    return true;
}

TYPED_TEST(queryProperty, triangleTriangleMatchesCgal)
{
    using T = TypeParam;
    int compared = 0, meeting = 0, coplanar = 0;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 3000; ++k) {
            point3<T> t[6];
            for (auto& p : t)
                p = g.point<T>();
            // Every fourth pair lies in one plane z = 0.5, held exactly.
            const bool inPlane = k % 4 == 0;
            if (inPlane)
                for (auto& p : t)
                    p.z = T(0.5);
            bool expected;
            if (!stableTriangleAnswer(g, t, expected))
                continue;
            if (inPlane) {
                // Perturbations leave the plane; keep the in-plane answer stable too.
                point3<T> shrunk[6], grown[6];
                for (int i = 0; i < 6; ++i) {
                    // Scales each triangle about its own centroid: a corner one unit away moves by
                    // 0.001 inwards or outwards. Pairs that barely touch or barely miss within the
                    // plane change their answer under one of the two and are dropped.
                    const point3<T> c = i < 3 ? (t[0] + t[1] + t[2]) * T(1.0 / 3) : (t[3] + t[4] + t[5]) * T(1.0 / 3);
                    shrunk[i] = c + (t[i] - c) * T(0.999);
                    grown[i] = c + (t[i] - c) * T(1.001);
                }
                bool s, gr;
                // The return values are ignored on purpose: only the answers for the shrunk and
                // grown pairs count, as small moves out of the plane say little about them.
                stableTriangleAnswer(g, shrunk, s);
                stableTriangleAnswer(g, grown, gr);
                if (s != expected || gr != expected)
                    continue;
                ++coplanar;
            }
            ++compared;
            meeting += expected;
            EXPECT_EQ(intersection<T>::triangleTriangle(t[0], t[1], t[2], t[3], t[4], t[5]), expected)
                << "seed " << seed << " case " << k;
        }
    }
    // The comparison must cover both answers and the coplanar branch.
    EXPECT_GT(compared, 6000);
    // These guard against a filter that drops nearly everything, which would let the test pass
    // without comparing. One pair in four is drawn in the plane, so at most 2250 can count as
    // coplanar.
    EXPECT_GT(meeting, 500);
    EXPECT_GT(coplanar, 500);
}

TYPED_TEST(queryProperty, rayTriangleMatchesCgalOnFrontFaces)
{
    using T = TypeParam;
    int compared = 0, hits = 0;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 4000; ++k) {
            point3<T> v0 = g.point<T>(), v1 = g.point<T>(), v2 = g.point<T>();
            // Aimed at the triangles' cube, so that many rays hit.
            const point3<T> origin = g.point<T>(-3, 3);
            point3<T> aim = g.point<T>() - origin;
            aim.normalize();
            const ray3<T> ray(origin, aim);
            // A normal along the direction means that the ray would meet the back face. Swapping
            // two corners turns the normal round without moving the triangle, so the expected
            // answer depends on position alone.
            const point3<T> n = (v1 - v0).cross(v2 - v0);
            // Triangles facing the direction: the winding that can be hit.
            if (n.dot(ray.direction) > T(0))
                std::swap(v1, v2);
            // The reference takes the whole line through the ray, not the half from its origin, so
            // a triangle behind the origin counts as met and ray3Triangle is expected to report it
            // as well. Only the origin is perturbed below; the direction stays fixed.
            auto meets = [&](const point3<double>& o) {
                return CGAL::do_intersect(E::Line_3(E::Point_3(o.x, o.y, o.z),
                                              E::Vector_3(ray.direction.x, ray.direction.y, ray.direction.z)),
                    E::Triangle_3(ep(v0), ep(v1), ep(v2)));
            };
            const point3<double> o(ray.origin.x, ray.origin.y, ray.origin.z);
            const bool expected = meets(o);
            bool stable = true;
            for (int trial = 0; trial < 4 && stable; ++trial)
                stable
                    = meets(o + point3<double>(g.uniform(-1e-4, 1e-4), g.uniform(-1e-4, 1e-4), g.uniform(-1e-4, 1e-4)))
                    == expected;
            if (!stable)
                continue;
            ++compared;
            hits += expected;
            point3<T> hit;
            // Stops the test on a mismatch, because the checks below read hit, which is meaningful
            // only if the routine reported an intersection.
            ASSERT_EQ(intersection<T>::ray3Triangle(ray, v0, v1, v2, hit), expected)
                << "seed " << seed << " case " << k;
            if (expected) {
                // The hit lies on the ray's line and in the triangle's plane.
                EXPECT_NEAR(
                    double(distance<T>::squaredPoint3Line3(hit, line3<T>(ray.origin, ray.direction))), 0.0, 1e-6);
                // Both bounds apply to squared distances, so the hit may be off by up to 1e-3 in
                // length.
                EXPECT_NEAR(double(distance<T>::squaredPoint3Triangle3(hit, v0, v1, v2)), 0.0, 1e-6);
            }
        }
    }
    EXPECT_GT(compared, 10000);
    EXPECT_GT(hits, 800);
}

} // namespace

namespace {

// Reference separating-axis test: the eight corners of each box projected
// on each of the fifteen axes. Returns the index of the first separating
// axis (A's three, B's three, then A_i × B_j), -1 when none separates, and
// the smallest gap between the projections over the axes that separate.
int referenceSeparatingAxis(const orientedBox3<double>& a, const orientedBox3<double>& b, double& smallestGap)
{
    // Indices 0 to 2 hold A's axes, 3 to 5 B's, and A_i × B_j sits at 6 + 3i + j, so that i = 1
    // and j = 2 give 11. The order matters because the caller tells face axes from edge axes by
    // the index.
    point3<double> axes[15];
    for (int i = 0; i < 3; ++i) {
        axes[i] = a.axes[i];
        axes[3 + i] = b.axes[i];
        for (int j = 0; j < 3; ++j)
            axes[6 + 3 * i + j] = a.axes[i].cross(b.axes[j]);
    }
    int first = -1;
    smallestGap = INFINITY;
    for (int k = 0; k < 15; ++k) {
        const double length = axes[k].length();
        // Nearly parallel edges have a cross product close to zero, whose direction is mostly
        // rounding. Skipping it loses nothing, as the face axes settle that case.
        if (length < 1e-6)
            continue;
        // Unit length makes the gaps of different axes comparable as lengths, which the caller's
        // margin needs.
        const point3<double> n = axes[k] * (1 / length);
        double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        const orientedBox3<double>* boxes[2] = {&a, &b};
        for (int m = 0; m < 2; ++m)
            for (int c = 0; c < 8; ++c) {
                const double v = boxes[m]->getVertice(c).dot(n);
                lo[m] = std::min(lo[m], v);
                hi[m] = std::max(hi[m], v);
            }
        // Positive when the intervals are disjoint, otherwise minus the overlap: [0,1] and [3,4]
        // give max(2, -4) = 2, while [0,2] and [1,3] give max(-1, -3) = -1.
        const double gap = std::max(lo[1] - hi[0], lo[0] - hi[1]);
        if (gap > 0) {
            if (first < 0)
                first = k;
            smallestGap = std::min(smallestGap, gap);
        } else {
            // Overlap depths count towards smallestGap too, so it ends as the least amount by
            // which the verdict on one of the tested axes could flip.
            smallestGap = std::min(smallestGap, -gap);
        }
    }
    return first;
}

TYPED_TEST(queryProperty, orientedBoxOverlapMatchesCornerProjections)
{
    using T = TypeParam;
    int separatedByCross = 0, overlapping = 0;
    for (unsigned seed : seeds) {
        generator g(seed);
        for (int k = 0; k < 3000; ++k) {
            orientedBox3<T> box[2];
            orientedBox3<double> reference[2];
            for (int m = 0; m < 2; ++m) {
                point3<T> w = g.direction<T>(), u, v;
                point3<T>::generateOrthonormalBasis(u, v, w, true);
                // Long thin boxes make the edge-edge axes matter.
                box[m] = orientedBox3<T>(g.point<T>(-0.8, 0.8),
                    point3<T>(T(g.uniform(0.05, 1)), T(g.uniform(0.02, 0.2)), T(g.uniform(0.02, 0.2))), u, v, w);
                auto d = [](const point3<T>& p) { return point3<double>(p.x, p.y, p.z); };
                // The reference box is built from the rounded values of the tested box, widened to
                // double, so both tests see the same frame and extents.
                reference[m] = orientedBox3<double>(
                    d(box[m].center), d(box[m].extents), d(box[m].axes[0]), d(box[m].axes[1]), d(box[m].axes[2]));
            }
            double margin;
            const int axis = referenceSeparatingAxis(reference[0], reference[1], margin);
            if (margin < 1e-4)
                continue; // touching within round-off
            // The index is that of the first separating axis, so 6 or more means that no face axis
            // separates and the boxes are told apart by an edge-edge axis alone. An overlap test
            // without the cross products would fail on these cases, and the count below makes sure
            // that they occur.
            separatedByCross += axis >= 6;
            overlapping += axis < 0;
            EXPECT_EQ(intersection<T>::orientedBox3OrientedBox3(box[0], box[1]), axis < 0)
                << "seed " << seed << " case " << k << " axis " << axis;
        }
    }
    EXPECT_GT(separatedByCross, 20);
    EXPECT_GT(overlapping, 500);
}

} // namespace
