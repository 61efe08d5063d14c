// The nearest searches of the spatial indexes (nearest hit along a line,
// distances of many points up to a limit) against brute force, rays through
// the shared edges and vertices of closed meshes, and queries from several
// threads on one index.
#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <map>
#include <random>
#include <thread>
#include <vector>

#include "bench/archMesh.h"
#include "engine/spatial/aabbtreeElemWrap.h"

using namespace VYR::MATH;
using namespace VYR::MATH::SPATIAL;

namespace {

using P = point3<float>;
using faceIndex = aabbtreeTriangleArrayFaceWrap<float>;
using vertIndex = aabbtreeTriangleArrayVertWrap<float>;

struct closedArch {
    VYR::BENCH::archMesh mesh;
    triangleArrays arrays;
    explicit closedArch(unsigned faces, std::uint32_t seed, bool upper = false)
        : mesh(VYR::BENCH::makeClosedArchMesh(faces, seed, upper))
    {
        arrays = {mesh.positions.data(), unsigned(mesh.positions.size()), mesh.triangles.data(), mesh.faceCount()};
    }
    const P& corner(unsigned f, unsigned k) const { return mesh.positions[mesh.triangles[3 * f + k]]; }
};

// The nearest entry of the list query by |t| along the line.
bool nearestOfList(faceIndex& index, const ray3<float>& ray, float& t, unsigned& face)
{
    std::vector<P> points;
    std::vector<unsigned> faces;
    index.getElementsIntersectedFromRay(ray, points, faces);
    bool found = false;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        const float ti = std::fabs((points[i] - ray.origin).dot(ray.direction) / ray.direction.dot(ray.direction));
        if (!found || ti < t) {
            t = ti;
            face = faces[i];
            found = true;
        }
    }
    return found;
}

} // namespace

TEST(closedArchMesh, isClosedManifoldAndOrientedOutwards)
{
    for (bool upper : {false, true}) {
        const closedArch a(20000, 3, upper);
        std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
        double volume = 0;
        for (unsigned f = 0; f < a.arrays.faceCount; ++f) {
            for (unsigned k = 0; k < 3; ++k)
                ++directed[{a.mesh.triangles[3 * f + k], a.mesh.triangles[3 * f + (k + 1) % 3]}];
            const point3<double> p0(a.corner(f, 0).x, a.corner(f, 0).y, a.corner(f, 0).z);
            const point3<double> p1(a.corner(f, 1).x, a.corner(f, 1).y, a.corner(f, 1).z);
            const point3<double> p2(a.corner(f, 2).x, a.corner(f, 2).y, a.corner(f, 2).z);
            volume += p0.dot(p1.cross(p2)) / 6;
        }
        // Every edge once in each direction: closed, manifold, consistently
        // oriented; and outward, so the enclosed volume is positive.
        for (const auto& [edge, count] : directed) {
            ASSERT_EQ(count, 1) << edge.first << "-" << edge.second;
            ASSERT_TRUE(directed.count({edge.second, edge.first})) << edge.first << "-" << edge.second;
        }
        EXPECT_GT(volume, 0.0) << (upper ? "upper" : "lower");
    }
}

