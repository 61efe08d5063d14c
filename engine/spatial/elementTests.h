// The exact per-element tests of the spatial indexes, one pair (face,
// vertex) per query family, and the screen projection of the screen-space
// queries. A tree first filters leaves with cheap conservative box tests;
// these decide for each element of the leaves that pass.
//
// "Face" means each fan triangle of the face (a triangle mesh face is its
// own single triangle); a face passes when one of its triangles does, and a
// face with fewer than three corners never passes. Corner tests (sphere,
// box, screen rectangle and circle) look at the corners only: a large face
// that covers the region without a corner in it is not selected.
//
// Each functor is parameterised by <FaceWrap, VertWrap> and is called with
// the adaptor it is for and an element index.
#pragma once

#include <cmath>

#include "engine/math/axisAlignedBox3.h"
#include "engine/math/plane3.h"
#include "engine/math/ray3.h"
#include "engine/math/segment3.h"
#include "engine/math/sphere3.h"
#include "engine/spatial/distance.h"
#include "engine/spatial/elementWraps.h"
#include "engine/spatial/intersection.h"
#include "engine/spatial/screenProjection.h"
#include "engine/spatial/triangleKernels.h"

namespace VYR::MATH::SPATIAL {

// ---------------------------------------------------------------- faces

template <class FaceWrap, class VertWrap> struct faceRayIntersectionFunctor {
    const ray3<float>& ray;
    watertightRay prepared;
    faceRayIntersectionFunctor(const ray3<float>& r) : ray(r), prepared(r) { }
    // Either winding; a face behind the origin is hit too (the whole line).
    // The hit point lies in the face's plane. t is the ray parameter.
    bool operator()(const FaceWrap& w, unsigned e, point3<float>& hit, float& t) const
    {
        return anyFanTriangle(w, e, [&](const point3<float>& a, const point3<float>& b, const point3<float>& c) {
            float u, v;
            if (!prepared.intersect(a, b, c, t, u, v))
                return false;
            hit = a + (b - a) * u + (c - a) * v;
            return true;
        });
    }
    bool operator()(const FaceWrap& w, unsigned e, point3<float>& hit) const
    {
        float t;
        return (*this)(w, e, hit, t);
    }
};

template <class FaceWrap, class VertWrap> struct faceCapsuleIntersectionFunctor {
    const segment3<float>& segment;
    float radius;
    bool operator()(const FaceWrap& w, unsigned e) const
    {
        return anyFanTriangle(w, e, [&](const point3<float>& a, const point3<float>& b, const point3<float>& c) {
            return std::sqrt(distance<float>::squaredSegment3Triangle3(segment, a, b, c)) <= radius;
        });
    }
};

template <class FaceWrap, class VertWrap> struct faceSphereIntersectionFunctor {
    const sphere3<float>& sphere;
    bool operator()(const FaceWrap& w, unsigned e) const
    {
        return anyFaceCorner(w, e, [&](const point3<float>& p) { return sphere.contains(p); });
    }
};

template <class FaceWrap, class VertWrap> struct facePlaneIntersectionFunctor {
    const plane3<float>& plane;
    bool operator()(const FaceWrap& w, unsigned e) const
    {
        return anyFanTriangle(w, e, [&](const point3<float>& a, const point3<float>& b, const point3<float>& c) {
            planeTriangleIntersectionDescription<float> description;
            return intersection<float>::planeTriangle(plane, a, b, c, description);
        });
    }
};

template <class FaceWrap, class VertWrap> struct faceBoxIntersectionFunctor {
    const axisAlignedBox3<float>& box;
    bool operator()(const FaceWrap& w, unsigned e) const
    {
        return anyFaceCorner(w, e, [&](const point3<float>& p) { return box.contains(p); });
    }
};

template <class FaceWrap, class VertWrap> struct faceRectIntersectionFunctor {
    const screenProjection& projection;
    screenRect rect;
    bool operator()(const FaceWrap& w, unsigned e) const
    {
        return anyFaceCorner(w, e, [&](const point3<float>& p) { return projectsInto(projection, rect, p); });
    }
};

template <class FaceWrap, class VertWrap> struct faceCircleIntersectionFunctor {
    const screenProjection& projection;
    screenCircle circle;
    bool operator()(const FaceWrap& w, unsigned e) const
    {
        return anyFaceCorner(w, e, [&](const point3<float>& p) { return projectsInto(projection, circle, p); });
    }
};

template <class FaceWrap, class VertWrap> struct faceMinDistanceFunctor {
    const point3<float>& p;
    // Squared distance from p to the face and the nearest point; a later fan
    // triangle replaces the answer only when strictly nearer. A face without
    // triangles is infinitely far.
    //
    // Measured with the trees' own routine (squaredDistanceToTriangle), not
    // with intersection<float>::triangle3Point3Distance, for speed: on the
    // sample scans (bench/triangleDistance_bench) that one takes 4.3 times
    // as long a point-face pair and makes the closest-point queries 2.1 to
    // 2.5 times, the occlusion distances 1.7 times as slow. Both answer to
    // float rounding (off the exact distances by at most 3.5e-6 mm here,
    // 8.7e-6 mm there, and within 1.2e-5 mm of each other).
    float squared(const FaceWrap& w, unsigned e, point3<float>& closest) const
    {
        float d2 = INFINITY;
        anyFanTriangle(w, e, [&](const point3<float>& a, const point3<float>& b, const point3<float>& c) {
            point3<float> ct;
            const float dt = squaredDistanceToTriangle(p, a, b, c, ct);
            if (dt < d2) {
                d2 = dt;
                closest = ct;
            }
            return false;
        });
        return d2;
    }
    void operator()(const FaceWrap& w, unsigned e, float& d, point3<float>& closest) const
    {
        d = std::sqrt(squared(w, e, closest));
    }
};

// ---------------------------------------------------------------- vertices

template <class FaceWrap, class VertWrap> struct vertRayIntersectionFunctor {
    const ray3<float>& ray;
    // Only a vertex exactly on the ray (distance 0) is hit.
    bool operator()(const VertWrap& w, unsigned e, point3<float>& hit) const
    {
        const point3<float>& v = w.position(e);
        if (distance<float>::squaredPoint3Ray3(v, ray) != 0.0f)
            return false;
        hit = v;
        return true;
    }
    bool operator()(const VertWrap& w, unsigned e, point3<float>& hit, float& t) const
    {
        if (!(*this)(w, e, hit))
            return false;
        t = (hit - ray.origin).dot(ray.direction) / ray.direction.dot(ray.direction);
        return true;
    }
};

template <class FaceWrap, class VertWrap> struct vertCapsuleIntersectionFunctor {
    const segment3<float>& segment;
    float radius;
    bool operator()(const VertWrap& w, unsigned e) const
    {
        return intersection<float>::segment3Sphere3(segment, sphere3<float>(w.position(e), radius));
    }
};

template <class FaceWrap, class VertWrap> struct vertSphereIntersectionFunctor {
    const sphere3<float>& sphere;
    bool operator()(const VertWrap& w, unsigned e) const { return sphere.contains(w.position(e)); }
};

template <class FaceWrap, class VertWrap> struct vertPlaneIntersectionFunctor {
    const plane3<float>& plane;
    // On the plane as the face test counts a corner on it (planeTriangle:
    // within EPSILON), so that the vertices of a face the plane contains
    // are found although rounding leaves n·v − d a few ulps off 0.
    bool operator()(const VertWrap& w, unsigned e) const
    {
        return std::fabs(plane.normal.dot(w.position(e)) - plane.d) <= mathBase<float>::EPSILON();
    }
};

template <class FaceWrap, class VertWrap> struct vertBoxIntersectionFunctor {
    const axisAlignedBox3<float>& box;
    bool operator()(const VertWrap& w, unsigned e) const { return box.contains(w.position(e)); }
};

template <class FaceWrap, class VertWrap> struct vertRectIntersectionFunctor {
    const screenProjection& projection;
    screenRect rect;
    bool operator()(const VertWrap& w, unsigned e) const { return projectsInto(projection, rect, w.position(e)); }
};

template <class FaceWrap, class VertWrap> struct vertCircleIntersectionFunctor {
    const screenProjection& projection;
    screenCircle circle;
    bool operator()(const VertWrap& w, unsigned e) const { return projectsInto(projection, circle, w.position(e)); }
};

template <class FaceWrap, class VertWrap> struct vertMinDistanceFunctor {
    const point3<float>& p;
    float squared(const VertWrap& w, unsigned e, point3<float>& closest) const
    {
        const point3<float>& v = w.position(e);
        const float dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
        closest = v;
        return dx * dx + dy * dy + dz * dz;
    }
    void operator()(const VertWrap& w, unsigned e, float& d, point3<float>& closest) const
    {
        d = std::sqrt(squared(w, e, closest));
    }
};

} // namespace VYR::MATH::SPATIAL
