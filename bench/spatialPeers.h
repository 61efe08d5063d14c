// The peers and query inputs the spatial benchmarks share: an Embree 3
// scene on one thread over a triangle mesh, its nearest ray hit and its
// closest point (rtcPointQuery), CGAL's
// AABB tree over the same triangles and its first hit, and the seeded
// picking rays and near-surface points both sides answer.
#pragma once

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Simple_cartesian.h>
#include <embree3/rtcore.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/answerHash.h"
#include "engine/math/ray3.h"
#include "engine/spatial/elementWraps.h"

namespace VYR::BENCH {

// An Embree scene of one triangle geometry sharing the mesh's arrays (the
// mesh outlives the scene), built on one thread.
struct embreeScene {
    RTCDevice device = nullptr;
    RTCScene handle = nullptr;
    explicit embreeScene(const MATH::SPATIAL::triangleArrays& m)
    {
        device = rtcNewDevice("threads=1");
        handle = rtcNewScene(device);
        RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        rtcSetSharedGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, m.positions, 0,
            sizeof(MATH::point3<float>), m.vertexCount);
        rtcSetSharedGeometryBuffer(
            g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, m.triangles, 0, 3 * sizeof(std::uint32_t), m.faceCount);
        rtcCommitGeometry(g);
        rtcAttachGeometry(handle, g);
        rtcReleaseGeometry(g);
        rtcCommitScene(handle);
    }
    ~embreeScene()
    {
        rtcReleaseScene(handle);
        rtcReleaseDevice(device);
    }
    embreeScene(const embreeScene&) = delete;
    embreeScene& operator=(const embreeScene&) = delete;
};

// The face of the nearest hit ahead of the ray's origin (~0u for none) and
// its ray parameter t, by rtcIntersect1.
inline unsigned embreeRay(const embreeScene& s, const MATH::ray3<float>& r, float& t)
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh{};
    rh.ray.org_x = r.origin.x;
    rh.ray.org_y = r.origin.y;
    rh.ray.org_z = r.origin.z;
    rh.ray.dir_x = r.direction.x;
    rh.ray.dir_y = r.direction.y;
    rh.ray.dir_z = r.direction.z;
    rh.ray.tnear = 0;
    rh.ray.tfar = INFINITY;
    rh.ray.mask = ~0u;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(s.handle, &context, &rh);
    t = rh.ray.tfar;
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? ~0u : rh.hit.primID;
}

// Ericson's closest point on a triangle, as Embree's closest-point tutorial
// ships it (float), for the peer's callback.
inline MATH::point3<float> closestPointTriangle(const MATH::point3<float>& p, const MATH::point3<float>& a,
    const MATH::point3<float>& b, const MATH::point3<float>& c)
{
    const MATH::point3<float> ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0.f && d2 <= 0.f)
        return a;
    const MATH::point3<float> bp = p - b;
    const float d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0.f && d4 <= d3)
        return b;
    const MATH::point3<float> cp = p - c;
    const float d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0.f && d5 <= d6)
        return c;
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.f && d1 >= 0.f && d3 <= 0.f)
        return a + ab * (d1 / (d1 - d3));
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.f && d2 >= 0.f && d6 <= 0.f)
        return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.f && (d4 - d3) >= 0.f && (d5 - d6) >= 0.f)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

struct embreeClosest {
    const MATH::SPATIAL::triangleArrays* mesh;
    unsigned face = RTC_INVALID_GEOMETRY_ID;
    float distance = INFINITY;
};

inline bool embreeClosestPointCallback(RTCPointQueryFunctionArguments* args)
{
    auto* result = static_cast<embreeClosest*>(args->userPtr);
    const MATH::SPATIAL::triangleArrays& m = *result->mesh;
    const unsigned f = args->primID;
    const MATH::point3<float> q(args->query->x, args->query->y, args->query->z);
    const MATH::point3<float> c = closestPointTriangle(
        q, m.positions[m.triangles[3 * f]], m.positions[m.triangles[3 * f + 1]], m.positions[m.triangles[3 * f + 2]]);
    const float d = (c - q).length();
    if (d < args->query->radius) {
        args->query->radius = d;
        result->face = f;
        result->distance = d;
        return true;
    }
    return false;
}

inline embreeClosest embreePointQuery(
    const embreeScene& s, const MATH::SPATIAL::triangleArrays& m, const MATH::point3<float>& p, float radius)
{
    RTCPointQuery query;
    query.x = p.x;
    query.y = p.y;
    query.z = p.z;
    query.time = 0;
    query.radius = radius;
    RTCPointQueryContext context;
    rtcInitPointQueryContext(&context);
    embreeClosest result{&m};
    rtcPointQuery(s.handle, &query, &context, embreeClosestPointCallback, &result);
    return result;
}

using cgalKernel = CGAL::Simple_cartesian<double>;
using cgalTriangles = std::vector<cgalKernel::Triangle_3>;
using cgalPrimitive = CGAL::AABB_triangle_primitive<cgalKernel, cgalTriangles::const_iterator>;
using cgalTree = CGAL::AABB_tree<CGAL::AABB_traits<cgalKernel, cgalPrimitive>>;

// The mesh's faces as CGAL triangles, in face order (the meshes given have
// no degenerate face, which CGAL's ray test refuses).
inline cgalTriangles cgalTrianglesOf(const MATH::SPATIAL::triangleArrays& m)
{
    cgalTriangles t;
    t.reserve(m.faceCount);
    for (unsigned f = 0; f < m.faceCount; ++f) {
        const MATH::point3<float>* v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = &m.positions[m.triangles[3 * f + k]];
        t.emplace_back(cgalKernel::Point_3(v[0]->x, v[0]->y, v[0]->z), cgalKernel::Point_3(v[1]->x, v[1]->y, v[1]->z),
            cgalKernel::Point_3(v[2]->x, v[2]->y, v[2]->z));
    }
    return t;
}

// CGAL's first hit of the ray (empty for none).
inline auto cgalFirstHit(const cgalTree& tree, const MATH::ray3<float>& r)
{
    const cgalKernel::Ray_3 ray(cgalKernel::Point_3(r.origin.x, r.origin.y, r.origin.z),
        cgalKernel::Vector_3(r.direction.x, r.direction.y, r.direction.z));
    return tree.first_intersection(ray);
}

// `count` picking rays from 50 mm above towards a random face, tilted a
// little, and as many points within about 0.5 mm of the surface (as
// snapping and distance maps ask); same seed, same queries.
inline void pickingQueries(const MATH::SPATIAL::triangleArrays& m, unsigned count, std::uint32_t seed,
    std::vector<MATH::ray3<float>>& rays, std::vector<MATH::point3<float>>& nearPoints)
{
    using P = MATH::point3<float>;
    std::mt19937 rng(seed);
    std::uniform_int_distribution<unsigned> face(0, m.faceCount - 1);
    std::normal_distribution<float> n(0, 1);
    const MATH::SPATIAL::triangleArrayFaceWrap w{&m};
    for (unsigned i = 0; i < count; ++i) {
        const P target = w.key(face(rng));
        P d(0.2f * n(rng), 0.2f * n(rng), -1);
        d.normalize();
        rays.emplace_back(target - d * 50.0f, d);
        nearPoints.push_back(target + P(n(rng), n(rng), n(rng)) * 0.5f);
    }
}

} // namespace VYR::BENCH