// Rays aimed exactly at shared edges and vertices of a closed mesh, and a
// hair beside them in barycentric terms (6.6e-7 is where a picking ray once
// slipped between two faces and came out at the far side of an arch): the
// nearest hit is on the near side, and the list query lists a face there.
TEST(aabbtreeNearest, raysThroughSharedEdgesAndVerticesAlwaysHit)
{
    const closedArch a(30000, 5);
    faceIndex index(&a.arrays);
    index.constructUsingBBox(4);
    std::mt19937 rng(11);
    std::uniform_int_distribution<unsigned> face(0, a.arrays.faceCount - 1);
    std::normal_distribution<float> n(0, 1);
    struct aim {
        const char* name;
        float alongEdge, acrossEdge; // barycentric offsets from the edge's start
    };
    const aim aims[] = {
        {"edge midpoint", 0.5f, 0.0f},
        {"a vertex", 0.0f, 0.0f},
        {"6.6e-7 inside", 0.37f, 6.6e-7f},
        {"6.6e-7 outside", 0.61f, -6.6e-7f},
        {"1e-7 inside", 0.23f, 1e-7f},
        {"one float step past", 0.5f, -FLT_EPSILON},
        {"near the vertex", 1e-6f, 1e-6f},
        {"at the far vertex", 1.0f, 0.0f},
    };
    // The rings at the ends meet the flat caps at a right angle: a silhouette
    // for rays from above.
    const unsigned ring = 192, lastRing = a.arrays.vertexCount - 2 - ring;
    auto touchesAnEnd = [&](unsigned f) {
        for (unsigned k = 0; k < 3; ++k) {
            const std::uint32_t v = a.mesh.triangles[3 * f + k];
            if (v < ring || v >= lastRing)
                return true;
        }
        return false;
    };
    for (const aim& target : aims) {
        SCOPED_TRACE(target.name);
        int misses = 0;
        for (int q = 0; q < 400; ++q) {
            // Faces high on the crown, which rays from above cross rather than
            // graze (a line along the silhouette touches the surface in one point
            // and may pass it by a rounding either way).
            unsigned f;
            do {
                f = face(rng);
            } while (!(a.corner(f, 0).z > 3.0f && !touchesAnEnd(f)
                && (a.corner(f, 1) - a.corner(f, 0)).cross(a.corner(f, 2) - a.corner(f, 0)).normalize().z > 0.8f));
            const unsigned k = q % 3;
            const P a0 = a.corner(f, k), a1 = a.corner(f, (k + 1) % 3), a2 = a.corner(f, (k + 2) % 3);
            // A point on edge (a0, a1), nudged towards (positive) or away from a2.
            const P onEdge = a0 + (a1 - a0) * target.alongEdge + (a2 - a0) * target.acrossEdge;
            P d(0.15f * n(rng), 0.15f * n(rng), -1);
            d.normalize();
            const ray3<float> ray(onEdge - d * 40.0f, d);
            P hit;
            unsigned found = ~0u;
            // Some rays reach the point through another part of the arch first;
            // then the hit is nearer, never farther.
            if (!index.getNearestElementIntersectedFromRay(ray, hit, found)
                || (hit - ray.origin).length() > 40.0f + 1e-3f) {
                ++misses;
                continue;
            }
            float t;
            unsigned listed;
            ASSERT_TRUE(nearestOfList(index, ray, t, listed));
            EXPECT_NEAR(t, (hit - ray.origin).length(), 1e-3f);
        }
        EXPECT_EQ(misses, 0);
    }
}

// A closed octahedron: rays from above at points on and a hair beside its
// upper edges and at its apex hit it where they were aimed, in either
// triangle, never slipping through to the lower half.
TEST(aabbtreeNearest, nearEdgeRayTable)
{
    std::vector<P> positions = {P(1, 0, 0), P(0, 1, 0), P(-1, 0, 0), P(0, -1, 0), P(0, 0, 1), P(0, 0, -1)};
    std::vector<std::uint32_t> triangles = {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 1, 0, 5, 2, 1, 5, 3, 2, 5, 0, 3, 5};
    const triangleArrays arrays{positions.data(), 6, triangles.data(), 8};
    faceIndex index(&arrays);
    index.constructUsingBBox(1);
    const float step = FLT_EPSILON;
    struct rayCase {
        const char* name;
        P target;
        bool hits;
    };
    // The upper edge from (1, 0, 0) to the apex is shared by faces 0 and 3.
    const P mid(0.5f, 0, 0.5f);
    const rayCase cases[] = {
        {"the apex, shared by four faces", P(0, 0, 1), true},
        {"an edge midpoint", mid, true},
        {"a float step to one side of the edge", P(0.5f, step, 0.5f - step), true},
        {"a float step to the other side", P(0.5f, -step, 0.5f - step), true},
        {"6.6e-7 inside a face beside the edge", P(0.3f, 6.6e-7f, 0.7f - 6.6e-7f), true},
        {"6.6e-7 inside the other face", P(0.3f, -6.6e-7f, 0.7f - 6.6e-7f), true},
        {"a quarter along another shared edge", P(0, 0.25f, 0.75f), true},
        {"inside a face", P(0.2f, 0.3f, 0.5f), true},
        {"beside the solid", P(1.5f, 0.5f, 0), false},
    };
    for (const rayCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (P dir : {P(0, 0, -1), P(0.2f, -0.1f, -1), P(-0.3f, 0.25f, -1)}) {
            dir.normalize();
            const ray3<float> ray(c.target - dir * 10.0f, dir);
            P hit;
            unsigned face = ~0u;
            ASSERT_EQ(index.getNearestElementIntersectedFromRay(ray, hit, face), c.hits);
            std::vector<P> points;
            std::vector<unsigned> faces;
            EXPECT_EQ(index.getElementsIntersectedFromRay(ray, points, faces) > 0, c.hits);
            if (!c.hits)
                continue;
            EXPECT_LT(face, 4u) << "an upper face";
            EXPECT_NEAR((hit - c.target).length(), 0.0f, 1e-5f);
        }
    }
}

TEST(aabbtreeNearest, nearestHitEqualsTheListsNearestWithHitsBehindTheOrigin)
{
    const closedArch a(20000, 6);
    for (unsigned leaf : {1u, 4u, 32u}) {
        faceIndex index(&a.arrays);
        index.constructUsingBBox(leaf);
        std::mt19937 rng(leaf);
        std::uniform_real_distribution<float> u(-40, 40);
        std::normal_distribution<float> n(0, 1);
        int hits = 0;
        for (int q = 0; q < 200; ++q) {
            // Origins anywhere, inside the solid too, so that hits lie on both sides.
            P d(n(rng), n(rng), n(rng));
            d.normalize();
            const ray3<float> ray(P(u(rng), u(rng), u(rng) * 0.2f + 3), d * (q % 2 ? 1.0f : 2.5f));
            P hit;
            unsigned face;
            float t;
            unsigned listed;
            const bool expected = nearestOfList(index, ray, t, listed);
            ASSERT_EQ(index.getNearestElementIntersectedFromRay(ray, hit, face), expected);
            if (!expected)
                continue;
            ++hits;
            const float ours = std::fabs((hit - ray.origin).dot(ray.direction) / ray.direction.dot(ray.direction));
            EXPECT_NEAR(ours, t, 1e-4f * (1 + t));
        }
        EXPECT_GT(hits, 20);
    }
}

TEST(aabbtreeNearest, nearestHitReadsThePositionsAsTheyAreNotAsBuilt)
{
    // The unit square as two triangles; after the build its corner (1, 1)
    // moves to the middle, inside the boxes of the build.
    std::vector<P> positions{P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 1, 0)};
    const std::vector<std::uint32_t> triangles{0, 1, 2, 0, 2, 3};
    const triangleArrays arrays{positions.data(), 4, triangles.data(), 2};
    faceIndex index(&arrays);
    index.constructUsingBBox(4);
    positions[2] = P(0.5f, 0.5f, 0);
    const struct {
        float x, y;
        bool hits;
        unsigned face;
    } cases[] = {{0.9f, 0.9f, false, 0}, {0.5f, 0.2f, true, 0}, {0.2f, 0.5f, true, 1}};
    for (const auto& c : cases) {
        P hit;
        unsigned face = ~0u;
        ASSERT_EQ(
            index.getNearestElementIntersectedFromRay(ray3<float>(P(c.x, c.y, 5), P(0, 0, -1)), hit, face), c.hits)
            << c.x << ", " << c.y;
        if (c.hits) {
            EXPECT_EQ(face, c.face);
            EXPECT_NEAR((hit - P(c.x, c.y, 0)).length(), 0.0f, 1e-6f);
        }
    }
}

TEST(aabbtreeNearest, distancesUpToALimitEqualSingleQueries)
{
    const closedArch lower(20000, 7), upper(20000, 8, true);
    for (auto kind : {0, 1}) {
        faceIndex faces(&lower.arrays);
        faces.constructUsingBBox(4);
        vertIndex verts(&lower.arrays);
        verts.construct(8);
        spatialIndexingInterface<float>& index
            = kind == 0 ? static_cast<spatialIndexingInterface<float>&>(faces) : verts;
        const unsigned n = upper.arrays.vertexCount;
        for (float limit : {0.0f, 1.5f, 3.0f, FLT_MAX}) {
            std::vector<float> distances(n, -1);
            std::vector<unsigned> found(n, 7);
            const unsigned hits = kind == 0
                ? faces.getClosestDistances(upper.arrays.positions, n, limit, distances.data(), found.data())
                : verts.getClosestDistances(upper.arrays.positions, n, limit, distances.data(), found.data());
            unsigned expectedHits = 0;
            for (unsigned i = 0; i < n; i += 1) {
                float d = -1;
                P c;
                unsigned e = ~0u;
                const bool one = index.getClosestPoint(upper.arrays.positions[i], limit, d, c, e);
                expectedHits += one;
                ASSERT_EQ(found[i] != ~0u, one) << i;
                if (one) {
                    // Equally near elements may differ; their distance may not.
                    EXPECT_EQ(distances[i], d) << i;
                } else {
                    EXPECT_EQ(distances[i], INFINITY);
                }
            }
            EXPECT_EQ(hits, expectedHits);
            if (limit == 0.0f) {
                EXPECT_EQ(hits, 0u);
            }
            if (limit == FLT_MAX) {
                EXPECT_EQ(hits, n);
            }
        }
    }
}

// Element queries and nearest searches only read the tree: threads sharing
// one index get the answers one thread gets, and the visit marks stay as
// they were.
TEST(aabbtreeNearest, threadsShareOneIndex)
{
    const closedArch a(40000, 9);
    faceIndex index(&a.arrays);
    index.constructUsingBBox(4);
    std::mt19937 rng(12);
    std::uniform_int_distribution<unsigned> face(0, a.arrays.faceCount - 1);
    std::normal_distribution<float> n(0, 1);
    std::vector<P> points;
    std::vector<ray3<float>> rays;
    for (int i = 0; i < 400; ++i) {
        const P c = index.face.key(face(rng));
        points.push_back(c + P(n(rng), n(rng), n(rng)));
        P d(n(rng), n(rng), n(rng));
        d.normalize();
        rays.emplace_back(c - d * 30.0f, d);
    }
    struct answers {
        std::vector<unsigned> closest, nearestHit, listed, inSphere;
        bool operator==(const answers&) const = default;
    };
    auto ask = [&](answers& out) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            float d;
            P c, hit;
            unsigned e = ~0u, f = ~0u;
            index.getClosestPoint(points[i], FLT_MAX, d, c, e);
            out.closest.push_back(e);
            index.getNearestElementIntersectedFromRay(rays[i], hit, f);
            out.nearestHit.push_back(f);
            std::vector<P> hits;
            std::vector<unsigned> faces;
            out.listed.push_back(index.getElementsIntersectedFromRay(rays[i], hits, faces));
            out.listed.push_back(index.getNumElementsIntersectedFromRay(rays[i]));
            out.inSphere.push_back(index.getElementsInSphere(sphere3<float>(points[i], 1.0f), faces));
            out.inSphere.push_back(
                index.getNumElementsInBox(axisAlignedBox3<float>(points[i] - P(1, 1, 1), points[i] + P(1, 1, 1))));
        }
    };
    answers alone;
    ask(alone);
    std::vector<answers> shared(4);
    std::vector<std::thread> threads;
    for (answers& s : shared)
        threads.emplace_back([&] { ask(s); });
    for (std::thread& t : threads)
        t.join();
    for (const answers& s : shared)
        EXPECT_TRUE(s == alone);
    for (const bbnode& node : index.tree.nodes)
        ASSERT_EQ(node.visitFlags, 0u);
    // The leaf collectors mark what they enter, from several threads at once.
    threads.clear();
    std::atomic<unsigned> collected{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            std::vector<unsigned> leaves;
            for (const ray3<float>& r : rays) {
                leaves.clear();
                index.tree.collectLeavesOnRay(r.origin, r.direction, leaves);
                collected += unsigned(leaves.size());
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(collected.load(), 0u);
    EXPECT_EQ(index.tree.nodes[0].visitFlags, 1u);
}
